// Link-time defaults of the pool, block and explosion operations that the
// fluid reactions call. They are weak definitions: the full operations, built
// with the fluid pools, replace them at link time. On their own they refuse a
// bad or dead seed as the full ones do, change nothing and report an empty
// pool, so the reactions that depend on them are quiet rather than absent
// from the link. This file goes once the pool operations are in the library.

#include "World/World.h"

#include "Utilities/Logger.h"
#include "World/GameConstants.h"

namespace Tovik {

namespace {

// Said once per process, so that a build without the pool operations shows
// it in the log without flooding it from every step.
void noteMissing(const char* operation) {
    static bool noted = false;
    if (noted) return;
    noted = true;
    Quendal::Logger::printf("JDQ", Quendal::Logger::SEV_WARN,
                            "World::%s: pool operations are not part of this build; fluid reactions change nothing\n",
                            operation);
}

}  // namespace

__attribute__((weak)) unsigned World::changePoolTemperature(const ParticleDescription& seed, TempChange, float, bool) {
    if (_isLiveParticle(seed)) noteMissing("changePoolTemperature");
    return 0;
}

__attribute__((weak)) unsigned World::_killFluidPool(const ParticleDescription& seed, float) {
    if (_isLiveParticle(seed)) noteMissing("_killFluidPool");
    return 0;
}

__attribute__((weak)) int World::changeMaterialPoolTemperature(const GridCell&, TempChange) {
    noteMissing("changeMaterialPoolTemperature");
    return 0;
}

__attribute__((weak)) void World::_goExplosion(const Quendal::Vector2&, float, float, Bomb*, bool, bool) {
    noteMissing("_goExplosion");
}

}  // namespace Tovik
