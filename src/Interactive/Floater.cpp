/*
 * Runs a soft body whose points, not its pose, carry the motion. Loading reads the tuning values,
 * internal springs and mesh; _initFinished then builds the points and closes the ring with edge
 * springs. Between steps, fluid contacts shift the points directly and add to mFluidContactWeight,
 * which update turns into lift before it adds spring and shape forces and integrates.
 * _updateGlobalShape then copies the points into the world shape, derives position and angle from
 * them, and places the targets that the following update pulls toward. Drawing reads the same
 * points, so the mesh follows them without a copy of its own state.
 */
#include "Interactive/Floater.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/SpriteBatch.h"
#include "IO/XML.h"
#include "Math/Rect.h"
#include "Math/VectorTools.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/ParticleDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kFloaterTag = "SVK";
const float kFloaterPi = 3.14159265f;
const float kMaxLift = 1.0e9f;
const Vector2 kFloaterPointSize(1.0f, 1.0f);

// The type is tested first because libxml2 also lists the text between elements as child nodes,
// and these must not match a tag name.
bool hasName(xmlNodePtr node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// A missing key leaves out untouched, so the constructor's default stays in force.
void readFloat(const PropertyList& properties, const char* key, float& out) {
    const Property* value = properties.getValueForKey(key);
    if (value != nullptr) out = value->asFloat();
}

// A vector too short to have a usable direction comes back unchanged, which avoids a division by
// zero and the NaN that would spread from it into the angle.
Vector2 floaterNormalisedOrSame(const Vector2& v) {
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

}  // namespace

// The numbers are defaults for keys the properties leave out. With these, contacts must add up to
// more than 1.3 before any lift arises. mPointMasses stays null until _initFinished, and the
// methods that need points test for that.
Floater::Floater(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, true, false),
      mPointMasses(nullptr),
      mPointMass(1.0f),
      mEdgeSpringK(1000.0f),
      mEdgeSpringDamping(1.0f),
      mShapeMatchingK(1000.0f),
      mShapeMatchingDamping(1.0f),
      mBuoyancyScalar(80.0f),
      mBuoyancyFactorMin(1.3f),
      mCollisionFrictionFluid(0.5f),
      mCollisionElasticityFluid(0.2f),
      mCollisionFrictionWorld(0.5f),
      mCollisionElasticityWorld(0.2f),
      mFluidContactWeight(0.0f),
      mDrawInBackground(true) {
    mObjectType = OT_FLOATER;
    mGravityScale = 2.0f;
}

Floater::~Floater() { delete mPointMasses; }

// Point mass and edge spring values are copied into the points and springs by _initFinished, so
// they must be read before it runs. Shape matching, buoyancy and fluid contact values are read
// again at each use.
void Floater::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    readFloat(properties, "PointMass", mPointMass);
    readFloat(properties, "EdgeSpringK", mEdgeSpringK);
    readFloat(properties, "EdgeSpringDamping", mEdgeSpringDamping);
    readFloat(properties, "ShapeMatchingK", mShapeMatchingK);
    readFloat(properties, "ShapeMatchingDamping", mShapeMatchingDamping);
    readFloat(properties, "BuoyancyScalar", mBuoyancyScalar);
    readFloat(properties, "BuoyancyFactorMin", mBuoyancyFactorMin);
    readFloat(properties, "CollisionFrictionFluid", mCollisionFrictionFluid);
    readFloat(properties, "CollisionElasticityFluid", mCollisionElasticityFluid);
    readFloat(properties, "CollisionFrictionWorld", mCollisionFrictionWorld);
    readFloat(properties, "CollisionElasticityWorld", mCollisionElasticityWorld);
    _readInternalSprings(properties);
}

// The keys run "InternalSpring0", "InternalSpring1", ... and the first gap
// ends them. A value needs two indices, a stiffness and a damping; the
// indices can only be judged once the shape's point count is known.
void Floater::_readInternalSprings(const PropertyList& properties) {
    for (int k = 0;; ++k) {
        const std::string key = "InternalSpring" + std::to_string(k);
        const Property* value = properties.getValueForKey(key);
        if (value == nullptr) return;
        InternalSpring spring = {0, 0, -1.0f, 0.0f, 0.0f};
        std::istringstream fields(value->asString());
        // For example, "0 3 500 2" joins points 0 and 3 with stiffness 500 and damping 2. A value
        // that fails to parse is dropped, but the numbering goes on to the next key.
        if (!(fields >> spring.pointA >> spring.pointB >> spring.stiffness >> spring.damping)) {
            Logger::printf(kFloaterTag, Logger::SEV_WARN,
                           "Floater: '%s' %s \"%s\" needs two points, K and damping; dropped\n", mObjectFile.c_str(),
                           key.c_str(), value->asString().c_str());
            continue;
        }
        mSprings.push_back(spring);
        // Pushed together with the spring, so that entry i of both vectors belongs together until
        // _dropBadInternalSprings has used the keys.
        mSpringKeys.push_back(key);
    }
}

// Takes UVs and strip indices from the root's direct children in one pass, so the two lists may
// come in either order. Unusable entries are skipped with a warning.
void Floater::_initFromXML(xmlDocPtr document, xmlNodePtr root) {
    InteractiveObject::_initFromXML(document, root);
    for (xmlNodePtr list = root->children; list != nullptr; list = list->next) {
        const bool uvs = hasName(list, "UVs");
        if (!uvs && !hasName(list, "VertIndices")) continue;
        for (xmlNodePtr item = list->children; item != nullptr; item = item->next) {
            if (uvs && hasName(item, "UV")) {
                Vector2 uv;
                if (XML::readVector2(item, "pos", uv) == XML::Read::Ok) {
                    mUVs.push_back(uv);
                } else {
                    Logger::printf(kFloaterTag, Logger::SEV_WARN, "Floater: '%s' UV without a usable pos; skipped\n",
                                   mObjectFile.c_str());
                }
            } else if (!uvs && hasName(item, "Vert")) {
                int index = -1;
                // Negative values are refused before the cast, since -1 as unsigned would become a
                // huge index.
                if (XML::readInt(item, "index", index) == XML::Read::Ok && index >= 0) {
                    mVertIndices.push_back(unsigned(index));
                } else {
                    Logger::printf(kFloaterTag, Logger::SEV_WARN,
                                   "Floater: '%s' Vert without a usable index; skipped\n", mObjectFile.c_str());
                }
            }
        }
    }
    // Checked after the whole file is read, because the UVs may follow the indices. One index
    // without a UV discards the mesh, as a strip with a vertex missing would join the wrong
    // corners. What remains lets _drawSprite index mUVs without a test.
    for (unsigned index : mVertIndices) {
        if (index < mUVs.size()) continue;
        Logger::printf(kFloaterTag, Logger::SEV_WARN,
                       "Floater: '%s' Vert index %u has no UV (%zu UVs); no mesh drawn\n", mObjectFile.c_str(), index,
                       mUVs.size());
        mVertIndices.clear();
        break;
    }
    // Sized to the final index list, since _drawSprite writes one entry per index in place.
    mDrawPositions.assign(mVertIndices.size(), Vector2());
    mDrawUVs.assign(mVertIndices.size(), Vector2());
}

// The order matters: internal springs are checked while mSprings holds nothing else and still
// matches mSpringKeys, then the edge springs are added, and only then are rest lengths measured
// for both kinds. Without a usable shape 0 the method leaves mPointMasses null.
void Floater::_initFinished() {
    if (mLocalShapes.empty() || mWorldShapes.empty() || mLocalShapes[0].empty()) return;
    const std::vector<Vector2>& rest = mWorldShapes[0];
    const int n = int(rest.size());
    _dropBadInternalSprings(n);
    mPointMasses = new ParticleSet(unsigned(n));
    for (int i = 0; i < n; ++i) {
        int index = -1;
        mPointMasses->addParticle(mPointMass, rest[size_t(i)], 0.0f, kFloaterPointSize, index);
    }
    // Closes the ring: four points give the edges 0-1, 1-2, 2-3 and 3-0.
    for (int i = 0; i < n; ++i) {
        mSprings.push_back({i, i + 1 < n ? i + 1 : 0, -1.0f, mEdgeSpringK, mEdgeSpringDamping});
    }
    _updateSpringDs();
    mTargets.assign(size_t(n), Vector2());
}

// Compacts in place. kept is never ahead of i, so no unread spring is overwritten; if the middle
// one of three is bad, the third moves to slot 1 and two remain. _applySpringForces relies on this
// check and indexes the points without one.
void Floater::_dropBadInternalSprings(int pointCount) {
    size_t kept = 0;
    for (size_t i = 0; i < mSprings.size(); ++i) {
        const InternalSpring& s = mSprings[i];
        if (s.pointA >= 0 && s.pointA < pointCount && s.pointB >= 0 && s.pointB < pointCount) {
            mSprings[kept++] = s;
            continue;
        }
        Logger::printf(kFloaterTag, Logger::SEV_WARN, "Floater: '%s' %s joins %d and %d, beyond %d points; dropped\n",
                       mObjectFile.c_str(), i < mSpringKeys.size() ? mSpringKeys[i].c_str() : "InternalSpring",
                       s.pointA, s.pointB, pointCount);
    }
    mSprings.resize(kept);
    // After the removal the keys no longer line up with the springs, and they have no further use.
    mSpringKeys.clear();
}

// Lengths are taken from the local shape, since position and rotation do not change them; only
// scale does. Points (0,0) and (3,4) at scale (2,2) give 10. A later change of scale needs another
// call.
void Floater::_updateSpringDs() {
    if (mLocalShapes.empty()) return;
    const std::vector<Vector2>& local = mLocalShapes[0];
    const Vector2 scale = getWorldScale();
    for (InternalSpring& s : mSprings) {
        // The cast turns a negative index into a huge one, so this single comparison refuses both
        // ends of the range.
        if (size_t(s.pointA) >= local.size() || size_t(s.pointB) >= local.size()) continue;
        s.restLength = ((local[size_t(s.pointA)] - local[size_t(s.pointB)]) * scale).length();
    }
}

// Gathers the forces on the points first and integrates last, so that gravity, lift, springs and
// shape pull act in the same step.
void Floater::update(float dt) {
    InteractiveObject::update(dt);
    if (mPointMasses == nullptr) return;
    const Vector2 gravity = mGravityDirection * (TK::GRAVITY_MAG * mGravityScale);
    // With the defaults, a contact weight of 2.3 gives 80 * (2.3 - 1.3) = 80, while 1.3 or less
    // gives no lift.
    float lift = mBuoyancyScalar * (mFluidContactWeight - mBuoyancyFactorMin);
    for (int i = 0; i < mPointMasses->mCount; ++i) mPointMasses->mParticles[size_t(i)].mForce += gravity;
    if (lift > 0.0f) {
        lift = std::min(lift, kMaxLift);
        for (int i = 0; i < mPointMasses->mCount; ++i) {
            Particle& p = mPointMasses->mParticles[size_t(i)];
            p.mForce.Y += lift * p.mMass;
        }
    }
    // Cleared once it has been read, lift or not, so that contacts of one step do not carry over
    // into the next.
    mFluidContactWeight = 0.0f;
    _applySpringForces();
    _applyShapeMatching();
    mPointMasses->updateParticles(dt);
}

// Positions and velocities stay fixed during the loop, so a spring does not see the effect of
// those before it. Both ends get opposite forces, which leaves the body's total momentum alone.
void Floater::_applySpringForces() {
    std::vector<Particle>& points = mPointMasses->mParticles;
    for (const InternalSpring& s : mSprings) {
        Particle& a = points[size_t(s.pointA)];
        Particle& b = points[size_t(s.pointB)];
        const Vector2 f =
            VectorTools::calculateSpringForce(a.mPos, a.mVel, b.mPos, b.mVel, s.restLength, s.stiffness, s.damping);
        a.mForce += f;
        b.mForce -= f;
    }
}

// The damping term of the pull compares a point's velocity with itself, so
// it is always zero: the pull is a pure spring toward the target.
void Floater::_applyShapeMatching() {
    for (int i = 0; i < mPointMasses->mCount && size_t(i) < mTargets.size(); ++i) {
        Particle& p = mPointMasses->mParticles[size_t(i)];
        // Measured from the target to the point. The rest length of 0 passed below makes the
        // target itself the place of no force.
        const Vector2 d = p.mPos - mTargets[size_t(i)];
        const float length = d.length();
        const Vector2 u = length > 1e-8f ? d / length : d;
        p.mForce += VectorTools::calculateSpringForce(u, length, p.mVel, p.mVel, 0.0f, mShapeMatchingK,
                                                      mShapeMatchingDamping);
    }
}

// Works in two directions: on a reset the points are put where the pose says, otherwise the pose
// is derived from where the points are. Without points matching shape 0 in number, the base class
// handles it as a rigid object.
void Floater::_updateGlobalShape(bool reset) {
    mBoundingBox.clear();
    if (mLocalShapes.empty() || mWorldShapes.empty() || mPointMasses == nullptr ||
        size_t(mPointMasses->mCount) != mLocalShapes[0].size()) {
        InteractiveObject::_updateGlobalShape(reset);
        return;
    }
    std::vector<Particle>& points = mPointMasses->mParticles;
    if (reset) {
        InteractiveObject::_updateGlobalShape(true);
        for (size_t i = 0; i < mWorldShapes[0].size(); ++i) {
            points[i].mPos = mWorldShapes[0][i];
            // Old and new position are made equal, so the jump is not taken for motion in the next
            // step.
            points[i].mOldPos = mWorldShapes[0][i];
        }
        return;
    }
    for (size_t i = 0; i < mWorldShapes[0].size(); ++i) {
        mWorldShapes[0][i] = points[i].mPos;
        mBoundingBox.expandToInclude(points[i].mPos);
    }
    // The pose must come first, because the targets are the rest shape placed at that new pose.
    _derivePositionAndAngle();
    _transformVertices(mLocalShapes[0], getWorldPosition(), getWorldAngle(), getWorldScale(), mTargets);
}

// The angle is the mean turn of each point about the centre from its rest
// direction. Turns near +-pi would average to nonsense across the wrap, so
// those on the other side from point 0's are brought over first.
void Floater::_derivePositionAndAngle() {
    const int n = mPointMasses->mCount;
    if (n <= 0) return;
    const std::vector<Particle>& points = mPointMasses->mParticles;
    Vector2 centre;
    Vector2 velocity;
    for (int i = 0; i < n; ++i) {
        centre += points[size_t(i)].mPos;
        velocity += points[size_t(i)].mVel;
    }
    centre = centre / float(n);
    mVelocity = velocity / float(n);
    setLocalPosition(centre);

    const std::vector<Vector2>& local = mLocalShapes[0];
    float first = 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Vector2 b = floaterNormalisedOrSame(local[size_t(i)]);
        const Vector2 p = floaterNormalisedOrSame(points[size_t(i)].mPos - centre);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos
        // returns NaN. acos gives only the size of the turn; the cross product below supplies its
        // sign, so from (1,0) to (0,-1) the turn is -pi/2.
        float theta = std::acos(std::clamp(b.dot(p), -1.0f, 1.0f));
        if (b.X * p.Y - b.Y * p.X < 0.0f) theta = -theta;
        if (i == 0) {
            first = theta;
        } else {
            // With a first turn of 3.0, a turn of -3.1 becomes about 3.18, and the two average to
            // about 3.09 instead of -0.05.
            theta = _alignedTurn(theta, first);
        }
        sum += theta;
    }
    setLocalAngle(sum / float(n));
}

// A negative turn goes round by 2 pi; a positive one is only negated.
float Floater::_alignedTurn(float theta, float first) {
    const float firstSign = first >= 0.0f ? 1.0f : -1.0f;
    // Written as a negated comparison so that a NaN turn is returned as it is. Zero counts as
    // positive on both sides.
    if (!(std::fabs(theta - first) > kFloaterPi) || (theta >= 0.0f ? 1.0f : -1.0f) == firstSign) return theta;
    return theta < 0.0f ? theta + 2.0f * kFloaterPi : -theta;
}

// The impulse is a displacement per step, not a speed, since motion is held as the gap between
// mOldPos and mPos.
void Floater::addImpulse(Vector2 impulse) {
    if (mPointMasses == nullptr) return;
    for (int i = 0; i < mPointMasses->mCount; ++i) {
        Particle& p = mPointMasses->mParticles[size_t(i)];
        p.mOldPos = p.mPos;
        p.mPos += impulse;
    }
}

void Floater::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                  bool& absorbed) {
    // The particle stays in the fluid whether or not the body responds; a dead floater gives no
    // response.
    absorbed = false;
    if (!mDead) _handleCollision(fluids, particle, shapeIndex);
}

// Masses share the push-out; a mass of 0 is pinned and gives way to nothing.
// The impulse then takes the approach away (with the fluid elasticity) and
// some of the sliding (with its friction), from Verlet displacements.
void Floater::_handleCollision(Fluids* fluids, const ParticleDescription& particle, int shapeIndex) {
    if (fluids == nullptr || mPointMasses == nullptr) return;
    FluidParticleSet* set = fluids->getParticlesForFluid(particle.fluid);
    if (set == nullptr || particle.index < 0 || particle.index >= set->mCapacity) return;
    const size_t k = size_t(particle.index);
    Vector2 closest;
    Vector2 n;
    int edge = -1;
    float t = 0.0f;
    // n points out of the body, t is the fraction along the edge from a to b, and an edge of -1
    // means that no edge was found.
    const float depth = getClosestPointOnShape(set->mPos[k], shapeIndex, closest, n, edge, t);
    const int count = mPointMasses->mCount;
    if (edge < 0 || edge >= count) return;
    Particle& a = mPointMasses->mParticles[size_t(edge)];
    Particle& b = mPointMasses->mParticles[size_t(edge + 1 < count ? edge + 1 : 0)];

    // A downward normal means fluid under the body: (0,-1) adds 1, (0.6,-0.8) adds 0.8, and side
    // or top contacts add 0.33.
    mFluidContactWeight += -n.Y > 0.33f ? std::min(1.0f, -n.Y) : 0.33f;
    // The particle's step relative to the mean step of the edge's ends. It must be taken before
    // the push-out below, which would otherwise count as motion.
    const Vector2 r = (set->mPos[k] - set->mOldPos[k]) + ((a.mOldPos - a.mPos) + (b.mOldPos - b.mPos)) * 0.5f;
    const float approach = r.dot(n);
    const float mp = set->mMass[k];
    // One pinned end makes the edge count as pinned, so the particle takes the whole push-out.
    const float me = (a.mMass != 0.0f && b.mMass != 0.0f) ? a.mMass + b.mMass : 0.0f;
    float particleMove = 0.0f;
    float edgeMove = 0.0f;
    if (mp == 0.0f) {
        edgeMove = depth + 0.001f;
    } else if (me == 0.0f) {
        particleMove = depth + 0.001f;
    } else {
        // With a particle of mass 1, an edge of mass 2 and depth 0.3, the particle moves 0.2 and
        // the edge 0.1.
        particleMove = depth * me / (mp + me);
        edgeMove = depth * mp / (mp + me);
    }
    if (mp != 0.0f) set->mPos[k] += n * particleMove;
    // The end nearer the contact moves more: at t = 0.25, a takes three quarters and b one
    // quarter.
    if (a.mMass != 0.0f) a.mPos -= n * (edgeMove * (1.0f - t));
    if (b.mMass != 0.0f) b.mPos -= n * (edgeMove * t);
    // Already moving apart, so only the overlap had to be removed.
    if (approach > 0.0001f) return;

    const Vector2 tangent(-n.Y, n.X);
    const float w = (mp != 0.0f ? 1.0f / mp : 0.0f) + (me != 0.0f ? 1.0f / me : 0.0f);
    // A pinned side adds nothing to w; when both are pinned, this stops a division by zero.
    if (w == 0.0f) return;
    // An approach of -0.3 with elasticity 0.2 and w = 1.5 gives j = 0.24.
    const float j = -(1.0f + mCollisionElasticityFluid) * approach / w;
    const float f = mCollisionFrictionFluid * r.dot(tangent) / w;
    // Shifting the old position changes the motion without moving the particle: less n * j there
    // means more speed outward. The edge receives the opposite shift.
    if (mp != 0.0f) set->mOldPos[k] += tangent * f - n * j;
    if (me != 0.0f) {
        a.mOldPos += n * j - tangent * f;
        b.mOldPos += n * j - tangent * f;
    }
}

bool Floater::shouldCollideWithInteractiveObject(InteractiveObject* other) {
    return other->mObjectType != OT_COLLECTIBLE && other->mObjectType != OT_STAR_SEED;
}

void Floater::draw(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    // mDrawInBackground picks one of the two passes, so the body is not drawn twice.
    if (!mDrawInBackground) _draw(batch, layer, debugDraw, lineWidth);
}

// The body's own background sprites and vacuum are never drawn: its
// foreground sprites are drawn here, in the background pass, over the mesh.
void Floater::drawBackground(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    if (mDrawInBackground) _draw(batch, layer, debugDraw, lineWidth);
}

void Floater::_draw(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    if (!mSprings.empty()) _drawSprite(batch, 0, 0);
    // The qualified call is needed: a virtual draw would come back to this class, and from there
    // to _draw again.
    InteractiveObject::draw(batch, layer, debugDraw, lineWidth);
}

void Floater::_drawSprite(SpriteBatch* batch, int spriteIndex, int batchLayer) {
    if (batch == nullptr || mPointMasses == nullptr || mVertIndices.empty()) return;
    if (spriteIndex < 0 || size_t(spriteIndex) >= mForegroundSprites.size()) return;
    Sprite* sprite = mForegroundSprites[size_t(spriteIndex)].sprite;
    if (sprite == nullptr || !sprite->getCurrentAnimation()) return;
    const SharedPtr<SpriteAnimation>& animation = sprite->getCurrentAnimation();
    Vector2 position;
    float angle = 0.0f;
    Vector2 size;
    Rect frame;
    // Projected at the origin with unit scale because only the frame rectangle is wanted; the
    // points supply the positions.
    animation->projectCurrentFrame(Vector2(), 0.0f, Vector2(1.0f, 1.0f), position, angle, size, frame, false);
    const unsigned n = unsigned(mPointMasses->mCount);
    const Vector2 centre = getWorldPosition();
    for (size_t k = 0; k < mVertIndices.size(); ++k) {
        const unsigned x = mVertIndices[k];
        // UVs run within the current frame, so the mesh follows the animation: a UV of 0.5 in a
        // frame that starts at 0.25 and is 0.5 wide gives 0.5.
        mDrawUVs[k] = frame.UpperLeft + frame.Size * mUVs[x];
        // An index past the outline points stands for the body's centre, which lets the strip
        // include a hub vertex that has no point mass.
        mDrawPositions[k] = x < n ? mPointMasses->mParticles[x].mPos : centre;
    }
    batch->drawVerts(batchLayer, animation->getTexture(), unsigned(mVertIndices.size()), true, mDrawPositions.data(),
                     mDrawUVs.data(), nullptr);
}

}  // namespace Tovik
