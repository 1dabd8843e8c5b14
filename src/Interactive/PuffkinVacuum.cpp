/*
 * Handles contacts with a vacuum's shapes, one of which, picked by a property, acts as a trigger.
 * Fluid reaching the trigger is absorbed, while fluid on other shapes goes through the usual
 * collision handling. An object touching the trigger is reported through mTriggerCallback, if one
 * is installed.
 */
#include "Interactive/PuffkinVacuum.h"

#include "Utilities/Logger.h"
#include "World/World.h"

using namespace Quendal;

namespace Tovik {

PuffkinVacuum::PuffkinVacuum(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_PUFFKIN_VACUUM].active,
                        kTypeTable[OT_PUFFKIN_VACUUM].interactive),
      mTriggerShapeIndex(-1) {
    mObjectType = OT_PUFFKIN_VACUUM;
}

PuffkinVacuum::~PuffkinVacuum() { mTriggerCallback = SharedPtr<Callback>(); }

void PuffkinVacuum::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = properties.getValueForKey("TriggerShapeIndex");
    // Without the property the index keeps its value, which is -1 from the constructor.
    if (p != nullptr) mTriggerShapeIndex = p->asInt();
}

void PuffkinVacuum::update(float dt) { InteractiveObject::update(dt); }

void PuffkinVacuum::_initFinished() {}

void PuffkinVacuum::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                        bool& absorbed) {
    if (shapeIndex == mTriggerShapeIndex) {
        absorbed = true;
        return;
    }
    absorbed = false;
    _handleCollision(fluids, particle, shapeIndex);
}

void PuffkinVacuum::objectHasCollided(int shapeIndex, InteractiveObject* other) {
    if (shapeIndex != mTriggerShapeIndex) return;
    Logger::printf("SVK", Logger::SEV_DEBUG, "PuffkinVacuum -> object hit trigger!\n");
    // impact lives on the stack, so a callback that needs it after invoke() returns must copy it.
    World::PuffkinVacuumImpact impact = {this, other};
    if (mTriggerCallback) mTriggerCallback->invoke(&impact);
}

}  // namespace Tovik
