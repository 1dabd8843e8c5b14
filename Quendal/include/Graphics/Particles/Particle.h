#pragma once

#include "Math/Vector2.h"

namespace Quendal {

// One decorative particle: a textured, turning sprite with a life, fades and a
// size that changes over the life. The first members match the fluid
// particles' fields of the same names.
struct Particle {
    Vector2 mPos;
    Vector2 mOldPos;            // before the last step
    Vector2 mVel;               // written by the integration
    Vector2 mForce;             // for the next step
    Vector2 mSize{1.0f, 1.0f};  // at the height of the life
    float mMass = 0.0f;
    float mInvMass = 0.0f;  // 0 for mass 0
    float mLife = -1.0f;    // remaining seconds; not above 0 means immortal
    bool mAlive = false;
    bool mUserFlag = false;  // set on add; the owner decides what it means
    Vector2 mOffset;         // drawing offset, turned with the particle
    Vector2 mStartSize;      // at birth
    Vector2 mEndSize;        // at death
    float mAngle = 0.0f;     // degrees
    float mLifeTime = -1.0f;  // life at birth
    float mOmega = 0.0f;      // degrees added to the angle per update
    float mFadeOutTime = 0.1f;
    float mFadeInTime = 0.0f;
    int mTextureIndex = 0;     // into the texture list given to drawing
    float mGrowTime = 0.0f;    // age until which the size grows from mStartSize
    float mShrinkStart = 0.0f;  // age from which it moves towards mEndSize
    bool mEaseGrow = false;     // sin(t pi/2) instead of t
    bool mEaseShrink = false;   // 1 - cos(t pi/2) instead of t
};

// The particle level objects push around (vacuum forces, seaweed strands):
// they use only the position, previous position, force and mass of one.
typedef Particle BaseParticle;

}  // namespace Quendal
