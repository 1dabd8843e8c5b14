#include "Screens/Screen_SettingsReset.h"

#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/ScreenCoord.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"
#include "Screens/Screen_Settings.h"
#include "Sound/SoundManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/Messages.h"
#include "support/ShellDatabaseStandIn.h"
#include "support/TempDir.h"
#include "support/WidgetRects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Quendal::ScreenManager;
using Quendal::SoundManager;
using Quendal::TextManager;
using Tovik::GameSettings;
using Tovik::Screen_SettingsReset;
using Tovik::ST_SettingsReset;

namespace {

const int kResetDb = Quendal::MAIN_DATABASE_ID;

using TestSupport::rectOf;
// The codes are read from the page's own tables, so the tests follow a change of code without
// being edited.
const int R0 = int(Screen_SettingsReset::RESET_ORDER[0]);
const int R1 = int(Screen_SettingsReset::RESET_ORDER[1]);
const int R2 = int(Screen_SettingsReset::RESET_ORDER[2]);
const int V0 = int(Screen_SettingsReset::VERSION_ORDER[0]);
const int V1 = int(Screen_SettingsReset::VERSION_ORDER[1]);
const int V2 = int(Screen_SettingsReset::VERSION_ORDER[2]);

// Returns -100 when the row is missing, which keeps a missing row apart from a stored 0.
int resetPlayerValue(const std::string& name) {
    Quendal::DatabaseIterator row(kResetDb, "SELECT EventValue FROM PlayerData WHERE EventName = ?",
                                  {Quendal::DatabaseValue(name)});
    return row.next() ? row.getIntAtIndex(0) : -100;
}

// A loaded resource serves as evidence that the sound was asked for. It stays loaded afterwards,
// so a test that wants to see a new request has to restart the sound system first. The size check
// comes before the index is used, and an unknown group counts as not loaded.
bool loaded(int group, int index) {
    const SoundManager::SoundGroup* sounds = SoundManager::getInstancePtr()->getSoundGroup(group);
    return sounds != nullptr && int(sounds->sounds.size()) > index && !sounds->sounds[size_t(index)].resource.isNull();
}

// A pad index that begins neither code.
int neitherStart() {
    for (int k = 0; k <= 10; ++k) {
        // The second entries are left out as well, because after one right tap such an index could
        // continue a code instead of being wrong. At most four of the eleven indices are excluded,
        // so the loop finds one.
        if (k != R0 && k != V0 && k != R1 && k != V1) return k;
    }
    return -1;
}

class SettingsResetTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
        TestSupport::send(1029);  // the shell's first copy of the database
        TestSupport::send(1031);
        ASSERT_TRUE(mDatabaseShell.opened());
        ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
    }

    // Screens are closed while the sound system and the database still exist, since the page works
    // with both. The database is closed before the fixture's members, and with them the temporary
    // folder, are destroyed.
    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        SoundManager::teardown();
        Quendal::DatabaseManager::closeDatabase(kResetDb);
        GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    Screen_SettingsReset* openReset() {
        open(ST_SettingsReset, {});
        return top<Screen_SettingsReset>();
    }

    // Pad ids run on from W_PAD_FIRST, so index 3 is widget W_PAD_FIRST + 3. The tap reaches the
    // page even while a dialogue lies over it.
    static void tapPad(Screen_SettingsReset* screen, int index) {
        const int id = Screen_SettingsReset::W_PAD_FIRST + index;
        screen->handleEvent(id, Quendal::Widget::WidgetActionRet(), screen->mWidgetManager->getWidget(id));
    }

    TestSupport::TempDir mUserFolder;
    TestSupport::ShellDatabaseStandIn mDatabaseShell{mUserFolder.path(), TOVIK_BUILT_DATABASE};
    Tovik::ScreenLoader mLoader;
    TestSupport::StubScreenLoader mStandIns{{505, 506, 528}};
};

TEST_F(SettingsResetTest, TheResetCodeAsksFirstAndTheVersionCodeOpensTheDebugMenu) {
    Screen_SettingsReset* screen = openReset();
    ASSERT_NE(screen, nullptr);
    for (int k : {R0, R1, R2}) tapPad(screen, k);
    // A finished code clears the progress, so the next tap begins from nothing.
    EXPECT_EQ(screen->mSequence, 0);
    EXPECT_EQ(screen->mMatched, 0);
    mFrames.step();
    ASSERT_EQ(mStandIns.records(506).size(), 1u);
    const Quendal::PropertyList& asked = mStandIns.records(506)[0]->properties;
    EXPECT_EQ(asked["DialogueType"].asInt(), 1);
    // The ID tells the page's two dialogues apart when an answer comes back: 0 is this question, 1
    // the notice after the reset.
    EXPECT_EQ(asked["ID"].asInt(), 0);
    EXPECT_EQ(asked["Header"].asString(), TextManager::getString("ARE_YOU_SURE"));
    EXPECT_EQ(asked["Body"].asString(), TextManager::getString("CANNOT_BE_UNDONE"));

    for (int k : {V0, V1, V2}) tapPad(screen, k);
    EXPECT_EQ(screen->mSequence, 0);
    EXPECT_EQ(screen->mMatched, 0);
    mFrames.step();
    ASSERT_EQ(mStandIns.records(505).size(), 1u);
    EXPECT_EQ(mStandIns.records(505)[0]->properties["ShowVersion"].asInt(), 1);
    // Still the one question from before: the version code opened the debug menu without asking
    // anything.
    EXPECT_EQ(mStandIns.records(506).size(), 1u);
}

// A wrong tap: with progress it buzzes and may begin a code itself; without
// any it only clicks.
TEST_F(SettingsResetTest, AWrongTapBuzzesAfterProgressAndMayStartACodeAgain) {
    const int X = neitherStart();
    ASSERT_GE(X, 0);
    // A sequence of 0 means no code is under way, 1 the reset code and 2 the version code; matched
    // counts its right taps. For R0, R0 the first tap gives 1 and 1, the second is wrong and
    // buzzes, and is then taken as a new first tap, which gives 1 and 1 again.
    const struct Case {
        const char* name;
        std::vector<int> taps;
        bool buzz;
        int sequence;
        int matched;
    } cases[] = {
        {.name = "none right", .taps = {X}, .buzz = false, .sequence = 0, .matched = 0},
        {.name = "one right", .taps = {R0, X}, .buzz = true, .sequence = 0, .matched = 0},
        {.name = "two right", .taps = {R0, R1, X}, .buzz = true, .sequence = 0, .matched = 0},
        {.name = "one right, then the reset start", .taps = {R0, R0}, .buzz = true, .sequence = 1, .matched = 1},
        {.name = "two right, then the version start", .taps = {R0, R1, V0}, .buzz = true, .sequence = 2,
         .matched = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sounds loaded by the previous case would satisfy loaded() here, so each case starts with
        // an empty sound system.
        SoundManager::teardown();
        ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
        Screen_SettingsReset* screen = openReset();
        ASSERT_NE(screen, nullptr);
        for (int k : c.taps) tapPad(screen, k);
        EXPECT_EQ(loaded(12, 1), c.buzz);
        EXPECT_EQ(loaded(10, 0), true) << "the first tap clicks in every case";
        EXPECT_EQ(screen->mSequence, c.sequence);
        EXPECT_EQ(screen->mMatched, c.matched);
        EXPECT_TRUE(mStandIns.records(506).empty());
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

// Yes: the shell resets the database, the achievements are cleared, the
// social logouts go out, the age held before is stored in the fresh copy
// (also when that copy lacks the row), the level is forgotten and the notice
// opens; its dismissal stores the language and goes back three frames later.
TEST_F(SettingsResetTest, YesResetsEverythingButTheAgeAndTheNoticeLeadsBack) {
    for (bool rowMissing : {false, true}) {
        SCOPED_TRACE(rowMissing ? "fresh copy without the age row" : "fresh copy");
        // The condition 1 = 1 matches every row, so each level gets three stars and a sum of 0
        // later can only come from the reset.
        ASSERT_TRUE(Quendal::DatabaseManager::updateEntry(kResetDb, "LevelInfo", "Stars = 3", "1 = 1"));
        Quendal::AchievementManager::getInstancePtr()->loadAchievements(kResetDb, "Achievements");
        // Kept as a reference: the check after the reset reads the manager's own list, not a copy
        // from before.
        const auto& achievements = Quendal::AchievementManager::getInstancePtr()->getAchievements();
        ASSERT_FALSE(achievements.empty());
        Quendal::AchievementManager::getInstancePtr()->reportAchievement(achievements[0].mID, 100.0f, false);
        GameSettings::currentAge = 11;
        GameSettings::currentLevelPackIndex = 2;
        GameSettings::currentLevelIndex = 4;
        GameSettings::currentLevelPackName = "LP_TWO";
        TextManager::mCurrentLanguage = Quendal::FRENCH_NTSC;
        if (rowMissing) {
            mShell.answerWith(Tovik::MID_ResetDatabase, [this](const Quendal::Message& message) {
                mDatabaseShell.messageRx(message);
                Quendal::DatabaseManager::queryDatabase(kResetDb, "DELETE FROM PlayerData WHERE EventName = 'EDOB'");
            });
        }
        Screen_SettingsReset* screen = openReset();
        ASSERT_NE(screen, nullptr);
        mShell.clear();
        const int resetsBefore = mDatabaseShell.resets();

        TestSupport::send(Tovik::MID_DialogueYes, TestSupport::props({{"ID", 0}}));
        EXPECT_EQ(mDatabaseShell.resets(), resetsBefore + 1);
        EXPECT_EQ(Quendal::DatabaseManager::sumColAsInt(kResetDb, "SELECT SUM(Stars) FROM LevelInfo"), 0);
        EXPECT_EQ(achievements[0].mPercentComplete, 0.0f);
        // Other messages may come in between; only the presence and relative order of these three
        // is fixed.
        std::vector<int> order;
        for (int id : mShell.ids()) {
            if (id == 1032 || id == 1077 || id == 1070) order.push_back(id);
        }
        EXPECT_EQ(order, (std::vector<int>{1032, 1077, 1070}));
        // The 11 exists only in GameSettings::currentAge, so finding it in the database shows that
        // it was written after the reset.
        EXPECT_EQ(resetPlayerValue("EDOB"), 11);
        EXPECT_EQ(GameSettings::currentLevelPackIndex, -1);
        EXPECT_EQ(GameSettings::currentLevelIndex, -1);
        EXPECT_EQ(GameSettings::currentLevelPackName, "");
        mFrames.step();
        const auto notices = mStandIns.records(506);
        // Records pile up over the passes, so the newest one is the notice of this pass.
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.back()->properties["DialogueType"].asInt(), 0);
        EXPECT_EQ(notices.back()->properties["ID"].asInt(), 1);
        EXPECT_EQ(notices.back()->properties["Header"].asString(), TextManager::getString("RESET"));

        // The dismissal: the language row of the fresh copy, then back.
        const size_t profilesBefore = mStandIns.records(528).size();
        TestSupport::send(Tovik::MID_DialogueThirdButton, TestSupport::props({{"ID", 1}}));
        EXPECT_EQ(screen->mBackCountdown, 3);
        Quendal::DatabaseIterator language(kResetDb, "SELECT EventStringValue FROM PlayerData WHERE EventName = ?",
                                           {Quendal::DatabaseValue(std::string("PreferredLanguage"))});
        ASSERT_TRUE(language.next());
        // French was set in memory before the reset, so this row shows that the page wrote the
        // current language into the fresh copy.
        EXPECT_EQ(language.getStringAtIndex(0), TextManager::languageToString(Quendal::FRENCH_NTSC));
        screen->backKeyPressed();  // ignored during the countdown
        // Two frames take the countdown from 3 to 1, so the page is still there and can be asked
        // whether the back key was used.
        mFrames.run(2);
        EXPECT_EQ(screen->mBackCountdown, 1);
        EXPECT_FALSE(screen->mBackKeyUsed);
        mFrames.run(60);
        // Exactly one more opening: the key pressed during the countdown did not lead back a
        // second time.
        EXPECT_EQ(mStandIns.records(528).size(), profilesBefore + 1);

        mShell.forget(Tovik::MID_ResetDatabase);
        TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

// The page names the reset code by the numbers its pad wears, in the note
// under the pad, which lies on the screen clear of the pad and the
// explanation; every pad button wears its own number.
TEST_F(SettingsResetTest, TheNoteNamesTheResetCodeByThePadsCaptions) {
    {
        Screen_SettingsReset* screen = openReset();
        ASSERT_NE(screen, nullptr);
        mFrames.run(2);
        std::vector<std::string> captions;
        for (int k = 0; k <= 10; ++k) {
            auto* pad = dynamic_cast<Quendal::Widget_PushButton*>(
                screen->mWidgetManager->getWidget(Screen_SettingsReset::W_PAD_FIRST + k));
            ASSERT_NE(pad, nullptr) << k;
            EXPECT_FALSE(pad->mCaption.empty()) << k;
            EXPECT_EQ(std::count(captions.begin(), captions.end(), pad->mCaption), 0) << pad->mCaption;
            captions.push_back(pad->mCaption);
        }
        auto* note = dynamic_cast<Quendal::Widget_Label*>(screen->mWidgetManager->getWidget(Screen_SettingsReset::W_NOTE));
        ASSERT_NE(note, nullptr);
        std::string text = note->getText();
        // The label may break its text anywhere between words; with the breaks turned into spaces,
        // a code split over two lines is still found.
        for (char& c : text) c = c == '\n' ? ' ' : c;
        // Captions 4, 7 and 1 at the three code positions would give "4 - 7 - 1".
        const std::string code = captions[size_t(R0)] + " - " + captions[size_t(R1)] + " - " + captions[size_t(R2)];
        EXPECT_NE(text.find(code), std::string::npos) << text;
        // A percent sign left in the text would be a placeholder that was not filled in.
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
        EXPECT_TRUE(note->mVisible);

        const TestSupport::ScreenRect shown = rectOf(note);
        EXPECT_TRUE(shown.inside(TestSupport::screenRect(Quendal::ScreenCoord::sScreenSize))) << shown;
        EXPECT_FALSE(shown.overlaps(rectOf(screen->mWidgetManager->getWidget(Screen_SettingsReset::W_EXPLANATION))));
        for (int k = 0; k <= 10; ++k) {
            EXPECT_FALSE(shown.overlaps(rectOf(screen->mWidgetManager->getWidget(Screen_SettingsReset::W_PAD_FIRST + k))))
                << "pad " << k;
        }
    }
}

// A reset puts the shipped switches in memory at once, so the settings page
// shows them, and keeps what the performance test measured on this device.
TEST_F(SettingsResetTest, AResetRereadsTheSwitchesAndKeepsTheMeasuredGraphicsLevel) {
    // All four switches are off in the database here and in memory below, so finding them on later
    // can only be the work of the reset. TargetFramerate is set to 0 as a measured value that has
    // to survive.
    ASSERT_TRUE(Quendal::DatabaseManager::queryDatabase(
        kResetDb, "UPDATE Settings SET Value = 0 WHERE Name IN ('AudioOn', 'MusicOn', 'VoiceOn', 'SubtitlesOn', "
             "'TargetFramerate')"));
    ASSERT_TRUE(Quendal::DatabaseManager::queryDatabase(kResetDb, "UPDATE Settings SET Value = 4 WHERE Name = 'Graphics'"));
    ASSERT_EQ(GameSettings::readSetting("Graphics", -1), 4);
    GameSettings::soundOn = GameSettings::musicOn = GameSettings::voiceOn = GameSettings::subtitlesOn = false;
    Screen_SettingsReset* screen = openReset();
    ASSERT_NE(screen, nullptr);
    TestSupport::send(Tovik::MID_DialogueYes, TestSupport::props({{"ID", 0}}));
    // The measured rows keep their values of 4 and 0 although the fresh copy brought its own,
    // while the switch row below takes the shipped value.
    EXPECT_EQ(GameSettings::readSetting("Graphics", -1), 4);
    EXPECT_EQ(GameSettings::readSetting("TargetFramerate", -1), 0);
    EXPECT_EQ(GameSettings::readSetting("MusicOn", -1), 1) << "the shipped row";

    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    mFrames.step();
    open(Tovik::ST_Settings, {});
    mFrames.run(2);
    Quendal::GameScreen* settings = ScreenManager::getScreenWithName(Tovik::ST_Settings);
    ASSERT_NE(settings, nullptr);
    // The toggles are read from a newly opened settings page, so this covers the way from the
    // reset through memory to the display.
    for (int id : {Tovik::Screen_Settings::W_SOUND, Tovik::Screen_Settings::W_MUSIC, Tovik::Screen_Settings::W_VOICE,
                   Tovik::Screen_Settings::W_SUBTITLES}) {
        auto* toggle = dynamic_cast<Quendal::Widget_Toggle*>(
            settings->mWidgetManager->getWidget(id));
        ASSERT_NE(toggle, nullptr) << id;
        EXPECT_TRUE(toggle->isOn()) << id;
    }
}

TEST_F(SettingsResetTest, OtherAnswersAreNotConsumedAndChangeNothing) {
    Screen_SettingsReset* screen = openReset();
    ASSERT_NE(screen, nullptr);
    // An answer counts only as a pair of message and ID: message 1014 appears with 1 and with 7,
    // and neither is taken.
    const struct {
        int message;
        int id;
    } cases[] = {{1014, 1}, {1015, 0}, {1016, 0}, {1014, 7}};
    for (const auto& c : cases) {
        // Puts both numbers into one trace value: 1014 with ID 7 reads 10147.
        SCOPED_TRACE(c.message * 10 + c.id);
        Quendal::Message message(Quendal::MC_GENERAL, c.message);
        message.mProperties.setValueForKey("ID", c.id);
        // Called directly rather than sent, because the return value matters: false leaves the
        // message for other receivers.
        EXPECT_FALSE(screen->messageRx(message));
    }
    EXPECT_EQ(mDatabaseShell.resets(), 0);
    // -1 is the resting value: no way back has been started.
    EXPECT_EQ(screen->mBackCountdown, -1);
}

}  // namespace
