/*
 * Turns distances to a rounded outline into pixels: paintSlab asks roundedRectDistance about each
 * pixel, picks border or fill from the answer, and stores the result through Image::set.
 */
#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

// Overwrites without blending and checks no bounds, so x and y must lie inside the image.
void Image::set(int x, int y, const Rgba& c) {
    uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    const float channels[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::lround(std::clamp(channels[i], 0.0f, 255.0f)));
}

Rgba mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float roundedRectDistance(const Image& image, int x, int y, float radius) {
    const float halfW = image.width * 0.5f, halfH = image.height * 0.5f;
    const float px = std::fabs(x + 0.5f - halfW) - (halfW - radius);
    const float py = std::fabs(y + 0.5f - halfH) - (halfH - radius);
    const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f));
    return outside + std::min(std::max(px, py), 0.0f) - radius;
}

// The height must be at least 2, since the gradient divides by height - 1.
void paintSlab(Image& image, const Slab& slab) {
    for (int y = 0; y < image.height; ++y) {
        const Rgba fill = mix(slab.top, slab.bottom, float(y) / float(image.height - 1));
        for (int x = 0; x < image.width; ++x) {
            const float d = roundedRectDistance(image, x, y, slab.radius);
            Rgba c = d > -slab.borderWidth ? slab.border : fill;
            c.a *= std::clamp(0.5f - d, 0.0f, 1.0f);  // one pixel of soft edge
            image.set(x, y, c);
        }
    }
}

}  // namespace UiTextures
