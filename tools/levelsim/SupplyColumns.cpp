// Spouts: what each poured, what each drain took and each connector passed.

#include "levelsim/LevelSim.h"

#include "Interactive/Spout.h"
#include "Utilities/Callback.h"
#include "World/World.h"

#include <memory>
#include <vector>

namespace LevelSim {

namespace {

// Counts a spout's reports, then hands them on to the world as before.
struct SpoutWatch {
    Tovik::Spout* spout;
    // The listener the spout had before the watch took its place; it may be empty, hence the test
    // before invoking it.
    Quendal::SharedPtr<Quendal::Callback> forward;
    // Points at the caller's tally, which must stay at the same address while the spouts report.
    // The main loop clears it by assignment, so the pointer holds.
    Tally* tally;

    void report(void* parameters) {
        const Tovik::World::SpoutStateChange& change = *static_cast<Tovik::World::SpoutStateChange*>(parameters);
        // Fluid type -1 marks a particle report counted as passed; all others count as poured.
        // Reports of types 1, 1 and -1 add 2 to poured and 1 to passed.
        if (change.fluidType == -1) {
            tally->passed[spout] += 1;
        } else {
            tally->poured[spout] += 1;
        }
        if (forward) forward->invoke(parameters);
    }
};

// Held by pointer so that a watch keeps its address when the vector grows; the callbacks are bound
// to that address.
std::vector<std::unique_ptr<SpoutWatch>> watches;
// Each spout's running total at its last printed line. A spout not seen yet starts at 0, so its
// first line counts everything taken so far.
std::map<const Tovik::InteractiveObject*, int> takenBefore;

const char* kindName(const Tovik::Spout& spout) {
    switch (spout.mSpoutType) {
        case Tovik::Spout::ST_DRAIN:
            return "drain";
        case Tovik::Spout::ST_CONNECTOR:
            return "connector";
        case Tovik::Spout::ST_PARTICLOTRON:
            return "particlotron";
        default:
            return "spout";
    }
}

}  // namespace

void watchSupplyObjects(Tovik::World& world, Tally& tally) {
    for (Tovik::InteractiveObject* object : world.mObjects) {
        if (object->mObjectType != Tovik::InteractiveObject::OT_SPOUT) continue;
        Tovik::Spout* spout = static_cast<Tovik::Spout*>(object);
        // The old listener must be saved before the next line replaces it, or the watch would
        // forward to itself without end.
        watches.push_back(std::unique_ptr<SpoutWatch>(new SpoutWatch{spout, spout->mStateListener, &tally}));
        spout->mStateListener = Quendal::makeCallback(watches.back().get(), &SpoutWatch::report);
    }
}

bool supplyColumns(Tovik::InteractiveObject& object, Tally& tally, std::string& line) {
    if (object.mObjectType != Tovik::InteractiveObject::OT_SPOUT) return false;
    const Tovik::Spout& spout = static_cast<const Tovik::Spout&>(object);
    // The spout keeps a running total, so the second's share is the difference: 42 now and 30 last
    // time gives 12. The total is stored only after the subtraction.
    const int taken = spout.mParticlesTaken - takenBefore[&object];
    takenBefore[&object] = spout.mParticlesTaken;
    line += std::string(" | ") + object.getName() + " (" + kindName(spout) + ")";
    if (spout.mSpoutType == Tovik::Spout::ST_DRAIN) {
        line += " took " + std::to_string(taken);
    } else if (spout.mSpoutType == Tovik::Spout::ST_CONNECTOR) {
        line += " took " + std::to_string(taken) + " passed " + std::to_string(tally.passed[&object]);
    } else {
        line += " poured " + std::to_string(tally.poured[&object]);
        if (spout.mBlocked) line += " blocked";
    }
    return true;
}

}  // namespace LevelSim
