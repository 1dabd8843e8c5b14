// The menus' backdrop tiles and the panels of the dialogue and the
// full-screen alert. A tile repeats seamlessly: its dots sit on a lattice
// whose period is the tile's side, and distances wrap round the edges.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

struct TileLook {
    Rgba ground;
    Rgba dot;
    Rgba ring;
};

// Distance from the pixel centre to the nearest dot of a lattice with one
// dot in the middle of the tile and one on its corners, wrapping.
float latticeDistance(int side, int x, int y) {
    const float cx = x + 0.5f, cy = y + 0.5f, half = side * 0.5f;
    auto wrapped = [side](float d) { return std::min(std::fabs(d), side - std::fabs(d)); };
    const float toCorner = std::hypot(wrapped(cx), wrapped(cy));
    const float toMiddle = std::hypot(cx - half, cy - half);
    return std::min(toCorner, toMiddle);
}

Image paintTile(const TileLook& look) {
    const int side = 32;
    Image image(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float d = latticeDistance(side, x, y);
            Rgba c = look.ground;
            if (d < 7.0f) c = mix(look.ring, look.ground, std::clamp(d - 6.0f, 0.0f, 1.0f));
            if (d < 5.0f) c = mix(look.dot, look.ring, std::clamp(d - 4.0f, 0.0f, 1.0f));
            image.set(x, y, c);
        }
    }
    return image;
}

}  // namespace

Image paintMenuTile() {
    return paintTile({.ground = {40, 110, 150, 255}, .dot = {90, 170, 205, 255}, .ring = {30, 85, 120, 255}});
}

Image paintMenuTileZorb() {
    return paintTile({.ground = {70, 40, 95, 255}, .dot = {120, 200, 90, 255}, .ring = {45, 25, 65, 255}});
}

Image paintMenuTileHub() {
    return paintTile({.ground = {190, 120, 50, 255}, .dot = {240, 190, 90, 255}, .ring = {150, 85, 35, 255}});
}

Image paintDialoguePanel() {
    Image image(128, 96);
    paintSlab(image, Slab{.top = {45, 70, 120, 245}, .bottom = {25, 40, 80, 245}, .border = {220, 200, 120, 255},
                          .radius = 12, .borderWidth = 3});
    return image;
}

Image paintDialoguePanelZorb() {
    Image image(128, 96);
    paintSlab(image, Slab{.top = {60, 35, 80, 245}, .bottom = {35, 20, 50, 245}, .border = {130, 210, 90, 255},
                          .radius = 6, .borderWidth = 3});
    return image;
}

// A plain dark veil: the dialogue lays it over the whole screen.
Image paintDialogueShade() {
    Image image(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) image.set(x, y, {0, 0, 0, 150});
    }
    return image;
}

Image paintAlertPanel() {
    Image image(128, 128);
    paintSlab(image, Slab{.top = {255, 250, 235, 250}, .bottom = {235, 225, 200, 250}, .border = {120, 90, 60, 255},
                          .radius = 14, .borderWidth = 3});
    return image;
}

}  // namespace UiTextures
