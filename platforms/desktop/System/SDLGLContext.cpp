#include "SDLGLContext.h"

#include "Utilities/Logger.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

using Quendal::Logger;

namespace Tovik {

namespace {

// SDL unloads the GL driver when its last window goes, and Mesa's driver
// keeps a few allocations for the life of the process. Once unloaded, the
// leak checker at exit cannot say whose they were and reports them as ours.
// Pinning the loaded driver libraries keeps them attributable (and loaded,
// as they would be anyway until exit).
void pinGLDriverLibraries() {
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name != nullptr && (std::strstr(name, "/dri/") != nullptr || std::strstr(name, "libgallium") != nullptr ||
                                    std::strstr(name, "libEGL_mesa") != nullptr)) {
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            }
            return 0;
        },
        &paths);
    for (const std::string& path : paths) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

std::unique_ptr<SDLGLContext> SDLGLContext::create(int pixelWidth, int pixelHeight, bool headless) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window is the phone's screen: its size in pixels is fixed, so the
    // framebuffer read at start-up stays right.
    const Uint32 flags = SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window* window = SDL_CreateWindow("Tovik", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixelWidth,
                                          pixelHeight, flags);
    if (window == nullptr) {
        Logger::printf("Shell", Logger::SEV_ERROR, "could not make the window: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        Logger::printf("Shell", Logger::SEV_ERROR, "Failed to create ES context: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        return nullptr;
    }
    pinGLDriverLibraries();
    std::unique_ptr<SDLGLContext> made(new SDLGLContext(window, context, headless));
    if (!headless && SDL_GL_SetSwapInterval(1) != 0) {
        made->mSwapIntervalRefused = true;
        Logger::printf("Shell", Logger::SEV_INFO, "no vsync (%s); the loop keeps to 60 refreshes a second itself\n",
                       SDL_GetError());
    }
    return made;
}

SDLGLContext::~SDLGLContext() {
    SDL_GL_MakeCurrent(mWindow, nullptr);
    SDL_GL_DeleteContext(mContext);
    SDL_DestroyWindow(mWindow);
}

bool SDLGLContext::makeCurrent() {
    return SDL_GL_MakeCurrent(mWindow, mContext) == 0;
}

bool SDLGLContext::present() {
    if (mBeforeNextPresent) {
        std::function<void()> hook = std::move(mBeforeNextPresent);
        mBeforeNextPresent = nullptr;
        hook();
    }
    SDL_GL_SwapWindow(mWindow);
    return true;
}

bool SDLGLContext::frameWanted() {
    if (!mHeadless || mBeforeNextPresent || ++mFramesUndrawn >= kHeadlessDrawStride) {
        mFramesUndrawn = 0;
        return true;
    }
    return false;
}

void SDLGLContext::drawableSize(int& width, int& height) {
    SDL_GL_GetDrawableSize(mWindow, &width, &height);
}

}  // namespace Tovik
