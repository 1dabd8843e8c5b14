/*
 * Supplies the two-component float arithmetic that Rect and the node transforms build on. Binary
 * operators return new values, while the compound ones change the left operand in place and return
 * it.
 */
#pragma once

#include <cmath>

namespace Quendal {

// Plain float arithmetic: every result is the straightforward single-precision one.
struct Vector2 {
    float X = 0.0f;
    float Y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : X(x), Y(y) {}

    static const Vector2 Zero;
    static const Vector2 One;
    static const Vector2 UnitX;
    static const Vector2 UnitY;

    constexpr Vector2 operator+(const Vector2& o) const { return {X + o.X, Y + o.Y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {X - o.X, Y - o.Y}; }
    constexpr Vector2 operator-() const { return {-X, -Y}; }
    constexpr Vector2 operator*(float s) const { return {X * s, Y * s}; }
    // Has no zero check: a zero divisor gives infinities or NaN, so test a length before dividing
    // by it.
    constexpr Vector2 operator/(float s) const { return {X / s, Y / s}; }
    // Element-wise product, as the engine's vector library multiplies.
    constexpr Vector2 operator*(const Vector2& o) const { return {X * o.X, Y * o.Y}; }
    Vector2& operator+=(const Vector2& o) { X += o.X; Y += o.Y; return *this; }
    Vector2& operator-=(const Vector2& o) { X -= o.X; Y -= o.Y; return *this; }
    Vector2& operator*=(float s) { X *= s; Y *= s; return *this; }
    Vector2& operator/=(float s) { X /= s; Y /= s; return *this; }
    // Exact, without tolerance: 0.0 equals -0.0, and a NaN component makes a vector unequal even
    // to itself.
    constexpr bool operator==(const Vector2& o) const { return X == o.X && Y == o.Y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    constexpr float dot(const Vector2& o) const { return X * o.X + Y * o.Y; }
    float length() const { return std::sqrt(X * X + Y * Y); }
    // Saves the square root where lengths are merely compared: (3, 4) gives 25 here, 5 from
    // length().
    constexpr float lengthSquared() const { return X * X + Y * Y; }
};

// A free function, since the left operand is a float.
inline constexpr Vector2 operator*(float s, const Vector2& v) { return {v.X * s, v.Y * s}; }

}  // namespace Quendal
