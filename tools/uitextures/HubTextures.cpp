// The story hub: the desk and its console, the desk lamps, the monitor
// frame, the cog wheels that roll with the pages, the static noise, the
// counter plate and the story tiles (the stories' title plates carry their
// names: NameLogos.h).
// Every picture is drawn from circles, bands and a seeded noise, so the same
// program writes the same bytes.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace UiTextures {

namespace {

float distanceTo(int x, int y, float cx, float cy) { return std::hypot(x + 0.5f - cx, y + 0.5f - cy); }

// A lamp: a rim, a glass disc and a highlight.
Image paintLamp(const Rgba& glass, const Rgba& glow) {
    Image image(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const float d = distanceTo(x, y, 16, 16);
            if (d > 15.5f) continue;
            Rgba c = {70, 60, 50, 255};
            if (d < 12.0f) c = mix(glow, glass, std::clamp(d / 12.0f, 0.0f, 1.0f));
            if (distanceTo(x, y, 12, 11) < 3.0f) c = mix(c, {255, 255, 255, 255}, 0.6f);
            c.a *= std::clamp(15.5f - d, 0.0f, 1.0f);
            image.set(x, y, c);
        }
    }
    return image;
}

// A cog: teeth round a rim, spokes to a hub.
Image paintCog(int side, int teeth, const Rgba& metal) {
    Image image(side, side);
    const float centre = side * 0.5f;
    const float outer = centre - 1.0f;
    const float rim = outer * 0.8f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float d = distanceTo(x, y, centre, centre);
            const float angle = std::atan2(y + 0.5f - centre, x + 0.5f - centre);
            const bool tooth = std::cos(angle * teeth) > 0.0f;
            const bool spoke = std::fabs(std::sin(angle * 2.0f)) < 0.18f;
            bool solid = d < rim || (tooth && d < outer);
            if (d < rim * 0.75f && d > rim * 0.3f && !spoke) solid = false;
            if (!solid) continue;
            const float shade = 0.75f + 0.25f * std::cos(angle - 0.8f);
            image.set(x, y, {metal.r * shade, metal.g * shade, metal.b * shade, 255});
        }
    }
    return image;
}

uint32_t nextNoise(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
}

// A story tile: a sky, two rows of hills and a sun.
Image paintStoryTile(const Rgba& sky, const Rgba& hills, const Rgba& sun) {
    Image image(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            Rgba c = mix(sky, {255, 255, 255, 255}, y / 255.0f);
            if (distanceTo(x, y, 92, 34) < 14.0f) c = sun;
            if (y > 80 + 10 * std::sin(x * 0.06f)) c = mix(hills, {255, 255, 255, 255}, 0.2f);
            if (y > 96 + 8 * std::sin(x * 0.09f + 1.0f)) c = hills;
            image.set(x, y, c);
        }
    }
    return image;
}

}  // namespace

Image paintHubLightOn() { return paintLamp({200, 40, 30, 255}, {255, 220, 120, 255}); }
Image paintHubLightOff() { return paintLamp({70, 20, 20, 255}, {110, 40, 35, 255}); }

Image paintHubDesk() {
    Image image(128, 64);
    paintSlab(image, {.top = {150, 95, 50, 255}, .bottom = {95, 55, 25, 255}, .border = {60, 35, 15, 255},
                      .radius = 8, .borderWidth = 3});
    for (int y = 6; y < 58; y += 9) {
        for (int x = 6; x < 122; ++x) image.set(x, y, {120, 72, 35, 255});  // the grain
    }
    return image;
}

Image paintHubConsole() {
    Image image(128, 48);
    paintSlab(image, {.top = {190, 160, 90, 255}, .bottom = {130, 100, 50, 255}, .border = {80, 60, 30, 255},
                      .radius = 10, .borderWidth = 3});
    return image;
}

Image paintStoryFrameSmallWheel() { return paintCog(32, 10, {170, 150, 110, 255}); }
Image paintStoryFrameBigWheel() { return paintCog(64, 16, {150, 120, 80, 255}); }

Image paintUiStatic() {
    Image image(64, 64);
    uint32_t state = 50u;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float v = float(nextNoise(state));
            image.set(x, y, {v, v, v, 255});
        }
    }
    return image;
}

Image paintHubFrame() {
    Image image(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int edge = std::min(std::min(x, 127 - x), std::min(y, 127 - y));
            if (edge >= 12) continue;  // the screen shows through
            const float shade = edge < 3 ? 0.6f : edge > 9 ? 0.75f : 1.0f;
            image.set(x, y, {95 * shade, 100 * shade, 110 * shade, 255});
        }
    }
    return image;
}

Image paintCounterBlank() {
    Image image(96, 32);
    paintSlab(image, {.top = {40, 45, 50, 255}, .bottom = {20, 22, 26, 255}, .border = {150, 130, 90, 255},
                      .radius = 8, .borderWidth = 2});
    return image;
}

Image paintSmallMonitorsFrame() {
    Image image(128, 96);
    paintSlab(image, {.top = {90, 95, 105, 255}, .bottom = {60, 62, 70, 255}, .border = {40, 40, 45, 255},
                      .radius = 10, .borderWidth = 3});
    for (int y = 12; y < 60; ++y) {
        for (int x = 10; x < 118; ++x) {
            if (x > 60 && x < 68) continue;
            image.set(x, y, {20, 45, 30, 255});  // the two screens
        }
    }
    return image;
}

Image paintHubTovik() { return paintStoryTile({90, 160, 230, 255}, {70, 140, 60, 255}, {255, 220, 90, 255}); }
Image paintHubZorb() { return paintStoryTile({70, 40, 95, 255}, {60, 110, 50, 255}, {150, 230, 110, 255}); }
Image paintHubAgents() { return paintStoryTile({40, 60, 90, 255}, {80, 90, 110, 255}, {220, 230, 255, 255}); }

}  // namespace UiTextures
