/*
 * Turns the fluid gathered by linked generators into a count of lit lights, and plays the sounds,
 * blinking and patterns that go with it. In each update the inputs are read first, then a light
 * may be added, and last the blinking, the ready pattern and the frame's fade are worked out.
 * mLitCount is the real progress, while mLightBits is only what is shown, so patterns may
 * overwrite the bits freely. The property and load steps find the marker sprites that place the
 * lights; drawing then reads those places and the bits. Opening and closing are separate requests
 * that each take effect once.
 */
#include "Interactive/Door.h"

#include "Data/GameSettings.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/Generator.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

using namespace Quendal;

namespace Tovik {

const Color Door::COLOR_BOTTOM_HEAT(217, 83, 30, 255);
const Color Door::COLOR_TOP_HEAT(253, 185, 19, 255);
const Color Door::COLOR_BOTTOM_COOL(45, 149, 229, 255);
const Color Door::COLOR_TOP_COOL(45, 223, 229, 255);
const Color Door::COLOR_BOTTOM_BLKOOZE(126, 21, 180, 255);
const Color Door::COLOR_TOP_BLKOOZE(255, 166, 243, 255);
const Color Door::COLOR_OFF(53, 64, 73, 255);
const Color Door::ZORB_COLOR_OFF(104, 110, 86, 255);

namespace {

const char* const kDoorTag = "SVK";
const float kDoorPi = 3.1415927f;
// A light may come on once per this many seconds.
const float kLightStep = 0.025f;
// Seconds a light sound holds off the next one between fifth lights, and also how long the full
// door's sound goes on after fluid last arrived.
const float kLightSoundHold = 0.25f;
const float kBlinkPeriod = 0.5f;
const float kReadyPeriod = 0.15f;
// Fluid arriving this long after the last light came on is not counted.
const float kLateArrival = 2.0f;
const float kFadeLength = 0.5f;
// Lights of the ready pattern: three on, three skipped.
const int kReadyLights[] = {0, 1, 2, 6, 7, 8, 12, 13, 14, 18, 19};

// a + (int)(t (b - a)) per channel, truncated toward zero.
Color blend(const Color& a, const Color& b, float t) {
    // From 223 to 149 at t = 0.25 the change of -18.5 is cut to -18, giving 205, so a falling
    // channel ends slightly high.
    return Color(int(a.r) + int(t * float(int(b.r) - int(a.r))), int(a.g) + int(t * float(int(b.g) - int(a.g))),
                 int(a.b) + int(t * float(int(b.b) - int(a.b))), int(a.a) + int(t * float(int(b.a) - int(a.a))));
}

// A missing key leaves out as it was, so an index keeps its -1 or the value an earlier property
// list gave it.
bool readInt(const PropertyList& properties, const char* key, int& out) {
    const Property* p = properties.getValueForKey(key);
    if (p == nullptr) return false;
    out = p->asInt();
    return true;
}

}  // namespace

Door::Door(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_DOOR].active, kTypeTable[OT_DOOR].interactive),
      mDoorFrameSprite(-1),
      mDoorSprite(-1),
      mZorbDoorSprite(-1),
      mSmokeSprite(-1),
      mPurpleSmokeSprite(-1),
      mLightUpperLeftSprite(-1),
      mLightLowerRightSprite(-1),
      mOpened(false),
      mClosed(false),
      mTotalLightCount(0),
      mLitCount(0),
      mLightBits(0),
      mLightStepTimer(0.0f),
      mLightSoundTimer(0.0f),
      mBlinkTimer(0.0f),
      mHasGridCorners(false),
      mTopColor(COLOR_TOP_COOL),
      mBottomColor(COLOR_BOTTOM_COOL),
      mLightAnimation(LA_PULSE),
      mReadyState(0),
      mAllLitTime(0.0f),
      mFadeState(FS_NONE),
      mFadeValue(kFadeLength),
      mFlashesLeft(-1),
      mFlashTotal(-1),
      mFlashColorA(0, 0, 0, 255),
      mFlashColorB(0, 0, 0, 255),
      mFlashSilent(false),
      mDoorSoundFadeTimer(0.0f) {
    mObjectType = OT_DOOR;
    // The instance is handed over through _gotSE, so mDoorSound can still be empty; the code that
    // uses it tests it first.
    SoundManager::getInstancePtr()->newSoundFromGroup(kFullSoundGroup, makeCallback(this, &Door::_gotSE),
                                                      PropertyList());
}

Door::~Door() { mDoorSound = SharedPtr<SoundEffectInstance>(); }

void Door::_gotSE(void* parameters) {
    SoundManager::SoundInstanceLoadedParameters* p = static_cast<SoundManager::SoundInstanceLoadedParameters*>(parameters);
    if (p != nullptr && p->group == kFullSoundGroup) mDoorSound = p->instance;
}

void Door::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    _readSpriteIndices(properties);
    const Property* p = properties.getValueForKey("DoorAnimation");
    if (p != nullptr) {
        if (p->asString() == "Blink") mLightAnimation = LA_BLINK;
        if (p->asString() == "BlinkAlt") mLightAnimation = LA_BLINK_ALT;
        if (p->asString() == "Pulse") mLightAnimation = LA_PULSE;
    }
    // New indices can name other corner sprites, so the light positions are worked out again.
    // Sprites that are not there yet come back as null and their part is skipped.
    _initFinished();
}

void Door::_readSpriteIndices(const PropertyList& properties) {
    readInt(properties, "ZorbDoorSpriteIndex", mZorbDoorSprite);
    readInt(properties, "SmokeSpriteIndex", mSmokeSprite);
    readInt(properties, "PurpleSmokeSpriteIndex", mPurpleSmokeSprite);
    readInt(properties, "DoorSpriteIndex", mDoorSprite);
    readInt(properties, "DoorFrameIndex", mDoorFrameSprite);
    if (properties.keyExists("LightUpperLeft") && properties.keyExists("LightLowerRight")) {
        readInt(properties, "LightUpperLeft", mLightUpperLeftSprite);
        readInt(properties, "LightLowerRight", mLightLowerRightSprite);
    }
    const char* const strip[] = {"LightUpperLeft1", "LightLowerRight1", "LightUpperLeft2", "LightLowerRight2"};
    bool all = true;
    for (const char* key : strip) all = all && properties.keyExists(key);
    // Four keys describe two strips, and they are taken together or not at all. Even places in the
    // table are upper left corners, odd ones lower right.
    if (all) {
        for (int i = 0; i < 4; ++i) {
            std::vector<int>& list = i % 2 == 0 ? mStripUpperLeftSprites : mStripLowerRightSprites;
            list.push_back(properties.getValueForKey(strip[i])->asInt());
        }
    }
}

// The range test also turns the -1 of an unset index into null, so callers can look up any index
// and need only test the result.
Sprite* Door::_foreground(int index) const {
    if (index < 0 || index >= int(mForegroundSprites.size())) return nullptr;
    return mForegroundSprites[size_t(index)].sprite;
}

// Indices that name no foreground sprite are logged once the object file has
// loaded (the defaults may come before the sprites) and dropped; a strip or
// grid with a bad corner is dropped whole.
void Door::_checkSpriteIndices() {
    int* const single[] = {&mDoorFrameSprite, &mDoorSprite, &mZorbDoorSprite, &mSmokeSprite, &mPurpleSmokeSprite,
                           &mLightUpperLeftSprite, &mLightLowerRightSprite};
    for (int* index : single) {
        if (*index == -1 || _foreground(*index) != nullptr) continue;
        Logger::printf(kDoorTag, Logger::SEV_ERROR, "Door '%s': sprite index %d has no sprite; ignored\n",
                       mObjectFile.c_str(), *index);
        *index = -1;
    }
    if (mLightUpperLeftSprite == -1 || mLightLowerRightSprite == -1) {
        mLightUpperLeftSprite = -1;
        mLightLowerRightSprite = -1;
    }
    bool stripsGood = mStripUpperLeftSprites.size() == mStripLowerRightSprites.size();
    for (size_t i = 0; i < mStripUpperLeftSprites.size() && stripsGood; ++i) {
        stripsGood = _foreground(mStripUpperLeftSprites[i]) != nullptr &&
                     _foreground(mStripLowerRightSprites[i]) != nullptr;
    }
    if (!stripsGood || mStripUpperLeftSprites.size() % 2 != 0) {
        Logger::printf(kDoorTag, Logger::SEV_ERROR, "Door '%s': a light strip corner has no sprite; strips ignored\n",
                       mObjectFile.c_str());
        mStripUpperLeftSprites.clear();
        mStripLowerRightSprites.clear();
    }
}

void Door::_initFinished() {
    // While loads are pending an index may name a sprite still to come, and checking it now would
    // drop it for good.
    if (mPendingLoads == 0) _checkSpriteIndices();
    if (Sprite* door = _foreground(mDoorSprite)) door->playAnimation("CLOSED");
    if (Sprite* smoke = _foreground(mPurpleSmokeSprite)) smoke->mVisible = false;
    if (Sprite* zorb = _foreground(mZorbDoorSprite)) {
        SharedPtr<SpriteAnimation> closed = zorb->getAnimation("CLOSED");
        if (closed) {
            closed->addMarkerEvent(0.0f, 499);
            closed->addMarkerEvent(1.0f, 502);
            closed->addMarkerEvent(1.4433333f, 500);
            closed->addMarkerEvent(2.7733333f, 501);
        }
    }
    mTotalLightCount = kTotalLights;
    mLightBits = 0;
    Sprite* upperLeft = _foreground(mLightUpperLeftSprite);
    Sprite* lowerRight = _foreground(mLightLowerRightSprite);
    mHasGridCorners = upperLeft != nullptr && lowerRight != nullptr;
    if (mHasGridCorners) {
        // The corner sprites serve only as markers: their positions are kept for drawing the
        // lights and they are hidden.
        mGridUpperLeft = upperLeft->getLocalPosition();
        mGridLowerRight = lowerRight->getLocalPosition();
        upperLeft->mVisible = false;
        lowerRight->mVisible = false;
    }
    mStripUpperLeft.clear();
    mStripLowerRight.clear();
    for (size_t i = 0; i < mStripUpperLeftSprites.size() && i < mStripLowerRightSprites.size(); ++i) {
        Sprite* a = _foreground(mStripUpperLeftSprites[i]);
        Sprite* b = _foreground(mStripLowerRightSprites[i]);
        if (a == nullptr || b == nullptr) continue;
        mStripUpperLeft.push_back(a->getLocalPosition());
        mStripLowerRight.push_back(b->getLocalPosition());
        a->mVisible = false;
        b->mVisible = false;
    }
}

// Gives the bit of the k-th light to come on, for k from 0 to one below the total. With 20 lights,
// the grid starts at 15, 16, 17, 18, 19 and goes on at 10: the last column first, each column from
// row 0. Strips run 9 down to 0, then 19 down to 10.
int Door::lightOrder(int k) const {
    const int m = mTotalLightCount - 1 - k;
    if (stripMode()) return m < mTotalLightCount / 2 ? (m % 10) + 10 : m % 10;
    return 5 * (m / 5) + 4 - (m % 5);
}

void Door::_setBit(int index, bool on) {
    // Shifting a 32 bit value by 32 or more is undefined, so indices outside the word are ignored.
    if (index < 0 || index >= 32) return;
    if (on) {
        mLightBits |= (1u << index);
    } else {
        mLightBits &= ~(1u << index);
    }
}

// Every input's share of the lights; more than 20 inputs would share none,
// and the lighting ratio divides by it, so each needs at least one.
void Door::addGenerator(Generator* generator) {
    InputData input;
    input.generator = generator;
    mInputs.push_back(input);
    if (generator != nullptr) generator->addDoor(this);
    const int required = std::max(1, kTotalLights / int(mInputs.size()));
    // Shares change with the number of inputs, so earlier ones are rewritten too: one input needs
    // 20, two need 10 each, three need 6 each. What they have collected stays.
    for (InputData& each : mInputs) each.required = required;
    _setLightColors();
}

bool Door::removeGenerator(Generator* generator) {
    for (std::vector<InputData>::iterator it = mInputs.begin(); it != mInputs.end(); ++it) {
        if (it->generator != generator) continue;
        // The input goes before the generator is told, so a call back into this door would no
        // longer find it. The iterator is invalid from here on, hence the return below.
        mInputs.erase(it);
        if (generator != nullptr) generator->removeDoor(this);
        return true;
    }
    return false;
}

bool Door::hasGenerator(Generator* generator) const {
    for (const InputData& input : mInputs) {
        if (input.generator == generator) return true;
    }
    return false;
}

// One entry per input in the order they were added; an input added with a null generator appears
// as null.
std::vector<Generator*> Door::getGenerators() const {
    std::vector<Generator*> generators;
    for (const InputData& input : mInputs) generators.push_back(input.generator);
    return generators;
}

std::set<TK::FluidType> Door::getAcceptableFluids() const {
    std::set<TK::FluidType> fluids;
    for (const InputData& input : mInputs) {
        if (input.generator != nullptr) fluids.insert(input.generator->mAllowedFluids.begin(), input.generator->mAllowedFluids.end());
    }
    return fluids;
}

int Door::getOverflow() const {
    int overflow = 0;
    // Counted per input, so one input's surplus is not eaten by another's shortfall: 25 of 10
    // beside 4 of 10 gives 15.
    for (const InputData& input : mInputs) overflow += std::max(0, input.collected - input.required);
    return overflow;
}

// The last input's generator decides: steam lights in heat, water in cool,
// black ooze in its own colours, the highest fluid type winning.
void Door::_setLightColors() {
    if (mInputs.empty() || mInputs.back().generator == nullptr) return;
    for (TK::FluidType fluid : mInputs.back().generator->mAllowedFluids) {
        if (fluid == TK::FT_Steam) {
            mTopColor = COLOR_TOP_HEAT;
            mBottomColor = COLOR_BOTTOM_HEAT;
        } else if (fluid == TK::FT_BlackOoze) {
            mTopColor = COLOR_TOP_BLKOOZE;
            mBottomColor = COLOR_BOTTOM_BLKOOZE;
        } else if (fluid == TK::FT_Water) {
            mTopColor = COLOR_TOP_COOL;
            mBottomColor = COLOR_BOTTOM_COOL;
        }
    }
}

void Door::open() {
    Sprite* door = _foreground(mDoorSprite);
    // Tested before mOpened is set, so a door without its sprite does not count as opened and a
    // later call can still succeed.
    if (mOpened || door == nullptr) return;
    mOpened = true;
    door->playAnimation("OPEN");
    SoundManager::getInstancePtr()->playSoundFromGroup(kOpenSoundGroup, 1.0f, 1.0f);
}

void Door::close() {
    Sprite* zorb = _foreground(mZorbDoorSprite);
    if (mClosed || zorb == nullptr) return;
    mClosed = true;
    zorb->playAnimation("CLOSED");
    for (InputData& input : mInputs) {
        if (input.generator != nullptr) input.generator->playRandomMeterAnimation(true);
    }
}

void Door::fadeDoor(bool in) { mFadeState = in ? FS_IN : FS_OUT; }

// Sets up the flashing that _blink carries out. Clearing the bits and the timer makes the first
// change, half a second later, switch the lights on; each of the times is one on and one off.
void Door::flashAllLights(const Color& a, const Color& b, int times, bool silent) {
    mFlashTotal = times;
    mFlashesLeft = times;
    mFlashColorA = a;
    mFlashColorB = b;
    mLightBits = 0;
    mBlinkTimer = 0.0f;
    mFlashSilent = silent;
}

void Door::pauseSounds() {
    if (mDoorSound && mDoorSound->getState() == SoundEffectInstance::SS_PLAYING) mDoorSound->pause();
}

Vector2 Door::getSmokeEmitterPos() {
    Sprite* smoke = _foreground(mSmokeSprite);
    return smoke != nullptr ? smoke->getWorldPosition() : Vector2(0.0f, 0.0f);
}

Sprite* Door::getDoorSprite() const { return _foreground(mZorbDoorSprite); }

Sprite* Door::getPurpleSmokeSprite() const { return _foreground(mPurpleSmokeSprite); }

// A generator that goes away (a blast can take one) leaves the door's inputs;
// the other inputs keep their shares, as when the editor unlinks one.
void Door::notifyObjectDestroyed(InteractiveObject* object) {
    mInputs.erase(std::remove_if(mInputs.begin(), mInputs.end(),
                                 [object](const InputData& input) {
                                     return static_cast<void*>(input.generator) == static_cast<void*>(object);
                                 }),
                  mInputs.end());
}

void Door::update(float dt) {
    InteractiveObject::update(dt);
    if (mLitCount >= mTotalLightCount) mAllLitTime += dt;
    mLightSoundTimer -= dt;
    // Assumed true until _collectInputs finds a reason to clear it; _animateReady further down
    // depends on the outcome.
    mActive = true;
    const bool fluidArrived = _collectInputs();
    _lightUp(dt, fluidArrived);
    _fadeDoorSound(dt);
    _blink(dt);
    if (mActive) _animateReady(dt);
    _fadeFrame(dt);
}

bool Door::_collectInputs() {
    bool arrived = false;
    const bool villain = GameSettings::currentStoryline == TK::SL_Zorb;
    const bool over = villain && mWorld != nullptr && mWorld->mGameState != nullptr && mWorld->mGameState->isGameOver();
    for (InputData& input : mInputs) {
        const int n = input.generator != nullptr ? input.generator->getParticleData() : 0;
        // Once all the lights have been on for two seconds, new fluid adds nothing to the overflow
        // and no longer counts as an arrival, so the full door's sound dies away.
        if (n != 0 && mAllLitTime < kLateArrival) {
            input.collected += n;
            arrived = true;
        }
        // In the Zorb storyline the end of the game also switches the door off, which stops
        // _animateReady and leaves the lights and their timer to _blink.
        if (mLitCount < input.required || (villain && over)) mActive = false;
    }
    return arrived;
}

// Three inputs share 6, 6 and 7 lights: 19 at most, not 20.
int Door::_targetLights() const {
    // With nowhere to show lights the target stays 0, so mLitCount does not rise.
    if ((!mHasGridCorners && !stripMode()) || mInputs.empty()) return 0;
    const int n = int(mInputs.size());
    const float c = float(mTotalLightCount) / float(n);
    int target = 0;
    for (int i = 0; i < n; ++i) {
        const float share = i < n - 1 ? std::floor(c) : std::ceil(c);
        const InputData& input = mInputs[size_t(i)];
        float ratio = float(input.collected) / float(std::max(1, input.required));
        // Capping at 1 keeps one input from lighting another's share. For two inputs at 5 and 12
        // of 10, the ratios 0.5 and 1 give 5 + 10 = 15 lights.
        ratio = ratio > 0.0f ? std::min(ratio, 1.0f) : 0.0f;
        target += int(share * ratio);
    }
    return target;
}

void Door::_lightUp(float dt, bool fluidArrived) {
    if (mLitCount < _targetLights()) {
        // The wait runs only while a light is owed, and the step that ends it lights nothing. At
        // 60 steps a second a light comes on every third step: 0.025 falls to about 0.008, then
        // below zero, then the next is lit.
        if (mLightStepTimer > 0.0f) {
            mLightStepTimer -= dt;
            return;
        }
        mLitCount += 1;
        mLightStepTimer = kLightStep;
        // Sets the earlier lights again as well as the new one, because blinking or a flash may
        // have switched some of them off.
        for (int k = 0; k < mLitCount; ++k) _setBit(lightOrder(k), true);
        mBlinkTimer = 0.0f;
        _progressFeedback();
    } else if (fluidArrived) {
        _progressFeedback();
    }
}

// Rising light sounds at every fifth light (or once the last has faded), the
// generators' meters wiggling with them; a full door hums while fluid keeps
// arriving.
void Door::_progressFeedback() {
    if (mLitCount < mTotalLightCount) {
        // A multiple of five sounds even while the last sound still holds; the counts between must
        // wait for the timer.
        if (mLitCount % 5 == 0 || mLightSoundTimer <= 0.0f) {
            // Whole divisions make the pitch rise in steps of five lights: at 12 of 20 lights q is
            // 2 / 4, and the pitch 1.325.
            const float q = float(mLitCount / 5) / float(mTotalLightCount / 5);
            const float pitch = q <= 0.0f ? 1.0f : (q < 1.0f ? 1.0f + 0.65f * q : 1.65f);
            SoundManager::getInstancePtr()->playSoundFromGroup(kLightSoundGroup, 1.0f, pitch);
            mLightSoundTimer = kLightSoundHold;
            for (InputData& input : mInputs) {
                if (input.generator != nullptr) input.generator->playRandomMeterAnimation(false);
            }
        }
        return;
    }
    if (mDoorSound) {
        // The sound is paused rather than stopped between arrivals, so both states need handling;
        // one already playing is left alone.
        if (mDoorSound->getState() == SoundEffectInstance::SS_STOPPED) {
            mDoorSound->play(1.0f);
        } else if (mDoorSound->getState() == SoundEffectInstance::SS_PAUSED) {
            mDoorSound->resume();
        }
    }
    mDoorSoundFadeTimer = kLightSoundHold;
}

void Door::_fadeDoorSound(float dt) {
    if (!(mDoorSoundFadeTimer > 0.0f) || !mDoorSound) return;
    mDoorSoundFadeTimer -= dt;
    // Each arrival at a full door refills the timer, so this is reached only after a quarter
    // second without fluid. Pausing lets _progressFeedback resume where the sound left off.
    if (mDoorSoundFadeTimer <= 0.0f && mDoorSound->getState() == SoundEffectInstance::SS_PLAYING) mDoorSound->pause();
}

void Door::_blink(float dt) {
    mBlinkTimer += dt;
    if (!(mBlinkTimer > kBlinkPeriod)) return;
    mBlinkTimer = 0.0f;
    if (mFlashesLeft >= 1) {
        // Light 0 stands for all of them: if it is on, this change ends a flash. After the last
        // one the generator's colours come back.
        if (isLightOn(0)) {
            mFlashesLeft -= 1;
            if (mFlashesLeft == 0) _setLightColors();
        } else {
            // Falls with each flash: for four flashes it is 1, 0.75, 0.5 and 0.25. The colour
            // starts at mFlashColorA and moves toward mFlashColorB, while the pitch drops from 0.8
            // through 0.55 to about 0.37.
            float q = mFlashTotal != 0 ? float(mFlashesLeft) / float(mFlashTotal) : 0.0f;
            q = std::min(std::max(q, 0.0f), 1.0f);
            if (!mFlashSilent)
                SoundManager::getInstancePtr()->playSoundFromGroup(
                    kLightSoundGroup, 1.0f, 0.55f + 0.25f * std::sin(q * kDoorPi - kDoorPi * 0.5f));
            mTopColor = blend(mFlashColorB, mFlashColorA, q);
            mBottomColor = mTopColor;
        }
        // The mask keeps the bits above the last light at zero; with 20 lights it covers bits 0 to
        // 19.
        mLightBits = ~mLightBits & ((1u << mTotalLightCount) - 1u);
    } else if (mLitCount < mTotalLightCount) {
        // While the door is filling, the next light due blinks by itself; _lightUp sets it for
        // good when it is earned.
        const int next = lightOrder(mLitCount);
        _setBit(next, !isLightOn(next));
    }
}

void Door::_animateReady(float dt) {
    if (mReadyState == 0) {
        mLightBits = 0;
        for (int light : kReadyLights) _setBit(light, true);
        // In the grid this adds light 15, so each column of five has three lights on, one row
        // lower than in the column before, wrapping round in the last. For strips it is light 18,
        // already in the list.
        _setBit(stripMode() ? mTotalLightCount - 2 : mTotalLightCount - 5, true);
        mReadyState = 2;
        return;
    }
    mBlinkTimer += dt;
    if (mBlinkTimer < kReadyPeriod) return;
    // _blink uses the same timer; resetting it this early normally keeps it below the half second
    // at which _blink would change the lights too.
    mBlinkTimer = 0.0f;
    const bool first = isLightOn(0);
    if (mLightAnimation == LA_BLINK) {
        for (int i = 0; i < mTotalLightCount; ++i) _setBit(i, !first);
    } else if (mLightAnimation == LA_BLINK_ALT) {
        // Even lights take the opposite of light 0 and odd ones its old state, so neighbours
        // differ and swap at each change.
        for (int i = 0; i < mTotalLightCount; ++i) _setBit(i, i % 2 == 0 ? !first : first);
    } else if (mLightAnimation == LA_PULSE) {
        for (int group = 0; group + 5 <= mTotalLightCount; group += 5) {
            const bool last = isLightOn(group + 4);
            // Runs downward so that each light copies its neighbour before that one is
            // overwritten; the fifth was saved to wrap round to the first. Lights 0, 1, 2 become
            // 1, 2, 3.
            for (int i = group + 4; i > group; --i) _setBit(i, isLightOn(i - 1));
            _setBit(group, last);
        }
    }
}

void Door::_fadeFrame(float dt) {
    if (mFadeState == FS_IN) mFadeValue += dt;
    if (mFadeState == FS_OUT) mFadeValue -= dt;
    // Reaching either end clamps the value and ends the fade, so asking to fade in a frame already
    // fully shown stops at once.
    if (!(mFadeValue > 0.0f && mFadeValue < kFadeLength)) {
        mFadeValue = std::min(std::max(mFadeValue, 0.0f), kFadeLength);
        mFadeState = FS_NONE;
    }
    Sprite* frame = _foreground(mDoorFrameSprite);
    if (frame != nullptr) {
        // The factor 2 maps the half second range onto full brightness: a value of 0.25 gives 127,
        // and 0.5 gives 255.
        const int v = int(255.0f * std::min(1.0f, 2.0f * mFadeValue));
        frame->mColor = Color(v, v, v, v);
    }
}

void Door::draw(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    InteractiveObject::draw(batch, layer, debugDraw, lineWidth);
}

void Door::drawLights(SpriteBatch* batch, DrawLayer layer) {
    // Strips win when a door has both layouts, and each layout is drawn in one layer only, so
    // calling this for several layers does not draw the lights twice.
    if (layer == DL_FRONT && mHasGridCorners && !stripMode()) _drawGrid(batch);
    if (layer == DL_MID && stripMode()) _drawStrips(batch);
}

// The corner sprites stand in the door's own space, so their places take the
// door's position and scale, as its sprites do.
Vector2 Door::_cornerInWorld(const Vector2& local) {
    const Vector2 scale = getWorldScale();
    return getWorldPosition() + Vector2(local.X * scale.X, local.Y * scale.Y);
}

void Door::_drawGrid(SpriteBatch* batch) {
    const Vector2 upperLeft = _cornerInWorld(mGridUpperLeft);
    const Vector2 lowerRight = _cornerInWorld(mGridLowerRight);
    // Width and height keep their sign, so the lights are placed from the upper left corner toward
    // the lower right one whichever way the axes run; the quad's size takes the absolute value.
    const float w = lowerRight.X - upperLeft.X;
    const float h = lowerRight.Y - upperLeft.Y;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 5; ++row) {
            // Five lights to a column, the numbering lightOrder and the pulse's groups of five
            // rely on.
            const int light = 5 * column + row;
            const bool last = row == 4;
            const float height = (last ? 0.75f : 1.0f) * h / 5.0f;
            // The last row is shorter and set apart. With h = 10, rows 0 to 3 are 2 high with
            // centres at 1, 3, 5 and 7, while the last is 1.5 high with its centre at 8.5.
            const float y = last ? upperLeft.Y + 0.7f * h + 0.75f * h / 5.0f : upperLeft.Y + (float(row) + 0.5f) * h / 5.0f;
            const Vector2 centre(upperLeft.X + (float(column) + 0.5f) * w / 4.0f, y);
            const Color colour = isLightOn(light) ? blend(mTopColor, mBottomColor, std::min(1.0f, float(row) / 4.0f)) : COLOR_OFF;
            batch->drawQuadColored(0, centre, 0.0f, Vector2(std::fabs(w / 4.0f), std::fabs(height)), colour);
        }
    }
}

void Door::_drawStrips(SpriteBatch* batch) {
    // Two strips of ten cover the 20 lights; the size tests let a door with fewer corners draw
    // what it has.
    for (size_t j = 0; j < 2 && j < mStripUpperLeft.size() && j < mStripLowerRight.size(); ++j) {
        const Vector2 upperLeft = _cornerInWorld(mStripUpperLeft[j]);
        const Vector2 lowerRight = _cornerInWorld(mStripLowerRight[j]);
        const float w = lowerRight.X - upperLeft.X;
        const float h = lowerRight.Y - upperLeft.Y;
        for (int k = 0; k < 10; ++k) {
            const int light = 10 * int(j) + k;
            // Rises from 0 at the first light to 8/9 at the fifth and sixth and falls back to 0 at
            // the tenth, so a strip glows toward the top colour in its middle.
            const float f = k <= 4 ? float(k) * 2.0f / 9.0f : float(9 - k) * 2.0f / 9.0f;
            const Color colour = isLightOn(light) ? blend(mBottomColor, mTopColor, f) : ZORB_COLOR_OFF;
            const Vector2 centre(upperLeft.X + (float(k) + 0.5f) * w / 10.0f, upperLeft.Y + h / 2.0f);
            batch->drawQuadColored(0, centre, 0.0f, Vector2(std::fabs(w / 10.0f), std::fabs(h)), colour);
        }
    }
}

}  // namespace Tovik
