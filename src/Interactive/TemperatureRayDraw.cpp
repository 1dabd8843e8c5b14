// The beam's picture (a textured strip per segment, impact sprites, the glow)
// and a matter beam's solid.

#include "Interactive/TemperatureRay.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"

#include <cmath>

using namespace Quendal;

namespace Tovik {

namespace {

const char* kTemperatureRayDrawTag = "Tovik";
const float kSurfaceGap = 0.01f;
const float kBounce = 0.05f;  // share of the approach speed a particle keeps off the beam

// A vector no longer than 1e-8 comes back unscaled, so two coinciding path points give a near-zero
// direction instead of a division by zero.
Vector2 unit(const Vector2& v) {
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

}  // namespace

void TemperatureRay::draw(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    InteractiveObject::draw(batch, layer, debugDraw, lineWidth);
    // A beam that was just switched off is still drawn while mFadeTimer is above zero, from the
    // path left in mPath.
    if ((mActive || mFadeTimer > 0.0f) && !mPath.empty()) _drawBeam(batch);
    InteractiveObject::draw(batch, layer, debugDraw, lineWidth);
    if (mGlowTexture && mActive) {
        // The pulse swings between 0.4 and 1.0, so the level runs from about 102 to 255 and the
        // glow never goes dark. Alpha takes the same level as the colour channels.
        const float g = 0.7f + 0.3f * std::sin(4.0f * mGlowPhase);
        const uint8_t level = uint8_t(g * 255.0f);
        const Vector2 size(mGlowSize.X * getWorldScale().X, mGlowSize.Y * getWorldScale().Y);
        batch->drawQuad(mGlowTexture, transformPoint(mGlowPosition), 0.0f, size, Color(level, level, level, level),
                        VCBM_MODULATE);
    }
}

void TemperatureRay::_drawBeam(SpriteBatch* batch) {
    batch->flush();
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    BeamGeometry::StripInput strip;
    // The same fadeWidth call sizes the solid in _rebuildMatterShapes; changing one alone would
    // make picture and solid disagree.
    strip.width = BeamGeometry::fadeWidth(mRadius, mFadeTimer, mFadeLength);
    strip.widthFactor = mShapeWidthFactor;
    strip.textureRepeat = mTextureRepeat;
    strip.cellWidth = mCellSize.X;
    strip.textureLength = mTextureLength;
    strip.u0 = mTextureFlipped ? -1.0f : 1.0f;
    strip.u1 = mTextureFlipped ? 1.0f : 0.0f;
    strip.offset = mTextureOffset;
    for (size_t i = 0; i + 1 < mPath.size(); ++i) {
        // Point i's type picks the texture for the stretch from i to i + 1, so the last point's
        // type is not read here.
        const int type = mPathTypes[i];
        if (type < 0 || type >= TT_COUNT || !mBeamTextures[type]) continue;
        strip.from = mPath[i];
        strip.to = mPath[i + 1];
        BeamGeometry::segmentStrip(strip, mPositions, mUVs);
        batch->drawVerts(mBeamTextures[type], BeamGeometry::kStripVertices, true, mPositions, mUVs, mColors,
                         VCBM_MODULATE);
    }
    batch->flush();
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
}

// Shape 0 is the device and stays; the rest is dropped and built again from mPath, so a beam
// shape's index holds for one frame. An inactive ray is left with the device shape alone, even
// while its picture is still fading.
void TemperatureRay::_rebuildMatterShapes() {
    if (mTemperatureType != TT_MATTER || mLocalShapes.empty()) return;
    const bool hadBeam = _bodyShapeCount() > 1;
    _keepBodyShapes(1);
    if (mActive && mPath.size() >= 2) {
        const float h = BeamGeometry::fadeWidth(mRadius, mFadeTimer, mFadeLength) * mShapeWidthFactor;
        for (size_t i = 0; i + 1 < mPath.size(); ++i) {
            std::vector<Vector2> polygon = BeamGeometry::matterSegmentShape(mPath, i, mReflected, h);
            // A segment without a polygon adds no shape, so a shape index minus one need not be
            // the segment index.
            if (polygon.empty()) continue;
            for (Vector2& point : polygon) point = inverseTransformPoint(point);
            _addBodyShape(polygon);
            mLastShapeIndex = int(_bodyShapeCount()) - 1;
        }
    }
    // hadBeam covers the frame in which the beam disappears: one shape is left, yet the global
    // shape still has to lose the old beam.
    if (hadBeam || _bodyShapeCount() > 1) _updateGlobalShape(true);
}

void TemperatureRay::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                         bool& absorbed) {
    absorbed = false;
    _handleCollision(fluids, particle, shapeIndex);
}

// The beam's polygons wind the other way from the device's, so the normal
// the shape query gives for them points into the beam; it is turned outward
// before the particle is set on the surface and its approach is judged.
void TemperatureRay::_handleCollision(Fluids* fluids, const ParticleDescription& particle, int shapeIndex) {
    if (fluids == nullptr || shapeIndex < 0 || shapeIndex >= int(mWorldShapes.size())) return;
    FluidParticleSet* set = fluids->getParticlesForFluid(particle.fluid);
    if (set == nullptr || particle.index < 0 || particle.index >= set->mCapacity) return;
    Vector2& position = set->mPos[size_t(particle.index)];
    Vector2& previous = set->mOldPos[size_t(particle.index)];
    // The particle's speed is the difference of its two positions, so it must be read before the
    // particle is moved to the surface.
    const Vector2 v = position - previous;
    Vector2 q, n;
    const float penetration = getClosestPointOnShape(position, shapeIndex, q, n);
    Logger::printf(kTemperatureRayDrawTag, Logger::SEV_DEBUG, "penetration: %f\n", double(penetration));
    if (shapeIndex != 0) n = -n;
    position = q + n * kSurfaceGap;
    const float approach = v.dot(n);
    // A particle that slides along the surface or leaves it has been set on the surface but keeps
    // its previous position, and no contact is added.
    if (!(approach < 0.0f)) return;
    fluids->addContact(particle, 0.5f, 1);
    // Mirrors the speed, then keeps the part along the surface whole and 0.05 of the part along n.
    // With v = (0.3, -0.2) and n = (0, 1), approach is -0.2, reflected is (0.3, 0.2) and kept is
    // (0.3, 0.01).
    const Vector2 reflected = v - n * (2.0f * approach);
    const Vector2 t(-n.Y, n.X);
    const Vector2 kept = t * reflected.dot(t) + n * (kBounce * reflected.dot(n));
    // Rewriting the previous position is what gives the particle its new speed, measured from the
    // corrected position.
    previous = position - kept;
}

void TemperatureRay::_gotImpactSprite(void* data) {
    const SpriteLoadedParameters& loaded = *static_cast<SpriteLoadedParameters*>(data);
    Sprite* sprite = loaded.sprite;
    if (sprite == nullptr) return;
    // A sprite other than mImpactSprites[1] counts as a full one, so that pointer must be set
    // before this runs.
    const bool half = sprite == mImpactSprites[1];
    sprite->playAnimation(half ? "HALF" : "FULL");
    const Vector2 scale = sprite->getLocalScale();
    const Vector2 size = sprite->getCurrentSize();
    if (!(size.X > 0.0f) || !(size.Y > 0.0f)) {
        Logger::printf(kTemperatureRayDrawTag, Logger::SEV_WARN,
                       "TemperatureRay: '%s' impact sprite has no frame size; not scaled\n", mObjectFile.c_str());
        return;
    }
    const float e = mImpactScaleFactor;
    // Scale is divided by the frame size, so a frame 64 wide at scale 1 and factor 2 gets 0.03125.
    // The half sprite treats its axes separately; the full one uses the width for both. The result
    // replaces the scale it came from, so a second call on the same sprite would shrink it again.
    const float across = scale.X / size.X * e;
    sprite->setLocalScale(Vector2(across, half ? scale.Y / size.Y * e : across));
}

void TemperatureRay::drawImpactSprites(SpriteBatch* batch, DrawLayer layer) {
    (void)layer;
    if (mImpactSprites[0] == nullptr || !mActive || mPath.empty()) return;
    const size_t count = mPath.size();
    if (count >= 2) {
        const Vector2 direction = unit(mPath[count - 1] - mPath[count - 2]);
        const float angle = std::atan2(direction.Y, direction.X);
        const bool sludge = mPathTypes[count - 1] == TT_SLUDGE && mSludgeSprite != nullptr;
        Sprite* sprite = sludge ? mSludgeSprite : mImpactSprites[0];
        sprite->setLocalAngle(angle);
        sprite->setLocalPosition(sludge ? mPath[count - 1] + direction * 0.5f : mPath[count - 1]);
        sprite->draw(batch);
    }
    for (size_t k = 1; k + 1 < count; ++k) {
        // The sum of the unit vectors towards both neighbours bisects the corner. For neighbours
        // towards (-1, 1) and (1, 1) it is about (0, 1.41), an angle of 90 degrees.
        const Vector2 b = unit(mPath[k - 1] - mPath[k]) + unit(mPath[k + 1] - mPath[k]);
        const float angle = std::atan2(b.Y, b.X);
        const bool sludge = mPathTypes[k] == TT_SLUDGE && mSludgeSprite != nullptr;
        Sprite* sprite = sludge ? mSludgeSprite : mImpactSprites[1];
        mImpactSprites[1]->setLocalAngle(angle);
        // The mirror sprite is moved against the bisector, to the outer side of the corner; the
        // sharper the turn back, the longer b and the larger the shift, up to one radius.
        sprite->setLocalPosition(sludge ? mPath[k] : mPath[k] - b * (mRadius * 0.5f));
        sprite->draw(batch);
    }
}

}  // namespace Tovik
