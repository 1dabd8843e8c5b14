// The notification layer's pictures: the framed panel behind notices and the
// voice-over download panel, that panel's bar empty and full, and the busy
// indicator, a ring of eight dots fading round so that turning it reads as
// motion.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

Image paintPopupFrame() {
    Image image(256, 96);
    paintSlab(image, Slab{.top = {40, 52, 78, 235}, .bottom = {22, 30, 50, 235}, .border = {210, 180, 90, 255},
                          .radius = 14, .borderWidth = 4});
    return image;
}

Image paintVODownloadBar() {
    Image image(128, 16);
    paintSlab(image, Slab{.top = {30, 30, 36, 220}, .bottom = {50, 50, 58, 220}, .border = {150, 150, 160, 255},
                          .radius = 7, .borderWidth = 1.5f});
    return image;
}

Image paintVODownloadBarFull() {
    Image image(128, 16);
    paintSlab(image, Slab{.top = {140, 230, 120, 255}, .bottom = {50, 160, 60, 255}, .border = {30, 110, 40, 255},
                          .radius = 7, .borderWidth = 1.5f});
    return image;
}

Image paintBusyIndicator() {
    const int side = 64;
    Image image(side, side);
    const float centre = side * 0.5f, ring = side * 0.34f, dot = side * 0.09f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            float alpha = 0.0f;
            for (int k = 0; k < 8; ++k) {
                const float angle = float(k) * 0.785398f;
                const float dx = x + 0.5f - (centre + ring * std::cos(angle));
                const float dy = y + 0.5f - (centre + ring * std::sin(angle));
                const float edge = std::clamp(dot + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                alpha = std::max(alpha, edge * (0.25f + 0.75f * float(k) / 7.0f));
            }
            image.set(x, y, Rgba{255, 255, 255, 255 * alpha});
        }
    }
    return image;
}

}  // namespace UiTextures
