/*
 * Stores a value as text plus a type tag and converts on demand. Each setValue overload replaces
 * both together, and the typed getters parse the text again with sscanf. A getter whose type
 * doesn't fit the tag returns its default instead of converting.
 */
#include "Utilities/Property.h"

#include <cstdio>

namespace Quendal {

namespace {

// The default float form of a standard output stream: %g with six significant digits.
std::string floatText(float v) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
    return buf;
}

// Strings may be read as any type, since text can hold any of the formats; otherwise the tag must
// match exactly. An int property therefore gives 0 from asFloat.
bool readable(int type, int own) {
    return type == Property::PT_STRING || type == own;
}

}  // namespace

void Property::setValue(const std::string& value) {
    mType = PT_STRING;
    mValue = value;
}

void Property::setValue(int value) {
    mType = PT_INT;
    mValue = std::to_string(value);
}

// Going through text costs precision: 1234567 is stored as "1.23457e+06" and reads back as
// 1234570.
void Property::setValue(float value) {
    mType = PT_FLOAT;
    mValue = floatText(value);
}

void Property::setValue(const Vector2& value) {
    mType = PT_VECTOR2;
    mValue = floatText(value.X) + " " + floatText(value.Y);
}

// Stored as corner then size, not as two corners; asRect reads the same order.
void Property::setValue(const Rect& value) {
    mType = PT_RECT;
    mValue = floatText(value.UpperLeft.X) + " " + floatText(value.UpperLeft.Y) + " " + floatText(value.Size.X) +
             " " + floatText(value.Size.Y);
}

void Property::setValue(const Color& value) {
    mType = PT_COLOR;
    mValue = std::to_string(value.r) + " " + std::to_string(value.g) + " " + std::to_string(value.b) + " " +
             std::to_string(value.a);
}

// Parsing stops at the first character that doesn't fit, so the string "3.7" gives 3, and text
// without a leading number leaves 0.
int Property::asInt() const {
    int v = 0;
    if (readable(mType, PT_INT)) std::sscanf(mValue.c_str(), "%d", &v);
    return v;
}

float Property::asFloat() const {
    float v = 0.0f;
    if (readable(mType, PT_FLOAT)) std::sscanf(mValue.c_str(), "%f", &v);
    return v;
}

Vector2 Property::asVector2() const {
    Vector2 v = Vector2::Zero;
    // sscanf fills only what it can parse, so "5" sets X and leaves Y at its starting value.
    if (readable(mType, PT_VECTOR2)) std::sscanf(mValue.c_str(), "%f %f", &v.X, &v.Y);
    return v;
}

Rect Property::asRect() const {
    Rect r = Rect::UnitRect;
    if (readable(mType, PT_RECT)) {
        std::sscanf(mValue.c_str(), "%f %f %f %f", &r.UpperLeft.X, &r.UpperLeft.Y, &r.Size.X, &r.Size.Y);
    }
    return r;
}

Color Property::asColor() const {
    if (!readable(mType, PT_COLOR)) return Color::White;
    // Missing components read as opaque white's, so a short text still gives a usable colour.
    int r = 255, g = 255, b = 255, a = 255;
    // "10 20" gives r 10, g 20, and 255 for both b and a.
    std::sscanf(mValue.c_str(), "%d %d %d %d", &r, &g, &b, &a);
    return Color(r, g, b, a);
}

std::string Property::description() const {
    static const char* const kPrefixes[] = {"<string: ", "<int: ", "<float: ", "<vec2: ",
                                            "<rect: ",   "<color: ", "<aabb: "};
    // The table is indexed by mType, so its order must follow the type enum, with PT_AABB last.
    const char* prefix = (mType >= 0 && mType <= PT_AABB) ? kPrefixes[mType] : "<unknown: ";
    return std::string(prefix) + mValue + ">";
}

}  // namespace Quendal
