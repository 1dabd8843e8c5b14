#pragma once

// PNG fixtures for the graphics tests, generated at run time through the
// engine's writer: texture files and rendered scenes kept for a person to
// look at.

#include "Graphics/Textures/PngWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GraphicsTest {

// rgba holds width x height pixels, rows top first.
inline bool writePng(const std::string& path, const uint8_t* rgba, int width, int height) {
    return Quendal::PngWriter::writeRGBA(path, rgba, width, height);
}

// A width x height PNG of one colour.
inline bool writeSolidPng(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                          uint8_t a) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return writePng(path, px.data(), width, height);
}

}  // namespace GraphicsTest
