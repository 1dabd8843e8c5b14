/*
 * Defines the shared constants: zero, one and unit-axis vectors, and the unit rectangle.
 */
#include "Math/Vector2.h"
#include "Math/Rect.h"

namespace Quendal {

const Vector2 Vector2::Zero(0.0f, 0.0f);
const Vector2 Vector2::One(1.0f, 1.0f);
const Vector2 Vector2::UnitX(1.0f, 0.0f);
const Vector2 Vector2::UnitY(0.0f, 1.0f);

const Rect Rect::UnitRect(0.0f, 0.0f, 1.0f, 1.0f);

}  // namespace Quendal
