// Push buttons: a rounded slab, teal at rest and a warm yellow while pressed,
// both 128 x 64 so captions of the demo layouts sit on a plain middle. The
// teal is deep enough for the white and pale captions laid on it to stand
// at 4.5:1 and more where they are drawn; the yellow takes dark captions.

#include "UiTextures.h"

namespace UiTextures {

Image paintButtonNormal() {
    Image image(128, 64);
    paintSlab(image, Slab{.top = {40, 140, 155, 255}, .bottom = {10, 75, 92, 255}, .border = {5, 35, 45, 255},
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
