/*
 * Checks the main settings page, where a flipped switch has to reach a static in GameSettings, the
 * sound system, a database row, an analytics event and the visible label together. The fixture
 * opens the shipped database and a real sound system, turns the switches on and opens the page
 * through the screen manager. Tests flip switches by calling the page's event handler and then
 * compare each of those places. Statics have to be set before the page opens, since it takes its
 * first display from them, and messages sent while it is built have to be cleared before new ones
 * are counted.
 */
#include "Screens/Screen_Settings.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"
#include "Sound/SoundManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::SoundManager;
using Quendal::TextManager;
using Tovik::GameSettings;
using Tovik::Screen_Settings;
using Tovik::ST_Settings;

namespace {

const int kClickGroup = 10;

// Returns -100 for a missing row, so a switch that failed to add its row is not mistaken for one
// that stored 0.
int storedSetting(const std::string& name) {
    Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, "SELECT Value FROM Settings WHERE Name = ?",
                                  {Quendal::DatabaseValue(name)});
    return row.next() ? row.getIntAtIndex(0) : -100;
}

int settingsPlayerValue(const std::string& name) {
    Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, "SELECT EventValue FROM PlayerData WHERE EventName = ?",
                                  {Quendal::DatabaseValue(name)});
    return row.next() ? row.getIntAtIndex(0) : -100;
}

// The click counts as asked for once its resource is loaded. It stays loaded, so this can be seen
// once per start of the sound system, which SetUp provides for each test.
bool clickLoaded() {
    const SoundManager::SoundGroup* group = SoundManager::getInstancePtr()->getSoundGroup(kClickGroup);
    return group != nullptr && !group->sounds.empty() && !group->sounds[0].resource.isNull();
}

class SettingsTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The fixture dropped the fonts; the subtitle the switch shows must
        // not keep one an earlier test loaded.
        Tovik::NotificationSingleton::getInstancePtr()->reloadFont();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
        // Starting with everything on makes the first flip of a switch turn it off, unless a test
        // changes the static before opening the page.
        GameSettings::soundOn = GameSettings::musicOn = GameSettings::voiceOn = GameSettings::subtitlesOn = true;
        // With this true the page does not ask for the notifications while it is built; tests that
        // want that message set it to false.
        GameSettings::finishChangingLanguage = true;
        ASSERT_TRUE(mDatabase.openShipped());
        ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
    }

    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        SoundManager::teardown();
        GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    // The properties travel with the opening request; the content query test uses them to pass its
    // key.
    Screen_Settings* openSettings(const PropertyList& properties = {}) {
        open(ST_Settings, properties);
        return top<Screen_Settings>();
    }

    // Passes the same default action result every time, so the page has to work out the new state
    // from its own side: two calls in a row turn a switch off and on again.
    static void flip(Screen_Settings* screen, int id) {
        screen->handleEvent(id, Quendal::Widget::WidgetActionRet(), screen->mWidgetManager->getWidget(id));
    }

    // Keeps the order of arrival, so a test can tell off-then-on from on-then-off.
    std::vector<std::string> analyticsTypes() const {
        std::vector<std::string> types;
        for (const auto& message : mShell.received(Tovik::MID_LogAnalyticsEvent)) {
            types.push_back(message.properties["type"].asString());
        }
        return types;
    }

    Tovik::ScreenLoader mLoader;
    TestSupport::TestDatabase mDatabase;
    TestSupport::StubScreenLoader mStandIns{{504, 513, 515, 518, 528}};
};

// Each switch off and on again, on the shipped database and on one that
// lacks the switch's row (an older save): the static, the sound system, the
// stored row (added when missing), the event, and the displayed copy.
TEST_F(SettingsTest, EachSwitchFlipsItsStaticVolumeRowEventAndLabel) {
    // Ties a switch to each place it has to reach. on points at the static itself, so the test
    // reads its live value, and volume is a member function pointer called on the sound manager.
    struct Case {
        const char* name;
        int id;
        const char* row;
        bool* on;
        float (SoundManager::*volume)() const;  // null: no volume of its own
        float volumeOn;
        const char* typeOn;
        const char* typeOff;
    };
    const Case cases[] = {
        {.name = "sound", .id = 110, .row = "AudioOn", .on = &GameSettings::soundOn,
         .volume = &SoundManager::getSoundVolume, .volumeOn = 1.0f, .typeOn = "audio_on", .typeOff = "audio_off"},
        {.name = "music", .id = 111, .row = "MusicOn", .on = &GameSettings::musicOn,
         .volume = &SoundManager::getMusicVolume, .volumeOn = 0.5f, .typeOn = "music_on", .typeOff = "music_off"},
        {.name = "voice", .id = 112, .row = "VoiceOn", .on = &GameSettings::voiceOn,
         .volume = &SoundManager::getVoiceVolume, .volumeOn = 1.0f, .typeOn = "voice_on", .typeOff = "voice_off"},
        {.name = "subtitles", .id = 113, .row = "SubtitlesOn", .on = &GameSettings::subtitlesOn, .volume = nullptr,
         .volumeOn = 0.0f, .typeOn = "subtitles_on", .typeOff = "subtitles_off"},
    };
    for (const char* database : {"shipped", "rows missing"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(database) + " " + c.name);
            if (std::string(database) == "rows missing") {
                // Deletes the row before the page opens, so that storing the new state has to
                // insert a row instead of updating one.
                ASSERT_TRUE(mDatabase.run(std::string("DELETE FROM Settings WHERE Name = '") + c.row + "';"));
            }
            Screen_Settings* screen = openSettings();
            ASSERT_NE(screen, nullptr);
            auto* toggle = static_cast<Quendal::Widget_Toggle*>(screen->mWidgetManager->getWidget(c.id));
            // The label of a switch has the switch's id plus 200: switch 110 has label 310.
            auto* label = static_cast<Quendal::Widget_Label*>(screen->mWidgetManager->getWidget(c.id + 200));
            ASSERT_NE(toggle, nullptr);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(toggle->isOn());
            EXPECT_EQ(label->getText(), TextManager::getString("ON"));
            // Drops what the build sent, so exactly the two events of the flips below are left to
            // compare.
            mShell.clear();

            flip(screen, c.id);
            EXPECT_FALSE(*c.on);
            // In the pass with missing rows this also shows that the row was added, as a missing
            // one would read -100.
            EXPECT_EQ(storedSetting(c.row), 0);
            if (c.volume != nullptr) {
                // Switching off works by volume, so the sound system has to report exactly 0.
                EXPECT_EQ((SoundManager::getInstancePtr()->*c.volume)(), 0.0f);
            }
            EXPECT_FALSE(toggle->isOn());
            EXPECT_EQ(label->getText(), TextManager::getString("OFF"));
            // The word changes its alignment with its state: OFF is set to the left and ON to the
            // right.
            EXPECT_EQ(label->mHAlign, Quendal::Widget_Label::HA_LEFT);

            flip(screen, c.id);
            EXPECT_TRUE(*c.on);
            EXPECT_EQ(storedSetting(c.row), 1);
            if (c.volume != nullptr) {
                // Each volume has its own level when on; music comes back to 0.5, not to full
                // volume.
                EXPECT_EQ((SoundManager::getInstancePtr()->*c.volume)(), c.volumeOn);
            }
            EXPECT_TRUE(toggle->isOn());
            EXPECT_EQ(label->getText(), TextManager::getString("ON"));
            EXPECT_EQ(label->mHAlign, Quendal::Widget_Label::HA_RIGHT);
            EXPECT_EQ(analyticsTypes(), (std::vector<std::string>{c.typeOff, c.typeOn}));
            const auto events = mShell.received(Tovik::MID_LogAnalyticsEvent);
            for (const auto& event : events) {
                EXPECT_EQ(event.properties["Event"].asString(), "game_action");
                EXPECT_EQ(event.properties["context"].asString(), "settings");
                EXPECT_EQ(event.properties["action"].asString(), "change");
                EXPECT_EQ(event.properties["player_id"].asString(), "NULL");
            }
            // The next case needs a page built from its own database state, so this one is closed
            // completely first.
            ScreenManager::popAllScreens();
            ScreenManager::commitScreenChanges();
            mFrames.step();
        }
    }
}

TEST_F(SettingsTest, SoundOffStillClicksAtVolumeZeroAndSoundOnUnpauses) {
    Screen_Settings* screen = openSettings();
    ASSERT_NE(screen, nullptr);
    SoundManager::getInstancePtr()->setSoundsPaused(true);
    // Makes sure that nothing loaded the click earlier, otherwise the check after the flip would
    // prove nothing.
    ASSERT_FALSE(clickLoaded());
    flip(screen, 110);
    EXPECT_TRUE(clickLoaded()) << "the click is asked for on the way off too";
    EXPECT_EQ(SoundManager::getInstancePtr()->getSoundVolume(), 0.0f);
    // Switching off leaves the pause as it was; only switching on lifts it, as the second flip
    // shows.
    EXPECT_TRUE(SoundManager::getInstancePtr()->areSoundsPaused());
    flip(screen, 110);
    EXPECT_FALSE(SoundManager::getInstancePtr()->areSoundsPaused());
}

// Music on starts the current storyline's group; over a playing track it
// starts afresh (the track marker is set again).
TEST_F(SettingsTest, MusicOnStartsTheStorylinesGroupAndRestartsAPlayingTrack) {
    // The groups lie four apart: storyline 1000 starts at group 0, 1001 at 4 and 1002 at 8.
    const struct {
        int storyline;
        int group;
    } cases[] = {{1000, 0}, {1001, 4}, {1002, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storyline);
        GameSettings::currentStoryline = c.storyline;
        // Has to be false before the flip, so that the first flip turns music on; the second one
        // below turns it off again.
        GameSettings::musicOn = false;
        Screen_Settings* screen = openSettings();
        ASSERT_NE(screen, nullptr);
        SoundManager* sound = SoundManager::getInstancePtr();
        ASSERT_TRUE(sound->playMusicFromGroup(c.group, false));
        auto* group = const_cast<SoundManager::MusicGroup*>(sound->getMusicGroup(c.group));
        // A marker that no start of a track would leave behind. Had the flip let the running track
        // go on, -7 would still be there; a real restart sets it to 0. The const_cast is needed
        // because the manager hands out its groups read-only.
        group->currentTrack = -7;
        flip(screen, 111);
        EXPECT_TRUE(GameSettings::musicOn);
        EXPECT_TRUE(sound->isMusicPlaying());
        EXPECT_EQ(sound->mCurrentMusicGroup, c.group);
        EXPECT_EQ(group->currentTrack, 0) << "a playing track is stopped and started again";
        flip(screen, 111);
        EXPECT_FALSE(sound->isMusicPlaying());
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

TEST_F(SettingsTest, VoiceOnFromTheMenusZeroesThePackIndexButNotOverAPlayScreen) {
    for (bool overPlay : {false, true}) {
        SCOPED_TRACE(overPlay ? "over a play screen" : "menus");
        GameSettings::voiceOn = false;
        // A value other than 0, so that both results can be seen: zeroed from the menus, kept at 3
        // over a play screen.
        GameSettings::currentLevelPackIndex = 3;
        if (overPlay) {
            // The play screen goes in below the settings page and gets a frame of its own, so the
            // page finds it on the stack when the voice is switched on.
            push(Tovik::ST_Game);
            mFrames.step();
        }
        Screen_Settings* screen = openSettings();
        ASSERT_NE(screen, nullptr);
        flip(screen, 112);
        EXPECT_TRUE(GameSettings::voiceOn);
        EXPECT_EQ(GameSettings::currentLevelPackIndex, overPlay ? 3 : 0);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

TEST_F(SettingsTest, TheLanguageCaptionStartsWithTheAirplaneInEveryLanguage) {
    // Both languages are loaded at once, so the loop can change languages by setting
    // mCurrentLanguage alone.
    TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {Quendal::ENGLISH_NTSC, Quendal::FRENCH_NTSC});
    for (Quendal::Language language : {Quendal::ENGLISH_NTSC, Quendal::FRENCH_NTSC}) {
        TextManager::mCurrentLanguage = language;
        Screen_Settings* screen = openSettings();
        ASSERT_NE(screen, nullptr);
        auto* button = static_cast<Quendal::Widget_PushButton*>(screen->mWidgetManager->getWidget(120));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->mCaption, "\u2708 " + TextManager::getString("LANGUAGE_BUTTON"));
        // If the lookup only gave back the key, the comparison above would still hold, so this
        // makes sure that a real text was found.
        EXPECT_NE(TextManager::getString("LANGUAGE_BUTTON"), "LANGUAGE_BUTTON");
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

TEST_F(SettingsTest, NotificationsAreShownOncePerLanguageChange) {
    // Marks a language change as pending. The first visit sends the message and sets the flag back
    // to true, so the second visit stays quiet.
    GameSettings::finishChangingLanguage = false;
    for (int visit = 0; visit < 2; ++visit) {
        ASSERT_NE(openSettings(), nullptr);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
    EXPECT_EQ(mShell.count(Tovik::MID_ShowNotifications), 1);
    EXPECT_TRUE(GameSettings::finishChangingLanguage);
}

// "QueryVOSK" makes the next content check due and asks for it, after the
// profile's login question, whether or not the layout loaded.
TEST_F(SettingsTest, TheContentQueryRunsAfterTheBuildEvenWhenTheLayoutFails) {
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken layout" : "layout");
        // The XML breaks off inside a tag and cannot be parsed. The replacement stays in the
        // stubbed files, so the broken pass has to come last.
        if (broken) mFiles.mFiles["/Tovik/Data/SN_Settings.xml"] = "<Widgets><Widget";
        // Any value other than 0 would do; it shows that the 0 read afterwards was written by the
        // page.
        ASSERT_TRUE(mDatabase.run("UPDATE PlayerData SET EventValue = 77 WHERE EventName = 'DateOfNextVOSKCheck';"));
        GameSettings::finishChangingLanguage = false;
        mShell.clear();
        // The key is passed with the value 0 and the query still runs, so its presence is what
        // counts. The page must also open when its layout failed.
        ASSERT_NE(openSettings(MenuScreenTest::props({{"QueryVOSK", 0}})), nullptr);
        EXPECT_EQ(settingsPlayerValue("DateOfNextVOSKCheck"), 0);
        // Only four kinds of message are kept, so others sent during the build do not disturb the
        // comparison of the order.
        std::vector<int> asked;
        for (int id : mShell.ids()) {
            if (id == Tovik::MID_RequestDropboxLoggedIn || id == Tovik::MID_CheckContentCatalog ||
                id == Tovik::MID_RequestDownloadAvailable || id == Tovik::MID_ShowNotifications) {
                asked.push_back(id);
            }
        }
        // The lists differ in 1153 alone, which needs a loaded layout; the login question stays
        // first and the two content messages last in both passes.
        const std::vector<int> expected =
            broken ? std::vector<int>{1007, 1051, 1052} : std::vector<int>{1007, 1153, 1051, 1052};
        EXPECT_EQ(asked, expected);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

TEST_F(SettingsTest, ButtonsLeadOnceAndReportProfileAndCredits) {
    Screen_Settings* screen = openSettings();
    ASSERT_NE(screen, nullptr);
    mShell.clear();
    // The event is sent at the tap, before any frame runs, while the next screen opens during the
    // frames that follow.
    flip(screen, 121);
    EXPECT_EQ(analyticsTypes(), std::vector<std::string>{"profile"});
    mFrames.run(90);
    EXPECT_EQ(mStandIns.records(528).size(), 1u);

    // The profile button has led away from the first page, so the back key needs a newly opened
    // one.
    screen = openSettings();
    ASSERT_NE(screen, nullptr);
    // Both before the flush that takes the page away.
    screen->backKeyPressed();
    screen->backKeyPressed();
    mFrames.run(90);
    EXPECT_EQ(mStandIns.records(515).size(), 1u) << "the back key acts once";
}

}  // namespace
