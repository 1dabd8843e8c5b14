/*
 * Checks a cover made of grid cells that appear and disappear in step with the transition's clock.
 * The tests set a block up from a property list, advance it with update and count the true entries
 * in mCells, which hold the state of each cell. One test also draws the block and compares pixels
 * with those entries. Grid dimensions that cannot give at least one cell per axis must fall back
 * to the default grid and leave a log message.
 */
#include "ScreenManagement/Transition_Block.h"

#include "TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace Quendal;
using TransitionTest::keys;

namespace {

// Runs on a 320 x 480 screen without graphics, with logging silenced by KindScope.
class Transition_BlockTest : public TransitionTest::KindTest {};
// Needs the GL context; its screen is 256 x 256, one pixel per point.
class Transition_BlockGLTest : public TransitionTest::KindGLTest {};

// Counts the cells now covering the screen, whichever they are, so the tests need not know the
// order in which cells are picked.
int shown(const Transition_Block& block) {
    return int(std::count(block.mCells.begin(), block.mCells.end(), true));
}

TEST_F(Transition_BlockTest, CellsComeAndGoInProportionToTheClock) {
    std::srand(11);
    Transition_Block block;
    block.setup(1.0f, keys({{"blockDimensions", Property(Vector2(4, 4))}}));
    ASSERT_EQ(16, block.mCellCount);
    // 320 / 4 = 80 wide and 480 / 4 = 120 high.
    EXPECT_EQ(Vector2(80, 120), block.mCellSize);
    struct Step {
        float dt;
        unsigned phase;
        int shown;
    };
    // Covering takes 0.5 s, half the duration. After 0.4375 s p is 0.875 and 0.875 * 16 = 14 cells
    // show; uncovering at the same q leaves 16 - 14 = 2. The step with dt 0 reports phase 2
    // without moving the clock, so uncovering starts from exactly 0.5 s.
    const Step steps[] = {
        {.dt = 0.125f, .phase = 1, .shown = 4},    // p = 0.25
        {.dt = 0.125f, .phase = 1, .shown = 8},    // p = 0.5
        {.dt = 0.1875f, .phase = 1, .shown = 14},  // p = 0.875: (int) 14.0
        {.dt = 0.0625f, .phase = 1, .shown = 16},  // the covered frame
        {.dt = 0.0f, .phase = 2, .shown = 16},
        {.dt = 0.25f, .phase = 3, .shown = 8},     // q = 0.5
        {.dt = 0.1875f, .phase = 3, .shown = 2},   // q = 0.875
        {.dt = 0.0625f, .phase = 4, .shown = 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].phase, block.update(steps[i].dt));
        EXPECT_EQ(steps[i].shown, shown(block));
    }
}

TEST_F(Transition_BlockTest, DimensionsWithoutCellsAreRefusedAndLogged) {
    struct Case {
        const char* name;
        Vector2 dimensions;
        int columns;
        int rows;
        bool refused;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad axis rejects the whole vector: 4 by 0.5 gives 10 by 15, not 4 by 15. Fractions are
    // cut, so 2.9 becomes 2 and 0.5 would become 0. Converting NaN or 1e12 to int is undefined in
    // C++, so those rows expect the default too.
    const Case cases[] = {
        {.name = "truncated", .dimensions = Vector2(2.9f, 3.7f), .columns = 2, .rows = 3, .refused = false},
        {.name = "one cell", .dimensions = Vector2(1, 1), .columns = 1, .rows = 1, .refused = false},
        {.name = "no columns", .dimensions = Vector2(0, 4), .columns = 10, .rows = 15, .refused = true},
        {.name = "below one", .dimensions = Vector2(4, 0.5f), .columns = 10, .rows = 15, .refused = true},
        {.name = "negative", .dimensions = Vector2(-3, 4), .columns = 10, .rows = 15, .refused = true},
        {.name = "not a number", .dimensions = Vector2(nan, 4), .columns = 10, .rows = 15, .refused = true},
        {.name = "beyond any int", .dimensions = Vector2(4, 1e12f), .columns = 10, .rows = 15, .refused = true},
    };
    // KindScope sets the threshold above SEV_FATAL, which would leave nothing to capture; its
    // destructor restores the earlier value.
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transition_Block block;
        testing::internal::CaptureStderr();
        block.setup(1.0f, keys({{"blockDimensions", Property(c.dimensions)}}));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.columns, block.mColumns);
        EXPECT_EQ(c.rows, block.mRows);
        EXPECT_EQ(size_t(c.columns * c.rows), block.mCells.size());
        // Compared both ways: a refused size must name the key in the log, and an accepted one
        // must not.
        EXPECT_EQ(c.refused, log.find("blockDimensions") != std::string::npos) << log;
        // Still a working cover.
        block.update(0.5f);
        // The update before this one reaches full cover at half of 1.0 s; this one reports it
        // while every cell still shows.
        EXPECT_EQ(2u, block.update(0.0f));
        EXPECT_EQ(c.columns * c.rows, shown(block));
    }
}

TEST_F(Transition_BlockTest, DefaultsAreTenByFifteenBlackCells) {
    Transition_Block block;
    block.setup(1.0f, keys({{"color", Property(Color(0, 0, 255, 255))}}));
    EXPECT_EQ(150, block.mCellCount);
    EXPECT_EQ(Vector2(32, 32), block.mCellSize);
    EXPECT_EQ(Color(0, 0, 255, 255), block.mColor);
    // Reuses the same block on purpose: a setup without properties must not keep the blue from the
    // previous one.
    block.setup(1.0f);
    EXPECT_EQ(Color(0, 0, 0, 255), block.mColor);
}

// Each shown cell is a quad of its own place in the grid, row-major from the top left.
TEST_F(Transition_BlockGLTest, ShownCellsAreDrawnWhereTheGridPutsThem) {
    std::srand(3);
    Transition_Block block;
    block.setup(1.0f, keys({{"blockDimensions", Property(Vector2(4, 4))}}));
    block.update(0.25f);
    ASSERT_EQ(8, shown(block));
    // White makes an undrawn cell distinguishable from a black one.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    block.draw();
    int black = 0;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Cells are 256 / 4 = 64 pixels wide and high; cell 6, for example, starts at x = 128, y =
        // 64.
        const int x = (i % 4) * 64;
        const int y = (i / 4) * 64;
        const uint32_t expected = block.mCells[size_t(i)] ? TestSupport::rgba(0, 0, 0, 255)
                                                          : TestSupport::rgba(255, 255, 255, 255);
        // The middle and the corners, a pixel inside the cell.
        for (const auto& point : {std::pair{32, 32}, std::pair{1, 1}, std::pair{62, 62}, std::pair{1, 62}})
            EXPECT_EQ(expected, at(x + point.first, y + point.second));
        black += block.mCells[size_t(i)] ? 1 : 0;
    }
    EXPECT_EQ(8, black);
}

}  // namespace
