#pragma once

namespace Tovik {

// Handle of one fluid particle: which fluid (a TK::FluidType, also the index
// into Fluids::mFluids) and which slot of that fluid's particle set. A handle
// stays valid while its particle lives; once removed, the slot is handed to the
// next particle added to that fluid and the old handle then names the new one.
struct ParticleDescription {
    int fluid = 0;
    int index = 0;

    constexpr ParticleDescription() = default;
    constexpr ParticleDescription(int f, int i) : fluid(f), index(i) {}

    constexpr bool operator==(const ParticleDescription& o) const { return fluid == o.fluid && index == o.index; }
    constexpr bool operator!=(const ParticleDescription& o) const { return !(*this == o); }
};

}  // namespace Tovik
