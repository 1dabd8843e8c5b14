#include "UiTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace UiTextures {

namespace {

const int kSize = 128;
const int kRim = 5;

// Deterministic grain per pixel row and column, 0..1.
float grain(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffffu) / 65535.0f;
}

uint8_t channel(float v) {
    return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// Brightness of the plate at a pixel: a slow gradient, streaks brushed
// along x, darker toward the rim and lit along the top edge.
float plate(int x, int y) {
    float light = 0.78f - 0.18f * float(y) / float(kSize);
    light += 0.06f * (grain(x / 9, y) - 0.5f) + 0.03f * (grain(x, y) - 0.5f);
    const int edge = std::min(std::min(x, y), std::min(kSize - 1 - x, kSize - 1 - y));
    if (edge < kRim) light *= 0.55f + 0.05f * float(edge);
    if (y >= kRim && y < kRim + 3 && edge >= kRim) light += 0.18f;
    return light;
}

// Rivets down the right-hand side, shaded as domes lit from the top left.
float rivet(int x, int y, float light) {
    const float cx = float(kSize) - 16.0f;
    for (float cy : {24.0f, 64.0f, 104.0f}) {
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > 5.5f) continue;
        if (d > 4.5f) return light * 0.5f;
        return 0.55f + 0.4f * std::clamp(-(dx + dy) / 7.0f, -1.0f, 1.0f);
    }
    return light;
}

}  // namespace

Image paintIris() {
    Image image(kSize, kSize);
    std::vector<uint8_t>& rgba = image.rgba;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float light = rivet(x, y, plate(x, y));
            uint8_t* p = &rgba[(size_t(y) * kSize + size_t(x)) * 4];
            // A cool steel: blue a little above red and green.
            p[0] = channel(light * 150.0f);
            p[1] = channel(light * 158.0f);
            p[2] = channel(light * 176.0f);
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace UiTextures
