// The world's side of temperature rays and icy-hots: the rays' corruption
// passes and per-frame calls, their callbacks, the matter beam as a solid
// that separates fluid, and the icicles kept for their ambient effects.

#include "World/World.h"

#include "Interactive/IcyHot.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/TemperatureRay.h"
#include "Utilities/Logger.h"

namespace Tovik {

TemperatureRay* World::_rayOf(InteractiveObject* object) {
    return static_cast<TemperatureRay*>(object);
}

void World::_installRayCallbacks(InteractiveObject& object) {
    if (object.mObjectType == InteractiveObject::OT_TEMPERATURE_RAY) {
        static_cast<TemperatureRay&>(object).mStateCallback =
            Quendal::makeCallback(this, &World::_temperatureRayStateChangeCallback);
    } else if (object.mObjectType == InteractiveObject::OT_ICY_HOT) {
        static_cast<IcyHot&>(object).mStateCallback = Quendal::makeCallback(this, &World::_icyHotStateChangeCallback);
    }
}

void World::_noteIcicle(InteractiveObject* object) {
    IcyHot* icyHot = static_cast<IcyHot*>(object);
    if (icyHot->isColdIcicle()) mIcyHots.push_back(icyHot);
}

bool World::_matterBeamRadius(const InteractiveObject* object, float& radius) const {
    radius = 0.0f;
    if (object->mObjectType != InteractiveObject::OT_TEMPERATURE_RAY) return false;
    const TemperatureRay* ray = static_cast<const TemperatureRay*>(object);
    if (ray->mTemperatureType != TemperatureRay::TT_MATTER) return false;
    radius = ray->getRadius();
    return true;
}

bool World::_matterBeamPassesTouch(InteractiveObject* object, const Quendal::Vector2& p, float slop) {
    float radius = 0.0f;
    if (!_matterBeamRadius(object, radius) || object->mWorldShapes.empty()) return false;
    int shape = -1;
    if (object->contains(p, shape)) return shape != 0;
    Quendal::Vector2 closest = p;
    Quendal::Vector2 normal = object->getWorldPosition() - p;
    return !(object->getClosestPointOnShape(p, 0, closest, normal) <= slop);
}

// Every ray casts again and is asked again, pass after pass, until a pass
// leaves them all satisfied. A crossing found again on a shortened segment
// is not new, so the passes settle; rays that kept undoing each other would
// not, so the passes are capped.
void World::_recheckTemperatureRays() {
    for (int pass = 0; pass < kMaxRayRecheckPasses; ++pass) {
        bool again = false;
        for (size_t i = 0; i < mObjects.size(); ++i) {
            InteractiveObject* object = mObjects[i];
            if (object->mObjectType != InteractiveObject::OT_TEMPERATURE_RAY) continue;
            TemperatureRay* ray = _rayOf(object);
            ray->rayIntersectCheck();
            if (ray->worldRecheckForCorruptions()) again = true;
        }
        if (!again) return;
    }
    Quendal::Logger::printf("JDQ", Quendal::Logger::SEV_WARN,
                            "World::update() - temperature rays still unsettled after %d passes\n",
                            kMaxRayRecheckPasses);
}

// All rays move first, then crossing rays react, so that each sees the
// others' beams of this frame.
void World::_updateTemperatureRays(float dt) {
    for (size_t i = 0; i < mObjects.size(); ++i) {
        if (mObjects[i]->mObjectType == InteractiveObject::OT_TEMPERATURE_RAY) _rayOf(mObjects[i])->postUpdate(dt);
    }
    for (size_t i = 0; i < mObjects.size(); ++i) {
        if (mObjects[i]->mObjectType == InteractiveObject::OT_TEMPERATURE_RAY)
            _rayOf(mObjects[i])->resolveRayCollisions();
    }
}

}  // namespace Tovik
