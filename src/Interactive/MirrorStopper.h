#pragma once

#include "Interactive/Mirror.h"

namespace Tovik {

// An object the live beam of a temperature ray passes through (it goes on
// 0.01 beyond every contact), while a switched-off ray's preview path ends
// at it. It reads the mirror's three keys and answers fluid as a mirror does;
// the ray never asks it for a reflecting edge.
class MirrorStopper : public Mirror {
public:
    MirrorStopper(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
};

}  // namespace Tovik
