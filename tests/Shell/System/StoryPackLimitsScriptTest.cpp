// A story pack against a careless or hostile content service: the pack's
// bound over a retry, listings too long or too deep to read, archives that
// all fail, and download folders that are links of the player's.
#include "ProgramRuns.h"
#include "StoryPackListings.h"

#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/QXDAssetManager.h"
#include "Classes/ZorbPackAssetManager.h"
#include "Classes/ContentFiles.h"
#include "IO/IOTestSupport.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Qualified, not the whole namespace: the names stay this file's own in a unity build.
namespace StoryPackLimits {
using ProgramRuns::ProgramRun;
using ProgramRuns::execute;
using ProgramRuns::occurrences;
using ProgramRuns::runProgram;
using ProgramRuns::userFolderWithShippedDatabase;
using StoryPackListings::onePackListing;
using StoryPackListings::twoPackListingWithoutSizes;

namespace {

// The villain's pack lists its own assets; the main content's listing, asked
// at the same launch, stays empty.
const std::string kPackClient = Tovik::ZorbPackAssetManager::kNames.appName;

// A player with a star of the hero's story, so the hub offers the villain's pack.
std::string userFolderOfferingThePack(const TestSupport::TempDir& dir) {
    const std::string user = userFolderWithShippedDatabase(dir);
    EXPECT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    return user;
}

std::string packRun(const std::string& root, int logLevel = 0) {
    return "--headless --scale 1 --log-level " + std::to_string(logLevel) + " --asset-root " + root + " --script " +
           std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack_unreachable.txt --user-dir user";
}

// The lines of out that hold both parts.
size_t linesWith(const std::string& out, const std::string& first, const std::string& second) {
    std::istringstream lines(out);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(first) != std::string::npos && line.find(second) != std::string::npos ? 1 : 0;
    return count;
}


}  // namespace

// A listing of 100,000 records (within the reply's 16 MiB cap) is refused
// for holding more than one page: the pack's pop-up says the download
// failed, as for a listing of nothing, and no archive is asked for. How soon
// is not asked of a sanitizer build on a shared machine: the reader stops at
// the page's bound (QXDAssetManagerTest's listing bounds).
TEST(StoryPackLimitsScriptTest, AListingOfAHundredThousandRecordsIsRefusedAsAFailedDownload) {
    std::string data;
    for (int i = 0; i < 100000; ++i) {
        data += std::string(i == 0 ? "" : ",") + "{\"asset\":\"zorbiap" + std::to_string(i) + "\",\"fileName\":\"z" +
                std::to_string(i) + ".zip\",\"assetVersion\":\"1.0\",\"fileSize\":100,\"fileSizeUncompressed\":100}";
    }
    struct Case {
        const char* label;
        std::string listing;
        const char* refusal;
    } cases[] = {
        {.label = "a listing of nothing", .listing = "{\"result\":{\"data\":[]}}", .refusal = ""},
        {.label = "100,000 records", .listing = "{\"result\":{\"data\":[" + data + "]}}",
         .refusal = "assetlist refused: more than 300 records"},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        userFolderOfferingThePack(dir);
        AssetDeliveryTestSupport::AssetService service;
        service.setListingOf(kPackClient, c.listing);
        const ProgramRun run = runProgram(packRun(service.root(), 1), dir,
                                          {.withErrors = true, .workingFolder = dir.path()});
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        const std::vector<std::string> asked = service.targets();
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const std::string& target) {
            return target.find("/listassets/splorvik-v4-zorbiap") != std::string::npos;
        })) << c.label;
        for (const std::string& target : asked)
            EXPECT_EQ(target.find("/downloadasset/"), std::string::npos) << c.label << ": " << target;
        EXPECT_NE(run.out.find("error dialogue: DOWNLOADING_FAILED"), std::string::npos) << c.label;
        EXPECT_NE(run.out.find(c.refusal), std::string::npos) << c.label;
    }
}

// A listing of 16 MiB of nested arrays (within the reply's cap) is refused
// before it is parsed: the run's peak memory stays within the reply's own
// bytes of a run whose listing lists nothing, and the pop-up says the
// download failed.
TEST(StoryPackLimitsScriptTest, ADeeplyNestedListingCostsTheMemoryOfASmallOne) {
    struct Case {
        const char* label;
        std::string listing;
    } cases[] = {
        {.label = "a listing of nothing", .listing = "{\"result\":{\"data\":[]}}"},
        {.label = "16 MiB of nested arrays", .listing = std::string(16u << 20, '[')},
    };
    long peakKiB[2] = {};
    for (size_t i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        TestSupport::TempDir dir;
        userFolderOfferingThePack(dir);
        AssetDeliveryTestSupport::AssetService service;
        service.setListingOf(kPackClient, c.listing);
        const ProgramRun run = runProgram(packRun(service.root()), dir, true, dir.path());
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        EXPECT_NE(run.out.find("error dialogue: DOWNLOADING_FAILED"), std::string::npos) << c.label;
        peakKiB[i] = run.peakKiB;
        std::printf("%s: peak %ld KiB\n", c.label, run.peakKiB);
    }
    // Each of the run's two listings (the main content's and the pack's) may
    // hold one reply of up to 16 MiB while it arrives.
    EXPECT_LT(peakKiB[1], peakKiB[0] + 2 * 16 * 1024 + 16 * 1024);
}

// What an earlier request left in the pack (its first archive, and content
// a MiB short of our bound: a sparse file, whose bytes count though none is
// written) counts against the bound when the player asks again: the next
// archive, longer than what is left, is refused while it arrives, the pop-up
// says the download failed (not that it arrived damaged), and the pack holds
// no more than the bound.
TEST(StoryPackLimitsScriptTest, ARetryAtThePacksBoundFailsAndAddsNothing) {
    TestSupport::TempDir dir;
    const std::string user = userFolderOfferingThePack(dir);
    ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE PlayerData SET EventValue=1 WHERE EventName='ZorbPackState'"));
    const uint64_t bound = static_cast<uint64_t>(Tovik::AssetDeliverySettings().maxUnpackBytes);
    const std::string pack = user + "/VOSK/zorbiap-v4";
    std::filesystem::create_directories(pack + "/Content");
    { std::ofstream(pack + "/Content/earlier.bin"); }
    std::filesystem::resize_file(pack + "/Content/earlier.bin", bound - (1u << 20));
    auto installed = std::make_shared<Tovik::QXDAsset>();
    installed->mAssetName = "zorbiap";
    installed->mAssetFileName = "zorbiapcontent.zip";
    installed->mAssetVersion = "1.0";
    installed->mIsInstalled = true;
    dir.write("user/VOSK/zorbiap-v4/zorbiapLocalVoskCatalog.plist",
              Tovik::QXDAssetManager::catalogFileBytes({{installed->mAssetName, installed}}));
    AssetDeliveryTestSupport::AssetService service;
    const std::string zip = dir / "extra.zip";
    ASSERT_TRUE(IOTestSupport::writeZip(zip, {{"Content/Tovik/extra.bin", std::string(2u << 20, 'x'), false}}));
    service.serve("zorbiap-extra", {.body = IOTestSupport::readBytes(zip)});
    std::filesystem::remove(zip);
    service.setListingOf(kPackClient, twoPackListingWithoutSizes());
    const ProgramRun run = runProgram(packRun(service.root()), dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    EXPECT_NE(run.out.find("error dialogue: DOWNLOADING_FAILED"), std::string::npos) << run.lastLines();
    EXPECT_EQ(run.out.find("error dialogue: DOWNLOAD_DAMAGED"), std::string::npos) << run.lastLines();
    EXPECT_NE(run.out.find("/downloadasset/splorvik-v4-zorbiap/zorbiap-extra?"), std::string::npos)
        << "the next archive was asked for";
    EXPECT_FALSE(std::filesystem::exists(pack + "/Content/Tovik/extra.bin"));
    EXPECT_FALSE(std::filesystem::exists(pack + "/extra.zip"));
    uint64_t held = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(pack))
        if (file.is_regular_file()) held += file.file_size();
    EXPECT_LE(held, bound);
}

// A pack of many empty folders and one-byte files: what an earlier request
// left (9,000 empty folders) and the request's two archives, each within the
// entries one archive may hold, together pass the files and folders a pack
// may make. The archive that would pass it is refused before it writes, the
// pop-up says the download arrived damaged, the pack stays to be downloaded,
// and its folder holds no more than the pack's bound of files and folders
// and of disk.
TEST(StoryPackLimitsScriptTest, APackOfManySmallEntriesStaysWithinItsBound) {
    TestSupport::TempDir dir;
    const std::string user = userFolderOfferingThePack(dir);
    ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE PlayerData SET EventValue=1 WHERE EventName='ZorbPackState'"));
    const std::string pack = user + "/VOSK/zorbiap-v4";
    // Beside the pack's "Content", where the game's file lookups would wade through them.
    for (int i = 0; i < 9000; ++i) std::filesystem::create_directories(pack + "/Extra/e" + std::to_string(i));
    AssetDeliveryTestSupport::AssetService service;
    std::vector<IOTestSupport::ZipMember> files;
    for (int i = 0; i < 600; ++i) files.push_back({"Extra/s/f" + std::to_string(i), "x", false});
    std::vector<IOTestSupport::ZipMember> folders;
    for (int i = 0; i < 500; ++i) folders.push_back({"Extra/t/e" + std::to_string(i) + "/", "", false});
    const std::string zip = dir / "built.zip";
    for (const auto& [name, members] : {std::make_pair("zorbiap", &files), std::make_pair("zorbiap-extra", &folders)}) {
        ASSERT_TRUE(IOTestSupport::writeZip(zip, *members)) << name;
        service.serve(name, {.body = IOTestSupport::readBytes(zip)});
    }
    std::filesystem::remove(zip);
    service.setListingOf(kPackClient, twoPackListingWithoutSizes());
    const ProgramRun run = runProgram(packRun(service.root()), dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    EXPECT_NE(run.out.find("error dialogue: DOWNLOAD_DAMAGED"), std::string::npos) << run.lastLines();
    EXPECT_NE(run.out.find("/downloadasset/splorvik-v4-zorbiap/zorbiap-extra?"), std::string::npos)
        << "the second archive was asked for";
    EXPECT_NE(ProgramRuns::playerValue(user + "/tovik.db", "ZorbPackState"), 2);
    uint64_t entries = 0;
    uint64_t disk = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pack)) {
        struct stat info;
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
        ++entries;
        disk += static_cast<uint64_t>(info.st_blocks) * 512;
    }
    EXPECT_LE(entries, Tovik::QXDDownloadBudget::kMaxEntries);
    EXPECT_LE(disk, static_cast<uint64_t>(Tovik::AssetDeliverySettings().maxUnpackBytes));
    EXPECT_FALSE(std::filesystem::exists(pack + "/Extra/t"));
}

// Three archives of the pack that the service answers with 500: the pop-up
// shows its failure dialogue once, after the third has failed, not once an
// archive.
TEST(StoryPackLimitsScriptTest, ThreeFailedArchivesShowOneDialogue) {
    TestSupport::TempDir dir;
    userFolderOfferingThePack(dir);
    AssetDeliveryTestSupport::AssetService service;
    std::string data;
    for (const char* name : {"zorbiap", "zorbiap-two", "zorbiap-three"}) {
        service.serve(name, {.body = "down", .status = 500});
        data += std::string(data.empty() ? "" : ",") + "{\"asset\":\"" + name + "\",\"fileName\":\"" + name +
                ".zip\",\"assetVersion\":\"1.0\",\"fileSize\":4,\"fileSizeUncompressed\":4}";
    }
    service.setListingOf(kPackClient, "{\"result\":{\"data\":[" + data + "]}}");
    const ProgramRun run = runProgram(packRun(service.root()), dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    const size_t dialogue = run.out.find("error dialogue: ");
    ASSERT_NE(dialogue, std::string::npos) << run.lastLines();
    EXPECT_EQ(occurrences(run.out, "error dialogue: "), 1u) << run.lastLines();
    EXPECT_NE(run.out.find("error dialogue: DOWNLOADING_FAILED"), std::string::npos) << run.lastLines();
    // Every archive of the pack failed (the transfer says so before it hands the failure on) before the dialogue came.
    EXPECT_EQ(linesWith(run.out.substr(0, dialogue), "failed: the server answered 500", "/splorvik-v4-zorbiap/"), 3u)
        << run.lastLines();
    EXPECT_NE(run.out.find("stack: [520 515 535 506]"), std::string::npos) << run.lastLines();
}

// A content folder, or a pack's folder in it, that is a link to a folder of
// the player's is left alone: a launch marks nothing there for backups and
// makes no folder in it, and the pack's pop-up, whose download fails for
// want of a folder of the game's own, deletes nothing through it when it
// closes.
TEST(StoryPackLimitsScriptTest, ALinkedDownloadFolderIsLeftUntouched) {
    struct Case {
        const char* label;
        const char* link;  // below the user folder
    } cases[] = {
        {.label = "the content folder a link", .link = "VOSK"},
        {.label = "the pack's folder a link", .link = "VOSK/zorbiap-v4"},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderOfferingThePack(dir);
        const std::string mine = dir / "mine";
        std::filesystem::create_directories(mine + "/albums");
        dir.write("mine/holiday.jpg", "the player's");
        dir.write("mine/albums/notes.txt", "the player's");
        dir.write("mine/zorbiapcontent.zip", "the player's");
        std::filesystem::create_directories(std::filesystem::path(user + "/" + c.link).parent_path());
        std::filesystem::create_directory_symlink(mine, user + "/" + c.link);
        const std::vector<std::string> before = AssetDeliveryTestSupport::filesBelow(mine);
        AssetDeliveryTestSupport::AssetService service;
        service.setListingOf(kPackClient, onePackListing(4, 4));
        service.serve("zorbiap", {.body = "PK\3\4"});
        const ProgramRun run = runProgram("--headless --scale 1 --log-level 0 --asset-root " + service.root() +
                                              " --script " + std::string(TOVIK_TEST_FIXTURES) +
                                              "/shell/story_pack_closed_after_failure.txt --user-dir user",
                                          dir, true, dir.path());
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        EXPECT_NE(run.out.find("error dialogue: DOWNLOADING_FAILED"), std::string::npos) << c.label;
        EXPECT_NE(run.out.find("stack: [520 515]"), std::string::npos) << c.label << "\n" << run.lastLines();
        EXPECT_EQ(AssetDeliveryTestSupport::filesBelow(mine), before) << c.label;
        for (const std::string& name : before) {
            const std::string path = mine + "/" + name;
            char value[16];
            EXPECT_LT(getxattr(path.c_str(), Tovik::ContentFiles::kBackupAttribute, value, sizeof value), 0)
                << c.label << ": " << name << " marked";
            if (std::filesystem::is_regular_file(path)) {
                EXPECT_EQ(IOTestSupport::readBytes(path), "the player's") << c.label << ": " << name;
            }
        }
        EXPECT_TRUE(std::filesystem::is_symlink(user + "/" + c.link)) << c.label;
    }
}

}  // namespace StoryPackLimits

namespace StoryPackLimits {

// The service redirects the pack's listing, or its archive, to another host
// of the same machine (a name for it, not the service's own) or to another
// port of its own host: the redirect is not followed, that server hears
// nothing, and the pop-up says the download failed.
TEST(StoryPackLimitsScriptTest, ARedirectToAnotherHostIsNotFollowed) {
    TestSupport::LoopbackServer elsewhere;
    std::atomic<int> heard{0};
    elsewhere.server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++heard;
        res.set_content("{\"result\":{\"data\":[]}}", "application/json");
    });
    elsewhere.start();
    const std::string away = "http://localhost:" + std::to_string(elsewhere.port()) + "/away";
    // The service's own host name and scheme, at another port.
    const std::string otherPort = "http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/away";
    const std::string listing = onePackListing(4, 4);
    struct Case {
        const char* label;
        bool listingRedirected;
        std::string location;
    } cases[] = {
        {.label = "the listing redirected", .listingRedirected = true, .location = away},
        {.label = "the archive redirected", .listingRedirected = false, .location = away},
        {.label = "the archive redirected to another port", .listingRedirected = false, .location = otherPort},
    };
    for (const Case& c : cases) {
        heard = 0;
        TestSupport::TempDir dir;
        userFolderOfferingThePack(dir);
        AssetDeliveryTestSupport::AssetService service;
        if (c.listingRedirected) {
            service.setListingOf(kPackClient, listing, 302, c.location);
        } else {
            service.setListingOf(kPackClient, listing);
        }
        service.serve("zorbiap", {.body = "PK\3\4", .status = 302, .location = c.location});
        const ProgramRun run = runProgram(packRun(service.root()), dir, true, dir.path());
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        EXPECT_NE(run.out.find("error dialogue: DOWNLOADING_FAILED"), std::string::npos) << c.label << "\n"
                                                                                           << run.lastLines();
        EXPECT_EQ(heard.load(), 0) << c.label;
    }
}

}  // namespace StoryPackLimits
