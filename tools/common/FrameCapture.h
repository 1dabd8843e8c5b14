#pragma once

// Writes what the current GL context drew into the bottom-left width x height
// of its framebuffer as a PNG, top row first.

#include "common/ImageFiles.h"

#include <GLES/gl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ToolImages {

inline bool writeFramebufferPng(const std::string& path, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> topDown(pixels.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::copy_n(pixels.data() + size_t(height - 1 - y) * row, row, topDown.data() + size_t(y) * row);
    }
    return writePng(path, topDown.data(), width, height);
}

}  // namespace ToolImages
