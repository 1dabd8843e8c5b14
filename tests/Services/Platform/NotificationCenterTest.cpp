/*
 * Covers two stores of shared state: a notification center that delivers on the main thread, and
 * user defaults kept in a file. A post from a worker goes through the MainQueue given to the
 * center and is heard at the next pump, while a main-thread post is delivered before it returns.
 * Defaults live in memory until synchronize writes them, and a new object on the same path reads
 * them back. A file that can't be used is moved aside instead of being overwritten.
 */
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using Tovik::MainQueue;
using Tovik::PostedNotification;
using Tovik::NotificationCenter;
using Tovik::PList;
using Tovik::UserDefaults;

TEST(NotificationCenterTest, WorkerPostsReachObserversOnTheMainThread) {
    MainQueue queue;
    NotificationCenter center(&queue);
    // Only the addresses of these two matter: they serve as sender identities.
    int poster = 0;
    int other = 0;
    std::vector<std::string> heard;
    std::thread::id heardOn;
    // A null sender matches posts from anyone, whereas the next observer hears posts from &poster
    // alone.
    center.addObserver("Changed", nullptr, [&](const PostedNotification& n) {
        heard.push_back("any:" + n.userInfo.find("status")->stringValue());
        heardOn = std::this_thread::get_id();
    });
    center.addObserver("Changed", &poster, [&](const PostedNotification&) { heard.push_back("poster only"); });
    int removed = center.addObserver("Changed", nullptr, [&](const PostedNotification&) { heard.push_back("removed"); });
    center.removeObserver(removed);

    std::thread worker([&] { center.post("Changed", &other, PList::dict({{"status", PList::string("2")}})); });
    worker.join();
    // The post has returned and the worker is gone, yet nothing is delivered before the pump.
    EXPECT_TRUE(heard.empty());
    queue.pump();
    EXPECT_EQ(heard, (std::vector<std::string>{"any:2"}));
    EXPECT_EQ(heardOn, std::this_thread::get_id());

    heard.clear();
    center.post("Changed", &poster, PList::dict({{"status", PList::string("0")}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"any:0", "poster only"}));  // main-thread posts deliver at once
}

TEST(UserDefaultsTest, ValuesSurviveSynchronizeAndReload) {
    TestSupport::TempDir dir;
    // Nothing here creates the prefs directory, so synchronize has to.
    const std::string path = dir / "prefs/defaults.json";
    {
        UserDefaults defaults(path);
        defaults.setBool("QXDFirstTimeUser", true);
        // Too large for 32 bits, so a narrowing anywhere on the way to the file and back would
        // show.
        defaults.setInteger("count", 1234567890123);
        defaults.setString("SessionIdentifer", "abc");
        defaults.setDouble("ratio", 0.25);
        ASSERT_TRUE(defaults.synchronize());
        // Set after the last synchronize: the object's end of scope must not save it.
        defaults.setString("unsaved", "lost");
    }
    UserDefaults reloaded(path);
    EXPECT_TRUE(reloaded.boolForKey("QXDFirstTimeUser"));
    EXPECT_EQ(reloaded.integerForKey("count"), 1234567890123);
    EXPECT_EQ(reloaded.stringForKey("SessionIdentifer"), "abc");
    EXPECT_EQ(reloaded.doubleForKey("ratio"), 0.25);
    EXPECT_FALSE(reloaded.hasKey("unsaved"));
    EXPECT_EQ(reloaded.integerForKey("SessionIdentifer", -1), -1);  // wrong type: the fallback
    // Nothing but the file is left behind by the atomic write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "prefs"), std::filesystem::directory_iterator()), 1);
}

// An object nested too deeply to be written back (the writer recurses once
// per level) counts as corrupt too.
std::string nestedDefaults(int arrays) {
    // For example, 2 gives {"QXDFirstTimeUser": true, "deep": [[]]}. The valid key comes first, so
    // finding it later tells whether the whole file was accepted or dropped.
    return "{\"QXDFirstTimeUser\": true, \"deep\": " + std::string(size_t(arrays), '[') + std::string(size_t(arrays), ']') +
           "}";
}

TEST(UserDefaultsTest, CorruptFileIsSetAsideAndTheStoreStartsEmpty) {
    TestSupport::TempDir dir;
    const std::string deep = nestedDefaults(10000);
    // One text is cut off, one is valid JSON with an array instead of an object on top, and one is
    // nested too deeply.
    for (const char* bad : {"{\"QXDFirstTimeUser\": tru", "[1, 2]", deep.c_str()}) {
        const std::string path = dir.write("defaults.json", std::string(bad));
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.hasKey("QXDFirstTimeUser")) << bad;
        EXPECT_FALSE(std::filesystem::exists(path)) << bad;
        defaults.setBool("QXDFirstTimeUser", false);
        ASSERT_TRUE(defaults.synchronize());
        // The fallback is true, so a false result proves that the value was really stored and read
        // back.
        EXPECT_FALSE(UserDefaults(path).boolForKey("QXDFirstTimeUser", true));
        // Clears away the good file just saved, leaving only the set-aside ones for the count
        // below.
        std::filesystem::remove(path);
    }
    int setAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().rfind("defaults.json.corrupt-", 0), 0u) << entry.path();
        ++setAside;
    }
    // One per bad text: the set-aside names must differ, or a later file would replace an earlier
    // one.
    EXPECT_EQ(setAside, 3);
    // As deep as the writer is allowed to go is kept and saved.
    const std::string path = dir.write("kept.json", nestedDefaults(UserDefaults::kMaxDepth));
    UserDefaults kept(path);
    EXPECT_TRUE(kept.boolForKey("QXDFirstTimeUser"));
    EXPECT_TRUE(kept.synchronize());
}
