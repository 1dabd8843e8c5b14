// The level objects of the goals as the level loader wires them: fans and
// balloon vacuums report to the world, each goal's doors become level objects
// of their own, and the object file's links tie fans to drains, spouts to
// generators and generators to the doors they light.

#include "World/World.h"

#include "Interactive/Door.h"
#include "Interactive/Fan.h"
#include "Interactive/Generator.h"
#include "Interactive/Portal.h"
#include "Interactive/PuffkinVacuum.h"
#include "Utilities/Logger.h"

namespace Tovik {

using Quendal::Logger;

namespace {

const char* const kLinkTag = "SVK";
const char* const kDoorFile = "/Tovik/Objects/door.hs";
const char* const kZorbDoorFile = "/Tovik/Objects/door_zorb.hs";

}  // namespace

void World::_installGoalObjectCallbacks(InteractiveObject* object) {
    if (object->mObjectType == InteractiveObject::OT_FAN) {
        Fan* fan = static_cast<Fan*>(object);
        fan->mStateCallback = Quendal::makeCallback(this, &World::_fanCallback);
        fan->mParticleCallback = Quendal::makeCallback(this, &World::_fanParticleCallback);
    } else if (object->mObjectType == InteractiveObject::OT_PUFFKIN_VACUUM) {
        static_cast<PuffkinVacuum*>(object)->mTriggerCallback =
            Quendal::makeCallback(this, &World::_puffkinVacuumCallback);
    }
}

// Every goal's doors are loaded from the door file of the story and named
// after their goal's place among the goals; the world then updates, draws
// and deletes them like any level object.
void World::_createGoalDoors() {
    std::vector<int> counts;
    for (Portal* goal : mGoals) counts.push_back(goal != nullptr ? int(goal->mDoors.size()) : 0);
    const std::vector<std::vector<std::string>> names = _goalDoorNames(counts);
    const std::string file = mStoryName == "Zorb" ? kZorbDoorFile : kDoorFile;
    for (size_t g = 0; g < mGoals.size() && g < names.size(); ++g) {
        if (mGoals[g] == nullptr) continue;
        // A door whose file fails leaves its portal's list while this runs.
        const std::vector<Door*> doors = mGoals[g]->mDoors;
        for (size_t j = doors.size(); j-- > 0;) {
            _registerObject(doors[j], names[g][j], file, Quendal::PropertyList());
        }
    }
}

void World::_linkGoalObjects() {
    auto named = [this](const std::string& name, int type) -> InteractiveObject* {
        std::map<std::string, InteractiveObject*>::const_iterator it = mObjectNames.find(name);
        if (it == mObjectNames.end() || it->second->mObjectType != type) return nullptr;
        return it->second;
    };
    for (const auto& link : mConnections.fans) {
        InteractiveObject* fan = named(link.first, InteractiveObject::OT_FAN);
        InteractiveObject* drain = named(link.second, InteractiveObject::OT_SPOUT);
        if (fan == nullptr || drain == nullptr) {
            Logger::printf(kLinkTag, Logger::SEV_ERROR, "level '%s': fan '%s' has no spout '%s'; not linked\n",
                           mLevelXmlName.c_str(), link.first.c_str(), link.second.c_str());
            continue;
        }
        static_cast<Fan*>(fan)->connectDrain(static_cast<Spout*>(static_cast<void*>(drain)));
    }
    for (const auto& link : mConnections.doors) {
        InteractiveObject* door = named(link.first, InteractiveObject::OT_DOOR);
        InteractiveObject* generator = named(link.second, InteractiveObject::OT_GENERATOR);
        if (door == nullptr || generator == nullptr) {
            Logger::printf(kLinkTag, Logger::SEV_ERROR, "level '%s': door '%s' has no generator '%s'; not linked\n",
                           mLevelXmlName.c_str(), link.first.c_str(), link.second.c_str());
            continue;
        }
        static_cast<Door*>(door)->addGenerator(static_cast<Generator*>(generator));
    }
}

}  // namespace Tovik
