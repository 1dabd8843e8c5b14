// The main content (the sharper pictures the title menu offers) from a
// loopback content service: when its download counts as done, its bound,
// a download killed on the way, and what a launch keeps of earlier ones.
#include "ProgramRuns.h"

#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/QXDAssetManager.h"
#include "IO/IOTestSupport.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// Qualified, not the whole namespace: the names stay this file's own in a unity build.
namespace MainContentScript {
using ProgramRuns::ProgramRun;
using ProgramRuns::occurrences;
using ProgramRuns::playerValue;
using ProgramRuns::runProgram;
using ProgramRuns::userFolderWithShippedDatabase;

namespace {

std::string contentRun(const std::string& root, const char* script) {
    return "--headless --scale 1 --log-level 0 --asset-root " + root + " --script " +
           std::string(TOVIK_TEST_FIXTURES) + "/shell/" + script + " --user-dir user";
}

// An archive holding one file of bytes at Content/Tovik/<name>.bin.
std::string archiveOf(const TestSupport::TempDir& dir, const std::string& name, const std::string& bytes,
                      bool deflate) {
    const std::string zip = dir / (name + ".zip");
    EXPECT_TRUE(IOTestSupport::writeZip(zip, {{"Content/Tovik/" + name + ".bin", bytes, deflate}}));
    const std::string body = IOTestSupport::readBytes(zip);
    std::filesystem::remove(zip);
    return body;
}

std::string record(const std::string& name, const std::string& sizes) {
    return "{\"asset\":\"" + name + "\",\"fileName\":\"" + name + ".zip\",\"assetVersion\":\"1.0\"" + sizes + "}";
}

size_t listingsOfMainContent(AssetDeliveryTestSupport::AssetService& service) {
    size_t count = 0;
    for (const std::string& target : service.targets())
        count += target.find("/listassets/splorvik-v5?") != std::string::npos ? 1 : 0;
    return count;
}

}  // namespace

// A listing whose first archive gives its size (above a MiB, so the title
// menu offers the download) and whose two others give none: the player takes
// the offer, all three arrive, and the notification hears that the download
// finished once, after the last of them, not when the listed bytes were in.
TEST(MainContentScriptTest, AListingWithoutSizesIsAnnouncedFinishedOnceAfterItsLastArchive) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    AssetDeliveryTestSupport::AssetService service;
    std::string noise(1536u << 10, '\0');
    uint32_t state = 12345u;
    for (char& byte : noise) byte = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    const std::string first = archiveOf(dir, "a", noise, false);
    service.serve("a", {.body = first});
    service.serve("b", {.body = archiveOf(dir, "b", "second", true)});
    service.serve("c", {.body = archiveOf(dir, "c", "third", true)});
    service.setListingOf("splorvik-v5", "{\"result\":{\"data\":[" +
                       record("a", ",\"fileSize\":" + std::to_string(first.size()) + ",\"fileSizeUncompressed\":" +
                                       std::to_string(2 * first.size())) +
                       "," + record("b", "") + "," + record("c", "") + "]}}");
    const ProgramRun run = runProgram(contentRun(service.root(), "main_content_offer.txt"), dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(std::filesystem::is_regular_file(user + "/VOSK/Content/Tovik/" + name + ".bin")) << name;
    const std::string finished = "HDAssetsNotification::messageRx( 1057";
    EXPECT_EQ(occurrences(run.out, finished), 1u) << run.lastLines();
    const size_t last = run.out.find("Download Succeeded for : c");
    ASSERT_NE(last, std::string::npos) << run.lastLines();
    EXPECT_NE(run.out.find(finished, last), std::string::npos) << "finished before the last archive";
    EXPECT_EQ(playerValue(user + "/tovik.db", "VOSKDownloadWasInterrupted"), 0);
}

// The main content's archives fail at launch just as the player taps play
// on the title menu: the request brought nothing, so the menu is not built
// again under the finger, and the tap opens the hub.
TEST(MainContentScriptTest, AFailedDownloadAtLaunchLeavesATapOnPlayWorking) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    AssetDeliveryTestSupport::AssetService service;
    std::string data;
    for (const char* name : {"a", "b", "c"}) {
        service.serve(name, {.body = "down", .status = 500});
        data += std::string(data.empty() ? "" : ",") + record(name, ",\"fileSize\":4,\"fileSizeUncompressed\":4");
    }
    service.setListingOf("splorvik-v5", "{\"result\":{\"data\":[" + data + "]}}");
    service.holdDownloads();
    ProgramRuns::RunOptions options{.withErrors = true, .workingFolder = dir.path()};
    options.onLine = [&service](const std::string& line) {
        if (line.rfind("dump held.png", 0) == 0) service.releaseDownloads();
    };
    const ProgramRun run =
        runProgram(contentRun(service.root(), "main_content_failed_then_play.txt") + " --log-messages", dir, options);
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    EXPECT_EQ(occurrences(run.out, "failed: the server answered 500"), 3u) << run.lastLines();
    EXPECT_EQ(ProgramRuns::endStack(run.out), "stack: [520 515]") << run.lastLines();
    EXPECT_EQ(playerValue(user + "/tovik.db", "VOSKDownloadWasInterrupted"), 1) << "the next launch asks again";
}

// What the main content already holds (a sparse file a MiB short of our
// bound, whose bytes count though none is written) counts against the bound:
// an archive whose listing gives no unpacked size and that unpacks to two
// MiB is refused while it unpacks, and the content folder gains nothing.
TEST(MainContentScriptTest, AnArchiveAboveWhatIsLeftOfTheBoundAddsNothing) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const uint64_t bound = static_cast<uint64_t>(Tovik::AssetDeliverySettings().maxUnpackBytes);
    std::filesystem::create_directories(user + "/VOSK/Content");
    { std::ofstream(user + "/VOSK/Content/earlier.bin"); }
    std::filesystem::resize_file(user + "/VOSK/Content/earlier.bin", bound - (1u << 20));
    AssetDeliveryTestSupport::AssetService service;
    const std::string body = archiveOf(dir, "a", std::string(2u << 20, 'x'), true);
    service.serve("a", {.body = body});
    service.setListingOf("splorvik-v5", "{\"result\":{\"data\":[" + record("a", ",\"fileSize\":" + std::to_string(body.size())) +
                       "]}}");
    const ProgramRun run = runProgram(contentRun(service.root(), "main_content_at_once.txt"), dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    EXPECT_NE(run.out.find("Kicking off download for asset: a"), std::string::npos) << run.lastLines();
    EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/Content/Tovik/a.bin"));
    EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/a.zip"));
    uint64_t held = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(user + "/VOSK"))
        if (file.is_regular_file()) held += file.file_size();
    EXPECT_LE(held, bound);
    EXPECT_EQ(playerValue(user + "/tovik.db", "VOSKDownloadWasInterrupted"), 1) << "the next launch asks again";
}

// A run killed while the main content arrives (the service sends it slowly):
// the next launch asks the service again, rather than a day later, and
// fetches it.
TEST(MainContentScriptTest, ALaunchAfterAKilledDownloadAsksAgain) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    AssetDeliveryTestSupport::AssetService service;
    const std::string body = archiveOf(dir, "a", std::string(400000, 'z'), false);  // eight seconds at the slow pace
    service.serve("a", {.body = body, .slow = true});
    service.setListingOf("splorvik-v5", "{\"result\":{\"data\":[" +
                       record("a", ",\"fileSize\":" + std::to_string(body.size()) + ",\"fileSizeUncompressed\":" +
                                       std::to_string(body.size())) +
                       "]}}");
    const std::string archive = user + "/VOSK/a.zip";
    const ProgramRun killed = runProgram(contentRun(service.root(), "main_content_interrupted.txt"), dir,
                                         {.withErrors = true, .workingFolder = dir.path(), .killOnceWriting = archive});
    ASSERT_TRUE(killed.killed) << "the run ended before the download, exit " << killed.exitCode << "\n"
                               << killed.lastLines();
    ASSERT_LT(killed.killedAtBytes, body.size()) << "the download ended before the kill";
    ASSERT_EQ(listingsOfMainContent(service), 1u);
    service.serve("a", {.body = body});
    const ProgramRun next = runProgram(contentRun(service.root(), "main_content_at_once.txt"), dir, true, dir.path());
    EXPECT_EQ(next.exitCode, 0) << next.lastLines();
    EXPECT_EQ(listingsOfMainContent(service), 2u) << "the next launch did not ask again";
    EXPECT_TRUE(std::filesystem::is_regular_file(user + "/VOSK/Content/Tovik/a.bin"));
    EXPECT_FALSE(std::filesystem::exists(archive));
    EXPECT_EQ(playerValue(user + "/tovik.db", "VOSKDownloadWasInterrupted"), 0);
}

// A launch's clean-up of a killed run's leftovers goes by the catalog's
// installed mark: a plain file its record says is installed stays, whether
// or not the record lists its size; one not installed is a leftover.
TEST(MainContentScriptTest, ALaunchKeepsTheFilesItsCatalogSaysAreInstalled) {
    struct Case {
        const char* label;
        const char* folder;   // below the user folder
        const char* catalog;  // in that folder
        bool installed;
    } cases[] = {
        {.label = "main content, installed", .folder = "VOSK", .catalog = "localVoskCatalog.plist", .installed = true},
        {.label = "story pack, installed", .folder = "VOSK/zorbiap-v4", .catalog = "zorbiapLocalVoskCatalog.plist",
         .installed = true},
        {.label = "main content, not installed", .folder = "VOSK", .catalog = "localVoskCatalog.plist",
         .installed = false},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderWithShippedDatabase(dir);
        const std::string folder = user + "/" + c.folder;
        std::filesystem::create_directories(folder);
        auto notes = std::make_shared<Tovik::QXDAsset>();
        notes->mAssetName = "notes";
        notes->mAssetFileName = "notes.dat";
        notes->mAssetVersion = "1.0";
        notes->mIsArchive = false;
        notes->mIsInstalled = c.installed;
        dir.write(std::string("user/") + c.folder + "/" + c.catalog,
                  Tovik::QXDAssetManager::catalogFileBytes({{notes->mAssetName, notes}}));
        dir.write(std::string("user/") + c.folder + "/notes.dat", "the notes");
        const ProgramRun run = runProgram("--headless --scale 1 --frames 60 --user-dir user", dir, true, dir.path());
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        EXPECT_NE(run.out.find("[519"), std::string::npos) << c.label << ": the launch never reached the title menu";
        EXPECT_EQ(std::filesystem::exists(folder + "/notes.dat"), c.installed) << c.label;
    }
}

}  // namespace MainContentScript

namespace MainContentScript {

// The main content unpacks at the top of "VOSK", which the game's files are
// also looked up in: a database update step's script there (as an archive of
// the content service could leave it) is not the game's own and is not run
// under the update's rules, so the player's stars stay.
TEST(MainContentScriptTest, AnUpdateStepsScriptInTheContentFolderIsNotRun) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string database = user + "/tovik.db";
    ASSERT_TRUE(ProgramRuns::execute(database, "UPDATE LevelInfo SET Stars=3, TimesPlayed=4, TimesFinished=2 "
                                               "WHERE Filename='/Tovik/Levels/goal_basin'"));
    const std::vector<long long> wonBefore = ProgramRuns::levelRow(database, "/Tovik/Levels/goal_basin");
    ASSERT_FALSE(wonBefore.empty());
    // Behind the shipped database: the launch's first update step is from version 0 to 1.
    ASSERT_TRUE(ProgramRuns::execute(database, "UPDATE Settings SET Value = 0 WHERE Name = 'DatabaseVersion'"));
    std::filesystem::create_directories(user + "/VOSK/Tovik/Data/UpdateScripts");
    dir.write("user/VOSK/Tovik/Data/UpdateScripts/update_db_0_1.sql",
              "UPDATE LevelInfo SET Stars=0;\nUPDATE Settings SET Value = Value + 1 WHERE Name = 'DatabaseVersion';\n");
    const ProgramRun run = runProgram("--headless --scale 1 --log-level 0 --frames 120 --user-dir user", dir, true,
                                      dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    EXPECT_NE(run.out.find("update_db_0_1.sql"), std::string::npos) << "no update step ran\n" << run.lastLines();
    EXPECT_EQ(ProgramRuns::levelRow(database, "/Tovik/Levels/goal_basin"), wonBefore);
}

}  // namespace MainContentScript

namespace MainContentScript {

// The main content unpacks at the top of "VOSK", beside the folders of the
// other clients: an archive of it that reaches into the installed story
// pack's folder (a plain file of the folder's name, or a file below it) is
// refused as damaged, and the pack stays installed, file for file; a link
// the player made at "VOSK/Content" is left as it is, and nothing is written
// through it.
TEST(MainContentScriptTest, AMainArchiveWritesOnlyBelowItsOwnFolders) {
    struct Case {
        const char* label;
        std::vector<IOTestSupport::ZipMember> members;
        bool contentIsALink;
        const char* logged;
    } cases[] = {
        {.label = "a plain file named like the pack's folder",
         .members = {{"Content/Tovik/a.bin", "sharper", true}, {"zorbiap-v4", "not a folder", false}},
         .contentIsALink = false, .logged = "lands in another client's \"zorbiap-v4\""},
        {.label = "a file in the pack's folder",
         .members = {{"Content/Tovik/a.bin", "sharper", true},
                     {"zorbiap-v4/Content/Tovik/Levels/pack_one.xml", "<Objects><Other/></Objects>", true}},
         .contentIsALink = false, .logged = "lands in another client's \"zorbiap-v4\""},
        {.label = "a link at the content's own folder", .members = {{"Content/Tovik/a.bin", "sharper", true}},
         .contentIsALink = true, .logged = "a link stands at"},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderWithShippedDatabase(dir);
        const std::string pack = user + "/VOSK/zorbiap-v4";
        std::filesystem::create_directories(pack + "/Content/Tovik/Levels");
        dir.write("user/VOSK/zorbiap-v4/Content/Tovik/Levels/pack_one.xml", "<Objects/>");
        auto installed = std::make_shared<Tovik::QXDAsset>();
        installed->mAssetName = "zorbiap";
        installed->mAssetFileName = "zorbiapcontent.zip";
        installed->mAssetVersion = "1.0";
        installed->mIsInstalled = true;
        dir.write("user/VOSK/zorbiap-v4/zorbiapLocalVoskCatalog.plist",
                  Tovik::QXDAssetManager::catalogFileBytes({{installed->mAssetName, installed}}));
        const std::string mine = dir / "mine";
        std::filesystem::create_directories(mine);
        dir.write("mine/holiday.jpg", "the player's");
        if (c.contentIsALink) std::filesystem::create_directory_symlink(mine, user + "/VOSK/Content");
        const std::vector<std::string> packBefore = AssetDeliveryTestSupport::filesBelow(pack);
        AssetDeliveryTestSupport::AssetService service;
        const std::string zip = dir / "a.zip";
        ASSERT_TRUE(IOTestSupport::writeZip(zip, c.members)) << c.label;
        const std::string body = IOTestSupport::readBytes(zip);
        std::filesystem::remove(zip);
        service.serve("a", {.body = body});
        service.setListingOf("splorvik-v5", "{\"result\":{\"data\":[" + record("a", ",\"fileSize\":" + std::to_string(body.size())) +
                           "]}}");
        const ProgramRun run = runProgram(contentRun(service.root(), "main_content_at_once.txt"), dir, true, dir.path());
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        EXPECT_NE(run.out.find("Kicking off download for asset: a"), std::string::npos) << c.label;
        EXPECT_NE(run.out.find(c.logged), std::string::npos) << c.label << "\n" << run.lastLines();
        EXPECT_EQ(run.out.find("Download Succeeded for : a"), std::string::npos) << c.label;
        EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/Content/Tovik/a.bin")) << c.label;
        ASSERT_TRUE(std::filesystem::is_directory(pack)) << c.label;
        EXPECT_EQ(AssetDeliveryTestSupport::filesBelow(pack), packBefore) << c.label;
        EXPECT_EQ(IOTestSupport::readBytes(pack + "/Content/Tovik/Levels/pack_one.xml"), "<Objects/>") << c.label;
        EXPECT_EQ(playerValue(user + "/tovik.db", "ZorbPackState"), 2) << c.label;
        EXPECT_EQ(std::filesystem::is_symlink(user + "/VOSK/Content"), c.contentIsALink) << c.label;
        EXPECT_EQ(AssetDeliveryTestSupport::filesBelow(mine), (std::vector<std::string>{"holiday.jpg"})) << c.label;
    }
}

// A listing that gives no sizes (none, or 0) still lists content the player
// lacks: it is fetched at once, as a small download is, and the notification
// hears that it finished once its last archive is in.
TEST(MainContentScriptTest, ContentListedWithoutSizesIsFetchedAndAnnounced) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    AssetDeliveryTestSupport::AssetService service;
    service.serve("a", {.body = archiveOf(dir, "a", "first", true)});
    service.serve("b", {.body = archiveOf(dir, "b", "second", true)});
    service.setListingOf("splorvik-v5", "{\"result\":{\"data\":[" + record("a", "") + "," +
                       record("b", ",\"fileSize\":0,\"fileSizeUncompressed\":0") + "]}}");
    const ProgramRun run = runProgram(contentRun(service.root(), "main_content_at_once.txt"), dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    for (const char* name : {"a", "b"})
        EXPECT_TRUE(std::filesystem::is_regular_file(user + "/VOSK/Content/Tovik/" + name + ".bin")) << name;
    const std::string finished = "HDAssetsNotification::messageRx( 1057";
    EXPECT_EQ(occurrences(run.out, finished), 1u) << run.lastLines();
    const size_t last = run.out.find("Download Succeeded for : b");
    ASSERT_NE(last, std::string::npos) << run.lastLines();
    EXPECT_NE(run.out.find(finished, last), std::string::npos) << "finished before the last archive";
    EXPECT_EQ(playerValue(user + "/tovik.db", "VOSKDownloadWasInterrupted"), 0);
}

}  // namespace MainContentScript
