// The results popup's wind: one soft white streak, long across and thin, that
// each ribbon segment stretches and tints. Its alpha falls off towards both
// ends and both edges so overlapping segments blend into one ribbon.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

Image paintWindParticle() {
    Image image(64, 16);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float u = (x + 0.5f) / float(image.width) * 2.0f - 1.0f;
            const float v = (y + 0.5f) / float(image.height) * 2.0f - 1.0f;
            const float along = std::clamp(1.0f - u * u, 0.0f, 1.0f);
            const float across = std::exp(-v * v * 4.0f);
            image.set(x, y, Rgba{255.0f, 255.0f, 255.0f, 255.0f * along * across});
        }
    }
    return image;
}

}  // namespace UiTextures
