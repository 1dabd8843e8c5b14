// The villain story's results tube: one ring of the tube as a tile, opaque
// walls at both sides and an open middle with a faint seam, so the rows the
// popup scrolls up frame the panel instead of covering it. Kind 1, every
// fourth row, carries a riveted band on its walls.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

Image paintResultsTubeTile(int kind) {
    Image image(128, 32);
    const float wall = 0.05f;  // share of the width each wall takes
    for (int y = 0; y < image.height; ++y) {
        const float v = (y + 0.5f) / float(image.height);
        for (int x = 0; x < image.width; ++x) {
            const float u = (x + 0.5f) / float(image.width);
            const float fromEdge = std::min(u, 1.0f - u);
            Rgba c{255.0f, 255.0f, 255.0f, 0.0f};
            if (fromEdge < wall) {
                // Rounded wall: lighter towards the inside edge.
                const float shade = 0.55f + 0.45f * (fromEdge / wall);
                c = Rgba{255.0f * shade, 255.0f * shade, 255.0f * shade, 255.0f};
                if (kind == 1 && std::fabs(v - 0.5f) < 0.18f) {
                    c = Rgba{255.0f, 255.0f, 255.0f, 255.0f};
                    const float rx = std::fmod(fromEdge, wall / 2.0f) - wall / 4.0f;
                    if (std::hypot(rx * float(image.width), (v - 0.5f) * float(image.height)) < 2.5f) {
                        c = Rgba{120.0f, 120.0f, 120.0f, 255.0f};
                    }
                }
            } else if (v < 0.08f) {
                c = Rgba{255.0f, 255.0f, 255.0f, 40.0f};  // the seam between two rings
            }
            image.set(x, y, c);
        }
    }
    return image;
}

}  // namespace UiTextures
