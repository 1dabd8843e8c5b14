/*
 * Runs a level goal whose doors must all be satisfied. _initFinished() needs the door count and
 * sprite indices from setProperties(), and makes the doors at the guide sprite. Until the portal
 * is active, update() counts satisfied doors and opens or closes them by storyline; it also runs
 * the timer that fades opened ones. The world owns the doors, so mDoors must drop a pointer once
 * its door is destroyed.
 */
#include "Interactive/Portal.h"

#include "Data/GameSettings.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/Door.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"

#include <algorithm>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kPortalTag = "SVK";
// Seconds after the last opening before opened doors fade.
const float kDoorFadeDelay = 1.0f;

}  // namespace

Portal::Portal(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_PORTAL].active, kTypeTable[OT_PORTAL].interactive),
      mNumberDoors(kDefaultNumberDoors),
      mDoorGuideSpriteIndex(-1),
      mBeamSpriteIndex(-1),
      mDoorFadeTimer(0.0f) {
    mObjectType = OT_PORTAL;
}

Portal::~Portal() {}

int Portal::numberOfDoors(const PropertyList& properties, int fallback) {
    const Property* doors = properties.getValueForKey("NumberDoors");
    // A zero or negative count falls back too. setProperties() passes the current count, so a list
    // without the key changes nothing.
    return doors != nullptr && doors->asInt() > 0 ? doors->asInt() : fallback;
}

void Portal::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = nullptr;
    mNumberDoors = numberOfDoors(properties, mNumberDoors);
    if ((p = properties.getValueForKey("DoorGuideSpriteIndex")) != nullptr) mDoorGuideSpriteIndex = p->asInt();
    if ((p = properties.getValueForKey("BeamSpriteIndex")) != nullptr) mBeamSpriteIndex = p->asInt();
}

Sprite* Portal::_foreground(int index) const {
    if (index < 0 || index >= int(mForegroundSprites.size())) return nullptr;
    return mForegroundSprites[size_t(index)].sprite;
}

void Portal::_initFinished() {
    int* const indices[] = {&mDoorGuideSpriteIndex, &mBeamSpriteIndex};
    for (int* index : indices) {
        // -1 means no sprite and passes silently; a bad index is logged and reset to -1, so later
        // lookups treat it as absent.
        if (*index == -1 || _foreground(*index) != nullptr) continue;
        Logger::printf(kPortalTag, Logger::SEV_ERROR, "Portal '%s': sprite index %d has no sprite; ignored\n",
                       mObjectFile.c_str(), *index);
        *index = -1;
    }
    Vector2 position(0.0f, 0.0f);
    if (Sprite* guide = _foreground(mDoorGuideSpriteIndex)) {
        guide->mVisible = false;
        position = guide->getWorldPosition();
    }
    // This only drops the pointers, since the portal does not own the doors. Without a guide
    // sprite the new ones start at (0, 0).
    mDoors.clear();
    for (int i = 0; i < mNumberDoors; ++i) mDoors.push_back(new Door(position, getWorldAngle(), getWorldScale()));
    if (Sprite* beam = _foreground(mBeamSpriteIndex)) beam->playAnimation("DEFAULT");
}

void Portal::update(float dt) {
    InteractiveObject::update(dt);
    if (!mActive) _checkDoorsSatisfied();
    _fadeOpenedDoors(dt);
}

// In the title story satisfied doors open one after another while another
// door still waits, so the last one stays closed until the win opens them
// all; in the villain story a satisfied door closes on its fluid.
void Portal::_checkDoorsSatisfied() {
    int satisfied = 0;
    for (Door* door : mDoors) satisfied += door->mActive ? 1 : 0;
    // Taken before the loop below raises satisfied, so doors opened in this step cannot complete
    // the portal. With no doors 0 equals 0, which counts as all.
    const bool all = satisfied == int(mDoors.size());
    const int doors = int(mDoors.size());
    if (GameSettings::currentStoryline == TK::SL_Tovik) {
        for (Door* door : mDoors) {
            // With 3 doors and 2 active, satisfied starts at 2: the first opens and makes it 3, so
            // the second waits for a later update. With all 3 active none opens here.
            if (!door->mActive || door->mOpened || satisfied + 1 > doors) continue;
            door->open();
            mDoorFadeTimer = kDoorFadeDelay;
            satisfied += 1;
        }
    } else if (GameSettings::currentStoryline == TK::SL_Zorb) {
        for (Door* door : mDoors) {
            if (door->mActive && !door->mClosed) door->close();
        }
    }
    if (all) {
        mActive = true;
        mComplete = true;
    }
}

void Portal::_fadeOpenedDoors(float dt) {
    if (!(mDoorFadeTimer > 0.0f)) return;
    // When the timer runs out, the doors ahead of the first unopened one fade: for open, open,
    // closed, open that is the first two. With all of them open this stays -1 and none fades.
    int firstClosed = -1;
    for (size_t i = 0; i < mDoors.size(); ++i) {
        if (!mDoors[i]->mOpened) {
            firstClosed = int(i);
            break;
        }
    }
    mDoorFadeTimer -= dt;
    if (mDoorFadeTimer > 0.0f) return;
    mDoorFadeTimer = 0.0f;
    for (int i = 0; i < firstClosed; ++i) {
        if (mDoors[size_t(i)]->mOpened) mDoors[size_t(i)]->fadeDoor(false);
    }
}

void Portal::draw(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    for (Door* door : mDoors) door->drawLights(batch, layer);
    // The flush puts the lights out before the portal's own sprites are batched, so those land on
    // top.
    batch->flush();
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    InteractiveObject::draw(batch, layer, debugDraw, lineWidth);
}

void Portal::openAllDoors() {
    // Opens doors whether satisfied or not, and leaves mDoorFadeTimer alone, so no fade starts
    // from here.
    for (Door* door : mDoors) door->open();
}

void Portal::hideBeamSprite() {
    if (Sprite* beam = _foreground(mBeamSpriteIndex)) beam->mVisible = false;
}

std::set<TK::FluidType> Portal::getAcceptableFluids() const {
    std::set<TK::FluidType> fluids;
    for (Door* door : mDoors) {
        const std::set<TK::FluidType> accepted = door->getAcceptableFluids();
        fluids.insert(accepted.begin(), accepted.end());
    }
    return fluids;
}

int Portal::getOverflow() const {
    int overflow = 0;
    for (Door* door : mDoors) overflow += door->getOverflow();
    return overflow;
}

// A door the world deleted (a failed load, a blast) must not be read again.
void Portal::notifyObjectDestroyed(InteractiveObject* object) {
    // Only addresses are compared. The doors that remain then decide alone whether the portal is
    // complete.
    mDoors.erase(std::remove_if(mDoors.begin(), mDoors.end(),
                                [object](Door* door) { return static_cast<InteractiveObject*>(door) == object; }),
                 mDoors.end());
}

}  // namespace Tovik
