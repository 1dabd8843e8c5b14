#pragma once

#include "Math/Vector2.h"

#include <vector>

namespace Quendal {

// The 2D view onto the world: the world point at the centre of the view and
// the world width and height it shows, turned into the projection the world
// is drawn under. Timed movements queue up and all run side by side, so a
// shake can play on top of a dolly and a zoom.
//
// While anything is queued the framing belongs to the queue: direct changes
// are refused until it has emptied.
class Camera {
public:
    enum CameraMovement {
        CM_DOLLY_EASED = 0,   // position, cosine ease in and out
        CM_DOLLY_LINEAR = 1,  // position, constant speed
        CM_ZOOM_EASED = 2,    // size, cosine ease in and out
        CM_SHAKE = 3,         // vertical wobble about the current position
    };

    Camera();
    Camera(Vector2 position, Vector2 size);

    bool setPosition(Vector2 position);
    bool setSize(Vector2 size);
    bool changePosition(Vector2 delta);
    const Vector2& getPosition() const { return mPosition; }
    const Vector2& getSize() const { return mSize; }

    // A shake takes (amplitude, frequency) as from and (0, 0) as to.
    void animate(CameraMovement kind, Vector2 from, Vector2 to, float duration);
    void animate(CameraMovement kind, Vector2 from, Vector2 to, float duration, float elapsed);

    void dollyToPosition(Vector2 target, float duration);
    void linearDollyToPosition(Vector2 target, float duration);
    // Keeps the screen's aspect: the height follows from the width.
    void zoomToWidth(float width, float duration);
    void shake(float amplitude, float frequency, float duration);
    void halfShake(float amplitude, float frequency, float duration);

    // Not immediate: the queue runs on four times as fast. Immediate: every
    // movement jumps to its end and the queue empties.
    void endAnimations(bool immediate);
    void clearAnimations();
    // Shakes alone do not count, though they still lock the framing.
    bool isAnimating() const;
    bool isIdle() const { return mIdle; }

    void update(float dt);

    Vector2 worldSizeToScreenSize(const Vector2& v) const;
    // World units, y up, depth -1..1 so that vertices at z = 0 are drawn.
    void updateViewport() const;
    // Screen points, origin top-left, y down.
    void restoreViewport() const;

private:
    void _append(CameraMovement kind, Vector2 from, Vector2 to, float duration, float elapsed);
    void _applyMovement(size_t index, float previousElapsed, Vector2& positionOffset);
    void _removeMovement(size_t index);
    void _becomeIdle();

    Vector2 mPosition;
    Vector2 mSize;
    // The queue as parallel arrays, one entry per movement.
    std::vector<CameraMovement> mKinds;
    std::vector<Vector2> mFrom;
    std::vector<Vector2> mTo;
    std::vector<float> mDurations;
    std::vector<float> mElapsed;
    bool mIdle = true;
    float mSpeedFactor = 1.0f;
    // Where the last shake started, so an interrupted shake can put it back.
    Vector2 mRememberedPosition;
};

}  // namespace Quendal
