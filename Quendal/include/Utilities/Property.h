#pragma once

#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <string>

namespace Quendal {

// One loosely typed value held as text. Only a string property reads back as
// any type; the typed getters do not convert between numeric types.
class Property {
public:
    enum PropertyType {
        PT_STRING = 0,
        PT_INT = 1,
        PT_FLOAT = 2,
        PT_VECTOR2 = 3,
        PT_RECT = 4,
        PT_COLOR = 5,
        PT_AABB = 6,
    };

    Property() = default;
    Property(const std::string& value) { setValue(value); }
    Property(const char* value) { setValue(std::string(value)); }
    Property(int value) { setValue(value); }
    Property(float value) { setValue(value); }
    Property(const Vector2& value) { setValue(value); }
    Property(const Rect& value) { setValue(value); }
    Property(const Color& value) { setValue(value); }

    void setValue(const std::string& value);
    void setValue(int value);
    void setValue(float value);
    void setValue(const Vector2& value);
    void setValue(const Rect& value);
    void setValue(const Color& value);

    PropertyType getType() const { return static_cast<PropertyType>(mType); }

    const std::string& asString() const { return mValue; }
    int asInt() const;
    float asFloat() const;
    Vector2 asVector2() const;
    Rect asRect() const;
    Color asColor() const;

    std::string description() const;

private:
    int mType = PT_STRING;
    std::string mValue;
};

}  // namespace Quendal
