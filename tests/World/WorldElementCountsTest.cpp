/*
 * Checks two behaviours of World on objects built by hand rather than from a level. The first
 * tests fill the fluids, lists and maps directly and compare the cooling, heating, sludging and
 * watering counts, then try the ray and spout rules alone with plain arguments. The later tests
 * run the single-cut achievement against a temporary SQLite database: the fixture writes one row,
 * the manager loads it, checkOneTimeAchievements() reads the global settings and the world's cut
 * state, and percent() reads the result back. Settings and log threshold are shared by the whole
 * process, so the fixture puts them back after each test.
 */
#include "Achievements/AchievementManager.h"
#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/TemperatureRay.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace Tovik;
using Quendal::Vector2;

namespace {

// A world with fluids but no level: the counts read only the fluids, the
// lists and the maps.
std::unique_ptr<World> worldWithFluids() {
    std::unique_ptr<World> w(new World(0.8f, 90));
    w->mFluids = new Fluids(TK::NUM_PARTICLES, Quendal::AABB(Vector2(-10.0f, -10.0f), Vector2(10.0f, 10.0f)));
    return w;
}

// The x position is random between 0 and 9.9, inside the box given to Fluids above. The expected
// counts depend on the temperature alone, so the randomness cannot change a result.
void addOoze(World& w, float temperature) {
    w.mFluids->addParticle(TK::FT_BlackOoze, TK::FluidDescriptions[TK::FT_BlackOoze].mMass,
                           Vector2(float(std::rand() % 100) * 0.1f, 0.0f), temperature);
}

TEST(WorldElementCountsTest, OozeCountsByTheSignOfItsTemperature) {
    auto w = worldWithFluids();
    EXPECT_EQ(w->coolingElementCount(), 0);
    EXPECT_EQ(w->heatingElementCount(), 0);
    // Three values are below zero (-4, -0.1, -2) and two above (4, 0.5), giving the 3 and 2
    // expected below. The two zeros belong to neither side, and the small values show that there
    // is no threshold around zero.
    for (float t : {0.0f, 0.0f, -4.0f, -0.1f, -2.0f, 4.0f, 0.5f}) addOoze(*w, t);
    // Dead particles keep their slots' temperatures but count for nothing.
    const int dead = w->mFluids->addParticle(TK::FT_BlackOoze, 1.0f, Vector2(), -4.0f);
    // Removal needs the type together with the index that addParticle returned. Were this particle
    // still counted, cooling would come to 4.
    w->mFluids->removeParticle(ParticleDescription(TK::FT_BlackOoze, dead));
    w->mFluids->addParticle(TK::FT_Water, 1.0f, Vector2(), -4.0f);  // not ooze: counts for nothing
    EXPECT_EQ(w->coolingElementCount(), 3);
    EXPECT_EQ(w->heatingElementCount(), 2);
}

// Every heater or cooler and every ice cell holding frozen fluid is a source
// of cold; every coal dot a source of heat.
TEST(WorldElementCountsTest, HeatersIceCellsAndCoalDotsEachCountOne) {
    auto w = worldWithFluids();
    // Both entries are null, so the count must rest on the length of the list and must not look
    // into the objects.
    w->mIcyHots.resize(2, nullptr);
    // The value 3 is there to tell cells from their contents: three cells count 3, whereas summing
    // the values would give 5.
    w->mIceParticleCells[GridCell(1, 1)] = 3;
    w->mIceParticleCells[GridCell(2, 1)] = 1;
    w->mIceParticleCells[GridCell(3, 1)] = 1;
    w->mCoalDots[GridCell(4, 4)] = World::CoalDot();
    addOoze(*w, -4.0f);
    // Two list entries, three ice cells and one cold ooze particle make 6.
    EXPECT_EQ(w->coolingElementCount(), 2 + 3 + 1);
    EXPECT_EQ(w->heatingElementCount(), 1);
    EXPECT_EQ(w->sludgingElementCount(), 0);
    EXPECT_EQ(w->wateringElementCount(), 0);
}

TEST(WorldElementCountsTest, CountsWithoutFluidsAreZero) {
    // Built without the helper, so no Fluids is assigned, and both counts have to cope with that.
    World w(0.8f, 90);
    EXPECT_EQ(w.coolingElementCount(), 0);
    EXPECT_EQ(w.heatingElementCount(), 0);
}

// The rays of a level, each (temperature type, active, worked by touch).
TEST(WorldElementCountsTest, TemperatureRaysCountByTheirType) {
    struct Ray {
        int type;
        bool active, touch;
    };
    struct Case {
        const char* what;
        std::vector<Ray> rays;
        int cooling, heating, sludging, watering;
    };
    // Types 0, 1, 3 and 4 feed cooling, heating, sludging and watering in turn. A touch ray that
    // is on tells the two rules apart: the cold one counts 1, the hot one 999. In the mixed row
    // the active turf ray adds 1 and the inactive touch one 999, hence 1000.
    const Case cases[] = {
        {"cold touch ray, off", {{0, false, true}}, 999, 0, 0, 0},
        {"cold touch ray, on", {{0, true, true}}, 1, 0, 0, 0},
        {"hot touch ray, off", {{1, false, true}}, 0, 999, 0, 0},
        {"hot touch ray, on", {{1, true, true}}, 0, 999, 0, 0},
        {"fired one-shot sludge ray", {{3, false, false}}, 0, 0, 0, 0},
        {"live one-shot sludge ray and two turf rays", {{3, true, false}, {4, true, false}, {4, false, true}}, 0, 0,
         1, 1000},
        {"a matter ray counts for nothing", {{2, true, true}}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto w = worldWithFluids();
        for (const Ray& r : c.rays) {
            auto* ray = new TemperatureRay(Vector2(), 0.0f, Vector2(1.0f, 1.0f), nullptr);
            ray->mTemperatureType = r.type;
            ray->mActive = r.active;
            ray->mInteractive = r.touch;
            w->mObjects.push_back(ray);
        }
        // Another kind of object, on and touchable, is not a ray.
        w->mObjects.push_back(new InteractiveObject(Vector2(), 0.0f, Vector2(1.0f, 1.0f), true, true));
        EXPECT_EQ(w->coolingElementCount(), c.cooling) << c.what;
        EXPECT_EQ(w->heatingElementCount(), c.heating) << c.what;
        EXPECT_EQ(w->sludgingElementCount(), c.sludging) << c.what;
        EXPECT_EQ(w->wateringElementCount(), c.watering) << c.what;
    }
}

// A ray the player can switch counts 999; one the level switches counts
// while it is on (active first) — except that the touch-first rule gives a
// touch ray 999 whether it is on or off.
TEST(WorldElementCountsTest, TemperatureRayValues) {
    struct Case {
        bool active, touch;
        int activeFirst, touchFirst;
    };
    // The four rows cover every combination of the two flags. The rules differ only when both are
    // true, where the flag tested first decides.
    const Case cases[] = {
        {false, true, 999, 999},  // a cold touch ray that is off: it can be switched on
        {true, true, 1, 999},     // on: counts once (cooling), hot still 999
        {true, false, 1, 1},
        {false, false, 0, 0},  // a one-shot ray that has fired
    };
    for (const Case& c : cases) {
        EXPECT_EQ(World::_rayValueActiveFirst(c.active, c.touch), c.activeFirst) << c.active << c.touch;
        EXPECT_EQ(World::_rayValueTouchFirst(c.active, c.touch), c.touchFirst) << c.active << c.touch;
    }
}

TEST(WorldElementCountsTest, SpoutValues) {
    struct Case {
        const char* what;
        int type;
        bool empty;
        int front;
        bool infinite;
        int value;
    };
    // For type 0 the queue must be non-empty with ooze at its front; then an endless supply gives
    // 999 and a limited one 1. The rows of types 1 and 2 give 1 whatever the other arguments are,
    // even with an empty queue.
    const Case cases[] = {
        {"open spout, endless ooze", 0, false, TK::FT_BlackOoze, true, 999},
        {"open spout, limited ooze", 0, false, TK::FT_BlackOoze, false, 1},
        {"touch spout, whatever it holds", 1, true, 0, false, 1},
        {"touch spout with water", 1, false, TK::FT_Water, true, 1},
        {"open spout, empty queue", 0, true, TK::FT_BlackOoze, true, 0},
        {"open spout pouring water", 0, false, TK::FT_Water, true, 0},
        {"drain holding ooze", 2, false, TK::FT_BlackOoze, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(World::_spoutElementValue(c.type, c.empty, c.front, c.infinite), c.value) << c.what;
}

// ---------------------------------------------------------------------------
// The single-cut achievement

const int kDatabaseKey = 1018;

// Gives each test its own database file holding a single achievement at 0 percent. mDir must stay
// declared before mFolder, because members are initialised in declaration order and mFolder takes
// its path from mDir.
class OneTimeAchievementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved ahead of the assertions: GoogleTest runs TearDown even when SetUp fails, and it
        // would otherwise write back the initial 0.
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        ASSERT_FALSE(mFolder.empty());
        const std::string path = mFolder + "/tovik.db";
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &database));
        ASSERT_EQ(SQLITE_OK,
                  sqlite3_exec(database,
                               "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT,"
                               " EarnedDescription TEXT, Image TEXT, Points INTEGER, PercentComplete REAL,"
                               " SortingGroup INTEGER, FacebookDescription TEXT, LevelFile TEXT);"
                               "INSERT INTO Achievements VALUES ('ACH_CONFIDENCE', 0, 'PRE', 'DONE', 'c.png',"
                               " 10, 0, 1, '', NULL);",
                               nullptr, nullptr, nullptr));
        // The raw handle is only for creating the table; it is closed before DatabaseManager opens
        // the same file under its key.
        sqlite3_close(database);
        ASSERT_TRUE(Quendal::DatabaseManager::openDatabase(path, kDatabaseKey));
        Quendal::AchievementManager::getInstancePtr()->loadAchievements(kDatabaseKey, "Achievements");
        GameSettings::resetToDefaults();
    }
    void TearDown() override {
        Quendal::DatabaseManager::closeDatabase(kDatabaseKey);
        GameSettings::resetToDefaults();
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // A missing achievement yields -1, which matches neither 0 nor 100, so a failed load cannot
    // pass for an unearned achievement.
    float percent() {
        const Quendal::Achievement* a = Quendal::AchievementManager::getInstancePtr()->getAchievement("ACH_CONFIDENCE");
        return a != nullptr ? a->mPercentComplete : -1.0f;
    }

    TestSupport::TempDir mDir;
    const std::string mFolder = mDir.path();
    int mSavedSeverity = 0;
};

TEST_F(OneTimeAchievementTest, AwardedOnlyDuringTheFirstOrSecondCutOfTheOneLevel) {
    struct Case {
        const char* what;
        int storyline, pack, level;
        bool cutInProgress;
        int cuts;
        bool awarded;
    };
    // The award needs a cut in progress and fewer than two released ones, so mCutCount 0 and 1
    // pass and 2 does not. The last three rows each change one part of the level's position from
    // the first row.
    const Case cases[] = {
        {"during the first cut", 1000, 0, 9, true, 0, true},
        {"during the second, after one released", 1000, 0, 9, true, 1, true},
        {"during the third", 1000, 0, 9, true, 2, false},
        {"after the cut was released", 1000, 0, 9, false, 1, false},
        {"another level", 1000, 0, 8, true, 0, false},
        {"another pack", 1000, 1, 9, true, 0, false},
        {"another storyline", 1001, 0, 9, true, 0, false},
    };
    for (const Case& c : cases) {
        Quendal::AchievementManager::getInstancePtr()->loadAchievements(kDatabaseKey, "Achievements");
        Quendal::DatabaseManager::queryDatabase(kDatabaseKey, "UPDATE Achievements SET PercentComplete = 0");
        // The UPDATE touches only the table; this load carries the zero to the manager, which is
        // where percent() looks. Without it an award from an earlier row would leak into the next.
        Quendal::AchievementManager::getInstancePtr()->loadAchievements(kDatabaseKey, "Achievements");
        GameSettings::currentStoryline = c.storyline;
        GameSettings::currentLevelPackIndex = c.pack;
        GameSettings::currentLevelIndex = c.level;
        // A new World for each row, since mOneTimeAchievementDone stays set once the award is
        // made.
        World w(0.8f, 90);
        w.mCutInProgress = c.cutInProgress;
        w.mCutCount = c.cuts;
        w.checkOneTimeAchievements();
        EXPECT_EQ(w.mOneTimeAchievementDone, c.awarded) << c.what;
        EXPECT_EQ(percent(), c.awarded ? 100.0f : 0.0f) << c.what;
    }
}

TEST_F(OneTimeAchievementTest, AWorldReportsItOnce) {
    GameSettings::currentStoryline = TK::SL_Tovik;
    GameSettings::currentLevelPackIndex = TK::SINGLECUT_ACHIEVEMENT_LEVEL_PACK_INDEX;
    GameSettings::currentLevelIndex = TK::SINGLECUT_ACHIEVEMENT_LEVEL_INDEX;
    World w(0.8f, 90);
    w.mCutInProgress = true;
    w.checkOneTimeAchievements();
    // Fatal on purpose: unless the first call made the award, the zero expected at the end would
    // prove nothing.
    ASSERT_EQ(percent(), 100.0f);
    // Progress reset behind its back: a second call must not report again.
    Quendal::DatabaseManager::queryDatabase(kDatabaseKey, "UPDATE Achievements SET PercentComplete = 0");
    Quendal::AchievementManager::getInstancePtr()->loadAchievements(kDatabaseKey, "Achievements");
    w.checkOneTimeAchievements();
    // Still 0 although the level and the cut state qualify as before, so the flag kept in the
    // world is what holds the second report back.
    EXPECT_EQ(percent(), 0.0f);
    EXPECT_TRUE(w.mOneTimeAchievementDone);
}

}  // namespace
