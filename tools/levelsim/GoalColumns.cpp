// Goals: how many lights each door has lit and what it received, whether
// each generator runs or was killed, and whether each portal is complete.

#include "levelsim/LevelSim.h"

#include "Interactive/Door.h"
#include "Interactive/Generator.h"
#include "Interactive/Portal.h"
#include "World/World.h"

namespace LevelSim {

namespace {

// For a killed generator the sign of mKillCause gives the reason: above zero is heat, below zero
// is cold, and exactly zero is ooze. mActive matters only while it is not killed.
std::string generatorState(const Tovik::Generator& generator) {
    if (!generator.mKilled) return generator.mActive ? "running" : "idle";
    if (generator.mKillCause > 0.0f) return "killed by heat";
    if (generator.mKillCause < 0.0f) return "killed by cold";
    return "killed by ooze";
}

}  // namespace

// Hooks nothing, because goalColumns reads current state straight from the objects; it is here to
// fit the Watcher signature.
void watchGoalObjects(Tovik::World&, Tally&) {}

// Returns false with line untouched for other kinds, so another writer can take the object.
bool goalColumns(Tovik::InteractiveObject& object, Tally&, std::string& line) {
    const std::string name = std::string(" | ") + object.getName();
    switch (object.mObjectType) {
        case Tovik::InteractiveObject::OT_DOOR: {
            const Tovik::Door& door = static_cast<const Tovik::Door&>(object);
            int received = 0;
            // Adds up all inputs: two that collected 3 and 4 print as "received 7".
            for (const Tovik::Door::InputData& input : door.mInputs) received += input.collected;
            line += name + " (door) lit " + std::to_string(door.mLitCount) + "/" + std::to_string(door.mTotalLightCount) +
                    " received " + std::to_string(received);
            // The three flags are tested separately, so one door can show several of these words.
            if (door.mActive) line += " satisfied";
            if (door.mOpened) line += " open";
            if (door.mClosed) line += " closed";
            return true;
        }
        case Tovik::InteractiveObject::OT_GENERATOR:
            line += name + " (generator) " + generatorState(static_cast<const Tovik::Generator&>(object));
            return true;
        case Tovik::InteractiveObject::OT_PORTAL:
            line += name + " (portal) " + (object.mComplete ? "complete" : "waiting");
            return true;
        default:
            return false;
    }
}

}  // namespace LevelSim
