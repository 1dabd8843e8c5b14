// A story pack downloaded from a loopback content service, and what a
// failed or killed download leaves behind.

#include "ProgramRuns.h"
#include "StoryPackListings.h"

#include "AssetDelivery/QXDAssetManager.h"
#include "Classes/ZorbPackAssetManager.h"
#include "IO/IOTestSupport.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "support/HostilePackScripts.h"

#include <memory>
#include <thread>
#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace ProgramRuns;

namespace {

// The villain's pack lists its own assets; the main content's listing, asked
// at the same launch, stays empty.
const std::string kStoryPackClient = Tovik::ZorbPackAssetManager::kNames.appName;

using StoryPackListings::onePackListing;

}  // namespace

// The villain's story pack from a new install's hub, end to end: the asset
// server's pack is listed, fetched and unpacked into the pack folder, the
// pop-up hears its progress and the news that it is in, the pack's script
// adds its row, and the story opens on its world select. The user folder is
// named relative to the run's folder, as the README's commands name theirs.
TEST(StoryPackScriptTest, TheHubDownloadsTheVillainsPackAndItsScriptRuns) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    // A star of the hero's story: the hub's download button waits for one.
    ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    ASSERT_EQ(playerValue(user + "/tovik.db", "ZorbPackState"), 2) << "the shipped state";
    AssetServerProcess server;
    ASSERT_FALSE(server.root().empty()) << "the asset server did not start";
    const ProgramRun run =
        runProgram("--headless --scale 1 --log-level 0 --asset-root " + server.root() + " --script " +
                       std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack.txt --user-dir user --dump-frame pack.png",
                   dir, true, dir.path());
    const std::string requests = server.stop();
    // The run logs every message its receivers hear: its end says enough.
    const std::string end = run.lastLines();
    EXPECT_EQ(run.exitCode, 0) << end;
    EXPECT_NE(run.out.find("stack: [520 532]"), std::string::npos) << end;
    EXPECT_NE(requests.find("/listassets/splorvik-v4-zorbiap?"), std::string::npos) << requests;
    EXPECT_NE(requests.find("/downloadasset/splorvik-v4-zorbiap/zorbiap?"), std::string::npos) << requests;
    // In this order: the network test's answer, progress, the pack in, its script.
    const std::vector<std::string> steps = {
        "Screen_ZorbDownload::messageRx( 1035", "Screen_ZorbDownload::messageRx( 1135",
        "Screen_ZorbDownload::messageRx( 1136",
        "attempting to run update script: /Tovik/Data/UpdateScripts/update_db_zorb_iap.sql"};
    size_t from = 0;
    for (const std::string& step : steps) {
        const size_t at = run.out.find(step, from);
        ASSERT_NE(at, std::string::npos) << step << " not after the step before it";
        from = at;
    }
    EXPECT_EQ(playerValue(user + "/tovik.db", "ZorbPackState"), 2);
    EXPECT_EQ(playerValue(user + "/tovik.db", "ZorbPackContentInstalled"), 1) << "the pack script's row";
    const std::string pack = user + "/VOSK/zorbiap-v4";
    EXPECT_TRUE(std::filesystem::is_regular_file(pack + "/Content/Tovik/Levels/zorb_pack_pools.xml"));
    EXPECT_TRUE(std::filesystem::is_regular_file(pack + "/Content/Tovik/Data/UpdateScripts/update_db_zorb_iap.sql"));
    EXPECT_TRUE(std::filesystem::is_regular_file(pack + "/zorbiapLocalVoskCatalog.plist"));
    EXPECT_FALSE(std::filesystem::exists(pack + "/zorbiapcontent.zip"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "pack.png"));
}

// The user folder named through other folders: the pack installs as it does
// for the plain name, into the folder the system reaches by that name. Out
// of a link, ".." is the parent of the link's target, not the folder the
// link stands in.
TEST(StoryPackScriptTest, AUserFolderNamedThroughOtherFoldersTakesThePack) {
    struct Case {
        const char* label;
        const char* userDir;  // as given to --user-dir
        const char* folder;   // the folder it names, below the run's
    } cases[] = {
        {.label = "a parent step", .userDir = "sub/../user", .folder = "user"},
        {.label = "a dot and a trailing slash", .userDir = "./user/", .folder = "user"},
        {.label = "a parent step out of a link", .userDir = "link/../user", .folder = "deep/user"},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        std::filesystem::create_directories(dir / "sub");
        std::filesystem::create_directories(dir / "deep/inner");
        std::filesystem::create_directory_symlink(dir / "deep/inner", dir / "link");
        const std::string user = dir / c.folder;
        std::filesystem::create_directories(user);
        std::filesystem::copy_file(std::string(TOVIK_BUNDLE) + "/Content/Tovik/Data/tovik.db", user + "/tovik.db");
        // An adult with a star of the hero's story: the hub offers the pack.
        ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE PlayerData SET EventValue=30 WHERE EventName='EDOB';"
                                                "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                                "WHERE Filename='/Tovik/Levels/goal_basin'"));
        AssetServerProcess server;
        ASSERT_FALSE(server.root().empty()) << "the asset server did not start";
        const ProgramRun run = runProgram("--headless --scale 1 --log-level 4 --asset-root " + server.root() +
                                              " --script " + std::string(TOVIK_TEST_FIXTURES) +
                                              "/shell/story_pack.txt --user-dir " + c.userDir,
                                          dir, true, dir.path());
        server.stop();
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        EXPECT_EQ(run.out.find("unsafe entry name"), std::string::npos) << c.label << "\n" << run.lastLines();
        EXPECT_NE(run.out.find("stack: [520 532]"), std::string::npos) << c.label << "\n" << run.lastLines();
        EXPECT_EQ(playerValue(user + "/tovik.db", "ZorbPackContentInstalled"), 1) << c.label;
        EXPECT_TRUE(std::filesystem::is_regular_file(user + "/VOSK/zorbiap-v4/Content/Tovik/Levels/zorb_pack_pools.xml"))
            << c.label;
    }
}

// The same pop-up with a service that cannot be reached (a closed loopback
// port) or never answers: the failed listing reaches the pop-up, which says
// the download failed and to try again later, not that space is short. The
// silent service's transfer gives up after a second of no progress (the
// shell's setting): the script waits for the dialogue sixty seconds of the
// stepped clock, which no machine draws within one real second, so the case
// does not hang on how fast the machine draws.
TEST(StoryPackScriptTest, AnUnreachableServiceShowsThePopUpsFailureDialogue) {
    SilentServer silent;
    ASSERT_FALSE(silent.root().empty());
    struct Case {
        const char* label;
        std::string root;
    } cases[] = {
        {.label = "a closed port", .root = "http://127.0.0.1:9/vosk/api/"},
        {.label = "a server that never answers", .root = silent.root()},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderWithShippedDatabase(dir);
        ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                                "WHERE Filename='/Tovik/Levels/goal_basin'"));
        const ProgramRun run =
            runProgram("--headless --scale 1 --log-level 0 --asset-root " + c.root + " --script " +
                           std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack_unreachable.txt --user-dir user",
                       dir,
                       {.withErrors = true, .workingFolder = dir.path(), .moreSettings = "\"networkNoProgressSeconds\": 1"});
        const std::string end = run.lastLines();
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << end;
        EXPECT_NE(run.out.find("Screen_ZorbDownload::messageRx( 1137"), std::string::npos) << c.label << "\n" << end;
        EXPECT_NE(run.out.find("535 506]"), std::string::npos) << c.label << "\n" << end;
        EXPECT_NE(run.out.find("error dialogue: DOWNLOADING_FAILED"), std::string::npos) << c.label << "\n" << end;
        EXPECT_EQ(run.out.find("error dialogue: MEMORY"), std::string::npos) << c.label;
        EXPECT_EQ(run.out.find("Screen_ZorbDownload::messageRx( 1136"), std::string::npos) << c.label << "\n" << end;
        EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/zorbiap-v4/Content")) << c.label;
    }
}

// The pack's archive arrives on a disk that fills up (a file-size limit on
// the run: past it every write fails): the download stops at the first
// failed write, its partial archive goes, and the pop-up asks the player to
// free some space, not that the download arrived damaged.
TEST(StoryPackScriptTest, AFullDiskAsksForSpaceAndLeavesNoArchive) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    // Above every other file the run writes (the database is the largest), below the archive.
    const uint64_t limit = std::filesystem::file_size(user + "/tovik.db") + (4u << 20);
    AssetDeliveryTestSupport::AssetService service;
    const std::string body = std::string("PK\3\4") + std::string(limit + (4u << 20), 'z');
    service.serve("zorbiap", {.body = body});
    service.setListingOf(kStoryPackClient, onePackListing(body.size(), body.size()));
    const ProgramRun run =
        runProgram("--headless --scale 1 --log-level 0 --asset-root " + service.root() + " --script " +
                       std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack_unreachable.txt --user-dir user",
                   dir, {.withErrors = true, .workingFolder = dir.path(), .fileSizeLimit = limit});
    const std::string end = run.lastLines();
    EXPECT_EQ(run.exitCode, 0) << end;
    EXPECT_NE(run.out.find("Screen_ZorbDownload::messageRx( 1137"), std::string::npos) << end;
    EXPECT_NE(run.out.find("DownloadNoSpace = <int: 1>"), std::string::npos) << end;
    EXPECT_EQ(run.out.find("DownloadDamaged = <int: 1>"), std::string::npos) << end;
    EXPECT_NE(run.out.find("error dialogue: MEMORY"), std::string::npos) << end;
    EXPECT_EQ(run.out.find("error dialogue: DOWNLOAD_DAMAGED"), std::string::npos) << end;
    // One failed write, not one a chunk for the rest of the body.
    size_t failedWrites = 0;
    for (size_t at = run.out.find("could not write to"); at != std::string::npos;
         at = run.out.find("could not write to", at + 1))
        ++failedWrites;
    EXPECT_EQ(failedWrites, 1u) << end;
    EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/zorbiap-v4/zorbiapcontent.zip"));
    EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/zorbiap-v4/Content"));
}

// The pack's folder refuses the archive's write (it is read-only; a run as
// root gives up the capability that would write there anyway): the pop-up
// says the download failed, not that space is short, and nothing is left.
TEST(StoryPackScriptTest, ARefusedWriteIsToldAsAFailedDownloadNotAsNoRoom) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    const std::string pack = user + "/VOSK/zorbiap-v4";
    std::filesystem::create_directories(pack);
    std::filesystem::permissions(pack, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    AssetDeliveryTestSupport::AssetService service;
    const std::string body = std::string("PK\3\4") + std::string(4096, 'z');
    service.serve("zorbiap", {.body = body});
    service.setListingOf(kStoryPackClient, onePackListing(body.size(), body.size()));
    const ProgramRun run =
        runProgram("--headless --scale 1 --log-level 0 --asset-root " + service.root() + " --script " +
                       std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack_unreachable.txt --user-dir user",
                   dir, {.withErrors = true, .workingFolder = dir.path(),
                         .launcher = geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search" : ""});
    std::filesystem::permissions(pack, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    const std::string end = run.lastLines();
    EXPECT_EQ(run.exitCode, 0) << end;
    EXPECT_NE(run.out.find("/downloadasset/splorvik-v4-zorbiap/zorbiap?"), std::string::npos) << end;
    EXPECT_NE(run.out.find("Screen_ZorbDownload::messageRx( 1137"), std::string::npos) << end;
    EXPECT_EQ(run.out.find("DownloadNoSpace = <int: 1>"), std::string::npos) << end;
    EXPECT_NE(run.out.find("error dialogue: DOWNLOADING_FAILED"), std::string::npos) << end;
    EXPECT_EQ(run.out.find("error dialogue: MEMORY"), std::string::npos) << end;
    EXPECT_FALSE(std::filesystem::exists(pack + "/zorbiapcontent.zip"));
    EXPECT_FALSE(std::filesystem::exists(pack + "/Content"));
}

// A run killed while the pack's archive arrives (a service in this process
// sends it slowly) leaves the half archive in the pack folder; the next
// launch removes it before anything else reads the folder, whether or not
// the archive's name has an extension, and takes none of it for installed.
TEST(StoryPackScriptTest, ALaunchAfterAKilledDownloadFindsNoArchive) {
    for (const std::string fileName : {"zorbiapcontent.zip", "zorbiapcontent"}) {
        TestSupport::TempDir dir;
        const std::string user = userFolderWithShippedDatabase(dir);
        ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                                "WHERE Filename='/Tovik/Levels/goal_basin'"));
        AssetDeliveryTestSupport::AssetService service;
        const std::string body(400000, 'z');  // eight seconds at the slow pace
        service.serve("zorbiap", {.body = body, .slow = true});
        service.setListingOf(kStoryPackClient, "{\"result\":{\"data\":[{\"asset\":\"zorbiap\",\"fileName\":\"" + fileName + "\","
                           "\"assetVersion\":\"1.0\",\"fileSize\":" + std::to_string(body.size()) +
                           ",\"fileSizeUncompressed\":800000}]}}");
        const std::string archive = user + "/VOSK/zorbiap-v4/" + fileName;
        const ProgramRun killed =
            runProgram("--headless --log-level 0 --asset-root " + service.root() + " --script " +
                           std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack.txt --user-dir user",
                       dir, {.withErrors = true, .workingFolder = dir.path(), .killOnceWriting = archive});
        ASSERT_TRUE(killed.killed) << fileName << ": the run ended before the download, exit "
                                   << killed.exitCode << "\n" << killed.lastLines();
        ASSERT_LT(killed.killedAtBytes, body.size()) << fileName << ": the download ended before the kill";
        const ProgramRun next = runProgram("--headless --scale 1 --frames 60 --user-dir user --asset-root " +
                                               service.root(),
                                           dir, true, dir.path());
        EXPECT_EQ(next.exitCode, 0) << fileName << "\n"
                                    << next.lastLines();
        EXPECT_FALSE(std::filesystem::exists(archive)) << fileName;
        EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/zorbiap-v4/." + fileName + ".unpacking")) << fileName;
        EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/zorbiap-v4/Content")) << fileName;
        EXPECT_EQ(playerValue(user + "/tovik.db", "ZorbPackState"), 1) << fileName << ": the pack is offered again";
    }
}

// The voice folder a symbolic link to a folder of the player's: a launch's
// clean-up removes nothing there, not even names that look like a killed
// download's leftovers.
TEST(StoryPackScriptTest, ALaunchLeavesALinkedVoiceFolderAlone) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string photos = dir / "photos";
    std::filesystem::create_directories(photos + "/.notes.unpacking");
    dir.write("photos/holiday-photos.zip", "PK the player's");
    dir.write("photos/.notes.unpacking/list.txt", "the player's");
    // Even a name the voice catalog lists as its own is the player's there.
    dir.write("photos/LocalizedVO-fr.zip", "the player's");
    std::filesystem::create_directories(user + "/VOSK");
    std::filesystem::create_directory_symlink(photos, user + "/VOSK/Localized_VO");
    auto record = std::make_shared<Tovik::QXDAsset>();
    record->mAssetName = "LocalizedVO-fr";
    record->mAssetFileName = "LocalizedVO-fr.zip";
    record->mIsArchive = true;
    dir.write("user/VOSK/VOLocalVoskCatalog.plist", Tovik::QXDAssetManager::catalogFileBytes({{record->mAssetName, record}}));
    const ProgramRun run = runProgram("--headless --scale 1 --frames 60 --user-dir user", dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    EXPECT_TRUE(std::filesystem::exists(photos + "/holiday-photos.zip"));
    EXPECT_TRUE(std::filesystem::exists(photos + "/.notes.unpacking/list.txt"));
    EXPECT_TRUE(std::filesystem::exists(photos + "/LocalizedVO-fr.zip"));
}

// The villain's pack arrives with a script that reaches for what the player
// earned or chose, or for the game's own rows (hostile scripts of the shared
// table, each in a run of its own): the script is refused whole, its own row
// with it, the player's database reads afterwards as it did before the
// download, row for row, save what the game itself writes on the way (the
// pack's state, which says the pack is offered again, and the counters of
// the launch). The player is told the download arrived damaged.
TEST(StoryPackScriptTest, AHostilePackScriptIsRefusedWholeTheStateKeptAndThePackOfferedAgain) {
    // The PlayerData rows a run writes whatever the script does.
    auto playersState = [](const std::string& database) {
        std::istringstream lines(TestSupport::databaseText(database));
        std::string kept;
        for (std::string line; std::getline(lines, line);) {
            bool runs = false;
            for (const char* own : {"|ZorbPackState|", "|AgentsPackState|", "|LastHourCount|", "|DateOfNextVOSKCheck|"})
                runs = runs || (line.rfind("PlayerData|", 0) == 0 && line.find(own) != std::string::npos);
            if (!runs) kept += line + "\n";
        }
        return kept;
    };
    // The lines only one of the two texts holds, each marked with the text it is in.
    auto differentLines = [](const std::string& before, const std::string& after) {
        auto lines = [](const std::string& text) {
            std::multiset<std::string> set;
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);) set.insert(line);
            return set;
        };
        const std::multiset<std::string> was = lines(before), is = lines(after);
        std::string different;
        for (const std::string& line : was)
            if (is.count(line) != was.count(line)) different += "before: " + line + "\n";
        for (const std::string& line : is)
            if (is.count(line) != was.count(line)) different += "after: " + line + "\n";
        return different;
    };
    // What the hub counts as the hero story's stars to win (its own query).
    auto heroStarsToWin = [](const std::string& database) {
        sqlite3* db = nullptr;
        long long total = -1;
        sqlite3_stmt* hub = nullptr;
        sqlite3_stmt* count = nullptr;
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT StarSQL2 FROM HubInfo WHERE Storyline = 1000", -1, &hub, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(hub) == SQLITE_ROW &&
            sqlite3_prepare_v2(db, reinterpret_cast<const char*>(sqlite3_column_text(hub, 0)), -1, &count, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            total = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        sqlite3_finalize(hub);
        sqlite3_close(db);
        return total;
    };
    // A run is some seconds: one script of each way a script reaches beyond
    // its own rows goes through the program (a table it may not write, a row
    // it found changed, a row added under a key the game already finds, a
    // row added where the pack owns nothing, a copy of a row that was there,
    // a row the pack adds once added twice);
    // ContentScriptRulesTest runs every one on the database under the same rules.
    const std::set<std::string> throughTheProgram = {
        "the database version lowered", "a command held for the next launch", "the age gate's answer changed",
        "a won level renamed and a fresh row of its file", "shadow levels in the hero's first pack",
        "a level in the hero's chapter listed without levels", "a copy of the agents pack's state",
        "the pack's own record twice"};
    std::vector<TestSupport::HostilePackScript> chosen;
    for (const TestSupport::HostilePackScript& hostile : TestSupport::hostilePackScripts())
        if (throughTheProgram.count(hostile.label) != 0) chosen.push_back(hostile);
    ASSERT_EQ(chosen.size(), throughTheProgram.size());
    for (const TestSupport::HostilePackScript& hostile : chosen) {
        TestSupport::TempDir dir;
        const std::string user = userFolderWithShippedDatabase(dir);
        const std::string database = user + "/tovik.db";
        // A won level of the hero's story: the hub's download button waits for a star.
        ASSERT_TRUE(execute(database, (TestSupport::kPlayerWithAWonLevel + hostile.save).c_str()));
        const std::string before = playersState(database);
        const long long starsToWin = heroStarsToWin(database);
        ASSERT_GT(starsToWin, 0);
        ASSERT_TRUE(IOTestSupport::writeZip(dir / "pack.zip",
                                            {{"Content/Tovik/Levels/zorb_pack_pools.xml", "<Objects/>", true},
                                             {"Content/Tovik/Data/UpdateScripts/update_db_zorb_iap.sql", hostile.script, true}}));
        const std::string body = IOTestSupport::readBytes(dir / "pack.zip");
        AssetDeliveryTestSupport::AssetService service;
        service.serve("zorbiap", {.body = body});
        service.setListingOf(kStoryPackClient, onePackListing(body.size(), 4 * body.size()));
        const ProgramRun run =
            runProgram("--headless --scale 1 --log-level 0 --asset-root " + service.root() + " --script " +
                           std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack_refused_script.txt --user-dir user",
                       dir, true, dir.path());
        const std::string end = run.lastLines();
        EXPECT_EQ(run.exitCode, 0) << hostile.label << "\n" << end;
        EXPECT_NE(run.out.find("Screen_ZorbDownload::messageRx( 1136"), std::string::npos) << hostile.label << ": never installed\n" << end;
        EXPECT_NE(run.out.find("a content script "), std::string::npos) << hostile.label << "\n" << end;
        EXPECT_NE(run.out.find("error dialogue: DOWNLOAD_DAMAGED"), std::string::npos) << hostile.label << "\n" << end;
        EXPECT_EQ(differentLines(before, playersState(database)), "") << hostile.label;
        EXPECT_EQ(heroStarsToWin(database), starsToWin) << hostile.label;
        EXPECT_EQ(occurrences(TestSupport::databaseText(database), "|AgentsPackState|"), 1u) << hostile.label;
        EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), -1) << hostile.label << ": the script's own row";
        EXPECT_EQ(playerValue(database, "ZorbPackState"), 1) << hostile.label << ": the pack is offered again";
    }
}
