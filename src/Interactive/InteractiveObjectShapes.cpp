/*
 * Keeps an object's polygons as local points and as a parallel list of world points, and answers
 * geometric questions against the world list. _updateGlobalShape carries the points over when the
 * transform changes and refreshes the bounding box; containment, closest-point, ray and collision
 * code then read the result. A vacuum zone, if there is one, sits last in both lists. World
 * polygons must be sized before they are transformed, which updateShapes does.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Math/VectorTools.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"

#include <cmath>

using namespace Quendal;

namespace Tovik {

namespace {

// Start value of the nearest-point searches and the answer for a bad index, so an edge 1000 units
// or more away counts as not found.
const float kNoDistance = 1000.0f;
// Share of the approach speed a particle keeps when it bounces off a shape.
const float kBounce = 0.05f;

void expandBySprites(AABB& box, const std::vector<InteractiveObject::SpriteInfo>& sprites) {
    for (const InteractiveObject::SpriteInfo& info : sprites) {
        Sprite* sprite = info.sprite;
        const Vector2 half = sprite->getCurrentSize() * sprite->getWorldScale() * 0.5f;
        const Vector2 centre = sprite->getWorldPosition();
        box.expandToInclude(centre - half);
        box.expandToInclude(centre + half);
    }
}

}  // namespace

// Scales, then rotates, then translates, and writes by index, so out must already hold at least as
// many points as local. With scale (1.5, 1), a quarter turn and position (10, 5), the point (2, 0)
// becomes (3, 0), then (0, 3), then (10, 8).
void InteractiveObject::_transformVertices(const std::vector<Vector2>& local, const Vector2& position, float angle,
                                           const Vector2& scale, std::vector<Vector2>& out) const {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (size_t i = 0; i < local.size(); ++i) {
        const Vector2 v = local[i] * scale;
        out[i] = Vector2(position.X + c * v.X - s * v.Y, position.Y + s * v.X + c * v.Y);
    }
}

void InteractiveObject::_updateGlobalShape(bool force) {
    const Vector2 position = getWorldPosition();
    const float angle = getWorldAngle();
    const Vector2 scale = getWorldScale();
    // An unchanged transform leaves the world points as they are, so after editing local points
    // the caller has to pass force.
    const bool moved = !mShapesBuilt || position != mShapePosition || angle != mShapeAngle || scale != mShapeScale;
    if (!moved && !force) return;
    mShapesBuilt = true;
    mShapePosition = position;
    mShapeAngle = angle;
    mShapeScale = scale;

    mBoundingBox.clear();
    for (size_t i = 0; i < mLocalShapes.size(); ++i) {
        // Between its ray passes a running vacuum keeps the rim the rays cut short.
        const bool keepVacuumRim = static_cast<int>(i) == mVacuumShapeIndex && mVacuumOn &&
                                   mVacuumOcclusionCountdown != 0 && !force;
        if (!keepVacuumRim) _transformVertices(mLocalShapes[i], position, angle, scale, mWorldShapes[i]);
        for (const Vector2& point : mWorldShapes[i]) mBoundingBox.expandToInclude(point);
    }
    if (mLocalShapes.empty()) {
        expandBySprites(mBoundingBox, mBackgroundSprites);
        expandBySprites(mBoundingBox, mForegroundSprites);
    }
}

// Counts the shapes ahead of the vacuum zone. The test for an empty list stops the unsigned
// subtraction from wrapping.
size_t InteractiveObject::_bodyShapeCount() const {
    const size_t count = mLocalShapes.size();
    return hasVacuum() && count > 0 ? count - 1 : count;
}

// Inserts ahead of the zone so that the zone stays last. With two body shapes and a zone at 2, the
// new shape takes 2 and the zone moves to 3.
void InteractiveObject::_addBodyShape(const std::vector<Vector2>& points) {
    const size_t at = _bodyShapeCount();
    mLocalShapes.insert(mLocalShapes.begin() + static_cast<std::ptrdiff_t>(at), points);
    if (mWorldShapes.size() >= at) {
        mWorldShapes.insert(mWorldShapes.begin() + static_cast<std::ptrdiff_t>(at), points);
    } else {
        mWorldShapes.resize(mLocalShapes.size());
    }
    if (hasVacuum()) mVacuumShapeIndex = static_cast<int>(at) + 1;
}

// Drops body shapes from count onwards and closes the gap in front of the zone: keeping 1 of 4
// moves the zone from 4 to 1. A count at or above the present number changes nothing.
void InteractiveObject::_keepBodyShapes(size_t count) {
    const size_t body = _bodyShapeCount();
    if (count >= body) return;
    mLocalShapes.erase(mLocalShapes.begin() + static_cast<std::ptrdiff_t>(count),
                       mLocalShapes.begin() + static_cast<std::ptrdiff_t>(body));
    if (mWorldShapes.size() >= body) {
        mWorldShapes.erase(mWorldShapes.begin() + static_cast<std::ptrdiff_t>(count),
                           mWorldShapes.begin() + static_cast<std::ptrdiff_t>(body));
    }
    mWorldShapes.resize(mLocalShapes.size());
    if (hasVacuum()) mVacuumShapeIndex = static_cast<int>(count);
}

void InteractiveObject::_clearShapes() {
    mLocalShapes.clear();
    mWorldShapes.clear();
    if (mVacuumShapeIndex >= 0) mVacuumShapeIndex = -1;
}

void InteractiveObject::updateShapes() {
    mWorldShapes.clear();
    for (const std::vector<Vector2>& shape : mLocalShapes) mWorldShapes.push_back(std::vector<Vector2>(shape.size()));
    _updateGlobalShape(true);
}

// Shapes are tried in list order and the first match wins, so where a body shape overlaps the
// vacuum zone the body is reported.
bool InteractiveObject::contains(const Vector2& p, int& shapeIndex) const {
    for (size_t i = 0; i < mWorldShapes.size(); ++i) {
        if (shapeContains(p, static_cast<int>(i))) {
            shapeIndex = static_cast<int>(i);
            return true;
        }
    }
    shapeIndex = -1;
    return false;
}

// Winding test: upward edges with p on their left add one, downward edges with p on their right
// take one away, and a non-zero sum means inside. Either vertex order works. For the centre of a
// counter-clockwise square one upward edge counts, giving 1.
bool InteractiveObject::shapeContains(const Vector2& p, int shape) const {
    if (shape < 0 || shape >= static_cast<int>(mWorldShapes.size())) return false;
    const std::vector<Vector2>& polygon = mWorldShapes[shape];
    const size_t count = polygon.size();
    int winding = 0;
    for (size_t i = 0; i < count; ++i) {
        const Vector2& a = polygon[i];
        const Vector2& b = polygon[(i + 1) % count];
        const float isLeft = (b.X - a.X) * (p.Y - a.Y) - (p.X - a.X) * (b.Y - a.Y);
        // One end is compared inclusively and the other strictly, so an outline passing up or down
        // through a vertex at p's height is counted once there.
        if (a.Y <= p.Y) {
            if (b.Y > p.Y && isLeft > 0.0f) ++winding;
        } else if (b.Y <= p.Y && isLeft < 0.0f) {
            --winding;
        }
    }
    return winding != 0;
}

// Projects p on the edge and clamps to its ends; the result is an unsigned distance, with t
// running from 0 at the first vertex to 1 at the second. For the edge (0, 0) to (4, 0) and p (1,
// 3) it gives the point (1, 0), t 0.25 and distance 3. An edge out of range leaves the outputs
// untouched.
float InteractiveObject::getClosestPointOnEdge(const Vector2& p, const std::vector<Vector2>& polygon, int edge,
                                               Vector2& point, Vector2& normal, float& t) {
    const int count = static_cast<int>(polygon.size());
    if (edge < 0 || edge >= count) return kNoDistance;
    const Vector2& a = polygon[edge];
    const Vector2& b = polygon[(edge + 1) % count];
    Vector2 d = b - a;
    const float length = d.length();
    // Two coincident vertices leave d at zero; s is then 0 and the first end is returned before
    // the division by length below.
    if (length > 1e-8f) d = d / length;
    // Left-hand perpendicular of the edge, which faces outwards when the vertices run clockwise
    // with Y up.
    normal = Vector2(-d.Y, d.X);
    const Vector2 ap = p - a;
    const float s = ap.dot(d);
    if (s <= 0.0f) {
        point = a;
        t = 0.0f;
        return ap.length();
    }
    if (s >= length) {
        point = b;
        t = 1.0f;
        return (p - b).length();
    }
    point = a + d * s;
    t = s / length;
    return std::fabs(ap.X * d.Y - ap.Y * d.X);
}

float InteractiveObject::getClosestPointOnEdge(const Vector2& p, int shape, int edge, Vector2& point,
                                               Vector2& normal, float& t) const {
    if (shape < 0 || shape >= static_cast<int>(mWorldShapes.size())) return kNoDistance;
    return getClosestPointOnEdge(p, mWorldShapes[shape], edge, point, normal, t);
}

// The comparison is strict, so at a corner shared by two edges the earlier edge supplies the
// normal. If nothing is nearer than kNoDistance, edge is -1 and point, normal and t keep the
// caller's values.
float InteractiveObject::getClosestPointOnShape(const Vector2& p, int shape, Vector2& point, Vector2& normal,
                                                int& edge, float& t) const {
    float best = kNoDistance;
    edge = -1;
    if (shape < 0 || shape >= static_cast<int>(mWorldShapes.size())) return best;
    const std::vector<Vector2>& polygon = mWorldShapes[shape];
    for (int i = 0; i < static_cast<int>(polygon.size()); ++i) {
        Vector2 q;
        Vector2 n;
        float edgeT = 0.0f;
        const float distance = getClosestPointOnEdge(p, polygon, i, q, n, edgeT);
        if (distance < best) {
            best = distance;
            point = q;
            normal = n;
            edge = i;
            t = edgeT;
        }
    }
    return best;
}

float InteractiveObject::getClosestPointOnShape(const Vector2& p, int shape, Vector2& point, Vector2& normal,
                                                int& edge) const {
    float t = 0.0f;
    return getClosestPointOnShape(p, shape, point, normal, edge, t);
}

float InteractiveObject::getClosestPointOnShape(const Vector2& p, int shape, Vector2& point,
                                                Vector2& normal) const {
    int edge = -1;
    float t = 0.0f;
    return getClosestPointOnShape(p, shape, point, normal, edge, t);
}

float InteractiveObject::getClosestPoint(const Vector2& p, Vector2& point, Vector2& normal) const {
    float best = kNoDistance;
    point = Vector2(0.0f, 0.0f);
    normal = Vector2(0.0f, 0.0f);
    for (size_t i = 0; i < mWorldShapes.size(); ++i) {
        Vector2 q;
        Vector2 n;
        const float distance = getClosestPointOnShape(p, static_cast<int>(i), q, n);
        if (distance < best) {
            best = distance;
            point = q;
            normal = n;
        }
    }
    return best;
}

// Finds the nearest crossing on the way from one point to the other. On a miss distance is the
// full length and point is the far end, while normal is not written.
bool InteractiveObject::rayIntersect(const Vector2& from, const Vector2& to, float& distance, Vector2& point,
                                     Vector2& normal, bool skipVacuumShape) const {
    const float length = (to - from).length();
    float best = length;
    bool hit = false;
    point = to;
    for (size_t s = 0; s < mWorldShapes.size(); ++s) {
        if (skipVacuumShape && static_cast<int>(s) == mVacuumShapeIndex) continue;
        const std::vector<Vector2>& polygon = mWorldShapes[s];
        const size_t count = polygon.size();
        for (size_t i = 0; i < count; ++i) {
            const Vector2& a = polygon[i];
            const Vector2& b = polygon[(i + 1) % count];
            Vector2 crossing;
            float u = 0.0f;
            float v = 0.0f;
            if (!VectorTools::lineIntersect(from, to, a, b, crossing, u, v)) continue;
            // u serves as the fraction along the ray: with length 10, crossings at 0.7 and 0.3
            // leave best at 7 and then 3. A crossing right at the far end is rejected as not
            // nearer.
            if (length * u >= best) continue;
            best = length * u;
            point = crossing;
            Vector2 d = b - a;
            const float edgeLength = d.length();
            if (edgeLength > 0.0f) d = d / edgeLength;
            normal = Vector2(-d.Y, d.X);
            hit = true;
        }
    }
    distance = best;
    return hit;
}

Vector2 InteractiveObject::getSpriteWorldSizeAt(int index) const {
    const std::vector<SpriteInfo>& list =
        index < static_cast<int>(mBackgroundSprites.size()) ? mBackgroundSprites : mForegroundSprites;
    if (index < 0 || index >= static_cast<int>(list.size())) return Vector2(0.0f, 0.0f);
    Sprite* sprite = list[index].sprite;
    return sprite->getCurrentSize() * sprite->getWorldScale();
}

void InteractiveObject::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                            bool& absorbed) {
    absorbed = false;
    _handleCollision(fluids, particle, shapeIndex);
}

// Moves the particle to the nearest boundary point and, for a bounce, rewrites its previous
// position, because speed here is the difference between the two. The caller is expected to have
// found the contact with this shape.
void InteractiveObject::_handleCollision(Fluids* fluids, const ParticleDescription& particle, int shapeIndex) {
    if (fluids == nullptr || shapeIndex < 0 || shapeIndex >= static_cast<int>(mWorldShapes.size())) return;
    FluidParticleSet* set = fluids->getParticlesForFluid(particle.fluid);
    if (set == nullptr || particle.index < 0 || particle.index >= static_cast<int>(set->mPos.size())) return;
    // The vacuum zone pulls, it is no wall.
    if (shapeIndex == mVacuumShapeIndex) {
        if (mVacuumOn) applyVacuumForce(*set, particle.index);
        return;
    }
    Vector2& position = set->mPos[particle.index];
    Vector2& previous = set->mOldPos[particle.index];
    // A particle against the body that is also in the zone feels the pull,
    // on or off.
    if (hasVacuum() && shapeContains(position, mVacuumShapeIndex)) applyVacuumForce(*set, particle.index);

    Vector2 q;
    Vector2 n;
    const float penetration = getClosestPointOnShape(position, shapeIndex, q, n);
    Logger::printf("Tovik", Logger::SEV_VERBOSE, "penetration: %f\n", static_cast<double>(penetration));
    const Vector2 v = position - previous;
    position = q;
    const float approach = n.dot(v);
    if (approach >= 0.0f) return;
    const Vector2 reflected = v - n * (2.0f * approach);
    const Vector2 tangent(-n.Y, n.X);
    // Keeps the sliding part whole and cuts the rebound to kBounce: with normal (0, 1) and step
    // (3, -4) the mirrored step is (3, 4) and the stored one (3, 0.2).
    previous = q - (tangent * reflected.dot(tangent) + n * (kBounce * n.dot(reflected)));
}

void InteractiveObject::debugDrawShape(unsigned shape, SpriteBatch* batch, const Color& color, float lineWidth) {
    if (shape >= mWorldShapes.size()) return;
    const std::vector<Vector2>& polygon = mWorldShapes[shape];
    for (size_t i = 0; i < polygon.size(); ++i) {
        batch->drawLineColored(polygon[i], polygon[(i + 1) % polygon.size()], lineWidth, color);
    }
}

void InteractiveObject::debugDrawShapes(SpriteBatch* batch, const Color& color, float lineWidth) {
    for (unsigned i = 0; i < mWorldShapes.size(); ++i) debugDrawShape(i, batch, color, lineWidth);
}

void InteractiveObject::debugDrawAABB(SpriteBatch* batch, const Color& color, float lineWidth) {
    if (!mBoundingBox.Valid) return;
    const Vector2 centre = (mBoundingBox.Min + mBoundingBox.Max) * 0.5f;
    const Vector2 size = mBoundingBox.Max - mBoundingBox.Min;
    const Vector2 across(1.25f * size.X, lineWidth);
    const Vector2 down(lineWidth, 1.25f * size.Y);
    // The bars are 1.25 times the box size and lie 0.625 of it from the centre, so they meet at
    // the corners of a larger frame. A 100 by 40 box gets bars 62.5 and 25 away.
    batch->drawQuadColored(Vector2(centre.X, centre.Y + 0.625f * size.Y), 0.0f, across, color);
    batch->drawQuadColored(Vector2(centre.X, centre.Y - 0.625f * size.Y), 0.0f, across, color);
    batch->drawQuadColored(Vector2(centre.X + 0.625f * size.X, centre.Y), 0.0f, down, color);
    batch->drawQuadColored(Vector2(centre.X - 0.625f * size.X, centre.Y), 0.0f, down, color);
}

}  // namespace Tovik
