// The grid widgets and the ticker: six icons, the icon list's highlight and
// scroll thumb, the colour picker's panel, swatch and swatch ring, and the
// ticker's strip.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

const float kListPi = 3.14159265f;

// A filled regular polygon of n corners (n = 0: a disc) on a tinted tile.
Image iconTile(int corners, const Rgba& tile, const Rgba& shape) {
    const int size = 48;
    Image image(size, size);
    paintSlab(image, Slab{.top = tile, .bottom = mix(tile, {0, 0, 0, 255}, 0.3f), .border = {30, 30, 30, 255},
                          .radius = 6, .borderWidth = 2});
    const float c = size / 2.0f, radius = 15.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = x + 0.5f - c, py = y + 0.5f - c;
            float reach = radius;
            if (corners > 0) {
                // Distance to the polygon's edge along this direction.
                const float sector = 2.0f * kListPi / corners;
                const float a = std::fmod(std::atan2(py, px) + kListPi / 2 + 4 * kListPi, sector) - sector / 2;
                reach = radius * std::cos(sector / 2) / std::cos(a);
            }
            const float cover = std::clamp(reach - std::hypot(px, py) + 0.5f, 0.0f, 1.0f);
            if (cover > 0.0f) image.set(x, y, mix(mix(tile, {0, 0, 0, 255}, 0.15f), shape, cover));
        }
    }
    return image;
}

// A ring of the given width inside a square, soft on both sides.
Image ring(int size, float width, const Rgba& colour) {
    Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = roundedRectDistance(image, x, y, 5.0f);
            const float cover = std::clamp(std::min(0.5f - d, d + width + 0.5f), 0.0f, 1.0f);
            image.set(x, y, {colour.r, colour.g, colour.b, colour.a * cover});
        }
    }
    return image;
}

}  // namespace

Image paintIcon1() { return iconTile(3, {230, 120, 90, 255}, {255, 245, 220, 255}); }
Image paintIcon2() { return iconTile(4, {110, 180, 110, 255}, {245, 255, 235, 255}); }
Image paintIcon3() { return iconTile(5, {120, 140, 220, 255}, {235, 240, 255, 255}); }
Image paintIcon4() { return iconTile(6, {220, 190, 90, 255}, {90, 60, 20, 255}); }
Image paintIcon5() { return iconTile(0, {170, 110, 200, 255}, {255, 235, 255, 255}); }
Image paintIcon6() { return iconTile(8, {90, 190, 200, 255}, {20, 60, 70, 255}); }

Image paintIconHilight() { return ring(64, 4.0f, {255, 255, 255, 255}); }

Image paintScrollThumb() {
    Image image(8, 32);
    paintSlab(image, Slab{.top = {250, 250, 250, 255}, .bottom = {190, 190, 200, 255}, .border = {120, 120, 130, 255},
                          .radius = 3, .borderWidth = 1});
    return image;
}

Image paintPickerPanel() {
    Image image(128, 96);
    paintSlab(image, Slab{.top = {60, 60, 70, 235}, .bottom = {30, 30, 36, 235}, .border = {15, 15, 20, 255},
                          .radius = 8, .borderWidth = 2});
    return image;
}

// White, so the swatch colour tints it whole; a darker rim keeps neighbours apart.
Image paintPickerSwatch() {
    Image image(32, 32);
    paintSlab(image, Slab{.top = {255, 255, 255, 255}, .bottom = {235, 235, 235, 255}, .border = {150, 150, 150, 255},
                          .radius = 4, .borderWidth = 2});
    return image;
}

Image paintPickerHilight() { return ring(32, 3.0f, {255, 255, 255, 255}); }

Image paintTickerStrip() {
    Image image(128, 32);
    paintSlab(image, Slab{.top = {255, 255, 255, 255}, .bottom = {225, 225, 225, 255}, .border = {90, 90, 90, 255},
                          .radius = 6, .borderWidth = 2});
    return image;
}

}  // namespace UiTextures
