// The referral store's close button: a dark disc with a light ring and a
// cross, drawn at twice the 44-point button so it stays crisp on a scale-2
// screen and scales down cleanly in the 94-point layout's place.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

// Distance from (px, py) to the segment a-b.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Image paintStoreCloseButton() {
    const int side = 88;
    Image image(side, side);
    const float centre = side * 0.5f, radius = side * 0.42f, ring = 3.0f, arm = side * 0.17f, stroke = 3.5f;
    const Rgba disc{24, 28, 40, 235}, light{245, 245, 250, 255};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = std::sqrt((px - centre) * (px - centre) + (py - centre) * (py - centre));
            const float inside = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
            if (inside <= 0.0f) continue;
            const float onRing = std::clamp(ring + 0.5f - std::fabs(d - (radius - ring)), 0.0f, 1.0f);
            const float cross = std::clamp(
                stroke * 0.5f + 0.5f -
                    std::min(segmentDistance(px, py, centre - arm, centre - arm, centre + arm, centre + arm),
                             segmentDistance(px, py, centre + arm, centre - arm, centre - arm, centre + arm)),
                0.0f, 1.0f);
            Rgba c = mix(disc, light, std::max(onRing, cross));
            c.a *= inside;
            image.set(x, y, c);
        }
    }
    return image;
}

}  // namespace UiTextures
