#pragma once

#include <cstdint>
#include <string>

namespace Quendal {

// Four bytes, r first in memory: the layout vertex colours are uploaded in.
struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    constexpr Color() = default;
    // Each component clamped to 0..255.
    Color(int red, int green, int blue, int alpha);
    // Components in 0..1: times 255, truncated toward zero, then clamped.
    Color(float red, float green, float blue, float alpha);

    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color White;
    static const Color Black;
    static const Color Cyan;
    static const Color Yellow;
    static const Color Magenta;
    static const Color Grey;
    static const Color Purple;

    static Color fromHSV(float hue, float saturation, float value);
    // Nearest palette entry by RGB distance (alpha ignored); index is written
    // only when an entry is taken.
    static Color getClosestColor(const Color& target, int& index, const Color* palette, int count);
    static Color parseColorFromString(const std::string& text);
    static Color parseColorFromStringRGBA(const std::string& text);

    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

static_assert(sizeof(Color) == 4, "Color is uploaded as four bytes");

}  // namespace Quendal
