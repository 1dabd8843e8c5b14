/*
 * Sets up and tears down a world, starts the loading of a level and reads a level's requirement
 * words. A load first records the file names and the callback, then clears what the last level
 * left in the world and its game state, and only then hands over to createGridFromFile. The game
 * state lives as long as the world and is reset between levels, while fluids and objects go with
 * each level.
 */
#include "World/World.h"

#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Graphics/SpriteBatchVertex.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/Texture.h"
#include "Interactive/InteractiveObject.h"
#include "Math/Curve.h"
#include "Sound/SoundEffectInstance.h"
#include "Utilities/StringHelper.h"
#include "Utilities/ValueTweaker.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/WorldCharacter.h"

#include <cstring>

namespace Tovik {

static_assert(World::kNumFluidTypes == TK::NumFluidTypes, "one per-fluid flag per fluid type");

using Quendal::Color;
using Quendal::StringHelper;

// Every pointer the destructor deletes starts as null, so a world that never loaded a level can be
// destroyed as well.
World::World(float cellSize, int maxGridWidth)
    : mTouchNearObject(false),
      mOozeSpoutsAllowed(false),
      mCellSize(cellSize),
      mMaxGridWidth(maxGridWidth),
      mGrid(nullptr),
      mMaterialGrid(nullptr),
      mVisBlockGrid(nullptr),
      mVisBlockRedraw(nullptr),
      mMeshScratch(nullptr),
      mMeshScratchIndices(nullptr),
      mMeshScratchSize(0),
      mFillVBOs(nullptr),
      mEdgeVBOs(nullptr),
      mCollisionGrid(nullptr),
      mFluids(nullptr),
      mWaterLost(false),
      mDigTouchId(-1),
      mOneTimeAchievementDone(false),
      mCutCount(0),
      mCutInProgress(false),
      mFillTexScaleX(0.0f),
      mFillTexScaleY(0.0f),
      mSmoothingSpan(),
      mOutlineWidth(),
      mRockTexAngle(),
      mCellsPerFrozenParticle(TK::CELLS_PER_FROZEN_PARTICLE),
      mEffectParticles(nullptr),
      mTopParticles(nullptr),
      mCoalGlowParticles(nullptr),
      mBlowRibbons(nullptr),
      mSuckRibbons(nullptr),
      mFanRibbonTimer(0.0f),
      mIceGlintTimer(0.0f),
      mBackdropTexScale(0.0f),
      mSimTime(-1.0f),
      mHeroActor(nullptr),
      mVillainActor(nullptr),
      mAgentActor(nullptr),
      mAgentTubeScale(0.0f),
      mSplashTimer(0.0f),
      mPendingObjects(0),
      mHasDug(false),
      mAmbientSoundTimer(0.0f),
      mRemoveAtTop(false),
      mTopRemovalHeight(0.0f),
      mCollectedState(-1),
      mEvilObject(nullptr),
      mBonusLevel(false),
      mGameState(nullptr),
      mSteamGnomes(false),
      mChallengeLevel(false),
      mFlippedGnomes(false),
      mEditorMode(false),
      mHeroDrawLayer(0),
      mVillainDrawLayer(1),
      mAgentDrawLayer(0),
      mLevelTime(0.0f),
      mWaterBalloon(nullptr),
      mPuffkinVacuum(nullptr),
      mRockTargetDirty(true),
      mPortalDoorEmitter(nullptr),
      mPortalDoorActor(nullptr),
      mJustAddedParticleToGenerator(false),
      mLevelLoadFailed(false),
      mWaitingForTerrain(false) {
    for (Color& c : mMaterialColors) c = Color(0, 0, 0, 255);
    _initLookupTables();
    mFillVerts.resize(TK::MATERIAL_FILL_MAX_VERTS);
    mEdgeVerts.resize(TK::MATERIAL_EDGE_MAX_VERTS);
    _requestSounds();
    std::memset(mFluidFromConversion, 0, sizeof(mFluidFromConversion));
    std::memset(mFluidFromSpout, 0, sizeof(mFluidFromSpout));
    std::memset(mFluidSpoutType, 0, sizeof(mFluidSpoutType));
    // Until this line mGameState is null, so the set-up steps above must not use it. It receives a
    // world whose constructor is still running.
    mGameState = new GameState(this);
    // One texture width spans the widest grid plus one cell: with cells of 2 and a maximum width
    // of 99 the scale is 1 / 200 = 0.005. The y scale is its negative, so the texture runs the
    // other way vertically.
    mFillTexScaleX = 1.0f / (mCellSize * float(mMaxGridWidth + 1));
    mFillTexScaleY = -mFillTexScaleX;
}

World::~World() {
    delete mGrid;
    delete mMaterialGrid;
    delete mCollisionGrid;
    delete mFluids;
    delete mGameState;
    // Set to null because the objects are destroyed further down: code reading the member from
    // there on finds null, not a freed state.
    mGameState = nullptr;
    _cleanupVboVao();
    delete mFillVBOs;
    delete mEdgeVBOs;
    delete mVisBlockRedraw;
    delete mVisBlockGrid;
    delete[] mMeshScratch;
    delete[] mMeshScratchIndices;
    // Testing before decrementing keeps the unsigned index from wrapping on an empty list; three
    // objects are deleted as 2, 1, 0.
    for (size_t i = mObjects.size(); i-- > 0;) delete mObjects[i];
    mObjects.clear();
    delete mEffectParticles;
    delete mTopParticles;
    delete mCoalGlowParticles;
    delete mBlowRibbons;
    delete mSuckRibbons;
    delete mPortalDoorEmitter;
    // The character source keeps the actors across levels; the evil agent
    // and the villain belong to this level's scene only.
    if (WorldCharacterSource::sSource != nullptr) {
        if (mPortalDoorActor != nullptr) WorldCharacterSource::sSource->removeActor(1007);
        if (mVillainActor != nullptr) WorldCharacterSource::sSource->removeActor(1001);
    }
    Quendal::ValueTweaker::removeMappingsForOwner(this);
}

void World::loadLevel(const std::string& levelImageName, Quendal::SharedPtr<Quendal::Callback> done) {
    // The object file is taken to lie beside the image under the same name: "cave.png" goes with
    // "cave.xml".
    loadLevel(levelImageName, StringHelper::changeExtension(levelImageName, ".xml"), done);
}

void World::loadLevel(const std::string& levelImageName, const std::string& levelXmlName,
                      Quendal::SharedPtr<Quendal::Callback> done) {
    mLevelImageName = levelImageName;
    mLevelXmlName = levelXmlName;
    mLoadedCallback = done;
    mLevelLoadFailed = false;
    std::memset(mFluidFromConversion, 0, sizeof(mFluidFromConversion));
    std::memset(mFluidFromSpout, 0, sizeof(mFluidFromSpout));
    std::memset(mFluidSpoutType, 0, sizeof(mFluidSpoutType));
    // Needs mGameState alive, as it clears the fluids pointer held there; the game state's own
    // reset follows once the old objects are gone.
    _deleteLevel();
    mGameState->reset();
    mGoalFeedSpouts.clear();
    mStarSeeds.clear();
    mStoryName.clear();
    mStarSeedsFull.clear();
    for (float& timer : mFanTimers) timer = -1.0f;
    mWaterBalloon = nullptr;
    // Kept last: the load goes on from here, and a reset placed after it could wipe what it had
    // already filled in.
    createGridFromFile(levelImageName);
}

// Everything an earlier load left: its fluids and its objects, with every
// list and pointer that named them, here and in the game state, and what its
// terrain and object file added.
void World::_deleteLevel() {
    // Cleared before the delete, so the game state does not hold a pointer to freed fluids.
    mGameState->mLevelFluids = nullptr;
    delete mFluids;
    mFluids = nullptr;
    for (size_t i = mObjects.size(); i-- > 0;) {
        InteractiveObject* object = mObjects[i];
        // The object leaves the list before _forgetObject runs, so a walk over mObjects from there
        // does not meet it. Working from the back keeps i on the last entry, and the pop moves no
        // others.
        mObjects.pop_back();
        _forgetObject(object);
    }
    mIceParticleCells.clear();
    mDirtParticleCells.clear();
    mAlgaeDots.clear();
    mCoalDots.clear();
    mRegions.clear();
    // From here getWorldlocationTag returns an empty string until properties with a "LevelTag" are
    // set again.
    mLevelProperties = Quendal::PropertyList();
    mBonusLevel = false;
}

void World::setLevelRequirements(std::string& requirements) {
    mRequirements = requirements;
    // Words are separated by spaces and matched exactly, case included. Flags are only switched on
    // here: a later string without the word does not switch one off.
    const std::vector<std::string> tokens = StringHelper::split(requirements, ' ');
    for (const std::string& token : tokens) {
        if (token == "steamgnomes") {
            mSteamGnomes = true;
        } else if (token == "flippedgnomes") {
            mFlippedGnomes = true;
        } else {
            const std::vector<std::string> pieces = StringHelper::split(token, ':');
            // "allowedFluids:a,b" splits at the colon and then at the comma, giving a and b, which
            // replace any earlier list. The size test guards pieces[1], so a word without a colon
            // is passed over, as is an unknown key.
            if (pieces.size() >= 2 && pieces[0] == "allowedFluids")
                mAllowedFluids = StringHelper::split(pieces[1], ',');
        }
    }
}

std::string World::getWorldlocationTag() const {
    const Quendal::Property* tag = mLevelProperties.getValueForKey("LevelTag");
    return tag != nullptr ? tag->asString() : std::string();
}

}  // namespace Tovik
