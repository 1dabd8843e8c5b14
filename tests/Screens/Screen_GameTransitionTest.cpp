/*
 * Follows the game transition screen frame by frame from the end of the fade that covers it: two
 * frames of waiting, then in the third it sends its messages, stops drawing its layout and, if
 * asked, unloads characters, sounds and a list of atlases. cover() pushes it over an opener and
 * returns the number of the fade's last frame, and the tests state what they expect as offsets
 * from that number, using runTo to get there and idsAt to read the messages of one frame. The
 * unloaded things belong to managers shared by the whole process, which is why TearDown empties
 * two of them.
 */
#include "Flow/Screen_GameTransition.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"
#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::CharacterManager;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::SoundManager;
using Quendal::TextureManager;
using Tovik::Screen_GameTransition;

namespace {

// An atlas that is not on the screen's unload list, so the test can tell a selective unload from
// one that drops everything.
const char* const kKeptAtlas = "/Tovik/Textures/kept.imagelist";

class GameTransitionTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
        // The world pass, then the interface pass, as the shell sets them.
        ScreenManager::mLayerCount = 2;
    }
    void TearDown() override {
        // Actors and sounds live in singletons that outlast the fixture, so what one test made
        // would otherwise still be there in the next.
        CharacterManager::getInstancePtr()->flush();
        SoundManager::teardown();
        Fixture::TearDown();
    }

    // The opener, then the transition screen under a 0.5 s fade; runs until
    // the fade has ended and returns the number of its last frame (the
    // screen's update in it still saw the fade).
    int cover(const PropertyList& given) {
        push(MenuScreenTest::kOpener);
        mFrames.step();
        // The opener has had its own frame by now. Clearing after it leaves only messages that
        // arrive once the transition is pushed.
        mShell.clear();
        ScreenManager::pushScreen(Tovik::ST_GameTransition, given);
        ScreenManager::commitScreenChanges(Quendal::TT_FADE, 0.5f, PropertyList());
        // A fade that never ended would keep the loop going for good; 200 frames is the bound.
        const int limit = mFrames.frame() + 200;
        do {
            mFrames.step();
        } while (!ScreenManager::mTransitions.empty() && mFrames.frame() < limit);
        return mFrames.frame();
    }

    // Runs to the given frame.
    void runTo(int frame) { mFrames.run(frame - mFrames.frame()); }

    // The ids come in the order received, so comparing with a list checks the order too. A frame
    // without messages gives an empty list.
    std::vector<int> idsAt(int frame) const {
        std::vector<int> ids;
        for (const auto& message : mShell.received()) {
            if (message.frame == frame) ids.push_back(message.id);
        }
        return ids;
    }

    Tovik::ScreenLoader mLoader;
};

TEST_F(GameTransitionTest, ItAnnouncesOnTheThirdFrameAfterTheCoverAndUnloadsOnlyWhenAsked) {
    // UnloadCharacters counts as a request at 1 only: 2 gives the same single message as no
    // property at all. When it is asked for, both messages fall in the same frame, the kept one
    // first.
    const struct {
        const char* name;
        PropertyList given;
        std::vector<int> announced;
    } cases[] = {
        {.name = "not asked", .given = {}, .announced = {Tovik::MID_GameTransitionKept}},
        {.name = "asked with another value", .given = props({{"UnloadCharacters", 2}}),
         .announced = {Tovik::MID_GameTransitionKept}},
        {.name = "asked", .given = props({{"UnloadCharacters", 1}}),
         .announced = {Tovik::MID_GameTransitionKept, Tovik::MID_GameTransitionUnloaded}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int covered = cover(c.given);
        // The fade ran over many frames; none of them counted.
        ASSERT_GT(covered, 20);
        runTo(covered + 10);
        // With covered at 40 the window is frames 20 to 50, and only frame 43 may hold messages.
        // The check above on covered keeps the start of the window above frame 0.
        for (int frame = covered - 20; frame <= covered + 10; ++frame) {
            const std::vector<int> expected = frame == covered + 3 ? c.announced : std::vector<int>{};
            EXPECT_EQ(expected, idsAt(frame)) << "frame " << frame << " (fade over at " << covered << ")";
        }
        // It stays, under its reported id, until someone moves on.
        EXPECT_EQ((std::vector<unsigned>{MenuScreenTest::kOpener, Screen_GameTransition::kReportedId}),
                  TestSupport::FrameStepper::stackIds());
        // The screen reports another id than the one it was pushed with, so a lookup by the pushed
        // id finds nothing.
        EXPECT_EQ(nullptr, ScreenManager::getScreenWithName(Tovik::ST_GameTransition));
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

TEST_F(GameTransitionTest, UnloadingFreesTheHeroTheSoundSystemAndTheSixAtlases) {
    ASSERT_TRUE(mFrames.hasGL());
    for (const char* atlas : Screen_GameTransition::kUnloadedAtlases) {
        // Each path on the unload list gets the same small image list from the fake files, so
        // there is something loaded to free.
        mFiles.mFiles[atlas] =
            "<ImageList file=\"/Tovik/Textures/UI/label_tile.png\" imgSize=\"32 32\" textureBasePath=\"/Tovik/Sub/\">"
            "<Image name=\"piece\" rect=\"0 0 16 16\" offset=\"0 0\"/></ImageList>";
        TextureManager::getManager()->loadTextureAtlas(atlas, Quendal::SharedPtr<Quendal::Callback>());
    }
    // Same contents as the others under another path, so only the path can be what spares it.
    mFiles.mFiles[kKeptAtlas] = mFiles.mFiles[Screen_GameTransition::kUnloadedAtlases[0]];
    TextureManager::getManager()->loadTextureAtlas(kKeptAtlas, Quendal::SharedPtr<Quendal::Callback>());
    // Two actors are needed: the unload has to free 1000 and leave 1002 alone.
    ASSERT_NE(nullptr, CharacterManager::getInstancePtr()->createSkeletonActorWithID(1000));
    ASSERT_NE(nullptr, CharacterManager::getInstancePtr()->createSkeletonActorWithID(1002));
    ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));

    const int covered = cover(props({{"UnloadCharacters", 1}}));
    // Two frames after the cover nothing may have been freed yet; the single frame run further
    // down does the whole unload.
    runTo(covered + 2);
    EXPECT_NE(nullptr, CharacterManager::getInstancePtr()->getSkeletonActorWithID(1000)) << "not before its frame";
    EXPECT_TRUE(SoundManager::getInstancePtr()->mIsInitialized);
    runTo(covered + 3);

    EXPECT_EQ(nullptr, CharacterManager::getInstancePtr()->getSkeletonActorWithID(1000));
    EXPECT_NE(nullptr, CharacterManager::getInstancePtr()->getSkeletonActorWithID(1002));
    for (const char* atlas : Screen_GameTransition::kUnloadedAtlases) {
        // The return value tells whether the atlas was loaded, so false proves it was already
        // gone. For the kept atlas the same call has to return true.
        EXPECT_FALSE(TextureManager::getManager()->unloadTextureAtlas(atlas)) << atlas << " was still loaded";
    }
    EXPECT_TRUE(TextureManager::getManager()->unloadTextureAtlas(kKeptAtlas));
    auto* screen = dynamic_cast<Screen_GameTransition*>(ScreenManager::peekTop());
    ASSERT_NE(nullptr, screen);
    // Both flags are down again after the unload, so the request does not carry over into the
    // following frames.
    EXPECT_FALSE(screen->mUnloading);
    EXPECT_FALSE(screen->mUnloadCharacters);

    // A new sound manager, silent until the sound system is set up again:
    // what is asked of it meanwhile is refused with a log line.
    SoundManager* sounds = SoundManager::getInstancePtr();
    EXPECT_FALSE(sounds->mIsInitialized);
    EXPECT_EQ(nullptr, sounds->getSystem());
    testing::internal::CaptureStderr();
    // The refusals show only in the log, so the threshold is lowered for these calls alone and
    // raised again before the captured text is read.
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_INFO;
    sounds->playSoundFromGroup(140, 1.0f, 1.0f);
    sounds->playSoundFile("/Tovik/Audio/ui_click_down.wav", 1.0f, 1.0f, false);
    EXPECT_FALSE(sounds->playMusicFromGroup(0, false));
    sounds->setSoundVolume(0.5f);
    sounds->stopVoices();
    sounds->update(1.0f / 60.0f);
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("140")) << log;
    EXPECT_NE(std::string::npos, log.find("ui_click_down")) << log;
    // The transition screen is still on the stack, and it has to get through more frames with a
    // sound manager that is not initialised.
    mFrames.run(5);
}

TEST_F(GameTransitionTest, ItDrawsItsLayoutOnlyUntilItsThirdFrame) {
    if (!mFrames.hasGL()) GTEST_SKIP() << "no GL context";
    // The storyline in force when the screen is pushed picks the layout, so it is set before
    // cover().
    const struct {
        int storyline;
        const char* layout;
    } cases[] = {{1000, Screen_GameTransition::kLayout}, {1001, Screen_GameTransition::kLayoutZorb}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        Tovik::GameSettings::currentStoryline = c.storyline;
        // Cleared for each case, so the count of requests belongs to the push that follows.
        mFiles.mAsked.clear();
        const int covered = cover({});
        EXPECT_GT(asked(c.layout), 0);
        // The ground fills the screen: a corner is its colour, then black.
        const Quendal::Vector2 corner(8, 8);
        for (int frame = covered + 1; frame <= covered + 4; ++frame) {
            runTo(frame);
            const uint32_t pixel = mFrames.pixelAt(corner);
            // Drawn in the first and second frame after the cover, black in the third and fourth.
            // The mask below drops the top byte, so 0xff000000 counts as black.
            const bool drawn = frame < covered + 3;
            EXPECT_EQ(drawn, (pixel & 0x00ffffffu) != 0u) << "frame " << frame << std::hex << " pixel " << pixel;
        }
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

}  // namespace
