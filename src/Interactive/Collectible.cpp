/*
 * Follows an item from covered to collected and animates its two sprites on the way. setExposed
 * only records the new state and raises a flag; the next update tells the listener and starts a
 * one second fade, after which the object is marked dead. Loading the properties looks the item up
 * in the database and may turn it into a ghost, which also halves the opacity the fade starts
 * from. mCollectProgress steers the rest: once it leaves its negative start, taps are ignored and
 * the wobble stops.
 */
#include "Interactive/Collectible.h"

#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Graphics/Sprite.h"
#include "Interactive/ObjectSpin.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <cmath>
#include <cstdlib>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kCollectibleTag = "SVK";

float colourPart(float a) { return std::fmax(0.0f, std::fmin(1.0f, a)) * 255.0f; }

}  // namespace

const Color Collectible::NORMAL_COLOR(255, 255, 255, 255);
const Color Collectible::GHOST_COLOR(127, 127, 127, 127);

Collectible::Collectible(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_COLLECTIBLE].active,
                        kTypeTable[OT_COLLECTIBLE].interactive),
      mExposedState(ES_COVERED),
      mStateTime(0.0f),
      mBaseScale(1.0f, 1.0f),
      mTapTimer(0.0f),
      mRevealPending(false),
      mCollectProgress(-1.0f),
      mZorbMode(false),
      mFade(1.0f),
      mCollected(false),
      mGhost(false),
      mSpinSpeed(randomSpinSpeed()),
      mColor(NORMAL_COLOR) {
    mObjectType = OT_COLLECTIBLE;
}

Collectible::~Collectible() { mCollectedListener = SharedPtr<Callback>(); }

void Collectible::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = nullptr;
    // This must be read before the id: _foundBefore, called below, picks its table by mZorbMode.
    if ((p = properties.getValueForKey("ZorbMode")) != nullptr) mZorbMode = p->asInt() == 1;
    if ((p = properties.getValueForKey("CollectibleID")) != nullptr) {
        mCollectibleID = p->asString();
        if (_foundBefore()) turnToGhost();
    }
}

// The id comes from the level file: it is only ever a bound value.
bool Collectible::_foundBefore() const {
    const char* table = "CollectibleInfo";
    std::string unlocked = TK::CollectibleInfoColumns[1];
    std::string key = TK::CollectibleInfoColumns[6];
    // Zorb mode is tested first and so wins over the storyline. The Agents table is read with the
    // same column names as the default one.
    if (mZorbMode) {
        table = "EvilObjectInfo";
        unlocked = TK::EvilObjectInfoColumns[4];
        key = TK::EvilObjectInfoColumns[1];
    } else if (GameSettings::currentStoryline == TK::SL_Agents) {
        table = "AgentsCollectibleInfo";
    }
    DatabaseIterator row(MAIN_DATABASE_ID, unlocked, table, key + " = ?",
                         DatabaseValues{DatabaseValue(mCollectibleID)});
    if (!row.next()) {
        Logger::printf(kCollectibleTag, Logger::SEV_WARN, "collectible '%s' has no row in %s; shown as never found\n",
                       mCollectibleID.c_str(), table);
        return false;
    }
    return row.getBoolAtIndex(0);
}

void Collectible::_initFinished() {
    if (mForegroundSprites.size() >= 2) mBaseScale = mForegroundSprites[1].sprite->getLocalScale();
}

void Collectible::turnToGhost() {
    mColor = GHOST_COLOR;
    for (size_t i = 0; i < mForegroundSprites.size() && i < 2; ++i) mForegroundSprites[i].sprite->mColor = mColor;
    // Matches GHOST_COLOR: the fade starts at 0.5 * 255, cut to 127, so a ghost does not brighten
    // when it is collected.
    mFade = 0.5f;
    mGhost = true;
}

void Collectible::setExposed(ExposedState state) {
    // Being told the same state again must not restart the wobble's clock or raise a second
    // report.
    if (state == mExposedState) return;
    mExposedState = state;
    mStateTime = 0.0f;
    if (state == ES_EXPOSED) mRevealPending = true;
}

void Collectible::update(float dt) {
    InteractiveObject::update(dt);
    mStateTime += dt;
    if (mTapTimer > 0.0f) mTapTimer -= dt;
    const bool sprites = mForegroundSprites.size() >= 2;
    Sprite* spinner = sprites ? mForegroundSprites[0].sprite : nullptr;
    Sprite* item = sprites ? mForegroundSprites[1].sprite : nullptr;
    // This stands before the reveal below, so the step that reports the item leaves the fade at 0
    // and the next one moves it on.
    if (mCollectProgress >= 0.0f && !mCollected) {
        mCollectProgress += dt;
        if (item != nullptr) item->mColor = Color(0, 0, 0, 0);
        if (mCollectProgress < 1.0f) {
            // The item sprite vanishes at once and only the spinner fades. At progress 0.25 and
            // full opacity, 0.75 * 255 gives 191.
            const float a = colourPart((1.0f - mCollectProgress) * mFade);
            if (spinner != nullptr) spinner->mColor = Color(uint8_t(a), uint8_t(a), uint8_t(a), uint8_t(a));
        } else {
            mCollected = true;
            mDead = true;
        }
    }
    if (mRevealPending) {
        mRevealPending = false;
        // An item covered again between the dig and this step is not reported; the flag is simply
        // dropped.
        if (mExposedState == ES_EXPOSED) {
            World::CollectibleCollected record = {this};
            if (mCollectedListener) mCollectedListener->invoke(&record);
            // Zero is what marks the item as being collected, and it is set even when no listener
            // is installed.
            mCollectProgress = 0.0f;
        }
    }
    if (!sprites) return;
    if (mCollectProgress < 0.0f) {
        if (mExposedState == ES_PARTLY) {
            // Swings up to 8 degrees either way, turned into radians. mStateTime restarts with the
            // state, so the swing begins at the middle.
            item->setLocalAngle(std::sin(8.0f * mStateTime) * 8.0f * 0.017453292f);
        } else if (mExposedState == ES_COVERED) {
            spinner->setLocalPosition(Vector2());
            item->setLocalPosition(Vector2());
        }
    }
    spinner->setLocalAngle(spinner->getLocalAngle() + mSpinSpeed);
}

void Collectible::particleHasCollided(Fluids*, const ParticleDescription&, int, bool& absorbed) { absorbed = false; }

void Collectible::handleTouchDown(const Vector2& position) {
    if (mCollectProgress >= 0.0f) return;
    mTapPosition = position;
    mTapTimer = TK::COLLECTIBLE_TAP_DURATION;
}

void Collectible::handleTouchMoved(const Vector2&, const Vector2&) {}

void Collectible::handleTouchUp(const Vector2&) {}

bool Collectible::handleLostTouch() { return true; }

bool Collectible::shouldOccludeVacuums() { return false; }

// With two background sprites the index is 3: past 0 and 1 for those and 2 for the spinner, to the
// item.
Vector2 Collectible::getSpriteWorldSize() { return getSpriteWorldSizeAt(int(mBackgroundSprites.size()) + 1); }

}  // namespace Tovik
