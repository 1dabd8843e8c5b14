/*
 * Holds what the kinds of interactive object share: the type table, the factory that builds the
 * right class from a type name, the starting state, the motor sound, and default drawing and event
 * hooks. Subclass constructors look up their flags in kTypeTable and pass them to the constructor
 * here, then set their own mObjectType. The hooks do nothing or give a neutral answer, so a
 * subclass overrides only those it needs. Sprites and pump nodes belong to the object and are
 * deleted with it.
 */
#include "Interactive/InteractiveObject.h"

#include "Interactive/FluidConverter.h"
#include "Interactive/Spout.h"
#include "Interactive/AlgaeHider.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/EvilObject.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"

#include "Graphics/Sprite.h"
#include "Interactive/Door.h"
#include "Interactive/Fan.h"
#include "Interactive/Generator.h"
#include "Interactive/Grate.h"
#include "Interactive/Pipe.h"
#include "Interactive/Portal.h"
#include "Interactive/PuffkinVacuum.h"
#include "Interactive/Floater.h"
#include "Interactive/IcyHot.h"
#include "Interactive/Mirror.h"
#include "Interactive/MirrorStopper.h"
#include "Interactive/TemperatureBall.h"
#include "Interactive/TemperatureRay.h"
#include "Interactive/WaterBalloon.h"
#include "Graphics/SpriteBatch.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"
#include "World/World.h"

using namespace Quendal;

namespace Tovik {

// Rows must stand in the order of the OT_ values, because constructors index the table by type, as
// in kTypeTable[OT_GRATE]. A new kind needs a row at its own place and a case in
// createObjectForType. The plain row has no name, so it is reached only as the fallback.
const InteractiveObject::TypeInfo InteractiveObject::kTypeTable[OT_NUM_TYPES] = {
    {"algaehider", OT_ALGAE_HIDER, false, false},
    {nullptr, OT_PLAIN, true, false},
    {"bomb", OT_BOMB, true, false},
    {"collectible", OT_COLLECTIBLE, false, true},
    {"door", OT_DOOR, false, false},
    {"fan", OT_FAN, false, false},
    {"floater", OT_FLOATER, true, false},
    {"fluidconverter", OT_FLUID_CONVERTER, false, false},
    {"generator", OT_GENERATOR, false, false},
    {"icyhot", OT_ICY_HOT, false, false},
    {"portal", OT_PORTAL, false, false},
    {"spout", OT_SPOUT, true, false},
    {"star", OT_STAR_SEED, true, false},
    {"switch", OT_SWITCH, false, false},
    {"temperatureball", OT_TEMPERATURE_BALL, true, false},
    {"temperatureray", OT_TEMPERATURE_RAY, true, false},
    {"waterballoon", OT_WATER_BALLOON, true, false},
    {"mirror", OT_MIRROR, true, false},
    {"mirror_stopper", OT_MIRROR_STOPPER, true, false},
    {"grate", OT_GRATE, true, false},
    {"pipe", OT_PIPE, true, false},
    {"puffkinvacuum", OT_PUFFKIN_VACUUM, true, false},
    {"evilobject", OT_EVIL_OBJECT, false, false},
};

// Static, so one map serves all objects and outlives each of them.
std::map<std::string, SharedPtr<Callback>> InteractiveObject::mPropertiesCallbacks;

// Only the argument is lowered, so names in the table must be lower case: "IcyHot" finds "icyhot".
// Comparing with a null name would be undefined, hence the test before it.
int InteractiveObject::objectTypeForName(const std::string& typeName) {
    const std::string lower = StringHelper::toLower(typeName);
    for (const TypeInfo& info : kTypeTable) {
        if (info.name != nullptr && lower == info.name) return info.type;
    }
    return OT_PLAIN;
}

// Turns the name into a type number and builds the matching class with new, so the caller receives
// an object that somebody has to delete. Only spouts, temperature rays and icy-hot fixtures are
// handed the fluids pointer.
InteractiveObject* InteractiveObject::createObjectForType(const std::string& typeName, const Vector2& position,
                                                          float angle, const Vector2& scale, Fluids* fluids) {
    // A plain object must never carry another kind's number: the World
    // casts by it. Only a missing or unknown Type makes one.
    switch (objectTypeForName(typeName)) {
        case OT_SPOUT:
            return new Spout(position, angle, scale, fluids);
        case OT_FLUID_CONVERTER:
            return new FluidConverter(position, angle, scale);
        case OT_DOOR:
            return new Door(position, angle, scale);
        case OT_FAN:
            return new Fan(position, angle, scale);
        case OT_GENERATOR:
            return new Generator(position, angle, scale);
        case OT_GRATE:
            return new Grate(position, angle, scale);
        case OT_PORTAL:
            return new Portal(position, angle, scale);
        case OT_PUFFKIN_VACUUM:
            return new PuffkinVacuum(position, angle, scale);
        case OT_TEMPERATURE_RAY:
            return new TemperatureRay(position, angle, scale, fluids);
        case OT_MIRROR:
            return new Mirror(position, angle, scale);
        case OT_MIRROR_STOPPER:
            return new MirrorStopper(position, angle, scale);
        case OT_ICY_HOT:
            return new IcyHot(position, angle, scale, fluids);
        case OT_STAR_SEED:
            return new StarSeed(position, angle, scale);
        case OT_SWITCH:
            return new Switch(position, angle, scale);
        case OT_BOMB:
            return new Bomb(position, angle, scale);
        case OT_COLLECTIBLE:
            return new Collectible(position, angle, scale);
        case OT_ALGAE_HIDER:
            return new AlgaeHider(position, angle, scale);
        case OT_EVIL_OBJECT:
            return new EvilObject(position, angle, scale);
        case OT_FLOATER:
            return new Floater(position, angle, scale);
        case OT_WATER_BALLOON:
            return new WaterBalloon(position, angle, scale);
        case OT_TEMPERATURE_BALL:
            return new TemperatureBall(position, angle, scale);
        case OT_PIPE:
            return new Pipe(position, angle, scale);
        // A type that has a table row but no case here also ends up as a plain object, and carries
        // OT_PLAIN as its number.
        default:
            break;
    }
    const TypeInfo& plain = kTypeTable[OT_PLAIN];
    return new InteractiveObject(position, angle, scale, plain.active, plain.interactive);
}

// The comparison is exact, unlike the lookup of type names: "in" eases in, while "In" or an empty
// string falls through to linear.
int InteractiveObject::strToMoveEase(const std::string& ease) {
    if (ease == "in") return ME_IN;
    if (ease == "out") return ME_OUT;
    if (ease == "both") return ME_BOTH;
    return ME_LINEAR;
}

// The object starts with no world, no constraint and no motor command, and -1 marks the indices
// that point at nothing yet. mObjectType starts as OT_PLAIN, so a subclass must set its own number
// in its constructor body. The pin limits of about 1.5708 radians allow a quarter turn to each
// side.
InteractiveObject::InteractiveObject(const Vector2& position, float angle, const Vector2& scale, bool active,
                                     bool interactive)
    : Node(),
      mWorld(nullptr),
      mObjectType(OT_PLAIN),
      mDead(false),
      mComplete(false),
      mInteractive(interactive),
      mActive(active),
      mDraggable(false),
      mDragging(false),
      mDragMoved(false),
      mAngularVelocity(0.0f),
      mLastWorldAngle(0.0f),
      mGravityScale(0.0f),
      mGravityDirection(0.0f, -1.0f),
      mVelocityDamping(0.99f),
      mAngularDamping(0.99f),
      mIgnoreInEditorObjectSelect(false),
      mConstraintType(CT_NONE),
      mMotorOnRequests(0),
      mMotorOn(false),
      mMotorPingPong(false),
      mMotorCommandIndex(-1),
      mMotorWaiting(false),
      mMotorProgress(0.0f),
      mMotorRate(1.0f),
      mMotorStartAngle(0.0f),
      mMotorTargetAngle(0.0f),
      mMotorDirection(1),
      mGearIndex(-1),
      mPathClosed(false),
      mPinBaseAngle(0.0f),
      mPinRelativeAngle(0.0f),
      mPinMinAngle(-1.5707964f),
      mPinMaxAngle(1.5707964f),
      mMaxDragVelocity(TK::INTERACTIVE_OBJECT_MAX_DRAG_VEL),
      mVacuumShapeIndex(-1),
      mVacuumMinAngle(-45.0f),
      mVacuumMaxAngle(45.0f),
      mVacuumMaxD(8.0f),
      mVacuumForce(20.0f),
      mVacuumMaxForce(50.0f),
      mVacuumBaseAngle(0.0f),
      mVacuumOn(false),
      mVacuumBlows(false),
      mVacuumFriction(0.005f),
      mVacuumRaycastOffset(0.0f),
      mVacuumOcclusionCountdown(0),
      mVacuumRimStart(1),
      mVacuumRimCount(0),
      mVacuumSlowestScroll(0.8f),
      mVacuumFastestScroll(2.0f),
      mVacuumUScale(0.0325f),
      mVacuumVScale(0.0325f),
      mStateTime(0.0f),
      mTotalTime(0.0f),
      mTimerIndex(0),
      mTimerElapsed(0.0f),
      mPendingLoads(0),
      mRotationSpeed(0.0f),
      mRotationDirection(1.0f),
      mBaseAngle(0.0f),
      mMaxRelativeAngle(0.0f),
      mSwitchBehavior(SB_NONE),
      mClearMaterialGrid(false),
      mMute(false),
      mFluidsCollide(true),
      mPopsBalloons(false),
      mShapeAngle(0.0f),
      mShapesBuilt(false) {
    setLocalPosition(position);
    setLocalAngle(angle);
    setLocalScale(scale);
    // Must follow the three setters: the remembered position starts where the object stands, so
    // the first comparison with it does not see a jump from the origin.
    mLastWorldPosition = getWorldPosition();
    mImpactPosition = mLastWorldPosition;
    mLastWorldAngle = getLocalAngle();
    mBaseAngle = getLocalAngle();
    // Each object asks for the motor sound, even one that never gets a motor. The instance arrives
    // through _gotSE, and until then mMotorSound is null, so code that uses it has to test for
    // that.
    SoundManager::getInstancePtr()->newSoundFromGroup(kMotorSoundGroup, makeCallback(this, &InteractiveObject::_gotSE),
                                                      PropertyList());
}

// The sound and the callbacks are shared, so only this object's hold on them is dropped. Sprites
// and pump nodes are raw pointers owned here; code that borrows them, such as a subclass keeping a
// sprite index, must not delete them.
InteractiveObject::~InteractiveObject() {
    mMotorSound = SharedPtr<SoundEffectInstance>();
    mLoadedCallback = SharedPtr<Callback>();
    mVacuumSwitchedCallback = SharedPtr<Callback>();
    mVacuumRunningCallback = SharedPtr<Callback>();
    for (SpriteInfo& info : mForegroundSprites) delete info.sprite;
    for (SpriteInfo& info : mBackgroundSprites) delete info.sprite;
    for (PumpInfo& pump : mForegroundPumps) delete pump.node;
    for (PumpInfo& pump : mBackgroundPumps) delete pump.node;
}

void InteractiveObject::_gotSE(void* parameters) {
    SoundManager::SoundInstanceLoadedParameters* p =
        static_cast<SoundManager::SoundInstanceLoadedParameters*>(parameters);
    // A result without parameters or for another sound group is ignored, which leaves mMotorSound
    // as it was.
    if (p != nullptr && p->group == kMotorSoundGroup) mMotorSound = p->instance;
}

// Pauses the motor sound instead of stopping it, so its position is kept. Nothing happens while
// the sound has not arrived, is not playing, or the object is muted.
void InteractiveObject::stopSounds() {
    if (mMotorSound.isNull() || mMute) return;
    if (mMotorSound->getState() == SoundEffectInstance::SS_PLAYING) mMotorSound->pause();
}

void InteractiveObject::preUpdate(float dt) {
    (void)dt;
}

void InteractiveObject::objectHasCollided(int shapeIndex, InteractiveObject* other) {
    (void)shapeIndex;
    (void)other;
}

// Answers true unless a subclass decides otherwise.
bool InteractiveObject::handleLostTouch() {
    return true;
}

float InteractiveObject::getTouchRadiusSlop() {
    return TK::INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS;
}

// Objects block suction by default. Grate overrides this to block only while enough fluid presses
// on it.
bool InteractiveObject::shouldOccludeVacuums() {
    return true;
}

// A subclass that keeps pointers to other objects must override this and forget the one passed in,
// as Generator does with its doors.
void InteractiveObject::notifyObjectDestroyed(InteractiveObject* object) {
    (void)object;
}

void InteractiveObject::_initFromXML(xmlDocPtr document, xmlNodePtr root) {
    (void)document;
    (void)root;
}

// Hook for checks that need the sprites to be present. Generator uses it to drop bad sprite
// indices, IcyHot to warn about missing sprites and start its idle animation.
void InteractiveObject::_initFinished() {}

void InteractiveObject::_spriteHasLoaded(Sprite* sprite) {
    (void)sprite;
}

// Draws one layer per call, with the sprites of that layer in list order, so later ones cover
// earlier ones. The debug shapes wait for the front layer, which draws them once per round of
// layers and over these sprites.
void InteractiveObject::drawBackground(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    for (SpriteInfo& info : mBackgroundSprites) {
        if (info.layer == layer) info.sprite->draw(batch);
    }
    // Comes after the sprite loop, so the vacuum is drawn over this object's own back-layer
    // sprites.
    if (layer == DL_BACK) _drawVacuum(batch);
    // mVacuumShapeIndex starts at -1, which the unsigned cast would turn into a huge index, so
    // hasVacuum is asked first. The world is tested before its editor flag because the object
    // starts without one.
    if (layer == DL_FRONT && hasVacuum() && mWorld != nullptr && mWorld->mEditorMode) {
        debugDrawShape(unsigned(mVacuumShapeIndex), batch, Color::Red, lineWidth);
    }
    if (layer == DL_FRONT && debugDraw) {
        debugDrawShapes(batch, Color::Red, lineWidth);
        debugDrawConstraints(batch, lineWidth);
    }
}

// Draws the foreground sprites by the same layer rule as drawBackground. An override replaces this
// completely: IcyHot draws two background sprites here, with its own blending.
void InteractiveObject::draw(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    for (SpriteInfo& info : mForegroundSprites) {
        if (info.layer == layer) info.sprite->draw(batch);
    }
    if (layer == DL_FRONT && debugDraw) {
        debugDrawShapes(batch, Color::Red, lineWidth);
        debugDrawConstraints(batch, lineWidth);
    }
}

// A pin shows its two limits in yellow and its current angle in green, each as mPinOffset turned
// about mPinPoint. With the default limits, an offset of (2, 0) gives yellow lines of length 2 at
// right angles to it on either side.
void InteractiveObject::debugDrawConstraints(SpriteBatch* batch, float lineWidth) {
    if (mConstraintType == CT_PIN) {
        batch->drawLineColored(mPinPoint, mPinPoint + Node::rotate(mPinOffset, mPinMinAngle), lineWidth,
                               Color::Yellow);
        batch->drawLineColored(mPinPoint, mPinPoint + Node::rotate(mPinOffset, mPinMaxAngle), lineWidth,
                               Color::Yellow);
        batch->drawLineColored(mPinPoint, mPinPoint + Node::rotate(mPinOffset, mPinRelativeAngle), lineWidth,
                               Color::Green);
    } else if (mConstraintType == CT_PATH) {
        const int count = static_cast<int>(mPathPoints.size());
        // A closed path has one segment more, leading back to the start: 4 points give 4 segments
        // when closed and 3 when open. An empty path gives 0 or -1, so the loop does not run and
        // the modulo by count never divides by zero.
        const int segments = mPathClosed ? count : count - 1;
        for (int i = 0; i < segments; ++i) {
            batch->drawLineColored(mPathPoints[i], mPathPoints[(i + 1) % count], lineWidth, Color::Blue);
        }
    }
}

}  // namespace Tovik
