#pragma once

#include "Math/Random.h"

#include <cstdlib>

namespace Tovik {

// The turn per step of a level object's spinning sprite: 0.01 to 0.015
// radians, either way. Two draws: the speed, then the direction.
inline float randomSpinSpeed() {
    const float speed = Quendal::randomRange(0.01f, 0.015f);
    return std::rand() % 2 == 0 ? -speed : speed;
}

}  // namespace Tovik
