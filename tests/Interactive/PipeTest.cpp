/*
 * Builds pipes from the same property text a level gives and checks what comes out: sprites,
 * collision outline, tube vertices, length and the run of an explosion. Most tests go through
 * makePipe, which adds a shape, applies the properties with the path last and ends the load, then
 * read the pipe's fields directly. The explosion tests go on to call explode once or twice and
 * step update by 0.05 s, since the blasts come out over time. The PipeGeometryTest cases call
 * segmentedSprites with a path and a style, so no Pipe is involved there.
 */
#include "GoalObjectsTestSupport.h"

#include "Graphics/Sprite.h"
#include "Interactive/Pipe.h"
#include "Interactive/PipeGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Tovik;
using GoalTest::props;
using Quendal::Vector2;

namespace {

// Each entry is a turn in degrees, a colon and a texture name without its extension. The L-shaped
// paths below turn by 90, so they pick the first entry.
const char* const kCorners = "90:/Tovik/Textures/pipe_elbow_90,45:/Tovik/Textures/pipe_elbow_45";

// The caller owns the pipe. Everything in "before" is set in one call and the path in a second
// one, so the path is laid out with those settings already in place.
std::unique_ptr<Pipe> makePipe(std::initializer_list<std::pair<const char*, std::string>> before,
                               const std::string& path, const Vector2& at = Vector2(0, 0)) {
    std::unique_ptr<Pipe> pipe(new Pipe(at, 0.0f, Vector2(1, 1)));
    // A square like one from a definition file. It does not survive the path: the tests expect one
    // generated outline in its place, or no shape at all with GenerateCollision 0.
    pipe->addShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
    // Keys read after "PathPoints" act at the next rebuild: they go first.
    pipe->setProperties(props(before));
    pipe->setProperties(props({{"PathPoints", path}}));
    pipe->_initFinished();
    return pipe;
}

// Looks through the foreground sprites first, then the background ones, and gives null when no
// name matches. The sprite still belongs to the pipe, so the pointer must not outlive it.
const Quendal::Sprite* spriteNamed(const Pipe& pipe, const std::string& name) {
    for (const InteractiveObject::SpriteInfo& info : pipe.mForegroundSprites) {
        if (name == info.sprite->getName()) return info.sprite;
    }
    for (const InteractiveObject::SpriteInfo& info : pipe.mBackgroundSprites) {
        if (name == info.sprite->getName()) return info.sprite;
    }
    return nullptr;
}

bool finite(const Vector2& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// Checks the local outlines, the local tube vertices, a few interpolated points and the length.
// One NaN or infinity from a division by a zero length is enough to make it false.
bool allFinite(const Pipe& pipe) {
    for (const auto& shape : pipe.mLocalShapes) {
        for (const Vector2& p : shape) {
            if (!finite(p)) return false;
        }
    }
    for (const Vector2& p : pipe.mTubeLocal) {
        if (!finite(p)) return false;
    }
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        if (!finite(pipe._interpPosition(t))) return false;
    }
    return std::isfinite(pipe.mTotalLength);
}

// Compares each component on its own, with an absolute tolerance. Callers pass a wider one where
// the pipe's estimated square roots enter the result.
void expectPipeNear(const Vector2& expected, const Vector2& actual, float tolerance = 1e-4f) {
    EXPECT_NEAR(expected.X, actual.X, tolerance);
    EXPECT_NEAR(expected.Y, actual.Y, tolerance);
}

// Lengths add up as 4 + 3 = 7. A straight piece sits at the middle of its segment and is scaled to
// segment length by pipe width, so the first is at (2, 0) with scale (4, 1.8). The elbow sits on
// the corner point itself, is 3.5 widths (6.3) on both axes and takes its number from that point,
// the second of the path.
TEST(PipeTest, AnLShapedPathLaysTwoStraightPiecesAnElbowAndMeasuresSeven) {
    auto pipe = makePipe({{"SegmentedCorners", kCorners}}, "0 0,4 0,4 3");
    EXPECT_FLOAT_EQ(7.0f, pipe->mTotalLength);
    const struct {
        const char* name;
        Vector2 position;
        Vector2 scale;
    } pieces[] = {
        {"PipeSprite1", Vector2(2, 0), Vector2(4, 1.8f)},
        {"PipeSprite2", Vector2(4, 1.5f), Vector2(3, 1.8f)},
        {"ElbowSprite2", Vector2(4, 0), Vector2(1.8f * 3.5f, 1.8f * 3.5f)},
    };
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece.name);
        const Quendal::Sprite* sprite = spriteNamed(*pipe, piece.name);
        // An ASSERT, because the lines below dereference the sprite.
        ASSERT_NE(nullptr, sprite);
        expectPipeNear(piece.position, sprite->getLocalPosition());
        expectPipeNear(piece.scale, sprite->getLocalScale());
    }
    EXPECT_EQ(3u, pipe->mForegroundSprites.size()) << "no elbow at the two ends";
    EXPECT_EQ(1, spriteNamed(*pipe, "ElbowSprite2")->getLayer()) << "the elbow covers the pieces";
}

TEST(PipeTest, NoElbowWithoutANamedCorner) {
    const struct {
        const char* name;
        const char* corners;
    } cases[] = {{"empty map", nullptr}, {"one-letter name", "90:x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null entry leaves SegmentedCorners unset instead of setting it to empty text, so the
        // pipe keeps the corner map it was made with. Both cases must still lay the two straight
        // pieces.
        auto pipe = c.corners != nullptr ? makePipe({{"SegmentedCorners", c.corners}}, "0 0,4 0,4 3")
                                         : makePipe({}, "0 0,4 0,4 3");
        EXPECT_EQ(nullptr, spriteNamed(*pipe, "ElbowSprite2"));
        EXPECT_EQ(2u, pipe->mForegroundSprites.size());
    }
}

// The outline holds the pipe's body and faces outward, like a file's shapes:
// a particle moving into it gets its motion turned back.
TEST(PipeTest, TheOutlineHoldsTheBodyAndFacesOut) {
    auto pipe = makePipe({}, "0 0,4 0,4 3");
    // With a width of 1.8 the body reaches 0.9 to each side: y = 0.8 is inside the first leg and y
    // = 1.0 is not, and the second leg spans x from 3.1 to 4.9. The point (4.6, -0.6) shows that
    // the outer corner of the bend is filled, and (-0.1, 0) that the pipe is cut off flat at its
    // first point.
    const struct {
        Vector2 p;
        bool inside;
    } points[] = {{Vector2(2, 0), true},        {Vector2(2, 0.8f), true}, {Vector2(2, 1.0f), false},
                  {Vector2(4, 1.5f), true},     {Vector2(4.95f, 1.5f), false}, {Vector2(3.5f, 2), true}, {Vector2(2.9f, 2), false},
                  {Vector2(4.6f, -0.6f), true}, {Vector2(-0.1f, 0), false}};
    for (const auto& c : points) {
        int shape = -1;
        EXPECT_EQ(c.inside, pipe->contains(c.p, shape)) << c.p.X << "," << c.p.Y;
    }
    Vector2 point, normal;
    // From inside the body at y = 0.8 the nearest edge is the upper one at y = 0.9. Its normal
    // must point up, away from the body; an outline wound the other way would give (0, -1).
    pipe->getClosestPointOnShape(Vector2(2, 0.8f), 0, point, normal);
    // The offsets come from the estimated square roots, a few thousandths short.
    expectPipeNear(Vector2(2, 0.9f), point, 3e-3f);
    expectPipeNear(Vector2(0, 1), normal, 1e-3f);
}

TEST(PipeTest, InterpolatesAlongTheLengthAndClamps) {
    auto pipe = makePipe({}, "0 0,4 0,4 3");
    // The parameter is a share of the total length, not of the number of segments: 0.5 of 7 is
    // 3.5, still on the first leg, and the corner comes at 4/7. Values outside 0 to 1 give the
    // nearer end.
    const struct {
        float t;
        Vector2 expected;
    } cases[] = {{0.0f, Vector2(0, 0)}, {0.5f, Vector2(3.5f, 0)}, {4.0f / 7.0f, Vector2(4, 0)},
                 {1.0f, Vector2(4, 3)}, {1.5f, Vector2(4, 3)},    {-1.0f, Vector2(0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        expectPipeNear(c.expected, pipe->_interpPosition(c.t));
    }
    // A pipe that never got a path has no segment to look up, and must answer with the origin.
    Pipe empty(Vector2(0, 0), 0.0f, Vector2(1, 1));
    expectPipeNear(Vector2(0, 0), empty._interpPosition(0.5f));
}

// The four points are the control points of a single curve, so there is one segment length and the
// curve touches just the first and last point. The chord is 6 and the control polygon 4 + 6 + 4 =
// 14, which bound the length.
TEST(PipeTest, FourPointsMakeOneSmoothCurveWithATube) {
    auto pipe = makePipe({{"PipeType", "Smooth"}}, "0 0,0 4,6 4,6 0", Vector2(10, 5));
    EXPECT_EQ(Pipe::PT_SMOOTH, pipe->mPipeType);
    ASSERT_EQ(1u, pipe->mSegmentLengths.size());
    expectPipeNear(Vector2(0, 0), pipe->_interpPosition(0.0f));
    expectPipeNear(Vector2(6, 0), pipe->_interpPosition(1.0f));
    // Longer than the chord, shorter than the control polygon.
    EXPECT_GT(pipe->mTotalLength, 6.0f);
    EXPECT_LT(pipe->mTotalLength, 14.0f);
    ASSERT_EQ(1u, pipe->mLocalShapes.size());
    EXPECT_EQ(20u, pipe->mLocalShapes[0].size()) << "ten samples a side";
    // Ten samples with a vertex on each side make 20. The pipe stands unrotated at scale 1, so the
    // world vertices are the local ones moved by its position (10, 5).
    ASSERT_EQ(20, pipe->mTubeVertexCount);
    for (size_t i = 0; i < pipe->mTubeLocal.size(); ++i) {
        expectPipeNear(pipe->mTubeLocal[i] + Vector2(10, 5), pipe->mTubeWorld[i]);
    }
    // Each strip pair spans the tube's width.
    EXPECT_NEAR(1.8f, (pipe->mTubeLocal[0] - pipe->mTubeLocal[1]).length(), 0.02f);
    EXPECT_NEAR(0.0f, pipe->mTubeUVs[0].X, 1e-6f);
    // Vertices come in pairs, one pair a sample, so 2 and 18 belong to the second and the last
    // sample on the same side. The texture coordinate must grow along the tube.
    EXPECT_GT(pipe->mTubeUVs[18].X, pipe->mTubeUVs[2].X);
    // A move of the node moves the tube with it.
    pipe->setLocalPosition(Vector2(0, 0));
    // The world vertices are brought up to date by this call. With the pipe at the origin they
    // must equal the local ones.
    pipe->_updateGlobalShape(false);
    expectPipeNear(pipe->mTubeLocal[3], pipe->mTubeWorld[3]);
}

// One point makes no segment, and three are one short of a curve. The smooth length of 0 also
// shows that the lower-case type name is understood: read as segmented, the same path would
// measure about 2.83.
TEST(PipeTest, TooFewPointsMakeNoSpritesAndNoCurve) {
    auto segmented = makePipe({}, "1 1");
    EXPECT_TRUE(segmented->mForegroundSprites.empty());
    EXPECT_FLOAT_EQ(0.0f, segmented->mTotalLength);
    auto smooth = makePipe({{"PipeType", "smooth"}}, "0 0,1 1,2 0");
    EXPECT_EQ(0, smooth->mTubeVertexCount);
    EXPECT_FLOAT_EQ(0.0f, smooth->mTotalLength);
}

// 14.4 long and 1.8 wide at scale 1: 14.4 / 7.2 = 2 intervals, three blasts
// 0.1 s apart from the blasted end, the pipe eaten from that end, then dead.
TEST(PipeTest, AnExplosionRunsAlongThePipeFromTheBlastedEnd) {
    const struct {
        const char* name;
        Vector2 blast;
        float firstX;  // where the first blast lands
        int trim;
    } cases[] = {
        {"at the start", Vector2(-0.5f, 0), 0.0f, 1},
        {"at the end", Vector2(15, 0), 14.4f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pipe = makePipe({}, "0 0,14.4 0");
        // The end nearer to the blast decides where the chain starts and from which side the pipe
        // is trimmed: 1 eats from the first point, -1 from the last.
        pipe->explode(c.blast);
        // A second blast at the other end leaves the running chain alone.
        pipe->explode(Vector2(14.4f, 0) - c.blast);
        ASSERT_EQ(3u, pipe->mExplosionPoints.size());
        EXPECT_EQ(c.trim, pipe->mTrimDirection);
        // The list is used up from the back, so the blast that comes first is stored last. The
        // middle one is at 7.2 from either end.
        expectPipeNear(Vector2(c.firstX, 0), pipe->mExplosionPoints.back());
        expectPipeNear(Vector2(7.2f, 0), pipe->mExplosionPoints[1]);
        // Each round is two updates of 0.05 s. The first must not set off a blast, and the second
        // completes the 0.1 s and takes one point off the list, from 3 down to 0.
        for (int blast = 1; blast <= 3; ++blast) {
            pipe->update(0.05f);
            EXPECT_EQ(size_t(4 - blast), pipe->mExplosionPoints.size()) << "not before 0.1 s";
            pipe->update(0.05f);
            EXPECT_EQ(size_t(3 - blast), pipe->mExplosionPoints.size()) << "blast " << blast;
            if (blast == 1) {
                // A third of the pipe is gone from the blasted end.
                float low = 100.0f, high = -100.0f;
                for (const Vector2& p : pipe->mLocalShapes[0]) {
                    low = std::min(low, p.X);
                    high = std::max(high, p.X);
                }
                // A third of 14.4 is 4.8. Eaten from the start the outline runs from 4.8 to 14.4,
                // eaten from the end from 0 to 9.6.
                EXPECT_NEAR(c.trim > 0 ? 4.8f : 0.0f, low, 1e-3f);
                EXPECT_NEAR(c.trim > 0 ? 14.4f : 9.6f, high, 1e-3f);
            }
            EXPECT_EQ(blast == 3, pipe->mDead);
        }
        EXPECT_FALSE(pipe->mExploding);
        EXPECT_FLOAT_EQ(14.4f, pipe->mTotalLength) << "the stored path is kept";
    }
}

// A pipe shorter than four widths would divide 0 by 0: it blasts at its two ends.
TEST(PipeTest, AShortPipeBlastsAtBothEnds) {
    auto pipe = makePipe({}, "0 0,3 0");
    pipe->explode(Vector2(0, 0));
    // 3 / 7.2 gives no whole interval, yet two points are expected. The back of the list is again
    // the blasted end, here the start.
    ASSERT_EQ(2u, pipe->mExplosionPoints.size());
    expectPipeNear(Vector2(0, 0), pipe->mExplosionPoints[1]);
    expectPipeNear(Vector2(3, 0), pipe->mExplosionPoints[0]);
    // Four updates make 0.2 s, just enough for two blasts 0.1 s apart.
    for (int i = 0; i < 4; ++i) pipe->update(0.05f);
    EXPECT_TRUE(pipe->mDead);
}

// Repeated points give segments of length 0, and too few samples would leave no step along a
// curve; both lead to divisions by zero unless handled. A length of -1 means the case does not
// check the length. Doubling back counts both ways, 4 + 4 = 8.
TEST(PipeTest, DegenerateInputStaysFinite) {
    const struct {
        const char* name;
        const char* type;
        const char* samples;
        const char* path;
        float length;
    } cases[] = {
        {"repeated points", "segmented", "10", "0 0,0 0,4 0,4 0,4 3,4 3", 7.0f},
        {"one sample per curve", "smooth", "1", "0 0,0 4,6 4,6 0", -1.0f},
        {"no samples", "smooth", "0", "0 0,0 4,6 4,6 0", -1.0f},
        {"repeated control points", "smooth", "10", "0 0,0 0,6 0,6 0", 6.0f},
        {"a path doubling back", "segmented", "10", "0 0,4 0,0 0", 8.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pipe = makePipe({{"PipeType", c.type}, {"Smooth_SegmentsPerCurve", c.samples}}, c.path);
        EXPECT_TRUE(allFinite(*pipe));
        if (c.length > 0.0f) {
            EXPECT_NEAR(c.length, pipe->mTotalLength, 1e-3f);
        }
        // Sample counts of 0 and 1 must have been raised to the minimum.
        EXPECT_GE(pipe->mCurveSamples, Pipe::kMinCurveSamples);
        pipe->explode(Vector2(0, 0));
        // Two seconds leave room for 20 blasts, far more than these short paths need, so the pipe
        // must be dead and its trimmed shapes still finite.
        for (int i = 0; i < 40; ++i) pipe->update(0.05f);
        EXPECT_TRUE(pipe->mDead);
        EXPECT_TRUE(allFinite(*pipe));
    }
    // Repeated points add no length, so half way is still 3.5 along the first leg.
    auto repeated = makePipe({}, "0 0,0 0,4 0,4 0,4 3");
    expectPipeNear(Vector2(3.5f, 0), repeated->_interpPosition(0.5f));
}

// A width that is not finite or not above 0 is refused (the default 1.8
// stays); a width so thin that a blast every four widths would mean millions
// of them blasts at most at the cap; samples per curve are kept to 64.
TEST(PipeTest, WidthsAndSamplesOutOfRangeAreRefusedOrCapped) {
    // The kept width and samples are read from a smooth pipe, the number of blasts from a separate
    // straight one. At 1.8 that is 14.4 / 7.2 = 2 intervals and so 3 points; the hair-thin width
    // stops at the cap of intervals, which makes one point more than the cap.
    const struct {
        const char* name;
        const char* width;
        const char* samples;
        float keptWidth;
        int keptSamples;
        size_t blasts;
    } cases[] = {
        {.name = "zero width", .width = "0", .samples = "10", .keptWidth = 1.8f, .keptSamples = 10, .blasts = 3},
        {.name = "negative width", .width = "-2", .samples = "10", .keptWidth = 1.8f, .keptSamples = 10, .blasts = 3},
        {.name = "nan width", .width = "nan", .samples = "10", .keptWidth = 1.8f, .keptSamples = 10, .blasts = 3},
        {.name = "infinite width", .width = "inf", .samples = "10", .keptWidth = 1.8f, .keptSamples = 10, .blasts = 3},
        {.name = "hair-thin width", .width = "1e-30", .samples = "10", .keptWidth = 1e-30f, .keptSamples = 10,
         .blasts = size_t(Pipe::kMaxExplosionPoints) + 1},
        {.name = "a million samples", .width = "1.8", .samples = "1000000", .keptWidth = 1.8f,
         .keptSamples = Pipe::kMaxCurveSamples, .blasts = 3},
        {.name = "samples beyond int", .width = "1.8", .samples = "2000000000", .keptWidth = 1.8f,
         .keptSamples = Pipe::kMaxCurveSamples, .blasts = 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pipe = makePipe({{"PipeType", "smooth"}, {"PipeWidth", c.width}, {"Smooth_SegmentsPerCurve", c.samples}},
                             "0 0,0 4,6 4,6 0,14.4 0");
        // Compared exactly, since a width is either stored as read or left at the default. A NaN
        // that slipped through would fail here, as it equals nothing.
        EXPECT_EQ(c.keptWidth, pipe->mPipeWidth);
        EXPECT_EQ(c.keptSamples, pipe->mCurveSamples);
        EXPECT_TRUE(allFinite(*pipe));
        // A straight pipe of 14.4 blasts every four widths: 3 points at 1.8.
        auto straight = makePipe({{"PipeWidth", c.width}}, "0 0,14.4 0");
        straight->explode(Vector2(0, 0));
        EXPECT_EQ(c.blasts, straight->mExplosionPoints.size());
    }
}

// Only the first corner entry is well formed; the others lack a colon, have one too many, have no
// number for the angle or climb with "..". In the path "bad" and the lone "4" drop out, which
// leaves the L of length 7. A refused straight name leaves a usable texture path, while a refused
// tube texture leaves none.
TEST(PipeTest, MalformedEntriesAndClimbingNamesAreSkipped) {
    auto pipe = makePipe({{"SegmentedCorners", "90:/Tovik/Textures/pipe_elbow_90,junk,1:2:3,x:/a/b,45:/Tovik/../x"},
                          {"SegmentedSprite_StraightName", "../../etc/passwd"},
                          {"Smooth_Texture", "/Tovik/../../secret.png"}},
                         "0 0,bad,4 0,4,4 3");
    EXPECT_EQ(3u, pipe->mPath.size());
    EXPECT_FLOAT_EQ(7.0f, pipe->mTotalLength);
    ASSERT_EQ(1u, pipe->mCornerTextures.size());
    EXPECT_EQ("/Tovik/Textures/pipe_elbow_90", pipe->mCornerTextures.begin()->second);
    EXPECT_EQ("/Tovik/Textures/pipes_texture.png", pipe->mStraightTexture);
    EXPECT_TRUE(pipe->mTubeTexture.isNull());
}

// Neither addShape nor _initFinished is called, so setting the path must build the outline and its
// world copy by itself. Two points with a vertex on each side give 4 corners.
TEST(PipeTest, ADefinitionWithoutShapesGetsTheOutline) {
    Pipe pipe(Vector2(0, 0), 0.0f, Vector2(1, 1));
    pipe.setProperties(props({{"PathPoints", "0 0,4 0"}}));
    ASSERT_EQ(1u, pipe.mLocalShapes.size());
    EXPECT_EQ(4u, pipe.mLocalShapes[0].size());
    EXPECT_EQ(pipe.mLocalShapes.size(), pipe.mWorldShapes.size());
}

// Without collision the pipe is still drawn but nothing is left to hit,
// not even after an explosion trims it.
TEST(PipeTest, GenerateCollisionZeroKeepsTheSpritesAndNoShape) {
    auto pipe = makePipe({{"GenerateCollision", "0"}}, "0 0,4 0,4 3");
    EXPECT_FALSE(pipe->mGenerateCollision);
    EXPECT_TRUE(pipe->mLocalShapes.empty());
    EXPECT_TRUE(pipe->mWorldShapes.empty());
    EXPECT_EQ(2u, pipe->mForegroundSprites.size());
    // At length 7 there are two blasts, so after 0.1 s the first has gone off and the pipe has
    // been trimmed but is not yet used up. That trim must not bring an outline back.
    pipe->explode(Vector2(0, 0));
    pipe->update(0.1f);
    EXPECT_TRUE(pipe->mLocalShapes.empty());
    auto solid = makePipe({{"GenerateCollision", "2"}}, "0 0,4 0");
    EXPECT_FALSE(solid->mGenerateCollision) << "only 1 turns it on";
}

// The straight sprites still exist under their names and are just made invisible, because the
// repeated texture is drawn in their place. Elbows do not repeat and stay visible.
TEST(PipeTest, ARepeatStepHidesTheStraightPieces) {
    auto pipe = makePipe({{"SegmentedSprite_StraightRepeatStep", "2"}, {"SegmentedCorners", kCorners}},
                         "0 0,4 0,4 3");
    EXPECT_FALSE(spriteNamed(*pipe, "PipeSprite1")->mVisible);
    EXPECT_FALSE(spriteNamed(*pipe, "PipeSprite2")->mVisible);
    EXPECT_TRUE(spriteNamed(*pipe, "ElbowSprite2")->mVisible);
}

// The pieces are turned so that they never show upside down on screen.
TEST(PipeGeometryTest, PiecesAreNeverUpsideDown) {
    const float pi = 3.14159265f;
    const struct {
        const char* name;
        Vector2 to;
        float worldAngle;
        float angle;
    } cases[] = {
        {"right", Vector2(1, 0), 0.0f, pi},
        {"left", Vector2(-1, 0), 0.0f, pi},
        {"up", Vector2(0, 1), 0.0f, pi * 1.5f},
        {"down", Vector2(0, -1), 0.0f, pi * 1.5f},
        {"right, pipe turned over", Vector2(1, 0), pi, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipeGeometry::SegmentedStyle style;
        style.worldAngle = c.worldAngle;
        const auto placed = PipeGeometry::segmentedSprites({Vector2(0, 0), c.to}, style);
        ASSERT_EQ(1u, placed.size());
        // Brings the piece's angle on screen, less a quarter turn, into 0 to 2 pi; the added 4 pi
        // keeps fmod's argument above 0. A piece running right has pi - pi / 2 = pi / 2, inside
        // the allowed half turn from pi / 4 to 5 pi / 4. With the pipe turned over, 0 + pi - pi /
        // 2 gives the same.
        const float w = std::fmod(placed[0].angle + c.worldAngle - pi * 0.5f + 4.0f * pi, 2.0f * pi);
        EXPECT_GE(w, pi * 0.25f - 1e-4f);
        EXPECT_LE(w, pi * 1.25f + 1e-4f);
        // Sine and cosine are compared instead of the angles, so that a difference of a full turn
        // does not count.
        EXPECT_NEAR(std::cos(c.angle), std::cos(placed[0].angle), 1e-4f);
        EXPECT_NEAR(std::sin(c.angle), std::sin(placed[0].angle), 1e-4f);
    }
}

TEST(PipeGeometryTest, EndCapsAndShortEndsAndMirroredElbows) {
    PipeGeometry::SegmentedStyle style;
    style.corners = {{90.0f, "/e90"}, {180.0f, "/cap"}};
    // The first piece is 1 long and must become 2. It grows away from the bend, so it runs from x
    // = -1 to 1 with its middle at (0, 0), and the joint at (1, 0) stays closed. The second piece,
    // 3 long, needs no stretching.
    style.endSegmentMinLength = 2.0f;
    // Turning right (clockwise) mirrors the elbow; the short first piece is stretched back.
    auto placed = PipeGeometry::segmentedSprites({Vector2(0, 0), Vector2(1, 0), Vector2(1, -3)}, style);
    ASSERT_EQ(3u, placed.size());
    expectPipeNear(Vector2(0, 0), placed[0].position);
    expectPipeNear(Vector2(2, 1.8f), placed[0].scale);
    // The straight pieces come first in the result, then the corner sprites. The extension is
    // added to the name here.
    EXPECT_EQ("ElbowSprite2", placed[2].name);
    EXPECT_EQ("/e90.png", placed[2].texture);
    EXPECT_LT(placed[2].scale.X, 0.0f);
    // With caps on, the two ends take the 180 entry. The start cap is the first sprite after the
    // two pieces, so it has index 2, where the elbow was before.
    style.addEndCaps = true;
    placed = PipeGeometry::segmentedSprites({Vector2(0, 0), Vector2(1, 0), Vector2(1, -3)}, style);
    ASSERT_EQ(5u, placed.size()) << "two pieces and a cap at every point";
    EXPECT_EQ("/cap.png", placed[2].texture);
    // At the stretched start.
    expectPipeNear(Vector2(-1, 0), placed[2].position);
}

}  // namespace

// The pipe and the level editor read "PathPoints" through one parser: every
// entry that is no finite point is left out, in order, and named.
TEST(PipeTest, PathPointsKeepOnlyFinitePointsInOrder) {
    struct Case {
        const char* text;
        std::vector<Vector2> points;
        std::vector<std::string> skipped;
    } cases[] = {
        {"0 0,4 0,4 2.5", {Vector2(0, 0), Vector2(4, 0), Vector2(4, 2.5f)}, {}},
        {"", {}, {}},
        {"1 1,nan 2,3 inf,oops,5", {Vector2(1, 1)}, {"nan 2", "3 inf", "oops", "5"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> skipped;
        const std::vector<Vector2> points = Pipe::parsePathPoints(c.text, &skipped);
        // An ASSERT, because the loop below indexes both lists by the same count.
        ASSERT_EQ(c.points.size(), points.size()) << c.text;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(c.points[i].X, points[i].X) << c.text;
            EXPECT_EQ(c.points[i].Y, points[i].Y) << c.text;
        }
        EXPECT_EQ(c.skipped, skipped) << c.text;
    }
}
