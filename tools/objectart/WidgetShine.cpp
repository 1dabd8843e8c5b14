// The widget shine: a soft diagonal streak of light that crosses a clear
// square from its left edge to its right, eight frames of its way, with the
// sprite file that plays them long ("shine") and short ("shine_short").

#include "objectart/ObjectArt.h"

#include <cmath>

namespace ObjectArt {

namespace {

const float kShinePi = 3.14159265f;
const int kFrames = 8;
const int kSize = 64;

void paintStreak(const Sheet::Frame& frame, int index) {
    const float centre = -0.3f + 1.6f * float(index) / float(kFrames - 1);  // in from the left, out at the right
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float along = (float(x) + 0.5f * float(kSize - y)) / (1.5f * kSize);
            const float d = (along - centre) / 0.12f;
            const float glow = std::exp(-d * d) * std::sin(kShinePi * (float(y) + 0.5f) / kSize);
            frame.blend(x, y, Rgba{255, 255, 240, 210 * glow});
        }
    }
}

}  // namespace

bool paintWidgetShine(const std::string& contentFolder) {
    Sheet sheet(kSize, 4, 2);
    for (int i = 0; i < kFrames; ++i) paintStreak(sheet.add("shine_" + std::to_string(i + 1)), i);
    return sheet.write(contentFolder + "/Sprites", "shineanimation_atlas", "/Tovik/Sprites");
}

}  // namespace ObjectArt
