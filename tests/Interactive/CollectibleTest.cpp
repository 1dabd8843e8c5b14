/*
 * Checks the ghost look of a collectible whose database row says it is unlocked, its single report
 * and fade once uncovered, and that fluid passes it. The fixture writes a small database into a
 * temporary directory and opens it as the main database, so the lookup runs real SQL. A test picks
 * a storyline where it matters, calls make() and can read the ghost state at once. After that the
 * item moves on through setExposed() and update(), and its report comes back into the fixture's
 * counter.
 */
#include "GoalObjectsTestSupport.h"

#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameSettings.h"
#include "Interactive/Collectible.h"
#include "Utilities/DatabaseManager.h"
#include "World/GameConstants.h"
#include "World/ParticleDescription.h"
#include "World/World.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Color;
using Quendal::Vector2;

namespace {

// The three tables the lookup can read, each marking a different item found.
const char* const kTables = R"(
CREATE TABLE CollectibleInfo (ID INTEGER, Unlocked INTEGER, BaseName TEXT);
CREATE TABLE AgentsCollectibleInfo (ID INTEGER, Unlocked INTEGER, BaseName TEXT);
CREATE TABLE EvilObjectInfo (ID INTEGER, Basename TEXT, Unlocked INTEGER);
INSERT INTO CollectibleInfo VALUES (1, 1, 'HAT'), (2, 0, 'BOOT'), (3, 1, 'O''HARA');
INSERT INTO AgentsCollectibleInfo VALUES (1, 1, 'BOOT'), (2, 0, 'HAT');
INSERT INTO EvilObjectInfo VALUES (1, 'RADIO', 1), (2, 'HAT', 0);
)";

class CollectibleTest : public StorylineTest {
protected:
    void SetUp() override {
        // A failed assertion in SetUp makes the test framework skip the test body, so no test runs
        // without its tables.
        ASSERT_TRUE(TestSupport::runSqlOnFile(mDir / "game.db", kTables));
        ASSERT_TRUE(Quendal::DatabaseManager::openDatabase(mDir / "game.db", Quendal::MAIN_DATABASE_ID));
    }
    void TearDown() override {
        // The database is closed while mDir still exists: members are destroyed only after
        // TearDown has returned.
        Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
        StorylineTest::TearDown();
    }
    // The storyline has to be set before this call, because the ghost lookup is done by the time
    // it returns. The sprites and the listener are in place before the properties are read. Each
    // call destroys the previous item, so a reference from an earlier call is then no longer
    // valid.
    Collectible& make(const Quendal::PropertyList& properties) {
        mReports = 0;
        mItem.reset(new Collectible(Vector2(2, 3), 0.0f, Vector2(1, 1)));
        addForeground(*mItem, Vector2());
        addForeground(*mItem, Vector2());
        mItem->mCollectedListener = Quendal::makeCallback(this, &CollectibleTest::collected);
        mItem->setProperties(properties);
        mItem->_initFinished();
        return *mItem;
    }
    void collected(void* parameters) {
        EXPECT_EQ(static_cast<World::CollectibleCollected*>(parameters)->collectible, mItem.get());
        mReports += 1;
    }
    Color spinnerColor() { return mItem->mForegroundSprites[0].sprite->mColor; }

    TestSupport::TempDir mDir;
    std::unique_ptr<Collectible> mItem;
    int mReports = 0;
};

// Found before means a ghost. The table follows the storyline and zorb
// mode; the id is a bound value, so a quote in it is only a quote.
TEST_F(CollectibleTest, ItemsFoundBeforeAreGhosts) {
    struct Case {
        const char* name;
        int storyline;
        const char* zorb;
        const char* id;
        bool ghost;
    };
    // HAT and BOOT have opposite Unlocked values in the two storyline tables and RADIO is only in
    // EvilObjectInfo, so reading the wrong table flips the result. Zorb mode wins over the
    // storyline: RADIO is a ghost although the Agents storyline is set.
    const Case cases[] = {
        {.name = "found", .storyline = TK::SL_Tovik, .zorb = "0", .id = "HAT", .ghost = true},
        {.name = "not found", .storyline = TK::SL_Tovik, .zorb = "0", .id = "BOOT", .ghost = false},
        {.name = "agents table", .storyline = TK::SL_Agents, .zorb = "0", .id = "BOOT", .ghost = true},
        {.name = "agents, not found there", .storyline = TK::SL_Agents, .zorb = "0", .id = "HAT", .ghost = false},
        {.name = "zorb mode", .storyline = TK::SL_Agents, .zorb = "1", .id = "RADIO", .ghost = true},
        {.name = "zorb mode, not found", .storyline = TK::SL_Tovik, .zorb = "1", .id = "HAT", .ghost = false},
        {.name = "a quote in the id", .storyline = TK::SL_Tovik, .zorb = "0", .id = "O'HARA", .ghost = true},
        {.name = "no row", .storyline = TK::SL_Tovik, .zorb = "0", .id = "HAT' OR '1'='1", .ghost = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storyline(c.storyline);
        Collectible& item = make(props({{"ZorbMode", c.zorb}, {"CollectibleID", c.id}}));
        EXPECT_EQ(item.mGhost, c.ghost);
        EXPECT_EQ(item.mColor, c.ghost ? Collectible::GHOST_COLOR : Collectible::NORMAL_COLOR);
        EXPECT_EQ(spinnerColor(), item.mColor);
        EXPECT_FLOAT_EQ(item.mFade, c.ghost ? 0.5f : 1.0f);
    }
}

TEST_F(CollectibleTest, MissingTableMeansNoGhost) {
    Quendal::DatabaseManager::queryDatabase(Quendal::MAIN_DATABASE_ID, "DROP TABLE CollectibleInfo");
    // The fade test below gets a ghost from the same id with the table in place, so the plain item
    // here comes from the failed query.
    Collectible& item = make(props({{"CollectibleID", "HAT"}}));
    EXPECT_FALSE(item.mGhost);
}

// Fully uncovered, it reports once on its next update, fades from its
// starting opacity (half for a ghost) and is dead a second later.
TEST_F(CollectibleTest, UncoveredItemReportsOnceAndFadesForASecond) {
    Collectible& item = make(props({{"CollectibleID", "HAT"}}));
    item.setExposed(Collectible::ES_PARTLY);
    item.update(0.5f);
    item.setExposed(Collectible::ES_PARTLY);
    EXPECT_FLOAT_EQ(item.mStateTime, 0.5f) << "the same state twice keeps the wobble going";
    item.setExposed(Collectible::ES_EXPOSED);
    item.setExposed(Collectible::ES_EXPOSED);
    EXPECT_EQ(mReports, 0) << "reported on the next update";
    item.update(0.25f);
    EXPECT_EQ(mReports, 1);
    // Two steps of 0.25 s have run since the item was uncovered, but the expected colour is that
    // of 0.25 s of fading: 255 x 0.75 x 0.5 = 95.6, cut to 95.
    item.update(0.25f);
    EXPECT_EQ(spinnerColor(), Color(95, 95, 95, 95)) << "(1 - 0.25) x 0.5 of 255";
    EXPECT_EQ(mItem->mForegroundSprites[1].sprite->mColor, Color(0, 0, 0, 0));
    // Counted from the end of the reporting step, 0.25 + 0.7 = 0.95 s leaves the item alive, and
    // the next 0.1 s takes it past one second.
    item.update(0.7f);
    EXPECT_FALSE(item.mDead);
    item.update(0.1f);
    EXPECT_TRUE(item.mDead);
    EXPECT_EQ(mReports, 1);
}

// Fluid passes through it.
TEST_F(CollectibleTest, FluidPassesThrough) {
    Collectible& item = make(props({}));
    // Starts as true so that the test can tell a written false from an untouched flag.
    bool absorbed = true;
    item.particleHasCollided(nullptr, ParticleDescription(1, 0), 0, absorbed);
    EXPECT_FALSE(absorbed);
    EXPECT_FALSE(item.shouldOccludeVacuums());
}

}  // namespace
