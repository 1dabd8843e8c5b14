/*
 * Turns a touch into a change of fluid through a small state machine shared by update and the
 * sprite callback. handleTouchDown starts the swing, update moves the handle and starts "OUT" at
 * -75 degrees, and the end of "OUT" makes _animationEvent step to the next fluid, whose "IN" must
 * end before the converter is ready again. setProperties must fill the fluid list and sprite
 * indices before _initFinished checks them, hooks up the callbacks and plays the first "IN".
 */
#include "Interactive/FluidConverter.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"

#include <algorithm>

using namespace Quendal;

namespace Tovik {

namespace {

const char* kFluidConverterTag = "Tovik";
const float kConverterDegreesToRadians = 0.017453292f;
const float kConverterHalfPi = 1.5707964f;
const float kOutAngle = -1.3089969f;  // -75 degrees: the old fluid pours out
// At these speeds the 75 degrees down take about half a second, and the way back about a quarter.
const float kSwingDownSpeed = -150.0f;  // degrees per second
const float kSwingBackSpeed = 300.0f;
const int kConverterAnimationEnded = 4;

}  // namespace

// Fluid sprites start as none, but the handle defaults to background sprite 0; a negative
// "HandleSpriteIndex" gives a converter without a handle.
FluidConverter::FluidConverter(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_FLUID_CONVERTER].active,
                        kTypeTable[OT_FLUID_CONVERTER].interactive),
      mConverterType(CT_STATIC),
      mCurrentIndex(0),
      mFluidSprites{-1, -1, -1},
      mHandleState(HS_READY),
      mHandleSprite(0),
      mHandleAngle(0.0f) {
    mObjectType = OT_FLUID_CONVERTER;
}

FluidConverter::~FluidConverter() {}

void FluidConverter::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = properties.getValueForKey("ConverterType");
    if (p != nullptr) {
        // Compared in lower case, so content may spell the type either way; an unknown word keeps
        // the current type.
        const std::string type = StringHelper::toLower(p->asString());
        if (type == "static") {
            mConverterType = CT_STATIC;
        } else if (type == "dynamic") {
            mConverterType = CT_DYNAMIC;
            mInteractive = true;
        }
    }
    // Read before "StartingFluidType", which is looked up in this list. A starting fluid that is
    // not in it leaves index 0.
    _readFluidList(properties);
    if ((p = properties.getValueForKey("SpriteIndexWater")) != nullptr) mFluidSprites[TK::FT_Water] = p->asInt();
    if ((p = properties.getValueForKey("SpriteIndexSteam")) != nullptr) mFluidSprites[TK::FT_Steam] = p->asInt();
    if ((p = properties.getValueForKey("SpriteIndexBlackOoze")) != nullptr) {
        mFluidSprites[TK::FT_BlackOoze] = p->asInt();
    }
    if ((p = properties.getValueForKey("HandleSpriteIndex")) != nullptr) mHandleSprite = p->asInt();
    mCurrentIndex = 0;
    if ((p = properties.getValueForKey("StartingFluidType")) != nullptr) {
        const int start = TK::stringToFluidType(p->asString());
        std::vector<int>::iterator it = std::find(mFluidList.begin(), mFluidList.end(), start);
        if (it != mFluidList.end()) mCurrentIndex = static_cast<int>(it - mFluidList.begin());
    }
    // Done last so that the list ends up with at least one entry and index 0 is valid.
    if (mFluidList.empty()) mFluidList.push_back(TK::FT_Water);
}

// "FluidType" gives one fluid; "FluidType0", "FluidType1", ... a cycle up to
// the first missing number. The stored list the editor saves keeps exactly
// the numbered keys read.
void FluidConverter::_readFluidList(const PropertyList& properties) {
    const Property* single = properties.getValueForKey("FluidType");
    if (single != nullptr) mFluidList.assign(1, TK::stringToFluidType(single->asString()));
    // Numbered keys win over the single "FluidType"; without "FluidType0" the list stays as it is
    // at this point.
    if (!properties.keyExists("FluidType0")) return;
    // Old numbered keys are removed first. If three were stored and two are read now, "FluidType2"
    // would otherwise stay behind and be saved.
    for (int i = 0; mProperties.keyExists("FluidType" + StringHelper::intToStr(i)); ++i) {
        mProperties.removeValueForKey("FluidType" + StringHelper::intToStr(i));
    }
    mFluidList.clear();
    for (int i = 0;; ++i) {
        const std::string key = "FluidType" + StringHelper::intToStr(i);
        const Property* p = properties.getValueForKey(key);
        if (p == nullptr) break;
        mFluidList.push_back(TK::stringToFluidType(p->asString()));
        mProperties.setValueForKey(key, Property(p->asString()));
    }
}

// Relies on mCurrentIndex lying inside the list, which setProperties and the wrap in
// _updateFluidSprite maintain.
int FluidConverter::getCurrentFluid() const {
    if (mFluidList.empty()) return TK::FT_Water;
    return mFluidList[static_cast<size_t>(mCurrentIndex)];
}

// Gives null for -1 as well as for an index past the end, so callers need one test for both.
Sprite* FluidConverter::_backgroundSprite(int index) const {
    if (index < 0 || index >= static_cast<int>(mBackgroundSprites.size())) return nullptr;
    return mBackgroundSprites[static_cast<size_t>(index)].sprite;
}

void FluidConverter::_initFinished() {
    // Indices the content names that have no sprite are refused here, once
    // every sprite of the file is known.
    for (int fluid = 0; fluid < 3; ++fluid) {
        if (mFluidSprites[fluid] < 0 || _backgroundSprite(mFluidSprites[fluid]) != nullptr) continue;
        Logger::printf(kFluidConverterTag, Logger::SEV_ERROR,
                       "FluidConverter: '%s' fluid sprite %d has no sprite; ignored\n", mObjectFile.c_str(),
                       mFluidSprites[fluid]);
        mFluidSprites[fluid] = -1;
    }
    if (mHandleSprite >= 0 && _backgroundSprite(mHandleSprite) == nullptr) {
        Logger::printf(kFluidConverterTag, Logger::SEV_ERROR,
                       "FluidConverter: '%s' handle sprite %d has no sprite; ignored\n", mObjectFile.c_str(),
                       mHandleSprite);
        mHandleSprite = -1;
    }
    // Callbacks go in before the first "IN" is started below, as its end is what makes the
    // converter ready.
    for (int fluid = 0; fluid < 3; ++fluid) {
        Sprite* sprite = _backgroundSprite(mFluidSprites[fluid]);
        if (sprite != nullptr) sprite->setCallback(makeCallback(this, &FluidConverter::_animationEvent));
    }
    // A step of 0 keeps the starting fluid but still sets visibility and plays its "IN".
    _updateFluidSprite(0);
    Sprite* handle = _backgroundSprite(mHandleSprite);
    // The rest position is kept because _updateHandleSprite turns it afresh by the full angle, so
    // rounding errors do not build up from step to step.
    if (handle != nullptr) mHandleBase = handle->getLocalPosition();
    mHandleAngle = 0.0f;
}

void FluidConverter::handleTouchDown(const Vector2& position) {
    (void)position;
    // Changes the state alone; the movement itself happens in update.
    if (mConverterType == CT_DYNAMIC && mHandleState == HS_READY) mHandleState = HS_SWINGING_DOWN;
}

void FluidConverter::update(float dt) {
    InteractiveObject::update(dt);
    if (mHandleState == HS_SWINGING_DOWN || mHandleState == HS_SWINGING_BACK) {
        const float speed = mHandleState == HS_SWINGING_DOWN ? kSwingDownSpeed : kSwingBackSpeed;
        mHandleAngle += dt * speed * kConverterDegreesToRadians;
        // Only on the way down: swinging back past -75 degrees must not start
        // "OUT" again.
        if (mHandleState == HS_SWINGING_DOWN && mHandleAngle <= kOutAngle) {
            Sprite* current = _backgroundSprite(mFluidSprites[getCurrentFluid()]);
            if (current != nullptr) {
                current->playAnimation("OUT");
                mHandleState = HS_SWINGING_BACK;
            }
        }
        // A long step cannot overshoot: one second down would be -150 degrees and is held at -90.
        // On the way back the handle stops at 0 and waits there for "OUT" to end.
        mHandleAngle = std::min(0.0f, std::max(-kConverterHalfPi, mHandleAngle));
    } else {
        // Once "OUT" has ended the state is no longer a swing, so a handle still on its way back
        // goes straight to rest.
        mHandleAngle = 0.0f;
    }
    _updateHandleSprite();
}

void FluidConverter::_updateHandleSprite() {
    Sprite* handle = _backgroundSprite(mHandleSprite);
    if (handle == nullptr) return;
    // Turning the position as well as the angle swings the handle about its parent's origin
    // instead of its own.
    handle->setLocalPosition(Node::rotate(mHandleBase, mHandleAngle));
    handle->setLocalAngle(mHandleAngle);
}

void FluidConverter::_updateFluidSprite(int step) {
    const int count = static_cast<int>(mFluidList.size());
    if (step != 0 && count > 0) {
        mCurrentIndex += step;
        // Wraps to the opposite end rather than by remainder: of three fluids, index 2 plus 1
        // gives 0, and index 0 minus 1 gives 2.
        if (mCurrentIndex >= count) mCurrentIndex = 0;
        if (mCurrentIndex < 0) mCurrentIndex = count - 1;
    }
    const int current = getCurrentFluid();
    for (int fluid = 0; fluid < 3; ++fluid) {
        Sprite* sprite = _backgroundSprite(mFluidSprites[fluid]);
        if (sprite == nullptr) continue;
        // Sprites of the other fluids are hidden, so one fluid shows at a time.
        sprite->mVisible = fluid == current;
        if (fluid == current) sprite->playAnimation("IN");
    }
    mHandleState = HS_WAITING_FOR_IN;
}

void FluidConverter::_animationEvent(void* parameters) {
    const SpriteCallbackParameters* event = static_cast<SpriteCallbackParameters*>(parameters);
    // The fluid sprites share this callback, so other events are filtered out here and the
    // animation's name tells which phase has ended.
    if (event == nullptr || event->event != kConverterAnimationEnded || !event->animation) return;
    const std::string& name = event->animation->getName();
    if (name == "OUT") {
        // The step waits for the end of "OUT", so the old fluid remains current while its sprite
        // plays out.
        _updateFluidSprite(1);
    } else if (name == "IN") {
        mHandleState = HS_READY;
    }
}

}  // namespace Tovik
