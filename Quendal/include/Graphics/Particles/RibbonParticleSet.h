#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/ParticleFreeList.h"
#include "Graphics/Particles/RibbonParticle.h"
#include "Graphics/Particles/VerletIntegrator.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

#include <vector>

namespace Quendal {

class SpriteBatch;
class Texture;

// A particle pool like ParticleSet whose mortal particles are drawn as a
// textured ribbon along their trail. The owner moves the trails; the set only
// stores, ages, integrates and draws. Built for a trail length of 10.
template <int N>
class RibbonParticleSet {
public:
    static const int kRibbonVertexCount = 2 * N + 2;

    struct UpdateCallbackParameters {
        RibbonParticleSet* mSet;
    };

    explicit RibbonParticleSet(unsigned capacity);

    // As ParticleSet's long form, except that the inverse mass is always
    // 1 / mass, every trail point starts at pos and mCurl at 0.
    bool addParticle(float mass, const Vector2& pos, const Vector2& oldPos, float angle, const Vector2& size,
                     const Vector2& vel, const Vector2& force, float life, float omega, int textureIndex,
                     int& outIndex);
    void removeParticle(int index);
    // As ParticleSet but without turning; the trails are left alone.
    void updateParticles(float dt);

    // Immortal particles as single quads, mortal ones as ribbons of
    // kRibbonVertexCount strip vertices, faded by life / mFadeOutTime.
    void drawParticles(SpriteBatch& batch, const SharedPtr<Texture>& texture, const Color& colour, int layer);

    // Fills the scratch arrays with the ribbon of a mortal particle; returns
    // the vertex count.
    int _buildRibbon(const RibbonParticle<N>& p, const Color& colour);

    std::vector<RibbonParticle<N>> mParticles;
    ParticleFreeList mFreeList;
    int mHighestIndex = 0;
    int mCount = 0;
    int mCapacity = 0;
    VerletIntegrator mIntegrator;
    SharedPtr<Callback> mUpdateCallback;

    // Scratch vertex arrays, reused for every ribbon drawn.
    int mRibbonVertexCount = kRibbonVertexCount;
    Vector2 mRibbonPositions[kRibbonVertexCount];
    Vector2 mRibbonUVs[kRibbonVertexCount];
    Color mRibbonColors[kRibbonVertexCount];
};

extern template class RibbonParticleSet<10>;

}  // namespace Quendal
