/*
 * Checks how device flags turn into file name tags, how those tags are stripped and added, and how
 * memory figures set the low memory mark. The tests write straight into the one shared manager, so
 * the fixture resets it after each test.
 */
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

using namespace Quendal;

namespace {

class PlatformManagerTest : public ::testing::Test {
protected:
    void TearDown() override { pm->resetToDefaults(); }
    PlatformManager* pm = PlatformManager::getInstancePtr();
};

}  // namespace

TEST_F(PlatformManagerTest, TagsByDeviceClass) {
    using V = std::vector<std::string>;
    struct Case {
        int flags;
        V tags;
    } cases[] = {
        {0x4000 | 0x1000, {"-TabHD", "-Tab", "-HD", ""}},
        {0x4000 | 0x800, {"-Tab", "-HD", ""}},
        {0x2000 | 0x1000, {"-HD", ""}},
        {0x2000 | 0x800, {""}},
        {0, {""}},
    };
    // Comparing vectors checks order as well as content: the most specific tag comes first and the
    // empty tag, meaning the plain file, last. On failure the flags print in decimal, so 0x4000 |
    // 0x1000 shows as 20480.
    for (const Case& c : cases) {
        pm->platformFlags = c.flags;
        EXPECT_EQ(pm->getPrioritizedPlatformTags(), c.tags) << c.flags;
    }
}

TEST_F(PlatformManagerTest, StripAndAppendTags) {
    EXPECT_EQ(pm->stripPlatformSpecificFilename("/Tovik/Textures/rock-TabHD.png"), "/Tovik/Textures/rock.png");
    EXPECT_EQ(pm->stripPlatformSpecificFilename("/Tovik/Textures/rock-HD.png"), "/Tovik/Textures/rock.png");
    EXPECT_EQ(pm->stripPlatformSpecificFilename("/Tovik/Textures/rock.png"), "/Tovik/Textures/rock.png");
    EXPECT_EQ(pm->stripPlatformSpecificFilename("a-HD.png"), "a-HD.png");  // too short to search
    // With no extension after it, -HD is kept as part of the name.
    EXPECT_EQ(pm->stripPlatformSpecificFilename("/no/extension-HD"), "/no/extension-HD");
    EXPECT_EQ(pm->appendSpecificPlatformTagToFilename("/a/b.png", PlatformManager::PSN_TABHD), "/a/b-TabHD.png");
}

TEST_F(PlatformManagerTest, IgnoredExtensionsAndMemory) {
    EXPECT_TRUE(pm->extensionShouldBeIgnored("/Tovik/Audio/splash.wav"));
    EXPECT_FALSE(pm->extensionShouldBeIgnored("/Tovik/Audio/SPLASH.WAV"));
    pm->updateMemoryConstraints(256, 1024);
    EXPECT_TRUE(pm->lowMemory);
    // The mark is worked out afresh on each call, so 257 clears what 256 had set.
    pm->updateMemoryConstraints(257, 1024);
    EXPECT_FALSE(pm->lowMemory);
    pm->updateMemoryConstraints(256, 900);
    EXPECT_FALSE(pm->lowMemory);
}
