/*
 * Tests how file reads, folder listings, uploads and tweak-file polling work when a remote folder
 * sits in front of the bundle. The remote side is a local directory behind TickRemoteFolder, which
 * notes what it was asked, so the tests check both the answer and whether the remote was asked for
 * it. Messages go in through the bridge and replies are read from a receiver, while reads go
 * through FileManager to callbacks that file each answer by slot. The main queue runs on a clock
 * the test moves by hand, so polls happen only when time is advanced and the queue pumped.
 */
#include "Classes/DropboxFileHandler.h"
#include "Classes/DropboxResources.h"
#include "Classes/TovikGameMessageForwarder.h"
#include "Classes/TovikGameViewController.h"
#include "Flow/NotificationSingleton.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"
#include "Platform/MainQueue.h"
#include "Shell/TickRemoteFolder.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Quendal::FileManager;
using Quendal::Message;
using Quendal::Property;
using Quendal::PropertyList;
using Tovik::DropboxFileHandler;
using Tovik::MainQueue;
using Tovik::TovikGameViewController;

class DropboxHeard : public Quendal::MessageReceiver {
public:
    DropboxHeard() : MessageReceiver(Quendal::MC_ALL) {}
    bool messageRx(const Message& message) override {
        // Keeps whole copies, because the tests read a reply's properties after the broadcast is
        // over.
        messages.push_back(message);
        return false;
    }
    // Searches from the back, so the newest reply wins; null when none was heard. The pointer goes
    // into the vector and is good only until the next message arrives.
    const Message* last(int id) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (it->mID == id) return &*it;
        }
        return nullptr;
    }
    std::vector<Message> messages;
};

// What one read or existence check answered.
struct Answer {
    // Tells a request that was never answered from one answered with a failure, since the other
    // fields look alike in both.
    bool arrived = false;
    int result = 0;
    bool exists = false;
    std::string bytes;
    // Kept only to compare addresses; Answers owns the memory and deletes it.
    const char* buffer = nullptr;
    std::string handler;
};

class Answers {
public:
    // Makes room for the slot before the request goes out, since the answer may come during the
    // call itself. The callback holds a raw pointer to this object, which must outlive the
    // outstanding requests.
    Quendal::SharedPtr<Quendal::Callback> read(size_t index) {
        grow(index);
        mIndex = index;
        return Quendal::makeCallback(this, &Answers::onRead);
    }
    Quendal::SharedPtr<Quendal::Callback> exists(size_t index) {
        grow(index);
        mIndex = index;
        return Quendal::makeCallback(this, &Answers::onExists);
    }
    void onRead(void* data) {
        auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(data);
        Answer& answer = mAnswers[slot(params->userData)];
        answer.arrived = true;
        answer.result = params->result;
        answer.handler = params->handlerName;
        answer.buffer = params->buffer;
        // The length is given explicitly, so contents with zero bytes survive. A failed read may
        // have no buffer, and then the bytes stay empty.
        if (params->buffer != nullptr) answer.bytes.assign(params->buffer, params->length);
        // The receiver of a read owns its buffer. Freeing waits for the destructor, so all the
        // buffers live at once and two equal addresses really mean one shared buffer.
        mBuffers.push_back(params->buffer);
    }
    void onExists(void* data) {
        auto* params = static_cast<FileManager::FileExistsCallbackParameters*>(data);
        Answer& answer = mAnswers[slot(params->userData)];
        answer.arrived = true;
        answer.exists = params->exists;
        answer.handler = params->handlerName;
    }
    const Answer& operator[](size_t index) const { return mAnswers[index]; }
    ~Answers() {
        // Deleting a null entry from a failed read does nothing. An Answers object must not be
        // copied, as both copies would delete the same buffers.
        for (char* buffer : mBuffers) delete[] buffer;
    }

    static PropertyList tag(size_t index) {
        PropertyList list;
        list.setValueForKey("slot", Property(int(index)));
        return list;
    }

private:
    void grow(size_t index) {
        if (mAnswers.size() <= index) mAnswers.resize(index + 1);
    }
    // Takes the slot from the tag sent along with the request, and mIndex only when there is none.
    // With six reads outstanding mIndex is 5, the last one asked, so an answer for read 2 finds
    // its place only by its tag.
    size_t slot(const PropertyList* userData) const {
        const Property* value = userData != nullptr ? userData->getValueForKey("slot") : nullptr;
        return value != nullptr ? size_t(value->asInt()) : mIndex;
    }
    std::vector<Answer> mAnswers;
    std::vector<char*> mBuffers;
    size_t mIndex = 0;
};

class RemoteFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        // Set before the controller is made, so that timers it starts are measured on the test's
        // clock from the beginning.
        MainQueue::shared().setClock([this]() { return mNow; });
        mController = std::make_unique<TovikGameViewController>(
            nullptr, nullptr, TovikGameViewController::Paths{mBundle.path(), mLibrary.path()});
        mForwarder = std::make_unique<Tovik::TovikGameMessageForwarder>(mController.get());
    }

    void TearDown() override {
        // The handler leaves the file manager before the controller that set up its resources is
        // destroyed. The forwarder points at the controller, so it goes first of those two.
        FileManager::getInstancePtr()->removeFileHandler(DropboxFileHandler::getInstancePtr());
        mForwarder.reset();
        mController.reset();
        // Work that runs may queue more, so the pump repeats until a pass runs nothing. The
        // clock's lambda captures this fixture and is dropped only after that.
        while (MainQueue::shared().pump() > 0) {
        }
        MainQueue::shared().setClock(nullptr);
        Quendal::ValueTweaker::mTweakables.clear();
        Quendal::Logger::mMinimalSeverityToLog = mSeverity;
    }

    // Signs in to the remote folder and installs the handler where the boot would.
    void link(bool deferred, const std::string& tweakFile = "Content/Tovik/Data/tweakables.csv") {
        // With deferred true the folder's answers wait for the main queue to be pumped; with false
        // they come within the call. Ownership moves to the controller, and mFolder stays behind
        // as a plain pointer for looking at the recorded requests and setting failures.
        auto folder = std::make_unique<TestSupport::TickRemoteFolder>(
            mRemote.path(), TovikGameViewController::remoteRootPath(), deferred);
        mFolder = folder.get();
        mController->createDropboxResources(std::move(folder), tweakFile);
        ASSERT_TRUE(mController->shouldAddDropboxHandler());
        FileManager::getInstancePtr()->addFileHandler(25, DropboxFileHandler::getInstancePtr());
    }

    void put(const TestSupport::TempDir& dir, const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(dir / path).parent_path());
        dir.write(path, bytes);
    }

    static void send(int id, const PropertyList& properties = PropertyList()) {
        Message message(Quendal::MC_GENERAL, id);
        message.mProperties = properties;
        Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
    }

    // The names of the last 1004, reduced to their last component.
    std::vector<std::string> listed() const {
        // Message 1004 carries a count and the names under the keys "0", "1" and so on.
        // "/Content/Tovik/Levels/a.png" becomes "a.png"; a name with no slash stays whole, because
        // npos + 1 is 0.
        std::vector<std::string> names;
        const Message* answer = mHeard.last(1004);
        if (answer == nullptr) return names;
        const int count = answer->mProperties.getValueForKey("count")->asInt();
        for (int i = 0; i < count; ++i) {
            std::string name = answer->mProperties.getValueForKey(std::to_string(i))->asString();
            names.push_back(name.substr(name.rfind('/') + 1));
        }
        return names;
    }

    // Reads the answer right after asking, so it needs a folder that answers within the call, or
    // none at all.
    std::vector<std::string> listLevels() {
        PropertyList request;
        request.setValueForKey("dir", Property("/Content/Tovik/Levels"));
        request.setValueForKey("extension", Property("png"));
        send(1003, request);
        return listed();
    }

    // Adds folder queries and downloads, so a test comparing two values notices either kind. Needs
    // link() first, as mFolder is null before it.
    size_t remoteRequests() const { return mFolder->metadataAsked.size() + mFolder->filesAsked.size(); }

    static void pumpAll() {
        while (MainQueue::shared().pump() > 0) {
        }
    }

    double mNow = 1000.0;
    int mSeverity = 0;
    TestSupport::TempDir mRemote;
    TestSupport::TempDir mBundle;
    TestSupport::TempDir mLibrary;
    DropboxHeard mHeard;
    std::unique_ptr<TovikGameViewController> mController;
    std::unique_ptr<Tovik::TovikGameMessageForwarder> mForwarder;
    TestSupport::TickRemoteFolder* mFolder = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(RemoteFilesTest, WithoutResourcesTheBundleAloneListsItsPngFiles) {
    // Made out of order, with one file of another extension and one in a subfolder: the listing
    // has to sort, filter and stay in the one folder.
    for (const char* name : {"b.png", "a.png", "notes.txt", "Sub/c.png"}) {
        put(mBundle, std::string("Content/Tovik/Levels/") + name, "x");
    }
    EXPECT_EQ(listLevels(), (Names{"a.png", "b.png"}));
    // A folder that climbs out of the bundle is not listed.
    put(mBundle, "outside.png", "x");
    // "/Content/.." is the bundle's root, where outside.png lies, so a listing that followed it
    // would name that file.
    PropertyList climb;
    climb.setValueForKey("dir", Property("/Content/.."));
    climb.setValueForKey("extension", Property("png"));
    send(1003, climb);
    // listed() reads the newest 1004, and the one before named two files, so an empty list shows
    // that a new, empty answer did arrive.
    EXPECT_TRUE(listed().empty());
    send(1007);
    EXPECT_EQ(mHeard.last(1008)->mProperties.getValueForKey("loggedIn")->asInt(), 0);
}

TEST_F(RemoteFilesTest, RemoteNamesComeSortedFirstAndABundleFileOfTheSameNameOnce) {
    for (const char* name : {"a.png", "Zeta.png", "Sub/cave.png", "readme.txt"}) {
        put(mRemote, std::string("Content/Tovik/Levels/") + name, "r");
    }
    for (const char* name : {"a.png", "b.png"}) put(mBundle, std::string("Content/Tovik/Levels/") + name, "b");
    link(false);
    // The remote names sort without regard to case, or "a.png" would come after "Zeta.png". Sub is
    // listed as a folder despite the extension filter, readme.txt is not, and from the bundle only
    // b.png is new.
    EXPECT_EQ(listLevels(), (Names{"a.png", "Sub", "Zeta.png", "b.png"}));
    // The level folder's listing is kept (the cache names the folder itself
    // too, which the browser skips); every folder below it is asked afresh.
    size_t asked = mFolder->metadataAsked.size();
    EXPECT_EQ(listLevels(), (Names{"Levels", "a.png", "Sub", "Zeta.png", "b.png"}));
    EXPECT_EQ(mFolder->metadataAsked.size(), asked);
    PropertyList sub;
    sub.setValueForKey("dir", Property("/Content/Tovik/Levels/Sub"));
    sub.setValueForKey("extension", Property("png"));
    for (int i = 0; i < 2; ++i) {
        send(1003, sub);
        EXPECT_EQ(listed(), (Names{"cave.png"}));
        // Steps the expected count within the check: each turn must cost exactly one more folder
        // query.
        EXPECT_EQ(mFolder->metadataAsked.size(), ++asked);
    }
}

TEST_F(RemoteFilesTest, ExclusionsAndExtensionsDecideWhatIsAskedRemotely) {
    put(mRemote, "Content/Tovik/Audio/sounds.xml", "<x/>");
    link(false);
    struct Case {
        const char* name;
        bool read;
        const char* path;
        bool remote;
    } cases[] = {
        {"an existence check under Audio", false, "/Tovik/Audio/sounds.xml", true},
        {"a read under Audio", true, "/Tovik/Audio/sounds.xml", false},
        {"the missing-texture stand-in", false, "/Tovik/Textures/NO_TEX.png", false},
        {"an extension not served", false, "/Tovik/Audio/theme.wav", false},
        {"another texture", false, "/Tovik/Textures/panel.png", true},
    };
    Answers answers;
    size_t slot = 0;
    for (const Case& c : cases) {
        // What matters is whether the remote is asked, not whether it has the file: panel.png is
        // not there and still has to cause a request.
        const size_t before = remoteRequests();
        if (c.read) {
            FileManager::getInstancePtr()->readFile(c.path, answers.read(slot), Answers::tag(slot),
                                                    FileManager::PP_EXACT_NAME);
        } else {
            FileManager::getInstancePtr()->fileExists(c.path, answers.exists(slot), Answers::tag(slot),
                                                      FileManager::PP_EXACT_NAME);
        }
        EXPECT_EQ(remoteRequests() > before, c.remote) << c.name;
        // Nothing is pumped here, so each request must be answered within the call, also when the
        // remote is passed over.
        EXPECT_TRUE(answers[slot].arrived) << c.name;
        ++slot;
    }
    EXPECT_TRUE(answers[0].exists);
    EXPECT_EQ(answers[0].handler, "DROPBOX");
}

TEST_F(RemoteFilesTest, ASixthRequestWaitsUntilOneOfFiveIsAnswered) {
    // There is no tweak file on the remote in this test, so filesAsked counts the reads alone.
    for (int i = 0; i < 6; ++i) put(mRemote, "Content/Tovik/Levels/l" + std::to_string(i) + ".png", "p");
    link(true);
    pumpAll();
    Answers answers;
    for (size_t i = 0; i < 6; ++i) {
        FileManager::getInstancePtr()->readFile("/Tovik/Levels/l" + std::to_string(i) + ".png", answers.read(i),
                                                Answers::tag(i), FileManager::PP_EXACT_NAME);
    }
    DropboxFileHandler* handler = DropboxFileHandler::getInstancePtr();
    // Nothing has been pumped since the reads, so none is answered yet: five are out and the sixth
    // waits in the queue.
    EXPECT_EQ(handler->mPendingReadRequests.size(), 5u);
    EXPECT_EQ(handler->mQueue.size(), 1u);
    EXPECT_EQ(mFolder->filesAsked.size(), 5u);
    pumpAll();
    // The sixth download was never asked for again by the test, so it must have been started by an
    // answer to one of the others.
    EXPECT_EQ(mFolder->filesAsked.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(answers[i].result, FileManager::RC_SUCCESS) << i;
        EXPECT_EQ(answers[i].bytes, "p") << i;
    }
}

TEST_F(RemoteFilesTest, TwoReadsOfOnePathShareOneDownloadWithBuffersOfTheirOwn) {
    put(mRemote, "Content/Tovik/Levels/cave.png", "cave bytes");
    link(true);
    pumpAll();
    Answers answers;
    // Both reads are made before the queue is pumped, so the second meets a download still on its
    // way and joins it.
    for (size_t i = 0; i < 2; ++i) {
        FileManager::getInstancePtr()->readFile("/Tovik/Levels/cave.png", answers.read(i), Answers::tag(i),
                                                FileManager::PP_EXACT_NAME);
    }
    pumpAll();
    EXPECT_EQ(mFolder->filesAsked.size(), 1u);
    EXPECT_EQ(answers[0].bytes, "cave bytes");
    EXPECT_EQ(answers[1].bytes, "cave bytes");
    // Each receiver deletes its own buffer; one buffer handed to both would be freed twice.
    EXPECT_NE(answers[0].buffer, answers[1].buffer);
}

TEST_F(RemoteFilesTest, EqualNamesInTwoFoldersReadAtOnceKeepTheirOwnBytes) {
    put(mRemote, "Content/Tovik/Levels/A/x.png", "from A");
    put(mRemote, "Content/Tovik/Levels/B/x.png", "from B");
    link(true);
    pumpAll();
    Answers answers;
    FileManager::getInstancePtr()->readFile("/Tovik/Levels/A/x.png", answers.read(0), Answers::tag(0),
                                            FileManager::PP_EXACT_NAME);
    FileManager::getInstancePtr()->readFile("/Tovik/Levels/B/x.png", answers.read(1), Answers::tag(1),
                                            FileManager::PP_EXACT_NAME);
    pumpAll();
    ASSERT_EQ(mFolder->localFiles.size(), 2u);
    // The last path component is x.png for both, so a local file named after it alone would let
    // one download overwrite the other before it was read.
    EXPECT_NE(mFolder->localFiles[0], mFolder->localFiles[1]);
    EXPECT_EQ(answers[0].bytes, "from A");
    EXPECT_EQ(answers[1].bytes, "from B");
}

TEST_F(RemoteFilesTest, ADownloadThatCannotBeOpenedFailsEveryWaitingRead) {
    put(mRemote, "Content/Tovik/Levels/zz_gone.png", "soon gone");
    link(true);
    pumpAll();
    // Set after the pump, so that it affects only the two reads below.
    mFolder->unreadableAfterDownload = true;
    Answers answers;
    for (size_t i = 0; i < 2; ++i) {
        FileManager::getInstancePtr()->readFile("/Tovik/Levels/zz_gone.png", answers.read(i), Answers::tag(i),
                                                FileManager::PP_EXACT_NAME);
    }
    pumpAll();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(answers[i].arrived) << i;
        EXPECT_EQ(answers[i].result, FileManager::RC_FILE_NOT_FOUND) << i;
    }
    // A failure has to release its place too: only five requests may be out at once, and failures
    // that stayed listed would in time hold up all later reads.
    EXPECT_TRUE(DropboxFileHandler::getInstancePtr()->mPendingReadRequests.empty());
}

TEST_F(RemoteFilesTest, AFailedFolderIsAnsweredFromTheCacheUntilTheCacheIsInvalidated) {
    link(false);
    Answers answers;
    // Returns how many remote requests one existence check cost; 0 means that the cache answered.
    auto check = [&](size_t slot) {
        const size_t before = remoteRequests();
        FileManager::getInstancePtr()->fileExists("/Tovik/Levels/Gone/a.png", answers.exists(slot), Answers::tag(slot),
                                                  FileManager::PP_EXACT_NAME);
        return remoteRequests() - before;
    };
    EXPECT_GT(check(0), 0u);
    EXPECT_EQ(check(1), 0u);
    send(1006);
    EXPECT_GT(check(2), 0u);
    // The cache changes only whether the folder is asked. The answer is the same all three times.
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(answers[i].exists) << i;
}

// The editor saves a level the remote folder did not hold when its folder
// was last asked about: the next read is the upload's, whether the folder was
// missing then or listed without the file.
TEST_F(RemoteFilesTest, AnUploadedFileIsReadFromTheFolderAfterTheCacheMissedIt) {
    // Creates Data but no Levels folder, so first.xml meets a missing folder. Uploading it creates
    // Levels, and second.xml then meets a folder that is listed without it.
    put(mRemote, "Content/Tovik/Data/keep.txt", "");
    link(false);
    Answers answers;
    size_t slot = 0;
    for (const char* name : {"first.xml", "second.xml"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("/Tovik/Levels/") + name;
        FileManager::getInstancePtr()->readFile(path, answers.read(slot), Answers::tag(slot),
                                                FileManager::PP_EXACT_NAME);
        // The miss goes on to another handler, so the name reported must not be this one's; after
        // the upload it must be.
        EXPECT_NE(answers[slot].handler, DropboxFileHandler::getInstancePtr()->getName());
        ++slot;
        PropertyList upload;
        upload.setValueForKey("src", Property(mLibrary.write(name, std::string("bytes of ") + name)));
        upload.setValueForKey("dest", Property("Content" + path));
        send(1005, upload);
        FileManager::getInstancePtr()->readFile(path, answers.read(slot), Answers::tag(slot),
                                                FileManager::PP_EXACT_NAME);
        EXPECT_EQ(answers[slot].bytes, std::string("bytes of ") + name);
        EXPECT_EQ(answers[slot].handler, DropboxFileHandler::getInstancePtr()->getName());
        ++slot;
    }
}

TEST_F(RemoteFilesTest, RemotePathsThatLeaveTheFolderAreRefused) {
    fs::create_directories(mRemote / "Content/inside");
    // One link leads out to the bundle and the other to a folder inside, so a link has to be
    // judged by where it ends and not refused for being one.
    fs::create_symlink(mBundle.path(), mRemote / "Content/out");
    fs::create_symlink(mRemote / "Content/inside", mRemote / "Content/alias");
    const std::string root = TovikGameViewController::remoteRootPath();
    Tovik::LocalDirRemoteFolder folder(mRemote.path(), root);
    struct Case {
        std::string path;
        bool allowed;
    } cases[] = {
        {root, true},
        {root + "/Content/inside/new.png", true},
        {root + "/Content/alias/new.png", true},
        {root + "/../x.png", false},
        {root + "/Content/inside/../../../x.png", false},
        {"/elsewhere/Content/x.png", false},
        {root + "x/Content/x.png", false},
        {root + "/Content/out/x.png", false},
    };
    for (const Case& c : cases) {
        std::string local, reason;
        EXPECT_EQ(folder.resolve(c.path, &local, &reason), c.allowed) << c.path << ": " << reason;
    }

    // Uploads through the bridge: one lands inside, one tries to climb out.
    link(false);
    const std::string source = mLibrary.write("level.png", "saved");
    for (const char* destination : {"Content/Tovik/Levels/saved.png", "../escaped.png", "Content/out/escaped.png"}) {
        PropertyList upload;
        upload.setValueForKey("src", Property(source));
        upload.setValueForKey("dest", Property(destination));
        send(1005, upload);
    }
    EXPECT_TRUE(fs::exists(mRemote / "Content/Tovik/Levels/saved.png"));
    // These are the places the two refused uploads would reach: one step above the remote folder,
    // and the bundle behind the link.
    EXPECT_FALSE(fs::exists(fs::path(mRemote.path()).parent_path() / "escaped.png"));
    EXPECT_FALSE(fs::exists(mBundle / "escaped.png"));
}

// A changed file is one of another modification time, earlier ones too: an
// older copy put back with its own time (cp -p) is read as the file it is.
TEST_F(RemoteFilesTest, AnUnchangedTweakFileIsNotFetchedAgainAndEachChangedOneReloadsOnce) {
    const std::string tweak = "Content/Tovik/Data/tweakables.csv";
    put(mRemote, tweak, "Name;Type;Value\nflow;float;1.5\n");
    const auto setTime = [&](int seconds) {
        // Sets the time explicitly, since two writes close together could get the same one and the
        // change would go unseen.
        fs::last_write_time(mRemote / tweak, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
    };
    setTime(0);
    link(false, tweak);
    float flow = 0.0f;
    // link() has already loaded the file, so the mapping takes the value 1.5 as soon as it is
    // made.
    Quendal::ValueTweaker::mapTweakableValue("flow", &flow, this);
    EXPECT_FLOAT_EQ(flow, 1.5f);
    const auto downloads = [&]() {
        return std::count(mFolder->filesAsked.begin(), mFolder->filesAsked.end(),
                          TovikGameViewController::remoteRootPath() + "/" + tweak);
    };
    EXPECT_EQ(downloads(), 1);
    // 10 s after a download, then every 5 s while unchanged.
    for (int step = 0; step < 3; ++step) {
        mNow += step == 0 ? 10.0 : 5.0;
        pumpAll();
    }
    EXPECT_EQ(downloads(), 1);
    put(mRemote, tweak, "Name;Type;Value\nflow;float;2.5\n");
    setTime(30);
    mNow += 5.0;
    pumpAll();
    EXPECT_EQ(downloads(), 2);
    EXPECT_FLOAT_EQ(flow, 2.5f);
    // Waits out the longer pause after a download with nothing changed, to show that the new
    // version is not fetched a second time.
    mNow += 10.0;
    pumpAll();
    EXPECT_EQ(downloads(), 2);
    put(mRemote, tweak, "Name;Type;Value\nflow;float;0.5\n");
    // An hour back is earlier than both versions read so far, so a test for a newer time would
    // miss this one; any difference has to count.
    setTime(-3600);
    mNow += 5.0;
    pumpAll();
    EXPECT_EQ(downloads(), 3);
    EXPECT_FLOAT_EQ(flow, 0.5f);
    mNow += 10.0;
    pumpAll();
    EXPECT_EQ(downloads(), 3);
    // The mapping points at the local variable flow and must be gone before the function returns.
    Quendal::ValueTweaker::removeMappingsForOwner(this);
}

// The docs tell the developer to edit the tweak file as the game runs: one
// made after launch is read at the next poll, and one removed and made again
// too.
TEST_F(RemoteFilesTest, ATweakFileMadeAfterLaunchIsReadAtTheNextPoll) {
    const std::string tweak = "Content/Tovik/Data/tweakables.csv";
    // Makes the folder exist without the tweak file, so the polls below find nothing to fetch.
    put(mRemote, "Content/Tovik/Data/keep.txt", "");
    link(false, tweak);
    const auto downloads = [&]() {
        return std::count(mFolder->filesAsked.begin(), mFolder->filesAsked.end(),
                          TovikGameViewController::remoteRootPath() + "/" + tweak);
    };
    for (int poll = 0; poll < 3; ++poll) {
        mNow += 5.0;
        pumpAll();
    }
    EXPECT_EQ(downloads(), 0);
    put(mRemote, tweak, "Name;Type;Value\nflow;float;1.5\n");
    mNow += 5.0;
    pumpAll();
    EXPECT_EQ(downloads(), 1);
    // Stops the test if the value is absent, because operator[] on the next line would insert a
    // default one.
    ASSERT_EQ(Quendal::ValueTweaker::mTweakables.count("flow"), 1u);
    EXPECT_FLOAT_EQ(Quendal::ValueTweaker::mTweakables["flow"].asFloat(), 1.5f);

    // The file stays away for one poll, so that its return is a new appearance and not just a
    // change.
    fs::remove(mRemote / tweak);
    mNow += 10.0;
    pumpAll();
    put(mRemote, tweak, "Name;Type;Value\nflow;float;2.5\n");
    // The time lies a minute ahead, so it differs from the first file's even where the file system
    // keeps coarse times.
    fs::last_write_time(mRemote / tweak, fs::file_time_type::clock::now() + std::chrono::seconds(60));
    mNow += 5.0;
    pumpAll();
    EXPECT_EQ(downloads(), 2);
    EXPECT_FLOAT_EQ(Quendal::ValueTweaker::mTweakables["flow"].asFloat(), 2.5f);
}

// An emptied tweak file is a file with no lines: read once, like any other
// version, and not fetched again (and again reported) at every poll.
TEST_F(RemoteFilesTest, AnEmptyTweakFileIsReadOnceAndPolledLikeAnyOther) {
    const std::string tweak = "Content/Tovik/Data/tweakables.csv";
    put(mRemote, tweak, "");
    link(false, tweak);
    const auto downloads = [&]() {
        return std::count(mFolder->filesAsked.begin(), mFolder->filesAsked.end(),
                          TovikGameViewController::remoteRootPath() + "/" + tweak);
    };
    EXPECT_EQ(downloads(), 1);
    // 10 s covers the longer of the two waits, so each turn is a real poll.
    for (int poll = 0; poll < 4; ++poll) {
        mNow += 10.0;
        pumpAll();
    }
    EXPECT_EQ(downloads(), 1);
    EXPECT_TRUE(Quendal::ValueTweaker::mTweakables.empty());
    // Filled in later, it is read at the next poll.
    put(mRemote, tweak, "Name;Type;Value\nflow;float;1.5\n");
    fs::last_write_time(mRemote / tweak, fs::file_time_type::clock::now() + std::chrono::seconds(60));
    mNow += 5.0;
    pumpAll();
    EXPECT_EQ(downloads(), 2);
    EXPECT_EQ(Quendal::ValueTweaker::mTweakables.count("flow"), 1u);
}

// A folder the remote side cannot list (not there, or a path it refuses)
// still gets its answer, with the bundle's files, so the browser is not
// left empty waiting.
TEST_F(RemoteFilesTest, AFolderWhoseListingFailsIsStillAnsweredWithTheBundlesFiles) {
    // Sub exists only in the bundle, while the remote has the level folder above it, so the remote
    // listing of Sub fails.
    put(mBundle, "Content/Tovik/Levels/Sub/cave.png", "b");
    put(mRemote, "Content/Tovik/Levels/other.png", "r");
    link(false);
    // The second path leads to the same folder as the first but goes through "..", and is answered
    // with no names at all, not even the bundle's.
    const struct {
        const char* dir;
        Names names;
    } cases[] = {
        {"/Content/Tovik/Levels/Sub", {"cave.png"}},
        {"/Content/Tovik/Levels/../Levels/Sub", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        // Counts the answers, so each request must get exactly one; looking only at the newest
        // could mistake an old answer for a new one.
        const auto answers = [&]() {
            return std::count_if(mHeard.messages.begin(), mHeard.messages.end(),
                                 [](const Message& m) { return m.mID == 1004; });
        };
        // Asked again, the folder is asked afresh (it lies below the level folder).
        for (int ask = 0; ask < 2; ++ask) {
            const auto before = answers();
            PropertyList request;
            request.setValueForKey("dir", Property(c.dir));
            request.setValueForKey("extension", Property("png"));
            send(1003, request);
            ASSERT_EQ(answers(), before + 1) << "request " << ask;
            EXPECT_EQ(listed(), c.names);
        }
    }
}

// Every remote read, whether it arrived or failed on the way, and every
// tweak download leave no temporary file behind once answered.
TEST_F(RemoteFilesTest, RemoteReadsLeaveNoTemporaryFiles) {
    const std::string tweak = "Content/Tovik/Data/tweakables.csv";
    put(mRemote, tweak, "Name;Type;Value\nflow;float;1.5\n");
    put(mRemote, "Content/Tovik/Levels/cave.png", "cave");
    put(mRemote, "Content/Tovik/Levels/gone.png", "soon gone");
    link(true, tweak);
    pumpAll();
    Answers answers;
    FileManager::getInstancePtr()->readFile("/Tovik/Levels/cave.png", answers.read(0), Answers::tag(0),
                                            FileManager::PP_EXACT_NAME);
    FileManager::getInstancePtr()->readFile("/Tovik/Levels/gone.png", answers.read(1), Answers::tag(1),
                                            FileManager::PP_EXACT_NAME);
    // Both reads are already asked for but not yet carried out, so this file vanishes between the
    // request and its download.
    fs::remove(mRemote / "Content/Tovik/Levels/gone.png");
    pumpAll();
    EXPECT_EQ(answers[0].bytes, "cave");
    EXPECT_EQ(answers[1].result, FileManager::RC_FILE_NOT_FOUND);
    ASSERT_EQ(mFolder->localFiles.size(), 3u);  // the tweak file and the two reads
    for (const std::string& local : mFolder->localFiles) EXPECT_FALSE(fs::exists(local)) << local;
}

// The remote copy of a save is a file the developer works with: it gets the
// mode an ordinary file made in that folder gets, not a private one.
TEST_F(RemoteFilesTest, AnUploadedCopyGetsTheModeOfAnOrdinaryFile) {
    // Serves as the measure: it gets its mode in the ordinary way, so the comparison holds under
    // any umask, where a fixed mode would not.
    put(mRemote, "Content/Tovik/Levels/ordinary.txt", "made by hand");
    link(false);
    PropertyList upload;
    upload.setValueForKey("src", Property(mLibrary.write("saved.xml", "<Level/>")));
    upload.setValueForKey("dest", Property("Content/Tovik/Levels/saved.xml"));
    send(1005, upload);
    // Stops here if the copy never landed, as its mode would then mean nothing.
    ASSERT_EQ(TestSupport::readText(mRemote / "Content/Tovik/Levels/saved.xml"), "<Level/>");
    EXPECT_EQ(fs::status(mRemote / "Content/Tovik/Levels/saved.xml").permissions(),
              fs::status(mRemote / "Content/Tovik/Levels/ordinary.txt").permissions());
}

TEST_F(RemoteFilesTest, LoggedInAnswersOneAndLogoutTakesTheHandlerOut) {
    put(mRemote, "Content/Tovik/Levels/cave.png", "c");
    link(false);
    send(1007);
    EXPECT_EQ(mHeard.last(1008)->mProperties.getValueForKey("loggedIn")->asInt(), 1);
    send(1009);
    send(1007);
    EXPECT_EQ(mHeard.last(1008)->mProperties.getValueForKey("loggedIn")->asInt(), 0);
    // The file is there on the remote, so only the handler's removal can explain why no request
    // follows.
    const size_t before = remoteRequests();
    Answers answers;
    FileManager::getInstancePtr()->fileExists("/Tovik/Levels/cave.png", answers.exists(0), Answers::tag(0),
                                              FileManager::PP_EXACT_NAME);
    EXPECT_EQ(remoteRequests(), before);
}

TEST_F(RemoteFilesTest, AFolderThatIsNotThereFailsTheSignInAndTheBootGoesOnWithoutTheHandler) {
    // Bypasses link(), which would assert that the handler is to be added. mFolder stays null, so
    // remoteRequests() cannot be used here.
    auto folder = std::make_unique<TestSupport::TickRemoteFolder>(
        mRemote / "missing", TovikGameViewController::remoteRootPath(), false);
    mController->createDropboxResources(std::move(folder), "Content/Tovik/Data/tweakables.csv");
    // The sign-in counts as complete although it failed, so the boot has nothing left to wait for.
    EXPECT_TRUE(mController->dropboxInitComplete());
    EXPECT_FALSE(mController->shouldAddDropboxHandler());
    EXPECT_TRUE(mController->bootingUp());
    EXPECT_EQ(DropboxFileHandler::getInstancePtr()->mResources, nullptr);
}

// A copy to the remote folder that fails is a notice on the screen: the
// developer would otherwise play the folder's old copy of a level they saved.
TEST_F(RemoteFilesTest, ACopyThatFailsIsANotice) {
    link(false);
    const std::string saved = mLibrary.write("saved.xml", "<Objects/>");
    struct Case {
        const char* name;
        std::string source;
        std::string destination;
        bool fails;
    } cases[] = {
        {"a copy that lands", saved, "Content/Tovik/Levels/saved.xml", false},
        {"a source that is gone", mLibrary / "gone.xml", "Content/Tovik/Levels/gone.xml", true},
        {"a destination outside the folder", saved, "../escaped.xml", true},
    };
    Tovik::NotificationSingleton* layer = Tovik::NotificationSingleton::getInstancePtr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The layer is shared by the whole process, so a notice from the case before would
        // otherwise be taken for this one's.
        layer->resetToDefaults();
        PropertyList upload;
        upload.setValueForKey("src", Property(c.source));
        upload.setValueForKey("dest", Property(c.destination));
        send(1005, upload);
        pumpAll();
        const auto* notice = layer->getNextQueued();
        ASSERT_EQ(notice != nullptr, c.fails);
        if (notice != nullptr) {
            // rfind from position 0 can match only at the start, so this tests how the text begins
            // and leaves the reason after it open.
            EXPECT_EQ(notice->text.rfind("Remote copy failed: ", 0), 0u) << notice->text;
        }
    }
    layer->resetToDefaults();
}

// A save whose copy the folder refused leaves the folder's older copy there:
// the saved file is read in its place until a later copy lands, and from
// then on the folder's copy again.
TEST_F(RemoteFilesTest, ASaveWhoseCopyWasRefusedIsReadInPlaceOfTheOlderRemoteCopy) {
    put(mRemote, "Content/Tovik/Levels/cave.xml", "older");
    link(false);
    const std::string saved = mLibrary.write("cave.xml", "saved");
    const auto upload = [&]() {
        PropertyList properties;
        properties.setValueForKey("src", Property(saved));
        properties.setValueForKey("dest", Property("Content/Tovik/Levels/cave.xml"));
        send(1005, properties);
    };
    Answers answers;
    size_t slot = 0;
    // Returns a copy of the answer, because the next read may grow the vector and move its
    // elements. The slot advances after use, so each read has its own.
    const auto read = [&]() {
        FileManager::getInstancePtr()->readFile("/Tovik/Levels/cave.xml", answers.read(slot), Answers::tag(slot),
                                                FileManager::PP_EXACT_NAME);
        return answers[slot++];
    };
    EXPECT_EQ(read().bytes, "older");
    mFolder->refuseUploads = true;
    upload();
    Answer answer = read();
    EXPECT_EQ(answer.bytes, "saved");
    // The saved file comes through the same handler, which serves it in place of the folder's
    // copy; the read has not fallen through to another one.
    EXPECT_EQ(answer.handler, DropboxFileHandler::getInstancePtr()->getName());
    Answers checks;
    FileManager::getInstancePtr()->fileExists("/Tovik/Levels/cave.xml", checks.exists(0), Answers::tag(0),
                                              FileManager::PP_EXACT_NAME);
    EXPECT_TRUE(checks[0].exists);

    mFolder->refuseUploads = false;
    upload();
    EXPECT_EQ(TestSupport::readText(mRemote / "Content/Tovik/Levels/cave.xml"), "saved");
    // Changes the local file after the copy landed, so the two differ: reading "saved" proves that
    // the bytes come from the folder again.
    mLibrary.write("cave.xml", "edited after the copy");
    EXPECT_EQ(read().bytes, "saved");
}

}  // namespace
