#pragma once

#include "Containers/SharedPtr.h"
#include "Math/AABB.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"
#include "World/GridCell.h"
#include "World/ParticleDescription.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct _xmlNode;

namespace Quendal {
struct PositionTwoTextureColorVert;
class Curve;
class ParticleSet;
class RenderTexture2D;
class SoundEffectInstance;
class Texture;
template <int N>
class RibbonParticleSet;
}  // namespace Quendal

// Touches and digging: the materials a dig returns.
namespace TK {
enum MaterialType : int;
}  // namespace TK

namespace Tovik {

class Bomb;
class EvilObject;
class Fluids;
class GameState;
class Grid;
class IcyHot;
class InteractiveObject;
class Portal;
class PuffkinVacuum;
class Spout;
class StarSeed;
class Switch;
class WaterBalloon;
class WorldCharacter;
template <typename T>
class IndexGrid;

// One playable level: the terrain as a grid of material cells, the particle
// fluids that flow through it, every level object, the effect particles and
// the game state that judges the level. The play screen and the level editor
// create one World per level they show; a World loads exactly one level in
// its life and is deleted to show another.
//
// The members are public on purpose: the screens and the level objects read
// several of them directly (objects, bounds, fluids, level properties, goals,
// textures, draw layers), and the owning screen sets a few before the load.
//
// Loading runs on by callbacks (terrain image, object file, each object's
// definition); with this engine's file handlers every read answers before the
// call that started it returns, so loadLevel has finished, done callback
// included, when it returns. Nothing may use the level before done has run.
//
// Main thread only.
class World {
public:
    // How a cell takes part in terrain collisions.
    enum CollisionStatus {
        CS_EMPTY = 0,
        CS_EDGE = 1,   // holds a collision segment of the terrain outline
        CS_SOLID = 2,  // inside the terrain
    };

    // Side bits of a cell, used by the edge masks.
    enum Direction {
        D_TOP = 1,
        D_RIGHT = 2,
        D_BOTTOM = 4,
        D_LEFT = 8,
    };

    // What a pool operation does to a pool's temperature.
    enum TempChange {
        TC_HEAT = 0,
        TC_COOL = 1,
        TC_NEUTRAL = 2,
    };

    // One cell of the material grid. 28 bytes; the collision pass reads the
    // status and, for edge cells, the segment, so those lead. A cleared cell
    // has material, status and the three masks at 0.
    struct MaterialInfo {
        Quendal::Vector2 mSegmentStart;  // the loader writes the cell centre
        Quendal::Vector2 mSegmentEnd;
        int mNearestEdgeCell;       // cell index (column + row x columns)
        uint8_t mSegmentMaterial;   // material whose outline the segment traces
        uint8_t mMaterial;          // TK::MaterialType
        uint8_t mAlgaeFeed;         // water particles absorbed
        uint8_t mCollisionStatus;   // CollisionStatus
        uint8_t mSmoothEdges;
        uint8_t mOutlineEdges;
        uint8_t mCollisionEdges;
    };

    // A touch queued by the touch handlers, consumed in preUpdate.
    struct TouchEvent {
        enum Type {
            TE_DOWN = 0,
            TE_MOVED = 1,
            TE_UP = 2,
        };
        int type;
        int touchId;
        Quendal::Vector2 position;
        Quendal::Vector2 previousPosition;
    };

    // Who owns an active touch.
    struct TouchOwner {
        enum Kind {
            TO_DIGGING = 0,
            TO_OBJECT = 1,
        };
        int kind = TO_DIGGING;
        InteractiveObject* owner = nullptr;
        int reserved0 = 0;
        int reserved1 = 0;
    };

    // Algae drawn on a cell.
    struct AlgaeDot {
        Quendal::Vector2 position;  // cell centre
        int textureIndex = 0;
        float angle = 0.0f;
        float angle2 = 0.0f;
        float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float phase = 0.0f;
        float speed = 0.0f;
    };

    // Coal drawn on a cell.
    struct CoalDot {
        Quendal::Vector2 position;
        int textureIndex = 0;
        float angle = 0.0f;
        float scale[2] = {1.0f, 1.0f};
        Quendal::Color color;
        float phase = 0.0f;
        bool glowRising = true;
        bool glowing = false;
    };

    // A rectangle of cells from the object file, both corners included.
    struct RegionInfo {
        GridCell topLeft;
        GridCell bottomRight;
        Quendal::PropertyList properties;
    };

    // Flash animation of one switch.
    struct SwitchAnimInfo {
        float time = 0.0f;
        int step = 0;
    };
    static const int SWITCH_ANIM_STEPS = 3;

    // One GL vertex buffer of a visual block with its vertex array object.
    struct VBOData {
        unsigned mVAO = 0;
        unsigned mVBO = 0;
        int mVertexCount = 0;  // written by the last rebuild; may exceed the capacity
    };

    // Edge walk record of the terrain mesher, indexed by edge mask.
    struct EdgeWalkInfo {
        int walkDir[2] = {0, 0};
        int turnSense[2] = {0, 1};
        Quendal::Vector2 cornerStart;
        Quendal::Vector2 cornerEnd;
        int runSide[2] = {-1, -1};
    };

    // One cell of a terrain strip.
    struct StripNode {
        enum Kind {
            SN_SHARP_CORNER = 0,
            SN_OUTWARD_STEP = 1,
            SN_PLAIN = 2,
        };
        GridCell cell;
        GridCell anchorCell;
        int mask = 0;
        int kind = SN_PLAIN;
        bool hasPointIn = false;
        bool hasPointOut = false;
        Quendal::Vector2 pointIn;
        Quendal::Vector2 pointOut;
    };

    // One entry per fluid type (TK::FluidType) in the per-fluid flags.
    static const int kNumFluidTypes = 3;

    World(float cellSize, int maxGridWidth);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The object file is the image name with ".xml" in place of its extension.
    void loadLevel(const std::string& levelImageName, Quendal::SharedPtr<Quendal::Callback> done);
    // done is invoked once, with a null parameter, when the level is loaded. A
    // level that cannot be loaded is logged, leaves mLevelLoadFailed set and
    // never invokes done; the world then stays without a level and its frame
    // calls do nothing.
    void loadLevel(const std::string& levelImageName, const std::string& levelXmlName,
                   Quendal::SharedPtr<Quendal::Callback> done);

    // Before loadLevel, only with a non-empty string.
    void setLevelRequirements(std::string& requirements);
    // The level property "LevelTag", "" without it.
    std::string getWorldlocationTag() const;
    bool getJustAddedParticleToGenerator() const { return mJustAddedParticleToGenerator; }
    void setJustAddedParticleToGenerator(bool added) { mJustAddedParticleToGenerator = added; }

    // Terrain image.
    void createGridFromFile(const std::string& imageName);
    void createGridFromFileDataCallback(void* parameters);
    AlgaeDot& _addAlgaeDot(const GridCell& cell);
    CoalDot& _addCoalDot(const GridCell& cell);

    // The rest of the load: the object file, the objects' reports, the end.
    void loadLevelMetaFile();
    void loadLevelMetaFileCallback(void* parameters);
    void interactiveObjectLoaded(void* parameters);
    void _levelDoneLoadingCheck();
    void loadLevelPart2();
    void loadLevelDone();

    // Answers to the sound requests of the constructor.
    void _gotOtherSE(void* parameters);
    void _gotSpoutSE(void* parameters);
    void _gotFanSE(void* parameters);
    void _gotLaserSE(void* parameters);

    // Frame update: preUpdate once per display frame, update once per fixed
    // step of TK::PhysicsUpdateRate, postUpdate once per display frame.
    void preUpdate(float dt);
    void update(float dt);
    void postUpdate(float dt);
    void setAccelerometer(const Quendal::Vector2& v);

    // Takes a dead object out of the world: out of its parent, every list,
    // map and pointer of the world and the game state, then deletes it. The
    // object's entry in mObjects must already be gone. Invalidates every
    // pointer to the object.
    void _forgetObject(InteractiveObject* object);

    bool mTouchNearObject;
    bool mOozeSpoutsAllowed;
    float mCellSize;
    int mMaxGridWidth;
    Grid* mGrid;
    IndexGrid<MaterialInfo>* mMaterialGrid;
    Grid* mVisBlockGrid;
    IndexGrid<int>* mVisBlockRedraw;
    std::map<GridCell, int> mIceParticleCells;
    std::map<GridCell, int> mDirtParticleCells;
    StripNode* mMeshScratch;
    Quendal::Vector2* mMeshScratchIndices;
    int mMeshScratchSize;
    std::set<int> mRemovablePatterns;
    std::vector<int> mNeighborBits;
    EdgeWalkInfo mEdgeLookup[16];
    std::vector<Quendal::PositionTwoTextureColorVert> mFillVerts;
    std::vector<Quendal::PositionTwoTextureColorVert> mEdgeVerts;
    IndexGrid<std::map<int, VBOData>>* mFillVBOs;
    IndexGrid<std::map<int, VBOData>>* mEdgeVBOs;
    std::map<GridCell, AlgaeDot> mAlgaeDots;
    std::map<GridCell, CoalDot> mCoalDots;
    Quendal::SharedPtr<Quendal::Curve> mBounceCurve;
    Quendal::SharedPtr<Quendal::Curve> mRockingCurve;
    std::vector<Bomb*> mBombs;
    IndexGrid<int>* mCollisionGrid;
    Fluids* mFluids;
    Quendal::AABB mBounds;
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mFillTextures;
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mAlgaeTextures;
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mCoalTextures;
    std::vector<InteractiveObject*> mObjects;
    std::map<int, TouchOwner> mTouchOwners;
    std::vector<TouchEvent> mTouchQueue;
    bool mWaterLost;
    unsigned char mFluidFromConversion[kNumFluidTypes];
    unsigned char mFluidFromSpout[kNumFluidTypes];
    unsigned char mFluidSpoutType[kNumFluidTypes];
    int mDigTouchId;
    bool mOneTimeAchievementDone;
    int mCutCount;
    bool mCutInProgress;
    float mFillTexScaleX;
    float mFillTexScaleY;
    int mSmoothingSpan[7];
    float mOutlineWidth[4];
    Quendal::SharedPtr<Quendal::Texture> mOutlineTextures[4];
    Quendal::Vector2 mRockTexOffset[4];
    float mRockTexAngle[4];
    Quendal::Color mMaterialColors[4];
    int mCellsPerFrozenParticle;
    Quendal::ParticleSet* mEffectParticles;
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mParticleTextures;
    Quendal::ParticleSet* mTopParticles;
    Quendal::ParticleSet* mCoalGlowParticles;
    Quendal::RibbonParticleSet<10>* mBlowRibbons;
    Quendal::RibbonParticleSet<10>* mSuckRibbons;
    Quendal::SharedPtr<Quendal::Texture> mWindRibbonTexture;
    float mFanRibbonTimer;
    float mIceGlintTimer;
    std::vector<int> mDiggableMaterials;
    Quendal::SharedPtr<Quendal::Texture> mBackdropTexture;
    Quendal::SharedPtr<Quendal::Texture> mBackdropBrightTexture;
    float mBackdropTexScale;
    std::vector<Quendal::Color> mCoalGlowColors;
    std::vector<IcyHot*> mIcyHots;
    float mSimTime;
    WorldCharacter* mHeroActor;
    WorldCharacter* mVillainActor;
    WorldCharacter* mAgentActor;
    Quendal::Vector2 mAgentOffset;
    float mAgentTubeScale;
    float mSplashTimer;
    std::string mLevelImageName;
    std::string mLevelXmlName;
    int mPendingObjects;
    Quendal::SharedPtr<Quendal::Callback> mLoadedCallback;
    bool mHasDug;
    std::vector<StarSeed*> mStarSeedsFull;
    // Looping world sounds, each kind with its own bookkeeping: a hold time
    // per spout sound, a state and a timer (-1 = idle) per fan sound, a count
    // per temperature-ray sound.
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mDigSound;
    std::vector<float> mSpoutSoundVolumes;
    std::vector<Quendal::SharedPtr<Quendal::SoundEffectInstance>> mSpoutSounds;
    std::vector<int> mFanSoundStates;
    std::vector<float> mFanTimers;
    std::vector<Quendal::SharedPtr<Quendal::SoundEffectInstance>> mFanSounds;
    std::vector<int> mLaserSoundStates;
    std::vector<Quendal::SharedPtr<Quendal::SoundEffectInstance>> mLaserSounds;
    float mAmbientSoundTimer;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mAmbientSound;
    std::vector<Portal*> mGoals;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mSwitchSound;
    std::vector<Switch*> mAnimatedSwitches;
    std::map<Switch*, SwitchAnimInfo> mSwitchAnims;
    bool mRemoveAtTop;
    float mTopRemovalHeight;
    Quendal::SharedPtr<Quendal::Callback> mExplosionCallback;
    Quendal::SharedPtr<Quendal::Callback> mCollectedCallback;
    Quendal::Vector2 mCollectedPos;
    int mCollectedState;
    EvilObject* mEvilObject;
    Quendal::PropertyList mLevelProperties;
    bool mBonusLevel;
    std::vector<RegionInfo> mRegions;
    GameState* mGameState;
    std::vector<Spout*> mGoalFeedSpouts;
    std::vector<StarSeed*> mStarSeeds;
    std::string mStoryName;
    std::string mRequirements;
    bool mSteamGnomes;
    bool mChallengeLevel;
    bool mFlippedGnomes;
    std::vector<std::string> mAllowedFluids;
    bool mEditorMode;
    int mHeroDrawLayer;
    int mVillainDrawLayer;
    int mAgentDrawLayer;
    float mLevelTime;
    WaterBalloon* mWaterBalloon;
    PuffkinVacuum* mPuffkinVacuum;
    Quendal::SharedPtr<Quendal::RenderTexture2D> mRockTarget;
    bool mRockTargetDirty;
    Quendal::SharedPtr<Quendal::RenderTexture2D> mScreenTarget;
    WorldCharacter* mPortalDoorActor;
    Quendal::Vector2 mFirstGoalPos;
    bool mJustAddedParticleToGenerator;

    // Set when the terrain image could not be turned into a level.
    bool mLevelLoadFailed;

    // Touches and digging. The touch handlers only queue; _processTouchQueue
    // (preUpdate) applies the queue in order and empties it.
    void handleTouchDown(int touchId, const Quendal::Vector2& p);
    void handleTouchMoved(int touchId, const Quendal::Vector2& p, const Quendal::Vector2& previous);
    void handleTouchUp(int touchId, const Quendal::Vector2& p);
    void _processTouchQueue();
    // 1 with object set when an object claims p; 0 otherwise, object untouched.
    int _getTouchOwnerForPos(const Quendal::Vector2& p, void*& object);
    // The finger's dig: its radius (larger in bonus levels), the diggable
    // materials, effects on.
    std::vector<TK::MaterialType> _clearMaterialInCapsule(const Quendal::Vector2& a, const Quendal::Vector2& b);
    // Clears every cell of one of materials whose centre lies strictly closer
    // than radius to the segment a-b; returns each material cleared, once, in
    // the order first met. The fifth argument is not read.
    std::vector<TK::MaterialType> _clearMaterialInCapsule(const Quendal::Vector2& a, const Quendal::Vector2& b,
                                                          float radius, std::vector<int> materials, bool,
                                                          bool effects);
    void _clearCell(const GridCell& cell);
    // Widens a one-cell tunnel through dirt; true when both cells beside cell
    // across dir were solid (the caller then steps along the tunnel).
    bool _expandTunnel(const GridCell& cell, const Direction& dir, int columns, int rows);
    void removeIceCell(const GridCell& cell);
    // The collectible's exposed state from the cells its shapes cover: 2 all
    // of them empty (or none covered), 1 some, 0 none.
    int _collectibleIsRevealedCheck(InteractiveObject* collectible);
    TK::MaterialType getMaterialForPosition(const Quendal::Vector2& p);
    void _applyTouchDown(const TouchEvent& e);
    void _applyTouchMoved(const TouchEvent& e);
    void _applyTouchUp(const TouchEvent& e);
    void _countCut(const TouchEvent& e);
    void _addRockChip(const Quendal::Vector2& centre, const Quendal::Vector2& a);
    void _addDirtClod(const Quendal::Vector2& centre);

    // Material edges and lookup tables.
    enum EdgeTypeFlag {
        ETF_SMOOTH = 0,     // mSmoothEdges
        ETF_OUTLINE = 1,    // mOutlineEdges
        ETF_COLLISION = 2,  // mCollisionEdges
    };
    // Neighbour policies of _getGridEdgeValue: whether a neighbour of that
    // material exposes the side of a cell of material own facing it.
    struct ConsiderEdgeDirt {
        static bool exposes(int, int n) { return n == 0 || n == 4 || n == 5; }
    };
    struct ConsiderEdgeIce {
        static bool exposes(int, int n) { return n == 0 || n == 1 || n == 2 || n == 4 || n == 5; }
    };
    struct ConsiderEdgeDefault {
        static bool exposes(int own, int n) { return n != own; }
    };
    struct ConsiderEdgeRockSmoothing {
        static bool exposes(int own, int n) { return n != own; }
    };
    struct ConsiderEdgeRockOutline {
        static bool exposes(int, int n) { return n == 0 || n == 1 || n == 4 || n == 5; }
    };
    struct ConsiderEdgeCollision {
        static bool exposes(int, int n) { return n == 0 || n == 4; }
    };
    // Strip membership policies of the outline walk: whether a cell of that
    // material belongs to the strip of material strip.
    struct ConsiderSameDefault {
        static bool belongs(int cell, int strip) { return cell == strip; }
    };
    struct ConsiderSameRockOutline {
        static bool belongs(int cell, int strip) { return (cell == 2) == (strip == 2); }
    };
    struct ConsiderSameAll {
        static bool solid(int m) { return m == 1 || m == 2 || m == 3 || m == 6; }
        static bool belongs(int cell, int strip) { return cell == 5 || solid(cell) == solid(strip); }
    };
    // The single side with which a strip goes on one cell past its last cell
    // (pass 0 forward, 1 backward); 0 for a mask outside 1 to 15.
    static const int kStripEndForward[15];
    static const int kStripEndBackward[15];
    static int _stripEndSide(int lastMask, int pass);
    void _initLookupTables();
    // The edge masks of one cell under the policies; the outline mask copies
    // the smoothing mask in the two-policy form. Sides at the grid border are
    // never exposed.
    template <typename SmoothPolicy, typename CollisionPolicy>
    void _getGridEdgeValue(GridCell cell, int material, int columns, int rows, SmoothPolicy, CollisionPolicy,
                           uint8_t& smooth, uint8_t& outline, uint8_t& collision);
    template <typename SmoothPolicy, typename OutlinePolicy, typename CollisionPolicy>
    void _getGridEdgeValue(GridCell cell, int material, int columns, int rows, SmoothPolicy, OutlinePolicy,
                           CollisionPolicy, uint8_t& smooth, uint8_t& outline, uint8_t& collision);

    // Terrain collision grid and visual blocks.
    // Clean-up and edge masks of a visual block and the first column and row
    // of the next. The vectors are not used.
    void calculateCollisionForGrid(std::vector<Quendal::PositionTwoTextureColorVert>& fill,
                                   std::vector<Quendal::PositionTwoTextureColorVert>& edge, GridCell block);
    // from and to inclusive, limited to the grid.
    void _calculateCollisionGrid(GridCell from, GridCell to);
    // The clean-up of one empty or solid cell; true when the scan steps back.
    bool _cleanUpEmptyCell(const GridCell& cell, const GridCell& from, const GridCell& to);
    bool _cleanUpSolidCell(const GridCell& cell);
    void _setEdgeMasks(const GridCell& cell);
    // Offers the segment a-b to an edge cell; a cell already holding one keeps
    // whichever passes nearer its centre through the segment's middle. The
    // third point is not read.
    void _considerOutlineForCollision(const GridCell& cell, const Quendal::Vector2& a, const Quendal::Vector2& b,
                                      const Quendal::Vector2&, uint8_t material);
    void _calculateClosestEdgeCellsForVisBlock(GridCell block);
    // Ring searches for the nearest cell of a material or collision status;
    // the cell itself when none lies within the radius.
    GridCell _getClosestGridCell(const GridCell& cell, int radius, int material);
    GridCell _getClosestGridCellFromColStatus(const GridCell& cell, int radius, CollisionStatus status);
    // Flags the visual block of a changed cell and the neighbouring blocks its
    // outline may reach.
    void _flagCellForRedraw(GridCell cell);

    // Particle collisions and fluid reactions.
    void _resolveParticleCollisions();
    void _resolveObjectCollisions();
    // Fluid contact handlers; records is a std::vector<Fluids::FluidCollisionRecord>*.
    void _fluidCollisionCallback_WaterVsBlackOoze(void* records);
    void _fluidCollisionCallback_BlackOozeVsBlackOoze(void* records);
    bool _particleLeftLevel(int fluid, int index);
    void _collideParticleWithTerrain(int fluid, int index, const GridCell& cell);
    void _particleInAlgae(int fluid, int index, const GridCell& cell);
    // Null when the particle was set back onto its trail instead.
    const MaterialInfo* _findEdgeFromTrail(int fluid, int index, const MaterialInfo& own);
    void _collideWithSegment(int fluid, int index, const MaterialInfo& edge);
    void _reactWithTerrain(int fluid, int index, const GridCell& cell, const MaterialInfo& own);
    // Particles objects took in during one step, removed together at its end.
    std::vector<ParticleDescription> mObjectCollisionRemovals;
    // A live particle of the level's fluids (false for a bad or dead handle).
    bool _isLiveParticle(const ParticleDescription& d) const;
    // Radius and power of the explosion of two ooze pools of that many
    // particles in all.
    static void _mixExplosionStrength(unsigned particles, float& radius, float& power);

    // Fluid pools, material blocks and explosions, as the reactions use them.
    unsigned changePoolTemperature(const ParticleDescription& seed, TempChange change, float hScale,
                                   bool limitByTemperature);
    unsigned _killFluidPool(const ParticleDescription& seed, float hScale);
    int changeMaterialPoolTemperature(const GridCell& cell, TempChange change);
    void _goExplosion(const Quendal::Vector2& position, float radius, float power, Bomb* bomb, bool explodePipes,
                      bool destroySpouts);

private:
    bool _terrainImageUsable(const Quendal::Texture* texture, const std::vector<Quendal::Color>* pixels);
    bool _readTerrainCodes(const Quendal::Texture& texture, const std::vector<Quendal::Color>& pixels, int columns,
                           int rows, int cropX, std::vector<uint8_t>& codes);
    void _buildGrids(int columns, int rows);
    void _applyTerrainCode(int code, const GridCell& cell, const Quendal::Vector2& centre);
    void _allocateMeshScratch();
    void _loadDotTextures();
    void _requestSounds();
    void _deleteLevel();
    void _failLoad(const char* reason);
    void _readRegion(_xmlNode* node);
    void _readObject(_xmlNode* node);
    void _applyRegionVelocities();

    void _updateObjects(float dt);
    void _removeDeadObjects(std::vector<int>& deadPositions);
    void _updateEffectParticles(float dt);

    // Set while the terrain step waits for the image's pixels.
    bool mWaitingForTerrain;
};

}  // namespace Tovik
