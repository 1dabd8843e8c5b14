#pragma once

#include "Graphics/Particles/Particle.h"

namespace Quendal {

// A particle that also keeps a trail of positions and is drawn as a ribbon
// along it. mCurl and mCurlMode belong to the world's effects, which steer the
// trail; the set itself never reads them.
template <int N>
struct RibbonParticle : Particle {
    int mTrailLength = N;
    Vector2 mTrail[N] = {};
    float mCurl = 0.0f;
    int mCurlMode = 1;
};

}  // namespace Quendal
