/*
 * Adds to an interactive object a run of edges, on one of its shapes, that counts as mirror
 * surface. The properties choose the shape, the first edge and the number of edges, and
 * pointIsOnMirror measures a world point against them. Updates and collisions go to the base class
 * code.
 */
#include "Interactive/Mirror.h"

#include "Math/VectorTools.h"
#include "Utilities/PropertyList.h"

#include <cmath>

using namespace Quendal;

namespace Tovik {

namespace {

const float kOnEdge = 0.01f;

}  // namespace

Mirror::Mirror(const Vector2& position, float angle, const Vector2& scale) : Mirror(position, angle, scale, OT_MIRROR) {}

// objectType indexes kTypeTable unchecked, so it must be a valid type. Until properties say
// otherwise, the first edge of the first shape is the mirror.
Mirror::Mirror(const Vector2& position, float angle, const Vector2& scale, int objectType)
    : InteractiveObject(position, angle, scale, kTypeTable[objectType].active, kTypeTable[objectType].interactive),
      mMirrorShapeIndex(0),
      mMirrorStartPoint(0),
      mMirrorPointCount(1) {
    mObjectType = objectType;
}

void Mirror::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = properties.getValueForKey("MirrorShapeIndex");
    if (p != nullptr) mMirrorShapeIndex = p->asInt();
    if ((p = properties.getValueForKey("MirrorStartPoint")) != nullptr) mMirrorStartPoint = p->asInt();
    if ((p = properties.getValueForKey("MirrorPointCount")) != nullptr) mMirrorPointCount = p->asInt();
}

void Mirror::update(float dt) { InteractiveObject::update(dt); }

void Mirror::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                 bool& absorbed) {
    absorbed = false;
    _handleCollision(fluids, particle, shapeIndex);
}

void Mirror::_initFinished() {}

bool Mirror::pointIsOnMirror(const Vector2& p) const {
    if (mMirrorShapeIndex < 0 || mMirrorShapeIndex >= static_cast<int>(mWorldShapes.size())) return false;
    const std::vector<Vector2>& shape = mWorldShapes[static_cast<size_t>(mMirrorShapeIndex)];
    const int vertices = static_cast<int>(shape.size());
    for (int k = 0; k < mMirrorPointCount; ++k) {
        const int v = mMirrorStartPoint + k;
        // The start index does not wrap, though an edge's far end does: start 2 with count 2 on
        // four vertices tests edges 2-3 and 3-0, and a third step would end the search.
        if (v < 0 || v >= vertices) return false;
        const Vector2& a = shape[static_cast<size_t>(v)];
        const Vector2& b = shape[static_cast<size_t>((v + 1) % vertices)];
        float t = 0.0f;
        if (std::fabs(VectorTools::distToLineSegment(a, b, p, t)) < kOnEdge) return true;
    }
    return false;
}

}  // namespace Tovik
