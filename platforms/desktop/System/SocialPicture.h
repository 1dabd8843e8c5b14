#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tovik {

// A picture handed to the social network or the tweet sheet: RGBA rows of
// width x 4 bytes, row 0 the top. It owns its pixels, so it stays valid
// however long the sheet or a recorded post keeps it.
struct SocialPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height) * 4; }
};

}  // namespace Tovik
