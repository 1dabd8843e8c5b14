// The generator half of the spout: linking generators to a connector, and
// the connector offering each particle it takes to its first generator.

#include "Interactive/Spout.h"

#include "Interactive/Generator.h"
#include "World/GameConstants.h"

#include <cmath>

using namespace Quendal;

namespace Tovik {

void Spout::addGenerator(Generator* generator, bool copyFilters) {
    if (generator == nullptr) return;
    mGenerators.push_back(generator);
    // A generator of steam makes the spout block water, and one of water
    // blocks steam; black ooze blocks nothing.
    if (!generator->mAllowedFluids.empty()) {
        mBlockedFluids.clear();
        for (TK::FluidType fluid : generator->mAllowedFluids) {
            if (fluid == TK::FT_Steam) mBlockedFluids.insert(TK::FT_Water);
            if (fluid == TK::FT_Water) mBlockedFluids.insert(TK::FT_Steam);
        }
    }
    if (copyFilters && !mAllowedFluids.empty()) {
        generator->mAllowedFluids.clear();
        for (int fluid : mAllowedFluids) generator->mAllowedFluids.insert(TK::FluidType(fluid));
        generator->mTemperatureRule = mFluidTemperature;
    }
    if (copyFilters && !mBlockedFluids.empty()) {
        generator->mBlockedFluids.clear();
        for (int fluid : mBlockedFluids) generator->mBlockedFluids.insert(TK::FluidType(fluid));
    }
}

// So a particle a connected spout took is offered to the generator as well.
bool Spout::_offerToGenerator(int fluid, float temperature, bool& consumed) {
    if (mGenerators.empty()) return true;
    if (mGenerators.front()->addParticles(fluid, 1, temperature) == 0) return false;
    const float a = getLocalAngle();
    _notify(getWorldPosition() + Vector2(std::sin(a), -std::cos(a)) * getLocalScale().Y, -1, 0.0f);
    consumed = true;
    return true;
}

}  // namespace Tovik
