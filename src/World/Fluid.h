#pragma once

#include "Graphics/Particles/FluidParticleSet.h"
#include "World/GameConstants.h"

#include <memory>

namespace Tovik {

// One fluid of a level: its description, copied when the level's fluids are
// built (texture references shared), and the particles of that fluid.
struct Fluid : public TK::FluidDescription {
    std::unique_ptr<Quendal::FluidParticleSet> mParticles;
};

}  // namespace Tovik
