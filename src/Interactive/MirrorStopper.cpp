/*
 * Builds a mirror under its own object type, through the protected Mirror constructor.
 */
#include "Interactive/MirrorStopper.h"

using namespace Quendal;

namespace Tovik {

MirrorStopper::MirrorStopper(const Vector2& position, float angle, const Vector2& scale)
    : Mirror(position, angle, scale, OT_MIRROR_STOPPER) {}

}  // namespace Tovik
