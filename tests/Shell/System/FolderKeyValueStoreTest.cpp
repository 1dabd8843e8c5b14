/*
 * Checks a key-value store that keeps each key as a file in a shared folder. A set value waits in
 * its own store until synchronize writes it out, and a second store on the same folder plays the
 * other device. Changes made by that other device are found when the main queue is pumped, and
 * arrive as notifications that name the keys. Time is a number the tests move by hand, so the
 * polling delay is exact and nothing sleeps.
 */
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "System/FolderKeyValueStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Tovik::CloudKeyValueStore;
using Tovik::FolderKeyValueStore;
using Tovik::MainQueue;

// Notices of one store, with the keys each one named.
struct Notices {
    // The callback holds this object's address, so a Notices must stay where it was built and must
    // not be copied.
    explicit Notices(const FolderKeyValueStore* store) {
        token = Tovik::NotificationCenter::defaultCenter().addObserver(
            CloudKeyValueStore::kDidChangeExternallyNotification, store, [this](const Tovik::PostedNotification& notice) {
                std::vector<std::string> keys;
                if (const Tovik::PList* list = notice.userInfo.find(CloudKeyValueStore::kChangedKeysKey)) {
                    for (const Tovik::PList& key : list->arrayValue()) keys.push_back(key.stringValue());
                }
                // Recorded even when the notice names no keys, so the size of heard is the number
                // of notices.
                heard.push_back(keys);
            });
    }
    ~Notices() { Tovik::NotificationCenter::defaultCenter().removeObserver(token); }
    int token = 0;
    std::vector<std::vector<std::string>> heard;
};

// Declared first in each test, so the stores, which hold a pointer to its queue, are destroyed
// before the queue and the directory.
struct Folder {
    TestSupport::TempDir dir;
    MainQueue queue;
    double now = 10.0;
    Folder() { queue.setClock([this] { return now; }); }
    // Moves the queue's clock on and runs what is due.
    void pass(double seconds) {
        now += seconds;
        queue.pump();
    }
};

TEST(FolderKeyValueStoreTest, ValuesAreWrittenOnlyAtSynchronizeAndReadBackByAnotherDevice) {
    Folder folder;
    FolderKeyValueStore a(folder.dir.path(), &folder.queue);
    a.setString("LevelInfo", "L_ONE:3,1,1,100,0\n");
    std::string value;
    EXPECT_TRUE(a.stringForKey("LevelInfo", &value));
    EXPECT_EQ(value, "L_ONE:3,1,1,100,0\n");
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "LevelInfo"));
    ASSERT_TRUE(a.synchronize());
    EXPECT_EQ(a.pendingCount(), 0u);

    FolderKeyValueStore b(folder.dir.path(), &folder.queue);
    ASSERT_TRUE(b.stringForKey("LevelInfo", &value));
    EXPECT_EQ(value, "L_ONE:3,1,1,100,0\n");
    EXPECT_FALSE(b.stringForKey("LevelPackInfo", &value));
    // An empty value is a value, not a missing key.
    a.setString("LevelPackInfo", "");
    a.synchronize();
    // The same store missed this key a moment ago and finds it now without a pump, so an earlier
    // miss does not stick.
    EXPECT_TRUE(b.stringForKey("LevelPackInfo", &value));
    EXPECT_EQ(value, "");
}

TEST(FolderKeyValueStoreTest, AnotherDevicesWriteIsNoticedOnceWithinASecondAndOwnWritesNever) {
    Folder folder;
    FolderKeyValueStore a(folder.dir.path(), &folder.queue);
    FolderKeyValueStore b(folder.dir.path(), &folder.queue);
    Notices heardByA(&a), heardByB(&b);
    a.setString("LevelInfo", "one");
    a.setString("ChallengeInfo", "two");
    a.synchronize();
    // The clock goes from 10.0 to 10.5, too soon for the folder to be looked at; the next half
    // second reaches 11.0 and brings the notice.
    folder.pass(0.5);
    EXPECT_TRUE(heardByB.heard.empty());
    folder.pass(0.5);
    ASSERT_EQ(heardByB.heard.size(), 1u);
    // Both keys share one notice and come in name order, although LevelInfo was set first.
    EXPECT_EQ(heardByB.heard[0], (std::vector<std::string>{"ChallengeInfo", "LevelInfo"}));
    EXPECT_TRUE(heardByA.heard.empty());
    // Nothing new: no notice; the same text written again is no change either.
    folder.pass(1.0);
    a.setString("LevelInfo", "one");
    a.synchronize();
    folder.pass(1.0);
    EXPECT_EQ(heardByB.heard.size(), 1u);
    // Another program's file that is not a key (or a store's temporary file) is never news.
    folder.dir.write("LevelInfo.tmp-abc123", "tovik-kv 1 1\nx");
    folder.dir.write("notes.txt", "hello");
    folder.pass(1.0);
    EXPECT_EQ(heardByB.heard.size(), 1u);
    EXPECT_TRUE(heardByA.heard.empty());
}

TEST(FolderKeyValueStoreTest, HalfWrittenOversizedOrForeignFilesReadAsMissing) {
    Folder folder;
    FolderKeyValueStore store(folder.dir.path(), &folder.queue);
    const std::string big(FolderKeyValueStore::kMaxValueBytes + 1, 'x');
    // A good file is a header line ending in the byte count, then exactly that many bytes. The
    // first case announces 10 and holds 3; the last has a correct count and fails on size alone.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {.name = "cut short", .bytes = "tovik-kv 1 10\nabc"},
        {.name = "longer than said", .bytes = "tovik-kv 1 2\nabcdef"},
        {.name = "no header", .bytes = "abc"},
        {.name = "header without count", .bytes = "tovik-kv 1 \nabc"},
        {.name = "count not a number", .bytes = "tovik-kv 1 1x\na"},
        {.name = "over 1 MiB", .bytes = "tovik-kv 1 " + std::to_string(big.size()) + "\n" + big},
    };
    for (const Case& c : cases) {
        folder.dir.write("LevelInfo", c.bytes);
        // A failed read must leave the caller's string as it was.
        std::string value = "unchanged";
        EXPECT_FALSE(store.stringForKey("LevelInfo", &value)) << c.name;
        EXPECT_EQ(value, "unchanged") << c.name;
    }
    folder.dir.write("LevelInfo", "tovik-kv 1 3\nabc");
    std::string value;
    EXPECT_TRUE(store.stringForKey("LevelInfo", &value));
    EXPECT_EQ(value, "abc");
    // Keys are file names: nothing that could leave the folder or hide in it is one.
    for (const char* key : {"../LevelInfo", "", ".hidden", "a/b", "LevelInfo.tmp"}) {
        // A bad key is dropped at once: it can't be read back and, as the count below shows, never
        // becomes pending.
        store.setString(key, "x");
        EXPECT_FALSE(store.stringForKey(key, &value)) << key;
    }
    EXPECT_EQ(store.pendingCount(), 0u);
}

TEST(FolderKeyValueStoreTest, AnOversizedValueIsRefusedAndAFailedWriteIsTriedAgainNextTime) {
    Folder folder;
    FolderKeyValueStore store(folder.dir.path(), &folder.queue);
    store.setString("AchievementInfo", std::string(FolderKeyValueStore::kMaxValueBytes + 1, 'x'));
    EXPECT_FALSE(store.synchronize());
    // The refused value is not kept for another try, unlike a failed write.
    EXPECT_EQ(store.pendingCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "AchievementInfo"));

    // A folder entry that cannot be replaced stands for a folder we may not write.
    std::filesystem::create_directories(folder.dir / "LevelInfo/blocked");
    // LevelInfo is now a directory with an entry inside, so a plain file cannot take its place.
    store.setString("LevelInfo", "stars");
    store.setString("ChallengeInfo", "done");
    EXPECT_FALSE(store.synchronize());
    // One failure does not hold up the rest: ChallengeInfo is written and only LevelInfo stays
    // pending, though synchronize returns false.
    EXPECT_EQ(store.pendingCount(), 1u);
    std::string value;
    EXPECT_TRUE(store.stringForKey("LevelInfo", &value));
    EXPECT_EQ(value, "stars");
    std::filesystem::remove_all(folder.dir / "LevelInfo");
    // Nothing is set again here; the value kept from the failed try is what gets written.
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(store.pendingCount(), 0u);
    FolderKeyValueStore other(folder.dir.path(), &folder.queue);
    EXPECT_TRUE(other.stringForKey("LevelInfo", &value));
    EXPECT_EQ(value, "stars");
}

}  // namespace
