/*
 * Tests what GameSettings derives from the level catalogue: labels, chapter titles, pack and level
 * details, texture indices, the next level to open, and star and level totals. The fixture builds
 * a fresh database from the schema and a small catalogue, and adds the few texts that labels and
 * titles need. Some calls take a level or pack name; others read static "current" fields, which a
 * test must set first, by hand or through playing(). Names with quotes recur through the tables,
 * since a name has to be handled as data and must not widen a query. The last two suites use no
 * fixture, one for plain arithmetic and one for the answers given with no database open.
 */
#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameSettings.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendal::DatabaseIterator;
using Quendal::DatabaseManager;
using Quendal::MAIN_DATABASE_ID;
using Quendal::TextManager;
using Tovik::GameSettings;

namespace {

// The shipped schema with the small catalogue of tests/fixtures/Data, and the
// texts the labels and titles are made of.
class GameSettingsLevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string fixture = TestSupport::readTextFile(std::string(TOVIK_TEST_FIXTURES) + "/Data/catalogue.sql");
        // readTextFile gives an empty string for a file it cannot open, so this stops the test
        // here instead of letting every lookup fail on an empty catalogue.
        ASSERT_FALSE(fixture.empty());
        ASSERT_TRUE(TestSupport::openSchemaDatabase(mDir / "game.db", fixture));
        TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        auto& english = TextManager::mDictionary[Quendal::ENGLISH_NTSC];
        english["DASH"] = "-";
        english["LEVEL"] = "Level";
        // The trailing blanks are deliberate: labels expect "B-1", so the abbreviation has to be
        // trimmed.
        english["BONUS_LEVEL_ABR"] = "B  ";
        english["T_ONE"] = "One";
        english["S_ONE"] = "Start";
        english["T_EXTRA"] = "Extra";
        english["S_EXTRA"] = "More";
        english["T_TWO"] = "Two";
        english["S_TWO"] = "Next";
        english["T_SECRET"] = "Secret";
        english["S_SECRET"] = "Hush";
        // Both French variants get the same words, so their titles can differ in nothing but the
        // separator.
        for (Quendal::Language french : {Quendal::FRENCH_NTSC, Quendal::FRENCH_PAL}) {
            TextManager::mDictionary[french]["T_ONE"] = "Un";
            TextManager::mDictionary[french]["S_ONE"] = "Début";
        }
    }
    // The settings, dictionary and language are static and would carry over. Closing the database
    // also matters to the suite at the end, which expects none to be open.
    void TearDown() override {
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
        TextManager::clearTables();
        TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    }

    // Sets the current level as the play screen does.
    static void playing(const char* pack, int index, bool bonus = false, bool challenge = false) {
        // The index counts from 0 within the pack: LP_ONE with 0 means A1 is being played and A2
        // comes next, while -1 stands before the first level.
        GameSettings::currentLevelPackName = pack;
        GameSettings::currentLevelIndex = index;
        GameSettings::currentLevelIsBonus = bonus;
        GameSettings::currentLevelIsChallenge = challenge;
    }

    // Adds up the 0 and 1 flags over the whole table, so a level opened by mistake in another pack
    // changes the result too.
    static int unlockedLevels() {
        return DatabaseManager::sumColAsInt(MAIN_DATABASE_ID, "Unlocked", "LevelInfo", "");
    }

    // The name is bound as a parameter, so quotes in it are harmless to the query; a missing row
    // reads as not unlocked.
    static bool isUnlocked(const std::string& name) {
        DatabaseIterator row(MAIN_DATABASE_ID, "Unlocked", "LevelInfo", "Name = ?",
                             Quendal::DatabaseValues{Quendal::DatabaseValue(name)});
        return row.next() && row.getBoolAtIndex(0);
    }

    // As a member it outlives TearDown, which closes the database kept inside it.
    TestSupport::TempDir mDir;
};

TEST_F(GameSettingsLevelsTest, LabelsFromPositions) {
    // Positions count from 0 and labels from 1, so pack 8 and level 11 give "9-12". For a bonus
    // level the abbreviation replaces the pack number; blanks and tabs around it are dropped, and
    // an all-blank one leaves just "-4". A negative pack or level gives an empty label, even when
    // the word is asked for.
    const struct {
        int pack, level;
        bool bonus, withLevelWord;
        const char* abbreviation;
        const char* label;
    } cases[] = {
        {.pack = 0, .level = 1, .bonus = false, .withLevelWord = false, .abbreviation = "B  ", .label = "1-2"},
        {.pack = 8, .level = 11, .bonus = false, .withLevelWord = true, .abbreviation = "B  ", .label = "Level 9-12"},
        {.pack = 2, .level = 0, .bonus = true, .withLevelWord = false, .abbreviation = "B  ", .label = "B-1"},
        {.pack = 2, .level = 0, .bonus = true, .withLevelWord = true, .abbreviation = "B\t ", .label = "Level B-1"},
        {.pack = 2, .level = 3, .bonus = true, .withLevelWord = false, .abbreviation = "   ", .label = "-4"},
        {.pack = -1, .level = 0, .bonus = false, .withLevelWord = true, .abbreviation = "B", .label = ""},
        {.pack = 0, .level = -1, .bonus = true, .withLevelWord = true, .abbreviation = "B", .label = ""},
    };
    for (const auto& c : cases) {
        // The abbreviation is an input of the case although it is not an argument; the call reads
        // it from the dictionary.
        TextManager::mDictionary[Quendal::ENGLISH_NTSC]["BONUS_LEVEL_ABR"] = c.abbreviation;
        EXPECT_EQ(GameSettings::levelShorthand(c.pack, c.level, 0, c.bonus, c.withLevelWord), c.label)
            << c.pack << "/" << c.level;
    }
}

// Positions count listed packs only; a bonus pack shows its abbreviation, a
// pack that is no level pack comes after the listed ones.
TEST_F(GameSettingsLevelsTest, LabelsFromTheCatalogue) {
    // Pack positions start again in each storyline: "/L/it's" is the second level of the first
    // agents pack and so reads "1-2", although storyline 1000 has listed packs of its own. A level
    // whose pack row is missing and an unknown level both give "ERR".
    const struct {
        const char* level;
        bool withLevelWord;
        const char* label;
    } cases[] = {
        {"/L/a1", false, "1-1"},
        {"/L/a2", true, "Level 1-2"},
        {"/L/b1", false, "2-1"},        // LP_EXTRA between the packs takes no position
        {"/L/x1", false, "B-1"},        // bonus pack
        {"/L/x1", true, "Level B-1"},
        {"/L/s1", false, "3-1"},        // not listed: after the listed packs
        {"/L/it's", false, "1-2"},      // a quote is part of the name
        {"/L/gone", false, "ERR"},      // the pack row is missing
        {"/L/none", false, "ERR"},
        {"/L/a1' OR '1'='1", false, "ERR"},
    };
    for (const auto& c : cases) EXPECT_EQ(GameSettings::levelShorthand(c.level, c.withLevelWord), c.label) << c.level;
}

// Holds the output arguments of packAndLevelInfoFromLevelFilename, preset to values the catalogue
// does not give. A case names the members it expects to be written, and those left out must keep
// their presets. The flags start as true, so an expected false proves that the call wrote it.
struct LevelInfoOutputs {
    std::string packName = "untouched";
    int packPosition = -7;
    std::string packSocialName = "untouched";
    std::string levelName = "untouched";
    int levelPosition = -7;
    int storyline = -7;
    bool isBonus = true;
    bool isSecret = true;
    bool unlocked = true;

    // Starts from a new object for each level, so no output of an earlier case can pass for one of
    // this call.
    static LevelInfoOutputs of(const std::string& level) {
        LevelInfoOutputs out;
        GameSettings::packAndLevelInfoFromLevelFilename(level, out.packName, out.packPosition, out.packSocialName,
                                                        out.levelName, out.levelPosition, out.storyline, out.isBonus,
                                                        out.isSecret, out.unlocked);
        return out;
    }
};

TEST_F(GameSettingsLevelsTest, PackAndLevelInfo) {
    // A pack that is not listed has position -1 here, while the label of the same level differs:
    // "/L/s1" has packPosition -1 but is labelled "3-1". Code that needs a number to show should
    // therefore not build it from packPosition.
    const struct {
        const char* level;
        LevelInfoOutputs expected;
    } cases[] = {
        {"/L/a2", {.packName = "LP_ONE", .packPosition = 0, .packSocialName = "one_album", .levelName = "A2",
                   .levelPosition = 1, .storyline = 1000, .isBonus = false, .isSecret = false, .unlocked = false}},
        {"/L/b1", {.packName = "LP_TWO", .packPosition = 1, .packSocialName = "two_album", .levelName = "B1",
                   .levelPosition = 0, .storyline = 1000, .isBonus = false, .isSecret = false, .unlocked = true}},
        {"/L/s1", {.packName = "LP_SECRET", .packPosition = -1, .packSocialName = "secret_album", .levelName = "S1",
                   .levelPosition = 0, .storyline = 1000, .isBonus = false, .isSecret = true, .unlocked = true}},
        {"/L/x1", {.packName = "LP_BONUS", .packPosition = -1, .packSocialName = "bonus_album", .levelName = "X1",
                   .levelPosition = 0, .storyline = 1000, .isBonus = true, .isSecret = false, .unlocked = true}},
        {"/L/it's", {.packName = "LP_AGENTS", .packPosition = 0, .packSocialName = "agents_album", .levelName = "Q'2",
                     .levelPosition = 1, .storyline = 1002, .isBonus = false, .isSecret = false, .unlocked = false}},
        // Without its pack row only the level's own outputs are set.
        {"/L/gone", {.packName = "LP_GONE", .isBonus = true, .isSecret = false, .unlocked = true}},
        // Unknown levels touch nothing.
        {"/L/none", {}},
        {"/L/a2' OR '1'='1", {}},
    };
    for (const auto& c : cases) {
        const LevelInfoOutputs out = LevelInfoOutputs::of(c.level);
        // Members are compared one at a time so that a failure shows which output is wrong.
        const LevelInfoOutputs& want = c.expected;
        EXPECT_EQ(out.packName, want.packName) << c.level;
        EXPECT_EQ(out.packPosition, want.packPosition) << c.level;
        EXPECT_EQ(out.packSocialName, want.packSocialName) << c.level;
        EXPECT_EQ(out.levelName, want.levelName) << c.level;
        EXPECT_EQ(out.levelPosition, want.levelPosition) << c.level;
        EXPECT_EQ(out.storyline, want.storyline) << c.level;
        EXPECT_EQ(out.isBonus, want.isBonus) << c.level;
        EXPECT_EQ(out.isSecret, want.isSecret) << c.level;
        EXPECT_EQ(out.unlocked, want.unlocked) << c.level;
    }
}

TEST_F(GameSettingsLevelsTest, StorylineComesFromTheLevelsPack) {
    // An unlisted pack and an unknown level give the same -1, so a caller cannot tell the two
    // apart from the result.
    const struct {
        const char* level;
        int storyline;
    } cases[] = {
        {"/L/a1", 1000},
        {"/L/q1", 1002},
        {"/L/z1", 1001},
        {"/L/gone", -1},         // its pack is not listed
        {"/L/editor_made", -1},  // not in the catalogue
        {"/L/it's", 1002},       // quotes are data
        {"/L/a1' OR '1'='1", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(GameSettings::storylineFromLevelFilename(c.level), c.storyline) << c.level;
}

// Titles walk every pack of 0 and above in ID order, level pack or not.
TEST_F(GameSettingsLevelsTest, ChapterTitles) {
    // This index is not the packPosition of the tests above. In storyline 1000 the titles run
    // LP_ONE 0, LP_EXTRA 1, LP_TWO 2, LP_SECRET 3, while packPosition skips LP_EXTRA and puts
    // LP_TWO at 1. An index below 0 or past the last pack gives a marker text instead of a title.
    const struct {
        int index;
        int storyline;
        const char* title;
    } cases[] = {
        {0, 1000, "One: Start"}, {1, 1000, "Extra: More"},     {2, 1000, "Two: Next"},
        {3, 1000, "Secret: Hush"}, {4, 1000, "BAD INDEX!"},    {-1, 1000, "BAD INDEX!"},
        {0, 1001, "BAD INDEX!"},   // only a bonus pack there
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameSettings::getChapterTitle(c.index, c.storyline), c.title) << c.index << "/" << c.storyline;
    }
    // Looked up by name, a missing pack gives an empty title, not the "BAD INDEX!" of a lookup by
    // position.
    EXPECT_EQ(GameSettings::getChapterTitle("LP_TWO"), "Two: Next");
    EXPECT_EQ(GameSettings::getChapterTitle("LP_MISSING"), "");
    EXPECT_EQ(GameSettings::getChapterTitle("LP_ONE' OR '1'='1"), "");
}

TEST_F(GameSettingsLevelsTest, ChapterTitleSeparatorIsSpacedOnlyInFrenchPal) {
    // With the same words, FRENCH_PAL sets a blank before the colon and FRENCH_NTSC does not. The
    // lookups by name and by position must agree on it.
    const struct {
        Quendal::Language language;
        const char* title;
    } cases[] = {
        {Quendal::ENGLISH_NTSC, "One: Start"},
        {Quendal::FRENCH_NTSC, "Un: Début"},
        {Quendal::FRENCH_PAL, "Un : Début"},
    };
    for (const auto& c : cases) {
        TextManager::mCurrentLanguage = c.language;
        EXPECT_EQ(GameSettings::getChapterTitle("LP_ONE"), c.title) << c.language;
        EXPECT_EQ(GameSettings::getChapterTitle(0, 1000), c.title) << c.language;
    }
}

// A collectible's texture: three per line in ID order within its Type; the
// villain story's evil objects by ID.
TEST_F(GameSettingsLevelsTest, CollectibleTextureIndices) {
    // The current storyline picks the table to search: C_A is 0 under 1000 but -1 under 1001, 1002
    // and 1003. The same -1 answers a name that is in no table.
    const struct {
        int storyline;
        const char* baseName;
        int index;
    } cases[] = {
        {1000, "C_A", 0},  {1000, "C_B", 1},    {1000, "C_C", 2}, {1000, "C_D", 0}, {1000, "C_E", 3},
        {1000, "C_F", 4},  {1000, "C_'Q", 5},   {1000, "C_NONE", -1}, {1000, "C_MISSING", -1},
        {1000, "AG_A", -1},  // another story's table
        {1002, "AG_A", 6}, {1002, "AG_B", 7},   {1002, "C_A", -1},
        {1001, "Kettle", 3}, {1001, "It's", 1}, {1001, "C_A", -1},
        {1003, "C_A", -1},
        {1000, "C_A' OR '1'='1", -1},
    };
    for (const auto& c : cases) {
        // The lookup takes just a name, so the storyline has to be set before the call.
        GameSettings::currentStoryline = c.storyline;
        EXPECT_EQ(GameSettings::getCollectibleTextureIndex(c.baseName), c.index) << c.storyline << " " << c.baseName;
    }
}

// Along LP_ONE: A2 opens while available, A3 is not available, A4 never
// opens by progress, A5 is of that kind but open already, and A5 is the last.
TEST_F(GameSettingsLevelsTest, NextLevelAlongThePack) {
    // Each case asks about the level after its index, so index 3 is about A5. A5 is open already:
    // it counts as unlockable, but there is nothing to open, unlockNextLevel() returns false and
    // the path is left alone. Past the last level (index 4) the path is emptied instead, and both
    // calls return true without opening anything. An empty path thus means the end of the pack,
    // and an untouched one means that no next level is offered.
    const struct {
        int index;
        const char* nextPath;  // what getNextLevelPath leaves in "unchanged"
        bool unlockable;
        bool unlocks;
        const char* opened;  // the level unlockNextLevel opens, if any
    } cases[] = {
        {.index = -1, .nextPath = "/L/a1", .unlockable = true, .unlocks = true, .opened = "A1"},  // secret levels
        {.index = 0, .nextPath = "/L/a2", .unlockable = true, .unlocks = true, .opened = "A2"},
        {.index = 1, .nextPath = "unchanged", .unlockable = false, .unlocks = false, .opened = nullptr},
        {.index = 2, .nextPath = "unchanged", .unlockable = false, .unlocks = false, .opened = nullptr},
        {.index = 3, .nextPath = "unchanged", .unlockable = true, .unlocks = false, .opened = nullptr},
        {.index = 4, .nextPath = "", .unlockable = true, .unlocks = true, .opened = nullptr},  // the last level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        playing("LP_ONE", c.index);
        std::string next = "unchanged";
        GameSettings::getNextLevelPath(next);
        EXPECT_EQ(next, c.nextPath);
        EXPECT_EQ(GameSettings::nextLevelUnlockable(), c.unlockable);

        // Closes A1 and A2 again before counting. The first two cases open them, and a level that
        // is open already would not raise the count.
        DatabaseManager::queryDatabase(MAIN_DATABASE_ID,
                                       "UPDATE LevelInfo SET Unlocked = 0 WHERE Name IN ('A1', 'A2')");
        const int before = unlockedLevels();
        EXPECT_EQ(GameSettings::unlockNextLevel(), c.unlocks);
        // The count over the whole table grows by one at most, so opening the right level together
        // with a wrong one fails as well.
        EXPECT_EQ(unlockedLevels(), before + (c.opened != nullptr ? 1 : 0));
        if (c.opened != nullptr) {
            EXPECT_TRUE(isUnlocked(c.opened));
        }
    }
}

// The last level opens nothing, not even the level of another pack that has
// no name (an update by the empty name would).
TEST_F(GameSettingsLevelsTest, LastLevelOfAPackOpensNothing) {
    // LP_TWO has two levels, so index 1 is its last. True is the result here although no level
    // opens, which means that it must not be read as "a level was opened".
    playing("LP_TWO", 1);
    const int before = unlockedLevels();
    EXPECT_TRUE(GameSettings::unlockNextLevel());
    playing("LP_ONE", 4);
    EXPECT_TRUE(GameSettings::unlockNextLevel());
    EXPECT_EQ(unlockedLevels(), before);
    EXPECT_FALSE(isUnlocked(""));
}

TEST_F(GameSettingsLevelsTest, BonusAndChallengeLevelsOpenNothing) {
    // The two flags act differently. A bonus level has no next level at all: the path stays
    // untouched and unlockable is false. A challenge level still reports "/L/a2" and unlockable,
    // but unlockNextLevel() refuses. With both set, the bonus rule wins.
    const struct {
        bool bonus, challenge;
        bool unlockable;
    } cases[] = {{true, false, false}, {false, true, true}, {true, true, false}};
    for (const auto& c : cases) {
        playing("LP_ONE", 0, c.bonus, c.challenge);
        std::string next = "unchanged";
        GameSettings::getNextLevelPath(next);
        EXPECT_EQ(next, c.bonus ? "unchanged" : "/L/a2");
        EXPECT_FALSE(GameSettings::unlockNextLevel());
        // A2 is closed in the catalogue, so finding it closed after the call shows that nothing
        // opened it.
        EXPECT_FALSE(isUnlocked("A2"));
        EXPECT_EQ(GameSettings::nextLevelUnlockable(), c.unlockable);
    }
}

TEST_F(GameSettingsLevelsTest, NoNextLevelOutsideThePacks) {
    // An unknown pack must not pass for a finished one: the path stays "unchanged" where the last
    // level of a real pack empties it, and unlocking returns false, not true.
    playing("LP_MISSING", 0);
    std::string next = "unchanged";
    GameSettings::getNextLevelPath(next);
    EXPECT_EQ(next, "unchanged");
    EXPECT_FALSE(GameSettings::nextLevelUnlockable());
    EXPECT_FALSE(GameSettings::unlockNextLevel());
    // Read as part of a condition, this name would match LP_ONE and open A2, which is why A2 is
    // checked afterwards.
    playing("LP_ONE' OR '1'='1", 0);
    EXPECT_FALSE(GameSettings::unlockNextLevel());
    EXPECT_FALSE(isUnlocked("A2"));
}

TEST_F(GameSettingsLevelsTest, LastLevelAndLastPack) {
    // The last index is the number of levels less one: 4 for the five levels of LP_ONE, 1 for the
    // two of LP_TWO. A missing pack has no levels, so by the same sum -1 counts as its last index
    // and 0 does not.
    const struct {
        const char* pack;
        int index;
        bool last;
    } levels[] = {{"LP_ONE", 4, true}, {"LP_ONE", 3, false}, {"LP_TWO", 1, true}, {"", 0, false},
                  {"LP_MISSING", -1, true}, {"LP_MISSING", 0, false}};
    for (const auto& c : levels) {
        playing(c.pack, c.index);
        EXPECT_EQ(GameSettings::onLastLevelInPack(), c.last) << c.pack << " " << c.index;
    }

    // The last pack index goes by storyline: 8 for 1000, 2 for 1001, 3 for 1002, and 8 again for
    // 1003. It does not follow the rows of this catalogue, which lists just two packs for
    // storyline 1000.
    const struct {
        int storyline;
        int packIndex;
        bool last;
    } packs[] = {{1000, 8, true}, {1000, 2, false}, {1001, 2, true}, {1001, 8, false},
                 {1002, 3, true}, {1002, 2, false}, {1003, 8, true},  {1000, -1, false}};
    for (const auto& c : packs) {
        // onLastPackInStory() takes no arguments; both static fields are its input and have to be
        // set together.
        GameSettings::currentStoryline = c.storyline;
        GameSettings::currentLevelPackIndex = c.packIndex;
        EXPECT_EQ(GameSettings::onLastPackInStory(), c.last) << c.storyline << " " << c.packIndex;
    }
}

// Storyline totals count the listed packs' counted levels only; the villain
// story lists no pack and so holds nothing, however many stars the rest of
// the table has.
TEST_F(GameSettingsLevelsTest, StarsAndLevelsPerStoryline) {
    // Storyline 1000 has six levels: four counted ones of LP_ONE and two of LP_TWO. Five of its
    // six stars are LP_ONE's, and the stars of LP_EXTRA and LP_BONUS stay out because those packs
    // are not listed.
    const struct {
        int storyline;
        int stars, levels;
    } cases[] = {{1000, 6, 6}, {1002, 2, 2}, {1001, 0, 0}, {1003, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GameSettings::getStarCount(c.storyline), c.stars) << c.storyline;
        EXPECT_EQ(GameSettings::getTotalLevelCount(c.storyline, false), c.levels) << c.storyline;
        // The second argument changes no total in this catalogue, so both values must give the
        // same count.
        EXPECT_EQ(GameSettings::getTotalLevelCount(c.storyline, true), c.levels) << c.storyline;
        // Three stars can be earned per level, so six levels give 18.
        EXPECT_EQ(GameSettings::getTotalStarCount(c.storyline), 3 * c.levels) << c.storyline;
    }
}

TEST_F(GameSettingsLevelsTest, StarsAndLevelsPerChapter) {
    // Asked for by name, a pack is counted whether it is listed or not: LP_BONUS and LP_EXTRA have
    // totals here that the storyline sums leave out. The four counted levels of LP_ONE allow 12
    // stars.
    const struct {
        const char* pack;
        int stars, levels;
    } cases[] = {
        {"LP_ONE", 5, 4},  // A5 is not counted
        {"LP_BONUS", 2, 1},
        {"LP_EXTRA", 3, 1},
        {"LP_MISSING", 0, 0},
        {"LP_ONE' OR '1'='1", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameSettings::getStarCountForChapter(c.pack), c.stars) << c.pack;
        EXPECT_EQ(GameSettings::getLevelCountForChapter(c.pack), c.levels) << c.pack;
        EXPECT_EQ(GameSettings::getTotalStarCountForChapter(c.pack), 3 * c.levels) << c.pack;
    }
}

TEST(GameSettingsScoresTest, CalculateScores) {
    // The result holds time points, star points, overflow points and their sum, in that order.
    // Finishing at 40 against a par of 60 gives 20 * 20 = 400, three stars give 3 * 500 = 1500,
    // together 1900. Going over par costs nothing: 70 against 60 gives 0, not a negative number.
    // An overflow of 5 adds 5 * 20 = 100.
    const struct {
        int elapsed, par, stars, overflow;
        std::vector<int> scores;
    } cases[] = {
        {70, 60, 2, 5, {0, 1000, 100, 1100}},
        {40, 60, 3, 0, {400, 1500, 0, 1900}},
        {60, 60, 1, 0, {0, 500, 0, 500}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameSettings::calculateScores(c.elapsed, c.par, c.stars, c.overflow), c.scores);
    }
}

// Uses TEST and not TEST_F, so no SetUp opens a database. Each call must then give the answer it
// has for a missing row, such as -1, "ERR" or 0, and must not fail.
TEST(GameSettingsLevelsNoDatabaseTest, WithoutADatabaseEverythingIsMissing) {
    EXPECT_EQ(GameSettings::storylineFromLevelFilename("/L/a1"), -1);
    EXPECT_EQ(GameSettings::levelShorthand("/L/a1", false), "ERR");
    EXPECT_EQ(GameSettings::getChapterTitle(0, 1000), "BAD INDEX!");
    EXPECT_EQ(GameSettings::getStarCount(1000), 0);
    EXPECT_EQ(GameSettings::getTotalStarCount(1000), 0);
    EXPECT_FALSE(GameSettings::nextLevelUnlockable());
}

}  // namespace
