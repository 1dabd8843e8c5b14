/*
 * Connects the game's drawing to the window's GL context and passes the view's touches to the
 * screen manager. setFramebuffer() comes before drawing: it makes the context current, reads the
 * drawable's size if none is held and sets the viewport; presentFramebuffer() then shows the
 * result. deleteFramebuffer() drops the held size, so the next setFramebuffer() reads it afresh.
 */
#include "EAGLView.h"

#include "Graphics/GraphicsGL.h"
#include "ScreenManagement/ScreenManager.h"
#include "System/GLContext.h"
#include "Utilities/Logger.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

using Quendal::GraphicsGL;
using Quendal::Logger;
using Quendal::ScreenManager;
using Quendal::Vector2;

namespace Tovik {

EAGLView::~EAGLView() {
    deleteFramebuffer();
}

void EAGLView::setContext(std::shared_ptr<GLContext> context) {
    if (context == mContext) return;
    // Done while mContext is still the old context, because deleteFramebuffer() makes that one
    // current.
    deleteFramebuffer();
    mContext = std::move(context);
}

void EAGLView::createFramebuffer() {
    if (!mContext || mHasFramebuffer) return;
    mContext->makeCurrent();
    GraphicsGL::bindFramebuffer(int(mDefaultFramebuffer));
    mContext->drawableSize(mFramebufferWidth, mFramebufferHeight);
    // Set before the size is checked, so an empty drawable is logged once and not on every
    // setFramebuffer().
    mHasFramebuffer = true;
    if (mFramebufferWidth <= 0 || mFramebufferHeight <= 0) {
        Logger::printf("Shell", Logger::SEV_ERROR, "Failed to make complete framebuffer object %x\n",
                       unsigned(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_OES));
    }
}

void EAGLView::deleteFramebuffer() {
    if (!mContext) return;
    mContext->makeCurrent();
    mHasFramebuffer = false;
    mFramebufferWidth = 0;
    mFramebufferHeight = 0;
}

void EAGLView::setFramebuffer() {
    if (!mContext) return;
    mContext->makeCurrent();
    if (!mHasFramebuffer) createFramebuffer();
    GraphicsGL::bindFramebuffer(int(mDefaultFramebuffer));
    GraphicsGL::setViewport(0, 0, mFramebufferWidth, mFramebufferHeight);
}

bool EAGLView::presentFramebuffer() {
    if (!mContext) return false;
    mContext->makeCurrent();
    return mContext->present();
}

// A touch at x = 100 in a view 400 points wide gives 0.25. The bounds must not be zero.
Vector2 EAGLView::relative_internal(Vector2 location) const {
    return Vector2(location.X / mBoundsWidth, location.Y / mBoundsHeight);
}

void EAGLView::touchesBegan(const std::vector<Touch>& touches) {
    for (const Touch& touch : touches) ScreenManager::touchDown(touch.id, relative_internal(touch.location));
}

void EAGLView::touchesMoved(const std::vector<Touch>& touches) {
    for (const Touch& touch : touches) {
        ScreenManager::touchMoved(touch.id, relative_internal(touch.location), relative_internal(touch.previousLocation));
    }
}

void EAGLView::touchesEnded(const std::vector<Touch>& touches) {
    for (const Touch& touch : touches) ScreenManager::touchUp(touch.id, relative_internal(touch.location));
}

void EAGLView::touchesCancelled(const std::vector<Touch>& touches) {
    // The screen manager gets an ordinary touchUp, so a cancelled touch does not stay down there.
    touchesEnded(touches);
}

}  // namespace Tovik
