/*
 * Holds a list of grid cells up to a cap read from the level's properties, and answers fluid
 * contact as not absorbed.
 */
#include "Interactive/AlgaeHider.h"

using namespace Quendal;

namespace Tovik {

AlgaeHider::AlgaeHider(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_ALGAE_HIDER].active,
                        kTypeTable[OT_ALGAE_HIDER].interactive),
      mAlgaeCount(0) {
    mObjectType = OT_ALGAE_HIDER;
}

AlgaeHider::~AlgaeHider() {}

void AlgaeHider::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* count = properties.getValueForKey("AlgaeCount");
    if (count != nullptr) mAlgaeCount = count->asInt();
}

void AlgaeHider::update(float dt) { InteractiveObject::update(dt); }

void AlgaeHider::particleHasCollided(Fluids*, const ParticleDescription&, int, bool& absorbed) { absorbed = false; }

void AlgaeHider::_initFinished() {}

bool AlgaeHider::addAlgae(const GridCell& cell) {
    // With a cap of 2, the first cell answers true, the second is stored yet answers false, and a
    // third is dropped and also answers false.
    if (int(mCells.size()) < mAlgaeCount) mCells.push_back(cell);
    return int(mCells.size()) < mAlgaeCount;
}

}  // namespace Tovik
