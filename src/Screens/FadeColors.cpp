/*
 * Turns a fade fraction into a grey tint with matching alpha, or scales a colour's four channels;
 * fade(0.5) gives 127 in each channel.
 */
#include "Screens/FadeColors.h"

namespace Tovik {

using Quendal::Color;

Color FadeColors::fade(float f) {
    if (f <= 0.0f) return Color(0, 0, 0, 0);
    const int channel = f >= 1.0f ? 255 : int(255.0f * f);
    return Color(channel, channel, channel, channel);
}

Color FadeColors::scaled(const Color& color, float share) {
    return Color(int(color.r * share), int(color.g * share), int(color.b * share), int(color.a * share));
}

}  // namespace Tovik
