// The play screen's frame: the order of the per-frame work, the world under
// the game clock, the cameras and the drawing by layer.

#include "Data/GameSettings.h"
#include "Flow/Screen_Game.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Interactive/PuffkinVacuum.h"
#include "Interactive/WaterBalloon.h"
#include "Math/AABB.h"
#include "Math/Color.h"
#include "ScreenManagement/Transition.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "Graphics/GraphicsGL.h"
#include "ScreenManagement/ScreenManager.h"
#include "World/World.h"

#include <GLES/gl.h>

#include <algorithm>

namespace Tovik {

using Quendal::Vector2;

namespace {

// How fast the camera climbs through a bonus level, units per second.
const float kBonusRiseSpeed = 6.0f;
// How far the camera's top may run ahead of the bonus level's vacuum.
const float kBonusLeadLimit = 20.0f;
// Transition phases the restart fade reports.
const unsigned kFadeCovered = 2;
// Any other phase value leaves the fade in place, to be advanced again on the next update.
const unsigned kFadeDone = 4;

}  // namespace

// Runs the frame in a fixed order: failed level, intro, restart fade, then the game itself unless
// suspended, and the widgets last. The early returns matter, because everything after the fade
// section uses mWorld without a null check.
void Screen_Game::update(float dt, bool) {
    if (mLevelFailed) {
        // The way back waits for the transition that brought the level in:
        // one committed while it still runs would be dropped with it when it
        // ends, and the player would be left on an empty play screen.
        if (!Quendal::ScreenManager::isTransitioning()) _leaveFailedLevel();
        return;
    }
    if (!mLoadComplete) return;

    // Storyline 1001 latches its intro with mIntroDone and holds it back while a challenge is
    // being entered or the screen is suspended. The other storylines use mIntroPending and wait
    // while mTovikHeadUp is set, except 1002, which does not wait.
    if (GameSettings::currentStoryline == 1001) {
        if (!mIntroDone && !GameSettings::challenge2game && !GameSettings::going2ChallengeScreen &&
            !GameSettings::going2ChallengeFromResult && !mSuspended) {
            _goGameIntro();
            mIntroDone = true;
        }
    } else if (mIntroPending && (!mTovikHeadUp || GameSettings::currentStoryline == 1002)) {
        _goGameIntro();
        mIntroPending = false;
    }

    if (mMusicRetry) _retryMusic();

    if (mRestartFade != nullptr) {
        // The rebuild takes two updates. The one that sees the covered phase only sets this flag
        // and returns, so a draw can show the covering fade before the level is torn down and
        // loaded on the next update.
        if (mRestartCovered) {
            // The screen is covered: the level is rebuilt under the fade.
            mRestartCovered = false;
            delete mWorld;
            mWorld = nullptr;
            // With mLoadComplete false, update returns early and draw shows nothing but the fade,
            // so neither touches the deleted world.
            mLevelLoaded = mLoadComplete = false;
            loadLevel(mLevelPath, "");
            return;
        }
        const unsigned phase = mRestartFade->update(dt);
        if (phase == kFadeDone) {
            delete mRestartFade;
            mRestartFade = nullptr;
            // A pause requested before the restart must not leave its latch set, or _requestPause
            // would refuse in the new level.
            mPausePending = false;
        } else if (phase == kFadeCovered) {
            mRestartCovered = true;
            return;
        }
    }

    if (!mSuspended) {
        // The cameras move first, so the steps after them, such as the placement of the character
        // button, work from this frame's view.
        _updateCameras(dt);
        _updateTitleWidgets(dt);
        _updateStarCounter();
        _updateCollectibleAnimation(dt);
        _updateCharacterButtonPlacement();
        _updateSpecialAnimations(dt);
        _updateIdleTimer(dt);
        _updateCharacter(dt);

        // Both flags are cleared after the character's update and before the world is stepped.
        // Whatever the step raises therefore lasts until the next frame's updates have had a
        // chance to read it.
        GameSettings::didExplode = false;
        mStarseedDead = false;
        _updateBanner(dt);

        GameState* state = mWorld->mGameState;
        if (mRestartFade == nullptr && mIsPlayable == 1) {
            if (state != nullptr) {
                // The loss is tested first and wins if both should hold. Both calls repeat each
                // frame while the state lasts, and _gameLost and _gameWon ignore the repeats.
                if (state->isGameOver()) {
                    _gameLost();
                } else if (state->isGameWon()) {
                    _gameWon();
                }
            }
            if (mHasLost) {
                // Starts on the very frame of the loss, since _gameLost has just set mHasLost
                // above.
                mOutcomeTime += dt;
                _updateLostState(dt);
            } else if (mHasWon) {
                mOutcomeTime += dt;
                _updateWonState(dt);
            }
        }
        // The play time stands still once the level is won, so the win sequence does not cost time
        // score. After a loss it goes on counting.
        if (!_levelWon()) mPlayTime += dt;
        _updateMusicFadeIn(dt);

        // The world is stepped after the outcome check, so a win or loss that happens in this step
        // is noticed on the next frame.
        mLastSteps = mStepper.runFrame(*mWorld, dt);
        _updateChallengeLaunch();
    }
    mWidgetMgr->update(dt);
}

// Needs a world. _pauseSounds, which can run without one, checks mWorld before calling this.
bool Screen_Game::_levelWon() const { return mWorld->mGameState != nullptr && mWorld->mGameState->isGameWon(); }

// Layer 0 holds the world and its end caps, layer 1 the widgets with the restart fade on top.
// While a level is loading or drawing is paused, only the fade is drawn.
void Screen_Game::draw(int layer) {
    if (!mLoadComplete || mIsDrawPause) {
        if (layer == 1 && mRestartFade != nullptr) mRestartFade->draw();
        return;
    }
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0) {
        mCamera->updateViewport();
        _resetModelview();
        Vector2 position = mCamera->getPosition();
        Vector2 size = mCamera->getSize();
        mWorld->draw(&mSpriteBatch, position, size, World::DP_TERRAIN | World::DP_FLUID | World::DP_OBJECTS);
        _drawEndcaps();
    } else if (layer == 1) {
        if (mIsPlayable) {
            Quendal::SpriteBatch::setDefaultProjectionMatrix();
            _resetModelview();
            // Straight alpha, whatever the screen below left (the editor's
            // premultiplied blending turns every glyph into a block).
            Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            if (!mPerformanceTest) mWidgetMgr->drawAll(mSpriteBatch);
            // Sends the queued widgets out before the fade draws, so the fade lies over them. The
            // batch is then started again to pair with the flush at the end.
            mSpriteBatch.flush();
            mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        }
        if (mRestartFade != nullptr) mRestartFade->draw();
    }
    mSpriteBatch.flush();
}

void Screen_Game::_resetModelview() {
    // Whatever the last drawing left: the world's render targets restore the
    // matrices they found, the widgets move it about.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
}

void Screen_Game::_drawEndcaps() {
    if (!mEndcapTexture) return;
    const Vector2 imageSize = mEndcapTexture->getSize();
    // Guards the division below. Written as a negation, it also rejects a width that is not a
    // number.
    if (!(imageSize.X > 0.0f)) return;
    // Scales the image to the home camera's width and keeps its proportions: at a width of 20, a
    // 512 by 128 texture becomes 5 high. Centred half of that beyond the world's edge, it meets
    // the edge exactly.
    const float h = mCameraHomeSize.X * imageSize.Y / imageSize.X;
    const Quendal::AABB& bounds = mWorld->mBounds;
    const Vector2 size(mCameraHomeSize.X, -h);
    // At most one cap is drawn per frame, and the top one goes first if the view reaches past both
    // edges.
    if (mCameraBounds[3] > bounds.Max.Y && mShowTopEdge) {
        mSpriteBatch.drawQuad(0, mEndcapTexture, Vector2(mCameraHomePos.X, bounds.Max.Y + h * 0.5f), 0.0f, size,
                              Quendal::Color::White);
    } else if (mCameraBounds[1] < bounds.Min.Y && mShowBottomEdge) {
        mSpriteBatch.drawQuad(0, mEndcapTexture, Vector2(mCameraHomePos.X, bounds.Min.Y - h * 0.5f), 0.0f, size,
                              Quendal::Color::White);
    }
}

void Screen_Game::_updateCameras(float dt) {
    mCamera->update(dt);
    mCameraController->update(dt);
    // During a pan the slider follows the camera. The balloon is followed only outside a pan, so
    // the two never move the camera in the same frame.
    if (mCameraController->isAnimating()) {
        _setSliderFromCamera();
    } else if (mWorld->mBonusLevel) {
        _followBalloon(dt);
    }
    const Vector2 position = mCamera->getPosition();
    const Vector2 half = mCamera->getSize() * 0.5f;
    // The order is left, bottom, right, top, and _drawEndcaps reads it by index. The values are
    // taken before the clipping below, so they may still contain this frame's overshoot.
    mCameraBounds[0] = position.X - half.X;
    mCameraBounds[1] = position.Y - half.Y;
    mCameraBounds[2] = position.X + half.X;
    mCameraBounds[3] = position.Y + half.Y;
    if (mSlider != nullptr) {
        _clipCameraToWorld();
        _slideSlider(dt);
    }
}

// Keeps the camera rising and never below the balloon. Without a balloon the target lies a whole
// view height underneath, which leaves only the steady rise.
void Screen_Game::_followBalloon(float dt) {
    Vector2 position = mCamera->getPosition();
    const float height = mCamera->getSize().Y;
    WaterBalloon* balloon = mWorld->mWaterBalloon;
    const float target = balloon != nullptr ? balloon->getWorldPosition().Y : position.Y - height;
    // A camera at 10 jumps to a balloon at 12. With the balloon at 8 it climbs at the set speed
    // instead, to 10.1 for a frame of 1/60 second.
    position.Y = position.Y < target ? target : position.Y + kBonusRiseSpeed * dt;
    if (mWorld->mPuffkinVacuum != nullptr) {
        // Measured from the view's top edge. With the camera at 30, a view 24 high and the vacuum
        // at 20, the lead is 22, so the camera is set back by 2 to 28.
        const float lead = position.Y + height * 0.5f - mWorld->mPuffkinVacuum->getWorldPosition().Y;
        if (lead > kBonusLeadLimit) position.Y -= lead - kBonusLeadLimit;
    }
    mCamera->setPosition(position);
    if (balloon != nullptr && mWorld->mGameState != nullptr) {
        // Built after the camera has moved, so the game state hears whether the balloon is visible
        // in the final view.
        const Vector2 half = mCamera->getSize() * 0.5f;
        const Quendal::AABB view(mCamera->getPosition() - half, mCamera->getPosition() + half);
        mWorld->mGameState->_notifyPuffkinScreenStatus(balloon, view.intersects(balloon->mBoundingBox));
    }
}

void Screen_Game::_clipCameraToWorld() {
    // A pan may pass outside the world, and clipping it would fight the controller.
    if (mCameraController->isAnimating()) return;
    const Quendal::AABB& bounds = mWorld->mBounds;
    Vector2 position = mCamera->getPosition();
    const Vector2 half = mCamera->getSize() * 0.5f;
    // Sideways the camera eases back, half the overshoot a frame.
    if (position.X - half.X < bounds.Min.X) position.X += (bounds.Min.X - (position.X - half.X)) * 0.5f;
    if (position.X + half.X > bounds.Max.X) position.X -= (position.X + half.X - bounds.Max.X) * 0.5f;
    mCamera->setPosition(position);
    // Upwards and downwards the correction is immediate. The camera's own animations are dropped,
    // as they could push it out again, and the slider is set to match.
    if (position.Y - half.Y < bounds.Min.Y) {
        mCamera->clearAnimations();
        position.Y += bounds.Min.Y - (position.Y - half.Y);
        mCamera->setPosition(position);
        _setSliderFromCamera();
    }
    const float top = bounds.Max.Y + mCameraTopAllowance;
    // Tested last, so the top limit wins when the view is taller than the world and its allowance
    // together.
    if (position.Y + half.Y > top) {
        mCamera->clearAnimations();
        position.Y -= position.Y + half.Y - top;
        mCamera->setPosition(position);
        _setSliderFromCamera();
    }
}

// Gives the camera heights that stand for slider values 0 and 1. Were the buffer factor 0.5, a
// world from 0 to 60 seen through a view 20 high would give 10 to 50.
void Screen_Game::_sliderRange(float& low, float& high) const {
    const float buffer = TK::CAMERA_SCROLL_EXTRA_BUFFER * mCamera->getSize().Y;
    low = mWorld->mBounds.Min.Y + buffer;
    high = mWorld->mBounds.Max.Y - buffer;
}

void Screen_Game::_setSliderFromCamera() {
    // A slider held by a finger is left alone, so it is not pulled away from under it. With a
    // range of 10 to 50, a camera at 40 gives 0.75. A range that is empty or reversed gives 0 and
    // avoids the division.
    if (mSlider != nullptr && !mSlider->isHeld()) {
        float low = 0.0f;
        float high = 0.0f;
        _sliderRange(low, high);
        mSlider->setValue(high > low ? (mCamera->getPosition().Y - low) / (high - low) : 0.0f);
    }
    if (!mShowTopEdge) _updateWorldTopEdge();
}

// The inverse of _setSliderFromCamera. Running animations are cleared first so they cannot carry
// the camera off again, and X returns to its home position.
void Screen_Game::_setCameraFromSlider() {
    if (mSlider == nullptr) return;
    float low = 0.0f;
    float high = 0.0f;
    _sliderRange(low, high);
    mCamera->clearAnimations();
    mCamera->setPosition(Vector2(mCameraHomePos.X, low + mSlider->getValue() * (high - low)));
    if (!mShowTopEdge) _updateWorldTopEdge();
}

void Screen_Game::_slideSlider(float dt) {
    const float screenWidth = Quendal::ScreenCoord::sScreenSize.X;
    // The hidden place is 0.3 screen widths to the left. At one screen width per second the slider
    // needs 0.3 seconds for the way, and the min and max below keep it from running past the
    // target.
    const float target = mSliderShown ? mSliderHome.X : mSliderHome.X - 0.3f * screenWidth;
    Vector2 position = mSlider->getLocalPosition();
    const float step = screenWidth * dt;
    if (position.X < target) {
        position.X = std::min(target, position.X + step);
    } else if (position.X > target) {
        position.X = std::max(target, position.X - step);
    }
    mSlider->setLocalPosition(position);
}

// The zoom multiplies the home size, so smaller values look closer: 0.5 turns 20 by 30 into 10 by
// 15. The centre is then pushed inwards until that view lies within the world. If the view is
// larger than the world, the left and bottom edges take precedence.
void Screen_Game::_focusOnPosition(const Vector2& pos, float zoom, float duration, float hold, bool stay) {
    const Vector2 size = mCameraHomeSize * zoom;
    const Vector2 half = size * 0.5f;
    const Quendal::AABB& bounds = mWorld->mBounds;
    Vector2 at = pos;
    if (at.X - half.X < bounds.Min.X) {
        at.X = bounds.Min.X + half.X;
    } else if (at.X + half.X > bounds.Max.X) {
        at.X = bounds.Max.X - half.X;
    }
    if (at.Y - half.Y < bounds.Min.Y) {
        at.Y = bounds.Min.Y + half.Y;
    } else if (at.Y + half.Y > bounds.Max.Y) {
        at.Y = bounds.Max.Y - half.Y;
    }
    mCameraController->clearQueue();
    // With stay the camera travels to the spot over the duration and remains, and the hold is not
    // used. Without it the camera is put there at once and the duration is spent on the way home.
    if (stay) {
        mCameraController->queueMovement(at, size, duration, 0.0f, 0.0f, false);
        mFocusHeld = true;
        return;
    }
    mCameraController->setMovement(at, size);
    // A movement to the place where the camera already is serves as the wait before the return.
    if (hold > 0.0f) mCameraController->queueMovement(at, size, hold, 0.0f, 0.0f, false);
    mCameraController->queueMovement(mCameraHomePos, mCameraHomeSize, duration, 0.0f, 0.0f, false);
}

// The inverse of the conversion in _digWithFingers, with Y flipped again. For a camera at (0, 0),
// a view of 20 by 30 and a screen of 320 by 480, the world point (5, 7.5) becomes (240, 120).
Vector2 Screen_Game::_worldToScreen(const Vector2& p) const {
    const Vector2& screen = Quendal::ScreenCoord::sScreenSize;
    const Vector2& position = mCamera->getPosition();
    const Vector2& size = mCamera->getSize();
    return Vector2((p.X - (position.X - size.X * 0.5f)) / size.X * screen.X,
                   ((position.Y + size.Y * 0.5f) - p.Y) / size.Y * screen.Y);
}

// Scales only. A size has no origin, so the camera's position and the flip of Y play no part.
Vector2 Screen_Game::_worldSizeToScreenSize(const Vector2& s) const {
    const Vector2& screen = Quendal::ScreenCoord::sScreenSize;
    const Vector2& size = mCamera->getSize();
    return Vector2(s.X / size.X * screen.X, s.Y / size.Y * screen.Y);
}

void Screen_Game::_bombCallback(void* parameters) {
    // The untyped pointer must be null or point to explosion parameters. Null, like a bomb that
    // did not explode, gets the weaker shake, with each value half that of the full one.
    const auto* explosion = static_cast<World::ExplosionCallbackParameters*>(parameters);
    mCameraController->endMovement(true);
    mCameraController->clearQueue();
    if (explosion != nullptr && explosion->exploded) {
        mCamera->shake(0.35f, 3.0f, 0.4f);
    } else {
        mCamera->shake(0.175f, 1.5f, 0.2f);
    }
}

}  // namespace Tovik
