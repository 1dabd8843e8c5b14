#pragma once

#include "Math/Vector2.h"

#include <vector>

namespace Quendal {

class Camera;

// Plays scripted shots on one camera, one after another: wait for the shot's
// delay, move and zoom to its framing, hold, then the next. It waits while the
// camera animates, so a hold counts from the moment the camera has arrived.
class CameraController {
public:
    CameraController();

    // Remembers the camera's current framing as home.
    void initCamera(Camera* camera);
    // Only size.X, the width, is used; the height follows the screen's aspect.
    void queueMovement(Vector2 position, Vector2 size, float duration, float delay, float hold, bool linear);
    void update(float dt);
    bool setMovement(Vector2 position, Vector2 size);
    void clearQueue();
    void restoreOrig();
    void endMovement(bool immediate);
    bool isAnimating() const;

private:
    void _popShot();

    Camera* mCamera = nullptr;
    Vector2 mHomePosition;
    Vector2 mHomeSize;
    // The shot queue as parallel arrays; the head is the shot being played.
    std::vector<Vector2> mPositions;
    std::vector<Vector2> mSizes;
    std::vector<float> mDurations;
    std::vector<float> mDelays;  // -1 once the shot's movement has started
    std::vector<float> mHolds;
    std::vector<bool> mLinear;
    bool mIdle = true;
    float mTimer = 0.0f;
};

}  // namespace Quendal
