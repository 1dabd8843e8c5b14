/*
 * Checks the content database that the build produces, and at the end the tool that builds it.
 * Each fixture test opens its own copy under the main database id, reads columns through one small
 * helper or the raw SQLite handle, and compares the rows with each other, with files under
 * content/ or with what GameSettings computes from the same connection. Because the copy belongs
 * to one test, a test may write to it. GameSettings and TextManager keep their state in statics,
 * so whatever a test changes there has to be put back before the next one.
 */
#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using Quendal::DatabaseIterator;
using Quendal::DatabaseManager;
using Quendal::MAIN_DATABASE_ID;
using Tovik::GameSettings;

namespace {

// The database the build made from content/Tovik/Data, in a copy per test.
class ShippedDatabaseTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to query a
    // database that did not open.
    void SetUp() override { ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(mDir / "tovik.db", "")); }
    // gtest runs this before it destroys the fixture's members, so the connection is closed while
    // mDir still exists. The reset matters because PacksOfEachStory writes to the static story and
    // pack index.
    void TearDown() override {
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
    }

    // Returns the first selected column of each matching row as strings. The where text goes into
    // the query as it stands, so it can also carry an ORDER BY. A value is bound to the one ? in
    // where; an empty value binds nothing, so a where with a ? needs a value that is not empty.
    static std::vector<std::string> column(const std::string& select, const std::string& from,
                                           const std::string& where = "", const std::string& value = "") {
        std::vector<std::string> values;
        Quendal::DatabaseValues bound;
        if (!value.empty()) bound.emplace_back(value);
        DatabaseIterator rows(MAIN_DATABASE_ID, select, from, where, bound);
        while (rows.next()) values.push_back(rows.getStringAtIndex(0));
        return values;
    }

    // Wants exactly one row: a level that is missing and a level that is listed twice both give
    // false.
    static bool catalogued(const std::string& level) {
        return DatabaseManager::numResults(MAIN_DATABASE_ID, "ID", "LevelInfo", "Filename = ?",
                                           Quendal::DatabaseValues{Quendal::DatabaseValue(level)}) == 1;
    }

    TestSupport::TempDir mDir;
};

TEST_F(ShippedDatabaseTest, EveryLevelIsALevelFileInAPackOnce) {
    const std::string content = std::string(TOVIK_SOURCE_DIR) + "/content";
    // Filenames are stored without an extension: /Tovik/Levels/goal_basin stands for a .png and a
    // .xml of that name under content/.
    const std::vector<std::string> files = column("Filename", "LevelInfo");
    // Without a lower bound the loops below would pass on an empty table.
    ASSERT_GE(files.size(), 11u);
    // The set drops repeats, so the two sizes agree only when no filename occurs twice.
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), files.size()) << "a level listed twice";
    for (const std::string& file : files) {
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // name begins with the prefix.
        EXPECT_EQ(file.rfind("/Tovik/Levels/", 0), 0u) << file;
        EXPECT_TRUE(std::filesystem::exists(content + file + ".png")) << file;
        EXPECT_TRUE(std::filesystem::exists(content + file + ".xml")) << file;
    }
    // Goes by level rows, so a pack is looked up once for each of its levels. Zero rows would mean
    // a level without a pack, two an ambiguous pack name.
    for (const std::string& pack : column("PackName", "LevelInfo")) {
        EXPECT_EQ(column("ID", "LevelPackInfo", "PackName = ?", pack).size(), 1u) << pack;
    }
}

TEST_F(ShippedDatabaseTest, LevelsNamedElsewhereAreCatalogued) {
    const struct {
        const char* table;
        const char* column;
    } references[] = {
        {"Achievements", "LevelFile"},     {"CollectibleInfo", "LevelFile"},  {"AgentsCollectibleInfo", "LevelFile"},
        {"ZorbChallengeInfo", "LevelName"}, {"AgentsChallengeInfo", "LevelName"},
    };
    for (const auto& r : references) {
        // Rows without a level are left out. A NULL is left out too, since in SQL NULL <> '' is
        // not true.
        const std::vector<std::string> levels = column(r.column, r.table, std::string(r.column) + " <> ''");
        // Guards the loop below, which would check nothing if the column were blank throughout.
        EXPECT_FALSE(levels.empty()) << r.table;
        for (const std::string& level : levels) EXPECT_TRUE(catalogued(level)) << r.table << ": " << level;
    }
}

// Each story's last listed pack sits where the game expects the story to end,
// and each first pack holds levels to play.
TEST_F(ShippedDatabaseTest, PacksOfEachStory) {
    // Expected values per story; listed counts the packs with an ID of 0 or more, so the bonus
    // pack is not among them.
    const struct {
        int storyline;
        int listed;
        const char* first;
        const char* bonus;
        int bonusLevels;  // the challenge stories: one for each group of challenges
    } stories[] = {
        {1000, 9, "LP_ONE", "LP_BONUS", 1},
        {1001, 3, "LP_ZORB_ONE", "LP_BONUS_ZORB", 2},
        {1002, 4, "LP_AGENTS_ONE", "LP_AGENTS_BONUS", 2},
    };
    for (const auto& s : stories) {
        SCOPED_TRACE(s.storyline);
        const std::string story = std::to_string(s.storyline);
        // The order by ID makes listed[0] the story's first pack. Rows with a negative ID, where
        // the bonus packs are kept, stay out of the count.
        const std::vector<std::string> listed = column(
            "PackName", "LevelPackInfo", "Storyline = " + story + " AND IsLevelPack = 1 AND ID >= 0 ORDER BY ID");
        // Has to be fatal, because the next line indexes the vector.
        ASSERT_EQ(int(listed.size()), s.listed);
        EXPECT_EQ(listed[0], s.first);
        // onLastPackInStory takes no arguments and answers from these statics, so both are set
        // first. The index counts from 0: with 9 listed packs the last one is 8.
        GameSettings::currentStoryline = s.storyline;
        GameSettings::currentLevelPackIndex = s.listed - 1;
        EXPECT_TRUE(GameSettings::onLastPackInStory());
        EXPECT_GE(GameSettings::getLevelCountForChapter(s.first), 2);
        // The bonus pack must exist once and with a negative ID, or it would be taken for a pack
        // of the story's normal run.
        EXPECT_EQ(column("ID", "LevelPackInfo", "PackName = ? AND ID < 0", s.bonus).size(), 1u);
        EXPECT_EQ(GameSettings::getLevelCountForChapter(s.bonus), s.bonusLevels);
        // Three stars a level of every pack the story lists.
        int levels = 0;
        for (const std::string& pack : listed) levels += GameSettings::getLevelCountForChapter(pack);
        // If the listed packs of a story held 20 levels together, the total would have to be 60.
        // Bonus levels are not in the sum, as their packs are not in listed.
        EXPECT_EQ(GameSettings::getTotalStarCount(s.storyline), 3 * levels);
    }
    // The secret cavern, the story hub's two hidden levels, the gallery's,
    // the achievements' and the challenges' special levels and the credits' level.
    EXPECT_EQ(GameSettings::getLevelCountForChapter("LP_SECRET"), 7);
}

// The hub runs these texts as they are: each must be one read-only
// statement, with nothing after it.
TEST_F(ShippedDatabaseTest, HubCountersAreSingleReadOnlySelects) {
    // The raw handle of the connection the fixture opened. It is needed for the tail pointer and
    // the read-only flag, and it stays the manager's to close.
    sqlite3* database = DatabaseManager::_getDatabase(MAIN_DATABASE_ID);
    ASSERT_NE(database, nullptr);
    int texts = 0;
    for (const char* sqlColumn : {"StarSQL1", "StarSQL2", "ItemSQL1", "ItemSQL2"}) {
        for (const std::string& sql : column(sqlColumn, "HubInfo", std::string(sqlColumn) + " <> ''")) {
            sqlite3_stmt* statement = nullptr;
            const char* tail = nullptr;
            // Prepare compiles only the first statement of the text and sets tail to the first
            // byte behind it.
            ASSERT_EQ(sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, &tail), SQLITE_OK) << sql;
            EXPECT_NE(sqlite3_stmt_readonly(statement), 0) << sql;
            // A closing semicolon belongs to the statement, so "SELECT 1;" leaves an empty tail,
            // while "SELECT 1; SELECT 2" leaves " SELECT 2" and fails.
            EXPECT_EQ(std::string(tail), "") << sql;
            // The counter needs a value to show, so a query that runs but yields no row fails as
            // well.
            EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW) << sql;
            sqlite3_finalize(statement);
            ++texts;
        }
    }
    // Shows that the loops met at least one text and did not pass on blank columns.
    EXPECT_GT(texts, 0);
    EXPECT_EQ(column("Storyline", "HubInfo", "Storyline IN (1000, 1001, 1002)").size(), 3u);
}

// The hub's counter icons show these columns as they are (their labels look
// them up as text keys and then show the counts): each is one picture glyph
// of the fonts, never a text key, which the icon would show raw.
TEST_F(ShippedDatabaseTest, HubCounterIconsAreOnePictureGlyphEach) {
    // The whole cell is compared with these strings, so two glyphs in a row or a glyph with a
    // space beside it fail just as a text key does.
    const std::set<std::string> pictures = {"\u2606", "\u2620", "\u2680", "\u2668"};  // ☆ ☠ ⚀ ♨
    for (const char* icon : {"StarCharacter", "ItemCharacter"}) {
        const std::vector<std::string> characters = column(icon, "HubInfo", "Storyline IN (1000, 1001, 1002)");
        ASSERT_EQ(characters.size(), 3u) << icon;
        for (const std::string& character : characters) {
            EXPECT_EQ(pictures.count(character), 1u) << icon << " holds \"" << character << "\"";
        }
    }
}

// The cloud copy finds a level by its name: no two levels share one, and the
// table refuses a second.
TEST_F(ShippedDatabaseTest, LevelNamesAreUnique) {
    const std::vector<std::string> names = column("Name", "LevelInfo");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    sqlite3* database = DatabaseManager::_getDatabase(MAIN_DATABASE_ID);
    ASSERT_NE(database, nullptr);
    // The name is already in the table, so the insert has to be refused. sqlite3_exec returns the
    // plain SQLITE_CONSTRAINT here as long as extended result codes are off for the connection.
    // Should the row get in after all, it would land only in this test's copy.
    const int rc = sqlite3_exec(database, "INSERT INTO LevelInfo (ID, Name, PackName) VALUES (9999, 'L_GOAL_BASIN', 'LP_ONE')",
                                nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, SQLITE_CONSTRAINT) << "a second level named L_GOAL_BASIN";
}

// Each story's hub page counts its stars from its own texts: numbers that
// agree with the story's star count and total, also once stars are won.
TEST_F(ShippedDatabaseTest, HubStarCountersReadTheStorysStars) {
    // Runs a query text taken from the database and returns its first value. The -1 for a result
    // without rows cannot be confused with a true count of 0.
    auto firstInt = [](const std::string& sql) {
        DatabaseIterator rows(MAIN_DATABASE_ID, sql, DatabaseIterator::ReadOnly{});
        return rows.next() ? rows.getIntAtIndex(0) : -1;
    };
    // Gives one level two stars, so the comparison of won stars is not just 0 against 0 in each
    // story.
    ASSERT_TRUE(DatabaseManager::updateEntry(MAIN_DATABASE_ID, "LevelInfo", "Stars = 2", "ID = 1"));
    for (int storyline : {1000, 1001, 1002}) {
        SCOPED_TRACE(storyline);
        const std::string story = std::to_string(storyline);
        const std::vector<std::string> won = column("StarSQL1", "HubInfo", "Storyline = " + story);
        const std::vector<std::string> total = column("StarSQL2", "HubInfo", "Storyline = " + story);
        ASSERT_EQ(won.size(), 1u);
        ASSERT_EQ(total.size(), 1u);
        // Both texts are run as SQL below, so a blank one has to stop the test here.
        ASSERT_FALSE(won[0].empty());
        ASSERT_FALSE(total[0].empty());
        EXPECT_EQ(firstInt(won[0]), GameSettings::getStarCount(storyline));
        EXPECT_EQ(firstInt(total[0]), GameSettings::getTotalStarCount(storyline));
        // The equality above would also hold if both sides were 0.
        EXPECT_GT(firstInt(total[0]), 0);
    }
    // Level 1 belongs to story 1000 and got two stars above. The sum of exactly 2 also shows that
    // the story's other levels ship without stars.
    EXPECT_EQ(firstInt(column("StarSQL1", "HubInfo", "Storyline = 1000")[0]), 2);
}

// World select shows each story's packs that are not hidden: every one of
// them holds levels, and every pack that holds levels is shown.
TEST_F(ShippedDatabaseTest, NoListedPackIsEmpty) {
    // Checks both directions for each story: first from the packs shown to their levels, then from
    // the packs with levels to their Hidden flag.
    for (int storyline : {1000, 1001, 1002}) {
        SCOPED_TRACE(storyline);
        const std::string story = std::to_string(storyline);
        const std::vector<std::string> shown =
            column("PackName", "LevelPackInfo", "Hidden = 0 AND ID >= 0 AND Storyline = " + story);
        EXPECT_FALSE(shown.empty());
        for (const std::string& pack : shown) {
            EXPECT_GE(column("ID", "LevelInfo", "PackName = ?", pack).size(), 1u) << pack;
        }
        for (const std::string& pack : column("PackName", "LevelPackInfo",
                                              "IsLevelPack = 1 AND ID >= 0 AND Storyline = " + story)) {
            // A pack without levels may be hidden, so it is passed over here; if it were shown,
            // the loop above would already have failed on it.
            if (column("ID", "LevelInfo", "PackName = ?", pack).empty()) continue;
            // Comparing with a list of one checks two things at once: the pack has a single row,
            // and that row's Hidden is 0.
            EXPECT_EQ(column("Hidden", "LevelPackInfo", "PackName = ?", pack), std::vector<std::string>{"0"}) << pack;
        }
    }
}

// The hub takes page i for storyline 1000 + i: the stories come first, in order.
TEST_F(ShippedDatabaseTest, HubRowsListTheStoriesFirstInStorylineOrder) {
    // The rowid gives the stored order, and SQL promises no order without an ORDER BY. Sorting by
    // Storyline would hide the very mistake this looks for.
    DatabaseIterator rows(MAIN_DATABASE_ID, "SELECT Storyline FROM HubInfo ORDER BY rowid LIMIT 3");
    for (int storyline : {1000, 1001, 1002}) {
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.getIntAtIndex(0), storyline);
    }
}

// Updates of missing rows are lost, so every row the game reads or writes ships.
TEST_F(ShippedDatabaseTest, EveryNamedSettingAndPlayerValueExists) {
    for (const char* name : {"CloudSync", "AllowFacebookPublishing", "AudioOn", "MusicOn", "VoiceOn", "SubtitlesOn",
                             "Graphics", "TargetFramerate", "DatabaseVersion"}) {
        EXPECT_EQ(column("Value", "Settings", "Name = ?", name).size(), 1u) << name;
    }
    // Starts from the game's own table of event names, so a name added there is checked here
    // without a change to the test.
    std::vector<std::string> events(std::begin(TK::PlayerDataEventNames), std::end(TK::PlayerDataEventNames));
    for (const char* name : {"RateMePromptEligible", "RateMePromptNumToPrompt", "DateOfNextVOSKCheck",
                             "VOSKDownloadWasInterrupted", "ShouldDeleteLocalVoskCat", "ZorbPackState",
                             "AgentsPackState"}) {
        events.push_back(name);
    }
    for (const std::string& name : events) {
        // Two rows are as wrong as none, since an update by name would then touch both.
        EXPECT_EQ(column("EventValue", "PlayerData", "EventName = ?", name).size(), 1u) << name;
    }
    EXPECT_EQ(column("Value", "Settings", "Name = 'DatabaseVersion'"), std::vector<std::string>{"1"});
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);
    EXPECT_EQ(GameSettings::getZorbPackStateInDB(), 2);
    EXPECT_EQ(GameSettings::getAgentsPackStateInDB(), 2);
}

TEST_F(ShippedDatabaseTest, AchievementsOfEveryReportedId) {
    std::vector<std::string> ids = {"ACH_CONFIDENCE", "ACH_EFFICIENT_CUT", "ACH_PERSISTENCE", "ACH_QUICK_FINISH",
                                    "ACH_FIRST_FILE", "ACH_TEN_FILES",     "ACH_ALL_FILES",   "ACH_ONE_BONUS",
                                    "ACH_ALL_BONUSES", "ACH_MINING_LASER"};
    // Each listed pack adds two ids: LP_ONE gives ACH_LP_ONE and ACH_TRIGNOME_LP_ONE. With the
    // nine packs of story 1000 and the ten fixed ids that makes 28.
    for (const std::string& pack :
         column("PackName", "LevelPackInfo", "Storyline = 1000 AND IsLevelPack = 1 AND ID >= 0")) {
        ids.push_back("ACH_" + pack);
        ids.push_back("ACH_TRIGNOME_" + pack);
    }
    for (const std::string& id : ids) {
        EXPECT_EQ(column("ID", "Achievements", "ID = ?", id).size(), 1u) << id;
    }
}

TEST_F(ShippedDatabaseTest, VoiceLinesUseTheGamesLineTypes) {
    const std::set<std::string> known(std::begin(TK::VoiceLocationNames), std::end(TK::VoiceLocationNames));
    const std::vector<std::string> types = column("LineType", "VoiceInfo");
    // Equal sets check both ways: no row has a type the game does not know, and each type the game
    // knows has at least one line.
    EXPECT_EQ(std::set<std::string>(types.begin(), types.end()), known);
    // NextLine refers to another row by its Filename, and that row must be marked as a reply and
    // be the only such one.
    for (const std::string& reply : column("NextLine", "VoiceInfo", "NextLine IS NOT NULL")) {
        EXPECT_EQ(column("ID", "VoiceInfo", "IsReply = 1 AND Filename = ?", reply).size(), 1u) << reply;
    }
    const std::vector<std::string> events = column("EventName", "TimebasedEventInfo");
    // Compared as a list and not as a set, so order and repeats count too.
    EXPECT_EQ(events, (std::vector<std::string>{"Christmas", "FeskelDay"}));
    // strftime gives NULL for a text it cannot read as a date, so this selects the rows with a bad
    // start date and expects none.
    EXPECT_TRUE(column("ID", "TimebasedEventInfo", "strftime('%s', StartDate) IS NULL").empty());
}

// Every text key the catalogue names has its English and French text.
TEST_F(ShippedDatabaseTest, TextsOfPacksAndChallenges) {
    // The script is loaded by a path inside the content, so the content is added first.
    TestSupport::addShippedContent(1);
    Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {});
    std::vector<std::string> keys = {"DASH", "BONUS_LEVEL_ABR", "LEVEL"};
    for (const char* text : {"TitleText", "SubtitleText", "LockedText"}) {
        for (const std::string& key : column(text, "LevelPackInfo")) keys.push_back(key);
    }
    for (const char* table : {"ZorbChallengeInfo", "AgentsChallengeInfo"}) {
        for (const std::string& key : column("Desc", table)) keys.push_back(key);
    }
    for (Quendal::Language language : {Quendal::ENGLISH_NTSC, Quendal::FRENCH_NTSC}) {
        const auto& texts = Quendal::TextManager::mDictionary[language];
        for (const std::string& key : keys) {
            const auto found = texts.find(key);
            // The end check comes first because found may be dereferenced only when the key
            // exists. An empty text fails like a missing one.
            EXPECT_TRUE(found != texts.end() && !found->second.empty()) << key << " in " << language;
        }
    }
    // Titles and level names are built in the current language, so it is set before the English
    // strings are expected.
    Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    EXPECT_EQ(GameSettings::getChapterTitle(0, 1000), "First Drops: Water finds a way");
    // Pack and level indexes count from 0 and are shown from 1: pack 0, level 1 reads 1-2. A bonus
    // pack shows a B in place of its number.
    EXPECT_EQ(GameSettings::levelShorthand("/Tovik/Levels/sandbox", true), "Level 1-2");
    EXPECT_EQ(GameSettings::levelShorthand("/Tovik/Levels/agents_bonus_slope", false), "B-1");
    // The dictionary is static, so it is emptied to keep these texts out of later tests.
    Quendal::TextManager::clearTables();
}

// Every text key a layout's widget shows and every key the engine's notices
// ask for by name has its English and French text; a missing one would draw
// as its raw key.
TEST_F(ShippedDatabaseTest, TextsTheLayoutsAndNoticesAskFor) {
    TestSupport::addShippedContent(1);
    Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {});
    // Beside the layouts' texts, the download pop-up's dialogue bodies.
    std::set<std::string> keys = {"ACHIEVEMENT_UNLOCKED_PREFIX", "WIFI_REQUIRED", "ERROR_NETWORK", "MEMORY",
                                  "DOWNLOAD_DAMAGED", "DOWNLOADING_FAILED"};
    // The leading space makes this match a whole attribute name; something like subtext=" is not
    // picked up.
    const std::string attribute = " text=\"";
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Data")) {
        const std::string name = entry.path().filename().string();
        // Only XML files whose name begins with SN_ are read as layouts.
        if (name.rfind("SN_", 0) != 0 || entry.path().extension() != ".xml") continue;
        std::ifstream in(entry.path());
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A plain text scan, not an XML parse: from text="DONE" it takes DONE, then searches on
        // from one character past the last match.
        for (size_t at = xml.find(attribute); at != std::string::npos; at = xml.find(attribute, at + 1)) {
            const size_t begin = at + attribute.size();
            const size_t end = xml.find('"', begin);
            // Skips an empty text="" and a value whose closing quote is missing.
            if (end != std::string::npos && end > begin) keys.insert(xml.substr(begin, end - begin));
        }
    }
    // Six keys are set by hand above, so more than 20 proves that at least 15 came from layouts.
    ASSERT_GT(keys.size(), 20u) << "the layouts were not read";
    for (Quendal::Language language : {Quendal::ENGLISH_NTSC, Quendal::FRENCH_NTSC}) {
        const auto& texts = Quendal::TextManager::mDictionary[language];
        for (const std::string& key : keys) {
            const auto found = texts.find(key);
            EXPECT_TRUE(found != texts.end() && !found->second.empty()) << key << " in " << language;
        }
    }
    Quendal::TextManager::clearTables();
}

// A statement that fails stops the build: the tool names the file, the line
// and the statement, and leaves no database behind.
TEST(DatabaseBuilderTest, AFailingStatementFailsTheBuildAndNamesIt) {
    // Needs no shipped database, so it is a plain TEST that works in its own directory and runs
    // the builder as a separate process.
    TestSupport::TempDir dir;
    const std::string good = dir.write("a.sql", "CREATE TABLE T (ID INTEGER);\n-- rows\nINSERT INTO T VALUES (1);\n");
    const std::string bad =
        dir.write("b.sql", "INSERT INTO T VALUES (2);\n\n  -- a typo\n  INSERT INTO Q VALUES (3);\n");
    const std::string out = dir / "out.db";
    // popen hands over only standard output; 2>&1 adds the error stream, so the message is caught
    // whichever stream it goes to.
    const std::string command = std::string(TOVIK_DATABASE_BUILDER) + " " + out + " " + good + " " + bad + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // Called after the output has been read to its end; it waits for the tool and returns its exit
    // status.
    EXPECT_NE(pclose(pipe), 0);
    EXPECT_NE(output.find(bad + ":4:"), std::string::npos) << output;
    EXPECT_NE(output.find("no such table: Q"), std::string::npos) << output;
    EXPECT_NE(output.find("INSERT INTO Q VALUES (3);"), std::string::npos) << output;
    // a.sql and the first insert of b.sql are fine by themselves, yet neither the database nor the
    // .new file beside it may remain.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(out + ".new"));

    // The same files without the typo build, all in one go.
    dir.write("b.sql", "INSERT INTO T VALUES (2);\n");
    ASSERT_EQ(std::system((std::string(TOVIK_DATABASE_BUILDER) + " " + out + " " + good + " " + bad).c_str()), 0);
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(out.c_str(), &database), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT COUNT(*) FROM T", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // One row from each file: the 1 from a.sql and the 2 from b.sql.
    EXPECT_EQ(sqlite3_column_int(count, 0), 2);
    // Finalized before the close, because sqlite3_close refuses with SQLITE_BUSY while a statement
    // is still open.
    sqlite3_finalize(count);
    sqlite3_close(database);
}

}  // namespace
