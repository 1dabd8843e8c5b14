/*
 * Gives an object a vacuum: a zone that pulls particles towards a mouth or blows them off,
 * shortened by obstacles and drawn as a scrolling strip. Reading the properties marks the zone as
 * pending, _buildVaccuum turns it into a polygon of one or two mouth points followed by a rim arc,
 * and _updateVacuum follows the timer and spaces out the ray passes. Those passes shorten the rim
 * in the world polygon, which contact tests and drawing then use.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/Particle.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/VectorTools.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

using namespace Quendal;

namespace Tovik {

namespace {

const char* kInteractiveObjectVacuumTag = "Tovik";
const float kVacuumDegreesToRadians = 0.017453292f;
const float kVacuumPi = 3.1415927f;
// Mouth ends closer than this are one point.
const float kMouthSegmentMin = 0.01f;
const float kRayRadius = 2.0f;
const char* kWindTexture = "/Tovik/Textures/pattern_wind_zone.webp";

// Sound index and streak mode the World's fan handlers read: 0 for a
// blowing vacuum (its loop and streaks), 1 for a sucking one.
int vacuumMode(bool blows) {
    return blows ? 0 : 1;
}

Vector2 vacuumNormalisedOrSame(const Vector2& v) {
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

// One of these keys is enough to create a vacuum. Keys such as VacuumBlows or VacuumBaseAngle are
// not in the list and take effect only alongside one that is.
const char* const kVacuumTrigger[] = {"VacuumMaxD", "VacuumForce", "VacuumMaxForce", "VacuumOn",
                                      "VacuumFriction", "VacuumMinAngle", "VacuumMaxAngle", "VacuumRaycastOffset"};

}  // namespace

// Shared by the objects: the start countdown for the next zone built, so that zones built in a row
// cast their rays on different updates.
int InteractiveObject::sVacuumStagger = 0;

void InteractiveObject::resetVacuumStagger() {
    sVacuumStagger = 0;
}

// May run more than once on the same object: a key that is absent leaves its earlier value
// standing. IgnoreVacuum set to 1 removes the vacuum and ends the reading.
void InteractiveObject::_readVacuumProperties(const PropertyList& properties) {
    const Property* p = properties.getValueForKey("IgnoreVacuum");
    if (p != nullptr && p->asInt() == 1) {
        _dropVacuum();
        return;
    }
    bool any = false;
    for (const char* key : kVacuumTrigger) any = any || properties.keyExists(key);
    if (!any) return;
    if ((p = properties.getValueForKey("VacuumMaxD")) != nullptr) mVacuumMaxD = p->asFloat();
    if ((p = properties.getValueForKey("VacuumMinAngle")) != nullptr) mVacuumMinAngle = p->asFloat();
    if ((p = properties.getValueForKey("VacuumMaxAngle")) != nullptr) mVacuumMaxAngle = p->asFloat();
    if ((p = properties.getValueForKey("VacuumForce")) != nullptr) mVacuumForce = p->asFloat();
    if ((p = properties.getValueForKey("VacuumMaxForce")) != nullptr) mVacuumMaxForce = p->asFloat();
    if ((p = properties.getValueForKey("VacuumBaseAngle")) != nullptr) mVacuumBaseAngle = p->asFloat();
    const Property* on = properties.getValueForKey("VacuumOn");
    const bool wasOn = mVacuumOn;
    if (on != nullptr) mVacuumOn = on->asInt() == 1;
    if ((p = properties.getValueForKey("VacuumBlows")) != nullptr) mVacuumBlows = p->asInt() == 1;
    // Offset A sets both ends, giving a single-point mouth unless B follows; reading B first would
    // lose it.
    if ((p = properties.getValueForKey("VacuumCenterOffsetA")) != nullptr) {
        mVacuumCenterA = p->asVector2();
        mVacuumCenterB = mVacuumCenterA;
    }
    if ((p = properties.getValueForKey("VacuumCenterOffsetB")) != nullptr) mVacuumCenterB = p->asVector2();
    if ((p = properties.getValueForKey("VacuumFriction")) != nullptr) mVacuumFriction = p->asFloat();
    if ((p = properties.getValueForKey("VacuumRaycastOffset")) != nullptr) mVacuumRaycastOffset = p->asFloat();
    // Told once every key is in, so the record names the right sound. The
    // object file's defaults and the level both may say "VacuumOn": the world
    // counts running vacuums, so only a change is told, an "on" as well as an
    // "off" that takes one back.
    if (on != nullptr && mVacuumOn != wasOn && mVacuumSwitchedCallback) {
        World::FanStateChange record = {this, vacuumMode(mVacuumBlows), mVacuumOn};
        mVacuumSwitchedCallback->invoke(&record);
    }
    if (mVacuumShapeIndex == -1) mVacuumShapeIndex = kVacuumPending;
}

void InteractiveObject::_dropVacuum() {
    if (hasVacuum() && !mLocalShapes.empty()) {
        mLocalShapes.pop_back();
        if (mWorldShapes.size() > mLocalShapes.size()) mWorldShapes.resize(mLocalShapes.size());
    }
    mVacuumShapeIndex = -1;
}

// Gate for the ray, force and drawing code: null unless the zone is the last shape and both lists
// match in length. It depends on the rim numbers that _buildVaccuum sets.
std::vector<Vector2>* InteractiveObject::_vacuumZone() {
    if (!hasVacuum() || mVacuumRimStart < 1 || mVacuumRimCount < 0) return nullptr;
    const size_t index = static_cast<size_t>(mVacuumShapeIndex);
    if (index + 1 != mLocalShapes.size() || mWorldShapes.size() != mLocalShapes.size()) return nullptr;
    // Every reader stays below the mouth and rim points.
    const size_t points = static_cast<size_t>(mVacuumRimStart + mVacuumRimCount);
    if (mLocalShapes[index].size() < points || mWorldShapes[index].size() < points) return nullptr;
    return &mWorldShapes[index];
}

// A pending zone gets its polygon here. For one already built, the call just recomputes the rim
// numbers and strip buffers.
void InteractiveObject::_buildVaccuum() {
    if (mVacuumShapeIndex == kVacuumPending) {
        // The force law divides by the reach.
        if (!(mVacuumMaxD > 0.0f)) {
            Logger::printf(kInteractiveObjectVacuumTag, Logger::SEV_ERROR,
                           "InteractiveObject: '%s' VacuumMaxD %f leaves no zone\n", mObjectFile.c_str(),
                           static_cast<double>(mVacuumMaxD));
            mVacuumShapeIndex = -1;
            return;
        }
        const float base = mVacuumBaseAngle * kVacuumDegreesToRadians;
        const Vector2 a = Node::rotate(mVacuumCenterA, base);
        const Vector2 b = Node::rotate(mVacuumCenterB, base);
        const bool segment = (mVacuumCenterB - mVacuumCenterA).length() > kMouthSegmentMin;
        // About one rim step per 5 degrees, with a floor: a span of 60 gives 12 and so 14 rim
        // points; a span of 30 gives 6, raised to 10, and so 12 points.
        int n = static_cast<int>(0.2f * (mVacuumMaxAngle - mVacuumMinAngle));
        if (n < 11) n = 10;
        std::vector<Vector2> points;
        points.push_back(a);
        if (segment) points.push_back(b);
        const Vector2 c = segment ? b : a;
        for (int k = 0; k <= n + 1; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(n + 1);
            // The rim runs from the maximum angle at mouth end B to the minimum at end A, so the
            // outline goes A, B, rim and back to A. Base 90 with limits -30 and 30 goes from 120
            // down to 60 degrees.
            const float angle = (mVacuumBaseAngle + mVacuumMaxAngle + f * (mVacuumMinAngle - mVacuumMaxAngle)) *
                                kVacuumDegreesToRadians;
            const Vector2 centre = c + (a - c) * f;
            points.push_back(centre + Vector2(std::cos(angle), std::sin(angle)) * mVacuumMaxD);
        }
        addShape(points);
        mVacuumShapeIndex = static_cast<int>(mLocalShapes.size()) - 1;
        _updateGlobalShape(true);
        mVacuumOcclusionCountdown = sVacuumStagger;
        sVacuumStagger += 1;
        if (sVacuumStagger >= TK::VACUUM_UPDATES_PER_OCCLUSION_UPDATE) sVacuumStagger = 0;
    }
    if (!hasVacuum()) return;
    mVacuumRimStart = (mVacuumCenterB - mVacuumCenterA).length() > kMouthSegmentMin ? 2 : 1;
    mVacuumRimCount = static_cast<int>(mLocalShapes[mVacuumShapeIndex].size()) - mVacuumRimStart;
    const size_t strip = 2 * static_cast<size_t>(std::max(mVacuumRimCount, 0));
    mVacuumPositions.assign(strip, Vector2(0.0f, 0.0f));
    mVacuumUVs.assign(strip, Vector2(0.0f, 0.0f));
    mVacuumColors.assign(strip, Color(0, 0, 0, 255));
}

// Turning on from off clears the countdown, so the test that follows in _updateVacuum casts rays
// at once and no old rim is used. mStateTime restarts because the fade in _drawVacuum is measured
// from the switch.
void InteractiveObject::_vacuumSwitched(bool on) {
    if (on && !mVacuumOn) mVacuumOcclusionCountdown = 0;
    mVacuumOn = on;
    mStateTime = 0.0f;
}

void InteractiveObject::_updateVacuum() {
    if (!hasVacuum()) return;
    if (!mTimerQueue.empty() && mTimerQueue[mTimerIndex].state != mVacuumOn) {
        _vacuumSwitched(mTimerQueue[mTimerIndex].state);
    }
    if (!mVacuumOn) return;
    // A pass sets the countdown and later updates run it down to 0 before the next, so a constant
    // of 3 would mean passes on running updates 1, 5 and 9. An idle vacuum does not count.
    if (mVacuumOcclusionCountdown < 1) {
        mVacuumOcclusionCountdown = TK::VACUUM_UPDATES_PER_OCCLUSION_UPDATE;
        _castVacuumRays();
    } else {
        mVacuumOcclusionCountdown -= 1;
    }
}

// Each rim point is pulled in to the first wall or occluding object between
// the mouth and it, so the zone never reaches through terrain.
void InteractiveObject::_castVacuumRays() {
    std::vector<Vector2>* zonePolygon = _vacuumZone();
    if (mWorld == nullptr || zonePolygon == nullptr) return;
    std::vector<Vector2>& zone = *zonePolygon;
    if (!mVacuumRayFilter) mVacuumRayFilter = makeCallback(this, &InteractiveObject::vacuumRaycastFilterCallback);
    // Fresh rim points to cut from: the zone as the object now stands.
    _transformVertices(mLocalShapes[mVacuumShapeIndex], getWorldPosition(), getWorldAngle(), getWorldScale(), zone);
    const Vector2 p0 = zone[0];
    const Vector2 q = mVacuumRimStart == 2 ? zone[1] : p0;
    const int m = mVacuumRimCount;
    std::vector<TK::MaterialType> pass(1, TK::MT_Algae);
    for (int j = 0; j < m; ++j) {
        const float f = static_cast<float>(j) / static_cast<float>(m);
        const Vector2 o = q + (p0 - q) * f;
        const Vector2 d = vacuumNormalisedOrSame(zone[mVacuumRimStart + j] - o);
        const float length = ((d * mVacuumMaxD) * getLocalScale()).length();
        const Vector2 end = o + d * length;
        // The offset is in the units of VacuumMaxD and scales with the reach: offset 10 of 100 on
        // an object scaled by 2 starts 20 along a ray of 200.
        const Vector2 start = o + d * (length * (mVacuumRaycastOffset / mVacuumMaxD));
        World::RaycastResults hit;
        if (mWorld->raycast(start, end, kRayRadius, mVacuumRayFilter, pass, hit, false)) {
            // The hit distance counts from start, so the point is laid off from there. As the rim
            // was reset above, it can grow back once an obstacle has gone.
            zone[mVacuumRimStart + j] = start + d * std::min(length, hit.distance);
        } else {
            zone[mVacuumRimStart + j] = end;
        }
    }
}

// Rejecting makes the ray pass on: the object itself, its parent and whatever pops balloons do not
// shorten the zone, and another object does so only if it says that it occludes vacuums.
void InteractiveObject::vacuumRaycastFilterCallback(void* parameters) {
    World::RaycastFilterParameters* p = static_cast<World::RaycastFilterParameters*>(parameters);
    InteractiveObject* hit = p->object;
    if (hit == this || hit == getParent() || hit->mPopsBalloons) {
        p->reject = true;
        return;
    }
    p->reject = !hit->shouldOccludeVacuums();
}

void InteractiveObject::applyVacuumForce(FluidParticleSet& set, int index) {
    _vacuumForce(set.mPos[index], set.mOldPos[index], set.mForce[index], set.mMass[index]);
}

void InteractiveObject::applyVacuumForce(Particle& point) {
    _vacuumForce(point.mPos, point.mOldPos, point.mForce, point.mMass);
}

// Pull grows as 1/r^2 - 1 of the reach fraction r, so it is zero at the rim
// and capped near the mouth.
void InteractiveObject::_vacuumForce(const Vector2& x, Vector2& previous, Vector2& force, float mass) {
    const std::vector<Vector2>* zonePolygon = _vacuumZone();
    if (zonePolygon == nullptr) return;
    const std::vector<Vector2>& zone = *zonePolygon;
    Vector2 c = zone[0];
    if (mVacuumRimStart == 2) {
        float t = 0.0f;
        c = VectorTools::closestPointOnLineSegment(zone[0], zone[1], x, t);
    }
    const Vector2 toMouth = c - x;
    const float length = toMouth.length();
    const Vector2 n = length > 1e-8f ? toMouth / length : toMouth;
    // The lower bound keeps the division finite at the mouth; the upper one makes r 1 and the
    // force zero from the reach outwards.
    const float dist = std::min(std::max(length, 0.01f), mVacuumMaxD);
    const float r = dist / mVacuumMaxD;
    // With reach 100 and VacuumForce 10, a particle 50 away has r 0.5 and gets (4 - 1) * 10 = 30,
    // before the cap.
    float f = (1.0f / (r * r) - 1.0f) * mVacuumForce;
    f = f > 0.0f ? std::min(f, mVacuumMaxForce) : 0.0f;
    force += n * (f * mass * (mVacuumBlows ? -1.0f : 1.0f));
    if (mVacuumFriction > 0.0f) {
        const Vector2 t(-n.Y, n.X);
        const float sideways = (x - previous).dot(t);
        // Moving the previous position sideways takes that share off the cross motion and leaves
        // motion towards the mouth alone: friction 0.25 and a sideways step of 4 leave 3.
        previous += t * (mVacuumFriction * sideways);
    }
}

// A strip from the mouth to the rim, grey at the mouth and clear at the rim,
// its texture scrolling towards the mouth (away when blowing).
void InteractiveObject::_drawVacuum(SpriteBatch* batch) {
    const std::vector<Vector2>* zonePolygon = _vacuumZone();
    // A vacuum just switched off is still drawn for a second, which covers its fade. Fewer than
    // two rim points would make m - 1 zero below.
    if (zonePolygon == nullptr || mVacuumRimCount < 2 || !(mVacuumOn || mStateTime < 1.0f)) return;
    if (mVacuumPositions.size() < 2 * static_cast<size_t>(mVacuumRimCount)) return;
    SharedPtr<Texture> texture = TextureManager::getManager()->getTexture(kWindTexture);
    const std::vector<Vector2>& zone = *zonePolygon;
    const Vector2 p0 = zone[0];
    const Vector2 q = mVacuumRimStart == 2 ? zone[1] : p0;
    const int m = mVacuumRimCount;
    const float lw = transformVector(Vector2(mVacuumMaxD, 0.0f)).length();
    const float g0 = (zone.back() - p0).length();
    // Force 10 gives the slowest scroll, 55 the midpoint and 100 or more the fastest.
    const float speed =
        mVacuumSlowestScroll + (mVacuumFastestScroll - mVacuumSlowestScroll) * std::min(1.0f, (mVacuumForce - 10.0f) / 90.0f);
    const float scroll = speed * (mVacuumBlows ? 1.0f : -1.0f) * mTotalTime;
    // Full brightness is reached after half a second; 0.25 s gives 0.5, and when off the same ramp
    // runs backwards.
    float k = std::min(1.0f, 2.0f * mStateTime);
    if (!mVacuumOn) k = 1.0f - k;
    const float grey = static_cast<float>(static_cast<int>(TK::FAN_OPACITY_BASE * k));
    const bool narrow = (q - p0).length() < 2.0f;
    const Color clear(0, 0, 0, 0);
    for (int i = 0; i < m; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(m - 1);
        const Vector2 mouth = q + (p0 - q) * f;
        const Vector2 rim = zone[mVacuumRimStart + i];
        const float u = g0 * f * mVacuumUScale;
        mVacuumPositions[2 * i] = mouth;
        mVacuumPositions[2 * i + 1] = rim;
        mVacuumUVs[2 * i] = Vector2(u, lw * mVacuumVScale + scroll);
        // Texture V follows real distance, so a shortened rim crops the pattern and does not
        // squeeze it: reach 100 with the rim at 40 runs from 60 to 100 times the scale.
        const float rimV = lw > 0.0f ? lw * (1.0f - (rim - mouth).length() / lw) * mVacuumVScale : 0.0f;
        mVacuumUVs[2 * i + 1] = Vector2(u, rimV + scroll);
        const bool end = i == 0 || i == m - 1;
        // The narrow mouth's ends come out clear too: sin(pi f) is 0 there.
        float level = grey;
        if (narrow) level = grey * 1.5f * std::min(1.0f, std::sin(kVacuumPi * f));
        const int g = std::max(0, std::min(255, static_cast<int>(level)));
        mVacuumColors[2 * i] = end ? clear : Color(g, g, g, g);
        mVacuumColors[2 * i + 1] = clear;
    }
    batch->drawVerts(TK::WORLD_LAYER_BG - 1, texture, static_cast<unsigned>(2 * m), false, mVacuumPositions.data(),
                     mVacuumUVs.data(), mVacuumColors.data(), VCBM_MODULATE);
}

}  // namespace Tovik
