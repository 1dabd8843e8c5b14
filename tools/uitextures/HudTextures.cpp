// The play screen's heads-up pieces: the goal counter's heads (an empty
// outline, a filled head, a skull for a lost goal), each also in the sludge
// story's colours, the empty slot a level's find flies to, and the end cap
// drawn across the top or bottom of a level.

#include "UiTextures.h"

#include <cmath>

namespace UiTextures {

namespace {

const int kIconSide = 64;

struct HeadColours {
    Rgba face;
    Rgba hat;
    Rgba rim;
};

const HeadColours kPlain{.face = {250, 215, 175, 255}, .hat = {210, 50, 50, 255}, .rim = {70, 40, 30, 255}};
const HeadColours kSludge{.face = {170, 220, 120, 255}, .hat = {110, 60, 150, 255}, .rim = {30, 45, 25, 255}};

// Soft coverage of a disc at (cx, cy) of radius r for the pixel centre.
float hudDisc(int x, int y, float cx, float cy, float r) {
    const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
    return std::fmax(0.0f, std::fmin(1.0f, r - d + 0.5f));
}

// The hat: a triangle from the brim up to its tip.
float hat(int x, int y) {
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    const float top = 4.0f, brim = 30.0f;
    if (py < top || py > brim) return 0.0f;
    const float halfWidth = (py - top) / (brim - top) * 22.0f;
    return std::fmax(0.0f, std::fmin(1.0f, halfWidth - std::fabs(px - 32.0f) + 0.5f));
}

void hudBlend(Image& image, int x, int y, const Rgba& colour, float coverage) {
    if (coverage <= 0.0f) return;
    const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    const Rgba under{float(image.rgba[i]), float(image.rgba[i + 1]), float(image.rgba[i + 2]), float(image.rgba[i + 3])};
    Rgba out = mix(under, colour, coverage);
    out.a = std::fmax(under.a, colour.a * coverage);
    image.set(x, y, out);
}

Image head(const HeadColours& c, bool filled) {
    Image image(kIconSide, kIconSide);
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) {
            const float outer = hudDisc(x, y, 32.0f, 40.0f, 21.0f);
            const float inner = hudDisc(x, y, 32.0f, 40.0f, 17.5f);
            if (filled) {
                hudBlend(image, x, y, c.rim, outer);
                hudBlend(image, x, y, c.face, inner);
                hudBlend(image, x, y, c.hat, hat(x, y));
                hudBlend(image, x, y, c.rim, hudDisc(x, y, 25.0f, 40.0f, 2.5f) + hudDisc(x, y, 39.0f, 40.0f, 2.5f));
            } else {
                // Only the outline: a ring and the hat's edge, half see-through.
                Rgba ghost = c.rim;
                ghost.a = 150;
                hudBlend(image, x, y, ghost, outer - inner);
                const float h = hat(x, y);
                hudBlend(image, x, y, ghost, h > 0.0f && hat(x, y + 2) < 1.0f ? h : 0.0f);
            }
        }
    }
    return image;
}

Image skull(const HeadColours& c) {
    Image image(kIconSide, kIconSide);
    const Rgba bone{235, 230, 215, 255};
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) {
            hudBlend(image, x, y, c.rim, hudDisc(x, y, 32.0f, 28.0f, 22.0f));
            hudBlend(image, x, y, bone, hudDisc(x, y, 32.0f, 28.0f, 19.0f));
            // The jaw below the round of the head.
            const bool jaw = y >= 40 && y < 56 && x >= 20 && x < 44;
            if (jaw) hudBlend(image, x, y, (x % 6 == 0 && y > 46) ? c.rim : bone, 1.0f);
            hudBlend(image, x, y, c.rim, hudDisc(x, y, 24.0f, 30.0f, 5.5f) + hudDisc(x, y, 40.0f, 30.0f, 5.5f));
            hudBlend(image, x, y, c.rim, hudDisc(x, y, 32.0f, 40.0f, 2.5f));
        }
    }
    return image;
}

}  // namespace

Image paintGoalHeadEmpty() { return head(kPlain, false); }
Image paintGoalHead() { return head(kPlain, true); }
Image paintGoalSkull() { return skull(kPlain); }
Image paintSludgeGoalHeadEmpty() { return head(kSludge, false); }
Image paintSludgeGoalHead() { return head(kSludge, true); }
Image paintSludgeGoalSkull() { return skull(kSludge); }

// The find's slot waits as the empty heads do: only an outline, half
// see-through, the level showing through its middle.
Image paintFindSlot() {
    Image image(kIconSide, kIconSide);
    Rgba ghost = kPlain.rim;
    ghost.a = 150;
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) {
            const float d = roundedRectDistance(image, x, y, 14.0f);
            const float outer = std::fmax(0.0f, std::fmin(1.0f, -1.5f - d));
            const float inner = std::fmax(0.0f, std::fmin(1.0f, -5.0f - d));
            hudBlend(image, x, y, ghost, outer - inner);
        }
    }
    return image;
}

Image paintEndcap() {
    // A band of dark rock, ragged along the edge that faces the level and
    // fading out on the far side; 4:1 so it covers a camera's width.
    const int width = 256, height = 64;
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float edge = 6.0f + 3.0f * std::sin(float(x) * 0.21f) + 2.0f * std::sin(float(x) * 0.057f + 1.3f);
            if (float(y) < edge) continue;
            const float depth = (float(y) - edge) / (float(height) - edge);
            const float grain = 0.5f + 0.5f * std::sin(float(x) * 0.9f + float(y) * 1.7f) * std::sin(float(y) * 0.6f);
            const Rgba near{75.0f + 20.0f * grain, 60.0f + 15.0f * grain, 50.0f + 10.0f * grain, 255.0f};
            Rgba colour = mix(near, Rgba{20, 15, 12, 255}, depth);
            colour.a = 255.0f * (1.0f - depth * depth);
            image.set(x, y, colour);
        }
    }
    return image;
}

}  // namespace UiTextures
