#pragma once

#include "Interactive/InteractiveObject.h"

#include <map>
#include <string>
#include <vector>

namespace Quendal {
class Texture;
}

namespace Tovik {

// A pipe laid along the level's points ("PathPoints", object space): a solid
// for the fluid and the floaters, drawn as straight sprites with elbows at
// the corners (segmented) or as one textured tube along Bezier curves
// (smooth). The World also lays one along the motor path of an object that
// runs on a track. An explosion reaching either end sets off a chain of
// blasts 0.1 s apart that eats the pipe from that end; after the last the
// pipe is dead and the World removes it.
//
// Shape 0 of the definition file is replaced by the outline; the geometry
// itself lives in PipeGeometry. Outlines, meshes and sprites are rebuilt only
// when the path or the trim changes; a frame only transforms the tube.
class Pipe : public InteractiveObject {
public:
    enum PipeType {
        PT_SEGMENTED = 0,
        PT_SMOOTH = 1,
    };

    static constexpr float kExplosionInterval = 0.1f;  // seconds between blasts
    static constexpr float kTubeTextureLength = 6.0f;  // path length per texture repeat
    static constexpr int kMinCurveSamples = 2;            // the samples divide by (count - 1)
    static constexpr int kMaxCurveSamples = 64;           // per curve, per outline and tube rebuild
    static constexpr int kMaxExplosionPoints = 64;        // blasts along one exploding pipe

    Pipe(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void drawBackground(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void _initFinished() override;
    void _updateGlobalShape(bool force) override;

    // Rebuild along a new point list (object space); the stored path stays.
    void updateCollisionByPath(const std::vector<Quendal::Vector2>& path);
    void updateVisualsByPath(const std::vector<Quendal::Vector2>& path);

    void _recalcLength();
    // The object-space point a fraction t along the pipe (t clamped to [0, 1]).
    Quendal::Vector2 _interpPosition(float t) const;
    // Starts the chain of blasts from the end nearer to blast (world space).
    // A pipe already exploding keeps its running chain.
    void explode(const Quendal::Vector2& blast);
    void _trimVisuals(float fraction, bool fromStart);

    float getTotalLength() const { return mTotalLength; }
    // The world point a fraction t along the pipe (t clamped to [0, 1]).
    Quendal::Vector2 getWorldPointAt(float t) { return transformPoint(_interpPosition(t)); }

    std::vector<Quendal::Vector2> mPath;
    std::vector<float> mSegmentLengths;
    float mTotalLength;
    int mPipeType;
    bool mGenerateCollision;
    float mPipeWidth;
    float mCornerBevelAngle;  // degrees
    float mSpriteFlipMin;     // radians
    float mSpriteFlipMax;
    std::string mStraightTexture;
    float mStraightRepeatStep;
    std::map<float, std::string> mCornerTextures;  // degrees -> name without ".png"
    float mCornerAngleOffset;                      // radians
    bool mSpritesInForeground;
    bool mAddEndCaps;
    float mCornerScaleFactor;
    float mEndSegmentMinLength;
    int mCurveSamples;

    // The smooth tube: a strip kept across frames, reallocated only when its
    // vertex count changes.
    Quendal::SharedPtr<Quendal::Texture> mTubeTexture;
    int mTubeVertexCount;
    std::vector<Quendal::Vector2> mTubeLocal;
    std::vector<Quendal::Vector2> mTubeWorld;
    std::vector<Quendal::Vector2> mTubeUVs;

    std::vector<Quendal::Vector2> mExplosionPoints;  // object space, the next blast last
    bool mExploding;
    float mExplosionTimer;
    int mExplosionCount;
    int mTrimDirection;  // +1 from the start, -1 from the end

    // The points of a "PathPoints" value ("x y, x y, ..."), in order; the
    // entries that are no finite point are left out and, with skipped, listed.
    static std::vector<Quendal::Vector2> parsePathPoints(const std::string& text,
                                                         std::vector<std::string>* skipped = nullptr);

private:
    void _readPathPoints(const std::string& text);
    void _readCorners(const std::string& text);
    bool _acceptTextureName(const std::string& key, const std::string& name) const;
    void _ensureOutlineShape();
    void _updateCollisionByPath_Segmented(const std::vector<Quendal::Vector2>& path);
    void _updateCollisionByPath_Smooth(const std::vector<Quendal::Vector2>& path);
    void _updateVisualsByPath_Segmented(const std::vector<Quendal::Vector2>& path);
    void _updateVisualsByPath_Smooth(const std::vector<Quendal::Vector2>& path);
    void _transformTube();
    void _drawRepeatingSegments(Quendal::SpriteBatch* batch);
    void _drawRepeatingSprite(Quendal::SpriteBatch* batch, Quendal::Sprite* sprite);
};

}  // namespace Tovik
