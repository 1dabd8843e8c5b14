#include "WorldDiggingSupport.h"

#include "Graphics/Textures/Texture.h"

using namespace DigTest;
using Quendal::Vector2;

namespace {

class WorldEdgesTest : public DigGLTest {};

TEST_F(WorldEdgesTest, NeighbourBitsAndRemovablePatterns) {
    std::unique_ptr<World> world = makeWorld({"..."});
    EXPECT_EQ(world->mNeighborBits, (std::vector<int>{1, 2, 4, 8, 0, 16, 32, 64, 128}));
    EXPECT_EQ(world->mRemovablePatterns.size(), 65u);
    // Upper-left and lower-right only: a diagonal bridge, removed; a full
    // neighbourhood and a straight wall stay.
    EXPECT_EQ(world->mRemovablePatterns.count(1 + 128), 1u);
    EXPECT_EQ(world->mRemovablePatterns.count(255), 0u);
    EXPECT_EQ(world->mRemovablePatterns.count(1 + 2 + 4 + 8 + 16), 0u);
    EXPECT_EQ(world->mRemovablePatterns.count(0), 1u);

    // A second call (a world built again) must not list the bits twice.
    world->_initLookupTables();
    EXPECT_EQ(world->mNeighborBits.size(), 9u);
}

// The forward walk runs clockwise around solid terrain on screen: along a
// top side to the right, down a right side, along a bottom to the left, up a
// left side; the backward walk the other way.
TEST_F(WorldEdgesTest, EdgeWalkFollowsTheOutlineClockwise) {
    std::unique_ptr<World> world = makeWorld({"..."});
    struct Case {
        int mask;
        int forward, backward;
        Vector2 start, end;
        int runBefore, runAfter;
    } cases[] = {
        {World::D_TOP, World::D_RIGHT, World::D_LEFT, Vector2(-1, 1), Vector2(1, 1), 8, 1},
        {World::D_RIGHT, World::D_BOTTOM, World::D_TOP, Vector2(1, 1), Vector2(1, -1), 1, 2},
        {World::D_BOTTOM, World::D_LEFT, World::D_RIGHT, Vector2(1, -1), Vector2(-1, -1), 2, 4},
        {World::D_LEFT, World::D_TOP, World::D_BOTTOM, Vector2(-1, -1), Vector2(-1, 1), 4, 8},
        // Corners leave by the side after their two exposed sides.
        {3, World::D_BOTTOM, World::D_LEFT, Vector2(1, 1), Vector2(1, 1), 1, -1},
        {12, World::D_TOP, World::D_RIGHT, Vector2(-1, -1), Vector2(-1, -1), 4, -1},
        // A tip turns back the way it came.
        {7, World::D_LEFT, World::D_LEFT, Vector2(1, -1), Vector2(1, 1), 2, -1},
        {0, 1, 1, Vector2(1, 1), Vector2(1, 1), -1, -1},
        {15, 1, 1, Vector2(1, 1), Vector2(1, 1), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const World::EdgeWalkInfo& info = world->mEdgeLookup[c.mask];
        EXPECT_EQ(info.walkDir[0], c.forward);
        EXPECT_EQ(info.walkDir[1], c.backward);
        EXPECT_EQ(info.turnSense[0], 0);
        EXPECT_EQ(info.turnSense[1], 1);
        EXPECT_EQ(info.cornerStart, c.start);
        EXPECT_EQ(info.cornerEnd, c.end);
        EXPECT_EQ(info.runSide[0], c.runBefore);
        EXPECT_EQ(info.runSide[1], c.runAfter);
    }
}

TEST_F(WorldEdgesTest, StripEndSides) {
    struct Case {
        int mask, pass, side;
    } cases[] = {
        {1, 0, 1}, {3, 0, 2}, {3, 1, 1}, {6, 0, 4}, {6, 1, 2}, {9, 1, 8}, {12, 0, 8},
        {12, 1, 4}, {14, 0, 8}, {14, 1, 2}, {15, 0, 0}, {15, 1, 0}, {0, 0, 0}, {16, 1, 0}, {-1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " pass " << c.pass);
        EXPECT_EQ(World::_stripEndSide(c.mask, c.pass), c.side);
    }
}

TEST_F(WorldEdgesTest, MaterialDrawingConstants) {
    std::unique_ptr<World> world = makeWorld({"..."});
    const int spans[7] = {0, 5, 1, 1, 1, 1, 2};
    for (int m = 0; m < 7; ++m) EXPECT_EQ(world->mSmoothingSpan[m], spans[m]) << m;
    EXPECT_FLOAT_EQ(world->mOutlineWidth[1], 0.9f);
    EXPECT_FLOAT_EQ(world->mOutlineWidth[2], 0.85f);
    EXPECT_EQ(world->mRockTexOffset[1], Vector2(-7.2f, 6.0f));
    EXPECT_EQ(world->mRockTexOffset[2], Vector2(12.0f, -8.0f));
    EXPECT_NEAR(world->mRockTexAngle[1], 0.5f * 0.0174533f, 1e-6f);
    EXPECT_NEAR(world->mRockTexAngle[2], -0.9f * 0.0174533f, 1e-6f);
    EXPECT_EQ(world->mMaterialColors[0], Quendal::Color::White);
    EXPECT_EQ(world->mMaterialColors[1], Quendal::Color(140, 140, 140, 255));
    EXPECT_EQ(world->mMaterialColors[2], Quendal::Color(200, 200, 200, 255));
    EXPECT_EQ(world->mMaterialColors[3], Quendal::Color::White);
    EXPECT_TRUE(world->mOutlineTextures[0].isNull());
    for (int m = 1; m < 4; ++m) EXPECT_FALSE(world->mOutlineTextures[m].isNull()) << m;
}

TEST_F(WorldEdgesTest, StripMembership) {
    EXPECT_TRUE(World::ConsiderSameDefault::belongs(2, 2));
    EXPECT_FALSE(World::ConsiderSameDefault::belongs(1, 2));
    EXPECT_TRUE(World::ConsiderSameRockOutline::belongs(1, 3));
    EXPECT_FALSE(World::ConsiderSameRockOutline::belongs(2, 3));
    // The collision walk (strip material 1) takes every solid material but
    // algae.
    for (int m = 0; m <= 6; ++m) {
        const bool expected = m == 1 || m == 2 || m == 3 || m == 5 || m == 6;
        EXPECT_EQ(World::ConsiderSameAll::belongs(m, 1), expected) << m;
    }
}

// The masks of the middle cell of a 3 x 3 neighbourhood, through the same
// per-material choice of policies the collision pass makes.
struct MaskCase {
    const char* what;
    std::vector<std::string> rows;
    int smooth, outline, collision;
};

TEST_F(WorldEdgesTest, EdgeMasksPerMaterialAndNeighbour) {
    const MaskCase cases[] = {
        {"dirt: rock above, empty right, coal below, algae left", {".r.", "ad.", ".c."}, 14, 14, 10},
        {"rock: dirt above, empty below", {".d.", "rrr", "..."}, 5, 5, 4},
        {"rock: ice above, empty below", {".i.", "rrr", "..."}, 5, 4, 4},
        {"ice beside material 6", {"iii", "iiy", "iii"}, 0, 0, 0},
        {"dirt beside material 6", {"ddd", "ddy", "ddd"}, 0, 0, 0},
        {"coal beside dirt", {"ccc", "ccd", "ccc"}, 2, 2, 0},
        {"algae outlines towards empty only", {"ddd", "da.", "ddd"}, 0, 2, 0},
        {"empty cell", {"ddd", "d.d", "ddd"}, 0, 0, 0},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<World> world = makeWorld(c.rows);
        world->_setEdgeMasks(GridCell(1, 1));
        const World::MaterialInfo& info = cellAt(*world, 1, 1);
        EXPECT_EQ(info.mSmoothEdges, c.smooth);
        EXPECT_EQ(info.mOutlineEdges, c.outline);
        EXPECT_EQ(info.mCollisionEdges, c.collision);
    }
}

TEST_F(WorldEdgesTest, SidesAtTheGridBorderAreNeverExposed) {
    std::unique_ptr<World> world = makeWorld({"d.d", "...", "d.d"});
    uint8_t smooth = 0, outline = 0, collision = 0;
    for (GridCell cell : {GridCell(0, 0), GridCell(2, 0), GridCell(0, 2), GridCell(2, 2)}) {
        world->_getGridEdgeValue(cell, TK::MT_Dirt, 3, 3, World::ConsiderEdgeDirt(), World::ConsiderEdgeCollision(),
                                 smooth, outline, collision);
        // Each corner cell sees two empty neighbours and two grid borders.
        const int inward = (cell.Y == 0 ? World::D_BOTTOM : World::D_TOP) |
                           (cell.X == 0 ? World::D_RIGHT : World::D_LEFT);
        EXPECT_EQ(smooth, inward) << cell.X << "," << cell.Y;
        EXPECT_EQ(collision, inward);
    }
}

}  // namespace
