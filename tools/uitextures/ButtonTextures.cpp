// Push buttons: a rounded slab, teal at rest and a warm yellow while pressed,
// both 128 x 64 so captions of the demo layouts sit on a plain middle.

#include "UiTextures.h"

namespace UiTextures {

Image paintButtonNormal() {
    Image image(128, 64);
    paintSlab(image, Slab{.top = {70, 190, 200, 255}, .bottom = {20, 110, 130, 255}, .border = {10, 50, 60, 255},
                          .radius = 14, .borderWidth = 3});
    return image;
}

Image paintButtonHilight() {
    Image image(128, 64);
    paintSlab(image, Slab{.top = {255, 230, 120, 255}, .bottom = {230, 170, 40, 255}, .border = {120, 80, 10, 255},
                          .radius = 14, .borderWidth = 3});
    return image;
}

}  // namespace UiTextures
