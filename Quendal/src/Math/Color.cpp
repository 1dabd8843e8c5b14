/*
 * Builds byte colours from integers, unit floats, HSV values or text, and finds the palette entry
 * nearest to a colour. The sources end in one of the two constructors, which clamp their channels,
 * so out-of-range input saturates instead of wrapping.
 */
#include "Math/Color.h"

#include <cmath>
#include <cstdio>

namespace Quendal {

namespace {

uint8_t clampByte(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Times 255 and truncated toward zero before the clamp, so 0.999 gives 254.
uint8_t unitToByte(float v) {
    float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // negative and NaN
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(scaled));
}

}  // namespace

const Color Color::Red(255, 0, 0, 255);
const Color Color::Green(0, 255, 0, 255);
const Color Color::Blue(0, 0, 255, 255);
const Color Color::White(255, 255, 255, 255);
const Color Color::Black(0, 0, 0, 255);
const Color Color::Cyan(0, 255, 255, 255);
const Color Color::Yellow(255, 255, 0, 255);
const Color Color::Magenta(255, 0, 255, 255);
const Color Color::Grey(128, 128, 128, 255);
const Color Color::Purple(155, 0, 255, 255);

Color::Color(int red, int green, int blue, int alpha)
    : r(clampByte(red)), g(clampByte(green)), b(clampByte(blue)), a(clampByte(alpha)) {}

// The argument type picks the scale: a float 1.0f is full intensity, while an int 1 goes to the
// other constructor and is one step out of 255.
Color::Color(float red, float green, float blue, float alpha)
    : r(unitToByte(red)), g(unitToByte(green)), b(unitToByte(blue)), a(unitToByte(alpha)) {}

Color Color::fromHSV(float hue, float saturation, float value) {
    if (saturation == 0.0f) return Color(value, value, value, 1.0f);

    // Hue is in degrees and this factor is 1/60, so hue 90 gives h = 1.5: sector 1 with f = 0.5,
    // where red is q, halfway down from value to p.
    float h = hue * 0.016666668f;
    float i = std::floor(h);
    float f = h - i;
    float p = value * (1.0f - saturation);
    float q = value * (1.0f - saturation * f);
    float t = value * (1.0f - saturation * (1.0f - f));

    switch (static_cast<int>(i)) {
        case 0: return Color(value, t, p, 1.0f);
        case 1: return Color(q, value, p, 1.0f);
        case 2: return Color(p, value, t, 1.0f);
        case 3: return Color(p, q, value, 1.0f);
        case 4: return Color(t, p, value, 1.0f);
        default: return Color(value, p, q, 1.0f);
    }
}

Color Color::getClosestColor(const Color& target, int& index, const Color* palette, int count) {
    Color result(0, 0, 0, 255);
    // Above the largest possible squared distance, 3 * 255 * 255 = 195075, so the first entry is
    // accepted whatever its colour. Alpha takes no part, and on a tie the earlier entry stays.
    // With a count of 0, index is left untouched and opaque black is returned.
    float best = 200000.0f;
    for (int i = 0; i < count; ++i) {
        float dr = float(palette[i].r) - float(target.r);
        float dg = float(palette[i].g) - float(target.g);
        float db = float(palette[i].b) - float(target.b);
        float d = dr * dr + dg * dg + db * db;
        if (d == 0.0f) {
            index = i;
            return palette[i];
        }
        if (d < best) {
            result = palette[i];
            index = i;
            best = d;
        }
    }
    return result;
}

Color Color::parseColorFromString(const std::string& text) {
    int r = 0, g = 0, b = 0;
    // Numbers that are not found keep their 0, so "255 128" gives (255, 128, 0).
    std::sscanf(text.c_str(), "%d %d %d", &r, &g, &b);
    return Color(r, g, b, 255);
}

Color Color::parseColorFromStringRGBA(const std::string& text) {
    int r = 0, g = 0, b = 0, a = 0;
    // A missing fourth number leaves alpha at 0, not 255.
    std::sscanf(text.c_str(), "%d %d %d %d", &r, &g, &b, &a);
    return Color(r, g, b, a);
}

}  // namespace Quendal
