// The download pop-ups' textures: the sibling demo's logo with its Spanish
// version, and the spinner (the story packs' logos carry their names:
// NameLogos.h). The demo's logo is a slab in its colours with a band of
// stripes; the language is told by the band's colour and the number of its
// stripes.

#include "UiTextures.h"

#include <cmath>

namespace UiTextures {

namespace {

Image logo(const Slab& slab, Rgba band, int stripes) {
    Image image(256, 128);
    paintSlab(image, slab);
    const int top = 78, bottom = 102;
    for (int y = top; y < bottom; ++y) {
        for (int x = 24; x < 232; ++x) {
            const int stripe = (x - 24) * stripes / 208;
            const Rgba c = stripe % 2 == 0 ? band : mix(band, Rgba{255, 255, 255, 255}, 0.5f);
            image.set(x, y, c);
        }
    }
    // An emblem: a ring in the upper half.
    for (int y = 10; y < 74; ++y) {
        for (int x = 96; x < 160; ++x) {
            const float d = std::hypot(x + 0.5f - 128.0f, y + 0.5f - 42.0f);
            if (d > 18.0f && d < 28.0f) image.set(x, y, band);
        }
    }
    return image;
}

const Slab kDemo{.top = {240, 170, 70, 255}, .bottom = {170, 90, 20, 255}, .border = {70, 30, 0, 255},
                 .radius = 22, .borderWidth = 5};

}  // namespace

Image paintDemoLogo() { return logo(kDemo, Rgba{255, 250, 230, 255}, 1); }
Image paintDemoLogoSpanish() { return logo(kDemo, Rgba{230, 50, 40, 255}, 7); }

Image paintDownloadSpinner() {
    Image image(64, 64);
    // Eight dots round a circle, fading towards the tail so the turn shows.
    for (int i = 0; i < 8; ++i) {
        const float angle = float(i) * 0.785398f;
        const float cx = 32.0f + 22.0f * std::cos(angle), cy = 32.0f + 22.0f * std::sin(angle);
        const float alpha = 255.0f * (0.25f + 0.75f * float(i) / 7.0f);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) < 6.0f) image.set(x, y, Rgba{255, 255, 255, alpha});
            }
        }
    }
    return image;
}

}  // namespace UiTextures

namespace UiTextures {

namespace {

// A pack tile: a slab in the story's colours with its number of dots, so the
// pages tell apart at a glance.
Image packTile(Rgba top, Rgba bottom, int dots) {
    Image image(128, 128);
    paintSlab(image, Slab{.top = top, .bottom = bottom, .border = {20, 20, 30, 255}, .radius = 20, .borderWidth = 4});
    for (int i = 0; i < dots; ++i) {
        const float cx = 24.0f + float(i % 5) * 20.0f, cy = 92.0f + float(i / 5) * 16.0f;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) < 6.0f) image.set(x, y, Rgba{255, 245, 210, 255});
            }
        }
    }
    return image;
}

// A frame: a ring of the story's colour round a clear middle.
Image packFrame(Rgba colour) {
    Image image(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const float d = roundedRectDistance(image, x, y, 20.0f);
            if (d <= 0.0f && d > -7.0f) image.set(x, y, colour);
        }
    }
    return image;
}

const Rgba kTovikTop{110, 200, 240, 255}, kTovikBottom{30, 110, 170, 255};
const Rgba kZorbTop{170, 110, 230, 255}, kZorbBottom{80, 30, 130, 255};
const Rgba kAgentsTop{90, 210, 180, 255}, kAgentsBottom{20, 110, 100, 255};

}  // namespace

Image paintPackTile(int story, int dots) {
    if (story == 1) return packTile(kZorbTop, kZorbBottom, dots);
    if (story == 2) return packTile(kAgentsTop, kAgentsBottom, dots);
    return packTile(kTovikTop, kTovikBottom, dots);
}
Image paintPackLocked() { return packTile(Rgba{120, 120, 130, 255}, Rgba{60, 60, 70, 255}, 0); }
Image paintPackFrame() { return packFrame(Rgba{250, 220, 120, 255}); }
Image paintZorbPackFrame() { return packFrame(Rgba{200, 150, 255, 255}); }
Image paintAgentsPackFrame() { return packFrame(Rgba{140, 240, 210, 255}); }

}  // namespace UiTextures
