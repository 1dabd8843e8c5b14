/*
 * Plays a queue of camera shots one after another. Queued shots are held in parallel vectors whose
 * index 0 is the current shot; update, called with the frame time, waits out its delay, starts the
 * camera's move and zoom, lets them finish, waits out the hold, then drops it. The camera must be
 * set through initCamera first, which also records the position and size that restoreOrig returns
 * to.
 */
#include "Graphics/CameraController.h"

#include "Graphics/Camera.h"

namespace Quendal {

namespace {
// Written over a shot's delay once its move has begun, so real delays must never equal it.
const float STARTED = -1.0f;
}

CameraController::CameraController() : mHomePosition(0.0f, 0.0f), mHomeSize(1.0f, 1.0f) {}

void CameraController::initCamera(Camera* camera) {
    mCamera = camera;
    if (camera == nullptr) return;
    mHomePosition = camera->getPosition();
    mHomeSize = camera->getSize();
}

void CameraController::queueMovement(Vector2 position, Vector2 size, float duration, float delay, float hold,
                                     bool linear) {
    mPositions.push_back(position);
    mSizes.push_back(size);
    mDurations.push_back(duration);
    mDelays.push_back(delay);
    mHolds.push_back(hold);
    mLinear.push_back(linear);
    mIdle = false;
}

void CameraController::update(float dt) {
    // Time stands still while the camera animates, so the hold counts from the end of the move.
    if (mIdle || mCamera == nullptr || mCamera->isAnimating()) return;
    if (mPositions.empty()) {
        mIdle = true;
        return;
    }
    // With a timer at 0, a delay of 0.5 and steps of 0.25, two updates add time and the third
    // starts the move.
    if (mDelays[0] != STARTED && mTimer >= mDelays[0]) {
        if (mLinear[0]) mCamera->linearDollyToPosition(mPositions[0], mDurations[0]);
        else mCamera->dollyToPosition(mPositions[0], mDurations[0]);
        mCamera->zoomToWidth(mSizes[0].X, mDurations[0]);
        mTimer = 0.0f;
        mDelays[0] = STARTED;
    } else if (mDelays[0] == STARTED && mTimer >= mHolds[0]) {
        _popShot();
        mTimer = 0.0f;
        if (mPositions.empty()) mIdle = true;
    } else {
        mTimer += dt;
    }
}

void CameraController::_popShot() {
    // All six vectors must lose their front together, or later shots would mix their values.
    mPositions.erase(mPositions.begin());
    mSizes.erase(mSizes.begin());
    mDurations.erase(mDurations.begin());
    mDelays.erase(mDelays.begin());
    mHolds.erase(mHolds.begin());
    mLinear.erase(mLinear.begin());
}

bool CameraController::setMovement(Vector2 position, Vector2 size) {
    if (mCamera == nullptr) return false;
    mCamera->setPosition(position);
    return mCamera->setSize(size);
}

void CameraController::clearQueue() {
    mPositions.clear();
    mSizes.clear();
    mDurations.clear();
    mDelays.clear();
    mHolds.clear();
    mLinear.clear();
    if (mCamera != nullptr) mCamera->clearAnimations();
    mIdle = true;
}

void CameraController::restoreOrig() {
    clearQueue();
    if (mCamera == nullptr) return;
    mCamera->setPosition(mHomePosition);
    mCamera->setSize(mHomeSize);
}

void CameraController::endMovement(bool immediate) {
    if (mCamera != nullptr) mCamera->endAnimations(immediate);
}

bool CameraController::isAnimating() const {
    // Stays true through delays and holds, when the camera itself is still.
    return (mCamera != nullptr && mCamera->isAnimating()) || !mIdle;
}

}  // namespace Quendal
