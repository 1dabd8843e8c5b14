// Element counts: how many sources of cold, heat, sludge and turf the running
// level still offers, for the game state's judgement; and the single-cut
// achievement of one level.

#include "World/World.h"

#include "Achievements/AchievementManager.h"
#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/TemperatureRay.h"
#include "Interactive/Spout.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"

namespace Tovik {

namespace {

// One source the player can use at will, or one that never runs dry,
// outweighs any number of used-up ones.
const int kUnlimited = 999;

// Temperature types of a temperature ray.
const int kRayCold = 0;
const int kRayHot = 1;
const int kRaySludge = 3;
const int kRayTurf = 4;

}  // namespace

// Heat, cold and turf from an object the level switches: only while it is on,
// unless the player can switch it on.
int World::_rayValueActiveFirst(bool active, bool touchBeam) {
    if (active) return 1;
    return touchBeam ? kUnlimited : 0;
}

int World::_rayValueTouchFirst(bool active, bool touchBeam) {
    if (touchBeam) return kUnlimited;
    return active ? 1 : 0;
}

// spoutType: 0 open, 1 touch, others receive or spray. Only black ooze at the
// head of the queue is a source of temperature.
int World::_spoutElementValue(int spoutType, bool queueEmpty, int frontFluid, bool infiniteParticles) {
    if (spoutType == 1) return 1;
    if (queueEmpty || frontFluid != TK::FT_BlackOoze) return 0;
    return spoutType == 0 && infiniteParticles ? kUnlimited : 1;
}

int World::_oozeCountWithTemperatureSign(int sign) {
    if (mFluids == nullptr) return 0;
    const Quendal::FluidParticleSet& set = *mFluids->getParticlesForFluid(TK::FT_BlackOoze);
    if (set.mCount <= 0) return 0;
    int count = 0;
    for (int i = 0; i <= set.mHighestIndex && i < set.mCapacity; ++i) {
        if (!set.mAlive[size_t(i)]) continue;
        const float t = set.mTemperature[size_t(i)];
        if ((sign < 0 && t < 0.0f) || (sign > 0 && t > 0.0f)) ++count;
    }
    return count;
}

int World::_rayElementSum(int temperatureType, bool touchFirst) {
    int sum = 0;
    for (size_t i = 0; i < mObjects.size(); ++i) {
        InteractiveObject* object = mObjects[i];
        if (object->mObjectType != InteractiveObject::OT_TEMPERATURE_RAY) continue;
        if (_rayOf(object)->mTemperatureType != temperatureType) continue;
        sum += touchFirst ? _rayValueTouchFirst(object->mActive, object->mInteractive)
                          : _rayValueActiveFirst(object->mActive, object->mInteractive);
    }
    return sum;
}

int World::coolingElementCount() {
    int count = int(mIcyHots.size());
    count += _rayElementSum(kRayCold, false);
    count += _oozeCountWithTemperatureSign(-1);
    count += _spoutElementSum(Spout::FT_COLD);
    count += int(mIceParticleCells.size());
    return count;
}

int World::heatingElementCount() {
    int count = int(mCoalDots.size());
    count += _rayElementSum(kRayHot, true);
    count += _oozeCountWithTemperatureSign(1);
    count += _spoutElementSum(Spout::FT_HOT);
    return count;
}

int World::sludgingElementCount() { return _rayElementSum(kRaySludge, false); }

int World::wateringElementCount() { return _rayElementSum(kRayTurf, true); }

void World::checkOneTimeAchievements() {
    if (GameSettings::currentStoryline != TK::SL_Tovik || mOneTimeAchievementDone || !mCutInProgress ||
        mCutCount > 1) {
        return;
    }
    if (GameSettings::currentLevelPackIndex != TK::SINGLECUT_ACHIEVEMENT_LEVEL_PACK_INDEX ||
        GameSettings::currentLevelIndex != TK::SINGLECUT_ACHIEVEMENT_LEVEL_INDEX) {
        return;
    }
    Quendal::AchievementManager::getInstancePtr()->reportAchievement("ACH_CONFIDENCE", 100.0f, true);
    mOneTimeAchievementDone = true;
}

}  // namespace Tovik
