#pragma once

#include "Math/Vector2.h"

#include <memory>
#include <vector>

namespace Tovik {

class GLContext;

// The one view the game draws on. The window's own surface is the drawable:
// OpenGL ES 1.1 has no way to show an offscreen framebuffer in a window, so
// defaultFramebuffer stays 0 and "creating" the framebuffer means reading the
// drawable's pixel size. Binding and viewport go through GraphicsGL's cache,
// so a frame that changes neither makes no GL call for them.
//
// Touches arrive in points of the view, with ids the shell's input keeps
// small and unique while a touch lives; they reach the screen manager as
// fractions of the view, (0, 0) top left.
class EAGLView {
public:
    struct Touch {
        int id = 0;
        Quendal::Vector2 location;          // points
        Quendal::Vector2 previousLocation;  // points, for a move
    };

    EAGLView(float boundsWidth, float boundsHeight) : mBoundsWidth(boundsWidth), mBoundsHeight(boundsHeight) {}
    ~EAGLView();

    void setContext(std::shared_ptr<GLContext> context);
    const std::shared_ptr<GLContext>& context() const { return mContext; }

    void createFramebuffer();
    void deleteFramebuffer();
    void setFramebuffer();
    bool presentFramebuffer();
    void clearFramebuffer() { deleteFramebuffer(); }
    void layoutSubviews() {}

    void touchesBegan(const std::vector<Touch>& touches);
    void touchesMoved(const std::vector<Touch>& touches);
    void touchesEnded(const std::vector<Touch>& touches);
    void touchesCancelled(const std::vector<Touch>& touches);

    bool hasFramebuffer() const { return mHasFramebuffer; }
    int framebufferWidth() const { return mFramebufferWidth; }
    int framebufferHeight() const { return mFramebufferHeight; }
    unsigned defaultFramebuffer() const { return mDefaultFramebuffer; }
    float boundsWidth() const { return mBoundsWidth; }
    float boundsHeight() const { return mBoundsHeight; }

private:
    Quendal::Vector2 relative_internal(Quendal::Vector2 location) const;

    std::shared_ptr<GLContext> mContext;
    float mBoundsWidth;
    float mBoundsHeight;
    bool mHasFramebuffer = false;
    int mFramebufferWidth = 0;
    int mFramebufferHeight = 0;
    unsigned mDefaultFramebuffer = 0;
};

}  // namespace Tovik
