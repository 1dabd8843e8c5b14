#pragma once

#include <string>

namespace Quendal {

// Writes what the current GL context drew into the bottom-left width x height
// of its framebuffer as an RGBA PNG, top row first. Used by the game's frame
// dumps and by the programs and tests that keep a frame to look at; it reads
// the framebuffer bound at the time of the call.
class FrameCapture {
public:
    static bool writeFramebufferPng(const std::string& path, int width, int height);
};

}  // namespace Quendal
