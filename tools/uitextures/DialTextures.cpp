// The turning widgets: the knob of the spinner, the repeating drum of the
// slide wheel, and the frame, cell and digit strip of the number spinner.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

// Coverage of a pixel by a disc, with one pixel of soft edge.
float discCover(float x, float y, float cx, float cy, float radius) {
    return std::clamp(radius - std::hypot(x - cx, y - cy) + 0.5f, 0.0f, 1.0f);
}

// The seven segments of a digit, a to g, as boxes in a 10 x 16 cell.
struct Segment {
    float x0, y0, x1, y1;
};
const Segment kSegments[7] = {
    {2, 1, 8, 3},    // a, top
    {7, 2, 9, 8},    // b, upper right
    {7, 8, 9, 14},   // c, lower right
    {2, 13, 8, 15},  // d, bottom
    {1, 8, 3, 14},   // e, lower left
    {1, 2, 3, 8},    // f, upper left
    {2, 7, 8, 9},    // g, middle
};
// Which segments light for 0..9, bit 0 for a.
const int kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

}  // namespace

// A brass knob with twelve ridges round its rim and a dark pointer notch up.
Image paintKnob() {
    const int size = 128;
    Image image(size, size);
    const float c = size / 2.0f, radius = size / 2.0f - 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float cover = discCover(px, py, c, c, radius);
            if (cover <= 0.0f) continue;
            const float r = std::hypot(px - c, py - c) / radius;
            const float angle = std::atan2(py - c, px - c);
            const float ridge = r > 0.82f ? 0.5f + 0.5f * std::cos(angle * 12.0f) : 1.0f;
            const float light = 0.55f + 0.35f * (1.0f - py / size) * ridge;
            Rgba colour{220 * light, 170 * light, 70 * light, 255 * cover};
            const bool notch = std::fabs(px - c) < 5.0f && py < c - radius * 0.35f && py > c - radius * 0.8f;
            if (notch) colour = {60, 40, 20, 255 * cover};
            image.set(x, y, colour);
        }
    }
    return image;
}

// Bands of two blues with a light rule between them; 64 rows, period 16, so
// the drum repeats seamlessly top to bottom.
Image paintDrum() {
    const int size = 64;
    Image image(size, size);
    const Rgba light{120, 170, 230, 255}, dark{40, 80, 150, 255}, rule{230, 240, 255, 255};
    for (int y = 0; y < size; ++y) {
        const int phase = y % 16;
        const Rgba band = phase < 8 ? light : dark;
        for (int x = 0; x < size; ++x) image.set(x, y, phase == 0 ? rule : band);
    }
    return image;
}

// A bezel around a clear window, darker towards the top and bottom ends so
// the drum seems to turn away, with a marker line either side of the centre.
Image paintSpinnerFrame() {
    const int width = 64, height = 192;
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        const float t = float(y) / float(height - 1);
        const float shade = std::pow(std::fabs(2.0f * t - 1.0f), 3.0f);  // 0 in the middle, 1 at the ends
        for (int x = 0; x < width; ++x) {
            const bool bezel = x < 4 || x >= width - 4 || y < 4 || y >= height - 4;
            const bool marker = std::abs(y - height / 2) > 14 && std::abs(y - height / 2) < 17;
            if (bezel) {
                image.set(x, y, {70, 60, 50, 255});
            } else if (marker) {
                image.set(x, y, {200, 40, 40, 160});
            } else {
                image.set(x, y, {0, 0, 0, 230 * shade});
            }
        }
    }
    return image;
}

Image paintSpinnerCell() {
    Image image(64, 32);
    paintSlab(image, Slab{.top = {250, 250, 245, 255}, .bottom = {215, 215, 205, 255}, .border = {160, 160, 150, 255},
                          .radius = 3, .borderWidth = 1});
    return image;
}

// Ten seven-segment digits, 0 to 9 left to right, each in a 20 x 32 cell.
Image paintSpinnerDigits() {
    const int cell = 20, height = 32;
    Image image(cell * 10, height);
    const Rgba ink{30, 30, 40, 255};
    for (int digit = 0; digit < 10; ++digit) {
        for (int s = 0; s < 7; ++s) {
            if ((kDigitSegments[digit] >> s & 1) == 0) continue;
            const Segment& seg = kSegments[s];
            for (int y = int(seg.y0 * 2); y < int(seg.y1 * 2); ++y) {
                for (int x = int(seg.x0 * 2); x < int(seg.x1 * 2); ++x) image.set(digit * cell + x, y, ink);
            }
        }
    }
    return image;
}

}  // namespace UiTextures
