// The level objects of the goals as the level loader makes them: fans and
// balloon vacuums report to the world, and each goal's doors become level
// objects of their own. Their links are made with the others (WorldLinks.cpp).

#include "World/World.h"

#include "Interactive/Door.h"
#include "Interactive/Fan.h"
#include "Interactive/Portal.h"
#include "Interactive/PuffkinVacuum.h"

namespace Tovik {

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
// and deletes them like any level object. A goal whose definition did not
// load keeps its place and its doors' numbers (as many as its file gives
// it): the doors after it keep the names their links give them, and the
// level editor keeps its links to that goal's doors as they were read.
void World::_createGoalDoors() {
    std::vector<int> counts;
    std::vector<size_t> places, unreadPlaces;  // each goal's entry in counts
    auto countUnread = [&](size_t goalsBefore) {
        while (unreadPlaces.size() < mUnreadGoals.size() &&
               mUnreadGoals[unreadPlaces.size()].goalsBefore <= goalsBefore) {
            counts.push_back(mUnreadGoals[unreadPlaces.size()].doors);
            unreadPlaces.push_back(counts.size() - 1);
        }
    };
    for (size_t g = 0; g < mGoals.size(); ++g) {
        countUnread(g);
        places.push_back(counts.size());
        counts.push_back(mGoals[g] != nullptr ? int(mGoals[g]->mDoors.size()) : 0);
    }
    countUnread(mGoals.size());
    const std::vector<std::vector<std::string>> names = _goalDoorNames(counts);
    const std::string file = _goalDoorFile();
    for (size_t g = 0; g < mGoals.size(); ++g) {
        if (mGoals[g] == nullptr) continue;
        // A door whose file fails leaves its portal's list while this runs.
        const std::vector<Door*> doors = mGoals[g]->mDoors;
        for (size_t j = doors.size(); j-- > 0;) {
            _registerObject(doors[j], names[places[g]][j], file, Quendal::PropertyList());
        }
    }
    for (size_t u = 0; u < mUnreadGoals.size(); ++u) {
        const int kept = mUnreadGoals[u].kept;
        if (kept >= 0) mUnloadedObjects[size_t(kept)].doorNames = names[unreadPlaces[u]];
    }
}

}  // namespace Tovik
