/*
 * Reads an emitter's settings from XML and then turns elapsed time into bursts of particles. A
 * burst chooses a zone, a point in it and a base direction, and spreads its particles around a
 * ring, drawing their properties from the configured ranges. Range setters reject bad input and
 * leave the former values in place, so a partly wrong file still loads the rest. Emission needs a
 * texture, a nonzero interval and bursts left, while particles already alive keep being updated
 * without these. The order of random draws matters, since recorded emitters are replayed.
 */
#include "Graphics/Particles/ParticleEmitter.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XML.h"
#include "Math/Color.h"
#include "Math/Random.h"
#include "Utilities/Logger.h"
#include "Utilities/Property.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Quendal {

namespace {

const float kEmitterDegreesToRadians = 0.017453292f;
const float kEmitterTwoPi = 6.2831855f;
const int kEmitterLayer = 100;

// The emitter scales the unit draw by the span, not the span by 1/10000 as
// randomRange does: the two round differently, and recorded emitters replay
// with this one.
float _between(float a, float b) { return a + (b - a) * randomUnit(); }

Vector2 _between(const Vector2& a, const Vector2& b) {
    // Two statements fix the order of the draws, x before y. As constructor arguments they could
    // be evaluated in either order, and a replay could differ.
    float x = _between(a.X, b.X);
    float y = _between(a.Y, b.Y);
    return Vector2(x, y);
}

// Emitter settings are read as properties, converted where they are used.
bool _emitterAttribute(xmlNode* node, const char* name, Property& out) {
    std::string text;
    // When the attribute is missing, out keeps what it held. Callers reuse one Property for
    // several attributes, so they must test the result before reading it.
    if (!XML::ok(XML::readString(node, name, text))) return false;
    out = Property(text);
    return true;
}

// A min/max (or start/end) pair: nothing without the first attribute; the
// second defaults to the first.
bool _pair(xmlNode* node, const char* first, const char* second, Property& a, Property& b) {
    if (!_emitterAttribute(node, first, a)) return false;
    if (!_emitterAttribute(node, second, b)) b = a;
    return true;
}

// Counts and rates from a file are held to limits far above any real
// content: past them an emitter would allocate, or loop per burst and per
// frame, without bound.
const int kMaxParticles = 65536;
const int kMaxRingParticles = 4096;
// At this rate a frame of 0.016 s owes 160 bursts.
const float kMaxParticlesPerSecond = 10000.0f;

int _clampCount(const char* emitter, const char* what, int value, int limit) {
    // Limits from above only, so negative values pass through. The maxParticles reader tests the
    // sign beforehand, and a negative ring count simply makes the burst loop run zero times.
    if (value <= limit) return value;
    Logger::printf("Quendal", Logger::SEV_ERROR, "Emitter [%s]: %s %d above %d, clamped\n", emitter, what, value,
                   limit);
    return limit;
}

bool _check(bool ok, const char* check) {
    // Returns the test result so that setters can chain checks with ||, which stops at the first
    // failure and logs just that one. Comparisons with NaN are false, so NaN is refused too.
    if (!ok) Logger::printf("Quendal", Logger::SEV_ERROR, "ParticleEmitter: range refused, failed check: %s\n", check);
    return ok;
}

}  // namespace

// A negative capacity becomes 0, as the cast to unsigned would otherwise turn it into a huge
// count.
ParticleEmitter::ParticleEmitter(int capacity)
    : Node(), mParticles(capacity > 0 ? static_cast<unsigned>(capacity) : 0u) {}

ParticleEmitter::~ParticleEmitter() {
    // Leaves the parent's child list so that the parent does not keep a pointer to a destroyed
    // node.
    if (mParent != nullptr) mParent->removeChild(this);
}

// Range setters ------------------------------------------------------------

bool ParticleEmitter::addDirectionRangeDegrees(float minDir, float maxDir) {
    // A range cannot wrap through 0, so a cone from 350 to 10 degrees takes two calls, such as 350
    // to 359.9 and 0 to 10. A burst chooses among the ranges without regard to their width.
    if (!_check(minDir >= 0 && minDir < 360.0f, "minDir >= 0 && minDir < 360.0f") ||
        !_check(maxDir >= 0 && maxDir < 360.0f, "maxDir >= 0 && maxDir < 360.0f") ||
        !_check(minDir <= maxDir, "minDir <= maxDir")) {
        return false;
    }
    // Stored in radians, ready for the sine and cosine in _emitRingParticle().
    mDirections.push_back(std::make_pair(minDir * kEmitterDegreesToRadians, maxDir * kEmitterDegreesToRadians));
    return true;
}

bool ParticleEmitter::setSpeedRange(float minSpeed, float maxSpeed) {
    if (!_check(minSpeed <= maxSpeed, "minSpeed <= maxSpeed")) return false;
    mSpeedMin = minSpeed;
    mSpeedMax = maxSpeed;
    return true;
}

// Replaces the normal speed range while mFlipped is set.
bool ParticleEmitter::setScreenSpeedRange(float minSpeed, float maxSpeed) {
    if (!_check(minSpeed <= maxSpeed, "minSpeed <= maxSpeed")) return false;
    mScreenSpeedMin = minSpeed;
    mScreenSpeedMax = maxSpeed;
    return true;
}

bool ParticleEmitter::setParticlesPerSecondRange(float minPPS, float maxPPS) {
    if (!_check(minPPS <= maxPPS, "minPPS <= maxPPS")) return false;
    mParticlesPerSecondMin = minPPS;
    mParticlesPerSecondMax = maxPPS;
    // The first interval comes from the minimum rate: 20 per second gives 0.05 s. A minimum of 0
    // gives interval 0, which update() treats as emission switched off. Later intervals are drawn
    // in _emitBurst().
    mEmitInterval = minPPS != 0.0f ? 1.0f / minPPS : 0.0f;
    return true;
}

bool ParticleEmitter::setMassRange(float minMass, float maxMass) {
    if (!_check(minMass <= maxMass, "minMass <= maxMass")) return false;
    mMassMin = minMass;
    mMassMax = maxMass;
    return true;
}

// Has the same no-wrap rule as directions, but there is a single range and a new call replaces it.
// The values are kept as given, not converted to radians.
bool ParticleEmitter::setAngleRange(float minAngle, float maxAngle) {
    if (!_check(minAngle >= 0 && minAngle < 360.0f, "minAngle >= 0 && minAngle < 360.0f") ||
        !_check(maxAngle >= 0 && maxAngle < 360.0f, "maxAngle >= 0 && maxAngle < 360.0f") ||
        !_check(minAngle <= maxAngle, "minAngle <= maxAngle")) {
        return false;
    }
    mAngleMin = minAngle;
    mAngleMax = maxAngle;
    return true;
}

bool ParticleEmitter::setOmegaRange(float minOmega, float maxOmega) {
    // Only the order is tested, so a range may span zero, such as -90 to 90.
    if (!_check(minOmega <= maxOmega, "minOmega <= maxOmega")) return false;
    mOmegaMin = minOmega;
    mOmegaMax = maxOmega;
    return true;
}

bool ParticleEmitter::setLifeTimeRange(float minLifeTime, float maxLifeTime) {
    if (!_check(minLifeTime <= maxLifeTime, "minLifeTime <= maxLifeTime")) return false;
    mLifeTimeMin = minLifeTime;
    mLifeTimeMax = maxLifeTime;
    return true;
}

bool ParticleEmitter::setFadeTimeRange(float minFadeTime, float maxFadeTime) {
    if (!_check(minFadeTime <= maxFadeTime, "minFadeTime <= maxFadeTime")) return false;
    mFadeTimeMin = minFadeTime;
    mFadeTimeMax = maxFadeTime;
    return true;
}

// Not a random range: both values are copied unchanged into new particles, as the end of growing
// and the start of shrinking.
bool ParticleEmitter::setApexTimeSpan(float startApexTime, float endApexTime) {
    if (!_check(startApexTime <= endApexTime, "startApexTime <= endApexTime")) return false;
    mApexStart = startApexTime;
    mApexEnd = endApexTime;
    return true;
}

// Loading --------------------------------------------------------------------

void ParticleEmitter::loadFromXML(const std::string& path, SharedPtr<Callback> loaded) {
    // Stored before the read begins, because _xmlFileLoaded() invokes it when the read ends,
    // whether or not that succeeded.
    mLoadedCallback = loaded;
    FileManager::getInstancePtr()->readFile(path, makeCallback(this, &ParticleEmitter::_xmlFileLoaded), PropertyList(),
                                            FileManager::PP_PLATFORM_TAGS);
}

void ParticleEmitter::_xmlFileLoaded(void* params) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(params);
    char* buffer = read->buffer;
    // Takes the buffer over from the reader. Clearing its pointer leaves a single owner, which
    // frees the buffer below.
    read->buffer = nullptr;
    // Stands for both a failed read and a missing buffer; it is replaced once there is data to
    // parse.
    int result = LOAD_NOT_FOUND;
    if (read->result == FileManager::RC_SUCCESS && buffer != nullptr) {
        xmlDocPtr document = nullptr;
        xmlNodePtr root = XML::loadDocMemory(buffer, read->length, "Emitter", document);
        if (root != nullptr) {
            _applyDocument(root);
            result = LOAD_OK;
        } else {
            result = LOAD_NOT_AN_EMITTER;
        }
        // Freed after _applyDocument(), whose nodes belong to the document. It is tested
        // separately from root, since a document may exist even though no root was returned.
        if (document != nullptr) xmlFreeDoc(document);
    }
    delete[] buffer;
    if (result != LOAD_OK) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Emitter [%s] not loaded (%d)\n", read->path.c_str(), result);
    }
    // Copied: the receiver may load this emitter again.
    SharedPtr<Callback> loaded = mLoadedCallback;
    // The receiver gets a pointer to a local int, so it must copy the result during the call.
    if (loaded) loaded->invoke(&result);
}

void ParticleEmitter::_applyDocument(xmlNode* root) {
    Property value;
    // The name is read first so that the messages logged further on carry it.
    if (_emitterAttribute(root, "name", value)) setName(value.asString());
    if (_emitterAttribute(root, "maxParticles", value)) {
        int count = value.asInt();
        // Zero is accepted. A negative count is refused before the cast to unsigned could make it
        // enormous.
        if (count >= 0) {
            count = _clampCount(getName(), "maxParticles", count, kMaxParticles);
            mParticles.initParticles(static_cast<unsigned>(count));
        } else {
            Logger::printf("Quendal", Logger::SEV_ERROR, "Emitter [%s]: maxParticles %d refused\n", getName(), count);
        }
    }
    if (_emitterAttribute(root, "active", value)) mActive = value.asInt() != 0;

    // Unknown elements are passed over. Zones, directions and textures are appended, so loading a
    // second document adds to those of the first instead of replacing them.
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (XML::isElement(child, "EmitterZones")) {
            _readZones(child);
        } else if (XML::isElement(child, "Textures")) {
            _readTextures(child);
        } else if (XML::isElement(child, "Gravity")) {
            // Gravity is enabled by the attribute, not by the element alone. Particles copy the
            // flag when they are emitted.
            if (_emitterAttribute(child, "force", value)) {
                mGravityEnabled = true;
                mGravity = value.asVector2();
            }
        } else if (XML::isElement(child, "Particles")) {
            _readParticles(child);
        }
    }
}

void ParticleEmitter::_readZones(xmlNode* element) {
    Property value;
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (!XML::isElement(child, "EmitterZone")) continue;
        // A fresh zone for each element lets missing attributes fall back to the defaults of
        // EmitterZone, not to the previous zone's values.
        EmitterZone zone;
        if (_emitterAttribute(child, "position", value)) zone.position = value.asVector2();
        if (_emitterAttribute(child, "radius", value)) zone.radius = value.asFloat();
        if (_emitterAttribute(child, "rect", value)) zone.rect = value.asVector2();
        if (_emitterAttribute(child, "ringparticles", value)) {
            zone.ringParticles = _clampCount(getName(), "ringparticles", value.asInt(), kMaxRingParticles);
        }
        if (_emitterAttribute(child, "ringradius", value)) zone.ringRadius = value.asFloat();
        mZones.push_back(zone);
    }
}

void ParticleEmitter::_readTextures(xmlNode* element) {
    Property path;
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (!XML::isElement(child, "Texture") || !_emitterAttribute(child, "path", path)) continue;
        // Checked before the texture manager sees the path. A refused texture is skipped and the
        // others still load; if none remain, update() reports it and emits nothing.
        if (!StringHelper::isSafeVirtualPath(path.asString())) {
            Logger::printf("Quendal", Logger::SEV_ERROR, "Emitter [%s]: texture [%s] refused: not a content path\n",
                           getName(), path.asString().c_str());
            continue;
        }
        mTextures.push_back(TextureManager::getManager()->getTexture(path.asString()));
    }
}

void ParticleEmitter::_readParticles(xmlNode* element) {
    Property value;
    // Counts bursts, not particles. Zero emits nothing, a positive number is counted down in
    // update(), and a negative one is not counted and so has no end.
    if (_emitterAttribute(element, "number", value)) mBurstsLeft = value.asInt();
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (XML::isElement(child, "Directions")) {
            Property a, b;
            for (xmlNode* direction = child->children; direction != nullptr; direction = direction->next) {
                // With min alone, the pair yields a range of zero width, which is one fixed
                // direction.
                if (XML::isElement(direction, "Direction") && _pair(direction, "min", "max", a, b)) {
                    addDirectionRangeDegrees(a.asFloat(), b.asFloat());
                }
            }
        } else if (XML::isElement(child, "SizeSlerp")) {
            Property a, b;
            if (_emitterAttribute(child, "start", a)) {
                mSizeSlerpStart = a.asInt() != 0;
                mSizeSlerpEnd = _emitterAttribute(child, "end", b) ? b.asInt() != 0 : mSizeSlerpStart;
            }
        } else {
            _readParticleRange(child);
        }
    }
}

void ParticleEmitter::_readParticleRange(xmlNode* child) {
    Property a, b;
    // Handled ahead of the rest because it uses start and end. The min/max test below would return
    // before reaching it.
    if (XML::isElement(child, "Apex")) {
        if (_pair(child, "start", "end", a, b)) setApexTimeSpan(a.asFloat(), b.asFloat());
        return;
    }
    if (!_pair(child, "min", "max", a, b)) return;
    if (XML::isElement(child, "Size")) {
        // Growing to the same size is the default, so Size overwrites the GrowToSize range too. A
        // file that sets both needs GrowToSize after Size.
        mSizeMin = mGrowToSizeMin = a.asVector2();
        mSizeMax = mGrowToSizeMax = b.asVector2();
    } else if (XML::isElement(child, "StartSize")) {
        mStartSizeMin = a.asVector2();
        mStartSizeMax = b.asVector2();
    } else if (XML::isElement(child, "GrowToSize")) {
        mGrowToSizeMin = a.asVector2();
        mGrowToSizeMax = b.asVector2();
    } else if (XML::isElement(child, "Speed")) {
        setSpeedRange(a.asFloat(), b.asFloat());
    } else if (XML::isElement(child, "ScreenSpeed")) {
        setScreenSpeedRange(a.asFloat(), b.asFloat());
    } else if (XML::isElement(child, "ParticlesPerSecond")) {
        _readParticlesPerSecond(a.asFloat(), b.asFloat());
    } else if (XML::isElement(child, "Mass")) {
        setMassRange(a.asFloat(), b.asFloat());
    } else if (XML::isElement(child, "Angle")) {
        setAngleRange(a.asFloat(), b.asFloat());
    } else if (XML::isElement(child, "Omega")) {
        setOmegaRange(a.asFloat(), b.asFloat());
    } else if (XML::isElement(child, "LifeTime")) {
        setLifeTimeRange(a.asFloat(), b.asFloat());
    } else if (XML::isElement(child, "FadeTime")) {
        setFadeTimeRange(a.asFloat(), b.asFloat());
    }
}

// A rate that is no number or negative is refused; one above the limit is
// clamped, since the emission loop runs once per burst due.
void ParticleEmitter::_readParticlesPerSecond(float minPPS, float maxPPS) {
    if (!std::isfinite(minPPS) || !std::isfinite(maxPPS) || minPPS < 0.0f) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Emitter [%s]: ParticlesPerSecond %f to %f refused\n",
                       getName(), minPPS, maxPPS);
        return;
    }
    // A range of 5000 to 20000 becomes 5000 to 10000, and 20000 to 30000 becomes 10000 for both. A
    // minimum above the maximum is left to the order check in the setter.
    if (maxPPS > kMaxParticlesPerSecond) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Emitter [%s]: ParticlesPerSecond %f to %f above %f, clamped\n",
                       getName(), minPPS, maxPPS, kMaxParticlesPerSecond);
        minPPS = std::min(minPPS, kMaxParticlesPerSecond);
        maxPPS = kMaxParticlesPerSecond;
    }
    setParticlesPerSecondRange(minPPS, maxPPS);
}

// Emission -------------------------------------------------------------------

void ParticleEmitter::update(float dt) {
    if (mActive && mBurstsLeft != 0 && mEmitInterval != 0.0f) {
        if (mTextures.empty()) {
            // Every particle picks a texture; an emitter without any has
            // nothing to show.
            if (!mReportedNoTextures) {
                Logger::printf("Quendal", Logger::SEV_ERROR, "Emitter [%s] has no textures; it emits nothing\n",
                               getName());
                // Reported once per emitter, otherwise the message would repeat on each frame.
                mReportedNoTextures = true;
            }
        } else {
            mEmitAccumulator += dt;
            // With an interval of 0.05 s and 0.12 s accumulated, k is 2.4: two bursts are due and
            // 0.02 s is carried over to the next update.
            float k = mEmitAccumulator / mEmitInterval;
            if (k >= 1.0f) {
                int n = static_cast<int>(k);
                // Must come before the loop, because _emitBurst() draws a new mEmitInterval and
                // the time would then be charged at the wrong rate.
                mEmitAccumulator -= mEmitInterval * static_cast<float>(n);
                for (int i = 0; i < n; ++i) {
                    _emitBurst();
                    // Negative counts skip the decrement. When the last burst is spent, the others
                    // due in this frame are dropped.
                    if (mBurstsLeft >= 1 && --mBurstsLeft == 0) break;
                }
            }
        }
    }
    // Outside the emission test, so particles already in flight carry on after the emitter is
    // switched off or has used up its bursts.
    mParticles.updateParticles(dt);
    // Added after the particles were advanced, so the force waits in mForce for the next update,
    // and particles born in this one receive it as well.
    _applyGravity();
}

void ParticleEmitter::_emitBurst() {
    const Vector2 worldPosition = getWorldPosition();
    const Vector2 worldScale = getWorldScale();
    // Without zones this default one is used, and its ring count decides how many particles the
    // burst has.
    EmitterZone zone;
    Vector2 point = worldPosition;
    if (!mZones.empty()) {
        zone = mZones[std::rand() % static_cast<int>(mZones.size())];
        // The radius is drawn evenly, not by area, so points crowd towards the centre: about half
        // land within half the radius, which is a quarter of the disc.
        float r = zone.radius * randomUnit();
        float theta = randomRange(0.0f, 6.2831852f);
        point = worldPosition + worldScale * (zone.position + Vector2(r * std::cos(theta), r * std::sin(theta)));
        Vector2 half = zone.rect / 2.0f;
        // Maps the unit draw to -half..half: a width of 10 and a draw of 0.75 give 2.5. This
        // offset is added to the one from the circle, so a zone may use both.
        float x = 2.0f * half.X * randomUnit() - half.X;
        float y = 2.0f * half.Y * randomUnit() - half.Y;
        point += worldScale * Vector2(x, y);
    }

    // Drawn once and shared by the ring, which keeps its particles evenly spread. Without
    // direction ranges it stays 0.
    float base = 0.0f;
    if (!mDirections.empty()) {
        const std::pair<float, float>& range = mDirections[std::rand() % static_cast<int>(mDirections.size())];
        base = _between(range.first, range.second);
    }

    for (int k = 0; k < zone.ringParticles; ++k) _emitRingParticle(zone, point, base, k);

    // A new rate for each burst makes the spacing irregular within the range. Drawing exactly 0
    // sets the interval to 0, and later updates emit nothing until a rate is set again.
    float rate = _between(mParticlesPerSecondMin, mParticlesPerSecondMax);
    mEmitInterval = rate != 0.0f ? 1.0f / rate : 0.0f;
}

void ParticleEmitter::_emitRingParticle(const EmitterZone& zone, const Vector2& point, float base, int k) {
    const Vector2 worldScale = getWorldScale();
    // Either branch takes one draw, so flipping does not shift the random values that follow.
    float speed = mFlipped ? _between(mScreenSpeedMin, mScreenSpeedMax) : _between(mSpeedMin, mSpeedMax);
    Vector2 size = _between(mSizeMin, mSizeMax) * worldScale;
    Vector2 growTo = _between(mGrowToSizeMin, mGrowToSizeMax) * worldScale;
    Vector2 startSize = _between(mStartSizeMin, mStartSizeMax) * worldScale;
    float mass = _between(mMassMin, mMassMax);
    float angle = _between(mAngleMin, mAngleMax);
    float omega = _between(mOmegaMin, mOmegaMax);
    float life = _between(mLifeTimeMin, mLifeTimeMax);
    float fade = _between(mFadeTimeMin, mFadeTimeMax);
    // Relies on update() not emitting while mTextures is empty, since the modulo would otherwise
    // divide by zero.
    int texture = std::rand() % static_cast<int>(mTextures.size());

    // Four particles get 0, 90, 180 and 270 degrees, in radians, on top of the base direction.
    float ringAngle = static_cast<float>(k) * kEmitterTwoPi / static_cast<float>(zone.ringParticles);
    Vector2 direction = transformVector(Vector2(std::cos(base + ringAngle), std::sin(base + ringAngle)));
    float length = direction.length();
    // Normalising drops any scaling from the node's transform, so speed alone sets the velocity.
    // The threshold avoids dividing by a zero length.
    if (length > 1e-8f) direction /= length;
    Vector2 velocity = direction * speed;

    Vector2 position = point;
    if (zone.ringRadius > 0.0f) {
        // A lone particle has ring angle 0 and would be shifted along X whatever its heading. It
        // is moved along its velocity instead, which also follows a negative speed.
        if (zone.ringParticles == 1) {
            Vector2 outward = velocity;
            float speedLength = outward.length();
            if (speedLength > 1e-8f) outward /= speedLength;
            position += outward * zone.ringRadius;
        } else {
            position +=
                worldScale * Vector2(zone.ringRadius * std::cos(ringAngle), zone.ringRadius * std::sin(ringAngle));
        }
    }

    int index = -1;
    // The velocity is passed as the gap between the old and current positions: at (10, 5) with
    // velocity (2, 0) the old position is (8, 5). If no slot is free the particle is dropped, but
    // its random draws have been used.
    if (!mParticles.addParticle(mass, position, position - velocity, angle, size, Vector2(), Vector2(), life, omega,
                                texture, index)) {
        return;
    }
    Particle& particle = mParticles.mParticles[index];
    // Taken at birth, so enabling gravity later does not affect particles already in flight.
    particle.mUserFlag = mGravityEnabled;
    particle.mStartSize = startSize;
    particle.mEndSize = growTo;
    particle.mFadeOutTime = fade;
    particle.mGrowTime = mApexStart;
    particle.mShrinkStart = mApexEnd;
    particle.mEaseGrow = mSizeSlerpStart;
    particle.mEaseShrink = mSizeSlerpEnd;
}

void ParticleEmitter::_applyGravity() {
    Vector2 force = mGravity * mGravityScale;
    // The highest index is itself a valid slot, hence <=. Slots below it may be dead, so the alive
    // flag is tested as well.
    for (int i = 0; i <= mParticles.mHighestIndex; ++i) {
        Particle& particle = mParticles.mParticles[i];
        if (particle.mAlive && particle.mUserFlag) particle.mForce += force;
    }
}

void ParticleEmitter::draw(SpriteBatch* batch) {
    // Particles refer to textures by index, so with an empty list there is nothing to draw them
    // with.
    if (mTextures.empty()) return;
    mParticles.drawParticles(*batch, mTextures, Color(255, 255, 255, 255), kEmitterLayer);
}

}  // namespace Quendal
