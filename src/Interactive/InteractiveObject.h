#pragma once

#include "Containers/SharedPtr.h"
#include "Math/AABB.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "SceneGraph/Node.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <libxml/tree.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Quendal {
class FluidParticleSet;
struct Particle;
class SoundEffectInstance;
class Sprite;
class SpriteBatch;
}  // namespace Quendal

namespace Tovik {

class Fluids;
class World;
struct ParticleDescription;

// The base of every level object: a scene node with collision polygons,
// sprites and a property list, read from an object-definition file (".hs",
// root "InteractiveObject") and overridden key by key by the level's own
// properties. On its own it can fall, be dragged, hang from a pin, slide along
// a path, run a motor along that path or turn, keep a timer queue and pulse
// pump sprites; every kind of level object builds on that.
//
// The World owns the objects: it constructs one per level entry, sets mWorld,
// installs its callbacks and calls init. Per display frame it calls
// preUpdate, per fixed step update, per layer drawBackground and draw; it
// pushes fluid particles that lie inside a shape through particleHasCollided
// and deletes an object whose mDead is set at the end of the step, after
// telling every other object through notifyObjectDestroyed.
//
// Shapes are kept twice: as read (object space) and in world space, rebuilt
// from the node's world transform only when that transform moved (or on
// request). Both lists always have the same count and sizes. Polygons are
// closed implicitly; the outward normal of an edge a -> b is (-d.y, d.x) with
// d the unit direction, so files list points clockwise with y up.
//
// The members are public: the World, the editor and the kinds of object read
// them directly. Main thread only.
class InteractiveObject : public Quendal::Node {
public:
    // Object type numbers, fixed per class.
    enum ObjectType {
        OT_ALGAE_HIDER = 0,
        OT_PLAIN = 1,
        OT_BOMB = 2,
        OT_COLLECTIBLE = 3,
        OT_DOOR = 4,
        OT_FAN = 5,
        OT_FLOATER = 6,
        OT_FLUID_CONVERTER = 7,
        OT_GENERATOR = 8,
        OT_ICY_HOT = 9,
        OT_PORTAL = 10,
        OT_SPOUT = 11,
        OT_STAR_SEED = 12,
        OT_SWITCH = 13,
        OT_TEMPERATURE_BALL = 14,
        OT_TEMPERATURE_RAY = 15,
        OT_WATER_BALLOON = 16,
        OT_MIRROR = 17,
        OT_MIRROR_STOPPER = 18,
        OT_GRATE = 19,
        OT_PIPE = 20,
        OT_PUFFKIN_VACUUM = 21,
        OT_EVIL_OBJECT = 22,
        OT_NUM_TYPES = 23,
    };

    enum DrawLayer {
        DL_BACK = 0,
        DL_MID = 1,
        DL_FRONT = 2,
    };

    enum ConstraintType {
        CT_NONE = 0,
        CT_PATH = 1,
        CT_PIN = 2,
    };

    // What a switch does to a motor ("SwitchBehavior").
    enum SwitchBehavior {
        SB_NONE = 0,
        SB_PAUSE = 2,              // a held switch stops the motor
        SB_REVERSE_DIRECTION = 3,  // a held switch turns it backwards
        SB_GRAVITY = 4,            // a held switch lifts it, released it falls back
    };

    enum MoveEase {
        ME_LINEAR = 0,
        ME_IN = 1,
        ME_OUT = 2,
        ME_BOTH = 3,
    };

    // Results handed to the loaded callback.
    enum LoadResult {
        LR_LOADED = 1,
        LR_NOT_FOUND = 3,  // missing, unreadable or refused file name
        LR_BAD_FILE = 4,   // not XML, or another root
    };

    // Sound groups of the base object.
    static const int kMotorSoundGroup = 110;
    static const int kImpactSoundGroup = 111;

    struct SpriteInfo {
        Quendal::Sprite* sprite = nullptr;  // owned
        bool loaded = false;
        DrawLayer layer = DL_BACK;
    };

    struct TimerSetting {
        bool state = false;
        float time = 0.0f;  // seconds
    };

    // A node put between the object and one of its sprites so that the
    // sprite can pulse about an offset point.
    struct PumpInfo {
        Quendal::Node* node = nullptr;  // owned
    };

    // The loaded callback's record.
    struct LoadedCallbackParameters {
        int result;
        InteractiveObject* object;
    };

    // The record of a getDefaultProperties callback.
    struct DefaultPropertiesCallbackParameters {
        std::string path;
        Quendal::PropertyList properties;
    };

    // The vacuum-running callback's record.
    struct VacuumRunningParameters {
        InteractiveObject* object;
        int connected;
    };

    // One row of the level file's "Type" table.
    struct TypeInfo {
        const char* name;  // lower case; null for the plain object's row
        int type;
        bool active;
        bool interactive;
    };

    static const TypeInfo kTypeTable[OT_NUM_TYPES];

    // The type number of a level "Type" value, compared after lower-casing;
    // a missing ("") or unknown value is OT_PLAIN.
    static int objectTypeForName(const std::string& typeName);
    // The object a level entry of that Type makes, not yet initialised: the
    // caller sets mWorld and its callbacks, then calls init. A missing or
    // unknown Type makes a plain object.
    static InteractiveObject* createObjectForType(const std::string& typeName, const Quendal::Vector2& position,
                                                  float angle, const Quendal::Vector2& scale, Fluids* fluids);
    // "in" 1, "out" 2, "both" 3, anything else 0.
    static int strToMoveEase(const std::string& ease);

    // angle in radians.
    InteractiveObject(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale, bool active,
                      bool interactive);
    ~InteractiveObject() override;
    InteractiveObject(const InteractiveObject&) = delete;
    InteractiveObject& operator=(const InteractiveObject&) = delete;

    // Virtual operations the World, the editor and the kinds rely on.
    // Merges the list into mProperties and applies the base keys; every kind
    // calls it first.
    virtual void setProperties(const Quendal::PropertyList& properties);
    virtual void preUpdate(float dt);
    // The base step; every kind calls it first.
    virtual void update(float dt);
    virtual void drawBackground(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth);
    virtual void draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth);
    // A fluid particle lies inside shape shapeIndex; set absorbed to have the
    // World remove it. The base pushes it out and keeps it.
    virtual void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                     bool& absorbed);
    virtual void objectHasCollided(int shapeIndex, InteractiveObject* other);
    virtual void handleTouchDown(const Quendal::Vector2& position);
    virtual void handleTouchMoved(const Quendal::Vector2& position, const Quendal::Vector2& previous);
    virtual void handleTouchUp(const Quendal::Vector2& position);
    // The owned finger moved off the object: true keeps the touch here.
    virtual bool handleLostTouch();
    virtual float getTouchRadiusSlop();
    virtual bool shouldOccludeVacuums();
    virtual void notifyObjectDestroyed(InteractiveObject* object);
    virtual void _initFromXML(xmlDocPtr document, xmlNodePtr root);
    virtual void _initFinished();
    virtual void _spriteHasLoaded(Quendal::Sprite* sprite);
    virtual void _updateGlobalShape(bool force);
    // Pulls the object back onto its pin or path; the level editor calls it
    // after each move it makes.
    void _applyConstraints();

    // Loading. The loaded callback receives LoadedCallbackParameters once:
    // after the file and every sprite have loaded, or at once on a failure.
    void init(const std::string& objectFile, const Quendal::PropertyList& levelProperties,
              Quendal::SharedPtr<Quendal::Callback> loaded);
    void _initFileLoaded(void* parameters);
    // Numbers in level and object files have no use beyond this size, and
    // past it (or not finite) they overflow the conversions to grid cells,
    // counts and angles that the objects make from them.
    static constexpr float kLargestNumber = 1.0e6f;
    // Removes, with a logged error naming where, every key whose value is a
    // list of numbers holding one that is not finite or is larger than
    // kLargestNumber, so the reader of that key keeps its default.
    static void dropUnsafeNumbers(Quendal::PropertyList& properties, const std::string& where);
    // A position or number that may be used: finite and within kLargestNumber.
    static bool isSafeNumber(float value);
    static bool isSafePosition(const Quendal::Vector2& position);
    // False for a property text dropUnsafeNumbers would drop: a list of
    // numbers holding one that is not safe. Writers check with it, so that
    // they never write a value this loader refuses.
    static bool isSafeValue(const std::string& text);
    void addShape(const std::vector<Quendal::Vector2>& points);
    // A kind changes its own shapes only through these three, which keep the
    // vacuum zone the last shape: a body cleared, cut back or grown at run
    // time never leaves the zone's index on another polygon or past the end.
    // _addBodyShape puts the polygon before the zone and leaves its world copy
    // to the next _updateGlobalShape; _keepBodyShapes keeps the first count
    // body shapes and the zone; _clearShapes removes all, the zone included,
    // and with it the vacuum. Each may move the shapes' storage: a pointer
    // into mLocalShapes taken before the call is stale after it.
    void _addBodyShape(const std::vector<Quendal::Vector2>& points);
    void _keepBodyShapes(size_t count);
    void _clearShapes();
    size_t _bodyShapeCount() const;
    void addSprite(Quendal::Sprite* sprite, const Quendal::Vector2& offset, float angle, const Quendal::Vector2& size,
                   bool foreground, DrawLayer layer);
    void _spriteLoaded(void* parameters);
    void removeAllSprites();
    // The editor's request for a file's "DefaultProperties": callback gets a
    // DefaultPropertiesCallbackParameters; nothing for a bad file.
    static void getDefaultProperties(const std::string& objectFile, Quendal::SharedPtr<Quendal::Callback> callback);
    static void _gotDefaultProperties(void* parameters);

    // Shapes and geometric queries, all on the world shapes.
    void _transformVertices(const std::vector<Quendal::Vector2>& local, const Quendal::Vector2& position,
                            float angle, const Quendal::Vector2& scale, std::vector<Quendal::Vector2>& out) const;
    // After the local shapes were replaced.
    void updateShapes();
    // True with the first world shape holding p; false with shapeIndex -1.
    bool contains(const Quendal::Vector2& p, int& shapeIndex) const;
    // Winding number of p about the shape, inside when not 0.
    bool shapeContains(const Quendal::Vector2& p, int shape) const;
    // The distance to the nearest outline point, 1000 without any point.
    float getClosestPoint(const Quendal::Vector2& p, Quendal::Vector2& point, Quendal::Vector2& normal) const;
    float getClosestPointOnShape(const Quendal::Vector2& p, int shape, Quendal::Vector2& point,
                                 Quendal::Vector2& normal) const;
    float getClosestPointOnShape(const Quendal::Vector2& p, int shape, Quendal::Vector2& point,
                                 Quendal::Vector2& normal, int& edge) const;
    float getClosestPointOnShape(const Quendal::Vector2& p, int shape, Quendal::Vector2& point,
                                 Quendal::Vector2& normal, int& edge, float& t) const;
    // Edge edge runs from point edge to the next one (point 0 after the last).
    float getClosestPointOnEdge(const Quendal::Vector2& p, int shape, int edge, Quendal::Vector2& point,
                                Quendal::Vector2& normal, float& t) const;
    static float getClosestPointOnEdge(const Quendal::Vector2& p, const std::vector<Quendal::Vector2>& polygon,
                                       int edge, Quendal::Vector2& point, Quendal::Vector2& normal, float& t);
    // The nearest crossing of from -> to with any edge; false, distance
    // |to - from| and point = to when nothing is crossed.
    bool rayIntersect(const Quendal::Vector2& from, const Quendal::Vector2& to, float& distance,
                      Quendal::Vector2& point, Quendal::Vector2& normal, bool skipVacuumShape) const;
    // Current frame size x world scale of background sprite index, or of
    // foreground sprite index when index is past the background list; zero
    // for an index in neither.
    Quendal::Vector2 getSpriteWorldSizeAt(int index) const;
    // The base contact response: out to the surface, sliding on, bouncing off
    // with 5 % of the approach speed.
    void _handleCollision(Fluids* fluids, const ParticleDescription& particle, int shapeIndex);
    void debugDrawShape(unsigned shape, Quendal::SpriteBatch* batch, const Quendal::Color& color, float lineWidth);
    void debugDrawShapes(Quendal::SpriteBatch* batch, const Quendal::Color& color, float lineWidth);
    void debugDrawAABB(Quendal::SpriteBatch* batch, const Quendal::Color& color, float lineWidth);

    // Vacuum zones. The force law pulls a point towards the mouth (pushes
    // when blowing) and damps its sideways motion; one law for fluid slots
    // and for floater points.
    void _buildVaccuum();
    void _updateVacuum();
    void applyVacuumForce(Quendal::FluidParticleSet& set, int index);
    void applyVacuumForce(Quendal::Particle& point);
    // Parameters: World::RaycastFilterParameters.
    void vacuumRaycastFilterCallback(void* parameters);
    // Vacuums cast their rays on different steps, taking turns by a counter
    // shared by every object; tests start it again.
    static void resetVacuumStagger();
    bool hasVacuum() const { return mVacuumShapeIndex >= 0 && mVacuumShapeIndex != kVacuumPending; }

    // Motor, timers, sound.
    void setMotorOn(bool on);
    // False when the object has no path; else its points and closed flag.
    bool getMotorPath(std::vector<Quendal::Vector2>& points, bool& closed);
    void addTimeQueueEntry(bool state, float seconds);
    void stopSounds();
    void debugDrawConstraints(Quendal::SpriteBatch* batch, float lineWidth);
    void _gotSE(void* parameters);

    // Identity.
    std::string mObjectFile;
    std::string mParentName;
    World* mWorld;
    Quendal::PropertyList mProperties;
    int mObjectType;
    bool mDead;
    // Set when the object has what it needs (a satisfied goal, a fed generator).
    bool mComplete;

    std::vector<std::vector<Quendal::Vector2>> mLocalShapes;
    std::vector<std::vector<Quendal::Vector2>> mWorldShapes;

    bool mInteractive;
    bool mActive;
    bool mDraggable;

    Quendal::Vector2 mGrabOffset;
    Quendal::Vector2 mDragTarget;
    bool mDragging;
    bool mDragMoved;

    Quendal::Vector2 mVelocity;  // units per second
    float mAngularVelocity;      // radians per second
    Quendal::Vector2 mLastWorldPosition;
    float mLastWorldAngle;
    Quendal::Vector2 mImpactPosition;
    float mGravityScale;
    Quendal::Vector2 mGravityDirection;

    Quendal::AABB mBoundingBox;
    float mVelocityDamping;
    float mAngularDamping;

    std::vector<SpriteInfo> mBackgroundSprites;
    std::vector<SpriteInfo> mForegroundSprites;

    bool mIgnoreInEditorObjectSelect;
    int mConstraintType;

    // Motor along the path: one command at a time, a move along a segment or
    // a wait at a point.
    int mMotorOnRequests;
    bool mMotorOn;
    bool mMotorPingPong;
    int mMotorCommandIndex;  // -1 before the first command
    std::vector<float> mMotorMoveSpeeds;
    std::vector<float> mMotorWaitTimes;
    std::vector<float> mMotorTurnSpeeds;  // radians per second
    std::vector<float> mMotorWaitTurns;   // radians
    bool mMotorWaiting;
    float mMotorProgress;
    float mMotorRate;
    Quendal::Vector2 mMotorStartPosition;
    Quendal::Vector2 mMotorTargetPosition;
    float mMotorStartAngle;
    float mMotorTargetAngle;
    int mMotorDirection;
    int mGearIndex;

    std::vector<Quendal::Vector2> mPathPoints;  // world coordinates
    bool mPathClosed;
    Quendal::Vector2 mPinPoint;
    Quendal::Vector2 mPinOffset;
    float mPinBaseAngle;
    float mPinRelativeAngle;
    float mPinMinAngle;
    float mPinMaxAngle;
    float mMaxDragVelocity;

    // The vacuum zone: a fan of rim points in front of a mouth, kept as the
    // last shape. Its index is -1 without one and kVacuumPending between
    // reading the keys and the end of loading, when the zone is built.
    static const int kVacuumPending = 999;
    int mVacuumShapeIndex;
    float mVacuumMinAngle;  // degrees, like the base angle
    float mVacuumMaxAngle;
    float mVacuumMaxD;      // reach, object units
    float mVacuumForce;
    float mVacuumMaxForce;
    float mVacuumBaseAngle;
    bool mVacuumOn;
    bool mVacuumBlows;
    Quendal::Vector2 mVacuumCenterA;  // mouth ends, object space
    Quendal::Vector2 mVacuumCenterB;
    float mVacuumFriction;
    float mVacuumRaycastOffset;
    int mVacuumOcclusionCountdown;  // steps to the next ray pass
    int mVacuumRimStart;            // 1, or 2 with a mouth segment
    int mVacuumRimCount;
    // The drawn strip: a mouth and a rim vertex per rim point, reused.
    std::vector<Quendal::Vector2> mVacuumPositions;
    std::vector<Quendal::Vector2> mVacuumUVs;
    std::vector<Quendal::Color> mVacuumColors;
    float mVacuumSlowestScroll;  // texture scroll at force 10 and at force 100
    float mVacuumFastestScroll;
    float mVacuumUScale;  // texture repeats per unit
    float mVacuumVScale;

    std::vector<PumpInfo> mForegroundPumps;
    std::vector<PumpInfo> mBackgroundPumps;

    float mStateTime;
    float mTotalTime;

    std::vector<TimerSetting> mTimerQueue;
    int mTimerIndex;
    float mTimerElapsed;

    int mPendingLoads;
    Quendal::SharedPtr<Quendal::Callback> mLoadedCallback;

    Quendal::SharedPtr<Quendal::Callback> mVacuumSwitchedCallback;
    Quendal::SharedPtr<Quendal::Callback> mVacuumRunningCallback;

    float mRotationSpeed;      // radians per second
    float mRotationDirection;  // +1, -1 or 0
    float mBaseAngle;
    float mMaxRelativeAngle;   // radians, signed like the rotation speed
    int mSwitchBehavior;

    bool mClearMaterialGrid;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mMotorSound;
    bool mMute;
    bool mFluidsCollide;
    bool mPopsBalloons;
    std::set<int> mTouchSprites;

    static std::map<std::string, Quendal::SharedPtr<Quendal::Callback>> mPropertiesCallbacks;

protected:
    void _finishLoading();
    void _checkSpriteIndices();
    void _readSpriteElement(xmlNodePtr element);
    void _readShapesElement(xmlNodePtr element);

    void _setupPin(const Quendal::PropertyList& properties);
    void _setupPath(const Quendal::PropertyList& properties);
    void _readMotorLists(const Quendal::PropertyList& properties);
    void _readSwitchBehavior(const Quendal::PropertyList& properties);
    void _readTimers(const Quendal::PropertyList& properties);
    void _setupPumps(const Quendal::PropertyList& properties);
    void _readVacuumProperties(const Quendal::PropertyList& properties);
    void _dropVacuum();
    // The zone's world polygon when the last shape is the zone and holds its
    // mouth and rim points; null otherwise, and nothing that reads rim points
    // may go on.
    std::vector<Quendal::Vector2>* _vacuumZone();
    void _castVacuumRays();
    void _drawVacuum(Quendal::SpriteBatch* batch);
    void _vacuumForce(const Quendal::Vector2& x, Quendal::Vector2& previous, Quendal::Vector2& force, float mass);
    void _vacuumSwitched(bool on);
    void _readTouchSprites(const Quendal::PropertyList& properties);

    void _updateTimers(float dt);
    void _updateDrag(float dt);
    void _updatePumps();
    void _applyPinConstraint();
    void _applyPathConstraint();
    // The path segment nearest p and the parameter on it; -1 without a segment.
    int _nearestPathSegment(const Quendal::Vector2& p, float start, Quendal::Vector2& closest, float& t) const;
    int _lastPathSegment() const;

    void _updateMotor(float dt);
    void _updateMotorRotation(float dt);
    void _updateMotorPath(float dt);
    void _motorRestAtEnd();
    void _goNextMotorCommand();
    void _applyCommand(int index, bool wait);
    void _inferMotorPosition();
    void _motorSwitched(bool on);

private:
    // The transform the world shapes were last built with.
    Quendal::Vector2 mShapePosition;
    Quendal::Vector2 mShapeScale;
    float mShapeAngle;
    bool mShapesBuilt;
    // The ray filter, made once rather than per ray pass.
    Quendal::SharedPtr<Quendal::Callback> mVacuumRayFilter;
    static int sVacuumStagger;
};

}  // namespace Tovik
