/*
 * Turns a list of object-space points into a collision outline, into sprites or a textured strip,
 * and into a chain of explosions. setProperties reads the style and the path and starts the
 * rebuilds; PipeGeometry does the computing, and the pipe type picks the segmented or the smooth
 * branch in each step. The lengths from _recalcLength feed _interpPosition, which places the
 * blasts in explode. update then fires them one by one and rebuilds outline and visuals from a
 * shortened copy of the path, while mPath itself stays whole.
 */
#include "Interactive/Pipe.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/PipeGeometry.h"
#include "Math/Rect.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/World.h"

#include <cmath>
#include <cstdio>

namespace Tovik {

using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::SharedPtr;
using Quendal::Sprite;
using Quendal::SpriteBatch;
using Quendal::StringHelper;
using Quendal::Texture;
using Quendal::TextureManager;
using Quendal::Vector2;

namespace {

const char* const kPipeTag = "Tovik";
const char* const kDefaultStraightTexture = "/Tovik/Textures/pipes_texture.png";
const float kPipeDegreesToRadians = 0.017453292f;

const Quendal::Property* findPipeProperty(const PropertyList& properties, const char* key) {
    return properties.getValueForKey(key);
}

}  // namespace

// These values hold for every key the properties leave out. The flip limits are 45 and 225 degrees
// in radians. The path starts empty, so the length is 0 until points are read.
Pipe::Pipe(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, true, false),
      mTotalLength(0.0f),
      mPipeType(PT_SEGMENTED),
      mGenerateCollision(true),
      mPipeWidth(1.8f),
      mCornerBevelAngle(PipeGeometry::kCornerBevelDegrees),
      mSpriteFlipMin(0.7853982f),
      mSpriteFlipMax(3.926991f),
      mStraightTexture(kDefaultStraightTexture),
      mStraightRepeatStep(0.0f),
      mCornerAngleOffset(0.0f),
      mSpritesInForeground(true),
      mAddEndCaps(false),
      mCornerScaleFactor(3.5f),
      mEndSegmentMinLength(0.0f),
      mCurveSamples(10),
      mTubeVertexCount(0),
      mExploding(false),
      mExplosionTimer(0.0f),
      mExplosionCount(0),
      mTrimDirection(0) {
    mObjectType = OT_PIPE;
}

void Pipe::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Quendal::Property* p = nullptr;
    // Each key is looked up on its own and a missing one leaves its field alone, so a later call
    // with a few keys changes just those.
    if ((p = findPipeProperty(properties, "PipeType")) != nullptr) {
        const std::string type = StringHelper::toLower(p->asString());
        // Case does not matter, and a word that is neither of the two keeps the current type.
        if (type == "smooth") mPipeType = PT_SMOOTH;
        if (type == "segmented") mPipeType = PT_SEGMENTED;
    }
    if ((p = findPipeProperty(properties, "PipeWidth")) != nullptr) {
        const float width = p->asFloat();
        // Outlines, blasts and the explosion count all scale with the width.
        if (std::isfinite(width) && width > 0.0f) {
            mPipeWidth = width;
        } else {
            Logger::printf(kPipeTag, Logger::SEV_ERROR, "Pipe '%s': PipeWidth '%s' refused; keeping %f\n",
                           mObjectFile.c_str(), p->asString().c_str(), double(mPipeWidth));
        }
    }
    if ((p = findPipeProperty(properties, "SegmentedSprite_StraightName")) != nullptr &&
        _acceptTextureName("SegmentedSprite_StraightName", p->asString())) {
        mStraightTexture = p->asString();
    }
    if ((p = findPipeProperty(properties, "SegmentedSprite_AngleOffset")) != nullptr)
        mCornerAngleOffset = p->asFloat() * kPipeDegreesToRadians;
    if ((p = findPipeProperty(properties, "Smooth_SegmentsPerCurve")) != nullptr) {
        mCurveSamples = p->asInt();
        // The count is held to 2 to 64: a value of 1 becomes 2 and 100 becomes 64, each with a
        // warning.
        if (mCurveSamples < kMinCurveSamples) {
            Logger::printf(kPipeTag, Logger::SEV_WARN, "Pipe '%s': Smooth_SegmentsPerCurve %d raised to %d\n",
                           mObjectFile.c_str(), mCurveSamples, kMinCurveSamples);
            mCurveSamples = kMinCurveSamples;
        }
        if (mCurveSamples > kMaxCurveSamples) {
            Logger::printf(kPipeTag, Logger::SEV_WARN, "Pipe '%s': Smooth_SegmentsPerCurve %d lowered to %d\n",
                           mObjectFile.c_str(), mCurveSamples, kMaxCurveSamples);
            mCurveSamples = kMaxCurveSamples;
        }
    }
    if ((p = findPipeProperty(properties, "Smooth_Texture")) != nullptr &&
        _acceptTextureName("Smooth_Texture", p->asString()))
        mTubeTexture = TextureManager::getManager()->getTexture(p->asString());
    // Read after the type, the width, the curve samples and the tube texture, because the rebuilds
    // use these fields as they stand at this moment. The new points replace the whole old path,
    // even when none of the entries is usable.
    if ((p = findPipeProperty(properties, "PathPoints")) != nullptr) {
        _readPathPoints(p->asString());
        updateCollisionByPath(mPath);
        updateVisualsByPath(mPath);
        _recalcLength();
    }
    // Only the value 1 turns this on; any other number turns it off.
    if ((p = findPipeProperty(properties, "GenerateCollision")) != nullptr) mGenerateCollision = p->asInt() == 1;
    if ((p = findPipeProperty(properties, "SegmentedCorners")) != nullptr) _readCorners(p->asString());
    if ((p = findPipeProperty(properties, "SegmentedSpritesAreForeground")) != nullptr)
        mSpritesInForeground = p->asInt() == 1;
    if ((p = findPipeProperty(properties, "SegmentedSpritesAddEndcaps")) != nullptr) mAddEndCaps = p->asInt() == 1;
    if ((p = findPipeProperty(properties, "SegmentedSprite_StraightRepeatStep")) != nullptr)
        mStraightRepeatStep = p->asFloat();
    if ((p = findPipeProperty(properties, "SegmentedSprite_CornerScaleFactor")) != nullptr)
        mCornerScaleFactor = p->asFloat();
    if ((p = findPipeProperty(properties, "SegmentedSprite_EndSegmentMinDistance")) != nullptr)
        mEndSegmentMinLength = p->asFloat();
}

// Names from level files become texture paths: one climbing out of the
// content folder is refused like an object file's would be.
bool Pipe::_acceptTextureName(const std::string& key, const std::string& name) const {
    if (StringHelper::isSafeVirtualPath(name)) return true;
    Logger::printf(kPipeTag, Logger::SEV_ERROR, "Pipe '%s': refused %s '%s'\n", mObjectFile.c_str(), key.c_str(),
                   name.c_str());
    return false;
}

std::vector<Vector2> Pipe::parsePathPoints(const std::string& text, std::vector<std::string>* skipped) {
    std::vector<Vector2> points;
    for (const std::string& point : StringHelper::split(text, ',')) {
        float x = 0.0f, y = 0.0f;
        // sscanf also accepts "nan" and "inf" as numbers, hence the finite check after it. For "1
        // 2, 3, 4 5" the result is the points (1, 2) and (4, 5), and the entry with the lone 3 is
        // skipped, so the pipe runs straight from the first to the last.
        if (std::sscanf(point.c_str(), "%f %f", &x, &y) != 2 || !std::isfinite(x) || !std::isfinite(y)) {
            if (skipped != nullptr) skipped->push_back(point);
            continue;
        }
        points.push_back(Vector2(x, y));
    }
    return points;
}

void Pipe::_readPathPoints(const std::string& text) {
    std::vector<std::string> skipped;
    mPath = parsePathPoints(text, &skipped);
    for (const std::string& point : skipped)
        Logger::printf(kPipeTag, Logger::SEV_WARN, "Pipe '%s': PathPoints entry '%s' is no point; skipped\n",
                       mObjectFile.c_str(), point.c_str());
}

void Pipe::_readCorners(const std::string& text) {
    for (const std::string& entry : StringHelper::split(text, ',')) {
        const std::vector<std::string> parts = StringHelper::split(entry, ':');
        float angle = 0.0f;
        // An entry such as "90:elbow" gives the angle 90 and the name "elbow". The angle must be
        // finite because it becomes a map key, and a NaN has no place in the map's order.
        if (parts.size() != 2 || std::sscanf(parts[0].c_str(), "%f", &angle) != 1 || !std::isfinite(angle)) {
            Logger::printf(kPipeTag, Logger::SEV_WARN, "Pipe '%s': SegmentedCorners entry '%s' skipped\n",
                           mObjectFile.c_str(), entry.c_str());
            continue;
        }
        // A name shorter than 2 characters means "no elbow" and needs no check.
        if (parts[1].size() >= 2 && !_acceptTextureName("SegmentedCorners", parts[1])) continue;
        // Entries are added to those already there, and a repeated angle replaces the earlier
        // name.
        mCornerTextures[angle] = parts[1];
    }
}

void Pipe::_initFinished() {
    // setProperties reads GenerateCollision after it has built the outline from the points, so a
    // pipe without collision loses that outline here.
    if (!mGenerateCollision) _clearShapes();
    _recalcLength();
}

void Pipe::_recalcLength() {
    // Fills the length of each segment and returns their sum. The pipe type is passed along, so
    // the lengths hold only for the type and path they were computed from.
    mTotalLength = PipeGeometry::lengths(mPath, mPipeType == PT_SMOOTH, mSegmentLengths);
}

Vector2 Pipe::_interpPosition(float t) const {
    // Depends on the stored lengths, so _recalcLength must have run since mPath or the type last
    // changed. A trim does not change them: positions always refer to the full path.
    return PipeGeometry::interpolate(mPath, mPipeType == PT_SMOOTH, mSegmentLengths, mTotalLength, t);
}

void Pipe::updateCollisionByPath(const std::vector<Vector2>& path) {
    // A pipe that lets everything through must stay that way after a trim.
    if (!mGenerateCollision) {
        _clearShapes();
        // The world shapes are derived from the local ones, so they are refreshed after the
        // clearing too.
        updateShapes();
        return;
    }
    if (mPipeType == PT_SMOOTH) {
        _updateCollisionByPath_Smooth(path);
    } else {
        _updateCollisionByPath_Segmented(path);
    }
}

void Pipe::updateVisualsByPath(const std::vector<Vector2>& path) {
    if (mPipeType == PT_SMOOTH) {
        _updateVisualsByPath_Smooth(path);
    } else {
        _updateVisualsByPath_Segmented(path);
    }
}

// A definition file without shapes still gets the outline as shape 0.
void Pipe::_ensureOutlineShape() {
    // Both outline builders assign to shape 0 right after this call, so it has to exist. The empty
    // shape added here is only a place for them to fill.
    if (_bodyShapeCount() > 0) return;
    Logger::printf(kPipeTag, Logger::SEV_WARN, "Pipe '%s': the definition has no shape; the outline is added\n",
                   mObjectFile.c_str());
    _addBodyShape(std::vector<Vector2>());
}

void Pipe::_updateCollisionByPath_Segmented(const std::vector<Vector2>& path) {
    _ensureOutlineShape();
    // The outline is in object space; updateShapes must follow to carry it over to the world
    // shapes.
    mLocalShapes[0] = PipeGeometry::segmentedOutline(path, mPipeWidth);
    updateShapes();
}

void Pipe::_updateCollisionByPath_Smooth(const std::vector<Vector2>& path) {
    _ensureOutlineShape();
    mLocalShapes[0] = PipeGeometry::smoothOutline(path, mPipeWidth, mCurveSamples);
    updateShapes();
}

void Pipe::_updateVisualsByPath_Smooth(const std::vector<Vector2>& path) {
    // The same outline function and arguments as for the collision, so the drawn tube and the
    // solid have the same edge. It is computed again here because a pipe without collision has no
    // shape to take it from.
    const std::vector<Vector2> outline = PipeGeometry::smoothOutline(path, mPipeWidth, mCurveSamples);
    // The full range stands in while there is no texture; draw leaves the tube out in that case.
    Vector2 minUV(0.0f, 0.0f), maxUV(1.0f, 1.0f);
    if (!mTubeTexture.isNull()) {
        minUV = mTubeTexture->getMinUV();
        maxUV = mTubeTexture->getMaxUV();
    }
    PipeGeometry::tubeStrip(outline, minUV, maxUV, kTubeTextureLength, mTubeLocal, mTubeUVs);
    mTubeVertexCount = int(mTubeLocal.size());
    // The world buffer must match the local one before _transformTube, which writes to it by
    // index.
    if (mTubeWorld.size() != mTubeLocal.size()) mTubeWorld.resize(mTubeLocal.size());
    _transformTube();
}

void Pipe::_transformTube() {
    for (size_t i = 0; i < mTubeLocal.size(); ++i) mTubeWorld[i] = transformPoint(mTubeLocal[i]);
}

void Pipe::_updateVisualsByPath_Segmented(const std::vector<Vector2>& path) {
    // The sprites are made anew on every rebuild, so a trim leaves none behind from the longer
    // path. Pointers to the old sprites must not be kept across this call.
    removeAllSprites();
    PipeGeometry::SegmentedStyle style;
    style.width = mPipeWidth;
    style.worldAngle = getWorldAngle();
    style.endSegmentMinLength = mEndSegmentMinLength;
    style.addEndCaps = mAddEndCaps;
    style.cornerScaleFactor = mCornerScaleFactor;
    style.cornerAngleOffset = mCornerAngleOffset;
    style.straightTexture = mStraightTexture;
    // The map hands over the corners sorted by rising angle.
    style.corners.assign(mCornerTextures.begin(), mCornerTextures.end());
    TextureManager* textures = TextureManager::getManager();
    for (const PipeGeometry::SpritePlacement& placed : PipeGeometry::segmentedSprites(path, style)) {
        // The name is the only mark of a straight piece. _drawRepeatingSegments looks for the same
        // word, so both places must change together.
        const bool straight = StringHelper::stringContains(placed.name, "PipeSprite");
        SharedPtr<Texture> texture = textures->getTexture(placed.texture);
        Sprite* sprite = new Sprite(placed.name, texture, Vector2(), Vector2(1.0f, 1.0f), 0.0f, "IDLE", 0);
        addSprite(sprite, placed.position, placed.angle, placed.scale, mSpritesInForeground, DL_BACK);
        // This must be the list that addSprite has just appended to, since back() is taken to be
        // the new sprite.
        std::vector<SpriteInfo>& list = mSpritesInForeground ? mForegroundSprites : mBackgroundSprites;
        // Made from a texture, the sprite has nothing left to load.
        list.back().loaded = true;
        if (straight) {
            // With a repeat step the straight sprite is hidden from normal drawing and only
            // supplies position, angle and size to _drawRepeatingSprite.
            sprite->mVisible = mStraightRepeatStep == 0.0f;
        } else {
            // Elbows cover the ends of the straight pieces.
            sprite->setLayer(1);
        }
    }
}

void Pipe::explode(const Vector2& blast) {
    if (mExploding) return;
    const Vector2 start = mPath.empty() ? Vector2() : transformPoint(mPath.front());
    const Vector2 end = mPath.empty() ? Vector2() : transformPoint(mPath.back());
    // One blast every four widths; a pipe shorter than that still blasts at
    // both ends, and a long thin one no more than the cap (written so that a
    // NaN length takes the single blast).
    const float blasts = mTotalLength / (getWorldScale().X * mPipeWidth * 4.0f);
    int count = 1;
    if (blasts >= float(kMaxExplosionPoints)) {
        count = kMaxExplosionPoints;
    } else if (blasts >= 1.0f) {
        count = int(blasts);
    }
    mExplosionPoints.clear();
    // Squared distances are enough for the comparison. At equal distance the chain starts from the
    // end of the path.
    const bool fromStart = (start - blast).lengthSquared() < (end - blast).lengthSquared();
    for (int k = 0; k <= count; ++k) {
        const float t = float(k) / float(count);
        // update takes points from the back of the list, so the end nearer to the blast has to be
        // pushed last. From the start, the fractions go in as 1 down to 0.
        mExplosionPoints.push_back(_interpPosition(fromStart ? 1.0f - t : t));
    }
    mTrimDirection = fromStart ? 1 : -1;
    mExploding = true;
    mExplosionTimer = kExplosionInterval;
    // The number of points at the start, kept because the list shrinks while update needs the
    // share already blown.
    mExplosionCount = int(mExplosionPoints.size());
}

void Pipe::update(float dt) {
    InteractiveObject::update(dt);
    if (!mExploding) return;
    mExplosionTimer -= dt;
    if (mExplosionTimer > 0.0f) return;
    // The timer restarts from the full interval and the overshoot is dropped, so a long step fires
    // one blast, not several.
    mExplosionTimer = kExplosionInterval;
    if (!mExplosionPoints.empty()) {
        const Vector2 point = transformPoint(mExplosionPoints.back());
        mExplosionPoints.pop_back();
        if (mWorld != nullptr)
            mWorld->goExplosion(point, getWorldScale().X * mPipeWidth * 3.0f, 1000.0f, false, true);
        const int left = int(mExplosionPoints.size());
        // The fraction counts from the beginning of the chain: with five points the first blast
        // trims 0.2 of the pipe, the second 0.4 and the last all of it.
        _trimVisuals(float(mExplosionCount - left) / float(mExplosionCount), mTrimDirection > 0);
    }
    // explode makes at least two points, so the pipe dies in the same step as its last blast.
    if (mExplosionPoints.empty()) {
        mExploding = false;
        mDead = true;
    }
}

// The outline goes first: a smooth tube is built from the same points.
void Pipe::_trimVisuals(float fraction, bool fromStart) {
    // Each trim cuts the untouched mPath by the total share so far. Cutting an already shortened
    // path by that share would remove too much.
    const std::vector<Vector2> kept = PipeGeometry::trimmed(mPath, mTotalLength, fraction, fromStart);
    updateCollisionByPath(kept);
    updateVisualsByPath(kept);
}

void Pipe::_updateGlobalShape(bool force) {
    InteractiveObject::_updateGlobalShape(force);
    // The base class moves only the shapes and sprites; the tube's vertices are kept here and have
    // to follow. Before the first smooth rebuild there is nothing to transform.
    if (mPipeType == PT_SMOOTH && !mTubeLocal.empty()) _transformTube();
}

void Pipe::draw(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    // The tube goes into the middle layer. Repeating straight pieces belong to the back layer, and
    // are drawn here only when the sprites are in the foreground; drawBackground handles the other
    // case. Both come before the base call, which draws the elbows.
    if (mPipeType == PT_SMOOTH && layer == DL_MID && mTubeVertexCount > 0 && !mTubeTexture.isNull()) {
        batch->drawVerts(mTubeTexture, unsigned(mTubeVertexCount), true, mTubeWorld.data(), mTubeUVs.data(), nullptr,
                         Quendal::VCBM_MODULATE);
    } else if (mStraightRepeatStep > 0.0f && mSpritesInForeground && layer == DL_BACK) {
        _drawRepeatingSegments(batch);
    }
    InteractiveObject::draw(batch, layer, debugDraw, lineWidth);
}

void Pipe::drawBackground(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    if (mStraightRepeatStep > 0.0f && !mSpritesInForeground && layer == DL_BACK) _drawRepeatingSegments(batch);
    InteractiveObject::drawBackground(batch, layer, debugDraw, lineWidth);
}

void Pipe::_drawRepeatingSegments(SpriteBatch* batch) {
    // What is already queued is sent first, so it keeps its place before the repeating pieces.
    batch->flush();
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    // A rebuild puts all sprites into one of the two lists, so walking both serves either setting.
    for (SpriteInfo& info : mForegroundSprites) {
        if (StringHelper::stringContains(info.sprite->getName(), "PipeSprite")) _drawRepeatingSprite(batch, info.sprite);
    }
    for (SpriteInfo& info : mBackgroundSprites) {
        if (StringHelper::stringContains(info.sprite->getName(), "PipeSprite")) _drawRepeatingSprite(batch, info.sprite);
    }
    batch->flush();
    // The caller goes on adding to the batch, so it is handed back started, in layered mode.
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
}

void Pipe::_drawRepeatingSprite(SpriteBatch* batch, Sprite* sprite) {
    const SharedPtr<Quendal::SpriteAnimation>& animation = sprite->getCurrentAnimation();
    // A sprite without an animation or a texture has nothing to repeat and is left out.
    if (animation.isNull() || animation->getTexture().isNull()) return;
    const SharedPtr<Texture>& texture = animation->getTexture();
    const Vector2 scale = sprite->getWorldScale();
    const Vector2 frame = sprite->getCurrentSize();
    const Vector2 size(frame.X * scale.X, frame.Y * scale.Y);
    const Vector2 uvSize = texture->getMaxUV() - texture->getMinUV();
    // The texture repeats once per step along the pipe: a piece 12 long with a step of 3 and a
    // texture spanning 0 to 1 gets U from 0 to 4, four repeats. Across the pipe it is shown once.
    // The step is a divisor, and both callers draw only when it is above zero.
    const Quendal::Rect uv(Vector2(0.0f, 0.0f), Vector2(size.X / mStraightRepeatStep * uvSize.X, uvSize.Y));
    batch->drawQuad(0, texture, sprite->getWorldPosition(), sprite->getWorldAngle(), size, uv, Quendal::Color::White);
}

}  // namespace Tovik
