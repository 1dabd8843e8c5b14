/*
 * Holds a view rectangle by centre and size, moves it over time and loads it as the OpenGL
 * projection. Dollies, zooms and shakes are queued by animate and advance side by side in update,
 * each leaving the queue after its duration. While the queue holds something the camera is not
 * idle and the direct setters refuse.
 */
#include "Graphics/Camera.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {

const double PI = 3.1415927;
const float FAST_FORWARD = 4.0f;

// Elapsed time is held at the duration: the step that runs past the end of a
// movement would otherwise carry a dolly beyond its target (and a cosine ease
// back towards its start), and leave a shake off its resting place.
double clampedRatio(float elapsed, float duration) {
    // A movement without duration counts as complete, so it lands on its target in the first
    // update instead of dividing by zero.
    if (duration <= 0.0f) return 1.0;
    return double(std::min(elapsed, duration)) / double(duration);
}

// Slow at both ends: a ratio of 0.25 gives about 0.146, and 0.5 gives 0.5.
double cosineEase(double ratio) { return (1.0 - std::cos(PI * ratio)) * 0.5; }

Vector2 lerp(const Vector2& from, const Vector2& to, double t) {
    return {float(from.X + t * (to.X - from.X)), float(from.Y + t * (to.Y - from.Y))};
}

// The shake's displacement at phase u; consecutive differences of it sum to
// zero over a whole shake, which is what brings the camera back.
double shakeCurve(double amplitude, int frequency, double u) {
    return amplitude * (std::sin(frequency * PI * u) + std::cos((frequency + 1) * PI * u));
}

}  // namespace

Camera::Camera() = default;

Camera::Camera(Vector2 position, Vector2 size) : mPosition(position), mSize(size) {}

// Returns false and changes nothing while a movement is queued, a shake included.
bool Camera::setPosition(Vector2 position) {
    if (!mIdle) return false;
    mPosition = position;
    return true;
}

bool Camera::setSize(Vector2 size) {
    if (!mIdle) return false;
    mSize = size;
    return true;
}

bool Camera::changePosition(Vector2 delta) {
    if (!mIdle) return false;
    mPosition += delta;
    return true;
}

void Camera::animate(CameraMovement kind, Vector2 from, Vector2 to, float duration) {
    _append(kind, from, to, duration, 0.0f);
}

void Camera::animate(CameraMovement kind, Vector2 from, Vector2 to, float duration, float elapsed) {
    _append(kind, from, to, duration, elapsed);
}

// The five vectors are parallel: one index describes one movement, so they must grow and shrink
// together.
void Camera::_append(CameraMovement kind, Vector2 from, Vector2 to, float duration, float elapsed) {
    mKinds.push_back(kind);
    mFrom.push_back(from);
    mTo.push_back(to);
    mDurations.push_back(duration);
    mElapsed.push_back(elapsed);
    mIdle = false;
}

// The start is the position at the time of the call, not where movements already queued will end.
void Camera::dollyToPosition(Vector2 target, float duration) {
    animate(CM_DOLLY_EASED, mPosition, target, duration);
}

void Camera::linearDollyToPosition(Vector2 target, float duration) {
    animate(CM_DOLLY_LINEAR, mPosition, target, duration);
}

void Camera::zoomToWidth(float width, float duration) {
    const Vector2& screen = ScreenCoord::sScreenSize;
    // Before the shell has set the screen size there is no aspect to keep;
    // keep the camera's own instead of dividing by zero.
    float aspect = 1.0f;
    // On a 1000 by 500 screen a width of 300 gets a height of 150.
    if (screen.X > 0.0f) aspect = screen.Y / screen.X;
    else if (mSize.X > 0.0f) aspect = mSize.Y / mSize.X;
    animate(CM_ZOOM_EASED, mSize, Vector2(width, width * aspect), duration);
}

void Camera::shake(float amplitude, float frequency, float duration) {
    mRememberedPosition = mPosition;
    // A shake has no end points, so the "from" vector carries its amplitude and frequency.
    animate(CM_SHAKE, Vector2(amplitude, frequency), Vector2(), duration);
}

void Camera::halfShake(float amplitude, float frequency, float duration) {
    mRememberedPosition = mPosition;
    animate(CM_SHAKE, Vector2(amplitude, frequency), Vector2(), 2.0f * duration, 0.5f);
}

// Without immediate, the movements stay queued and update runs them four times as fast. With it,
// they jump to their ends in queue order, so a later one overrides an earlier one.
void Camera::endAnimations(bool immediate) {
    if (!immediate) {
        mSpeedFactor = FAST_FORWARD;
        return;
    }
    for (size_t i = 0; i < mKinds.size(); ++i) {
        switch (mKinds[i]) {
            case CM_DOLLY_EASED:
            case CM_DOLLY_LINEAR: mPosition = mTo[i]; break;
            case CM_ZOOM_EASED: mSize = mTo[i]; break;
            case CM_SHAKE: mPosition = mRememberedPosition; break;
        }
    }
    clearAnimations();
}

void Camera::clearAnimations() {
    mKinds.clear();
    mFrom.clear();
    mTo.clear();
    mDurations.clear();
    mElapsed.clear();
    _becomeIdle();
}

void Camera::_becomeIdle() {
    mIdle = true;
    // The speed is reset only here, so a movement added during a fast-forward runs fast too.
    mSpeedFactor = 1.0f;
}

// Shakes do not count, so this can be false while the setters still refuse.
bool Camera::isAnimating() const {
    if (mIdle) return false;
    for (CameraMovement kind : mKinds) {
        if (kind != CM_SHAKE) return true;
    }
    return false;
}

void Camera::update(float dt) {
    if (mIdle) return;
    Vector2 positionOffset;
    for (size_t i = 0; i < mKinds.size();) {
        const float previous = mElapsed[i];
        mElapsed[i] += dt * mSpeedFactor;
        _applyMovement(i, previous, positionOffset);
        // Removal shifts the next movement into slot i, so the index stays put.
        if (mElapsed[i] > mDurations[i]) _removeMovement(i);
        else ++i;
    }
    if (mKinds.empty()) _becomeIdle();
    // Added after the loop because a dolly assigns mPosition outright and would wipe out a shake
    // applied before it.
    mPosition += positionOffset;
}

void Camera::_applyMovement(size_t index, float previousElapsed, Vector2& positionOffset) {
    const float duration = mDurations[index];
    const double ratio = clampedRatio(mElapsed[index], duration);
    switch (mKinds[index]) {
        case CM_DOLLY_EASED: mPosition = lerp(mFrom[index], mTo[index], cosineEase(ratio)); break;
        case CM_DOLLY_LINEAR: mPosition = lerp(mFrom[index], mTo[index], ratio); break;
        case CM_ZOOM_EASED: mSize = lerp(mFrom[index], mTo[index], cosineEase(ratio)); break;
        case CM_SHAKE: {
            // The phase of the previous step is taken from the time actually
            // advanced (dt times the speed factor), so a sped-up shake still
            // sums to nothing.
            const double amplitude = mFrom[index].X;
            // The frequency must be whole: the phase runs from 0.5 to 2.5, and only then do both
            // terms of the curve return to their starting values.
            const int frequency = int(mFrom[index].Y);
            const double now = 2.0 * ratio + 0.5;
            const double before = 2.0 * clampedRatio(previousElapsed, duration) + 0.5;
            positionOffset.Y =
                float(shakeCurve(amplitude, frequency, now) - shakeCurve(amplitude, frequency, before));
            break;
        }
    }
}

void Camera::_removeMovement(size_t index) {
    mKinds.erase(mKinds.begin() + index);
    mFrom.erase(mFrom.begin() + index);
    mTo.erase(mTo.begin() + index);
    mDurations.erase(mDurations.begin() + index);
    mElapsed.erase(mElapsed.begin() + index);
}

// Converts an extent, not a point, so the camera's position plays no part. With a camera 200 wide
// on a screen of 1000, 10 becomes 50.
Vector2 Camera::worldSizeToScreenSize(const Vector2& v) const {
    const Vector2& screen = ScreenCoord::sScreenSize;
    return {v.X / mSize.X * screen.X, v.Y / mSize.Y * screen.Y};
}

// Y grows upwards here, with mPosition in the centre. The modelview matrix is left selected for
// the drawing that follows.
void Camera::updateViewport() const {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(mPosition.X - mSize.X / 2, mPosition.X + mSize.X / 2, mPosition.Y - mSize.Y / 2,
             mPosition.Y + mSize.Y / 2, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

// Switches to screen coordinates with the origin at the top left and Y growing downwards.
void Camera::restoreViewport() const {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, ScreenCoord::sScreenSize.X, ScreenCoord::sScreenSize.Y, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace Quendal
