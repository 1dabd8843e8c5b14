// The loading screen between storylines: an opaque ground that hides
// whatever lay beneath, and the panel that carries its title, one look per
// storyline (the villain's is the darker, greener one).

#include "UiTextures.h"

#include <cmath>

namespace UiTextures {

namespace {

// Top to bottom, with faint horizontal bands every eight rows so the
// stretched picture does not look flat.
Image paintGround(const Rgba& top, const Rgba& bottom) {
    Image image(8, 64);
    for (int y = 0; y < image.height; ++y) {
        Rgba c = mix(top, bottom, y / float(image.height - 1));
        if (y % 8 == 0) c = mix(c, Rgba{0, 0, 0, 255}, 0.15f);
        c.a = 255;
        for (int x = 0; x < image.width; ++x) image.set(x, y, c);
    }
    return image;
}

// A slab with diagonal stripes faintly cut into its face.
Image paintPanel(const Slab& slab, const Rgba& stripe) {
    Image image(128, 64);
    paintSlab(image, slab);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (roundedRectDistance(image, x, y, slab.radius) > -slab.borderWidth - 1.0f) continue;
            if ((x + y) % 16 >= 3) continue;
            const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
            const Rgba under{float(image.rgba[i]), float(image.rgba[i + 1]), float(image.rgba[i + 2]),
                             float(image.rgba[i + 3])};
            image.set(x, y, mix(under, stripe, 0.35f));
        }
    }
    return image;
}

}  // namespace

Image paintTransitionGround() {
    return paintGround({25, 70, 95, 255}, {10, 30, 45, 255});
}

Image paintTransitionGroundZorb() {
    return paintGround({45, 25, 60, 255}, {15, 10, 25, 255});
}

Image paintTransitionPanel() {
    return paintPanel(Slab{.top = {230, 215, 170, 250}, .bottom = {200, 180, 130, 250}, .border = {90, 60, 30, 255},
                           .radius = 10, .borderWidth = 3},
                      {255, 255, 255, 255});
}

Image paintTransitionPanelZorb() {
    return paintPanel(Slab{.top = {70, 110, 55, 250}, .bottom = {40, 70, 35, 250}, .border = {150, 230, 100, 255},
                           .radius = 4, .borderWidth = 3},
                      {20, 10, 30, 255});
}

}  // namespace UiTextures
