// The main content's archive script that ended without installing, and the
// launch after: a script the rules refused stays refused, while one stopped
// for a reason of the moment (here the player's file, held by another program
// for longer than the script's busy wait) runs again at the next launch, from
// the file the archive left, with no second download of the archive.
#include "ContentArchiveListings.h"
#include "ProgramRuns.h"

#include "IO/IOTestSupport.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

// Qualified, not the whole namespace: the names stay this file's own in a unity build.
namespace ContentArchiveRetry {
using ProgramRuns::ProgramRun;
using ProgramRuns::runProgram;
using ProgramRuns::userFolderWithShippedDatabase;

namespace {

const char* const kScriptName = "update_content.sql";
const char* const kScriptInStore = "VOSK/Content/Tovik/Data/UpdateScripts/update_content.sql";
const std::string kVoiceLine = "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_content_line', 'idle');\n";

// The main content's one archive, "hd", listed small enough to be fetched at
// the launch: its description names one script in the archive.
void serveArchiveWithScript(AssetDeliveryTestSupport::AssetService& service, const TestSupport::TempDir& dir,
                            const std::string& script) {
    const std::string description =
        "<?xml version=\"1.0\"?>\n<ArchiveDescription><Files><SQLScripts>"
        "<Script databaseKey=\"1000\" path=\"Tovik/Data/UpdateScripts/update_content.sql\"/>"
        "</SQLScripts></Files></ArchiveDescription>\n";
    ASSERT_TRUE(IOTestSupport::writeZip(dir / "hd.zip",
                                        {{"archive_desc.xml", description, true},
                                         {"Content/Tovik/Data/UpdateScripts/update_content.sql", script, true}}));
    const std::string body = IOTestSupport::readBytes(dir / "hd.zip");
    std::filesystem::remove(dir / "hd.zip");
    service.serve("hd", {.body = body});
    service.setListingOf("splorvik-v5", "{\"result\":{\"data\":[{\"asset\":\"hd\",\"fileName\":\"hd.zip\","
                                        "\"assetVersion\":\"1.0\",\"fileSize\":" + std::to_string(body.size()) +
                                        ",\"fileSizeUncompressed\":" + std::to_string(4 * body.size()) + "}]}}");
}

size_t downloadsOfTheArchive(AssetDeliveryTestSupport::AssetService& service) {
    size_t count = 0;
    for (const std::string& target : service.targets())
        count += target.find("/downloadasset/") != std::string::npos && target.find("/hd?") != std::string::npos;
    return count;
}

// The game's own line on how a run of the script ended (the script's
// process says "SQL script ..." of its own failures, before the game has
// heard of the end).
bool endsTheScript(const std::string& line) {
    if (line.find("Update script") == std::string::npos || line.find(kScriptName) == std::string::npos) return false;
    for (const char* end : {"installed", "rolled back", "was stopped", "refused", "failed"})
        if (line.find(end) != std::string::npos) return true;
    return false;
}

std::string linesNamingTheScript(const std::string& out) {
    std::istringstream lines(out);
    std::string line, found;
    while (std::getline(lines, line))
        if (line.find(kScriptName) != std::string::npos) found += line + "\n";
    return found;
}

// The player's file held by a connection of the test's own: BEGIN IMMEDIATE
// takes the write lock, which the game's reads pass and every writer waits
// for. The game is never stopped while the lock is taken, so its own short
// writes end and the test's busy wait sees them out.
class WriteLock {
public:
    ~WriteLock() { release(); }
    bool take(const std::string& database) {
        std::lock_guard<std::mutex> guard(mMutex);
        if (sqlite3_open_v2(database.c_str(), &mHolder, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
        sqlite3_busy_timeout(mHolder, 10000);
        return sqlite3_exec(mHolder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void release() {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mHolder == nullptr) return;
        sqlite3_exec(mHolder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(mHolder);
        mHolder = nullptr;
    }

private:
    std::mutex mMutex;
    sqlite3* mHolder = nullptr;
};

std::string launch(const AssetDeliveryTestSupport::AssetService& service, const char* fixture) {
    return "--headless --scale 1 --log-level 1 --asset-root " + service.root() + " --script " +
           std::string(TOVIK_TEST_FIXTURES) + "/shell/" + fixture + " --user-dir user";
}

}  // namespace

// The first launch fetches the archive and runs its script; the second, on
// the same user folder and service, finds the archive installed. A script the
// rules refused (a statement that fails, a write the content rules forbid)
// is not run at the second launch: its line stays absent and its file stays.
// A legitimate script that could not take the player's file (another
// program held the write lock from before the script started until after
// its busy wait ran out, and the game's own writes meanwhile may have made
// it yield) is stopped, not refused: nothing of it is kept, the script file
// stays, and the second launch runs it again and installs its line without
// fetching the archive again.
TEST(ContentArchiveRetryTest, OnlyAScriptStoppedForAReasonOfTheMomentRunsAgainAtTheNextLaunch) {
    struct Case {
        const char* label;
        std::string script;
        bool fileHeld;          // by another program through the first launch's run of the script
        const char* firstSays;  // a line of the first launch that tells how the script ended
    } cases[] = {
        {.label = "the file held past the script's busy wait", .script = kVoiceLine, .fileHeld = true,
         .firstSays = "it runs again at the next launch"},
        {.label = "a statement that fails", .script = kVoiceLine + "INSERT INTO zz_missing VALUES (1);\n",
         .fileHeld = false, .firstSays = "no such table: zz_missing"},
        {.label = "a write the content rules forbid",
         .script = kVoiceLine + "UPDATE Settings SET Value = 0 WHERE Name = 'CloudSync';\n", .fileHeld = false,
         .firstSays = "a content script may not"},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderWithShippedDatabase(dir);
        const std::string database = user + "/tovik.db";
        const std::string script = user + "/" + kScriptInStore;
        AssetDeliveryTestSupport::AssetService service;
        serveArchiveWithScript(service, dir, c.script);

        // The archive waits at the service until the file is held, so the
        // lock is there before the script can start.
        WriteLock lock;
        std::atomic<bool> firstEnded{false}, held{false};
        if (c.fileHeld) service.holdDownloads();
        std::thread holder([&] {
            if (!c.fileHeld) return;
            while (!firstEnded && service.heldDownloads() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!firstEnded) held = lock.take(database);
            service.releaseDownloads();
        });
        // Once the game has said how the script ended, the file is let go and
        // the run ended: the run's long wait only bounds a script that never ends.
        std::string ended;
        ProgramRuns::RunOptions options{.withErrors = true, .workingFolder = dir.path()};
        options.onLine = [&](const std::string& line) {
            if (!ended.empty() || !endsTheScript(line)) return;
            ended = line;
            lock.release();
            if (const pid_t program = ProgramRuns::runningProgram(); program > 0) kill(program, SIGTERM);
        };
        const ProgramRun first = runProgram(launch(service, "content_archive_long.txt"), dir, options);
        firstEnded = true;
        holder.join();
        lock.release();
        service.releaseDownloads();

        EXPECT_EQ(first.exitCode, 0) << c.label << "\n" << first.lastLines();
        ASSERT_EQ(downloadsOfTheArchive(service), 1u) << c.label << "\n" << first.lastLines();
        EXPECT_EQ(held.load(), c.fileHeld) << c.label << ": the test could not hold the file";
        ASSERT_FALSE(ended.empty()) << c.label << ": the script never ended\n" << linesNamingTheScript(first.out);
        std::printf("%s: %s", c.label, ended.c_str());
        EXPECT_NE(first.out.find(c.firstSays), std::string::npos)
            << c.label << "\n" << linesNamingTheScript(first.out);
        EXPECT_EQ(ContentArchiveListings::contentLines(database), 0) << c.label;
        EXPECT_TRUE(std::filesystem::exists(script)) << c.label << ": the script's file is kept";

        const ProgramRun second = runProgram(launch(service, "content_archive.txt"), dir, true, dir.path());
        EXPECT_EQ(second.exitCode, 0) << c.label << "\n" << second.lastLines();
        EXPECT_EQ(downloadsOfTheArchive(service), 1u) << c.label << ": the archive was fetched again";
        if (c.fileHeld) {
            EXPECT_EQ(ContentArchiveListings::contentLines(database), 1) << c.label << "\n" << linesNamingTheScript(second.out);
            EXPECT_FALSE(std::filesystem::exists(script)) << c.label << ": a script that installed is deleted";
        } else {
            EXPECT_EQ(second.out.find(c.firstSays), std::string::npos) << c.label << ": run again";
            EXPECT_EQ(linesNamingTheScript(second.out).find("Update script"), std::string::npos)
                << c.label << "\n" << linesNamingTheScript(second.out);
            EXPECT_EQ(ContentArchiveListings::contentLines(database), 0) << c.label;
            EXPECT_TRUE(std::filesystem::exists(script)) << c.label;
        }
    }
}

}  // namespace ContentArchiveRetry
