#pragma once

#include "Containers/SharedPtr.h"
#include "Math/AABB.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"
#include "World/GridCell.h"
#include "World/LevelFileModel.h"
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
class ParticleEmitter;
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

// Fluid pools: the fluid a pool turns into, and the particle set it is searched in.
namespace TK {
enum FluidType : int;
}  // namespace TK
namespace Quendal {
class FluidParticleSet;
}  // namespace Quendal

// World drawing: the batch and the backdrop's UV rectangle.
namespace Quendal {
class Sprite;
class SpriteBatch;
struct Rect;
}  // namespace Quendal

// Floater collisions: the point masses of a floater.
namespace Quendal {
struct Particle;
}  // namespace Quendal

namespace Tovik {

class Bomb;
class Door;
class EvilObject;
class Fluids;
class GameState;
class Grid;
class IcyHot;
class InteractiveObject;
class Portal;
class Pipe;
class PuffkinVacuum;
class Spout;
class StarSeed;
class Switch;
class WaterBalloon;
class AlgaeHider;
class WorldCharacter;
template <typename T>
class IndexGrid;
// Object event wiring: the kinds the object records name.
class Collectible;
class FluidConverter;
class TemperatureRay;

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
    // Where the play screens land and focus on the character: the first goal,
    // (-1, -1) in a level without one.
    Quendal::Vector2 getPortalPosition();
    // Every goal's beam goes out, as when the villain's beam has taken over.
    void hideBeamSprite();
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

    // One object of a loaded level, made as the loader makes each object of
    // the level file: the kind its "Type" names (a plain object without one)
    // with the world's callbacks for that kind; a goal's doors become level
    // objects of their own, as the load makes them. The object and its doors
    // join the object list and read their definitions (at once: reads
    // complete inside the call). Links are the caller's. Null, with the object
    // gone again, when its definition fails. The level editor makes its new
    // objects and copies here.
    struct NewObject {
        std::string name;
        std::string file;
        Quendal::Vector2 position;
        float angle = 0.0f;  // radians
        Quendal::PropertyList properties;
    };
    InteractiveObject* addObject(const NewObject& spec);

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
    // What the texture numbers just past mParticleTextures draw.
    static const int kExtraParticleTextureCount = 8;
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mExtraParticleTextures;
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
    // What the level editor must not lose: in editor mode, the file's objects
    // that made no object, as read; and whether the object file was there
    // but could not be read or parsed (a missing one is a new level's).
    std::vector<LevelFileModel::KeptObject> mUnloadedObjects;
    bool mLevelFileUnreadable = false;
    // The goals of the object file whose definition did not load, while the
    // level loads: each after goalsBefore of mGoals, with the doors its file
    // gives it, and in editor mode its entry of mUnloadedObjects (-1: none).
    // Its doors keep their numbers (_createGoalDoors).
    struct UnreadGoal {
        size_t goalsBefore = 0;
        int doors = 0;
        int kept = -1;
    };
    std::vector<UnreadGoal> mUnreadGoals;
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
    // Owned; the smoke of the evil portal door, made only in the villain story.
    Quendal::ParticleEmitter* mPortalDoorEmitter;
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
    // Registers the contact handlers below with the level's new fluids:
    // water and steam against black ooze, and black ooze against itself.
    void _setupFluidCollisions();
    // Fluid contact handlers; records is a std::vector<Fluids::FluidCollisionRecord>*.
    void _fluidCollisionCallback_WaterVsBlackOoze(void* records);
    void _fluidCollisionCallback_BlackOozeVsBlackOoze(void* records);
    bool _particleLeftLevel(int fluid, int index);
    // A particle whose motion this step ran into terrain on its way is set on
    // the terrain's outline where it first met it; true when it was.
    bool _stopAtTerrainOnPath(int fluid, int index, const Quendal::Vector2& from, const Quendal::Vector2& to);
    void _collideParticleWithTerrain(int fluid, int index, const GridCell& cell);
    void _particleInAlgae(int fluid, int index, const GridCell& cell);
    // Null when the particle was set back onto its trail instead.
    const MaterialInfo* _findEdgeFromTrail(int fluid, int index, const MaterialInfo& own);
    void _collideWithSegment(int fluid, int index, const MaterialInfo& edge);
    void _keepOutOfSolid(int fluid, int index, const Quendal::Vector2& enteredAt, const Quendal::Vector2& cameFrom);
    void _moveToNearestEmptyCell(int fluid, int index);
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


    // Fluid pools. A pool is the set of slots of one fluid reachable from a
    // seed particle through chains of close neighbours; it lives for one
    // operation. Every pool operation answers 0, changing nothing, for a bad
    // or dead seed.
    enum PoolParticleMovement {
        PPM_RANDOM = 0,
        PPM_OUTWARD = 1,
        PPM_INWARD = 2,
        PPM_OUTWARD_TURNED_CW = 3,   // outward, turned 60 degrees clockwise
        PPM_OUTWARD_TURNED_CCW = 4,  // outward, turned 60 degrees counter-clockwise
        PPM_LAST_STEP = 5,           // as the fluid particle moved in its last step
        PPM_AT_REST = 6,             // and any other value
    };
    // Search policies: whether a reached particle joins and is searched onward
    // (any; freezing: at most -TK::TEMP_THRESHOLD; boiling: at least +).
    struct ConsiderPoolAny {};
    struct ConsiderPoolFreezing {};
    struct ConsiderPoolBoiling {};
    unsigned removePool(const ParticleDescription& seed, float hScale);
    // Only black ooze is a target; any other fluid changes nothing.
    unsigned changePoolType(const ParticleDescription& seed, TK::FluidType fluid);
    void _convertPoolToFluidType(const ParticleDescription& seed, std::set<unsigned>& pool, TK::FluidType fluid);
    void _addParticlesOverPool(const ParticleDescription& seed, const std::set<unsigned>& pool, int firstTexture,
                               int lastTexture, float chance, PoolParticleMovement movement, float speed,
                               float lifeMin, float lifeMax, float spinMin, float spinMax, float sizeMin,
                               float sizeMax, float endSizeMin, float endSizeMax);
    // Only dirt is a target; any other material changes nothing.
    unsigned changePoolToMaterial(const ParticleDescription& seed, const TK::MaterialType& material, float hScale);
    // Adds d and, depth first in slot order, every particle it reaches that
    // the policy lets in. A particle lying on a matter beam between two
    // neighbours is removed from the fluid on the way.
    template <typename Policy>
    void _addParticleAndNeighbors(const ParticleDescription& d, float hScale, std::set<unsigned>& pool,
                                  Quendal::FluidParticleSet* set, Policy policy);
    void _beginPoolSearch(const std::set<unsigned>& pool, const Quendal::FluidParticleSet& set);
    void _gatherPoolCandidates(const Quendal::Vector2& position, float range, int fluid, size_t firstWord);
    // True with the beam radius when object is a matter beam, the one kind of
    // object that separates fluid.
    bool _matterBeamRadius(const InteractiveObject* object, float& radius) const;
    // Whether a matter beam lies between the visited particle at a and slot
    // g; g is then set aside for the end of the visit, or removed when it
    // lies on the beam.
    bool _poolPairSplitByBeam(const ParticleDescription& d, const Quendal::Vector2& a, int g);
    void _setPoolTemperature(const ParticleDescription& seed, const std::set<unsigned>& pool, float temperature);
    void _freezePool(const ParticleDescription& seed, const std::set<unsigned>& pool);
    // Work arrays of the pool search, kept between searches so that a search
    // allocates nothing but its pool. The search never scans a whole fluid per
    // particle: it asks the fluid's neighbour grid for the particles around
    // the one it visits, and scans in full only the few the grid does not list
    // where they now lie (new particles, and those that moved cells since the
    // last step kept the grid).
    struct PoolSearchScratch {
        int depth = 0;
        float maxStep = 0.0f;      // the longest last-step move of the particles found through the grid
        int words = 0;             // 64-bit words of one candidate set
        bool matterBeams = false;  // some object could separate particles
        std::vector<uint8_t> flags;   // per slot: in the pool, stray, refused by the policy
        std::vector<float> steps;     // per slot: the length of its last step
        std::vector<int> strays;      // slots not listed in the grid cell they lie in, or moving fast
        std::vector<uint64_t> candidates;  // one bit set of slots per open visit
        std::vector<int> deferred;         // one run per open visit
    };
    PoolSearchScratch mPoolSearch;

    // Material blocks: the 4-connected cells of one material around a cell.
    // Every block operation answers 0, changing nothing, for a cell outside
    // the grid.
    int changeMaterialToPoolType(const GridCell& cell, TK::MaterialType material, TK::FluidType fluid);
    int changeMaterialToDifferentMaterialType(const GridCell& cell, TK::MaterialType from, TK::MaterialType to);
    // The starting cell joins whatever its material.
    void _findMaterialPool(const GridCell& cell, TK::MaterialType material, std::set<GridCell>& block);
    // Empty cells whose centres lie strictly within radius of position take
    // the material; solid cells keep theirs.
    void createAreaOfMaterialAtPosition(const Quendal::Vector2& position, TK::MaterialType material, float radius);
    bool _isCellInGrid(const GridCell& cell) const;
    void _addMeltEffects(const Quendal::Vector2& centre);

    // Explosions and raycasts.
    struct RaycastResults {
        InteractiveObject* object = nullptr;  // null for a terrain hit or none
        int material = 0;                     // the terrain cell's, 0 otherwise
        GridCell cell;                        // written by terrain hits only
        Quendal::Vector2 point;
        Quendal::Vector2 normal;  // written by object hits only
        float distance = 0.0f;    // |to - from| + 0.01 without a hit
    };
    // Handed to a ray filter; setting reject lets the ray pass the object.
    struct RaycastFilterParameters {
        InteractiveObject* object;
        bool reject;
    };
    // Handed to mExplosionCallback for every explosion; exploded is always true.
    struct ExplosionCallbackParameters {
        bool exploded;
    };
    // The first object or solid cell the segment meets. Terrain is tested
    // only up to the nearest object crossing; cells whose centres lie closer
    // than radius to from are passed (a ray may start inside terrain).
    bool raycast(const Quendal::Vector2& from, const Quendal::Vector2& to, float radius,
                 Quendal::SharedPtr<Quendal::Callback> filter, std::vector<TK::MaterialType>& passMaterials,
                 RaycastResults& results, bool matterShapeTest);
    // Removes the pool and explodes at its centre, harder the larger it was.
    unsigned explodePool(const ParticleDescription& seed, float hScale);
    void goExplosion(const Quendal::Vector2& position, float radius, float power, bool explodePipes,
                     bool destroySpouts);
    // Pushes every fluid particle within radius away from position.
    void _applyBombForce(const Quendal::Vector2& position, float radius, float power);
    void _addBlastParticles(const Quendal::Vector2& position);
    // Only flags objects and calls their operations: never adds to or removes
    // from mObjects, so it may run while the frame update walks that list.
    void _explodeObjects(const Quendal::Vector2& position, float radius, const Bomb* bomb, bool explodePipes,
                         bool destroySpouts);
    void _explodePipeEnds(Pipe& pipe, const Quendal::Vector2& position, float radius);

    // Element counts and the one-time achievement. A source the player can
    // use at will, or one that never runs dry, counts 999.
    int coolingElementCount();
    int heatingElementCount();
    int sludgingElementCount();
    int wateringElementCount();
    void checkOneTimeAchievements();
    // The values of one qualifying temperature ray and of one spout of the
    // wanted fluid temperature.
    static int _rayValueActiveFirst(bool active, bool touchBeam);
    static int _rayValueTouchFirst(bool active, bool touchBeam);
    static int _spoutElementValue(int spoutType, bool queueEmpty, int frontFluid, bool infiniteParticles);
    // Live black ooze particles whose temperature has that sign (1 or -1).
    int _oozeCountWithTemperatureSign(int sign);
    // The temperature rays of one temperature type, each valued by one of
    // the two rules; a ray the player works by touch is interactive.
    int _rayElementSum(int temperatureType, bool touchFirst);

    // Level object file, object creation and the end of the load.
    // The level object a kind pointer points at. Every kind of level object
    // derives from InteractiveObject and from nothing else, so the two
    // pointers hold the same address; the world and the game state reach the
    // base of a kind they know only by name this way.
    template <typename Kind>
    static InteractiveObject* _objectOf(Kind* kind) {
        return static_cast<InteractiveObject*>(static_cast<void*>(kind));
    }
    // The connections the object file names, by object name; each list is
    // in ascending order of its first name, entries of one name in file order.
    struct LevelConnections {
        std::multimap<std::string, std::pair<std::string, float>> spouts;  // spout -> output spout, share
        std::multimap<std::string, std::string> switches;    // switch -> object it drives
        std::multimap<std::string, std::string> converters;  // object -> converter in front of it
        std::multimap<std::string, std::string> fans;        // fan -> drain spout
        std::multimap<std::string, std::string> balloons;    // balloon -> spout it hangs on
        std::multimap<std::string, std::string> generators;  // spout -> generator feeding it
        std::multimap<std::string, std::string> doors;       // door -> generator opening it
    };
    // Door names of goals with these door counts, in goal order; entry j of a
    // goal names its door j.
    static std::vector<std::vector<std::string>> _goalDoorNames(const std::vector<int>& doorCounts);
    // Goal objects (WorldGoalObjects.cpp): the callbacks of fans and balloon
    // vacuums, the goals' doors made level objects, and the links of fans to
    // drains, spouts to generators and generators to doors.
    void _installGoalObjectCallbacks(InteractiveObject* object);
    void _createGoalDoors();
    void _linkGoalObjects();
    // The evil object's name from the catalogue for the current level, "" when
    // none; sets the current evil agent's index and name.
    std::string _pickEvilObjectName();
    void trackObjectLoaded(void* parameters);
    void _layTrack(Pipe& track);
    void _setupObjectParents();
    InteractiveObject* _parentByName(InteractiveObject* child) const;
    bool _parentChainReturns(InteractiveObject* child) const;
    void _fillMaterialGridUsingObjectShape(InteractiveObject* object, TK::MaterialType material, bool overwrite);
    // Objects by their file names while the level loads; emptied when the
    // object file is done (objects may die during play).
    std::map<std::string, InteractiveObject*> mObjectNames;
    LevelConnections mConnections;
    // Objects the object file made so far: the name of an unnamed one.
    int mObjectsCreated = 0;
    // Object definitions that failed to load in this world.
    int mFailedObjectLoads = 0;
    // Automatic tracks this load made so far: the next one's number. Counted
    // per load, so a level's tracks take the same names on every load and a
    // group file that holds one finds it again.
    int mAutoTrackCount = 0;

    // Object event wiring. The records the objects hand to the handlers.
    struct SpoutStateChange {
        Spout* spout;
        int event;                  // 1: a particle was emitted
        Quendal::Vector2 position;  // the mouth, world units
        int fluidType;              // TK::FluidType, -1 none
        float temperature;
        bool mute;                  // the spout's "Mute"
        FluidConverter* converter;  // feeding the spout's output, null when none
        bool hasVacuum;
    };
    struct StarSeedStateChange {
        StarSeed* seed;
        int state;  // 4 filled, 5 dead, anything else a partial report
        Quendal::Vector2 position;
        bool particle;
        float radius;
        float power;
        bool cutsRock;
        Quendal::Vector2 secondPosition;
        int allowedFluid;  // TK::FluidType; picks the filled sound
        int gnomeType;
    };
    struct BombStateChange {
        Bomb* bomb;
        int state;  // 2 fuse lit, 3 explodes
        Quendal::Vector2 position;
        float radius;
        float power;
    };
    struct SwitchStateChange {
        Switch* switchObject;
        int state;  // 0 on, 1 off
    };
    struct CollectibleCollected {
        Collectible* collectible;
    };
    struct IcyHotStateChange {
        int state;  // 1: a steam particle was taken in
        Quendal::Vector2 position;
    };
    struct WaterBalloonCallbackParameters {
        WaterBalloon* balloon;
        int reason;
        std::vector<int> fluidTypes;  // one per particle the balloon holds
    };
    // An object's suction or blowing switched on or off.
    struct FanStateChange {
        InteractiveObject* object;
        int soundIndex;
        bool on;
    };
    struct TemperatureRayStateChange {
        TemperatureRay* ray;
        int soundIndex;
        bool on;
    };
    struct PuffkinVacuumImpact {
        PuffkinVacuum* vacuum;
        InteractiveObject* object;
    };
    // What mCollectedCallback receives.
    struct CollectedCallbackParameters {
        std::string collectibleId;
        Quendal::Vector2 position;
        Quendal::Vector2 spriteSize;
        Quendal::Color color;
    };
    void _spoutStateChangeCallback(void* parameters);
    void _starSeedStateChangeCallback(void* parameters);
    void _bombStateChangeCallback(void* parameters);
    void _switchStateChangeCallback(void* parameters);
    void _collectibleCollected(void* parameters);
    void _icyHotStateChangeCallback(void* parameters);
    void _waterBalloonCallback(void* parameters);
    void _algaeHiderCallback(void* parameters);
    void _fanCallback(void* parameters);
    // Reads InteractiveObject::VacuumRunningParameters, whose second field
    // is the mode: 1 sucking, 0 blowing.
    void _fanParticleCallback(void* parameters);
    void _temperatureRayStateChangeCallback(void* parameters);
    void _puffkinVacuumCallback(void* parameters);
    // Silences the level; the play screen calls it when it pauses its sounds.
    void stopSounds();
    // Fluid type -1 stands for any of the three.
    bool canProduce(int fluidType);
    bool hasSpoutFluidType(int fluidType);
    bool _someSpoutHasFluid(int fluidType) const;
    void _addConverterPuff(FluidConverter& converter);
    // Object links from mConnections (WorldLinks.cpp): the spout links while
    // the goals are known, the other links once the characters stand; and
    // the fluid books of a spout that has loaded.
    void _linkSpoutConnections();
    void _linkConnections();
    void _noteSpoutSupply(Spout& spout);
    // The callbacks of its kind that a new object reports through.
    void _installObjectCallbacks(InteractiveObject& object);
    int _spoutElementSum(int fluidTemperature);

    // Terrain meshing (WorldMeshing.cpp). Each visual block is meshed per
    // drawn material (1 dirt, 2 rock, 3 ice) into one fill strip and one
    // outline band, uploaded into the block's buffers of that material.
    enum StripOutputs {
        SO_TRIANGLES = 1,  // smoothing triangles into the fill vector
        SO_OUTLINE = 2,    // the outline band into the edge vector
        SO_COLLISION = 4,  // collision segments into the cells
    };
    void rebuildPolygonsForGrid();
    // Every visual block, with these materials.
    void createPolygonsForGrid(const std::vector<TK::MaterialType>& materials);
    // The flagged visual blocks; the flags are left for the next frame to clear.
    void createPolygonsForGrid();
    void createPolygonsForGrid(std::vector<Quendal::PositionTwoTextureColorVert>& fill,
                               std::vector<Quendal::PositionTwoTextureColorVert>& edge, GridCell block,
                               TK::MaterialType material);
    // The collision walk of a visual block: segments only.
    void createCollisionForGrid(std::vector<Quendal::PositionTwoTextureColorVert>& fill,
                                std::vector<Quendal::PositionTwoTextureColorVert>& edge, GridCell block);
    void _findLargestQuadFromStartingGridCell(IndexGrid<int>& marks, GridCell start, int startIndex, int material,
                                              int& width, int& height, int endX, int endY);
    bool _searchRightWithHeight(IndexGrid<int>& marks, GridCell start, int startIndex, int material, int height,
                                int& width, int endX);
    bool _searchDownWithWidth(IndexGrid<int>& marks, GridCell start, int startIndex, int material, int width,
                              int& height, int endY);
    void _createPolyWithGridCells(TK::MaterialType material, const Quendal::SharedPtr<Quendal::Texture>& fillTexture,
                                  std::vector<Quendal::PositionTwoTextureColorVert>& fill, GridCell topLeft,
                                  GridCell bottomRight);
    // outputs: StripOutputs bits; span -1 takes the material's mSmoothingSpan.
    template <typename Policy>
    void _processSmoothingStrips(GridCell from, GridCell to, int material, Policy policy, EdgeTypeFlag flag,
                                 std::vector<Quendal::PositionTwoTextureColorVert>& fill,
                                 std::vector<Quendal::PositionTwoTextureColorVert>& edge, int outputs, int span);
    template <typename Policy>
    void _walkStrip(GridCell start, GridCell from, GridCell to, int material, Policy policy, EdgeTypeFlag flag,
                    std::vector<Quendal::PositionTwoTextureColorVert>& fill,
                    std::vector<Quendal::PositionTwoTextureColorVert>& edge, int outputs, int span);
    void _addSmoothingTriangle(const Quendal::SharedPtr<Quendal::Texture>& fillTexture,
                               std::vector<Quendal::PositionTwoTextureColorVert>& fill, const Quendal::Vector2& origin,
                               const Quendal::Vector2& a, const Quendal::Vector2& b, const Quendal::Vector2& c,
                               unsigned colour, const Quendal::Vector2& rockOffset, TK::MaterialType material);
    struct StripView;
    void _shapeStrip(const StripView& strip, int material, std::vector<Quendal::PositionTwoTextureColorVert>& fill,
                     std::vector<Quendal::PositionTwoTextureColorVert>& edge, int outputs, int span);
    int _forwardRun(const StripView& strip, int k, int side, int span) const;
    int _backwardRun(const StripView& strip, int k, int side, int span) const;
    void _offerCollisionSegment(const StripNode& from, const StripNode& to, const Quendal::Vector2& a,
                                const Quendal::Vector2& b);
    void _addOutlineBand(const Quendal::Vector2* points, int count, int material,
                         std::vector<Quendal::PositionTwoTextureColorVert>& edge);
    void _rebuildVisBlocks(const std::vector<TK::MaterialType>& materials, bool flaggedOnly);
    void _resetBlockCollisionStatus(const GridCell& block);
    void _uploadBlockMesh(IndexGrid<std::map<int, VBOData>>& buffers, const GridCell& block, int material,
                          const std::vector<Quendal::PositionTwoTextureColorVert>& verts, int capacity);
    // Marks of mCollisionGrid equal to mMeshMarkStamp are set; a new stamp
    // clears them all.
    void _clearMeshMarks();
    int mMeshMarkStamp = 0;
    // What the vertices of one material's mesh share: the turn of its rock
    // coordinate and the rock target's size and UV range.
    struct MeshTexCoords {
        float cosA = 1.0f;
        float sinA = 0.0f;
        float rockWidth = 1.0f;
        float rockHeight = 1.0f;
        Quendal::Vector2 rockRange;
    };
    MeshTexCoords mMeshTexCoords;
    void _prepareMeshTexCoords(int material);
    Quendal::Vector2 _rockTexCoord(const Quendal::Vector2& p, const Quendal::Vector2& origin,
                                   const Quendal::Vector2& rockOffset) const;
    void _setFillVertex(Quendal::PositionTwoTextureColorVert& v, const Quendal::Vector2& p,
                        const Quendal::Texture* fillTexture, const Quendal::Vector2& origin, unsigned colour,
                        const Quendal::Vector2& rockOffset, int material) const;
    // Side of the rock target for that many cells: the power of two at least
    // 4 x cells, at least 2, at most 1024.
    static unsigned _rockTargetSize(int cells);

    // World drawing and render targets (WorldDraw.cpp).
    enum DrawParts {
        DP_TERRAIN = 1,
        DP_FLUID = 2,
        DP_OBJECTS = 4,  // object backgrounds, objects and characters
    };
    // The caller has started the batch and set the camera projection; on
    // return the batch is started again, the depth test is off and the
    // caller's modelview is back.
    void draw(Quendal::SpriteBatch* batch, Quendal::Vector2 cameraPos, Quendal::Vector2 cameraSize, int partMask);
    void _renderRockRTT();
    void _drawGrid(Quendal::SpriteBatch* batch, const Quendal::Vector2& cameraPos, const Quendal::Vector2& cameraSize);
    // Blocks from firstBlock to lastBlock, both included.
    void _drawGridMaterialOutline(int material, GridCell& firstBlock, GridCell& lastBlock, bool setupTextures);
    void _drawGridMaterialFill(int material, GridCell& firstBlock, GridCell& lastBlock, bool setupTextures);
    void _drawGridSprites(Quendal::SpriteBatch* batch);
    // The fluid's background callback; params is a Fluids::DrawBackgroundParameters*.
    void _drawWaterBG(void* params);
    void _drawFluidRefractionColor(void*);
    void _drawFluidRefractionAlpha(void*);
    void _initializeMaterialVBOs();
    void _setupRenderTextureBuffer();
    void _cleanupVboVao();
    // After the GL context was lost: new buffers, targets and meshes. The old
    // names are forgotten, not deleted.
    void recreateGraphicsContext();
    // Hands the fluid the three drawing callbacks; draw does it for a fluid
    // that has none.
    void _attachFluidDrawing();
    VBOData _createTerrainBuffer(int capacity);
    // The buffer's vertex array object where the driver has them; else the
    // buffer is bound and its four arrays described, and unbinding disables
    // them again.
    void _bindTerrainBuffer(const VBOData& data);
    void _unbindTerrainBuffer(const VBOData& data);
    void _drawBlockBuffers(IndexGrid<std::map<int, VBOData>>& buffers, int material, const GridCell& firstBlock,
                           const GridCell& lastBlock, int capacity, bool fill, bool setupTextures);
    void _setupOutlineTextures(int material);
    void _setupFillTextures(int material, bool setupTextures);
    void _drawParticleLayer(Quendal::SpriteBatch* batch, Quendal::ParticleSet* particles,
                            Quendal::RibbonParticleSet<10>* ribbons, int layer);
    Quendal::Rect _backdropUVRect(const Quendal::Texture& texture, const Quendal::Vector2& cameraPos,
                                  const Quendal::Vector2& cameraSize) const;
    static void _screenTargetSize(unsigned& width, unsigned& height);
    // The glow of a coal dot at that phase of its glow.
    static Quendal::Color coalGlowColor(float phase);
    Quendal::SharedPtr<Quendal::Texture> mCoalGlowTexture;

    // Ambient effects and looping sounds. The effects and the looping sounds
    // run once per step (after the effect particles have moved), the wind
    // streaks and the ice glints once per display frame.
    void _updateAmbientEffects(float dt);
    void _updateLoopingSounds(float dt);
    void _updateWindRibbons(float dt);
    void _updateIceGlints(float dt);
    void _updateAlgaeDots(float dt);
    void _updateCoalDots(float dt);
    void _addIcyHotEffects();
    void _updateCollectedBurst();
    void _addBombSparks();
    void _addSwitchSparks();
    void _updateSwitchFlashes(float dt);
    void _addSwitchFlash(const Quendal::Vector2& position);
    // A coal dot's colour at a glow phase of 0 to 2.5 s, along mCoalGlowColors.
    Quendal::Color _coalGlowGradient(float phase) const;
    // Plays a stopped sound at volume 1 and resumes a paused one; nothing for
    // an empty sound or one that plays.
    static void _keepPlaying(const Quendal::SharedPtr<Quendal::SoundEffectInstance>& sound);
    static void _pauseIfPlaying(const Quendal::SharedPtr<Quendal::SoundEffectInstance>& sound);
    // A hold time runs down by dt; its sound plays while time is left.
    static void _holdSound(float& holdTime, const Quendal::SharedPtr<Quendal::SoundEffectInstance>& sound, float dt);

    // Star seeds, switches, bombs, collectibles and algae hiders
    // (WorldStarSeeds.cpp, WorldSwitches.cpp): the callbacks each gets when it
    // is made, the switches' links to the objects they drive, what the load
    // digs or grows around them, and the finger the sludge gnomes watch.
    void _installStarAndSwitchCallbacks(InteractiveObject* object);
    void _linkSwitches();
    // A flip switch sits in a hollow in front of it; a momentary one gets none.
    void _digSwitchHollow(Switch* switchObject);
    void _addAlgaeHiderAlgaeDots(AlgaeHider* hider);
    // Downs and moves are tracked by every seed, ups end the tracking.
    void _trackFingerOnStars(const TouchEvent& e);

    // Rays that keep undoing each other would re-check for ever; after this
    // many passes the frame goes on with the rays as they are.
    static const int kMaxRayRecheckPasses = 32;

    // The villain story's portal door: the door of the first goal that has
    // doors, its sprites and smoke position (null, null, (0, 0) without one),
    // and the door sprite's event callback.
    Quendal::Sprite* getPortalDoorSprite();
    Quendal::Sprite* getPurpleSmokeSprite();
    Quendal::Vector2 showSmoke();
    void _portalDoorAnimCallback(void* parameters);
    Door* _firstPortalDoor();
    // The door's smoke emitter, made when a villain-story level loads, and
    // the door sprite's callback.
    void _setupPortalDoorEmitter();
    // The floater stages of the object collisions: floaters against the level
    // and its terrain, then against the other objects and each other.
    void _resolveFloaterCollisions();
    void _collideFloaterWithTerrain(InteractiveObject* floater, Quendal::ParticleSet& points);
    // True when the floater left the level (and died where that kills it).
    bool _floaterLeftLevel(InteractiveObject* floater);
    // True when the point ended against an edge (the caller refreshes the shape).
    bool _collideFloaterPoint(InteractiveObject* floater, Quendal::Particle& q, bool& touchedCoal);
    bool _collideFloaterPointWithEdge(Quendal::Particle& q, const MaterialInfo& edge);
    // Writes a temporary edge into an algae cell, facing the floater.
    void _setAlgaeEdge(MaterialInfo& cell, const GridCell& where, const Quendal::Vector2& floaterPosition);
    void _pushFloaterOffTerrainCorners(InteractiveObject* floater, Quendal::ParticleSet& points);
    void _pushFloaterOffPoint(InteractiveObject* floater, Quendal::ParticleSet& points, const Quendal::Vector2& t);
    void _handleFloaterVsObjectCollision(InteractiveObject* floater, InteractiveObject* object);
    void _handleFloaterVsFloaterCollision(InteractiveObject* a, InteractiveObject* b);
    // False when the handler must end (the balloon popped).
    bool _floaterPointsInsideObject(InteractiveObject* floater, Quendal::ParticleSet& points,
                                    InteractiveObject* object);
    bool _objectCornersInsideFloater(InteractiveObject* floater, Quendal::ParticleSet& points,
                                     InteractiveObject* object);
    // The outward normal at a vertex of one of an object's world polygons.
    static Quendal::Vector2 _shapePointNormal(const InteractiveObject& object, unsigned shape, unsigned point);

private:
    bool _terrainImageUsable(const Quendal::Texture* texture, const std::vector<Quendal::Color>* pixels);
    void _readTerrainCodes(const Quendal::Texture& texture, const std::vector<Quendal::Color>& pixels, int columns,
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
    void _keepUnloadedObject(_xmlNode* node, const std::string& name, const Quendal::PropertyList& properties);
    void _applyRegionVelocities();
    // Level object file and object creation.
    std::string _adjustedObjectFile(const std::string& file, int kind) const;
    void _recordConnections(const std::string& name, int kind, const Quendal::PropertyList& properties);
    // Counts the load, names and enters the object, then starts its init; the
    // name table takes it only once its init has not failed.
    void _registerObject(InteractiveObject* object, const std::string& name, const std::string& file,
                         const Quendal::PropertyList& properties);
    // The object of a kind, named, with the world's callbacks and its place
    // among the goals or stars: the part of an object's making that the load
    // and addObject share.
    InteractiveObject* _makeObject(const std::string& typeName, const std::string& name,
                                   const Quendal::Vector2& position, float radians);
    // A door file of the level's story.
    std::string _goalDoorFile() const;
    void _setStoryName();
    void _createEvilObject(const std::string& objectName);
    void _setupPortalDoorActor();
    void _setupStoryCharacters();
    void _digAroundLoadedObject(InteractiveObject* object);
    void _makeAutoTrack(InteractiveObject* object);
    void _loadParticleTextures();
    // Object event wiring: one effect particle with the common fields; the
    // slot, or -1 when the set is missing or full.
    int _addEffectParticle(Quendal::ParticleSet* set, const Quendal::Vector2& position,
                           const Quendal::Vector2& previous, float angle, float size, float life, float spin,
                           int texture);
    void _addStarRing(const Quendal::Vector2& position, int count, float radius);
    void _addDeadGnome(const StarSeedStateChange& record);
    void _playBalloonPopSounds(const WaterBalloonCallbackParameters& record, int& lastIndex);
    void _addBalloonBurst(const Quendal::Vector2& position, float spread);
    // Water balloons (WorldBalloons.cpp): the drip while one fills, giving a
    // popped one's contents back by its reason, and the spouts they hang on.
    void _addBalloonDrop(WaterBalloon& balloon);
    void _releaseBalloon(WaterBalloon& balloon, int reason);
    void _linkBalloons();
    // Temperature balls of one kind, for the element counts.
    int _temperatureBallCount(bool cold) const;

    void _drawCharacters(Quendal::SpriteBatch* batch, int layer);
    void _drawVillainInGoal(Quendal::SpriteBatch* batch);
    void _updateObjects(float dt);
    void _recheckTemperatureRays();
    void _updateTemperatureRays(float dt);

    // Temperature rays and icy-hots (WorldRays.cpp). The ray behind an object
    // of the ray's type number (only TemperatureRay carries it).
    static TemperatureRay* _rayOf(InteractiveObject* object);
    void _installRayCallbacks(InteractiveObject& object);
    // A cold icicle joins mIcyHots for its drips and haze.
    void _noteIcicle(InteractiveObject* object);
    // A touch on a matter ray's own beam is not the device's: true when the
    // ray must be passed for a touch at p (inside a beam shape, or outside
    // every shape and farther than slop from the device's).
    bool _matterBeamPassesTouch(InteractiveObject* object, const Quendal::Vector2& p, float slop);
    void _removeDeadObjects(std::vector<int>& deadPositions);
    void _updateEffectParticles(float dt);

    // Set while the terrain step waits for the image's pixels.
    bool mWaitingForTerrain;
    // A bad particle texture number is logged once per world.
    bool mReportedParticleTextures = false;
    // mParticleTextures followed by mExtraParticleTextures, for one draw.
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mDrawnParticleTextures;
};

}  // namespace Tovik
