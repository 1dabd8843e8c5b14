// The pause menu over a real play screen of the hero's story: its layouts,
// the back key, the banner and the music, the held push commands, and where
// each of its buttons leads. The screens it leads to are stand-ins.

#include "Screens/Screen_MenuOverlay.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game_TovikStory.h"
#include "Graphics/GUI/LayoutTestSupport.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "IO/FileManager.h"
#include "Messaging/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Quendal::PropertyList;
using Quendal::ScreenManager;
using TestSupport::FrameStepper;
using Tovik::GameSettings;
using Tovik::Screen_MenuOverlay;
using Stack = std::vector<unsigned>;

// The hero's play screen, counting the stops of its talk animation.
class TalkingPlayScreen : public Tovik::Screen_Game_TovikStory {
public:
    // Records the force flag before handing on to the real method, so a test can check both how
    // often the talk was stopped and with which argument, while the screen still behaves as usual.
    void _stopTalkAnimation(bool force) override {
        stops.push_back(force);
        Screen_Game_TovikStory::_stopTalkAnimation(force);
    }
    std::vector<bool> stops;
};

// A screen loader for ST_Game alone. For other names it returns with the request untouched, which
// leaves them to the other loaders registered in SetUp.
struct PlayLoader {
    void build(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name != Tovik::ST_Game) return;
        // A probe asks whether the name can be made, so it is answered without creating a screen
        // and without raising the built count, which the tests compare to tell a reused play
        // screen from a new one.
        if (request->probe) {
            request->known = true;
            return;
        }
        // The instance goes out through the request as a raw pointer; the loader keeps the count
        // but no pointer of its own.
        request->screen = new TalkingPlayScreen();
        ++built;
    }
    int built = 0;
};

// Layouts logged as asked; the story shows a test names answer as present,
// as once the shows are made.
class TestFiles : public LayoutTest::MemoryFiles {
public:
    // A path in mShows is answered as found at once, inside the call, though no content stands
    // behind it. Other paths take the usual way through MemoryFiles, so a show that is not listed
    // there is not claimed here.
    void fileExists(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                    const PropertyList& userData) override {
        if (std::find(mShows.begin(), mShows.end(), path) == mShows.end()) {
            MemoryFiles::fileExists(path, done, userData);
            return;
        }
        Quendal::FileManager::getInstancePtr()->_existSuccess(path, this);
        // The parameters live on this stack frame and hold the address of userData, so they are
        // good just for the length of the invoke below.
        Quendal::FileManager::FileExistsCallbackParameters found(path, true, path, "memory", &userData);
        if (!done.isNull()) done->invoke(&found);
    }
    std::vector<std::string> mShows;
};

// Turns a braced list of pairs into a PropertyList. The pairs are set in order through
// setValueForKey, one call for each.
PropertyList overlayProps(std::initializer_list<std::pair<const char*, Quendal::Property>> entries) {
    PropertyList list;
    for (const auto& entry : entries) list.setValueForKey(entry.first, entry.second);
    return list;
}

// Sets up the screen manager, files, database and loaders anew for each test. Much of what the
// tests touch is static (GameSettings, ScreenManager, SoundManager, PushCommand), so what SetUp or
// a test changes there has to be put back in TearDown or it reaches the next test.
class MenuOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(1);
        // Saved before the next line raises the threshold to fatal messages; TearDown writes it
        // back.
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {Quendal::ENGLISH_NTSC});
        // The file manager is given the address of a fixture member, so TearDown must remove it
        // before the fixture is destroyed.
        Quendal::FileManager::getInstancePtr()->addFileHandler(0, &mFiles);
        Tovik::CustomTransitionLoader::init();
        ScreenManager::mLayerCount = 2;
        // If this fails, SetUp ends here and the test body is skipped, but TearDown still runs. It
        // must therefore cope with the steps below not having been done.
        ASSERT_TRUE(mDatabase.openShipped());
        GameSettings::resetToDefaults();
        // ST_Game has to be answered by mPlay: play() casts to TalkingPlayScreen and would return
        // null for a plain play screen. Both callbacks are bound to fixture members by address.
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mPlay, &PlayLoader::build), 45);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }
    void TearDown() override {
        Quendal::FileManager::getInstancePtr()->removeFileHandler(&mFiles);
        Quendal::PushCommand::Get().resetToDefaults();
        GameSettings::resetToDefaults();
        // Sound is torn down just for tests that called startMusic(); the others leave the output
        // type as it was.
        if (mSounds) {
            Quendal::SoundManager::teardown();
            Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
        }
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // The shipped sounds on the loopback device, the menu music playing.
    void startMusic() {
        // The old manager goes first and the output type is set before init, so that the new one
        // starts on the loopback device.
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
        // Set before the asserts, so TearDown cleans up even when init fails. An assert here
        // leaves this helper alone: the test is marked failed but its body goes on.
        mSounds = true;
        ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
        ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->playMusicFromGroup(0, true));
    }

    // The level started as a level tile starts it, settled on its own.
    TalkingPlayScreen* play(const std::string& levelFile) {
        // The launch needs frames to take effect, hence the run. The cast gives null when no play
        // screen is up or it is of another class, so callers assert on the result before using it.
        GameSettings::goPlayLevel(levelFile, true, -1);
        mFrames.run(90);
        return dynamic_cast<TalkingPlayScreen*>(ScreenManager::getScreenWithName(Tovik::ST_Game));
    }

    // The play screen's own pause (the back key), the overlay up after a frame.
    Screen_MenuOverlay* pause() {
        // This sets a flag and nothing more; the pause happens in the frames that follow. The
        // result is null if the overlay did not come up.
        ScreenManager::mBackKeyPressed = true;
        mFrames.run(2);
        return overlay();
    }

    // Looks the overlay up afresh on each call, so it gives null once the overlay has left the
    // stack, where a pointer kept from before would not show that.
    static Screen_MenuOverlay* overlay() {
        return dynamic_cast<Screen_MenuOverlay*>(ScreenManager::getScreenWithName(Tovik::ST_MenuOverlay));
    }
    // May be null for an id the loaded layout does not have, so tests check the result where that
    // matters.
    static Quendal::Widget* widget(Screen_MenuOverlay* s, int id) { return s->mWidgetManager->getWidget(id); }
    // Hands the event straight to the overlay's handler. No touch position or frame is involved,
    // so two taps in a row arrive within the same frame.
    static void tap(Screen_MenuOverlay* s, int id) { s->handleEvent(id, {}, nullptr); }
    // Counts exact matches in the log of asked paths, which grows until a test clears it.
    int asked(const std::string& path) const {
        return int(std::count(mFiles.mAsked.begin(), mFiles.mAsked.end(), path));
    }
    // Runs until the queued changes and their transitions are done.
    void settle() { mFrames.run(90); }

    // Members are built in the order declared and destroyed in reverse, so moving this one down
    // would reset the screen manager after the others had been set up.
    FrameStepper mFrames;  // first: it resets the screen manager
    TestSupport::FakeShell mShell;
    TestFiles mFiles;
    TestSupport::TestDatabase mDatabase;
    // The screens the buttons lead to. ST_Game and ST_MenuOverlay are left out because the tests
    // need the real ones, from mPlay and mLoader. The records kept for an id add up over a whole
    // test.
    TestSupport::StubScreenLoader mStandIns{{Tovik::ST_Dialogue, Tovik::ST_Hub, Tovik::ST_LevelSelect,
                                             Tovik::ST_MainMenu, Tovik::ST_MenuBackground, Tovik::ST_PuppetShow,
                                             Tovik::ST_ScrollGroup, Tovik::ST_WorldSelect, Tovik::ST_Challenges}};
    PlayLoader mPlay;
    Tovik::ScreenLoader mLoader;
    bool mSounds = false;
    int mSavedSeverity = 0;
};

// Two inputs vary apart from each other: IsBonus and IsSecret arrive as properties of the overlay,
// the bonus and challenge flags stand in GameSettings. The challenge case shows why both are
// needed: it gets the plain layout and still has no next button.
TEST_F(MenuOverlayTest, TheLayoutFollowsTheLevelKindAndTheNextLevelButtonOnlyPlainLevelsLeavingNoGap) {
    ASSERT_NE(play("/Tovik/Levels/sandbox"), nullptr);
    struct Case {
        const char* name;
        int isBonus, isSecret;
        bool bonusLevel, challengeLevel;
        const char* layout;
        bool next;
    };
    const Case cases[] = {
        {.name = "plain", .isBonus = 0, .isSecret = 0, .bonusLevel = false, .challengeLevel = false,
         .layout = Screen_MenuOverlay::kLayout, .next = true},
        {.name = "bonus", .isBonus = 1, .isSecret = 0, .bonusLevel = true, .challengeLevel = false,
         .layout = Screen_MenuOverlay::kLayoutBonus, .next = false},
        {.name = "secret", .isBonus = 0, .isSecret = 1, .bonusLevel = false, .challengeLevel = false,
         .layout = Screen_MenuOverlay::kLayoutSecret, .next = false},
        {.name = "secret and bonus: the secret one", .isBonus = 1, .isSecret = 1, .bonusLevel = false,
         .challengeLevel = false, .layout = Screen_MenuOverlay::kLayoutSecret, .next = false},
        {.name = "an IsBonus other than 1 is plain", .isBonus = 2, .isSecret = 0, .bonusLevel = false,
         .challengeLevel = false, .layout = Screen_MenuOverlay::kLayout, .next = true},
        {.name = "challenge", .isBonus = 0, .isSecret = 0, .bonusLevel = false, .challengeLevel = true,
         .layout = Screen_MenuOverlay::kLayout, .next = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSettings::currentLevelIsBonus = c.bonusLevel;
        GameSettings::currentLevelIsChallenge = c.challengeLevel;
        // Without this the layouts read for earlier cases would still count, and the check that
        // the other two were not asked for would fail.
        mFiles.mAsked.clear();
        // Opened directly instead of through pause(), so that the case decides the IsBonus and
        // IsSecret values the overlay receives.
        Tovik::ScreenSettings::goGameMenu(overlayProps({{"IsBonus", c.isBonus}, {"IsSecret", c.isSecret}}));
        mFrames.run(2);
        Screen_MenuOverlay* s = overlay();
        ASSERT_NE(s, nullptr);
        for (const char* layout : {Screen_MenuOverlay::kLayout, Screen_MenuOverlay::kLayoutBonus,
                                   Screen_MenuOverlay::kLayoutSecret}) {
            // Checks both ways: the expected layout was read and the other two were not. Making
            // one side a std::string compares the text, not the pointers.
            EXPECT_EQ(asked(layout) > 0, layout == std::string(c.layout)) << layout;
        }
        ASSERT_NE(widget(s, Screen_MenuOverlay::W_NEXT), nullptr);
        EXPECT_EQ(widget(s, Screen_MenuOverlay::W_NEXT)->mVisible, c.next);
        // The buttons shown stand a step apart down the column, as they do
        // with every one shown: no gap where next would be.
        std::vector<float> tops;
        // Relies on the button ids running without a break from W_RESUME to W_COLLECTIBLES. Ids
        // without a widget and hidden buttons are passed over.
        for (int id = Screen_MenuOverlay::W_RESUME; id <= Screen_MenuOverlay::W_COLLECTIBLES; ++id) {
            Quendal::Widget* button = widget(s, id);
            if (button != nullptr && button->mVisible) tops.push_back(button->getLocalPosition().Y);
        }
        ASSERT_EQ(tops.size(), c.next ? 5u : 4u);
        // The first step is the measure for the rest, so the loop starts at the third button. Tops
        // of 10, 30 and 50 pass with steps of 20; 10, 30 and 70 fail, since 40 is not 20.
        for (size_t i = 2; i < tops.size(); ++i) EXPECT_FLOAT_EQ(tops[i] - tops[i - 1], tops[1] - tops[0]) << i;
        auto* name = dynamic_cast<Quendal::Widget_Label*>(widget(s, Screen_MenuOverlay::W_LEVEL_NAME));
        ASSERT_NE(name, nullptr);
        // The expected text comes from the game's own helper, so this checks which level is named
        // and not how the shorthand is written.
        EXPECT_EQ(name->getText(), GameSettings::levelShorthand(0, 1, 1000, c.bonusLevel, false));
        EXPECT_NE(dynamic_cast<Quendal::Widget_Toggle*>(widget(s, 113)), nullptr) << "the switches";
        // Closes the overlay again, so the next case opens it over the play screen alone. The
        // assert ends the whole test if something is left on the stack.
        ScreenManager::mBackKeyPressed = true;
        settle();
        ASSERT_EQ(FrameStepper::stackIds(), Stack{Tovik::ST_Game});
    }
}

// The layout reads answer inside the load, so the busy window is the
// overlay's own; it is held open by hand here.
TEST_F(MenuOverlayTest, EnteringPausesTheMusicAndTheBackKeyWaitsForTheLayoutThenResumes) {
    // The sound manager is rebuilt here, so this comes before the level starts and before its
    // instance is fetched below.
    startMusic();
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    ASSERT_NE(play("/Tovik/Levels/sandbox"), nullptr);
    // Started again once the level has settled, so that the music is known to play right before
    // the pause.
    ASSERT_TRUE(sound->playMusicFromGroup(0, true));
    // Banner messages are counted as differences, since starting the level may already have sent
    // some.
    const int banners = mShell.count(Tovik::MID_ShowBanner);
    Screen_MenuOverlay* s = pause();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mShell.count(Tovik::MID_ShowBanner), banners + 1);
    ASSERT_EQ(mShell.received(Tovik::MID_ShowBanner).back().properties.getValueForKey("ScreenName")->asInt(), 521);
    EXPECT_TRUE(sound->isMusicGroupPaused());

    // With the overlay busy the back key must change nothing: the stack, the paused music and
    // effects, and the count of banner hides all stay as they are.
    s->mBusy = true;
    sound->setSoundsPaused(true);  // as the level's effects stand paused under the menu
    const int hides = mShell.count(Tovik::MID_HideBanner);
    ScreenManager::mBackKeyPressed = true;
    settle();
    EXPECT_EQ(FrameStepper::stackIds(), (Stack{Tovik::ST_Game, Tovik::ST_MenuOverlay}));
    EXPECT_TRUE(sound->isMusicGroupPaused());
    EXPECT_TRUE(sound->areSoundsPaused());
    EXPECT_EQ(mShell.count(Tovik::MID_HideBanner), hides);

    // The same key with just the flag cleared. That it now resumes shows it was the flag that held
    // it back before.
    s->mBusy = false;
    ScreenManager::mBackKeyPressed = true;
    settle();
    EXPECT_EQ(FrameStepper::stackIds(), Stack{Tovik::ST_Game});
    EXPECT_TRUE(sound->isMusicPlaying());
    EXPECT_FALSE(sound->isMusicPaused());
    EXPECT_FALSE(sound->isMusicGroupPaused());
    EXPECT_FALSE(sound->areSoundsPaused());
    // At least one more, not exactly one: the banner may be hidden more than once on the way out.
    EXPECT_GE(mShell.count(Tovik::MID_HideBanner), hides + 1);
}

// Holds the push commands before the overlay comes, steps up to just short of the delay, then just
// past it. The two cases differ in who pushes the overlay, to show that the release hangs on the
// overlay itself and not on the pause button's path.
TEST_F(MenuOverlayTest, HeldPushCommandsAreResumedOnceHalfASecondAfterTheOverlayCameWhoeverPushedIt) {
    ASSERT_NE(play("/Tovik/Levels/sandbox"), nullptr);
    Quendal::PushCommand& push = Quendal::PushCommand::Get();
    struct Case {
        const char* name;
        bool byShell;
    };
    for (const Case c : {Case{"the pause button", false}, Case{"the shell on suspension", true}}) {
        SCOPED_TRACE(c.name);
        push.HoldNotifications();
        if (c.byShell) {
            // Skips the play screen's pause altogether; the push is queued, and the commit asks
            // for it to be carried out.
            ScreenManager::pushScreen(Tovik::ST_MenuOverlay);
            ScreenManager::commitScreenChanges();
            mFrames.run(2);
        } else {
            pause();
        }
        ASSERT_NE(overlay(), nullptr);
        while (overlay()->mShownTime + 0.02f < Screen_MenuOverlay::kResumePushDelay) mFrames.step(0.02f);
        // The loop stops when one more step of 0.02 would reach the delay. With a delay of 0.5 it
        // ends at a shown time between 0.48 and 0.5, still holding; the two steps below bring it
        // to 0.52 or a little more, past the delay.
        EXPECT_TRUE(push.isHolding()) << overlay()->mShownTime;
        mFrames.run(2, 0.02f);
        EXPECT_FALSE(push.isHolding()) << overlay()->mShownTime;
        EXPECT_FALSE(overlay()->mResumePushPending);
        // A second hold after the release. The overlay stays up for 60 more frames and must leave
        // this one alone.
        push.HoldNotifications();
        mFrames.run(60);
        EXPECT_TRUE(push.isHolding()) << "once only";
        // Resuming takes the overlay away, so the next case gets a new one with its shown time
        // starting over.
        tap(overlay(), Screen_MenuOverlay::W_RESUME);
        settle();
        ASSERT_EQ(FrameStepper::stackIds(), Stack{Tovik::ST_Game});
    }
}

// A resume sets the back flag, so a back key in the same frame pops nothing more.
TEST_F(MenuOverlayTest, ThePauseButtonWorksAgainAfterAResumeAndAResumePopsOnce) {
    // Two rounds, because a pause that the play screen still took for open after the first resume
    // would show up just in the second.
    ASSERT_NE(play("/Tovik/Levels/sandbox"), nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Screen_MenuOverlay* s = pause();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(FrameStepper::stackIds(), (Stack{Tovik::ST_Game, Tovik::ST_MenuOverlay}));
        tap(s, Screen_MenuOverlay::W_RESUME);
        // Called directly after the tap with no frame in between, while the pop is still waiting.
        // A second pop would take the play screen with it.
        s->backKeyPressed();
        settle();
        EXPECT_EQ(FrameStepper::stackIds(), Stack{Tovik::ST_Game}) << "one pop, the play screen stays";
    }
    // One build over both rounds means that the play screen was kept throughout, not popped and
    // made again.
    EXPECT_EQ(mPlay.built, 1);
}

// Each case launches a level, writes the flags that say where it came from, and taps back. Besides
// the screen pushed, it checks which flags are cleared and which storyline is left current.
TEST_F(MenuOverlayTest, BackLeadsToWhereTheLevelCameFrom) {
    struct Case {
        const char* name;
        bool bonus, challenge;
        const char* pack;
        int challengeStory;
        unsigned pushed;
        int storyAfter;
        bool toCollectibles;
    };
    // Three cases lead to ST_Challenges, but just the plain challenge leaves the challenge's
    // storyline, 1002, current. The two bonus levels come back with 1000, though they carry 1001
    // and 1002 as challenge storylines.
    const Case cases[] = {
        {.name = "a villain challenge bonus level", .bonus = true, .challenge = false, .pack = "LP_BONUS_ZORB",
         .challengeStory = 1001, .pushed = Tovik::ST_Challenges, .storyAfter = 1000, .toCollectibles = false},
        {.name = "an agents challenge bonus level", .bonus = true, .challenge = false, .pack = "LP_AGENTS_BONUS",
         .challengeStory = 1002, .pushed = Tovik::ST_Challenges, .storyAfter = 1000, .toCollectibles = false},
        {.name = "a collectibles bonus level", .bonus = true, .challenge = false, .pack = "LP_BONUS",
         .challengeStory = 0, .pushed = Tovik::ST_ScrollGroup, .storyAfter = 1000, .toCollectibles = true},
        {.name = "a challenge", .bonus = false, .challenge = true, .pack = "LP_ONE", .challengeStory = 1002,
         .pushed = Tovik::ST_Challenges, .storyAfter = 1002, .toCollectibles = false},
        {.name = "any other level", .bonus = false, .challenge = false, .pack = "LP_ONE", .challengeStory = 0,
         .pushed = Tovik::ST_LevelSelect, .storyAfter = 1000, .toCollectibles = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(play("/Tovik/Levels/sandbox"), nullptr);
        // Written after play(), so that nothing the launch sets can replace the values of the
        // case.
        GameSettings::currentLevelIsBonus = c.bonus;
        GameSettings::currentLevelIsChallenge = c.challenge;
        GameSettings::currentLevelPackName = c.pack;
        GameSettings::currentChallengeStoryLine = c.challengeStory;
        // Both start as true so that the checks for false below have something to show.
        GameSettings::tovikLevel2Challenge = GameSettings::challenge2game = true;
        Screen_MenuOverlay* s = pause();
        ASSERT_NE(s, nullptr);
        // Several cases push the same screen and the records add up, so the check is for one more
        // than before.
        const size_t before = mStandIns.records(c.pushed).size();
        const int hides = mShell.count(Tovik::MID_HideBanner);
        tap(s, Screen_MenuOverlay::W_BACK);
        // Checked before any frame runs: the hide is sent within the tap and does not wait for the
        // screen change.
        EXPECT_GE(mShell.count(Tovik::MID_HideBanner), hides + 1);
        settle();
        ASSERT_EQ(mStandIns.records(c.pushed).size(), before + 1);
        EXPECT_EQ(GameSettings::currentStoryline, c.storyAfter);
        EXPECT_EQ(GameSettings::game2collectible, c.toCollectibles);
        // The collectibles are a side trip, so the level's flags must survive; the other
        // destinations leave the level for good and clear them.
        if (c.toCollectibles) {
            const PropertyList& zoom = mStandIns.records(c.pushed).back()->properties;
            EXPECT_EQ(zoom.getValueForKey("WidgetPressed")->asInt(), Screen_MenuOverlay::W_BACK);
            EXPECT_NE(zoom.getValueForKey("BonusLevelType"), nullptr);
            EXPECT_TRUE(GameSettings::currentLevelIsBonus) << "the flags stay for the collectibles";
        } else {
            EXPECT_FALSE(GameSettings::currentLevelIsBonus);
            EXPECT_FALSE(GameSettings::currentLevelIsChallenge);
            EXPECT_FALSE(GameSettings::tovikLevel2Challenge);
            EXPECT_FALSE(GameSettings::challenge2game);
        }
        // True for the plain challenge alone. The bonus levels go to the same screen without this
        // flag.
        EXPECT_EQ(GameSettings::going2ChallengeScreen, c.challenge);
        // Settings and stack are both cleared, so the next case launches from nothing and not over
        // the screen this one led to.
        GameSettings::resetToDefaults();
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
    }
}

TEST_F(MenuOverlayTest, NextLevelPlaysTheNextLevelThePacksShowOrTheLevelList) {
    // Both shows are declared present for all cases, so that a middle level which plays none does
    // so by its place in the pack and not for want of a file.
    mFiles.mShows = {"/Tovik/Payoffs/agents_payoff_intro.puppetshow", "/Tovik/Payoffs/zorb_payoff_0.puppetshow"};
    struct Case {
        const char* name;
        const char* level;
        int levelIndex;    // -2: as launched
        const char* show;  // the show played, or null
        unsigned top;      // the screen on top at the end
        const char* levelAfter;
    };
    const Case cases[] = {
        {.name = "a middle level", .level = "/Tovik/Levels/sandbox", .levelIndex = -2, .show = nullptr,
         .top = Tovik::ST_Game, .levelAfter = "L_FLUIDS_AND_ICE"},
        {.name = "the last of the agents' first pack", .level = "/Tovik/Levels/agents_tube_run", .levelIndex = -2,
         .show = "/Tovik/Payoffs/agents_payoff_intro.puppetshow", .top = Tovik::ST_PuppetShow, .levelAfter = nullptr},
        {.name = "the last of the villain's first pack", .level = "/Tovik/Levels/zorb_beam_lab", .levelIndex = -2,
         .show = "/Tovik/Payoffs/zorb_payoff_0.puppetshow", .top = Tovik::ST_PuppetShow, .levelAfter = nullptr},
        {.name = "no next level", .level = "/Tovik/Levels/sandbox", .levelIndex = 40, .show = nullptr,
         .top = Tovik::ST_LevelSelect, .levelAfter = nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(play(c.level), nullptr);
        // The last case launches the same level as the first and changes the index alone, so the
        // different outcome comes from the index.
        if (c.levelIndex != -2) GameSettings::currentLevelIndex = c.levelIndex;
        // Any value other than -1 would do; it makes the reset to -1 visible.
        GameSettings::currentLevelChallengeID = 4;
        Screen_MenuOverlay* s = pause();
        ASSERT_NE(s, nullptr);
        const int built = mPlay.built;
        const size_t shows = mStandIns.records(Tovik::ST_PuppetShow).size();
        // Both taps fall in one frame, before the first has led anywhere. Acting on the second
        // would show as a further puppet show or as a level two places on.
        tap(s, Screen_MenuOverlay::W_NEXT);
        tap(s, Screen_MenuOverlay::W_NEXT);  // ignored
        settle();
        EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
        // Calling back() on an empty stack is undefined, so this has to stop the test first.
        ASSERT_FALSE(FrameStepper::stackIds().empty());
        EXPECT_EQ(FrameStepper::stackIds().back(), c.top);
        if (c.show != nullptr) {
            ASSERT_EQ(mStandIns.records(Tovik::ST_PuppetShow).size(), shows + 1);
            EXPECT_EQ(mStandIns.records(Tovik::ST_PuppetShow).back()->properties.getValueForKey("PuppetShowFile")
                          ->asString(),
                      c.show);
        }
        if (c.levelAfter != nullptr) {
            // The next level is loaded into the play screen already there: the overlay is gone,
            // the stack holds one screen and the build count has not moved.
            EXPECT_EQ(FrameStepper::stackIds(), Stack{Tovik::ST_Game});
            EXPECT_EQ(mPlay.built, built) << "the same play screen goes on";
            EXPECT_EQ(GameSettings::currentLevelName, c.levelAfter) << "one level on, not two";
        }
        GameSettings::resetToDefaults();
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
    }
}

// The same challenge flags are set before each button, so the two halves can be compared: the
// collectibles keep them and the hub clears them.
TEST_F(MenuOverlayTest, HubAndCollectiblesButtons) {
    ASSERT_NE(play("/Tovik/Levels/sandbox"), nullptr);
    GameSettings::currentLevelIsChallenge = true;
    GameSettings::going2ChallengeScreen = true;
    Screen_MenuOverlay* s = pause();
    ASSERT_NE(s, nullptr);
    tap(s, Screen_MenuOverlay::W_COLLECTIBLES);
    settle();
    ASSERT_EQ(mStandIns.records(Tovik::ST_ScrollGroup).size(), 1u);
    EXPECT_EQ(mStandIns.records(Tovik::ST_ScrollGroup)[0]->properties.getValueForKey("WidgetPressed")->asInt(), 504);
    EXPECT_TRUE(GameSettings::game2collectible);
    EXPECT_TRUE(GameSettings::currentLevelIsChallenge) << "the collectibles keep the level's flags";

    // Empties the stack so that the hub half starts from a fresh level. The overlay is fetched
    // again afterwards, since the first one has gone with the rest.
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    mFrames.run(2);
    ASSERT_NE(play("/Tovik/Levels/sandbox"), nullptr);
    GameSettings::currentLevelIsChallenge = true;
    GameSettings::going2ChallengeScreen = true;
    s = pause();
    ASSERT_NE(s, nullptr);
    tap(s, Screen_MenuOverlay::W_HUB);
    settle();
    // The stack is listed from the bottom up: the hub stands on the menu background, and neither
    // the play screen nor the overlay is left beneath.
    EXPECT_EQ(FrameStepper::stackIds(), (Stack{Tovik::ST_MenuBackground, Tovik::ST_Hub}));
    EXPECT_FALSE(GameSettings::currentLevelIsChallenge);
    EXPECT_FALSE(GameSettings::going2ChallengeScreen);
}

TEST_F(MenuOverlayTest, TheVoiceSwitchStopsTheTalkOfThePlayScreenBelowIfThereIsOne) {
    TalkingPlayScreen* game = play("/Tovik/Levels/sandbox");
    ASSERT_NE(game, nullptr);
    Screen_MenuOverlay* s = pause();
    ASSERT_NE(s, nullptr);
    const bool voice = GameSettings::voiceOn;
    // Starting and pausing the level may already have stopped the talk, so those calls are dropped
    // before the tap that counts.
    game->stops.clear();
    tap(s, Screen_MenuOverlay::W_VOICE);
    EXPECT_EQ(GameSettings::voiceOn, !voice);
    // Comparing the whole list checks two things at once: there was one stop, and it was forced.
    EXPECT_EQ(game->stops, std::vector<bool>{true});
    tap(s, Screen_MenuOverlay::W_SOUND);
    EXPECT_EQ(game->stops.size(), 1u) << "only the voice switch";

    // Over a screen that is not a level, the switch alone.
    ScreenManager::popAllScreens();
    // The overlay now stands over the main menu, with no play screen to be found. The game pointer
    // from above must not be used from here on.
    ScreenManager::pushScreen(Tovik::ST_MainMenu);
    ScreenManager::pushScreen(Tovik::ST_MenuOverlay);
    ScreenManager::commitScreenChanges();
    mFrames.run(2);
    ASSERT_NE(overlay(), nullptr);
    tap(overlay(), Screen_MenuOverlay::W_VOICE);
    // A second switch brings the setting back to the value saved at the start: on, off, on, or the
    // other way round.
    EXPECT_EQ(GameSettings::voiceOn, voice);
}

}  // namespace
