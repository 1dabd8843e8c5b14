#include "WorldDiggingSupport.h"

using namespace DigTest;
using Quendal::Vector2;

namespace {

class WorldCollisionGridTest : public DigGLTest {};

std::vector<std::string> cleanedUp(const std::vector<std::string>& rows) {
    std::unique_ptr<World> world = makeWorld(rows);
    world->_calculateCollisionGrid(GridCell(0, 0), GridCell(int(rows[0].size()), int(rows.size())));
    return materialRows(*world);
}

// Rows inside a frame of rock, as levels are built: the grid's border is
// never open, so an empty row along it is a tunnel that eats the dirt beside.
std::vector<std::string> framed(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    out.push_back(std::string(rows[0].size() + 2, 'r'));
    for (const std::string& row : rows) out.push_back("r" + row + "r");
    out.push_back(out.front());
    return out;
}

struct CleanUpCase {
    const char* what;
    std::vector<std::string> before;
    std::vector<std::string> after;
    bool frame = true;
};

TEST_F(WorldCollisionGridTest, CleanUpRemovesTerrainTooThinToKeep) {
    const CleanUpCase cases[] = {
        {"a 5 x 5 dirt square loses its four corners",
         {".........", ".........", "..ddddd..", "..ddddd..", "..ddddd..", "..ddddd..", "..ddddd..", ".........",
          "........."},
         {".........", ".........", "...ddd...", "..ddddd..", "..ddddd..", "..ddddd..", "...ddd...", ".........",
          "........."}},
        {"a lone 2 x 2 dirt block goes", {"......", "......", "..dd..", "..dd..", "......", "......"},
         {"......", "......", "......", "......", "......", "......"}},
        {"a single cell goes", {".....", ".....", "..r..", ".....", "....."},
         {".....", ".....", ".....", ".....", "....."}},
        {"a lone coal cell and a lone algae cell go", {".....", ".c...", ".....", "...a.", "....."},
         {".....", ".....", ".....", ".....", "....."}},
        {"two coal cells touching at a corner stay", {".....", ".c...", "..c..", ".....", "....."},
         {".....", ".c...", "..c..", ".....", "....."}},
        // The rock goes although 255 is no removable pattern; the hole it
        // leaves is sealed and opens its 3 x 3 block.
        {"a rock cell among dirt goes even in a full neighbourhood",
         {"ddddd", "ddddd", "ddrdd", "ddddd", "ddddd"}, {"ddddd", "d...d", "d...d", "d...d", "ddddd"}},
        {"a full dirt neighbourhood stays", {"ddddd", "ddddd", "ddddd", "ddddd", "ddddd"},
         {"ddddd", "ddddd", "ddddd", "ddddd", "ddddd"}},
        {"an empty cell sealed in dirt opens its 3 x 3 block",
         {"ddddd", "ddddd", "dd.dd", "ddddd", "ddddd"}, {"ddddd", "d...d", "d...d", "d...d", "ddddd"}},
        {"solid cells on the grid border stay", {"d...r", ".....", ".....", ".....", "i...y"},
         {"d...r", ".....", ".....", ".....", "i...y"}, false},
    };
    for (const CleanUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.frame) {
            EXPECT_EQ(cleanedUp(framed(c.before)), framed(c.after));
        } else {
            EXPECT_EQ(cleanedUp(c.before), c.after);
        }
    }
}

TEST_F(WorldCollisionGridTest, DeadEndTunnelIsWidenedThroughDirt) {
    // The dead end at the bottom of a one-cell shaft: the dirt on its left
    // goes (rock on the left: the dirt on its right); the walk moves up, where
    // the left side is already open, so that cell clears its right side and
    // the walk stops.
    std::unique_ptr<World> world = makeWorld({"rrrrrrr", "rdd.ddr", "rdd.ddr", "rrrrrrr"});
    EXPECT_TRUE(world->_expandTunnel(GridCell(3, 2), World::D_TOP, 7, 4));
    EXPECT_EQ(materialRows(*world), (std::vector<std::string>{"rrrrrrr", "rdd.ddr", "rd..ddr", "rrrrrrr"}));

    std::unique_ptr<World> rockLeft = makeWorld({"rrrrr", "rr.dr", "rr.dr", "rrrrr"});
    EXPECT_TRUE(rockLeft->_expandTunnel(GridCell(2, 2), World::D_TOP, 5, 4));
    EXPECT_EQ(materialRows(*rockLeft), (std::vector<std::string>{"rrrrr", "rr.dr", "rr..r", "rrrrr"}));
}

TEST_F(WorldCollisionGridTest, ExpandTunnelRules) {
    std::unique_ptr<World> world = makeWorld({"rrrrr", "rr.dr", "rrrrr"});
    EXPECT_FALSE(world->_expandTunnel(GridCell(1, 1), World::D_TOP, 5, 3)) << "a rock cell is no tunnel";
    // An empty cell between rock and dirt: the dirt side goes, both sides
    // were solid.
    EXPECT_TRUE(world->_expandTunnel(GridCell(2, 1), World::D_TOP, 5, 3));
    EXPECT_EQ(cellAt(*world, 3, 1).mMaterial, TK::MT_Empty);
    EXPECT_EQ(cellAt(*world, 1, 1).mMaterial, TK::MT_Rock);
    // Now one side is open: nothing more, and no step along.
    EXPECT_FALSE(world->_expandTunnel(GridCell(2, 1), World::D_TOP, 5, 3));
    // Sides across a horizontal tunnel are the cells above and below; a side
    // outside the grid is not solid.
    std::unique_ptr<World> edge = makeWorld({".d.", "..."});
    EXPECT_FALSE(edge->_expandTunnel(GridCell(1, 1), World::D_RIGHT, 3, 2));
    EXPECT_EQ(cellAt(*edge, 1, 0).mMaterial, TK::MT_Empty) << "the dirt side still goes";
}

// The shaft's top cell is a dead end open below: the walk runs down the
// shaft, each cell taking the dirt on its right, until the rectangle's last
// row.
TEST_F(WorldCollisionGridTest, CleanUpWidensAClosedShaftAlongItsLength) {
    EXPECT_EQ(cleanedUp({"ddddddd", "ddd.ddd", "ddd.ddd", "ddd.ddd", "ddd.ddd", "ddddddd"}),
              (std::vector<std::string>{"ddddddd", "ddd..dd", "ddd..dd", "ddd..dd", "ddd..dd", "ddddddd"}));
}

TEST_F(WorldCollisionGridTest, EdgeMaskPassAfterCleanUp) {
    std::unique_ptr<World> world = makeWorld({"dddddd", "dddddd", "......", "......"});
    world->_calculateCollisionGrid(GridCell(0, 0), GridCell(6, 4));
    EXPECT_EQ(cellAt(*world, 2, 1).mCollisionEdges, World::D_BOTTOM);
    EXPECT_EQ(cellAt(*world, 2, 0).mCollisionEdges, 0);
    EXPECT_EQ(cellAt(*world, 2, 2).mCollisionEdges, 0);
}

TEST_F(WorldCollisionGridTest, EdgeCellKeepsTheSegmentNearestItsMiddle) {
    std::unique_ptr<World> world = makeWorld({"...", ".d.", "..."});
    const GridCell cell(1, 1);
    const Vector2 centre = world->mGrid->getCellPos(cell);
    const Vector2 unused;
    World::MaterialInfo& info = cellAt(*world, 1, 1);
    // Passes the centre at a quarter of its length.
    world->_considerOutlineForCollision(cell, centre - Vector2(1, 0), centre + Vector2(3, 0), unused, TK::MT_Dirt);
    EXPECT_EQ(info.mCollisionStatus, World::CS_EDGE);
    EXPECT_EQ(info.mSegmentStart, centre - Vector2(1, 0));
    EXPECT_EQ(info.mSegmentMaterial, TK::MT_Dirt);
    // At three quarters: as far from its middle, so the held one stays.
    world->_considerOutlineForCollision(cell, centre - Vector2(3, 0), centre + Vector2(1, 0), unused, TK::MT_Ice);
    EXPECT_EQ(info.mSegmentStart, centre - Vector2(1, 0));
    EXPECT_EQ(info.mSegmentMaterial, TK::MT_Dirt);
    // Nearer its middle: replaces it.
    world->_considerOutlineForCollision(cell, centre - Vector2(2, 0), centre + Vector2(3, 0), unused, TK::MT_Rock);
    EXPECT_EQ(info.mSegmentStart, centre - Vector2(2, 0));
    EXPECT_EQ(info.mSegmentEnd, centre + Vector2(3, 0));
    EXPECT_EQ(info.mSegmentMaterial, TK::MT_Rock);
    // Further from its middle again: stays.
    world->_considerOutlineForCollision(cell, centre, centre + Vector2(4, 0), unused, TK::MT_Ice);
    EXPECT_EQ(info.mSegmentMaterial, TK::MT_Rock);
}

TEST_F(WorldCollisionGridTest, RingSearchOrder) {
    const GridCell middle(3, 3);
    struct Case {
        const char* what;
        std::vector<GridCell> coal;
        int radius;
        GridCell found;
    } cases[] = {
        {"radius 1 searches nothing", {GridCell(3, 2)}, 1, middle},
        {"the cell itself is never tested", {middle}, 3, middle},
        {"on the top row the middle column first", {GridCell(4, 2), GridCell(3, 2)}, 3, GridCell(3, 2)},
        {"then right before left", {GridCell(2, 2), GridCell(4, 2)}, 3, GridCell(4, 2)},
        {"rows from the top down", {GridCell(3, 4), GridCell(2, 3)}, 3, GridCell(2, 3)},
        {"middle rows: right end before left end", {GridCell(2, 3), GridCell(4, 3)}, 3, GridCell(4, 3)},
        {"ring 2 only after all of ring 1", {GridCell(3, 1), GridCell(2, 4)}, 3, GridCell(2, 4)},
        {"ring 2 reached with radius 3", {GridCell(5, 5)}, 3, GridCell(5, 5)},
        {"but not with radius 2", {GridCell(5, 5)}, 2, middle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<World> world = makeWorld(std::vector<std::string>(7, "......."));
        for (const GridCell& cell : c.coal) cellAt(*world, cell.X, cell.Y).mMaterial = TK::MT_Coal;
        EXPECT_EQ(world->_getClosestGridCell(middle, c.radius, TK::MT_Coal), c.found);
    }
}

TEST_F(WorldCollisionGridTest, RingSearchRadiusIsLimited) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(21, std::string(21, '.')));
    const GridCell middle(10, 10);
    cellAt(*world, 10, 2).mMaterial = TK::MT_Ice;  // ring 8: beyond the limit of 8
    EXPECT_EQ(world->_getClosestGridCell(middle, 20, TK::MT_Ice), middle);
    cellAt(*world, 10, 3).mMaterial = TK::MT_Ice;  // ring 7
    EXPECT_EQ(world->_getClosestGridCell(middle, 20, TK::MT_Ice), GridCell(10, 3));

    // The edge search looks at the eight neighbours at most.
    cellAt(*world, 12, 10).mCollisionStatus = World::CS_EDGE;
    EXPECT_EQ(world->_getClosestGridCellFromColStatus(middle, 5, World::CS_EDGE), middle);
    cellAt(*world, 11, 11).mCollisionStatus = World::CS_EDGE;
    EXPECT_EQ(world->_getClosestGridCellFromColStatus(middle, 5, World::CS_EDGE), GridCell(11, 11));
    // Cells off the grid are skipped.
    cellAt(*world, 1, 0).mCollisionStatus = World::CS_EDGE;
    EXPECT_EQ(world->_getClosestGridCellFromColStatus(GridCell(0, 0), 2, World::CS_EDGE), GridCell(1, 0));
}

TEST_F(WorldCollisionGridTest, NearestEdgeCellsOfABlock) {
    std::unique_ptr<World> world = makeWorld({"rrrrr", "rrrrr", "rrrrr", "rrrrr", "....."});
    for (int x = 0; x < 5; ++x) cellAt(*world, x, 3).mCollisionStatus = World::CS_EDGE;
    cellAt(*world, 2, 4).mCollisionStatus = World::CS_EMPTY;
    world->_calculateClosestEdgeCellsForVisBlock(GridCell(0, 0));
    EXPECT_EQ(cellAt(*world, 2, 2).mNearestEdgeCell, 2 + 3 * 5) << "the middle of the row below first";
    EXPECT_EQ(cellAt(*world, 0, 2).mNearestEdgeCell, 0 + 3 * 5);
    EXPECT_EQ(cellAt(*world, 2, 1).mNearestEdgeCell, -1) << "no edge among the eight neighbours";
    EXPECT_EQ(cellAt(*world, 2, 3).mNearestEdgeCell, 2 + 3 * 5) << "edge cells are left alone";
}

TEST_F(WorldCollisionGridTest, RedrawFlagsReachNeighbouringBlocks) {
    struct Case {
        GridCell cell;
        std::vector<GridCell> flagged;
    } cases[] = {
        {GridCell(10, 40), {GridCell(0, 1), GridCell(0, 0)}},
        {GridCell(40, 40), {GridCell(1, 1), GridCell(0, 1), GridCell(1, 0), GridCell(0, 0)}},
        {GridCell(21, 5), {GridCell(0, 0)}},
        {GridCell(22, 22), {GridCell(0, 0), GridCell(1, 0), GridCell(0, 1), GridCell(1, 1)}},
        // The block grid has one block more than the cells fill, so the last
        // full block still has neighbours to its right and below.
        {GridCell(95, 95), {GridCell(2, 2), GridCell(3, 2), GridCell(2, 3), GridCell(3, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cell.X << "," << c.cell.Y);
        std::unique_ptr<World> world = makeWorld(std::vector<std::string>(96, std::string(96, '.')));
        ASSERT_EQ(world->mVisBlockRedraw->mWidth, 4);
        world->_flagCellForRedraw(c.cell);
        int flags = 0;
        for (int by = 0; by < 4; ++by) {
            for (int bx = 0; bx < 4; ++bx) flags += redrawFlag(*world, bx, by);
        }
        EXPECT_EQ(flags, int(c.flagged.size()));
        for (const GridCell& block : c.flagged)
            EXPECT_EQ(redrawFlag(*world, block.X, block.Y), 1) << block.X << "," << block.Y;
    }
}

TEST_F(WorldCollisionGridTest, ABlockPassCoversTheFirstColumnAndRowOfTheNext) {
    std::vector<std::string> rows(40, std::string(40, 'd'));
    rows[33][33] = 'r';  // a lone rock among dirt: cleared by any pass that reaches it
    rows[32][20] = 'r';
    rows[20][32] = 'r';
    std::unique_ptr<World> world = makeWorld(rows);
    std::vector<Quendal::PositionTwoTextureColorVert> fill;
    std::vector<Quendal::PositionTwoTextureColorVert> edge;
    world->calculateCollisionForGrid(fill, edge, GridCell(0, 0));
    EXPECT_EQ(cellAt(*world, 20, 32).mMaterial, TK::MT_Empty);
    EXPECT_EQ(cellAt(*world, 32, 20).mMaterial, TK::MT_Empty);
    EXPECT_EQ(cellAt(*world, 33, 33).mMaterial, TK::MT_Rock);
}

}  // namespace
