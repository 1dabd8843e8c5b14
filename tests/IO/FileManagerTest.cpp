/*
 * Checks how FileManager turns a request into a walk over candidate names and handlers, for both
 * readFile and fileExists. RecordingHandler logs each candidate it is asked for, which shows the
 * order of the walk, while other tests use real folders and archives and tell by the contents
 * which file was served. A handler reports a hit or a miss back to the manager, which on a miss
 * goes on with the next candidate or answers the caller. The fixture changes shared instances, so
 * SetUp takes out the default handler and TearDown restores handlers, tags and device.
 */
#include "IO/FH_StandardFileSystem.h"
#include "IO/FH_ZipFileSystem.h"
#include "IO/FileManager.h"
#include "IOTestSupport.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace Quendal;
using namespace IOTestSupport;

namespace {

// No flags, so the untagged name is the only candidate.
const int PHONE = 0;
const int RETINA_PHONE = PlatformManager::PF_RESOLUTION_RETINA;
const int TABLET = PlatformManager::PF_DEVICE_TABLET;
const int RETINA_TABLET = PlatformManager::PF_DEVICE_TABLET | PlatformManager::PF_RESOLUTION_RETINA;

// Logs every candidate it is asked for as "name:candidate" and finds only the
// candidates it was told about.
class RecordingHandler : public FileManager::FileHandler {
public:
    RecordingHandler(const std::string& name, std::vector<std::string>& log) : mName(name), mLog(log) {}

    void fileExists(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override {
        mLog.push_back(mName + ":" + path);
        // On a miss the handler leaves done alone and hands the request back: the manager tries
        // the next candidate and, after the last one, answers NOT_FOUND itself.
        if (mPresent.count(path) == 0) {
            FileManager::getInstancePtr()->_existFail(path, this, done, userData);
            return;
        }
        // Reported before done runs, so the request is no longer pending if the callback asks for
        // the same path again.
        FileManager::getInstancePtr()->_existSuccess(path, this);
        FileManager::FileExistsCallbackParameters params(path, true, path, mName, &userData);
        if (!done.isNull()) done->invoke(&params);
    }

    void readFile(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override {
        mLog.push_back(mName + ":" + path);
        if (mPresent.count(path) == 0) {
            FileManager::getInstancePtr()->_readFail(path, this, done, userData);
            return;
        }
        FileManager::getInstancePtr()->_readSuccess(path, this);
        // The content is the path's own characters, without a closing zero. The receiver of the
        // callback owns the buffer and frees it with delete[]; with no callback nobody would, so
        // it is freed here.
        char* buffer = new char[path.size()];
        path.copy(buffer, path.size());
        FileManager::ReadFileCallbackParameters params(path, buffer, path.size(), path, mName, &userData);
        if (done.isNull()) {
            delete[] buffer;
            return;
        }
        done->invoke(&params);
    }

    std::string getName() const override { return mName; }

    // Full candidate names, tag and leading slash included; left empty, the handler misses
    // everything.
    std::set<std::string> mPresent;

private:
    std::string mName;
    // Held by reference so that several handlers can write to one log and show their order; the
    // log must outlive them.
    std::vector<std::string>& mLog;
};

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FileManager::getInstancePtr();
        mManager->removeFileHandler(mManager->getDefaultHandler());
        setDevice(PHONE);
    }

    void TearDown() override {
        // The handlers are locals of the test body and are gone by now, so the pointers serve only
        // to unregister and must not be followed. Some were already removed by their test and come
        // up here again.
        for (FileManager::FileHandler* handler : mAdded) mManager->removeFileHandler(handler);
        mManager->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY, mManager->getDefaultHandler());
        mManager->setIgnorePlatformTags(false);
        PlatformManager::getInstancePtr()->resetToDefaults();
        mManager->updatePlatformTags();
    }

    void setDevice(int flags) {
        // The flags replace the default ones instead of adding to them, and the tags are refreshed
        // last because they follow from the flags.
        PlatformManager::getInstancePtr()->resetToDefaults();
        PlatformManager::getInstancePtr()->platformFlags = flags;
        mManager->updatePlatformTags();
    }

    void add(int priority, FileManager::FileHandler* handler) {
        mManager->addFileHandler(priority, handler);
        mAdded.push_back(handler);
    }

    FileManager* mManager = nullptr;
    std::vector<FileManager::FileHandler*> mAdded;
};

struct OrderCase {
    const char* label;
    int device;
    bool ignoreTags;
    const char* path;
    FileManager::PlatformPolicy policy;
    std::vector<std::string> asked;
};

// Neither handler has any file, so each walk runs to its end. A tablet has the tags -Tab and -HD,
// then the plain name: three candidates for A, then the same three for B, six entries in all.
TEST_F(FileManagerTest, AsksEveryTagOfOneHandlerBeforeTheNextHandler) {
    const FileManager::PlatformPolicy TAGS = FileManager::PP_PLATFORM_TAGS;
    const std::vector<OrderCase> cases = {
        {"phone", PHONE, false, "/Tovik/a.png", TAGS, {"A:/Tovik/a.png", "B:/Tovik/a.png"}},
        {"retina phone", RETINA_PHONE, false, "/Tovik/a.png", TAGS,
         {"A:/Tovik/a-HD.png", "A:/Tovik/a.png", "B:/Tovik/a-HD.png", "B:/Tovik/a.png"}},
        {"tablet", TABLET, false, "/Tovik/a.png", TAGS,
         {"A:/Tovik/a-Tab.png", "A:/Tovik/a-HD.png", "A:/Tovik/a.png", "B:/Tovik/a-Tab.png", "B:/Tovik/a-HD.png",
          "B:/Tovik/a.png"}},
        {"retina tablet", RETINA_TABLET, false, "/Tovik/a.png", TAGS,
         {"A:/Tovik/a-TabHD.png", "A:/Tovik/a-Tab.png", "A:/Tovik/a-HD.png", "A:/Tovik/a.png",
          "B:/Tovik/a-TabHD.png", "B:/Tovik/a-Tab.png", "B:/Tovik/a-HD.png", "B:/Tovik/a.png"}},
        {"sounds are never tagged", RETINA_TABLET, false, "/Tovik/Sounds/s.wav", TAGS,
         {"A:/Tovik/Sounds/s.wav", "B:/Tovik/Sounds/s.wav"}},
        {"exact name", RETINA_TABLET, false, "/Tovik/a.png", FileManager::PP_EXACT_NAME,
         {"A:/Tovik/a.png", "B:/Tovik/a.png"}},
        {"tags ignored", RETINA_TABLET, true, "/Tovik/a.png", TAGS, {"A:/Tovik/a.png", "B:/Tovik/a.png"}},
        {"no extension takes the tag at the end", RETINA_PHONE, false, "/Tovik/Data/notes", TAGS,
         {"A:/Tovik/Data/notes-HD", "A:/Tovik/Data/notes", "B:/Tovik/Data/notes-HD", "B:/Tovik/Data/notes"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> log;
        RecordingHandler a("A", log);
        RecordingHandler b("B", log);
        // Registered out of order: the priority number, not the order of adding, decides.
        add(FileManager::DEFAULT_HANDLER_PRIORITY + 1, &b);
        add(FileManager::DEFAULT_HANDLER_PRIORITY, &a);
        setDevice(c.device);
        mManager->setIgnorePlatformTags(c.ignoreTags);

        Receiver read;
        mManager->readFile(c.path, read.readCallback(), PropertyList(), c.policy);
        EXPECT_EQ(log, c.asked);
        EXPECT_EQ(read.calls, 1);
        EXPECT_EQ(read.result, FileManager::RC_FILE_NOT_FOUND);
        EXPECT_EQ(read.handlerName, "NOT_FOUND");
        EXPECT_FALSE(read.hadBuffer);
        // The reply carries the last candidate tried: substr(2) cuts the handler prefix, so
        // "B:/Tovik/a.png" gives "/Tovik/a.png".
        EXPECT_EQ(read.path, c.asked.back().substr(2));

        // fileExists has to repeat the walk exactly, so it starts from an empty log.
        log.clear();
        Receiver exists;
        mManager->fileExists(c.path, exists.existsCallback(), PropertyList(), c.policy);
        EXPECT_EQ(log, c.asked);
        EXPECT_EQ(exists.calls, 1);
        EXPECT_FALSE(exists.exists);
        EXPECT_EQ(exists.handlerName, "NOT_FOUND");

        EXPECT_TRUE(mManager->mPendingReads.empty());
        EXPECT_TRUE(mManager->mPendingExists.empty());
        // Both handlers die at the end of this pass; left registered, they would be asked in the
        // next one.
        mManager->removeFileHandler(&a);
        mManager->removeFileHandler(&b);
        mManager->setIgnorePlatformTags(false);
    }
}

// The first three values index names in contentsOf; NOWHERE has no entry there and must not be
// passed to it.
enum Place { B0, B1, ZIP, NOWHERE };

struct PlaceCase {
    const char* label;
    std::vector<std::pair<Place, std::string>> files;
    Place expectedPlace;
    std::string expectedName;  // under /Tovik/
};

// Puts the place into the content, as in "B1:a-Tab.png", so that a read tells which copy was
// served.
std::string contentsOf(Place place, const std::string& name) {
    static const char* const names[] = {"B0", "B1", "ZIP"};
    return std::string(names[place]) + ":" + name;
}

// A retina tablet with base directories B0 (priority 0) and B1 (priority 1) in
// the file-system handler and a real archive behind it.
TEST_F(FileManagerTest, FindsTheMostSpecificVariantAcrossPlacesAndHandlers) {
    // Within the file-system handler a tag is tried in both base directories before the next tag:
    // a-Tab.png in B1 beats a.png in B0. Between handlers it is the other way round: the plain
    // a.png in B1 beats a-TabHD.png in the archive, since the first handler is asked for all its
    // tags before the second is reached.
    const std::vector<PlaceCase> cases = {
        {"tags before places", {{B0, "a.png"}, {B1, "a-Tab.png"}}, B1, "a-Tab.png"},
        {"places in priority order", {{B1, "a-HD.png"}, {B0, "a-HD.png"}}, B0, "a-HD.png"},
        {"most specific tag first", {{B1, "a-TabHD.png"}, {B0, "a-Tab.png"}}, B1, "a-TabHD.png"},
        {"file system before archive", {{ZIP, "a-TabHD.png"}, {B1, "a.png"}}, B1, "a.png"},
        {"archive tags in order", {{ZIP, "a.png"}, {ZIP, "a-HD.png"}}, ZIP, "a-HD.png"},
        {"archive only", {{ZIP, "a.png"}}, ZIP, "a.png"},
        {"nowhere", {{B0, "b.png"}}, NOWHERE, "a.png"},
    };
    setDevice(RETINA_TABLET);
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // Keeps the archive from being empty in the cases that put nothing into it.
        std::vector<ZipMember> members = {{"Tovik/unrelated.png", "x", true}};
        for (const auto& file : c.files) {
            if (file.first == ZIP) {
                members.push_back({"Tovik/" + file.second, contentsOf(ZIP, file.second), true});
            } else {
                writeFile(dir / (file.first == B0 ? "b0/Tovik/" : "b1/Tovik/") + file.second,
                          contentsOf(file.first, file.second));
            }
        }
        ASSERT_TRUE(writeZip(dir / "content.zip", members));

        FileManager::FH_StandardFileSystem files;
        // Added in the reverse of the priority order, and one of the two with a closing slash;
        // neither may show in the result, where actualPath has a single slash.
        files.addBasePath(dir / "b1/", 1);
        files.addBasePath(dir / "b0", 0);
        FileManager::FH_ZipFileSystem archive(dir / "content.zip", "/Tovik/Textures/");
        add(FileManager::DEFAULT_HANDLER_PRIORITY, &files);
        add(FileManager::DEFAULT_HANDLER_PRIORITY + 1, &archive);

        Receiver read;
        // The user data has to come through all the misses to the final callback, on a hit and on
        // NOWHERE alike.
        PropertyList user;
        user.setValueForKey("who", Property("table"));
        mManager->readFile("/Tovik/a.png", read.readCallback(), user, FileManager::PP_PLATFORM_TAGS);
        ASSERT_EQ(read.calls, 1);
        EXPECT_EQ(read.path, "/Tovik/" + c.expectedName);
        EXPECT_EQ(read.userTag, "table");
        if (c.expectedPlace == NOWHERE) {
            EXPECT_EQ(read.result, FileManager::RC_FILE_NOT_FOUND);
            EXPECT_EQ(read.actualPath, "/Tovik/a.png");
        } else {
            EXPECT_EQ(read.result, FileManager::RC_SUCCESS);
            EXPECT_EQ(read.contents, contentsOf(c.expectedPlace, c.expectedName));
            EXPECT_EQ(read.handlerName, c.expectedPlace == ZIP ? "ZIP" : "FILE_SYSTEM");
            EXPECT_EQ(read.actualPath, c.expectedPlace == ZIP ? "Tovik/" + c.expectedName
                                                              : dir / (c.expectedPlace == B0 ? "b0" : "b1") +
                                                                    "/Tovik/" + c.expectedName);
        }

        Receiver exists;
        mManager->fileExists("/Tovik/a.png", exists.existsCallback(), PropertyList(), FileManager::PP_PLATFORM_TAGS);
        EXPECT_EQ(exists.exists, c.expectedPlace != NOWHERE);
        EXPECT_EQ(exists.path, read.path);
        EXPECT_EQ(exists.actualPath, read.actualPath);

        mManager->removeFileHandler(&files);
        mManager->removeFileHandler(&archive);
    }
}

// Equal priorities have no number to decide between them, so both folders hold the same name and
// the content shows which was searched first.
TEST_F(FileManagerTest, BaseDirectoriesOfOnePriorityAreSearchedInTheOrderAdded) {
    TempDir dir;
    writeFile(dir / "first/Tovik/a.png", "first");
    writeFile(dir / "second/Tovik/a.png", "second");
    FileManager::FH_StandardFileSystem files;
    files.addBasePath(dir / "first", 1);
    files.addBasePath(dir / "second", 1);
    add(FileManager::DEFAULT_HANDLER_PRIORITY, &files);

    Receiver read;
    mManager->readFile("/Tovik/a.png", read.readCallback());
    EXPECT_EQ(read.contents, "first");
}

// A folder that stood in for part of the content, once removed, no longer
// shadows the folder behind it, whichever way its name was written.
TEST_F(FileManagerTest, ARemovedBaseDirectoryNoLongerShadowsTheNext) {
    TempDir dir;
    writeFile(dir / "standin/Tovik/a.png", "standin");
    writeFile(dir / "content/Tovik/a.png", "content");
    FileManager::FH_StandardFileSystem files;
    files.addBasePath(dir / "standin", 0);
    files.addBasePath(dir / "standin/", 0);
    files.addBasePath(dir / "content", 1);
    add(FileManager::DEFAULT_HANDLER_PRIORITY, &files);

    Receiver before;
    mManager->readFile("/Tovik/a.png", before.readCallback());
    EXPECT_EQ(before.contents, "standin");
    files.removeBasePath(dir / "standin/");
    Receiver after;
    mManager->readFile("/Tovik/a.png", after.readCallback());
    EXPECT_EQ(after.contents, "content");
}

TEST_F(FileManagerTest, AnAbsolutePathIsFoundWithoutABaseDirectory) {
    TempDir dir;
    writeFile(dir / "loose.xml", "<Loose/>");
    std::vector<std::string> log;
    FileManager::FH_StandardFileSystem files;
    files.addBasePath(dir / "nothing-here", 0);
    RecordingHandler later("later", log);
    add(FileManager::DEFAULT_HANDLER_PRIORITY, &files);
    // Asked after the file system; its empty log shows that the walk stopped at the first hit.
    add(FileManager::DEFAULT_HANDLER_PRIORITY + 1, &later);

    Receiver read;
    mManager->readFile(dir / "loose.xml", read.readCallback());
    EXPECT_EQ(read.result, FileManager::RC_SUCCESS);
    EXPECT_EQ(read.actualPath, dir / "loose.xml");
    EXPECT_EQ(read.contents, "<Loose/>");
    EXPECT_TRUE(log.empty());
}

TEST_F(FileManagerTest, ADirectoryIsNotReadAsAFile) {
    TempDir dir;
    // Writing a file below it makes a.png a directory. On Linux fopen can open a directory for
    // reading, so a successful open does not yet prove there is a file.
    writeFile(dir / "b/Tovik/a.png/inside", "x");
    FileManager::FH_StandardFileSystem files;
    files.addBasePath(dir / "b", 0);
    add(FileManager::DEFAULT_HANDLER_PRIORITY, &files);

    Receiver read;
    mManager->readFile("/Tovik/a.png", read.readCallback());
    EXPECT_EQ(read.result, FileManager::RC_FILE_NOT_FOUND);
}

// SetUp took out the default handler and nothing is added here. The callbacks are never called,
// not even with a miss, so a caller must not count on a reply in this state, and no pending read
// may stay behind.
TEST_F(FileManagerTest, WithoutHandlersARequestIsDroppedSilently) {
    Receiver read;
    Receiver exists;
    mManager->readFile("/Tovik/a.png", read.readCallback());
    mManager->fileExists("/Tovik/a.png", exists.existsCallback());
    EXPECT_EQ(read.calls, 0);
    EXPECT_EQ(exists.calls, 0);
    EXPECT_TRUE(mManager->mPendingReads.empty());
}

TEST_F(FileManagerTest, AnEmptyCallbackStillCarriesOutTheRequest) {
    TempDir dir;
    writeFile(dir / "b/Tovik/a.png", "data");
    FileManager::FH_StandardFileSystem files;
    files.addBasePath(dir / "b", 0);
    add(FileManager::DEFAULT_HANDLER_PRIORITY, &files);

    // The buffer has no receiver and must not leak; the sanitizer run checks that.
    mManager->readFile("/Tovik/a.png", SharedPtr<Callback>());
    mManager->readFile("/Tovik/missing.png", SharedPtr<Callback>());
    EXPECT_TRUE(mManager->mPendingReads.empty());
}

// A level's group file is usually not there: reading it is the same walk as
// any read, with the same answers, but a miss is not logged as the fatal
// failure of a missing part.
TEST_F(FileManagerTest, AReadOfAFileThatMayBeMissingWalksTheSameAndLogsNoFailure) {
    setDevice(RETINA_TABLET);
    std::vector<std::string> plainLog, maybeLog;
    RecordingHandler first("first", plainLog), second("second", plainLog);
    add(10, &first);
    add(20, &second);
    // Only the second handler has the file, so the hit too comes after a row of misses.
    second.mPresent.insert("/Tovik/here.png");
    const int severity = Logger::mMinimalSeverityToLog;
    for (const char* path : {"/Tovik/here.png", "/Tovik/gone.editordata"}) {
        SCOPED_TRACE(path);
        Receiver plain, maybe;
        plainLog.clear();
        mManager->readFile(path, plain.readCallback());
        // Copied, because the log is cleared for the second read.
        const std::vector<std::string> walk = plainLog;
        plainLog.clear();
        // Lets only errors and worse through, so an empty capture says that no message of that
        // level was written; lesser ones are not ruled out.
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        mManager->readFileIfPresent(path, maybe.readCallback());
        const std::string log = testing::internal::GetCapturedStderr();
        Logger::mMinimalSeverityToLog = severity;
        EXPECT_EQ(plainLog, walk);
        EXPECT_EQ(maybe.calls, 1);
        EXPECT_EQ(maybe.result, plain.result);
        EXPECT_EQ(maybe.contents, plain.contents);
        EXPECT_EQ(log, "");
        EXPECT_TRUE(mManager->mPendingReads.empty());
    }
}

// The finished request is forgotten before its callback runs, so the callback
// may ask for the same file again.
class Rereader {
public:
    void onRead(void* data) {
        auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(data);
        delete[] params->buffer;
        // The inner read answers to a receiver of its own, so mCalls stays at 1; the check keeps
        // onRead from asking again without end should it be called twice.
        if (++mCalls == 1) FileManager::getInstancePtr()->readFile(mPath, inner.readCallback());
    }
    std::string mPath;
    int mCalls = 0;
    Receiver inner;
};

TEST_F(FileManagerTest, ACallbackMayRequestTheSameFileAgain) {
    TempDir dir;
    writeFile(dir / "b/Tovik/a.png", "data");
    FileManager::FH_StandardFileSystem files;
    files.addBasePath(dir / "b", 0);
    add(FileManager::DEFAULT_HANDLER_PRIORITY, &files);

    Rereader rereader;
    rereader.mPath = "/Tovik/a.png";
    mManager->readFile("/Tovik/a.png", makeCallback(&rereader, &Rereader::onRead));
    EXPECT_EQ(rereader.mCalls, 1);
    // Can be checked at once: the inner read finishes inside onRead, before the outer readFile
    // returns.
    EXPECT_EQ(rereader.inner.result, FileManager::RC_SUCCESS);
    EXPECT_EQ(rereader.inner.contents, "data");
}

}  // namespace
