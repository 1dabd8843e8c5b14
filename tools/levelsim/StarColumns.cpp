// Star seeds, switches, bombs, collectibles and algae hiders: each object's
// state once a second, and every report it makes as it makes it (the report
// goes on to the world's own handler).

#include "levelsim/LevelSim.h"

#include "Interactive/AlgaeHider.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "World/World.h"

#include <cstdio>
#include <string>

namespace LevelSim {

namespace {

using Tovik::InteractiveObject;
using Tovik::World;

// A cast from void* adjusts no address, so the pointer handed in must already point at the
// object's InteractiveObject part.
std::string nameOf(void* object) { return static_cast<InteractiveObject*>(object)->getName(); }

// Prints each report, then hands it to the world as the loader's callback would.
class ReportPrinter {
public:
    // The listener passes its argument untyped, so each handler here must be hooked only to the
    // kind of object whose report struct it casts to. Printing comes before forwarding, so the
    // line shows the report as it arrived and stands ahead of whatever the world's handler prints
    // or changes.
    void star(void* parameters) {
        const World::StarSeedStateChange& r = *static_cast<World::StarSeedStateChange*>(parameters);
        std::printf("  report: star '%s' kind %d radius %.2f\n", nameOf(r.seed).c_str(), r.state, r.radius);
        mWorld->_starSeedStateChangeCallback(parameters);
    }
    void switchState(void* parameters) {
        const World::SwitchStateChange& r = *static_cast<World::SwitchStateChange*>(parameters);
        // State 0 means on in this report and any other value prints as off, the reverse of a
        // plain flag; the column in starColumns reads mOn instead.
        std::printf("  report: switch '%s' %s\n", nameOf(r.switchObject).c_str(), r.state == 0 ? "on" : "off");
        mWorld->_switchStateChangeCallback(parameters);
    }
    void bomb(void* parameters) {
        const World::BombStateChange& r = *static_cast<World::BombStateChange*>(parameters);
        std::printf("  report: bomb '%s' state %d\n", nameOf(r.bomb).c_str(), r.state);
        mWorld->_bombStateChangeCallback(parameters);
    }
    void collectible(void* parameters) {
        const World::CollectibleCollected& r = *static_cast<World::CollectibleCollected*>(parameters);
        std::printf("  report: collectible '%s' (%s) collected\n", nameOf(r.collectible).c_str(),
                    r.collectible->mCollectibleID.c_str());
        mWorld->_collectibleCollected(parameters);
    }
    // Set by watchStarObjects before it hooks anything, since the handlers use it without a null
    // check. There is one pointer for all hooks, so watching a second world would send the first
    // one's reports there too.
    World* mWorld = nullptr;
};

// Lives as long as the program because the callbacks made below are bound to its address.
ReportPrinter sPrinter;

const char* starState(int state) {
    switch (state) {
        case Tovik::StarSeed::SS_FULL: return "full";
        case Tovik::StarSeed::SS_DEAD: return "dead";
        case Tovik::StarSeed::SS_HIDDEN: return "hidden";
        // Any state without a case of its own shows as waiting, so a new seed state needs a case
        // here to be told apart.
        default: return "waiting";
    }
}

}  // namespace

// Hooks only the objects in the world at the time of the call, so it has to run after the level
// has loaded. Each listener is overwritten, not chained; the world still hears the reports because
// ReportPrinter calls its handlers directly.
void watchStarObjects(World& world, Tally&) {
    using Quendal::makeCallback;
    sPrinter.mWorld = &world;
    for (InteractiveObject* object : world.mObjects) {
        switch (object->mObjectType) {
            case InteractiveObject::OT_STAR_SEED:
                static_cast<Tovik::StarSeed*>(object)->mStateListener = makeCallback(&sPrinter, &ReportPrinter::star);
                break;
            case InteractiveObject::OT_SWITCH:
                static_cast<Tovik::Switch*>(object)->mStateCallback =
                    makeCallback(&sPrinter, &ReportPrinter::switchState);
                break;
            case InteractiveObject::OT_BOMB:
                static_cast<Tovik::Bomb*>(object)->mStateCallback = makeCallback(&sPrinter, &ReportPrinter::bomb);
                break;
            case InteractiveObject::OT_COLLECTIBLE:
                static_cast<Tovik::Collectible*>(object)->mCollectedListener =
                    makeCallback(&sPrinter, &ReportPrinter::collectible);
                break;
            // Algae hiders land here as well: they get a column each second but no report hook.
            default:
                break;
        }
    }
}

// Returns true when the object is one of these kinds and its column has been appended, which stops
// printSecond from trying the next writer. On false the line is left untouched.
bool starColumns(InteractiveObject& object, Tally&, std::string& line) {
    const std::string name = std::string(" | ") + object.getName();
    switch (object.mObjectType) {
        case InteractiveObject::OT_STAR_SEED: {
            const Tovik::StarSeed& seed = static_cast<const Tovik::StarSeed&>(object);
            // A full seed that has absorbed 3 of the 20 particles it needs adds " (star) full
            // 3/20" after its name.
            line += name + " (star) " + starState(seed.mState) + " " + std::to_string(seed.mAbsorbedCount) + "/" +
                    std::to_string(seed.mNumParticlesToHatch);
            return true;
        }
        case InteractiveObject::OT_SWITCH:
            line += name + " (switch) " + (static_cast<const Tovik::Switch&>(object).mOn ? "on" : "off");
            return true;
        case InteractiveObject::OT_BOMB:
            line += name + " (bomb) state " + std::to_string(static_cast<const Tovik::Bomb&>(object).mState);
            return true;
        case InteractiveObject::OT_COLLECTIBLE:
            line += name + " (collectible) exposed " +
                    std::to_string(static_cast<const Tovik::Collectible&>(object).mExposedState);
            return true;
        case InteractiveObject::OT_ALGAE_HIDER:
            line += name + " (algae) " + std::to_string(static_cast<const Tovik::AlgaeHider&>(object).mCells.size()) +
                    " cells";
            return true;
        default:
            return false;
    }
}

}  // namespace LevelSim
