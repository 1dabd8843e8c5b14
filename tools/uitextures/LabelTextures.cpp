// Label backgrounds: a pale panel for plain labels and a small tile of
// diagonal stripes that repeats seamlessly (its period divides its size).

#include "UiTextures.h"

namespace UiTextures {

Image paintLabelPanel() {
    Image image(128, 64);
    paintSlab(image, Slab{.top = {250, 245, 230, 235}, .bottom = {225, 215, 195, 235}, .border = {150, 130, 100, 255},
                          .radius = 8, .borderWidth = 2});
    return image;
}

Image paintLabelTile() {
    const int side = 16;
    Image image(side, side);
    const Rgba light{120, 200, 120, 255}, dark{60, 140, 80, 255};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) image.set(x, y, ((x + y) % side) < side / 2 ? light : dark);
    }
    return image;
}

}  // namespace UiTextures
