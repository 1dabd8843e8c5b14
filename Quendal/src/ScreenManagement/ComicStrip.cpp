/*
 * Plays a strip of picture panels by moving a camera from one to the next, with optional sounds, a
 * camera shake and a transition per panel. addPanel spreads the settings over parallel lists that
 * share the panel's index; sounds sit in flat lists shared by all panels. update drives the
 * camera, leaves a panel when its movement ends and starts the sounds and shake that are due,
 * while handleTouch moves on early. mNextPanel is the panel to come, so the one on show is
 * mNextPanel - 1, or none when that is negative.
 */
#include "ScreenManagement/ComicStrip.h"

#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundManager.h"
#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

namespace Quendal {

namespace {

// Also the value for a panel whose properties name no transition; _leavePanel then goes straight
// to the next panel.
const int NO_TRANSITION = -1;

template <typename T, typename Read>
T valueOr(const PropertyList& properties, const std::string& key, T fallback, Read read) {
    const Property* value = properties.getValueForKey(key);
    return value != nullptr ? read(*value) : fallback;
}

float floatOr(const PropertyList& properties, const std::string& key, float fallback) {
    return valueOr(properties, key, fallback, [](const Property& p) { return p.asFloat(); });
}

int intOr(const PropertyList& properties, const std::string& key, int fallback) {
    return valueOr(properties, key, fallback, [](const Property& p) { return p.asInt(); });
}

Rect rectOr(const PropertyList& properties, const std::string& key, const Rect& fallback) {
    return valueOr(properties, key, fallback, [](const Property& p) { return p.asRect(); });
}

}  // namespace

ComicStrip::ComicStrip() {
    mCamera = new Camera(ScreenCoord(0.5f, 0.5f).toScreen(), ScreenCoord::sScreenSize);
    mController = new CameraController();
    mController->initCamera(mCamera);
}

ComicStrip::~ComicStrip() {
    delete mTransition;
    // The controller goes before the camera it was initialised with.
    delete mController;
    delete mCamera;
}

void ComicStrip::addPanel(SharedPtr<Texture> texture, const PropertyList& properties) {
    const Vector2 screen = ScreenCoord::sScreenSize;
    const Rect whole(0.0f, 0.0f, screen.X, screen.Y);
    mTextures.push_back(texture);
    // Panels lie side by side, one screen width apart: with a width of 1000 the x values are 500,
    // 1500, 2500.
    mPositions.push_back(Vector2(screen.X * (float(mPanelCount) + 0.5f), 0.0f));
    mSizes.push_back(valueOr(properties, "Size", screen, [](const Property& p) { return p.asVector2(); }));
    mStartRects.push_back(rectOr(properties, "StartRect", whole));
    mEndRects.push_back(rectOr(properties, "EndRect", whole));
    mPrePauses.push_back(floatOr(properties, "PrePause", 0.0f));
    mDurations.push_back(floatOr(properties, "Duration", 5.0f));
    mPostPauses.push_back(floatOr(properties, "PostPause", 0.0f));
    mTransitionIds.push_back(intOr(properties, "Transition", NO_TRANSITION));
    mTransitionLengths.push_back(floatOr(properties, "TransitionLength", 1.0f));
    int sounds = 0;
    for (;; ++sounds) {
        const std::string number = StringHelper::intToStr(sounds);
        const Property* index = properties.getValueForKey("SoundIndex" + number);
        // Sounds are numbered from 0 without gaps. With SoundIndex0, SoundIndex1 and SoundIndex3
        // given, two are read and the last is not reached.
        if (index == nullptr) break;
        mSoundIndices.push_back(index->asInt());
        mSoundDelays.push_back(floatOr(properties, "SoundDelay" + number, 0.0f));
    }
    mSoundCounts.push_back(sounds);
    mShakeKinds.push_back(intOr(properties, "CameraShake", 0));
    mShakeDelays.push_back(floatOr(properties, "CameraShakeDelay", 0.0f));
    ++mPanelCount;
}

bool ComicStrip::advancePanel() {
    if (mNextPanel >= mPanelCount) return false;
    const size_t i = size_t(mNextPanel);
    mFirstSound = 0;
    // The panel's first entry in the flat sound lists is the sum of the earlier counts: counts 2,
    // 0, 3 make panel 2 start at entry 2.
    for (size_t earlier = 0; earlier < i; ++earlier) mFirstSound += mSoundCounts[earlier];
    mSoundsPlayed = 0;
    // Movements still queued from the previous panel are dropped, so a tap can cut it short. The
    // camera is then set to the start rectangle before the move to the end rectangle is queued.
    mController->clearQueue();
    mController->setMovement(mPositions[i] + mStartRects[i].UpperLeft, mStartRects[i].Size);
    mController->queueMovement(mPositions[i] + mEndRects[i].UpperLeft, mEndRects[i].Size, mDurations[i],
                               mPrePauses[i], mPostPauses[i], false);
    ++mNextPanel;
    mPanelTime = 0.0f;
    return true;
}

bool ComicStrip::_leavePanel() {
    const int shown = mNextPanel - 1;
    // Before the first panel nothing is on show, so there is no transition to look up and the
    // strip simply advances.
    const int id = shown >= 0 ? mTransitionIds[size_t(shown)] : NO_TRANSITION;
    TransitionLoaderParameters parameters;
    parameters.id = unsigned(id);
    // The engine's own factory alone: a panel names one of its six kinds.
    if (id != NO_TRANSITION) TransitionLoader::transitionFromNameDefault(&parameters);
    if (parameters.transition == nullptr) return advancePanel();
    mTransition = parameters.transition;
    // A transition exists only if an id was found, so shown is a valid index here. The panel
    // itself changes later, in _updateTransition.
    mTransition->setup(mTransitionLengths[size_t(shown)]);
    return true;
}

bool ComicStrip::update(float dt) {
    mPanelTime += dt;
    mCamera->update(dt);
    mController->update(dt);
    if (!mController->isAnimating() && mTransition == nullptr) _leavePanel();
    if (mTransition != nullptr) _updateTransition(dt);
    _playSounds();
    _shakeCamera();
    return !mController->isAnimating() && mNextPanel >= mPanelCount;
}

void ComicStrip::_updateTransition(float dt) {
    // Phase 4 ends the transition. Every update that returns 2 moves on by one panel, so a
    // transition has to report that phase just once.
    const unsigned phase = mTransition->update(dt);
    if (phase == 4) {
        delete mTransition;
        mTransition = nullptr;
    } else if (phase == 2) {
        // The panel changes while the screen is covered.
        advancePanel();
    }
}

void ComicStrip::_playSounds() {
    const int shown = mNextPanel - 1;
    if (shown < 0 || mSoundsPlayed >= mSoundCounts[size_t(shown)]) return;
    const size_t next = size_t(mFirstSound + mSoundsPlayed);
    // Delays count from the start of the panel, not from the previous sound, but sounds start in
    // list order: with delays 2.0 and 0.5 the second waits for the first.
    if (mPanelTime < mSoundDelays[next]) return;
    // At most one sound starts per update.
    SoundManager::getInstancePtr()->playSoundFromGroup(mSoundIndices[next], 1.0f, 1.0f);
    ++mSoundsPlayed;
}

void ComicStrip::_shakeCamera() {
    const int shown = mNextPanel - 1;
    if (shown < 0) return;
    int& kind = mShakeKinds[size_t(shown)];
    if (kind == 0 || mPanelTime < mShakeDelays[size_t(shown)]) return;
    if (kind == 1 || kind == 2) mCamera->halfShake(1.5f, 4.0f, 0.5f);
    // Cleared in the panel's own entry, so the shake fires once.
    kind = 0;
}

bool ComicStrip::handleTouch() {
    // A tap during a transition changes nothing.
    if (mTransition != nullptr) return false;
    if (!mController->isAnimating()) return advancePanel();
    // On the last panel without a transition there is nowhere to go: the
    // tap reports it, so the owner can end the strip at once.
    return _leavePanel();
}

void ComicStrip::draw(SpriteBatch& batch) {
    mCamera->updateViewport();
    const Color white(255, 255, 255, 255);
    // The neighbours are drawn as well, since the camera's rectangle can reach past the panel on
    // show. A panel without a texture is left out.
    for (int i = mNextPanel - 1; i <= mNextPanel + 1; ++i) {
        if (i < 0 || i >= mPanelCount || !mTextures[size_t(i)]) continue;
        const Vector2 position = mPositions[size_t(i)];
        const Vector2 size = mSizes[size_t(i)];
        batch.drawQuad(1, mTextures[size_t(i)], Vector2(position.X, -position.Y), 0.0f, Vector2(size.X, -size.Y),
                       white, VCBM_MODULATE);
    }
    if (mTransition == nullptr) return;
    // The panels' quads have to go out while the camera's viewport is still set; the transition is
    // drawn after it is restored.
    batch.flush();
    batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mCamera->restoreViewport();
    mTransition->draw();
}

}  // namespace Quendal
