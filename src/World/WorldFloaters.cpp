// Floaters meet the level once per step, after the fluid has met the objects:
// floaters that left the level die, their points bounce off the terrain
// outline and algae, terrain corners poke into them, and they push and are
// pushed by the other objects and by each other. Balloons pop on coal and on
// objects that pop balloons, bombs hit by a floater are lit and momentary
// switches are pressed.
//
// A floater's points are the live slots of its point-mass set; its outline
// runs through them in slot order and closes from the last slot of the set
// back to slot 0, so edge k joins point k and point k + 1.
//
// A floater that died during the step (a balloon that popped) takes no
// further part in it, so that it pops once.

#include "World/World.h"

#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/Bomb.h"
#include "Interactive/Floater.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Switch.h"
#include "Interactive/TemperatureBall.h"
#include "Interactive/TemperatureRay.h"
#include "Interactive/WaterBalloon.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <cmath>

namespace Tovik {

using Quendal::Particle;
using Quendal::ParticleSet;
using Quendal::Vector2;

namespace {

const char* const kWorldFloatersTag = "JDQ";

// Balloon pop reasons the world reports.
const int kPopCoal = 7;
const int kPopObject = 8;

const int kTemperatureMatter = 2;

bool isFloater(const InteractiveObject* object) {
    return object->mObjectType == InteractiveObject::OT_FLOATER ||
           object->mObjectType == InteractiveObject::OT_TEMPERATURE_BALL ||
           object->mObjectType == InteractiveObject::OT_WATER_BALLOON;
}

// The type number says the class: only the soft-body kinds carry these.
Floater* asFloater(InteractiveObject* object) { return static_cast<Floater*>(object); }

ParticleSet* pointMasses(InteractiveObject* object) {
    return isFloater(object) ? asFloater(object)->getPointMasses() : nullptr;
}

void popBalloon(InteractiveObject* balloon, int reason) {
    if (balloon->mObjectType == InteractiveObject::OT_WATER_BALLOON)
        static_cast<WaterBalloon*>(balloon)->doPop(reason);
}

// The point after k round the outline.
int nextPoint(const ParticleSet& points, int k) { return k + 1 < points.mCapacity ? k + 1 : 0; }

Vector2 normalised(const Vector2& v) {
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

// v reflected off the normal n and scaled by the floater's friction along the
// tangent t and elasticity along n: the displacement a point leaves with.
Vector2 bounced(const Vector2& v, const Vector2& n, float friction, float elasticity) {
    const Vector2 reflected = v - n * (2.0f * v.dot(n));
    const Vector2 t(-n.Y, n.X);
    return reflected * (friction * reflected.dot(t) + elasticity * reflected.dot(n));
}

Switch* momentarySwitch(InteractiveObject* object) {
    if (object->mObjectType != InteractiveObject::OT_SWITCH) return nullptr;
    Switch* pressed = static_cast<Switch*>(object);
    return pressed->mSwitchType == Switch::ST_MOMENTARY ? pressed : nullptr;
}

void setOff(InteractiveObject* object) {
    if (object->mObjectType == InteractiveObject::OT_BOMB) static_cast<Bomb*>(object)->setToExplode(false);
}

}  // namespace

void World::_resolveFloaterCollisions() {
    for (size_t i = 0; i < mObjects.size(); ++i) {
        InteractiveObject* floater = mObjects[i];
        if (!isFloater(floater) || floater->mDead) continue;
        ParticleSet* points = pointMasses(floater);
        if (points == nullptr || _floaterLeftLevel(floater)) continue;
        _collideFloaterWithTerrain(floater, *points);
    }

    // Each pair of floaters once, from the later one.
    for (size_t i = 0; i < mObjects.size(); ++i) {
        InteractiveObject* floater = mObjects[i];
        if (!isFloater(floater) || pointMasses(floater) == nullptr) continue;
        for (size_t j = 0; j < mObjects.size() && !floater->mDead; ++j) {
            InteractiveObject* other = mObjects[j];
            if (j == i || other->mDead || !asFloater(floater)->shouldCollideWithInteractiveObject(other)) continue;
            const bool otherFloats = isFloater(other);
            if (otherFloats && j > i) continue;
            if (!floater->mBoundingBox.intersects(other->mBoundingBox)) continue;
            if (otherFloats) {
                if (pointMasses(other) == nullptr) continue;
                _handleFloaterVsFloaterCollision(floater, other);
                _handleFloaterVsFloaterCollision(other, floater);
            } else {
                _handleFloaterVsObjectCollision(floater, other);
            }
        }
    }
}

// Off the sides (or anywhere off a bonus level) a floater is lost; below or
// above a normal level it may come back. A balloon is judged by the game
// state instead.
bool World::_floaterLeftLevel(InteractiveObject* floater) {
    if (floater->mBoundingBox.intersects(mBounds)) return false;
    const Vector2 position = floater->getWorldPosition();
    const bool offSide = position.X < mBounds.Min.X || position.X > mBounds.Max.X;
    if ((offSide || mBonusLevel) && floater->mObjectType != InteractiveObject::OT_WATER_BALLOON)
        floater->mDead = true;
    return true;
}

void World::_collideFloaterWithTerrain(InteractiveObject* floater, ParticleSet& points) {
    if (mGrid == nullptr || mMaterialGrid == nullptr || mMaterialGrid->mData == nullptr) return;
    bool touchedCoal = false;
    for (int k = 0; k < points.mCount && k < points.mCapacity; ++k) {
        Particle& q = points.mParticles[size_t(k)];
        if (!q.mAlive || !mBounds.contains(q.mPos)) continue;
        if (_collideFloaterPoint(floater, q, touchedCoal)) floater->_updateGlobalShape(false);
    }
    _pushFloaterOffTerrainCorners(floater, points);
    if (touchedCoal) popBalloon(floater, kPopCoal);
}

bool World::_collideFloaterPoint(InteractiveObject* floater, Particle& q, bool& touchedCoal) {
    const GridCell cell = mGrid->getCellForPos(q.mPos);
    MaterialInfo& own = mMaterialGrid->mData[cell.X + cell.Y * mMaterialGrid->mWidth];
    const bool algae = own.mMaterial == TK::MT_Algae;
    const bool coal = own.mMaterial == TK::MT_Coal;
    if (own.mCollisionStatus != CS_EDGE && own.mCollisionStatus != CS_SOLID && !algae && !coal) return false;
    if (floater->mObjectType == InteractiveObject::OT_TEMPERATURE_BALL)
        static_cast<TemperatureBall*>(floater)->hasCollidedWithMaterial(cell, TK::MaterialType(own.mMaterial));
    if (algae) {
        _setAlgaeEdge(own, cell, floater->getWorldPosition());
        return _collideFloaterPointWithEdge(q, own);
    }
    if (coal) {
        if (floater->mObjectType == InteractiveObject::OT_WATER_BALLOON) touchedCoal = true;
        return false;
    }
    if (own.mCollisionStatus == CS_EDGE) return _collideFloaterPointWithEdge(q, own);

    // Inside solid terrain: back to where the point came from, or onto the
    // edge nearest to it.
    const Vector2 from = q.mOldPos;
    const MaterialInfo* back = nullptr;
    if (mBounds.contains(from)) {
        const GridCell fromCell = mGrid->getCellForPos(from);
        back = &mMaterialGrid->mData[fromCell.X + fromCell.Y * mMaterialGrid->mWidth];
    }
    if (back == nullptr || back->mCollisionStatus == CS_EMPTY) {
        q.mPos = from;
        return false;
    }
    if (back->mCollisionStatus == CS_EDGE) return _collideFloaterPointWithEdge(q, *back);
    const int cells = mMaterialGrid->mWidth * mMaterialGrid->mHeight;
    if (back->mNearestEdgeCell >= 0 && back->mNearestEdgeCell < cells)
        return _collideFloaterPointWithEdge(q, mMaterialGrid->mData[back->mNearestEdgeCell]);
    const Vector2 sunk = q.mPos;
    q.mPos = from;
    q.mOldPos = from + (from - sunk);
    return _collideFloaterPointWithEdge(q, own);
}

// As a fluid particle meets an edge, but a point moving into it leaves with
// half its reflected displacement.
bool World::_collideFloaterPointWithEdge(Particle& q, const MaterialInfo& edge) {
    const Vector2 a = edge.mSegmentStart;
    const Vector2 u = normalised(edge.mSegmentEnd - a);
    const Vector2 n(-u.Y, u.X);
    const Vector2 p = q.mPos;
    if (!((p - a).dot(n) < TK::PARTICLE_COLLISION_RADIUS)) return false;
    const Vector2 v = p - q.mOldPos;
    const Vector2 moved = a + u * (p - a).dot(u) + n * TK::PARTICLE_COLLISION_RADIUS;
    const float into = v.dot(n);
    const Vector2 displacement = into <= 0.0f ? (v - n * (2.0f * into)) * 0.5f : v;
    q.mPos = moved;
    q.mOldPos = moved - displacement;
    return true;
}

// Algae has no outline of its own: a half-cell edge half a cell out from the
// centre, on the side its exposed sides (or the floater) say.
void World::_setAlgaeEdge(MaterialInfo& cell, const GridCell& where, const Vector2& floaterPosition) {
    const float k = 0.707107f;
    const Vector2 c = mGrid->getCellPos(where);
    Vector2 ab;
    switch (cell.mOutlineEdges) {
        case 1: ab = Vector2(1.0f, 0.0f); break;
        case 2: ab = Vector2(0.0f, 1.0f); break;
        case 3: ab = Vector2(k, k); break;
        case 4: ab = Vector2(-1.0f, 0.0f); break;
        case 5: ab = floaterPosition.Y > c.Y ? Vector2(1.0f, 0.0f) : Vector2(-1.0f, 0.0f); break;
        case 6: ab = Vector2(-k, k); break;
        case 8: ab = Vector2(0.0f, -1.0f); break;
        case 9: ab = Vector2(k, -k); break;
        case 10: ab = floaterPosition.X >= c.X ? Vector2(0.0f, 1.0f) : Vector2(0.0f, -1.0f); break;
        case 12: ab = Vector2(-k, -k); break;
        default: {
            const Vector2 u = normalised(floaterPosition - c);
            const int mask = cell.mOutlineEdges;
            if (mask == 7) {
                ab = Vector2(0.0f, 1.0f);
            } else if (mask == 13) {
                ab = Vector2(0.0f, -1.0f);
            } else if (mask == 14) {
                ab = Vector2(-1.0f, 0.0f);
            } else {
                ab = Vector2(1.0f, 0.0f);
            }
            if (u.dot(Vector2(ab.Y, ab.X)) > 0.0f) ab = Vector2(u.Y, u.X);
            break;
        }
    }
    const float h = mGrid->mCellWidthAbs * 0.5f;
    const Vector2 out = c + Vector2(ab.Y, ab.X) * h;
    cell.mSegmentStart = out + Vector2(-ab.X, ab.Y) * (0.5f * h);
    cell.mSegmentEnd = out + Vector2(ab.X, -ab.Y) * (0.5f * h);
}

// Outline corners, and algae and coal cells, inside the floater push the
// nearest floater edge back out.
void World::_pushFloaterOffTerrainCorners(InteractiveObject* floater, ParticleSet& points) {
    const Quendal::AABB& box = floater->mBoundingBox;
    const GridCell topLeft = mGrid->getCellForPos(Vector2(box.Min.X, box.Max.Y));
    const GridCell bottomRight = mGrid->getCellForPos(Vector2(box.Max.X, box.Min.Y));
    for (int y = topLeft.Y; y <= bottomRight.Y; ++y) {
        for (int x = topLeft.X; x <= bottomRight.X; ++x) {
            const MaterialInfo& cell = mMaterialGrid->mData[x + y * mMaterialGrid->mWidth];
            if (cell.mMaterial == TK::MT_Algae || cell.mMaterial == TK::MT_Coal) {
                _pushFloaterOffPoint(floater, points, mGrid->getCellPos(GridCell(x, y)));
            } else if (cell.mCollisionStatus == CS_EDGE) {
                _pushFloaterOffPoint(floater, points, cell.mSegmentStart);
                _pushFloaterOffPoint(floater, points, cell.mSegmentEnd);
            }
        }
    }
}

void World::_pushFloaterOffPoint(InteractiveObject* floater, ParticleSet& points, const Vector2& t) {
    int shape = -1;
    if (!floater->contains(t, shape)) return;
    Vector2 closest;
    Vector2 n;
    int edge = -1;
    float w = 0.0f;
    const float depth = floater->getClosestPointOnShape(t, shape, closest, n, edge, w);
    Quendal::Logger::printf(kWorldFloatersTag, Quendal::Logger::SEV_VERBOSE, "penetration: %f  edgeD:%f\n",
                            double(depth), double(w));
    if (edge < 0 || edge >= points.mCapacity) return;
    points.mParticles[size_t(edge)].mPos -= n * (depth * w);
    points.mParticles[size_t(nextPoint(points, edge))].mPos -= n * (depth * (1.0f - w));
    floater->_updateGlobalShape(false);
}

void World::_handleFloaterVsObjectCollision(InteractiveObject* floater, InteractiveObject* object) {
    ParticleSet* points = pointMasses(floater);
    if (points == nullptr) return;
    if (!_floaterPointsInsideObject(floater, *points, object)) return;
    _objectCornersInsideFloater(floater, *points, object);
}

bool World::_floaterPointsInsideObject(InteractiveObject* floater, ParticleSet& points, InteractiveObject* object) {
    const float friction = asFloater(floater)->mCollisionFrictionWorld;
    const float elasticity = asFloater(floater)->mCollisionElasticityWorld;
    const bool balloon = floater->mObjectType == InteractiveObject::OT_WATER_BALLOON;
    for (int k = 0; k < points.mCount && k < points.mCapacity; ++k) {
        Particle& q = points.mParticles[size_t(k)];
        int shape = -1;
        if (!q.mAlive || !object->mBoundingBox.contains(q.mPos) || !object->contains(q.mPos, shape)) continue;
        if (balloon && object->mPopsBalloons) {
            popBalloon(floater, kPopObject);
            return false;
        }
        setOff(object);
        Vector2 c;
        Vector2 n;
        object->getClosestPointOnShape(q.mPos, shape, c, n);
        if (shape == object->mVacuumShapeIndex) {
            if (object->mMotorOn) object->applyVacuumForce(q);
        } else {
            object->objectHasCollided(shape, floater);
            const Vector2 v = (q.mPos - q.mOldPos) - object->mVelocity * TK::PhysicsUpdateRate;
            q.mPos = c;
            q.mOldPos = c - bounced(v, n, friction, elasticity);
        }
        floater->_updateGlobalShape(false);
        if (Switch* pressed = momentarySwitch(object)) pressed->triggerMomentary(c);
    }
    return true;
}

// Corners of the object's polygons that lie inside the floater push the
// floater edge they face back out (a matter beam passes through).
bool World::_objectCornersInsideFloater(InteractiveObject* floater, ParticleSet& points, InteractiveObject* object) {
    const float friction = asFloater(floater)->mCollisionFrictionWorld;
    const float elasticity = asFloater(floater)->mCollisionElasticityWorld;
    const bool balloon = floater->mObjectType == InteractiveObject::OT_WATER_BALLOON;
    const bool matterBeam = object->mObjectType == InteractiveObject::OT_TEMPERATURE_RAY &&
                            _rayOf(object)->mTemperatureType == kTemperatureMatter;
    for (size_t i = 0; i < object->mWorldShapes.size(); ++i) {
        if (int(i) == object->mVacuumShapeIndex) continue;
        const std::vector<Vector2>& polygon = object->mWorldShapes[i];
        for (size_t j = 0; j < polygon.size(); ++j) {
            const Vector2 x = polygon[j];
            int shape = -1;
            if (!floater->mBoundingBox.contains(x) || !floater->contains(x, shape)) continue;
            if (balloon && object->mPopsBalloons) {
                popBalloon(floater, kPopObject);
                return false;
            }
            setOff(object);
            const Vector2 m = _shapePointNormal(*object, unsigned(i), unsigned(j));
            int chosen = -1;
            float best = 10000.0f;
            Vector2 closest;
            Vector2 n;
            for (int k = 0; k < points.mCapacity; ++k) {
                Vector2 edgePoint;
                Vector2 edgeNormal;
                float t = 0.0f;
                const float distance = floater->getClosestPointOnEdge(x, shape, k, edgePoint, edgeNormal, t);
                if (edgeNormal.dot(m) < 0.0f && distance < best) {
                    best = distance;
                    chosen = k;
                    closest = edgePoint;
                    n = edgeNormal;
                }
            }
            if (chosen < 0 || matterBeam) continue;
            Particle& p0 = points.mParticles[size_t(chosen)];
            Particle& p1 = points.mParticles[size_t(nextPoint(points, chosen))];
            p0.mPos -= n * best;
            p1.mPos -= n * best;
            const Vector2 v =
                ((p0.mPos - p0.mOldPos) + (p1.mPos - p1.mOldPos)) * 0.5f - object->mVelocity * TK::PhysicsUpdateRate;
            const Vector2 leaving = bounced(v, n, friction, elasticity);
            p0.mOldPos = p0.mPos - leaving;
            p1.mOldPos = p1.mPos - leaving;
            floater->_updateGlobalShape(false);
            if (Switch* pressed = momentarySwitch(object)) pressed->triggerMomentary(closest);
        }
    }
    return true;
}

// a's points inside b: both move apart by their mass shares and the contact
// takes an impulse with a's elasticity and friction. A pinned point (mass 0)
// does not move; against a pinned edge the point takes all of the push.
void World::_handleFloaterVsFloaterCollision(InteractiveObject* a, InteractiveObject* b) {
    ParticleSet* pointsA = pointMasses(a);
    ParticleSet* pointsB = pointMasses(b);
    if (pointsA == nullptr || pointsB == nullptr) return;
    const float friction = asFloater(a)->mCollisionFrictionWorld;
    const float elasticity = asFloater(a)->mCollisionElasticityWorld;
    for (int k = 0; k < pointsA->mCount && k < pointsA->mCapacity; ++k) {
        Particle& q = pointsA->mParticles[size_t(k)];
        int shape = -1;
        if (!q.mAlive || !b->mBoundingBox.contains(q.mPos) || !b->contains(q.mPos, shape)) continue;
        b->objectHasCollided(shape, a);
        Vector2 c;
        Vector2 n;
        int edge = -1;
        float w = 0.0f;
        const float d = b->getClosestPointOnShape(q.mPos, shape, c, n, edge, w);
        if (edge < 0 || edge >= pointsB->mCapacity) continue;
        Particle& p0 = pointsB->mParticles[size_t(edge)];
        Particle& p1 = pointsB->mParticles[size_t(nextPoint(*pointsB, edge))];

        const float mq = q.mMass;
        const float me = (p0.mMass != 0.0f && p1.mMass != 0.0f) ? p0.mMass + p1.mMass : 0.0f;
        float pointShare = 0.0f;
        float edgeShare = 0.0f;
        if (mq == 0.0f) {
            edgeShare = d + 0.001f;
        } else if (me == 0.0f) {
            pointShare = d + 0.001f;
        } else {
            pointShare = d * me / (mq + me);
            edgeShare = d * mq / (mq + me);
        }
        const Vector2 vr = (q.mPos - q.mOldPos) - ((p0.mPos - p0.mOldPos) + (p1.mPos - p1.mOldPos)) * 0.5f;
        if (mq != 0.0f) q.mPos += n * pointShare;
        if (p0.mMass != 0.0f) p0.mPos -= n * (edgeShare * (1.0f - w));
        if (p1.mMass != 0.0f) p1.mPos -= n * (edgeShare * w);

        // Two pinned bodies have no impulse to share.
        const float g = (mq != 0.0f ? 1.0f / mq : 0.0f) + (me != 0.0f ? 1.0f / me : 0.0f);
        const float approach = vr.dot(n);
        if (approach > 0.0001f || g == 0.0f) continue;
        const Vector2 t(-n.Y, n.X);
        const float j = -(1.0f + elasticity) * approach / g;
        const float jt = friction * vr.dot(t) / g;
        const Vector2 impulse = n * j - t * jt;
        if (mq != 0.0f) q.mOldPos -= impulse;
        if (me != 0.0f) {
            p0.mOldPos += impulse;
            p1.mOldPos += impulse;
        }
    }
}

// The outward normal at a vertex: the turned mean of the directions of the
// edges into and out of it.
Vector2 World::_shapePointNormal(const InteractiveObject& object, unsigned shape, unsigned point) {
    if (shape >= object.mWorldShapes.size()) return Vector2();
    const std::vector<Vector2>& p = object.mWorldShapes[shape];
    const size_t n = p.size();
    if (n < 2 || point >= n) return Vector2();
    const Vector2& previous = p[point == 0 ? n - 1 : point - 1];
    const Vector2& next = p[point + 1 == n ? 0 : point + 1];
    const Vector2 d1 = normalised(p[point] - previous);
    const Vector2 d2 = normalised(next - p[point]);
    const Vector2 s = normalised(d1 + d2);
    return Vector2(-s.Y, s.X);
}

}  // namespace Tovik
