#pragma once

#include <string>

namespace Quendal {

// Writes what the current GL context drew into the bottom-left width x height
// of its framebuffer as an RGBA PNG, top row first. Used by the game's frame
// dumps and by the programs and tests that keep a frame to look at; it reads
// the framebuffer bound at the time of the call.
//
// opaque: every alpha written as 255, the frame as a display shows it. The
// framebuffer's alpha is what the blending left behind, which no window
// shows; kept in a picture it lets a viewer's own backdrop through the
// translucent pieces, and the picture is not what the player saw. Pictures
// meant to be laid over something else (a character's poses) keep it.
class FrameCapture {
public:
    static bool writeFramebufferPng(const std::string& path, int width, int height, bool opaque = false);
};

}  // namespace Quendal
