// A story pack whose script SQLite would read otherwise than the game's
// check of it: the refused keyword hidden behind a byte-order mark, or
// inside what SQLite takes as one parameter.
#include "ProgramRuns.h"
#include "StoryPackListings.h"

#include "Classes/ZorbPackAssetManager.h"
#include "IO/IOTestSupport.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Qualified, not the whole namespace: the names stay this file's own in a unity build.
namespace StoryPackReading {
using ProgramRuns::ProgramRun;
using ProgramRuns::execute;
using ProgramRuns::playerValue;
using ProgramRuns::runProgram;
using ProgramRuns::userFolderWithShippedDatabase;

namespace {

// The pack's own row, written by a common table expression: what the pack
// may add, through what a content script may not use.
const char* const kRowThroughACommonTable =
    "WITH a(x) AS (SELECT 1) INSERT INTO PlayerData (EventName, EventValue, EventStringValue) "
    "SELECT 'ZorbPackContentInstalled', x, '' FROM a;\n";

}  // namespace

// Each script, served as the villain's pack, would install it: SQLite reads
// a byte-order mark where a token starts as white space, and a parameter's
// name with a "(...)" after it as one token, whatever quotes or comment
// marks are inside, so the WITH after it is the keyword. The game refuses
// the script before any of it runs, saying what it held; the pack's row is
// not there and the pack is offered again.
TEST(StoryPackScriptReadingTest, AScriptHidingWithFromTheCheckIsRefusedAndThePackOfferedAgain) {
    struct Case {
        const char* label;
        std::string script;
        const char* refusal;  // what the log says the script held
    } cases[] = {
        {.label = "a byte-order mark", .script = "\xef\xbb\xbf" + std::string(kRowThroughACommonTable),
         .refusal = "uses a byte-order mark, which a content script may not; not run"},
        {.label = "a parameter holding a comment's start",
         .script = "SELECT :a(/*);\n" + std::string(kRowThroughACommonTable) + "-- */\n",
         .refusal = "uses a parameter, which a content script may not; not run"},
        {.label = "a parameter holding a quote",
         .script = "SELECT $a(');\n" + std::string(kRowThroughACommonTable) + "-- '\n",
         .refusal = "uses a parameter, which a content script may not; not run"},
        {.label = "a parameter holding a bracket",
         .script = "SELECT #a([);\n" + std::string(kRowThroughACommonTable) + "-- ]\n",
         .refusal = "uses a parameter, which a content script may not; not run"},
        {.label = "a parameter holding a line comment's start",
         .script = "SELECT @a(--);\n" + std::string(kRowThroughACommonTable),
         .refusal = "uses a parameter, which a content script may not; not run"},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderWithShippedDatabase(dir);
        const std::string database = user + "/tovik.db";
        // A star of the hero's story: the hub offers the villain's pack.
        ASSERT_TRUE(execute(database, "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                      "WHERE Filename='/Tovik/Levels/goal_basin'"));
        AssetDeliveryTestSupport::AssetService service;
        StoryPackListings::servePack(service, dir, c.script);
        const ProgramRun run =
            runProgram("--headless --scale 1 --log-level 0 --asset-root " + service.root() + " --script " +
                           std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack_refused_script.txt --user-dir user",
                       dir, true, dir.path());
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        EXPECT_NE(run.out.find(c.refusal), std::string::npos) << c.label << "\n" << run.lastLines();
        EXPECT_NE(run.out.find("error dialogue: DOWNLOAD_DAMAGED"), std::string::npos) << c.label << "\n"
                                                                                      << run.lastLines();
        EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), -1) << c.label << ": the script's own row";
        EXPECT_EQ(playerValue(database, "ZorbPackState"), 1) << c.label << ": the pack is offered again";
    }
}

}  // namespace StoryPackReading
