// The tube screens' textures: the tube segment, the level tiles (by stars,
// and locked), collectible icons, the transparent cover of a wrapped calendar
// tile, the calendar gifts' still images, and the bubbles and sparks of an
// opening gift.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

float coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

void blendPixel(Image& image, int x, int y, Rgba c, float cover) {
    if (cover <= 0.0f || x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    const float a = c.a / 255.0f * cover;
    const float under = p[3] / 255.0f;
    const float out = a + under * (1.0f - a);
    const Rgba mixed{(c.r * a + p[0] * under * (1.0f - a)) / std::max(out, 1e-6f),
                     (c.g * a + p[1] * under * (1.0f - a)) / std::max(out, 1e-6f),
                     (c.b * a + p[2] * under * (1.0f - a)) / std::max(out, 1e-6f), out * 255.0f};
    image.set(x, y, mixed);
}

void tubeDisc(Image& image, float cx, float cy, float radius, Rgba c) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            blendPixel(image, x, y, c, coverage(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius));
        }
    }
}

// A five-pointed star of outer radius r, one tip up: the outline's radius
// runs from r at a tip to 0.45 r between tips.
void tubeStar(Image& image, float cx, float cy, float r, Rgba c) {
    const float sector = 1.2566371f;  // 2 pi / 5
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            const float a = std::atan2(dy, dx) + 1.5707963f + 6.2831853f;
            const float t = std::fabs(std::fmod(a, sector) - sector * 0.5f) / (sector * 0.5f);
            const float edge = r * (0.45f + 0.55f * t);
            blendPixel(image, x, y, c, coverage(std::hypot(dx, dy) - edge));
        }
    }
}

// Deep enough at its lightest for the white number on it to read; a star
// not won is a pale ghost of one, where a darker one would vanish.
Image levelTile(int stars) {
    Image image(96, 96);
    paintSlab(image, Slab{.top = {35, 110, 160, 255}, .bottom = {15, 65, 110, 255}, .border = {10, 35, 60, 255},
                          .radius = 18, .borderWidth = 4});
    for (int i = 0; i < 3; ++i) {
        const Rgba colour = i < stars ? Rgba{255, 215, 60, 255} : Rgba{150, 195, 225, 120};
        tubeStar(image, 24.0f + 24.0f * float(i), 78.0f, 9.0f, colour);
    }
    return image;
}

Image giftStill(Rgba paper, Rgba ribbon) {
    // Wider than tall, so a tile's height is set by the aspect of this image.
    Image image(96, 80);
    paintSlab(image, Slab{.top = paper, .bottom = mix(paper, Rgba{0, 0, 0, 255}, 0.3f), .border = ribbon,
                          .radius = 10, .borderWidth = 3});
    for (int y = 0; y < image.height; ++y) {
        for (int x = 42; x < 54; ++x) blendPixel(image, x, y, ribbon, 1.0f);
    }
    return image;
}

Image spark(Rgba colour, float radius) {
    Image image(32, 32);
    tubeDisc(image, 16, 16, radius + 3, Rgba{colour.r, colour.g, colour.b, 80});
    tubeDisc(image, 16, 16, radius, colour);
    return image;
}

Image bubble(float radius) {
    Image image(32, 32);
    tubeDisc(image, 16, 16, radius, Rgba{200, 235, 255, 120});
    tubeDisc(image, 12, 12, radius * 0.3f, Rgba{255, 255, 255, 230});
    return image;
}

}  // namespace

Image paintTubeSegment() {
    Image image(128, 64);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Glass: bright at the rims, clear in the middle, a band of shade at one end.
            const float across = std::fabs(x + 0.5f - 64.0f) / 64.0f;
            const float rim = std::pow(across, 6.0f);
            const float band = y < 6 ? 0.35f : 0.0f;
            image.set(x, y, Rgba{150 + 80 * rim, 200 + 40 * rim, 230, 60 + 170 * rim + 120 * band});
        }
    }
    return image;
}

Image paintLevelTile0() { return levelTile(0); }
Image paintLevelTile1() { return levelTile(1); }
Image paintLevelTile2() { return levelTile(2); }
Image paintLevelTile3() { return levelTile(3); }

Image paintLevelTileLocked() {
    Image image(96, 96);
    paintSlab(image, Slab{.top = {120, 125, 130, 255}, .bottom = {80, 85, 90, 255}, .border = {40, 42, 46, 255},
                          .radius = 18, .borderWidth = 4});
    // A padlock: a ring over a body.
    tubeDisc(image, 48, 38, 14, Rgba{30, 30, 34, 255});
    tubeDisc(image, 48, 38, 9, Rgba{100, 105, 110, 255});
    for (int y = 40; y < 72; ++y) {
        for (int x = 30; x < 66; ++x) blendPixel(image, x, y, Rgba{30, 30, 34, 255}, 1.0f);
    }
    tubeDisc(image, 48, 54, 4, Rgba{120, 125, 130, 255});
    return image;
}

Image paintCollectibleIcon0() { return spark(Rgba{250, 120, 40, 255}, 10); }
Image paintCollectibleIcon1() { return spark(Rgba{120, 220, 90, 255}, 10); }

Image paintClear() { return Image(8, 8); }

Image paintCalendar1() { return giftStill(Rgba{200, 50, 60, 255}, Rgba{250, 215, 80, 255}); }
Image paintCalendar2() { return giftStill(Rgba{50, 130, 200, 255}, Rgba{240, 240, 250, 255}); }
Image paintCalendar3() { return giftStill(Rgba{70, 160, 80, 255}, Rgba{210, 60, 170, 255}); }

Image paintBubble0() { return bubble(12); }
Image paintBubble1() { return bubble(8); }
Image paintGiftParticleYellow1() { return spark(Rgba{255, 220, 60, 255}, 6); }
Image paintGiftParticleYellow2() { return spark(Rgba{255, 250, 170, 255}, 4); }
Image paintGiftParticlePurple1() { return spark(Rgba{180, 80, 230, 255}, 6); }
Image paintGiftParticlePurple2() { return spark(Rgba{230, 170, 255, 255}, 4); }

}  // namespace UiTextures
