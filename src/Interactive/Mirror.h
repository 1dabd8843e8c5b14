#pragma once

#include "Interactive/InteractiveObject.h"

namespace Tovik {

// Reflects temperature-ray beams on a run of consecutive edges of one of its
// collision shapes; its other edges stop a beam like any object. Fluid
// collides with it as with a plain object and the base properties move it.
//
// Edge k of a shape runs from vertex k to vertex k + 1, the last one back to
// vertex 0. The reflecting run starts at "MirrorStartPoint" and covers
// "MirrorPointCount" edges of shape "MirrorShapeIndex"; a run longer than the
// shape ends at its last vertex (whose closing edge still reflects).
class Mirror : public InteractiveObject {
public:
    Mirror(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void _initFinished() override;

    // True when p lies within 0.01 of a reflecting edge of the world shape.
    // The ray asks with the point where its beam struck this object, which
    // lies on the struck edge.
    bool pointIsOnMirror(const Quendal::Vector2& p) const;

    int mMirrorShapeIndex;  // negative: no reflecting edge
    int mMirrorStartPoint;
    int mMirrorPointCount;

protected:
    // For the stopper, which shares the keys and the fluid response.
    Mirror(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale, int objectType);
};

}  // namespace Tovik
