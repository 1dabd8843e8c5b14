#pragma once

#include "GLContext.h"

#include <SDL2/SDL.h>

#include <functional>
#include <memory>

namespace Tovik {

// A fixed-size SDL window with an OpenGL ES-CM 1.1 context (RGBA8, 16-bit
// depth, vsync where the driver gives it). Headless runs set SDL's offscreen
// video driver before SDL starts; the same calls then run on EGL with no display.
class SDLGLContext : public GLContext {
public:
    // Null, with a logged reason, when the window or the context cannot be made.
    static std::unique_ptr<SDLGLContext> create(int pixelWidth, int pixelHeight, bool headless);
    ~SDLGLContext() override;

    bool makeCurrent() override;
    bool present() override;
    void drawableSize(int& width, int& height) override;
    // Headless: a frame with a present hook waiting (a dump, a read of the
    // widgets, the last frame) and every kHeadlessDrawStride-th frame besides,
    // so what only shows while drawing (a transition, the fluid's meshes) is
    // still drawn under the sanitizers. The software rasteriser's pixels
    // are most of a headless run's time, and no one sees the frames between.
    bool frameWanted() override;
    static constexpr unsigned kHeadlessDrawStride = 8;

    // Runs once, just before the next present, while the frame can still be read.
    void setBeforeNextPresent(std::function<void()> hook) { mBeforeNextPresent = std::move(hook); }

    // The driver would not sync buffer swaps to the display: nothing paces
    // the window's loop but the loop itself.
    bool swapIntervalRefused() const { return mSwapIntervalRefused; }

    SDL_Window* window() const { return mWindow; }
    Uint32 windowId() const { return SDL_GetWindowID(mWindow); }

private:
    SDLGLContext(SDL_Window* window, SDL_GLContext context, bool headless)
        : mWindow(window), mContext(context), mHeadless(headless) {}

    SDL_Window* mWindow;
    SDL_GLContext mContext;
    std::function<void()> mBeforeNextPresent;
    bool mSwapIntervalRefused = false;
    bool mHeadless;
    unsigned mFramesUndrawn = 0;
};

}  // namespace Tovik
