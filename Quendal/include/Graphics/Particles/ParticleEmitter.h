#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Math/Vector2.h"
#include "SceneGraph/Node.h"
#include "Utilities/Callback.h"

#include <libxml/tree.h>

#include <string>
#include <utility>
#include <vector>

namespace Quendal {

class SpriteBatch;
class Texture;

// A scene node that emits decorative particles into its own particle set at
// a randomised rate, from emission zones around its world position, with
// every particle property drawn from a min/max range. Parameters come from an
// ".emitter" file; users place it, switch mActive, set mBurstsLeft, append
// zones, and call update and draw every frame.
//
// Random values follow the engine's formula: a value between a and b is
// a + (b - a) x (rand() mod 10001) x 0.0001, drawn in the order update
// documents, so a seeded run is repeatable.
class ParticleEmitter : public Node {
public:
    struct EmitterZone {
        Vector2 position;       // offset from the emitter
        float radius = 0.0f;    // spawn anywhere within this circle
        Vector2 rect;           // and within this box (full width and height) around that point
        int ringParticles = 1;  // particles per burst, spread evenly round the circle
        float ringRadius = 0.0f;
    };

    // Results a load callback receives (through a pointer to int).
    enum LoadResult {
        LOAD_OK = 1,
        LOAD_NOT_FOUND = 3,
        LOAD_NOT_AN_EMITTER = 4,
    };

    // Users pass 0 and let the file's "maxParticles" size the set.
    explicit ParticleEmitter(int capacity);
    // Detaches from the parent node first.
    ~ParticleEmitter() override;

    // Reads the file (before returning); loaded receives a pointer to the
    // int LoadResult. A file that is not read or not an emitter changes
    // nothing.
    void loadFromXML(const std::string& path, SharedPtr<Callback> loaded);
    void _xmlFileLoaded(void* params);

    // Range setters. Each refuses (logged, false, nothing stored) a range
    // that breaks its check; angles and directions are degrees in [0, 360).
    bool addDirectionRangeDegrees(float minDir, float maxDir);
    bool setSpeedRange(float minSpeed, float maxSpeed);
    bool setScreenSpeedRange(float minSpeed, float maxSpeed);
    // Also sets the interval to the next burst from the minimum rate.
    bool setParticlesPerSecondRange(float minPPS, float maxPPS);
    bool setMassRange(float minMass, float maxMass);
    bool setAngleRange(float minAngle, float maxAngle);
    bool setOmegaRange(float minOmega, float maxOmega);
    bool setLifeTimeRange(float minLifeTime, float maxLifeTime);
    bool setFadeTimeRange(float minFadeTime, float maxFadeTime);
    bool setApexTimeSpan(float startApexTime, float endApexTime);

    // Emits what the elapsed time allows, moves and ages the particles, and
    // gathers gravity for the next step.
    void update(float dt);
    // White, on layer 100.
    void draw(SpriteBatch* batch);

    std::vector<SharedPtr<Texture>> mTextures;
    std::vector<EmitterZone> mZones;
    Vector2 mSizeMin{1.0f, 1.0f}, mSizeMax{1.0f, 1.0f};
    Vector2 mStartSizeMin{1.0f, 1.0f}, mStartSizeMax{1.0f, 1.0f};
    Vector2 mGrowToSizeMin{1.0f, 1.0f}, mGrowToSizeMax{1.0f, 1.0f};
    std::vector<std::pair<float, float>> mDirections;  // radians
    float mSpeedMin = 0.0f, mSpeedMax = 0.0f;
    float mScreenSpeedMin = 0.0f, mScreenSpeedMax = 0.0f;
    float mParticlesPerSecondMin = 0.0f, mParticlesPerSecondMax = 0.0f;
    float mMassMin = 1.0f, mMassMax = 1.0f;
    float mAngleMin = 0.0f, mAngleMax = 0.0f;  // degrees
    float mOmegaMin = 0.0f, mOmegaMax = 0.0f;
    float mLifeTimeMin = 0.0f, mLifeTimeMax = 0.0f;
    float mFadeTimeMin = 0.5f, mFadeTimeMax = 0.5f;
    Vector2 mGravity;
    float mApexStart = 0.0f, mApexEnd = 0.0f;
    bool mSizeSlerpStart = false, mSizeSlerpEnd = false;
    SharedPtr<Callback> mLoadedCallback;
    float mEmitInterval = 0.0f;  // 0: no emission
    float mEmitAccumulator = 0.0f;
    float mGravityScale = 1.0f;
    int mBurstsLeft = -1;  // -1: without limit
    ParticleSet mParticles;
    bool mGravityEnabled = false;
    bool mActive = false;
    // Set under a flipped (screen-space) owner: the screen-speed range
    // replaces the speed range.
    bool mFlipped = false;

private:
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    void _emitBurst();
    void _emitRingParticle(const EmitterZone& zone, const Vector2& point, float base, int k);
    void _applyGravity();
    void _applyDocument(xmlNode* root);
    void _readZones(xmlNode* element);
    void _readTextures(xmlNode* element);
    void _readParticles(xmlNode* element);
    void _readParticleRange(xmlNode* element);
    void _readParticlesPerSecond(float minPPS, float maxPPS);

    bool mReportedNoTextures = false;
};

}  // namespace Quendal
