#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/Particle.h"
#include "Graphics/Particles/ParticleFreeList.h"
#include "Graphics/Particles/VerletIntegrator.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

#include <vector>

namespace Quendal {

class SpriteBatch;
class Texture;

// A fixed-capacity pool of decorative particles (emitters, fluid bubbles, the
// world's effects). The owner decides what the particles do; the set stores,
// ages, moves and draws them. Slots and the free list work as in
// FluidParticleSet; capacity is fixed once created, so adding and removing
// never allocates. Unlike the fluid pool this one stays a vector of records:
// its loops touch most fields of each particle, and its users read whole
// particles.
class ParticleSet {
public:
    // The record handed to mUpdateCallback after every update.
    struct UpdateCallbackParameters {
        ParticleSet* mSet;
    };

    explicit ParticleSet(unsigned capacity);

    // Creates count slots on a set made with capacity 0 (emitters size their
    // set after construction). A set that already has slots keeps them and logs
    // an error: listing its indices again would hand out live slots.
    void initParticles(unsigned count);

    // Takes the first free slot; none left: logs "No more free particles!!!",
    // outIndex -1, false. Offset, start size, fade-in, grow and shrink settings
    // keep the slot's previous values. The short form adds an immortal particle
    // at rest.
    bool addParticle(float mass, const Vector2& pos, const Vector2& oldPos, float angle, const Vector2& size,
                     const Vector2& vel, const Vector2& force, float life, float omega, int textureIndex,
                     int& outIndex);
    bool addParticle(float mass, const Vector2& pos, float angle, const Vector2& size, int& outIndex);

    // Ignored for a dead or out-of-range slot.
    void removeParticle(int index);

    // Ages mortal particles (removing those whose life runs out), turns, and
    // takes one Verlet step under the accumulated force, which is cleared.
    void updateParticles(float dt);

    // Size and fade at the particle's current age.
    Vector2 getParticleSize(int index) const;
    Color _getParticleColor(const Particle& p, const Color& c) const;

    // One quad per live particle on layer. A particle whose texture index is
    // outside textures is not drawn (logged once per set).
    void drawParticles(SpriteBatch& batch, const std::vector<SharedPtr<Texture>>& textures, const Color& colour,
                       int layer);

    void _reportTextureIndex(int index, size_t count);

    std::vector<Particle> mParticles;
    ParticleFreeList mFreeList;
    int mHighestIndex = -1;  // -1 until the first add
    int mCount = 0;
    int mCapacity = 0;
    float mAngularDamping = 1.0f;  // omega is multiplied by it every update
    VerletIntegrator mIntegrator;
    SharedPtr<Callback> mUpdateCallback;
    bool mReportedTextureIndex = false;
};

}  // namespace Quendal
