// What goes on around the results: the villain story's tube tiles and the
// characters drifting past them, the wind ribbons blowing up the tube, the
// win voice line, and the layout changes some languages need.

#include "Flow/Screen_Popup.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Flow/VoiceController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/Random.h"
#include "Text/TextManager.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace Tovik {

using Quendal::Vector2;
using Quendal::Widget;

namespace {

// The ribbons' own damping: they slow a little as they rise.
const float kWindDamping = 0.02f;

Vector2 turned(const Vector2& v, float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    return Vector2(v.X * c - v.Y * s, v.X * s + v.Y * c);
}

}  // namespace

// ---------------------------------------------------------------------------
// The villain story's tube

void Screen_Popup::_setupTileSlots() {
    mTileWidgets[0] = _widget(27);
    mTileWidgets[1] = _widget(28);
    const float height = mTileWidgets[0] != nullptr ? mTileWidgets[0]->getSize().Y : 0.0f;
    for (int i = 0; i < kTileSlotCount; ++i) {
        mTileSlots[i].position = Vector2(0.0f, float(i) * height);
        mTileSlots[i].kind = i % 4 == 0 ? 1 : 2;
    }
}

void Screen_Popup::_updateTileSlots() {
    if (!mEvilAgentMode) return;
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    const float tile = mTubeTileHeight != 0.0f ? mTubeTileHeight : 1.0f;
    // Fixed steps per frame, as the tube's own tiles move.
    const Vector2 step(screen.X * TUBE_TILE_SPEED_ZORB.X / tile, screen.Y * TUBE_TILE_SPEED_ZORB.Y / tile);
    if (mTileWidgets[0] != nullptr) {
        const float height = mTileWidgets[0]->getSize().Y;
        for (TileSlot& slot : mTileSlots) {
            slot.position.Y -= step.Y;
            if (slot.position.Y < -height) {
                slot.position.X = 0.0f;
                slot.position.Y += float(kTileSlotCount) * height;
            }
        }
    }
    const float wrap = 16.0f / 3.0f * screen.X;
    auto drift = [&](Vector2 at) {
        at -= step;
        if (at.Y < -0.5f * screen.Y) at.Y += wrap;
        return at;
    };
    for (Quendal::SkeletonActor* actor : {mBirdActor, mResultsActor}) {
        if (actor != nullptr) actor->setPosition(drift(actor->getPosition()));
    }
    if (mDriftWidget != nullptr) mDriftWidget->setLocalPosition(drift(mDriftWidget->getLocalPosition()));
}

void Screen_Popup::_drawTileSlots() {
    if (!mEvilAgentMode) return;
    for (const TileSlot& slot : mTileSlots) {
        Widget* tile = mTileWidgets[slot.kind == 1 ? 0 : 1];
        if (tile != nullptr) tile->draw(&mSpriteBatch, slot.position);
    }
}

// ---------------------------------------------------------------------------
// Wind

void Screen_Popup::_createWind() {
    if (!mShowWind) return;
    mWindParticles = std::make_unique<Quendal::RibbonParticleSet<10>>(kWindRibbons);
    mWindParticles->mIntegrator.mDamping = kWindDamping;
    mWindTexture = Quendal::TextureManager::getManager()->getTexture(
        mEvilAgentMode ? "/Tovik/Textures/particle_ash_wind_particle.webp"
                       : "/Tovik/Textures/particle_wind_ribbon_4.webp");
}

void Screen_Popup::_addWindParticles() {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    // Six draws in this order whether or not a ribbon is added.
    const float a = Quendal::randomUnit();
    const float b = Quendal::randomRange(-0.01f, 0.01f);
    const float c = Quendal::randomRange(-0.1f, 0.1f);
    const float strength = Quendal::randomRange(6.0f, 9.0f);
    const float widthFactor = Quendal::randomRange(0.0075f, 0.0225f);
    const float fadeFactor = Quendal::randomRange(0.5f, 0.6f);
    const Vector2 start(a * screen.X, screen.Y);
    const Vector2 target(a * screen.X + b * screen.X, c * screen.Y);
    const Vector2 d = start - target;
    const float u = std::min(1.0f, strength * 0.0101f);
    const float k1 = mEvilAgentMode ? 0.06f : 0.12f;
    const float k2 = mEvilAgentMode ? 0.025f : 0.05f;
    const float speed = k2 + (k1 - k2) * u;
    const float width = screen.X * widthFactor;
    if (std::rand() % 10 != 0 || mWindParticles == nullptr) return;
    const float remaining = 1.85f * mPreviousFrameTime / speed;
    // A ribbon without time left would be taken for one that never dies (the
    // first frame has no previous frame time).
    if (!(remaining > 0.0f)) return;
    int index = -1;
    if (!mWindParticles->addParticle(1.0f, start, start + d * speed, 0.0f, Vector2(width, width), Vector2(),
                                     Vector2(), remaining, 0.0f, 0, index)) {
        return;
    }
    mWindParticles->mParticles[size_t(index)].mFadeOutTime = remaining * fadeFactor;
}

void Screen_Popup::_updateWind(float dt) {
    if (!mShowWind) return;
    _addWindParticles();
    mPreviousFrameTime = dt;
    if (mWindParticles == nullptr) return;
    mWindParticles->updateParticles(dt);
    for (int i = 0; i <= mWindParticles->mHighestIndex && i < mWindParticles->mCapacity; ++i) {
        Quendal::RibbonParticle<10>& ribbon = mWindParticles->mParticles[size_t(i)];
        if (!ribbon.mAlive) continue;
        std::copy_backward(ribbon.mTrail, ribbon.mTrail + 9, ribbon.mTrail + 10);
        ribbon.mTrail[0] = ribbon.mPos;
        ribbon.mAngle = 0.075f * std::sin(50.0f * ribbon.mLife);
        ribbon.mOldPos = ribbon.mPos - turned(ribbon.mPos - ribbon.mOldPos, ribbon.mAngle);
    }
}

// ---------------------------------------------------------------------------
// The win voice line

void Screen_Popup::_raiseWinVoice() {
    const int story = GameSettings::currentStoryline;
    std::vector<std::string> locations{mLocationTag};
    int type = mIsBonus ? TK::VL_LevelWin_Bonus : TK::VL_LevelWin;
    if (story == 1001) {
        type = mIsBonus ? TK::VL_Zorb_LevelWin_Bonus : TK::VL_Zorb_LevelWin;
    } else if (story == 1002) {
        type = mIsBonus ? TK::VL_Agents_LevelWin_Bonus : TK::VL_Agents_LevelWin;
        if (mAgentActor != nullptr && mAgentActor->getSkeleton() != nullptr) {
            std::string name = mAgentActor->getSkeleton()->getName();
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char ch) { return char(std::tolower(ch)); });
            locations.push_back(name);
        }
    }
    // The bonus wins of the first two stories have their villain on screen,
    // who does not speak here.
    if (type == TK::VL_LevelWin_Bonus || type == TK::VL_Zorb_LevelWin_Bonus) return;
    VoiceController::getInstancePtr()->notifyEvent(type, locations, false, true, 0.0f);
}

// ---------------------------------------------------------------------------
// Languages whose words run long or whose glyphs stand tall

void Screen_Popup::_adjustForLanguage() {
    using Quendal::Language;
    const Language language = Quendal::TextManager::mCurrentLanguage;
    auto among = [language](std::initializer_list<Language> languages) {
        return std::find(languages.begin(), languages.end(), language) != languages.end();
    };
    // The rows and counters keep their height in every language: the faces
    // baked for Japanese, Korean, Chinese and Czech give their digits the
    // same share of a line as the others, so flattening those rows drew
    // their digits at two thirds of every other language's.
    Widget* like = _widget(180);
    Widget* likes = _widget(181);
    if (among({Quendal::GERMAN, Quendal::JAPANESE, Quendal::RUSSIAN, Quendal::DUTCH, Quendal::CZECH})) {
        Widget* panel = _widget(100);
        if (!mIsBonus && panel != nullptr) {
            const Vector2 at = panel->getLocalPosition();
            const Vector2 size = panel->getSize();
            if (like != nullptr) {
                like->setLocalPosition(Vector2(at.X - 0.2f * size.X, like->getLocalPosition().Y));
                like->setLocalScale(Vector2(1.8f, 1.0f));
            }
            if (likes != nullptr) {
                likes->setLocalPosition(Vector2(at.X + 0.225f * size.X, likes->getLocalPosition().Y));
                likes->setLocalScale(Vector2(1.8f, 1.0f));
            }
        } else if (mIsBonus && like != nullptr && likes != nullptr) {
            const Vector2 middle = (like->getLocalPosition() + likes->getLocalPosition()) * 0.5f;
            likes->setLocalScale(Vector2(1.8f, 1.0f));
            likes->setLocalPosition(Vector2(middle.X, middle.Y - likes->getSize().Y));
            like->setLocalScale(Vector2(1.8f, 1.0f));
        }
    }
    if (likes != nullptr && among({Quendal::JAPANESE, Quendal::CHINESE_SIMPLIFIED, Quendal::CHINESE_TRADITIONAL})) {
        likes->setLocalScale(Vector2(1.1f, 0.8f));
        const Vector2 at = likes->getLocalPosition();
        likes->setLocalPosition(Vector2(at.X, at.Y * 1.03f));
    }
}

}  // namespace Tovik
