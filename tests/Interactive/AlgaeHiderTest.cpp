/*
 * Checks two behaviours of AlgaeHider: it stores offered cells up to a count taken from its
 * properties, and a fluid particle that hits it is neither absorbed nor moved. Both tests drive
 * the object directly and then inspect its cell list or the particle's stored position.
 */
#include "GoalObjectsTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/AlgaeHider.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/ParticleDescription.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Vector2;

namespace {

// With room for three cells the third offer fills the list and answers
// false; a fourth is not taken. Without "AlgaeCount" nothing is taken.
TEST(AlgaeHiderTest, TakesCellsUpToItsCount) {
    struct Case {
        const char* name;
        const char* count;  // null: no key
        std::vector<bool> answers;
        size_t held;
    };
    const Case cases[] = {
        {.name = "three", .count = "3", .answers = {true, true, false, false}, .held = 3},
        {.name = "no count", .count = nullptr, .answers = {false, false}, .held = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlgaeHider hider(Vector2(), 0.0f, Vector2(1, 1));
        // The count arrives through the properties, so they must be set before the first cell is
        // offered.
        hider.setProperties(c.count != nullptr ? props({{"AlgaeCount", c.count}}) : props({}));
        std::vector<bool> answers;
        // Each offer has its own x, so the last stored cell shows where storing stopped: with
        // three held it is (2, 2), which proves the third was kept despite its false answer.
        for (size_t i = 0; i < c.answers.size(); ++i) answers.push_back(hider.addAlgae(GridCell(int(i), 2)));
        EXPECT_EQ(answers, c.answers);
        ASSERT_EQ(hider.mCells.size(), c.held);
        // Calling back() on an empty vector is undefined, hence the guard for the row without a
        // count.
        if (c.held > 0) {
            EXPECT_EQ(hider.mCells.back(), GridCell(int(c.held) - 1, 2));
        }
    }
}

TEST(AlgaeHiderTest, FluidPassesThrough) {
    Fluids fluids(8, Quendal::AABB(Vector2(-20, -20), Vector2(20, 20)));
    AlgaeHider hider(Vector2(), 0.0f, Vector2(1, 1));
    hider.addShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
    // The particle starts at (0.5, 0), inside the square spanning -1 to 1.
    const int index = fluids.addParticle(TK::FT_Water, 1.0f, Vector2(0.5f, 0.0f), Vector2(0.6f, 0.0f), 0.0f);
    // Starts true so that the call itself has to clear it.
    bool absorbed = true;
    hider.particleHasCollided(&fluids, ParticleDescription(TK::FT_Water, index), 0, absorbed);
    EXPECT_FALSE(absorbed);
    // An exact comparison is right here, since the position must not be changed at all.
    EXPECT_EQ(fluids.getParticlesForFluid(TK::FT_Water)->mPos[size_t(index)], Vector2(0.5f, 0.0f));
}

}  // namespace
