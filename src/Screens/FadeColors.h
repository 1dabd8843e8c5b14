#pragma once

#include "Math/Color.h"

namespace Tovik {

// The colours the small modal screens (dialogue, full-screen alert) fade
// their labels with while they slide in and out.
class FadeColors {
public:
    FadeColors() = delete;

    // Grey with alpha, every channel 255 f (truncated), 255 from f = 1 on,
    // and transparent black for f <= 0: a modulating tint that fades a
    // texture or a text in and out with f.
    static Quendal::Color fade(float f);
    // Every channel of color times share, truncated.
    static Quendal::Color scaled(const Quendal::Color& color, float share);
};

}  // namespace Tovik
