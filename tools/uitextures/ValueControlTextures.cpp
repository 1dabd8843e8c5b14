// Value controls: the slider's groove, knob, step tick and step line, the
// toggle's two faces, the timed button's lit and spent faces and the progress
// bar's trough and fill. Sizes are those the demonstration screen draws them
// at, so nothing is stretched far.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

// A filled disc with a soft rim, lit from the top left.
void paintValueKnob(Image& image, const Rgba& lit, const Rgba& shade, const Rgba& rim) {
    const float cx = image.width * 0.5f, cy = image.height * 0.5f;
    const float radius = std::min(cx, cy) - 1.0f;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy) - radius;
            const float light = std::clamp(0.5f - (dx + dy) / (4.0f * radius), 0.0f, 1.0f);
            Rgba c = d > -2.0f ? rim : mix(shade, lit, light);
            c.a *= std::clamp(0.5f - d, 0.0f, 1.0f);
            image.set(x, y, c);
        }
    }
}

}  // namespace

Image paintSliderTrack() {
    Image image(256, 32);
    paintSlab(image, Slab{.top = {40, 50, 70, 255}, .bottom = {80, 95, 120, 255}, .border = {20, 25, 35, 255},
                          .radius = 15, .borderWidth = 2});
    return image;
}

Image paintSliderHandle() {
    Image image(48, 48);
    paintValueKnob(image, {250, 250, 240, 255}, {170, 175, 185, 255}, {70, 75, 90, 255});
    return image;
}

Image paintSliderStep() {
    Image image(8, 24);
    paintSlab(image, Slab{.top = {235, 200, 90, 255}, .bottom = {200, 150, 50, 255}, .border = {110, 80, 20, 255},
                          .radius = 3, .borderWidth = 1});
    return image;
}

Image paintSliderLine() {
    Image image(64, 8);
    for (int y = 0; y < image.height; ++y) {
        const float t = std::fabs(y + 0.5f - image.height * 0.5f) / (image.height * 0.5f);
        for (int x = 0; x < image.width; ++x) image.set(x, y, Rgba{220, 185, 80, 255.0f * (1.0f - t * t)});
    }
    return image;
}

// A pill-shaped face with a round knob resting at knobX; the knob's edge
// fades into the face's border colour.
static Image paintToggleFace(const Slab& face, float knobX) {
    Image image(128, 64);
    paintSlab(image, face);
    const Rgba knob{248, 248, 245, 255};
    for (int y = 6; y < 58; ++y) {
        for (int x = int(knobX) - 26; x < int(knobX) + 26; ++x) {
            const float dx = x + 0.5f - knobX, dy = y + 0.5f - 32.0f;
            const float d = std::sqrt(dx * dx + dy * dy) - 24.0f;
            if (d < 0.5f) image.set(x, y, mix(knob, face.border, std::clamp(d + 1.5f, 0.0f, 1.0f)));
        }
    }
    return image;
}

// The knob rests at the right end when on, at the left when off.
Image paintToggleOn() {
    return paintToggleFace(Slab{.top = {120, 220, 120, 255}, .bottom = {50, 160, 70, 255},
                                .border = {20, 80, 30, 255}, .radius = 31, .borderWidth = 3},
                           96.0f);
}

Image paintToggleOff() {
    return paintToggleFace(Slab{.top = {170, 170, 175, 255}, .bottom = {120, 120, 130, 255},
                                .border = {60, 60, 70, 255}, .radius = 31, .borderWidth = 3},
                           32.0f);
}

Image paintTimedButtonActive() {
    Image image(96, 96);
    paintValueKnob(image, {255, 170, 90, 255}, {210, 80, 40, 255}, {110, 40, 20, 255});
    return image;
}

Image paintTimedButtonInactive() {
    Image image(96, 96);
    paintValueKnob(image, {170, 165, 160, 255}, {110, 105, 100, 255}, {60, 58, 55, 255});
    return image;
}

Image paintProgressBackground() {
    Image image(256, 32);
    paintSlab(image, Slab{.top = {25, 25, 35, 255}, .bottom = {55, 55, 70, 255}, .border = {10, 10, 15, 255},
                          .radius = 8, .borderWidth = 2});
    return image;
}

// Stripes on a 32-pixel period, so a repeating fill tiles without a seam.
Image paintProgressFill() {
    Image image(32, 32);
    const Rgba light{130, 210, 255, 255}, dark{60, 150, 230, 255};
    for (int y = 0; y < image.height; ++y) {
        const float shine = 1.0f - 0.35f * float(y) / float(image.height - 1);
        for (int x = 0; x < image.width; ++x) {
            Rgba c = ((x + y) % 32) < 16 ? light : dark;
            c.r *= shine;
            c.g *= shine;
            c.b *= shine;
            image.set(x, y, c);
        }
    }
    return image;
}

}  // namespace UiTextures
