/*
 * Checks a store of level packs and their levels through its public calls, backed by a database
 * file in a temporary directory. The fixture sets that directory through a static call before it
 * asks for the shared instance, and replaces it again once the test body is done. Tests feed in
 * JSON for albums and photos, then read ids, names and likes back as text. The expectations rest
 * on a few rules: ids match whole, names match by any part in any case, and results are ordered by
 * the text of the id. The last test makes the database impossible to open.
 */
#include "Classes/PackageLevelManager/PackageLevelHandler.h"
#include "Utilities/Logger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Tovik::PackageLevelHandler;
using nlohmann::json;

class PackageLevelHandlerTest : public ::testing::Test {
protected:
    // Runs before each test body. The directory is set first, then the instance is fetched, so the
    // store works under this test's own folder.
    void SetUp() override {
        PackageLevelHandler::setApplicationDocumentsDirectory(home / "Documents");
        store = PackageLevelHandler::getInstance();
    }
    // The directory is static state and outlives the fixture, so it is replaced here, while home
    // still exists: members are destroyed after TearDown.
    void TearDown() override { PackageLevelHandler::setApplicationDocumentsDirectory(""); }

    // Builds a photo with its likes nested under like_info. Passing json::object() gives a photo
    // that lacks both like values. likeInfo is copied into the result.
    static json photo(const std::string& id, const std::string& caption, const std::string& album, json likeInfo) {
        return {{"object_id", id}, {"caption", caption}, {"album_object_id", album}, {"like_info", likeInfo}};
    }

    // GoogleTest constructs a new fixture for every test, so tests don't share this directory.
    TestSupport::TempDir home;
    // Borrowed from getInstance; the fixture must not delete it.
    PackageLevelHandler* store = nullptr;
};

TEST_F(PackageLevelHandlerTest, AnEmptyAlbumListKeepsThePackagesAndAFullOneReplacesThem) {
    store->saveLevelPackages(json::array({{{"object_id", "100"}, {"name", "Tovik Pack One"}},
                                          {{"object_id", "200"}, {"name", "Tovik Pack Two"}}}));
    EXPECT_TRUE(std::filesystem::exists(home / "Documents/ValmoranConcept.sqlite"));
    store->saveLevelPackages(json::array());
    // The lower-case part "pack two" finds "Tovik Pack Two", which also proves that the empty list
    // above removed nothing.
    EXPECT_EQ(store->getLevelPackageIDWithIdOrName("pack two"), "200");

    // The id is a JSON number here, where the earlier albums used strings. The lookup below still
    // takes and returns the text "300".
    store->saveLevelPackages(json::array({{{"object_id", 300}, {"name", "Zorb"}}}));
    EXPECT_FALSE(store->getLevelPackageIDWithIdOrName("pack one"));
    EXPECT_FALSE(store->getLevelPackageIDWithIdOrName("200"));
    EXPECT_EQ(store->getLevelPackageIDWithIdOrName("300"), "300") << "numbers are kept as their decimal text";
}

// The empty text is inside every album's name: a screen that names no pack
// must not be answered with whichever album sorts first.
TEST_F(PackageLevelHandlerTest, AnEmptyPackIdMatchesNoAlbum) {
    store->saveLevelPackages(json::array({{{"object_id", "100"}, {"name", "Tovik Pack One"}}}));
    EXPECT_FALSE(store->getLevelPackageIDWithIdOrName(""));
    // The same album is found by a real part of its name, so the refusal above comes from the
    // empty text and not from an empty store.
    EXPECT_EQ(store->getLevelPackageIDWithIdOrName("pack one"), "100");
}

TEST_F(PackageLevelHandlerTest, ResavingAPhotoUpdatesItsLikesAndInsertsNothing) {
    store->saveLevel(photo("501", "Level 03 ", "100", {{"like_count", 4}, {"user_likes", 0}}));
    // Same id as the first save but a different caption, so the checks below can tell an update
    // from a replacement or a second row.
    store->saveLevel(photo("501", "Level 03 again", "100", {{"like_count", 9}, {"user_likes", 1}}));
    const std::optional<Tovik::Level> level = store->getLevelObjectWithLevelName(" 03 ", "100");
    // Must be an ASSERT: the reads below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(level);
    EXPECT_EQ(level->levelName, "Level 03 ") << "an update changes the likes only";
    EXPECT_EQ(level->numberOfLikes, "9");
    EXPECT_EQ(level->userLikes, "1");
    // photo() supplies no package name, so the field reads back as the text for a missing value.
    EXPECT_EQ(level->packageName, "(null)");
    EXPECT_FALSE(store->getLevelObjectWithLevelName("again", "100")) << "a second row was inserted";

    // A value the answer lacks is stored as the text the service's client wrote.
    store->saveLevel(photo("502", "Level 04 ", "100", json::object()));
    EXPECT_EQ(store->getLevelObjectWithLevelName(" 04 ", "100")->numberOfLikes, "(null)");
}

TEST_F(PackageLevelHandlerTest, LevelNamesMatchCaptionsInAnyCaseAndIdsMatchWhole) {
    store->saveLevel(photo("12", "Tovik LEVEL 03 done", "100", {{"like_count", 1}, {"user_likes", 0}}));
    store->saveLevel(photo("123", "Tovik level 13 done", "100", {{"like_count", 7}, {"user_likes", 1}}));
    store->saveLevel(photo("124", "Other 03 pack", "1000", {{"like_count", 2}, {"user_likes", 0}}));
    EXPECT_EQ(store->getLevelIDWithLevelName(" 03 ", "100"), "12");
    EXPECT_EQ(store->getLevelIDWithLevelName("level 03", "100"), "12");
    EXPECT_FALSE(store->getLevelIDWithLevelName(" 05 ", "100"));
    // The pack id "100" must not take the levels of pack "1000", nor "12" the likes of "123".
    EXPECT_EQ(store->getLevelIDWithLevelName(" 03 ", "1000"), "124");
    EXPECT_FALSE(store->existLevelsWithLevelPackageId("10"));
    // "2" lies inside all three stored ids, 12, 123 and 124, yet is none of them.
    EXPECT_FALSE(store->existLevelIDWithLevelId("2"));
    // Takes the bare like values, not a whole photo. Level 123 must keep its 7 while level 12 goes
    // from 1 to 50.
    store->updateLevelInfo({{"like_count", 50}, {"user_likes", 1}}, "12");
    EXPECT_EQ(store->getLevelObjectWithLevelName(" 13 ", "100")->numberOfLikes, "7");
    EXPECT_EQ(store->getLevelObjectWithLevelName(" 03 ", "100")->numberOfLikes, "50");
}

// The empty text is inside every caption: a name that names nothing must
// not be answered with whichever level of the pack sorts first.
TEST_F(PackageLevelHandlerTest, AnEmptyLevelNameMatchesNoLevel) {
    store->saveLevel(photo("12", "Tovik level 03 ", "100", {{"like_count", 4}, {"user_likes", 1}}));
    EXPECT_FALSE(store->getLevelObjectWithLevelName("", "100"));
    EXPECT_FALSE(store->getLevelIDWithLevelName("", "100"));
    EXPECT_TRUE(store->fetchLevelsWithLevelIdOrName("").empty());
    EXPECT_EQ(store->getLevelIDWithLevelName(" 03 ", "100"), "12");
}

// Ids are the service's, matched whole: a photo whose id lies inside a
// stored one is another photo, saved with its own likes, and a pack whose
// id lies inside another's has no levels until its own are saved.
TEST_F(PackageLevelHandlerTest, AnIdInsideALongerStoredIdIsAnotherOne) {
    // The longer ids go in first, so that "501" and "100" are looked up while "5012" and "1000"
    // are the stored ones.
    store->saveLevel(photo("5012", "Tovik level 13 ", "1000", {{"like_count", 7}, {"user_likes", 1}}));
    EXPECT_FALSE(store->existLevelIDWithLevelId("501"));
    EXPECT_FALSE(store->existLevelsWithLevelPackageId("100"));
    // If this photo were taken for 5012, its save would turn that row's 7 into 2 and add no row;
    // the checks below rule out both.
    store->saveLevel(photo("501", "Tovik level 03 ", "100", {{"like_count", 2}, {"user_likes", 0}}));
    ASSERT_TRUE(store->getLevelObjectWithLevelName(" 03 ", "100"));
    EXPECT_EQ(store->getLevelObjectWithLevelName(" 03 ", "100")->numberOfLikes, "2");
    EXPECT_EQ(store->getLevelObjectWithLevelName(" 13 ", "1000")->numberOfLikes, "7");
    EXPECT_TRUE(store->existLevelsWithLevelPackageId("100"));
}

TEST_F(PackageLevelHandlerTest, TiesGoToTheLowestIdText) {
    store->saveLevelPackages(json::array({{{"object_id", "300"}, {"name", "Tovik Pack"}},
                                          {{"object_id", "200"}, {"name", "tovik pack deluxe"}}}));
    // Both names contain the text. Album 300 was listed first and its whole name matches, yet 200
    // wins because "200" sorts before "300".
    EXPECT_EQ(store->getLevelPackageIDWithIdOrName("TOVIK PACK"), "200");
    store->saveLevel(photo("90", "Level 01 b", "200", {{"like_count", 1}, {"user_likes", 0}}));
    store->saveLevel(photo("100", "Level 01 a", "200", {{"like_count", 2}, {"user_likes", 0}}));
    // As numbers 90 would come first; as texts "100" does, since '1' sorts before '9'.
    EXPECT_EQ(store->getLevelIDWithLevelName(" 01 ", "200"), "100") << "ids sort as texts";
}

TEST_F(PackageLevelHandlerTest, ResettingTheLikesLeavesNoLevelLikedByThePlayer) {
    store->saveLevel(photo("1", " 01 ", "100", {{"like_count", 3}, {"user_likes", 1}}));
    // The player's like is a boolean here and the number 1 above; the reset must bring both to "0"
    // and leave the like count alone.
    store->saveLevel(photo("2", " 02 ", "100", {{"like_count", 3}, {"user_likes", true}}));
    store->resetUserLikes();
    EXPECT_EQ(store->getLevelObjectWithLevelName(" 01 ", "100")->userLikes, "0");
    EXPECT_EQ(store->getLevelObjectWithLevelName(" 02 ", "100")->userLikes, "0");
    EXPECT_EQ(store->getLevelObjectWithLevelName(" 02 ", "100")->numberOfLikes, "3");
}

TEST_F(PackageLevelHandlerTest, ListsSortByIdTextMatchIdsWholeAndNamesInAnyCase) {
    store->saveLevelPackages(json::array({{{"object_id", "30"}, {"name", "Tovik Pack"}},
                                          {{"object_id", "200"}, {"name", "Zorb Pack"}}}));
    store->saveLevel(photo("90", "Level 01 ", "200", {{"like_count", 1}, {"user_likes", 0}}));
    store->saveLevel(photo("100", "Level 02 ", "200", {{"like_count", 2}, {"user_likes", 1}}));
    // Chosen to trip loose matching: id 1000 contains 100, and pack id 20 lies inside 200. Its
    // caption shares "level 01" with level 90 in another case.
    store->saveLevel(photo("1000", "Bonus LEVEL 01 ", "20", {{"like_count", 3}, {"user_likes", 0}}));
    // Reduces levels to their ids in the order returned, so the comparisons below check order as
    // well as content.
    const auto ids = [](const std::vector<Tovik::Level>& levels) {
        std::vector<std::string> out;
        for (const Tovik::Level& level : levels) out.push_back(level.levelId);
        return out;
    };
    std::vector<std::string> packages;
    for (const Tovik::LevelPackage& package : store->fetchLevelPackages()) packages.push_back(package.packageId);
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(packages, (std::vector<std::string>{"200", "30"}));

    struct Case {
        const char* name;
        std::vector<Tovik::Level> found;
        std::vector<std::string> expected;
    };
    // The queries all run while this array is initialised, before the loop compares anything. For
    // example, "level 01" finds levels 90 and 1000, expected as "1000", "90" because ids sort as
    // text.
    const Case cases[] = {
        {.name = "a pack's levels", .found = store->fetchLevelsWithPackageIdOrName("200"), .expected = {"100", "90"}},
        {.name = "a pack id inside another", .found = store->fetchLevelsWithPackageIdOrName("2"), .expected = {}},
        {.name = "a pack's name in any case", .found = store->fetchLevelsWithPackageIdOrName("zORB"),
         .expected = {"100", "90"}},
        {.name = "no pack's name", .found = store->fetchLevelsWithPackageIdOrName("Agents"), .expected = {}},
        {.name = "an empty pack text", .found = store->fetchLevelsWithPackageIdOrName(""), .expected = {}},
        {.name = "an id whole", .found = store->fetchLevelsWithLevelIdOrName("100"), .expected = {"100"}},
        {.name = "a name in any case", .found = store->fetchLevelsWithLevelIdOrName("level 01"), .expected = {"1000", "90"}},
        {.name = "nothing", .found = store->fetchLevelsWithLevelIdOrName(" 07 "), .expected = {}},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the case's name tells which one
    // failed.
    for (const Case& c : cases) EXPECT_EQ(ids(c.found), c.expected) << c.name;

    const std::optional<Tovik::Level> level = store->getLevelObjectWithLevelId("100");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->levelName, "Level 02 ");
    EXPECT_FALSE(store->getLevelObjectWithLevelId("10"));
}

TEST_F(PackageLevelHandlerTest, TheLikeCountAloneChangesAndTheOwnLikeStays) {
    store->saveLevel(photo("7", " 03 ", "100", {{"like_count", 4}, {"user_likes", 1}}));
    // The user_likes of 0 passed here must be ignored: the count becomes 12 while the player's own
    // like stays 1.
    store->updateLevelWithLevelID("7", {{"like_count", 12}, {"user_likes", 0}});
    // No level 77 is stored. The update must neither insert one nor reach level 7, whose count is
    // still expected to be 12.
    store->updateLevelWithLevelID("77", {{"like_count", 99}});
    const std::optional<Tovik::Level> level = store->getLevelObjectWithLevelId("7");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->numberOfLikes, "12");
    EXPECT_EQ(level->userLikes, "1");
    EXPECT_EQ(store->fetchLevelsWithLevelIdOrName("77").size(), 0u);
}

// Writing a value out recurses once per level: a like count nested twenty
// thousand deep is kept as a missing value instead of overflowing the stack.
TEST_F(PackageLevelHandlerTest, AValueNestedTooDeepIsKeptAsMissing) {
    // Parsed, never copied: copying a value recurses as well.
    const std::string deep = std::string(20000, '[') + "5" + std::string(20000, ']');
    const json likes = json::parse("{\"like_count\": " + deep + "}");
    EXPECT_EQ(PackageLevelHandler::textOf(likes, "like_count"), "(null)");
    // Shallow nesting is still written out, in compact form: "[[1, 2]]" loses its space.
    EXPECT_EQ(PackageLevelHandler::textOf(json::parse(R"({"like_count": [[1, 2]]})"), "like_count"), "[[1,2]]");
    // The photo is parsed from text instead of built with photo(), because that helper copies the
    // like values and would recurse through the deep one.
    store->saveLevel(json::parse(R"({"object_id": "8", "caption": " 04 ", "album_object_id": "100",
                                    "like_info": {"user_likes": 0, "like_count": )" + deep + "}}"));
    EXPECT_EQ(store->getLevelObjectWithLevelId("8")->numberOfLikes, "(null)");
}

TEST_F(PackageLevelHandlerTest, AStoreThatCannotOpenLogsAndAnswersNothing) {
    // A plain file now occupies the path of the database's folder, so the database can't be opened
    // beneath it.
    home.write("Documents", "a file where the folder should be");
    PackageLevelHandler::setApplicationDocumentsDirectory(home / "Documents");
    // The threshold is static and shared with other tests, so the old value is kept and put back
    // below.
    const int severity = Quendal::Logger::mMinimalSeverityToLog;
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    testing::internal::CaptureStderr();
    store->saveLevelPackages(json::array({{{"object_id", "1"}, {"name", "A"}}}));
    // Answers are held in locals and checked once the capture has ended and the threshold is
    // restored, so failure messages don't land in the captured text.
    const std::optional<std::string> pack = store->getLevelPackageIDWithIdOrName("1");
    const bool exists = store->existLevelIDWithLevelId("1");
    const std::string log = testing::internal::GetCapturedStderr();
    Quendal::Logger::mMinimalSeverityToLog = severity;
    EXPECT_FALSE(pack);
    EXPECT_FALSE(exists);
    EXPECT_NE(log.find("Unresolved error"), std::string::npos) << log;
}

}  // namespace
