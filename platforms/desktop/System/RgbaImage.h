#pragma once

#include <cstdint>
#include <vector>

namespace Tovik {

// A picture the shell made or received: 8-bit RGBA, rows of width x 4 bytes
// with no padding, row 0 the top. The pixels belong to the picture, so
// whoever holds the picture holds its memory (the phone kept the buffer
// apart and had to free it alongside).
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* pixel(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

}  // namespace Tovik
