// Tweak files ("/Tovik/Data/tweakables.csv"), read straight from a path as
// the shell does at start-up, and applied as the game applies them: to the
// water made after the read, and again to the running water as the developer
// folder's reload does, each followed by a few steps of the fluid.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Utilities/ValueTweaker.h"
#include "World/Fluids.h"

namespace {

void step(Tovik::Fluids& fluids) {
    for (int i = 0; i < 3; ++i) fluids.update(TK::PhysicsUpdateRate);
}

}  // namespace

TOVIK_FUZZ_TARGET(tweak_file) {
    using Quendal::Vector2;
    // The store outlives every input; a value's type is fixed when first read.
    Quendal::ValueTweaker::mTweakables.clear();
    const std::string path = Fuzz::realPath(Fuzz::putFile("tweakables.csv", data, size));
    Quendal::ValueTweaker::loadFromFile(path);
    Tovik::Fluids fluids(48, Quendal::AABB(Vector2(0, 0), Vector2(40, 60)), 1);
    for (int i = 0; i < 24; ++i) {
        fluids.addParticle(i % TK::NumFluidTypes, 1.0f, Vector2(10.0f + float(i % 6), 30.0f + float(i / 6)), 0.0f);
    }
    step(fluids);
    Quendal::ValueTweaker::loadFromFile(path);
    step(fluids);
    return 0;
}
