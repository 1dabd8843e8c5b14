// Particle emitter files (".emitter"), then a second of emitting.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Graphics/Particles/ParticleEmitter.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(particle_emitter) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string path = Fuzz::putFile("fuzz.emitter", data, size);
    // The outcome of the load is not checked: the emitter is switched on and stepped ten times by
    // 0.1, whatever the file held.
    ParticleEmitter emitter(0);
    emitter.loadFromXML(path, SharedPtr<Callback>());
    emitter.mActive = true;
    for (int step = 0; step < 10; ++step) emitter.update(0.1f);
    return 0;
}
