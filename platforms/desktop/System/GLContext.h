#pragma once

namespace Tovik {

// The rendering context with its drawable, as the GL view uses it: made
// current before drawing, presented after. The window's backend is
// SDLGLContext; tests give the view their own over the shared EGL fixture.
class GLContext {
public:
    virtual ~GLContext() = default;

    virtual bool makeCurrent() = 0;
    // Shows what was drawn; false when nothing could be shown.
    virtual bool present() = 0;
    // The drawable's size in pixels.
    virtual void drawableSize(int& width, int& height) = 0;
    // Whether the frame about to be drawn will be seen. A window shows every
    // frame; a drawable nobody looks at is drawn only as often as its reader
    // needs, and the game still steps every frame.
    virtual bool frameWanted() { return true; }
};

}  // namespace Tovik
