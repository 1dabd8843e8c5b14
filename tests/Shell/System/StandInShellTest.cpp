#include "StandInShell.h"

#include "Messaging/BroadcastManager.h"
#include "Utilities/DatabaseManager.h"
#include "support/FakeShell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(StandInShellTest, TheDatabaseRequestsAreAnsweredOnTheRealPaths) {
    TestSupport::TempDir library;
    const std::string user = library / "tovik.db";
    const std::string shipped = std::string(TOVIK_BUNDLE) + "/Content/Tovik/Data/tovik.db";
    ASSERT_TRUE(std::filesystem::exists(shipped));
    Tovik::StandInShell standIn(user, shipped);

    Quendal::BroadcastManager::getInstancePtr()->messageTx(Quendal::Message(Quendal::MC_GENERAL, 1027));
    // Stops the test here if no reply came, since the next line indexes the first one.
    ASSERT_EQ(standIn.shell().count(1028), 1);
    EXPECT_EQ(standIn.shell().received(1028)[0].properties.getValueForKey("numSteps")->asInt(), 0);
    EXPECT_EQ(std::filesystem::file_size(user), std::filesystem::file_size(shipped));

    // A second start keeps the player's copy.
    std::filesystem::resize_file(user, std::filesystem::file_size(user) + 4096);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(Quendal::Message(Quendal::MC_GENERAL, 1027));
    // The 4096 added bytes tell the two outcomes apart: a fresh copy would be back at the shipped
    // size.
    EXPECT_EQ(std::filesystem::file_size(user), std::filesystem::file_size(shipped) + 4096);

    Quendal::BroadcastManager::getInstancePtr()->messageTx(Quendal::Message(Quendal::MC_GENERAL, 1031));
    EXPECT_EQ(Quendal::DatabaseManager::firstEntryInMap(), 1000);
    // The map is reached through static calls, not through standIn, so the test closes entry 1000
    // itself.
    Quendal::DatabaseManager::closeDatabase(1000);
}

}  // namespace
