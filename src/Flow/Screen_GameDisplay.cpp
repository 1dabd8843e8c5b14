// The play screen's timed display: the level title, the goal counter, the
// collectible fly-in, the challenge banner, the first level's digging hint and
// the music fade-in.

#include "Data/GameSettings.h"
#include "Flow/Screen_Game.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Math/Color.h"
#include "Math/Curve.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace Tovik {

using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;

namespace {

const float kGameDisplayPi = 3.14159265f;
// Also the start mark of a title: _updateTitleWidgets compares the timer with this exact value, so
// whoever starts a title must assign this constant and not a computed time.
const float kGameDisplayTitleTime = 3.0f;
// The title fades in during its first 0.15 s and out during its last.
const float kTitleFadeRate = 6.6666665f;
// Half a second in which the icon bounces in place, then 1.5 s of flight; the 1.5 and 2/3 in
// _updateCollectibleAnimation depend on this total.
const float kCollectibleTime = 2.0f;
// Goes with the factor 4 in _updateHint, which turns this time into a fade from 1 to 0.
const float kHintFadeTime = 0.25f;
const float kHintLoop = 3.75f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// All four channels get the same value, so a tint set earlier on the label is lost. Callers may
// pass values outside 0 to 1: they are clamped here, and 0.5 becomes 127. Ids without a label are
// skipped, which lets the title loop run over a whole range.
void Screen_Game::_setWidgetAlpha(int id, float alpha) {
    auto* label = dynamic_cast<Widget_Label*>(_widget(id));
    if (label == nullptr) return;
    const int a = int(clamp01(alpha) * 255.0f);
    label->mTextColor = Quendal::Color(a, a, a, a);
    if (label->mBGTexture) label->mBGBlendColor = Quendal::Color(a, a, a, a);
}

void Screen_Game::_updateTitleWidgets(float dt) {
    // The title holds its full time until the camera has come to rest, so none of it is lost
    // during a camera move.
    if (!(mTitleTimer > 0.0f) || mCameraController->isAnimating()) return;
    // True only on the first frame, before dt is taken off.
    if (mTitleTimer == kGameDisplayTitleTime) {
        _setWidgetVisible(110, true);
        _setWidgetVisible(120, true);
        _setWidgetVisible(130, false);
        _setWidgetVisible(131, false);
        // Must follow the two hides above, as the corner widget can be one of them (130 by
        // default).
        _setWidgetVisible(mCornerWidgetId, true);
    }
    mTitleTimer -= dt;
    // With 2.925 s left the title is 0.075 s old and a is 0.5; in the middle a is far above 1 and
    // is clamped when applied.
    const float a = (mTitleTimer > kGameDisplayTitleTime - 0.15f ? kGameDisplayTitleTime - mTitleTimer : mTitleTimer) *
                    kTitleFadeRate;
    for (int id = 110; id <= 131; ++id) _setWidgetAlpha(id, a);
    if (mTitleTimer <= 0.0f) {
        for (int id = 110; id <= 131; ++id) _setWidgetVisible(id, false);
        // Hands over to the hint, whose fade stays at this value until _updateHint lets it run.
        mHintFade = kHintFadeTime;
    }
}

// Repaints icons only when a count differs from the one last shown. Successes fill from widget 100
// upwards and failures from 102 downwards, so with three goals, one won and one failed, 101 keeps
// its picture. The texture lists are indexed unchecked and must be filled before this runs.
void Screen_Game::_updateStarCounter() {
    const GameState* state = mWorld->mGameState;
    if (state == nullptr) return;
    const size_t icon = GameSettings::currentStoryline == 1001 ? 2 : 1;
    const int slots = std::min(3, int(state->mSecondaryGoals.size()));
    const int successes = state->getNumSecondaryGoalSuccesses(-1);
    if (successes != mStars) {
        const int filled = std::min({3, successes, slots});
        for (int i = 0; i < filled; ++i) {
            if (auto* label = dynamic_cast<Widget_Label*>(_widget(100 + i))) label->setBGTexture(mFullGoalTextures[icon]);
        }
        mStars = successes;
    }
    const int failures = state->getNumSecondaryGoalFailures(-1);
    if (failures != mFailedGoals) {
        const int failed = std::min({3, failures, slots});
        for (int i = 0; i < failed; ++i) {
            if (auto* label = dynamic_cast<Widget_Label*>(_widget(102 - i))) {
                label->setBGTexture(mFailedGoalTextures[icon]);
            }
        }
        mFailedGoals = failures;
    }
}

void Screen_Game::_collectibleCallback(void* parameters) {
    const auto* collected = static_cast<World::CollectedCallbackParameters*>(parameters);
    if (collected == nullptr) return;
    Quendal::Logger::printf("SVK", Quendal::Logger::SEV_DEBUG, "GOT COLLECTIBLE '%s' !!\n",
                            collected->collectibleId.c_str());
    mCollectedName = collected->collectibleId;
    // Taken once, at the moment of collection: the flight starts from this screen point even if
    // the camera moves on.
    mCollectibleScreenPos = _worldToScreen(collected->position);
    mCollectibleScreenSize = mCamera->worldSizeToScreenSize(collected->spriteSize);
    mCollectibleScreenSize.Y = -mCollectibleScreenSize.Y;
    if (auto* icon = dynamic_cast<Widget_Label*>(_widget(106))) {
        icon->mVisible = true;
        icon->mBGBlendColor = collected->color;
    }
    mCollectibleTimer = kCollectibleTime;
}

void Screen_Game::_updateCollectibleAnimation(float dt) {
    if (!(mCollectibleTimer > 0.0f)) return;
    mCollectibleTimer -= dt;
    if (mCollectibleTimer <= 0.0f) {
        // No return here: the rest still runs with t at 0, which puts the icon exactly on its
        // final place and size.
        mCollectibleTimer = 0.0f;
        _setWidgetVisible(105, false);
    }
    const float t = mCollectibleTimer;
    Widget* spot = _widget(105);
    Widget* icon = _widget(106);
    // The spot fades out during the first half second of the flight.
    const float a = std::min(1.0f, 2.0f * (t - 1.5f));
    if (auto* label = dynamic_cast<Widget_Label*>(spot)) {
        const int c = a > 0.0f ? int(a * 255.0f) : 0;
        label->mBGBlendColor = Quendal::Color(c, c, c, c);
    }
    if (icon == nullptr || spot == nullptr) return;
    if (mBounceCurveLoaded && mBounceCurve) {
        // The curve is run from 0 to 1 in the first half second and then held at its end. A value
        // of 1 means no distortion; above it the icon gets wider and flatter, below it narrower
        // and taller.
        const float e = mBounceCurve->evaluate(1.0f - std::max(0.0f, a));
        const float j = (e - 1.0f) * 2.0f * TK::JIGGLE_CURVE_FACTOR;
        icon->setLocalScale(Vector2(1.0f + j, 1.0f - j));
    }
    // The icon leaves the collectible and settles on the spot during the
    // last 1.5 s, slowing as it lands.
    const float s = t * (2.0f / 3.0f);
    const float angle = s <= 0.0f ? 0.0f : s >= 1.0f ? kGameDisplayPi * 0.5f : s * kGameDisplayPi * 0.5f;
    // k is 1 at the collectible and 0 on the spot: t = 1.5 gives 1, t = 0.75 about 0.29, t = 0
    // gives 0. Position and size share it, so the icon reaches both together.
    const float k = 1.0f - std::cos(angle);
    const Vector2 home = spot->getLocalPosition();
    Vector2 position = home + (mCollectibleScreenPos - home) * k;
    if (GameSettings::currentStoryline == 1001) position.Y *= 1.1f;
    icon->setLocalPosition(position);
    icon->setBaseSize(mCollectibleIconSize + (mCollectibleScreenSize - mCollectibleIconSize) * k);
}

void Screen_Game::_updateBanner(float dt) {
    if (GameSettings::currentLevelChallengeID <= 0 || !(mBannerTime < 1.0f)) return;
    // The clock runs on even without the widget or the curve, so a curve that loads late joins the
    // movement midway.
    mBannerTime = std::min(1.0f, mBannerTime + dt);
    Widget* banner = _widget(mBannerWidgetId);
    if (banner == nullptr || !mBrickCurve) return;
    // Starting from -1 the banner waits a second, then bounces in.
    const float e = mBrickCurve->evaluate(std::max(0.0f, mBannerTime));
    banner->setLocalPosition(mBannerStart + (mBannerEnd - mBannerStart) * e);
}

void Screen_Game::_updateSpecialAnimations(float dt) {
    // While the focus time runs the hint is held back; its end starts the title.
    if (mFocusTimer > 0.0f) {
        mFocusTimer -= dt;
        if (mFocusTimer <= 0.0f) {
            mFocusTimer = -1.0f;
            if (_widget(110) != nullptr) {
                mTitleTimer = kGameDisplayTitleTime;
                _setTitleTexts(false);
            }
        }
        return;
    }
    _updateHint(dt);
}

void Screen_Game::_updateHint(float dt) {
    // A hint timer of zero means no hint for this level, and the 15 s of play also hold back the
    // fade below.
    if (!(mHintTimer > 0.0f) || !(mPlayTime > 15.0f)) return;
    const bool won = _levelWon();
    if (mHintFade > 0.0f) {
        // After the title the hint fades in; on a win it fades out.
        mHintFade -= dt;
        const float f = mHintFade > 0.0f ? std::min(1.0f, 4.0f * mHintFade) : 0.0f;
        const float alpha = won ? f : 1.0f - f;
        _setWidgetAlpha(291, alpha);
        _setWidgetAlpha(290, alpha);
        return;
    }
    if (mTitleTimer > 0.0f || won) return;
    mHintTimer -= dt;
    // Restarting before zero is reached keeps the guard at the top from ending the loop.
    if (!(mHintTimer > 0.0f)) mHintTimer = kHintLoop;
    const float t = mHintTimer;
    // The finger appears, glides from its home to the target, and goes.
    float alpha = 0.0f;
    if (t >= 3.625f) {
        alpha = 0.0f;
    } else if (t >= 3.125f) {
        alpha = 1.0f - 2.0f * (t - 3.125f);
    } else if (t >= 0.625f) {
        alpha = 1.0f;
    } else if (t >= 0.125f) {
        alpha = 2.0f * (t - 0.125f);
    }
    _setWidgetAlpha(291, alpha);
    // Counting down, the finger rests at home until t = 2.875, is halfway at 1.875 and reaches the
    // target at 0.875, a quarter second before it starts to fade.
    const float k = 0.5f - 0.5f * std::cos(kGameDisplayPi * clamp01((t - 0.875f) / 2.0f));
    if (mHintFinger != nullptr) mHintFinger->setLocalPosition(mHintFingerTarget + (mHintFingerHome - mHintFingerTarget) * k);
}

void Screen_Game::_updateMusicFadeIn(float dt) {
    if (!GameSettings::musicOn || !mMusicFadeIn || mMusicFadeTime > 3.0f || !(mTitleTimer > 0.0f)) return;
    // Double speed fills the 3 units in 1.5 s, well within the title's 3 s, outside which this
    // does not advance.
    mMusicFadeTime += 2.0f * dt;
    const float f = mMusicFadeTime / 3.0f;
    Quendal::SoundManager::getInstancePtr()->setMusicVolume(TK::MUSIC_VOL * (f > 0.0f ? std::min(1.0f, f) : 0.0f));
    if (f >= 1.0f) mMusicFadeIn = false;
}

void Screen_Game::_fadeMusicDuringWin() {
    if (!GameSettings::musicOn) return;
    // At 0.25 s the factor is 0.75, at 0.5 s it is 0.5. It is not clamped, so the caller has to
    // stop at WIN_ZOOM_DELAY for the volume to stay at half.
    Quendal::SoundManager::getInstancePtr()->setMusicVolume(TK::MUSIC_VOL * (1.0f - 0.5f * mOutcomeTime / WIN_ZOOM_DELAY));
    mMusicFadeIn = true;
    mMusicFadeTime = 0.0f;
}

void Screen_Game::_retryMusic() {
    int group = 0;
    int track = 0;
    if (!levelMusic(group, track)) {
        // The tracks went away (sound torn down): nothing to retry.
        mMusicRetry = false;
        return;
    }
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    const Quendal::SoundManager::MusicGroup* current = sound->getMusicGroup(group);
    // The wanted track is already the current one: asking for it again could restart it.
    if (sound->mCurrentMusicGroup == group && current != nullptr && current->currentTrack == track) {
        mMusicRetry = false;
        return;
    }
    // A failed start keeps the flag set, so another attempt can follow.
    mMusicRetry = !sound->playSpecificMusicFromGroup(group, track);
}

}  // namespace Tovik
