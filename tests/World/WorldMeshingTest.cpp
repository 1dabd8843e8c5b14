#include "WorldTestSupport.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatchVertex.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/Texture.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

using namespace Tovik;
using namespace WorldTest;
using Quendal::PositionTwoTextureColorVert;
using Quendal::Vector2;
typedef std::vector<PositionTwoTextureColorVert> Verts;

namespace {

const float kCellSize = 0.8f;
const float kHalf = kCellSize * 0.5f;

// A fill texture that sits in part of its UV square, as atlas images do.
class AtlasTexture : public Quendal::Texture {
public:
    AtlasTexture(const Vector2& minUV, const Vector2& maxUV)
        : Texture("atlas", Quendal::TT_PROGRAMMATIC_TEXTURE2D, Quendal::TextureSettings()) {
        mMinUV = minUV;
        mMaxUV = maxUV;
    }
};

struct Quad {
    float left, top, right, bottom;
};

bool samePoint(const PositionTwoTextureColorVert& a, const PositionTwoTextureColorVert& b) {
    return a.x == b.x && a.y == b.y;
}

// Splits a fill strip into its leading quads (six vertices: top-left twice,
// bottom-left, top-right, bottom-right twice) and the smoothing triangles
// after them (five vertices: a twice, b, c twice). False when the rest is not
// made of triangles.
bool decodeFill(const Verts& fill, std::vector<Quad>& quads, size_t& triangles) {
    size_t i = 0;
    for (; i + 6 <= fill.size(); i += 6) {
        const PositionTwoTextureColorVert* v = &fill[i];
        const bool quad = samePoint(v[0], v[1]) && samePoint(v[4], v[5]) && v[0].x == v[2].x && v[3].x == v[4].x &&
                          v[0].y == v[3].y && v[2].y == v[4].y && v[3].x > v[0].x && v[0].y > v[2].y;
        if (!quad) break;
        quads.push_back(Quad{v[0].x, v[0].y, v[4].x, v[4].y});
    }
    triangles = 0;
    for (; i + 5 <= fill.size(); i += 5, ++triangles) {
        if (!samePoint(fill[i], fill[i + 1]) || !samePoint(fill[i + 3], fill[i + 4])) return false;
    }
    return i == fill.size();
}

class WorldMeshingTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        Quendal::GraphicsGL::getState() = Quendal::GraphicsGL::State();
        Quendal::GraphicsGL::setViewport(0, 0, TestSupport::GLTestContext::get().width(),
                                         TestSupport::GLTestContext::get().height());
        Quendal::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
    }

    void TearDown() override { Quendal::ScreenCoord::sScreenSize = Vector2(); }

    // A level of empty cells; the tests paint materials and masks by hand.
    std::unique_ptr<World> emptyWorld(int columns, int rows) {
        const std::vector<std::string> picture(size_t(rows), std::string(size_t(columns), '0'));
        std::unique_ptr<World> world(new World(kCellSize, 100));
        DoneCounter done;
        world->loadLevel(writeLevel(picture), done.callback());
        EXPECT_EQ(done.calls, 1);
        return world;
    }

    std::unique_ptr<World> originalLevel(const std::string& name) {
        std::unique_ptr<World> world(new World(kCellSize, 90));
        DoneCounter done;
        world->loadLevel("/Tovik/Levels/" + name + ".png", done.callback());
        EXPECT_EQ(done.calls, 1) << name;
        return world;
    }

    static World::MaterialInfo& cell(World& world, int x, int y) {
        return world.mMaterialGrid->mData[x + y * world.mMaterialGrid->mWidth];
    }

    // Cells x0..x1, y0..y1 of a material with all three masks given.
    static void paint(World& world, int x0, int y0, int x1, int y1, int material, int mask = 0) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                World::MaterialInfo& info = cell(world, x, y);
                info.mMaterial = uint8_t(material);
                info.mSmoothEdges = info.mOutlineEdges = info.mCollisionEdges = uint8_t(mask);
            }
        }
    }

    static Vector2 cornerOf(World& world, int x, int y, float cx, float cy) {
        return world.mGrid->getCellPos(GridCell(x, y)) + Vector2(cx * kHalf, cy * kHalf);
    }

    static void expectPoints(World& world, const std::vector<Vector2>& expected) {
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(world.mMeshScratchIndices[i].X, expected[i].X, 1e-4f) << "point " << i;
            EXPECT_NEAR(world.mMeshScratchIndices[i].Y, expected[i].Y, 1e-4f) << "point " << i;
        }
    }

    static void mesh(World& world, int material, Verts& fill, Verts& edge, GridCell block = GridCell(0, 0)) {
        fill.clear();
        edge.clear();
        world.createPolygonsForGrid(fill, edge, block, TK::MaterialType(material));
    }
};

TEST_F(WorldMeshingTest, GreedyQuadsCoverTheCellsWithFewRectangles) {
    std::unique_ptr<World> world = emptyWorld(40, 40);
    World& w = *world;
    const Vector2 o = w.mGrid->mOrigin;
    Verts fill, edge;

    // A whole block of one material is one quad.
    paint(w, 0, 0, 31, 31, TK::MT_Rock);
    mesh(w, TK::MT_Rock, fill, edge);
    std::vector<Quad> quads;
    size_t triangles = 0;
    ASSERT_TRUE(decodeFill(fill, quads, triangles));
    ASSERT_EQ(fill.size(), 6u);
    EXPECT_FLOAT_EQ(quads[0].left, o.X);
    EXPECT_FLOAT_EQ(quads[0].top, o.Y);
    EXPECT_NEAR(quads[0].right, o.X + 32 * kCellSize, 1e-4f);
    EXPECT_NEAR(quads[0].bottom, o.Y - 32 * kCellSize, 1e-4f);
    EXPECT_TRUE(edge.empty());

    // An L: the first rectangle grows right and down in turn to 4 x 2, the
    // second fills the foot.
    paint(w, 0, 0, 39, 39, TK::MT_Empty);
    paint(w, 0, 0, 3, 1, TK::MT_Dirt);
    paint(w, 0, 2, 1, 3, TK::MT_Dirt);
    mesh(w, TK::MT_Dirt, fill, edge);
    quads.clear();
    ASSERT_TRUE(decodeFill(fill, quads, triangles));
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(triangles, 0u);
    EXPECT_NEAR(quads[0].right - quads[0].left, 4 * kCellSize, 1e-4f);
    EXPECT_NEAR(quads[0].top - quads[0].bottom, 2 * kCellSize, 1e-4f);
    EXPECT_NEAR(quads[1].right - quads[1].left, 2 * kCellSize, 1e-4f);
    EXPECT_NEAR(quads[1].top, o.Y - 2 * kCellSize, 1e-4f);

    // A block's quads stop at the block's edge.
    paint(w, 0, 0, 39, 39, TK::MT_Ice);
    mesh(w, TK::MT_Ice, fill, edge, GridCell(1, 0));
    quads.clear();
    ASSERT_TRUE(decodeFill(fill, quads, triangles));
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].left, o.X + 32 * kCellSize, 1e-4f);
    EXPECT_NEAR(quads[0].bottom, o.Y - 32 * kCellSize, 1e-4f);
}

TEST_F(WorldMeshingTest, FlatTopGivesTwoOutlinePointsAndASixVertexBand) {
    std::unique_ptr<World> world = emptyWorld(20, 14);
    World& w = *world;
    paint(w, 0, 10, 19, 13, TK::MT_Dirt);
    paint(w, 0, 10, 19, 10, TK::MT_Dirt, World::D_TOP);
    Verts fill, edge;
    mesh(w, TK::MT_Dirt, fill, edge);

    EXPECT_EQ(fill.size(), 6u);
    ASSERT_EQ(edge.size(), 6u);
    const Vector2 a = cornerOf(w, 0, 10, -1, 1), b = cornerOf(w, 19, 10, 1, 1);
    expectPoints(w, {a, b});
    // Half the dirt outline width above and below the line.
    const float half = 0.9f * 0.5f;
    const Vector2 expected[6] = {a + Vector2(0, half), a + Vector2(0, half), a - Vector2(0, half),
                                 b + Vector2(0, half), b - Vector2(0, half), b - Vector2(0, half)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(edge[size_t(i)].x, expected[i].X, 1e-4f) << i;
        EXPECT_NEAR(edge[size_t(i)].y, expected[i].Y, 1e-4f) << i;
        EXPECT_EQ(edge[size_t(i)].u1, 0.5f);
        EXPECT_EQ(edge[size_t(i)].v1, 0.5f);
        EXPECT_EQ(edge[size_t(i)].r, 140);
    }
}

TEST_F(WorldMeshingTest, OneCellStepUpMakesOneSmoothingTriangle) {
    std::unique_ptr<World> world = emptyWorld(20, 14);
    World& w = *world;
    paint(w, 0, 10, 19, 13, TK::MT_Dirt);
    paint(w, 10, 9, 19, 9, TK::MT_Dirt);
    paint(w, 0, 10, 9, 10, TK::MT_Dirt, World::D_TOP);
    paint(w, 10, 9, 19, 9, TK::MT_Dirt, World::D_TOP);
    cell(w, 10, 9).mSmoothEdges = World::D_TOP | World::D_LEFT;
    Verts fill, edge;
    mesh(w, TK::MT_Dirt, fill, edge);

    std::vector<Quad> quads;
    size_t triangles = 0;
    ASSERT_TRUE(decodeFill(fill, quads, triangles));
    EXPECT_EQ(quads.size(), 2u);
    ASSERT_EQ(triangles, 1u);
    // The run behind the step reaches back span - 1 = 4 cells; the step
    // itself is one cell, so the slope runs from (5, 10) to the corner of
    // (10, 9) around the midpoint of the step's two cells.
    const Vector2 s = cornerOf(w, 5, 10, -1, 1), e = cornerOf(w, 10, 9, -1, 1);
    const Vector2 m = (w.mGrid->getCellPos(GridCell(9, 10)) + w.mGrid->getCellPos(GridCell(10, 9))) * 0.5f;
    const Vector2 expected[5] = {s, s, e, m, m};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(fill[12 + size_t(i)].x, expected[i].X, 1e-4f) << i;
        EXPECT_NEAR(fill[12 + size_t(i)].y, expected[i].Y, 1e-4f) << i;
    }
    expectPoints(w, {cornerOf(w, 0, 10, -1, 1), s, e, cornerOf(w, 19, 9, 1, 1)});
    EXPECT_EQ(edge.size(), 2u * 4u + 2u);
}

TEST_F(WorldMeshingTest, OnlyDirtOutlinesRunOnIntoTheNextMaterial) {
    struct Case {
        const char* name;
        int material;
        int blocker;
        bool collision;  // the collision walk instead of the mesh
        int lastX;       // the cell whose top-right corner ends the outline
    };
    const Case cases[] = {
        {"dirt into rock", TK::MT_Dirt, TK::MT_Rock, false, 10},
        {"ice into rock", TK::MT_Ice, TK::MT_Rock, false, 9},
        {"collision walk into algae", TK::MT_Dirt, TK::MT_Algae, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<World> world = emptyWorld(20, 14);
        World& w = *world;
        paint(w, 0, 10, 9, 13, c.material);
        paint(w, 0, 10, 9, 10, c.material, World::D_TOP);
        paint(w, 10, 10, 19, 13, c.blocker);
        Verts fill, edge;
        if (c.collision) {
            w._processSmoothingStrips(GridCell(0, 0), GridCell(19, 13), TK::MT_Dirt, World::ConsiderSameAll(),
                                      World::ETF_COLLISION, fill, edge, World::SO_COLLISION, -1);
            EXPECT_TRUE(edge.empty());
            // Every cell of the top row now holds a piece of the line.
            EXPECT_EQ(cell(w, 4, 10).mCollisionStatus, World::CS_EDGE);
            EXPECT_NEAR(cell(w, 4, 10).mSegmentStart.Y, cornerOf(w, 0, 10, -1, 1).Y, 1e-4f);
        } else {
            mesh(w, c.material, fill, edge);
            EXPECT_EQ(edge.size(), 6u);
        }
        expectPoints(w, {cornerOf(w, 0, 10, -1, 1), cornerOf(w, c.lastX, 10, 1, 1)});
    }
}

TEST_F(WorldMeshingTest, IslandIsOneClosedOutlineThroughItsCorners) {
    std::unique_ptr<World> world = emptyWorld(20, 14);
    World& w = *world;
    // A 4 x 4 rock island with its outline masks: corners 9, 3, 6, 12.
    paint(w, 5, 5, 8, 8, TK::MT_Rock);
    paint(w, 6, 5, 7, 5, TK::MT_Rock, World::D_TOP);
    paint(w, 8, 6, 8, 7, TK::MT_Rock, World::D_RIGHT);
    paint(w, 6, 8, 7, 8, TK::MT_Rock, World::D_BOTTOM);
    paint(w, 5, 6, 5, 7, TK::MT_Rock, World::D_LEFT);
    paint(w, 5, 5, 5, 5, TK::MT_Rock, 9);
    paint(w, 8, 5, 8, 5, TK::MT_Rock, 3);
    paint(w, 8, 8, 8, 8, TK::MT_Rock, 6);
    paint(w, 5, 8, 5, 8, TK::MT_Rock, 12);
    Verts fill, edge;
    w._processSmoothingStrips(GridCell(0, 0), GridCell(19, 13), TK::MT_Rock, World::ConsiderSameRockOutline(),
                              World::ETF_OUTLINE, fill, edge, World::SO_OUTLINE, -1);

    // The walk comes back to its start, so the outline closes on itself; the
    // start corner met again on the way round is dropped as a duplicate.
    const Vector2 tl = cornerOf(w, 5, 5, -1, 1), tr = cornerOf(w, 8, 5, 1, 1);
    const Vector2 br = cornerOf(w, 8, 8, 1, -1), bl = cornerOf(w, 5, 8, -1, -1);
    expectPoints(w, {tl, tr, br, bl, tl});
    EXPECT_EQ(edge.size(), 2u * 5u + 2u);
    EXPECT_TRUE(fill.empty());
}

TEST_F(WorldMeshingTest, VerticesCarryFillAndRockCoordinatesInTheMaterialsOrder) {
    std::unique_ptr<World> world = emptyWorld(20, 14);
    World& w = *world;
    ASSERT_TRUE(w.mRockTarget);
    EXPECT_EQ(w.mRockTarget->width_, 128u);  // 4 x 20 cells, to a power of two
    EXPECT_EQ(w.mRockTarget->height_, 64u);  // 4 x 14
    const Vector2 o = w.mGrid->mOrigin;

    // The fill coordinate at a point, with a fill texture occupying [min, max]
    // of its UV square (without one, the whole square), and the rock one.
    auto fillAt = [&](const Vector2& p, const Vector2& mn, const Vector2& mx) {
        return Vector2(mn.X + (mx.X - mn.X) * (p.X - o.X) * w.mFillTexScaleX,
                       mn.Y + (mx.Y - mn.Y) * (p.Y - o.Y) * w.mFillTexScaleY);
    };
    auto rockAt = [&](const Vector2& p, int m) {
        const float a = w.mRockTexAngle[m];
        const Vector2 q(p.X * std::cos(a) - p.Y * std::sin(a), p.X * std::sin(a) + p.Y * std::cos(a));
        return Vector2(w.mRockTexOffset[m].X / 128.0f + (q.X - o.X) / w.mGrid->mWidth,
                       w.mRockTexOffset[m].Y / 64.0f + (o.Y - q.Y) / w.mGrid->mHeight + 1.0f);
    };
    const Vector2 atlasMin(0.25f, 0.5f), atlasMax(0.75f, 1.0f);
    w.mFillTextures.clear();
    w.mFillTextures.push_back(Quendal::SharedPtr<Quendal::Texture>(new AtlasTexture(atlasMin, atlasMax)));

    // Dirt has its fill texture; ice has none (one entry in the list), so it
    // maps the level onto the whole square instead of reading past the list.
    struct Case {
        int material;
        bool rockFirst;
        Vector2 fillMin, fillMax;
    };
    const Case cases[] = {{TK::MT_Dirt, true, atlasMin, atlasMax}, {TK::MT_Ice, false, Vector2(0, 0), Vector2(1, 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        paint(w, 0, 0, 19, 13, TK::MT_Empty);
        paint(w, 3, 4, 6, 6, c.material);
        Verts fill, edge;
        mesh(w, c.material, fill, edge);
        ASSERT_EQ(fill.size(), 6u);
        const Vector2 p(fill[2].x, fill[2].y);  // bottom-left
        const Vector2 f = fillAt(p, c.fillMin, c.fillMax), r = rockAt(p, c.material);
        const Vector2 first = c.rockFirst ? r : f, second = c.rockFirst ? f : r;
        EXPECT_NEAR(fill[2].u0, first.X, 1e-5f);
        EXPECT_NEAR(fill[2].v0, first.Y, 1e-5f);
        EXPECT_NEAR(fill[2].u1, second.X, 1e-5f);
        EXPECT_NEAR(fill[2].v1, second.Y, 1e-5f);
        const Quendal::Color& colour = w.mMaterialColors[c.material];
        EXPECT_EQ(Quendal::Color(fill[2].r, fill[2].g, fill[2].b, fill[2].a), colour);
    }
}

TEST_F(WorldMeshingTest, AStripStopsAtTheEndOfItsScratchArrays) {
    std::unique_ptr<World> world = emptyWorld(20, 14);
    World& w = *world;
    paint(w, 0, 10, 19, 13, TK::MT_Dirt);
    paint(w, 0, 10, 19, 10, TK::MT_Dirt, World::D_TOP);
    const int size = w.mMeshScratchSize;
    w.mMeshScratchSize = 8;
    Verts fill, edge;
    mesh(w, TK::MT_Dirt, fill, edge);
    w.mMeshScratchSize = size;
    // The row of 20 is cut into walks of at most 8 cells: 0-7, 8-15 and
    // 16-19, the last reaching back one cell past its start.
    EXPECT_EQ(edge.size(), 3u * 6u);
    expectPoints(w, {cornerOf(w, 15, 10, -1, 1), cornerOf(w, 19, 10, 1, 1)});
}

// The fill and outline of every block and material of a level, as the
// buffers were told by the last rebuild.
std::map<std::pair<int, int>, std::pair<int, int>> blockCounts(World& w) {
    std::map<std::pair<int, int>, std::pair<int, int>> counts;
    const int blocks = w.mFillVBOs->mWidth * w.mFillVBOs->mHeight;
    for (int b = 0; b < blocks; ++b) {
        for (int m = 1; m <= 3; ++m) {
            counts[{b, m}] = {w.mFillVBOs->mData[b][m].mVertexCount, w.mEdgeVBOs->mData[b][m].mVertexCount};
        }
    }
    return counts;
}

TEST_F(WorldMeshingTest, OriginalLevelsMeshEveryBlockConsistently) {
    for (const char* name : {"sandbox", "fluids_and_ice", "goal_basin"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<World> world = originalLevel(name);
        World& w = *world;
        ASSERT_TRUE(w.mGrid != nullptr);
        const int columns = w.mGrid->mColumns, rows = w.mGrid->mRows;
        const auto counts = blockCounts(w);
        int edgeCells = 0, meshedMaterials = 0;
        for (int by = 0; by < w.mVisBlockGrid->mRows; ++by) {
            for (int bx = 0; bx < w.mVisBlockGrid->mColumns; ++bx) {
                const int b = bx + by * w.mVisBlockGrid->mColumns;
                for (int m = 1; m <= 3; ++m) {
                    SCOPED_TRACE(testing::Message() << "block " << bx << "," << by << " material " << m);
                    // Meshing again gives what the rebuild uploaded.
                    Verts fill, edge;
                    mesh(w, m, fill, edge, GridCell(bx, by));
                    EXPECT_EQ(int(fill.size()), counts.at({b, m}).first);
                    EXPECT_EQ(int(edge.size()), counts.at({b, m}).second);
                    EXPECT_LE(fill.size(), size_t(TK::MATERIAL_FILL_MAX_VERTS));
                    EXPECT_LE(edge.size(), size_t(TK::MATERIAL_EDGE_MAX_VERTS));
                    // The quads cover exactly the block's cells of m.
                    std::vector<Quad> quads;
                    size_t triangles = 0;
                    ASSERT_TRUE(decodeFill(fill, quads, triangles));
                    int cells = 0;
                    for (int y = by * 32; y < std::min(rows, by * 32 + 32); ++y) {
                        for (int x = bx * 32; x < std::min(columns, bx * 32 + 32); ++x) {
                            const Vector2 c = w.mGrid->getCellPos(GridCell(x, y));
                            int covering = 0;
                            for (const Quad& q : quads) {
                                covering += c.X > q.left && c.X < q.right && c.Y < q.top && c.Y > q.bottom;
                            }
                            const bool isM = cell(w, x, y).mMaterial == m;
                            cells += isM;
                            EXPECT_EQ(covering, isM ? 1 : 0) << x << "," << y;
                            if (m == 1) edgeCells += cell(w, x, y).mCollisionStatus == World::CS_EDGE;
                        }
                    }
                    float area = 0.0f;
                    for (const Quad& q : quads) area += (q.right - q.left) * (q.top - q.bottom);
                    EXPECT_NEAR(area, float(cells) * kCellSize * kCellSize, 1e-2f);
                    if (cells > 0) ++meshedMaterials;
                    // A band of np points has 2 np + 2 vertices, np >= 2.
                    if (!edge.empty()) {
                        EXPECT_GE(edge.size(), 6u);
                    }
                }
            }
        }
        EXPECT_GT(meshedMaterials, 0);
        // The collision walk gave the terrain's edge cells their segments,
        // each passing near its cell.
        EXPECT_GT(edgeCells, 0);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                const World::MaterialInfo& info = cell(w, x, y);
                if (info.mCollisionStatus != World::CS_EDGE) continue;
                const Vector2 c = w.mGrid->getCellPos(GridCell(x, y));
                const Vector2 d = info.mSegmentEnd - info.mSegmentStart;
                const float t = std::clamp((c - info.mSegmentStart).dot(d) / std::max(d.dot(d), 1e-6f), 0.0f, 1.0f);
                EXPECT_LT((info.mSegmentStart + d * t - c).length(), 2.0f * kCellSize) << x << "," << y;
            }
        }
    }
}

TEST_F(WorldMeshingTest, DigRebuildsOnlyTheBlocksItTouchedAndAgreesWithAFullRebuild) {
    std::unique_ptr<World> flagged = originalLevel("sandbox");
    std::unique_ptr<World> full = originalLevel("sandbox");
    const auto before = blockCounts(*flagged);
    const int blockColumns = flagged->mVisBlockGrid->mColumns;
    const int blocks = blockColumns * flagged->mVisBlockGrid->mRows;
    for (int b = 0; b < blocks; ++b) flagged->mVisBlockRedraw->mData[b] = 0;

    // A cut through the dirt of the left half, well inside block (0, 0)'s
    // neighbourhood, then the same cut in the other world.
    const Vector2 a = flagged->mGrid->getCellPos(GridCell(10, 22));
    const Vector2 b = flagged->mGrid->getCellPos(GridCell(18, 26));
    const std::vector<int> dirt = {TK::MT_Dirt};
    flagged->_clearMaterialInCapsule(a, b, 3.0f, dirt, false, false);
    full->_clearMaterialInCapsule(a, b, 3.0f, dirt, false, false);
    std::set<int> rebuilt;
    for (int i = 0; i < blocks; ++i) {
        if (flagged->mVisBlockRedraw->mData[i] != 0) rebuilt.insert(i);
    }
    ASSERT_FALSE(rebuilt.empty());
    EXPECT_LT(rebuilt.size(), size_t(blocks));

    flagged->createPolygonsForGrid();
    full->rebuildPolygonsForGrid();

    const auto after = blockCounts(*flagged);
    EXPECT_EQ(after, blockCounts(*full));
    bool dugBlockChanged = false;
    for (const auto& entry : after) {
        const int block = entry.first.first;
        if (rebuilt.count(block) == 0) {
            EXPECT_EQ(entry.second, before.at(entry.first)) << "untouched block " << block;
        } else if (entry.first.second == TK::MT_Dirt && entry.second != before.at(entry.first)) {
            dugBlockChanged = true;
        }
    }
    EXPECT_TRUE(dugBlockChanged);
}

}  // namespace
