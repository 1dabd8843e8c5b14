// The links the level object file names between objects, made once every
// object of the file exists and before the name table is emptied; and the
// spouts' part of the world's fluid books.

#include "World/World.h"

#include "Interactive/Door.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Generator.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/GameState.h"

#include <algorithm>

namespace Tovik {

namespace {

// The named object when it exists and is of that kind, else null.
InteractiveObject* namedOfType(const std::map<std::string, InteractiveObject*>& names, const std::string& name,
                               int type) {
    std::map<std::string, InteractiveObject*>::const_iterator it = names.find(name);
    if (it == names.end() || it->second->mObjectType != type) return nullptr;
    return it->second;
}

}  // namespace

// Spout to spout, in ascending order of the feeding spout's name. A link
// that touches a goal spout puts the other end among the goal feeds.
void World::_linkSpoutConnections() {
    for (const auto& link : mConnections.spouts) {
        InteractiveObject* from = namedOfType(mObjectNames, link.first, InteractiveObject::OT_SPOUT);
        InteractiveObject* to = namedOfType(mObjectNames, link.second.first, InteractiveObject::OT_SPOUT);
        if (from == nullptr || to == nullptr) continue;
        Spout* first = static_cast<Spout*>(from);
        Spout* second = static_cast<Spout*>(to);
        first->addConnectedSpout(second, link.second.second);
        Spout* feed = second->mIsGoal ? first : (first->mIsGoal ? second : nullptr);
        if (feed == nullptr) continue;
        mGoalFeedSpouts.push_back(feed);
        if (mGameState != nullptr) feed->mAcceptFilter = Quendal::makeCallback(mGameState, &GameState::_addParticleCallback);
    }
}

// The links made after the characters: a converter in front of a spout
// makes its fluids producible and gives the spout its fluid.
void World::_linkConnections() {
    for (const auto& link : mConnections.converters) {
        InteractiveObject* found = namedOfType(mObjectNames, link.second, InteractiveObject::OT_FLUID_CONVERTER);
        std::map<std::string, InteractiveObject*>::const_iterator object = mObjectNames.find(link.first);
        if (found == nullptr || object == mObjectNames.end()) continue;
        FluidConverter* converter = static_cast<FluidConverter*>(found);
        for (int t = 0; t < kNumFluidTypes; ++t) {
            const bool listed =
                std::find(converter->mFluidList.begin(), converter->mFluidList.end(), t) != converter->mFluidList.end();
            if (t == converter->getCurrentFluid() || listed) mFluidFromConversion[t] = 1;
        }
        if (object->second->mObjectType == InteractiveObject::OT_SPOUT) {
            static_cast<Spout*>(object->second)->mConverter = converter;
        }
    }
    _linkBalloons();
}

void World::_installObjectCallbacks(InteractiveObject& object) {
    _installRayCallbacks(object);
    if (object.mObjectType == InteractiveObject::OT_SPOUT) {
        static_cast<Spout&>(object).mStateListener = Quendal::makeCallback(this, &World::_spoutStateChangeCallback);
    } else if (object.mObjectType == InteractiveObject::OT_WATER_BALLOON) {
        static_cast<WaterBalloon&>(object).mBalloonCallback = Quendal::makeCallback(this, &World::_waterBalloonCallback);
    }
}

// A touch spout offers its fluid at will; an endless open spout is a source
// of its fluid while its mouth is open. An open spout with a measured supply
// sets no flag: the flag is never cleared while that spout pours, so an
// emptied one would keep the level from ever running out of fluid. It counts
// through its queue instead (hasSpoutFluidType) for as long as the queue lasts.
void World::_noteSpoutSupply(Spout& spout) {
    const int t = spout.getTouchSpoutFluidType();
    if (t == -1) {
        if (spout.mSpoutType != Spout::ST_OPEN_SPOUT || spout.mParticlesPerSecond <= 0) return;
        if (!spout.mInfiniteParticles) return;
        if (spout.mParticleQueue.empty() || spout.mBlocked) return;
        const int f = spout.mParticleQueue.front().fluidType;
        if (f >= 0 && f < kNumFluidTypes) mFluidSpoutType[f] = 1;
    } else if (t >= 0 && t < kNumFluidTypes && !spout.mBlocked) {
        mFluidFromSpout[t] = 1;
    }
}

// The spouts of one supply temperature, each valued as a source of it.
int World::_spoutElementSum(int fluidTemperature) {
    int sum = 0;
    for (InteractiveObject* object : mObjects) {
        if (object->mObjectType != InteractiveObject::OT_SPOUT) continue;
        const Spout& spout = *static_cast<Spout*>(object);
        if (spout.mFluidTemperature != fluidTemperature) continue;
        const bool empty = spout.mParticleQueue.empty();
        sum += _spoutElementValue(spout.mSpoutType, empty, empty ? -1 : spout.mParticleQueue.front().fluidType,
                                  spout.mInfiniteParticles);
    }
    return sum;
}

// The goal objects' links, after the converters': fans follow their drains,
// connectors feed their generators (the loader copies no filters), and
// generators light the doors that name them. A link to a missing object or
// one of another kind is logged and left out.
void World::_linkGoalObjects() {
    using Quendal::Logger;
    for (const auto& link : mConnections.fans) {
        InteractiveObject* fan = namedOfType(mObjectNames, link.first, InteractiveObject::OT_FAN);
        InteractiveObject* drain = namedOfType(mObjectNames, link.second, InteractiveObject::OT_SPOUT);
        if (fan == nullptr || drain == nullptr) {
            Logger::printf("SVK", Logger::SEV_ERROR, "level '%s': fan '%s' has no spout '%s'; not linked\n",
                           mLevelXmlName.c_str(), link.first.c_str(), link.second.c_str());
            continue;
        }
        static_cast<Fan*>(fan)->connectDrain(static_cast<Spout*>(drain));
    }
    for (const auto& link : mConnections.generators) {
        InteractiveObject* spout = namedOfType(mObjectNames, link.first, InteractiveObject::OT_SPOUT);
        InteractiveObject* generator = namedOfType(mObjectNames, link.second, InteractiveObject::OT_GENERATOR);
        if (spout == nullptr || generator == nullptr) {
            Logger::printf("SVK", Logger::SEV_ERROR, "level '%s': spout '%s' has no generator '%s'; not linked\n",
                           mLevelXmlName.c_str(), link.first.c_str(), link.second.c_str());
            continue;
        }
        static_cast<Spout*>(spout)->addGenerator(static_cast<Generator*>(generator), false);
    }
    for (const auto& link : mConnections.doors) {
        InteractiveObject* door = namedOfType(mObjectNames, link.first, InteractiveObject::OT_DOOR);
        InteractiveObject* generator = namedOfType(mObjectNames, link.second, InteractiveObject::OT_GENERATOR);
        if (door == nullptr || generator == nullptr) {
            Logger::printf("SVK", Logger::SEV_ERROR, "level '%s': door '%s' has no generator '%s'; not linked\n",
                           mLevelXmlName.c_str(), link.first.c_str(), link.second.c_str());
            continue;
        }
        static_cast<Door*>(door)->addGenerator(static_cast<Generator*>(generator));
    }
}

}  // namespace Tovik
