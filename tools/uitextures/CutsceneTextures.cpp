// The comic strip's six pictures: a small story of a drop of water finding
// its way down a hillside, painted in flat shapes. The first picture is two
// screens tall (the strip pans down it); the sixth is read in three panels.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

const int kWidth = 256;
const int kHeight = 384;

float cutsceneCover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

void cutsceneBlend(Image& image, int x, int y, const Rgba& colour, float amount) {
    if (amount <= 0.0f) return;
    const size_t at = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    const Rgba under{float(image.rgba[at]), float(image.rgba[at + 1]), float(image.rgba[at + 2]), 255.0f};
    image.set(x, y, mix(under, colour, std::min(1.0f, amount * colour.a / 255.0f)));
}

void sky(Image& image, const Rgba& top, const Rgba& bottom) {
    for (int y = 0; y < image.height; ++y) {
        const Rgba row = mix(top, bottom, float(y) / float(image.height - 1));
        for (int x = 0; x < image.width; ++x) image.set(x, y, row);
    }
}

void cutsceneDisc(Image& image, float cx, float cy, float radius, const Rgba& colour) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            cutsceneBlend(image, x, y, colour, cutsceneCover(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius));
        }
    }
}

// Ground below a sine-shaped ridge line.
void hill(Image& image, float base, float height, float waves, float phase, const Rgba& colour) {
    for (int x = 0; x < image.width; ++x) {
        const float t = float(x) / float(image.width);
        const float ridge = base - height * std::sin(t * waves * 6.2831853f + phase);
        for (int y = 0; y < image.height; ++y) cutsceneBlend(image, x, y, colour, cutsceneCover(ridge - (y + 0.5f)));
    }
}

// The hero drop: a disc with a pointed top and two eyes.
void drop(Image& image, float cx, float cy, float size) {
    const Rgba water{90, 170, 240, 255};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float px = x + 0.5f - cx, py = y + 0.5f - cy;
            float d = std::hypot(px, py) - size;
            if (py < 0.0f) d = std::max(std::fabs(px) - size * (1.0f + py / (2.2f * size)), -py - 2.2f * size);
            cutsceneBlend(image, x, y, water, cutsceneCover(d));
        }
    }
    cutsceneDisc(image, cx - size * 0.35f, cy - size * 0.1f, size * 0.14f, {20, 30, 60, 255});
    cutsceneDisc(image, cx + size * 0.35f, cy - size * 0.1f, size * 0.14f, {20, 30, 60, 255});
}

}  // namespace

// A tall view: a cloud high in the sky above, the hills far below.
Image paintCutscene0() {
    Image image(kWidth, 2 * kHeight);
    sky(image, {40, 60, 140, 255}, {170, 210, 250, 255});
    cutsceneDisc(image, 90, 120, 40, {245, 245, 250, 255});
    cutsceneDisc(image, 140, 110, 50, {245, 245, 250, 255});
    cutsceneDisc(image, 185, 125, 35, {245, 245, 250, 255});
    drop(image, 140, 190, 14);
    hill(image, 640, 30, 1.5f, 0.4f, {80, 150, 70, 255});
    hill(image, 700, 20, 2.5f, 1.3f, {50, 110, 50, 255});
    return image;
}

// The drop lands on a leaf.
Image paintCutscene1() {
    Image image(kWidth, kHeight);
    sky(image, {150, 200, 240, 255}, {220, 240, 255, 255});
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float px = (x + 0.5f - 128.0f) / 110.0f, py = (y + 0.5f - 260.0f) / 45.0f;
            cutsceneBlend(image, x, y, {70, 160, 60, 255}, cutsceneCover((px * px + py * py - 1.0f) * 40.0f));
        }
    }
    drop(image, 128, 220, 22);
    return image;
}

// Rolling down the hillside.
Image paintCutscene2() {
    Image image(kWidth, kHeight);
    sky(image, {120, 180, 235, 255}, {200, 230, 250, 255});
    hill(image, 200, 90, 0.5f, 0.0f, {90, 160, 70, 255});
    drop(image, 70, 150, 16);
    return image;
}

// A dark crack in the ground.
Image paintCutscene3() {
    Image image(kWidth, kHeight);
    sky(image, {110, 90, 70, 255}, {60, 45, 35, 255});
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float edge = 40.0f + 12.0f * std::sin(y * 0.08f);
            cutsceneBlend(image, x, y, {15, 10, 10, 255}, cutsceneCover(std::fabs(x + 0.5f - 128.0f) - edge));
        }
    }
    drop(image, 128, 90, 18);
    return image;
}

// The rock falls: a heavy grey boulder and dust.
Image paintCutscene4() {
    Image image(kWidth, kHeight);
    sky(image, {70, 60, 55, 255}, {30, 25, 25, 255});
    cutsceneDisc(image, 128, 150, 70, {130, 125, 120, 255});
    cutsceneDisc(image, 105, 130, 20, {160, 155, 150, 255});
    for (int i = 0; i < 12; ++i) cutsceneDisc(image, 20.0f + 20.0f * i, 300.0f + 15.0f * std::sin(i * 1.7f), 9, {180, 160, 130, 200});
    return image;
}

// The underground pool: three drops meet the hero in the dark.
Image paintCutscene5() {
    Image image(kWidth, kHeight);
    sky(image, {10, 20, 40, 255}, {20, 60, 110, 255});
    hill(image, 300, 10, 2.0f, 0.0f, {40, 110, 190, 255});
    drop(image, 60, 140, 16);
    drop(image, 150, 200, 20);
    drop(image, 200, 110, 14);
    return image;
}

}  // namespace UiTextures
