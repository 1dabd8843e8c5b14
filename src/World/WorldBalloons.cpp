// Water balloons and the world: a popped balloon's contents go back into
// the level inside its report (as its own fluids, as water that then cools
// its pool, or as a patch of dirt), and the level's balloons are tied to the
// spouts the object file names.

#include "World/World.h"

#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"

namespace Tovik {

void World::_releaseBalloon(WaterBalloon& balloon, int reason) {
    if (reason == WaterBalloon::WBR_COLD_RAY) {
        const ParticleDescription last = balloon.convertToWater(mFluids);
        // Nothing placed (an empty balloon, a full fluid): no pool to cool.
        if (last.index >= 0) changePoolTemperature(last, TC_COOL, TK::POOL_H_SCALE_STANDARD, true);
    } else if (reason == WaterBalloon::WBR_TURF_RAY) {
        balloon.convertToMaterial(TK::MT_Dirt);
    } else {
        balloon.pop(mFluids);
    }
}

void World::_linkBalloons() {
    for (const auto& link : mConnections.balloons) {
        const auto balloon = mObjectNames.find(link.first);
        const auto spout = mObjectNames.find(link.second);
        if (balloon == mObjectNames.end() || spout == mObjectNames.end() ||
            balloon->second->mObjectType != InteractiveObject::OT_WATER_BALLOON ||
            spout->second->mObjectType != InteractiveObject::OT_SPOUT) {
            Quendal::Logger::printf("JDQ", Quendal::Logger::SEV_ERROR,
                                    "level '%s': balloon '%s' has no spout '%s'; not tied\n", mLevelXmlName.c_str(),
                                    link.first.c_str(), link.second.c_str());
            continue;
        }
        static_cast<WaterBalloon*>(balloon->second)->attachToSpout(static_cast<Spout*>(spout->second));
    }
}

}  // namespace Tovik
