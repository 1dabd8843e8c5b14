#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Math/Curve.h"

#include <string>

namespace Quendal {

class Node;

// Tags selecting the channel of loadCurve and setCurve.
struct NodeTrackLocalPos {};
struct NodeTrackLocalScale {};
struct NodeTrackLocalAngle {};

// Drives a node's local position, scale and angle from curves of the
// animation's clock. Curves are asked for by name from the curve manager (a
// curve file path or a curve of a loaded collection) and shared.
class NodeAnimationTrack {
public:
    enum Channel {
        CHANNEL_POSITION = 1,
        CHANNEL_SCALE = 2,
        CHANNEL_ANGLE = 4,
    };

    // The node is not owned and must outlive the track.
    explicit NodeAnimationTrack(Node* node);
    // Shares the curves; the copy stays on the same node and animation until
    // its new owner attaches it.
    NodeAnimationTrack(const NodeAnimationTrack& other) = default;
    NodeAnimationTrack& operator=(const NodeAnimationTrack& other) = delete;

    void loadCurve(NodeTrackLocalPos, const std::string& x, const std::string& y);
    void loadCurve(NodeTrackLocalScale, const std::string& x, const std::string& y);
    void loadCurve(NodeTrackLocalAngle, const std::string& path);

    // Code-built curves. The track length grows to the curves' last keys;
    // the animation's length does not follow (add the track afterwards).
    void setCurve(NodeTrackLocalPos, SharedPtr<Curve> x, SharedPtr<Curve> y);
    void setCurve(NodeTrackLocalScale, SharedPtr<Curve> x, SharedPtr<Curve> y);
    void setCurve(NodeTrackLocalAngle, SharedPtr<Curve> angle);

    // A curve request answered (CurveLoadedParameters).
    void _curveFinishedLoading(void* record);

    void setAnimation(Animation* animation) { mAnimation = animation; }

    // Gives the node weight x factor times the curve values at position, per
    // channel: set replaces the local values, add offsets them. The angle is
    // brought into (-pi, pi] first and turned the other way when mirrored.
    void apply(AnimationBlendMode mode, float position, float weight, float factor, bool mirror);

    int getChannels() const { return mChannels; }
    float getTrackLength() const { return mTrackLength; }
    Node* getNode() const { return mNode; }
    Animation* getAnimation() const { return mAnimation; }

private:
    void _requestCurve(SharedPtr<Curve>* destination, const std::string& name);
    void _extendLength(const SharedPtr<Curve>& curve);

    int mChannels = 0;
    float mTrackLength = 0.0f;
    SharedPtr<Curve> mPosXCurve;
    SharedPtr<Curve> mPosYCurve;
    SharedPtr<Curve> mScaleXCurve;
    SharedPtr<Curve> mScaleYCurve;
    SharedPtr<Curve> mAngleCurve;
    Animation* mAnimation = nullptr;
    Node* mNode;
};

}  // namespace Quendal
