#include "UiTextures.h"

#include <algorithm>
#include <cmath>

// The gadget transition's orb: a brass sphere split into an upper and a lower
// half, a small emblem that sits on the upper half, short arms that reach out
// from the sphere and long arms that end in a three-fingered claw on their
// left. The long arms are painted pointing left only; the transition mirrors
// them for the right-hand side.

namespace UiTextures {

namespace {

const Rgba kBrassLight = {236, 196, 112, 255};
const Rgba kBrassDark = {126, 84, 36, 255};
const Rgba kSteel = {150, 160, 172, 255};
const Rgba kSteelDark = {70, 76, 88, 255};
const Rgba kOutline = {40, 28, 18, 255};
const Rgba kGlow = {120, 240, 255, 255};

// Alpha for a signed distance to a shape's edge: one pixel of soft edge.
float edgeAlpha(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

Rgba withAlpha(Rgba c, float alpha) {
    c.a *= alpha;
    return c;
}

// A half sphere lit from the top left; upper is the dome's flat side down.
Image paintOrbHalf(bool upper) {
    const int size = 128;
    Image image(size, size);
    const float cx = size * 0.5f, r = size * 0.5f - 2.0f;
    // The flat cut lies across the middle of the image.
    const float cut = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = x + 0.5f - cx, py = y + 0.5f - cut;
            const float d = std::hypot(px, py) - r;
            const float beyondCut = upper ? py : -py;  // > 0 on the missing side
            const float distance = std::max(d, beyondCut);
            if (distance > 1.0f) continue;
            // Shade by the sphere's normal against a light from the top left.
            const float nx = px / r, ny = py / r;
            const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
            const float light = std::clamp(0.35f + 0.65f * (-0.45f * nx - 0.55f * ny + 0.7f * nz), 0.0f, 1.0f);
            Rgba c = mix(kBrassDark, kBrassLight, light);
            if (d > -3.0f || std::fabs(beyondCut) < 3.0f) c = kOutline;
            // A band of rivets along the cut.
            const float band = std::fabs(py) - 9.0f;
            if (band < 0.0f && band > -4.0f && d < -3.0f) c = mix(c, kSteel, 0.7f);
            image.set(x, y, withAlpha(c, edgeAlpha(distance)));
        }
    }
    return image;
}

// A bar with rounded ends, steel, lit along its top.
void paintBar(Image& image, float left, float right, float halfHeight) {
    const float cy = image.height * 0.5f;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float px = x + 0.5f, py = y + 0.5f - cy;
            const float dx = std::max({left + halfHeight - px, px - (right - halfHeight), 0.0f});
            const float distance = std::hypot(dx, py) - halfHeight;
            if (distance > 1.0f) continue;
            const float t = (py + halfHeight) / (2.0f * halfHeight);
            Rgba c = mix(kSteel, kSteelDark, std::clamp(t, 0.0f, 1.0f));
            if (distance > -2.0f) c = kOutline;
            image.set(x, y, withAlpha(c, edgeAlpha(distance)));
        }
    }
}

// A round rivet head over whatever is painted.
void paintRivet(Image& image, float cx, float cy, float radius) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            const float distance = std::hypot(dx, dy) - radius;
            if (distance > 1.0f) continue;
            const float light = std::clamp(0.6f - (dx + dy) / (2.0f * radius), 0.0f, 1.0f);
            Rgba c = mix(kBrassDark, kBrassLight, light);
            const float a = edgeAlpha(distance);
            const size_t at = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
            const Rgba under = {float(image.rgba[at]), float(image.rgba[at + 1]), float(image.rgba[at + 2]),
                                float(image.rgba[at + 3])};
            Rgba out = mix(under, c, a);
            out.a = std::max(under.a, 255.0f * a);
            image.set(x, y, out);
        }
    }
}

}  // namespace

Image paintOrbTop() {
    return paintOrbHalf(true);
}

Image paintOrbBottom() {
    return paintOrbHalf(false);
}

// The emblem: a glowing eye in a dark lozenge, taller than wide.
Image paintOrbIconSecret() {
    const int w = 42, h = 50;
    Image image(w, h);
    const float cx = w * 0.5f, cy = h * 0.5f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = std::fabs(x + 0.5f - cx) / (w * 0.5f - 1.0f);
            const float py = std::fabs(y + 0.5f - cy) / (h * 0.5f - 1.0f);
            const float lozenge = (px + py - 1.0f) * (w * 0.5f);
            if (lozenge > 1.0f) continue;
            Rgba c = lozenge > -3.0f ? kOutline : kSteelDark;
            const float eye = std::hypot((x + 0.5f - cx) / 9.0f, (y + 0.5f - cy) / 5.0f);
            if (eye < 1.0f) c = mix(kGlow, Rgba{255, 255, 255, 255}, std::clamp(1.0f - eye * 2.0f, 0.0f, 1.0f));
            if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) < 2.5f) c = kOutline;
            image.set(x, y, withAlpha(c, edgeAlpha(lozenge)));
        }
    }
    return image;
}

// A short arm: a bar with a rivet at each end.
Image paintOrbArm() {
    const int w = 208, h = 44;
    Image image(w, h);
    paintBar(image, 2.0f, w - 2.0f, 12.0f);
    paintRivet(image, 16.0f, h * 0.5f, 6.0f);
    paintRivet(image, w - 16.0f, h * 0.5f, 6.0f);
    return image;
}

// A long arm pointing left: a bar from the right edge ending in a claw.
Image paintOrbLongArm(bool upper) {
    const int w = 320, h = 44;
    Image image(w, h);
    paintBar(image, 40.0f, w - 2.0f, upper ? 9.0f : 8.0f);
    // Three fingers fanning out to the left from a knuckle.
    const float knuckleX = 44.0f, cy = h * 0.5f;
    for (float spread : {-14.0f, 0.0f, 14.0f}) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < int(knuckleX) + 4; ++x) {
                const float t = std::clamp((knuckleX - (x + 0.5f)) / (knuckleX - 4.0f), 0.0f, 1.0f);
                const float lineY = cy + spread * t;
                const float distance = std::fabs(y + 0.5f - lineY) - (4.0f - 2.0f * t);
                if (distance > 1.0f) continue;
                const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
                if (image.rgba[at + 3] == 255) continue;
                image.set(x, y, withAlpha(distance > -1.5f ? kOutline : kSteelDark, edgeAlpha(distance)));
            }
        }
    }
    paintRivet(image, knuckleX, cy, 8.0f);
    return image;
}

Image paintOrbArmTop() {
    return paintOrbLongArm(true);
}

Image paintOrbArmBottom() {
    return paintOrbLongArm(false);
}

}  // namespace UiTextures
