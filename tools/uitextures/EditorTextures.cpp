#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

// A soft grey chequer for the level editor's backdrop: the terrain image's
// empty cells show through it, so it stays dark and quiet.
const int kBackdropSize = 64;
const int kLineLength = 32;
const int kLineWidth = 8;
const int kSnapSize = 64;

}  // namespace

Image paintEditorBackdrop() {
    Image image(kBackdropSize, kBackdropSize);
    for (int y = 0; y < kBackdropSize; ++y) {
        for (int x = 0; x < kBackdropSize; ++x) {
            const bool light = ((x / 16) + (y / 16)) % 2 == 0;
            const float v = light ? 58.0f : 44.0f;
            image.set(x, y, {v, v, v + 8.0f, 255.0f});
        }
    }
    return image;
}

// A white bar, full across its length and soft at its two long edges; the
// editor tints it per link kind.
Image paintEditorLine() {
    Image image(kLineLength, kLineWidth);
    for (int y = 0; y < kLineWidth; ++y) {
        const float fromEdge = std::min(float(y) + 0.5f, float(kLineWidth) - float(y) - 0.5f);
        const float alpha = std::clamp(fromEdge / 2.0f, 0.0f, 1.0f) * 255.0f;
        for (int x = 0; x < kLineLength; ++x) image.set(x, y, {255.0f, 255.0f, 255.0f, alpha});
    }
    return image;
}

// The snapping switch: a grid of dots on a slab, lit green when on.
static Image paintSnap(bool on) {
    Image image(kSnapSize, kSnapSize);
    const Rgba top = on ? Rgba{90, 190, 110, 255} : Rgba{120, 120, 130, 255};
    const Rgba bottom = on ? Rgba{40, 120, 60, 255} : Rgba{70, 70, 80, 255};
    paintSlab(image, {top, bottom, {30, 30, 40, 255}, 10.0f, 3.0f});
    for (int gy = 0; gy < 3; ++gy) {
        for (int gx = 0; gx < 3; ++gx) {
            const float cx = 16.0f + 16.0f * float(gx), cy = 16.0f + 16.0f * float(gy);
            for (int y = int(cy) - 4; y <= int(cy) + 4; ++y) {
                for (int x = int(cx) - 4; x <= int(cx) + 4; ++x) {
                    const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                    if (d < 3.5f) image.set(x, y, {245.0f, 245.0f, 235.0f, 255.0f});
                }
            }
        }
    }
    return image;
}

Image paintEditorSnapOn() { return paintSnap(true); }
Image paintEditorSnapOff() { return paintSnap(false); }

// The object editor's two-finger switch: a ring with an arrow round it when
// two fingers turn the points, the ring held by a bar (the turn locked, so
// they scale) when on.
static Image paintRotationLock(bool on) {
    Image image(kSnapSize, kSnapSize);
    const Rgba top = on ? Rgba{200, 150, 70, 255} : Rgba{110, 130, 170, 255};
    const Rgba bottom = on ? Rgba{140, 90, 30, 255} : Rgba{60, 75, 110, 255};
    paintSlab(image, {top, bottom, {30, 30, 40, 255}, 10.0f, 3.0f});
    const float c = float(kSnapSize) * 0.5f;
    const Rgba ink{245.0f, 245.0f, 235.0f, 255.0f};
    for (int y = 0; y < kSnapSize; ++y) {
        for (int x = 0; x < kSnapSize; ++x) {
            const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
            const float r = std::hypot(dx, dy);
            const float a = std::atan2(dy, dx);
            // The ring leaves a gap at the upper right for the arrow head.
            const bool ring = r > 15.0f && r < 20.0f && !(a > -1.2f && a < -0.3f);
            const bool head = !on && dx > 4.0f && dx < 18.0f && dy > -22.0f && dy < -8.0f &&
                              (dx - 4.0f) + (-8.0f - dy) < 14.0f;
            const bool bar = on && std::fabs(dy) < 3.0f && std::fabs(dx) < 24.0f;
            if (ring || head || bar) image.set(x, y, ink);
        }
    }
    return image;
}

Image paintEditorRotationLockOn() { return paintRotationLock(true); }
Image paintEditorRotationLockOff() { return paintRotationLock(false); }

}  // namespace UiTextures
