/*
 * Checks how a backlog manager stores lists of requests in dated folders and hands them back one
 * file at a time, oldest first, deleting what it has read. Folder and file names come from the
 * clock and the local date, so the fixture pins both the clock and the time zone. A manager
 * replaces only what it saved itself, so a test that needs several runs makes several managers on
 * one folder. Clock and time zone belong to the whole process, which allows one fixture at a time.
 */
#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/QXDBacklogManager.h"
#include "Platform/PListBinary.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Tovik;
namespace fs = std::filesystem;

namespace {

// A fixed local date: TZ is set to UTC for the test, the clock to 2013-02-15 13:03:09.6.
struct BacklogFixture {
    // Has to stay above manager: members are initialised in the order of declaration, and the
    // manager's path is made from this folder.
    TestSupport::TempDir dir;
    QXDBacklogManager manager{dir / "Library"};
    std::string savedTZ;
    // Tells a TZ that was not set from one set to an empty string, so that the destructor can
    // restore either.
    bool hadTZ = false;
    BacklogFixture() {
        const char* tz = getenv("TZ");
        hadTZ = tz != nullptr;
        // Copied, because setenv() below may change or free the text that getenv() pointed to.
        if (tz) savedTZ = tz;
        setenv("TZ", "UTC0", 1);
        // Makes the C library take up the new TZ; changing the environment alone need not affect
        // local time conversions.
        tzset();
        setTime(1360933389.6);
    }
    ~BacklogFixture() {
        QXDBackendConnection::setClock(nullptr);
        if (hadTZ) setenv("TZ", savedTZ.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    void setTime(double seconds) {
        // Captures the number by value, so the clock does not depend on the fixture's life; a
        // later call simply replaces it.
        QXDBackendConnection::setClock([seconds] { return seconds; });
    }
    // The folder of the fixture's starting time. It does not follow setTime(), so it fits only
    // saves made on that day.
    std::string day() const { return dir / "Library/analytics/2013/02/15"; }
    // Lists regular files of any name, sorted and relative to the analytics folder, so a leftover
    // temporary file would make a comparison fail.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (!fs::exists(dir / "Library/analytics")) return names;
        for (const auto& entry : fs::recursive_directory_iterator(dir / "Library/analytics"))
            if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dir / "Library/analytics").string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// "n" is the position in the list, which lets a test tell which requests were dropped and which
// were kept.
std::vector<PList::Dict> requests(size_t count) {
    std::vector<PList::Dict> list;
    for (size_t i = 0; i < count; ++i)
        list.push_back({{"method", PList::string("e")}, {"n", PList::integer(static_cast<int64_t>(i))}});
    return list;
}

// Gives -1 for a file that is missing, unreadable or not in the binary form, a value that no
// expected size can equal.
int64_t countIn(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PList root;
    return PListBinary::looksBinary(bytes) && PList::read(bytes, root) ? static_cast<int64_t>(root.arrayValue().size()) : -1;
}

}  // namespace

// The clock's 1360933389.6 rounds up to 1360933390 for the name. Up to 625 requests go in one file
// without a suffix; 626 make _1 with 625 and _2 with the last one, and 1251, twice 625 and one
// more, make three.
TEST(QXDBacklogManagerTest, ChunksOf625NamedByTheRoundedEpoch) {
    struct Case {
        size_t count;
        std::vector<std::string> files;
        std::vector<int64_t> sizes;
    };
    const Case cases[] = {
        {625, {"2013/02/15/1360933390.backlog"}, {625}},
        {626, {"2013/02/15/1360933390_1.backlog", "2013/02/15/1360933390_2.backlog"}, {625, 1}},
        {1251, {"2013/02/15/1360933390_1.backlog", "2013/02/15/1360933390_2.backlog", "2013/02/15/1360933390_3.backlog"},
         {625, 625, 1}},
    };
    for (const Case& c : cases) {
        BacklogFixture fixture;
        ASSERT_TRUE(fixture.manager.saveParametersToBacklog(requests(c.count)));
        ASSERT_EQ(fixture.files(), c.files) << c.count;
        for (size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(countIn(fixture.dir / ("Library/analytics/" + c.files[i])), c.sizes[i]);
    }
}

TEST(QXDBacklogManagerTest, EmptySaveMakesNoFolderAndASaveReplacesThisRunsLast) {
    BacklogFixture fixture;
    EXPECT_TRUE(fixture.manager.saveParametersToBacklog({}));
    EXPECT_FALSE(fs::exists(fixture.dir / "Library/analytics"));
    ASSERT_TRUE(fixture.manager.saveParametersToBacklog(requests(3)));
    fixture.setTime(1360933500.0);
    ASSERT_TRUE(fixture.manager.saveParametersToBacklog(requests(2)));
    EXPECT_EQ(fixture.files(), std::vector<std::string>{"2013/02/15/1360933500.backlog"});
    // An empty list counts as a save as well: it succeeds and takes away this run's earlier file,
    // so requests since delivered are not restored later.
    EXPECT_TRUE(fixture.manager.saveParametersToBacklog({}));
    EXPECT_TRUE(fixture.files().empty());
}

TEST(QXDBacklogManagerTest, RestoreHandsOutOldestFirstAndRemovesEmptiedFolders) {
    BacklogFixture fixture;
    {
        // The block ends this manager's life, and its file must outlast it, as it does between two
        // runs.
        QXDBacklogManager earlierRun(fixture.dir / "Library");
        fixture.setTime(1360933389.0);  // 2013-02-15
        ASSERT_TRUE(earlierRun.saveParametersToBacklog(requests(1)));
    }
    {
        QXDBacklogManager laterRun(fixture.dir / "Library");
        fixture.setTime(1362000000.0);  // 2013-02-27
        ASSERT_TRUE(laterRun.saveParametersToBacklog(requests(2)));
    }
    std::vector<PList::Dict> restored;
    ASSERT_TRUE(fixture.manager.restoreQueueFromBacklog(restored));
    // One call hands out one file. The list is replaced rather than added to: it holds 1 request
    // here and 2, not 3, after the next call.
    EXPECT_EQ(restored.size(), 1u);
    EXPECT_EQ(fixture.files(), std::vector<std::string>{"2013/02/27/1362000000.backlog"});
    ASSERT_TRUE(fixture.manager.restoreQueueFromBacklog(restored));
    EXPECT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[1].at("n").integerValue(), 1);
    // False means that nothing is left to restore. The emptied day, month and year folders are
    // gone by then, but the analytics folder itself stays.
    EXPECT_FALSE(fixture.manager.restoreQueueFromBacklog(restored));
    EXPECT_TRUE(fs::exists(fixture.dir / "Library/analytics"));
    EXPECT_TRUE(fs::is_empty(fixture.dir / "Library/analytics"));
}

TEST(QXDBacklogManagerTest, UnusableFilesAreDeletedAndStrangersLeftAlone) {
    BacklogFixture fixture;
    // Made by hand, as no save has created the day's folder in this test.
    fs::create_directories(fixture.day());
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(fixture.day() + "/" + name, std::ios::binary) << bytes;
    };
    // Three files with proper names but useless content: no property list, a dictionary where an
    // array belongs, and an array with one element that is not a dictionary. The last is rejected
    // whole, its good first element included.
    write("1.backlog", "not a property list");
    write("2.backlog", PListBinary::write(PList::dict({{"a", PList::integer(1)}})));
    write("3.backlog", PListBinary::write(PList::array({PList::dict(), PList::string("x")})));
    // Good content under a name that is not a number, and below it a name with a further ending:
    // neither counts as a backlog file, so both are left in place.
    write("notes.backlog", PListBinary::write(PList::array({PList::dict()})));
    write("4.backlog.tmp", "x");
    fs::create_directories(fixture.dir / "outside");
    std::ofstream(fixture.dir / "outside/5.backlog", std::ios::binary) << PListBinary::write(PList::array({PList::dict()}));
    // The links lead to a file that would be restored if it were followed. Neither the linked file
    // nor the linked day folder may be read, or have anything deleted through it.
    fs::create_symlink(fixture.dir / "outside/5.backlog", fixture.day() + "/5.backlog");
    fs::create_directory_symlink(fixture.dir / "outside", fixture.dir / "Library/analytics/2013/02/16");
    std::vector<PList::Dict> restored;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(fixture.manager.restoreQueueFromBacklog(restored)) << i;
    EXPECT_TRUE(restored.empty());
    EXPECT_FALSE(fs::exists(fixture.day() + "/1.backlog"));
    EXPECT_FALSE(fs::exists(fixture.day() + "/2.backlog"));
    EXPECT_FALSE(fs::exists(fixture.day() + "/3.backlog"));
    EXPECT_TRUE(fs::exists(fixture.day() + "/notes.backlog"));
    EXPECT_TRUE(fs::exists(fixture.day() + "/4.backlog.tmp"));
    EXPECT_TRUE(fs::is_symlink(fixture.day() + "/5.backlog"));
    EXPECT_TRUE(fs::exists(fixture.dir / "outside/5.backlog"));
}

TEST(QXDBacklogManagerTest, AFolderThatCannotBeMadeFailsTheSave) {
    BacklogFixture fixture;
    // A plain file in the way stops the folder from being made whatever rights the tests run with,
    // which taking away permissions would not do for root.
    std::ofstream(fixture.dir / "Library") << "a file where the folder should be";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fixture.manager.saveParametersToBacklog(requests(1)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not create backlog directories"), std::string::npos);
}

// The second save cannot write one of its files (a folder stands where its
// temporary file goes): the first save's file must still be there, whole.
TEST(QXDBacklogManagerTest, AFailedSaveKeepsThePreviousOne) {
    // The blocked name is the temporary file of the second save, made at 1360933500. With 700
    // requests that save needs two files, 625 and 75, and only the second one fails.
    struct Case {
        const char* name;
        size_t count;
        const char* blocked;
    };
    const Case cases[] = {
        {.name = "single file", .count = 2, .blocked = "1360933500.backlog.tmp"},
        {.name = "second chunk", .count = 700, .blocked = "1360933500_2.backlog.tmp"},
    };
    for (const Case& c : cases) {
        BacklogFixture fixture;
        ASSERT_TRUE(fixture.manager.saveParametersToBacklog(requests(3)));
        fixture.setTime(1360933500.0);
        // A folder of that name cannot be opened for writing, so the save fails there.
        fs::create_directories(fixture.day() + "/" + c.blocked);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(fixture.manager.saveParametersToBacklog(requests(c.count))) << c.name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not create backlog file"), std::string::npos);
        // Also shows that nothing of the failed save remains: in the two-file case the first chunk
        // must be gone again, under its temporary name as well as its final one.
        EXPECT_EQ(fixture.files(), std::vector<std::string>{"2013/02/15/1360933390.backlog"}) << c.name;
        EXPECT_EQ(countIn(fixture.day() + "/1360933390.backlog"), 3) << c.name;
        // The next save that works replaces it as before.
        fs::remove(fixture.day() + "/" + c.blocked);
        // Same clock, so the same name as the failed attempt; only now does the file of the first
        // save go.
        ASSERT_TRUE(fixture.manager.saveParametersToBacklog(requests(1)));
        EXPECT_EQ(fixture.files(), std::vector<std::string>{"2013/02/15/1360933500.backlog"}) << c.name;
    }
}

// Three saves of three runs on three days (2, 2 and 3 requests); the last
// one's limit decides what is left, the oldest going first.
TEST(QXDBacklogManagerTest, TheLimitDropsTheOldestRequestsWithOneLine) {
    struct Case {
        size_t limit;
        std::vector<std::string> files;
        std::vector<int64_t> sizes;
        int64_t firstKept;       // "n" of the oldest request left
        std::vector<int> firstRuns;  // the tries of the oldest file left
        const char* line;
    };
    // Seven requests in all. A limit of 5 removes the first day's file whole. A limit of 4 also
    // takes one request from the second file, which leaves the one with "n" 1 and its 3 tries. A
    // limit of 2 removes both older files and one of the three just saved.
    const Case cases[] = {
        {7, {"2013/02/15/1360933390.backlog", "2013/02/16/1361019790.backlog", "2013/02/17/1361106190.backlog"},
         {2, 2, 3}, 0, {1, 3}, nullptr},
        {5, {"2013/02/16/1361019790.backlog", "2013/02/17/1361106190.backlog"}, {2, 3}, 0, {1, 3},
         "dropped the 2 oldest analytics requests over the backlog limit of 5"},
        {4, {"2013/02/16/1361019790.backlog", "2013/02/17/1361106190.backlog"}, {1, 3}, 1, {3},
         "dropped the 3 oldest analytics requests over the backlog limit of 4"},
        {2, {"2013/02/17/1361106190.backlog"}, {2}, 1, {1, 1},
         "dropped the 5 oldest analytics requests over the backlog limit of 2"},
    };
    for (const Case& c : cases) {
        BacklogFixture fixture;
        for (double day : {0.0, 1.0}) {
            QXDBacklogManager earlierRun(fixture.dir / "Library");
            fixture.setTime(1360933389.6 + day * 86400.0);
            // The second list runs parallel to the requests: the first has had 1 try and the
            // second 3.
            ASSERT_TRUE(earlierRun.saveParametersToBacklog(requests(2), {1, 3}));
        }
        fixture.setTime(1360933389.6 + 2 * 86400.0);
        // Set on the last manager only, so the two earlier saves are not cut by it.
        fixture.manager.setMaxRequests(c.limit);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(fixture.manager.saveParametersToBacklog(requests(3)));
        std::string logs = testing::internal::GetCapturedStderr();
        std::vector<std::string> backlogs;
        // Saves that are given tries leave another file beside the backlog, which must not be
        // counted here.
        for (const std::string& name : fixture.files())
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".backlog") == 0) backlogs.push_back(name);
        ASSERT_EQ(backlogs, c.files) << c.limit;
        for (size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(countIn(fixture.dir / ("Library/analytics/" + c.files[i])), c.sizes[i]) << c.limit;
        EXPECT_EQ(logs.find("over the backlog limit") == std::string::npos, c.line == nullptr) << logs;
        if (c.line) {
            EXPECT_NE(logs.find(c.line), std::string::npos) << logs;
        }
        // What is left comes back to the next run oldest first, with each request's tries.
        QXDBacklogManager nextRun(fixture.dir / "Library");
        std::vector<PList::Dict> restored;
        std::vector<int> runs;
        ASSERT_TRUE(nextRun.restoreQueueFromBacklog(restored, runs)) << c.limit;
        ASSERT_FALSE(restored.empty());
        EXPECT_EQ(restored.front().at("n").integerValue(), c.firstKept) << c.limit;
        // Tries come back as they were saved, 1 and 3, with no count added by the manager;
        // requests saved without any, as in the last case, come back as 1.
        EXPECT_EQ(runs, c.firstRuns) << c.limit;
    }
}
