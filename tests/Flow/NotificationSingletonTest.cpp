/*
 * Checks the notification layer as a whole: which notice shows when, how subtitles and the
 * voice-over panel come and go, and how a path is shortened for a notice. The tests feed it
 * through broadcast messages, the achievement callback and the sound manager's subtitle call, then
 * step the frame loop and read the layer's state back. The fixture registers the notice kinds and
 * puts stub screens behind the screen ids, so a test sets its scene by pushing an id. Layer, texts
 * and settings are shared, so cases reset what they depend on before the next one runs.
 */
#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSetup.h"
#include "Flow/NotificationTestSupport.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "support/FakeShell.h"
#include "support/GLTestContext.h"
#include "support/StubScreenLoader.h"
#include "support/Utf8Characters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

using Quendal::ScreenManager;
using Quendal::Vector2;
using Tovik::Notification;

namespace {

// An empty key sends the message with no property at all, which a receiver can tell apart from a
// property holding 0.
void send(int id, const std::string& key = "", int value = 0) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    if (!key.empty()) message.mProperties.setValueForKey(key, value);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The layer as the boot leaves it, over stand-in screens, on the frame loop.
class NotificationLayerTest : public NotificationTest::NoticeBench {
protected:
    void SetUp() override {
        NoticeBench::SetUp();
        // Skipping returns from SetUp here, but gtest still runs TearDown, which therefore has to
        // cope with mStandIns never having been created.
        if (!mFrames->hasGL()) GTEST_SKIP() << "no GL context";
        Tovik::setUpNotificationsAndVoice();
        // Pushing one of these ids gives a stub, and the loader records what it builds; the
        // rebuild test counts those records.
        mStandIns = std::make_unique<TestSupport::StubScreenLoader>(std::set<unsigned>{
            Tovik::ST_MainMenu, Tovik::ST_AgeGate, Tovik::ST_LevelSelect, Tovik::ST_Settings, Tovik::ST_Achievements,
            Tovik::ST_WorldSelect, Tovik::ST_Game});
        Tovik::GameSettings::subtitlesOn = true;
        Quendal::TextManager::mDictionary[Quendal::ENGLISH_NTSC]["HD_ASSETS"] = "Sharper pictures";
    }

    void TearDown() override {
        mStandIns.reset();
        // The callback hangs on the shared achievement manager and not on the fixture, so it is
        // emptied here or it would stay set after the test.
        Quendal::AchievementManager::getInstancePtr()->mNoticeCallback = Quendal::SharedPtr<Quendal::Callback>();
        NoticeBench::TearDown();
    }

    // Commits and steps one frame, so the screen is in place on the stack before the caller's next
    // line.
    void push(unsigned id) {
        ScreenManager::pushScreen(id);
        ScreenManager::commitScreenChanges();
        mFrames->step();
    }

    // Calls the registered callback directly, so setUpNotificationsAndVoice must have run first.
    // The parameters live on this function's stack and are good for the length of the call.
    void achievement(const std::string& text) {
        Quendal::AchievementManager::AchievementNotificationParameters notice{text, 3.0f};
        Quendal::AchievementManager::getInstancePtr()->mNoticeCallback->invoke(&notice);
    }

    // Frames until the current notice is of that kind (or none for ""), at most limit seconds.
    bool runUntilKind(const std::string& kind, float limit = 5.0f) {
        // The kind is looked at before the step, so a notice that is already current costs no
        // frame. The default limit of 5 s comes to about 300 frames.
        for (float t = 0.0f; t < limit; t += 1.0f / 60.0f) {
            if (layer()->getCurrentKind() == kind) return true;
            mFrames->step();
        }
        // Looks once more, since the last step of the loop may be the one that brought the notice
        // up.
        return layer()->getCurrentKind() == kind;
    }

    std::unique_ptr<TestSupport::StubScreenLoader> mStandIns;
};

// The achievement pushes a showing offer out, and the offer is not put back in the queue
// afterwards.
TEST_F(NotificationLayerTest, AnAchievementSendsTheDownloadOfferOutForGood) {
    push(Tovik::ST_MainMenu);
    send(Tovik::MID_NotifyDownloadAvailable, "isDownloadAvailable", 1);
    ASSERT_TRUE(runUntilKind("hd_assets"));
    EXPECT_EQ(layer()->getCurrentPriority(), 1);
    // The shipped layout's bar has both its pictures.
    Quendal::Widget* bar = layer()->getCurrent()->getWidgetManager().getWidget(5);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->mWidgetType, unsigned(Quendal::WT_PROGRESS_BAR));
    EXPECT_FALSE(static_cast<Quendal::Widget_ProgressBar*>(bar)->mFillTexture.isNull());
    EXPECT_FALSE(static_cast<Quendal::Widget_ProgressBar*>(bar)->mBGTexture.isNull());
    // Gives the entrance time to finish, so that the achievement meets an offer that is fully
    // shown.
    mFrames->run(60);
    ASSERT_EQ(layer()->getCurrent()->getState(), Notification::NS_SHOWN);

    achievement("First trench");
    // The offer starts to leave inside the callback, before another frame runs. It stays the
    // current notice until its exit is over, and then the achievement takes its place.
    EXPECT_EQ(layer()->getCurrent()->getState(), Notification::NS_LEAVING);
    ASSERT_TRUE(runUntilKind("standard"));
    // Zero waiting means that the offer was dropped when it was sent out, not queued behind the
    // achievement.
    EXPECT_EQ(layer()->getQueuedCount(), 0u);
    ASSERT_NE(layer()->getCurrent()->getLabel(), nullptr);
    EXPECT_EQ(layer()->getCurrent()->getLabel()->getText(), "First trench");
    // The achievement's three seconds at speed 2, then nothing comes back.
    ASSERT_TRUE(runUntilKind(""));
    // Half a second more at 60 frames a second, in which an offer that had been kept would have
    // come back.
    mFrames->run(30);
    EXPECT_EQ(layer()->getCurrent(), nullptr);
}

// The age gate holds notices in the queue without losing them. Once it is gone, the offer
// overtakes the achievement although it was queued later.
TEST_F(NotificationLayerTest, WaitingNoticesWaitOutTheAgeGateThenTheOfferGoesFirst) {
    push(Tovik::ST_MainMenu);
    push(Tovik::ST_AgeGate);
    achievement("First trench");
    send(Tovik::MID_NotifyDownloadAvailable, "isDownloadAvailable", 1);
    // A message saying that no download is available neither queues a notice nor withdraws the
    // offer already waiting, so the count below is 2: the achievement and one offer.
    send(Tovik::MID_NotifyDownloadAvailable, "isDownloadAvailable", 0);
    mFrames->run(30);
    EXPECT_EQ(layer()->getCurrent(), nullptr);
    EXPECT_EQ(layer()->getQueuedCount(), 2u);

    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    // One frame after the gate leaves the stack is enough for the first waiting notice to become
    // current.
    mFrames->step();
    EXPECT_EQ(layer()->getCurrentKind(), "hd_assets");
    // A second offer while the first shows adds nothing.
    send(Tovik::MID_NotifyDownloadAvailable, "isDownloadAvailable", 1);
    // The one left waiting is the achievement; a second offer in the queue would make this 2.
    EXPECT_EQ(layer()->getQueuedCount(), 1u);
}

TEST_F(NotificationLayerTest, AnEmptyStackHoldsNoNoticeBack) {
    // Nothing in the fixture pushes a screen, and the test depends on that, so it is checked
    // first.
    ASSERT_TRUE(TestSupport::FrameStepper::stackIds().empty());
    achievement("First trench");
    EXPECT_TRUE(runUntilKind("standard"));
}

TEST_F(NotificationLayerTest, NoticesOfKindsNotRegisteredAreDropped) {
    push(Tovik::ST_MainMenu);
    // Clearing takes the registered kinds away too, so afterwards even the download offer, known
    // until now, finds no notice to show itself in.
    layer()->clearNotifications();
    send(Tovik::MID_NotifyDownloadAvailable, "isDownloadAvailable", 1);
    layer()->notify("Lost", "nosuchkind", 3.0f, 0);
    mFrames->run(3);
    EXPECT_EQ(layer()->getCurrent(), nullptr);
    EXPECT_EQ(layer()->getQueuedCount(), 0u);
    // Registering afresh brings notices back.
    Tovik::setUpNotificationsAndVoice();
    achievement("Back");
    EXPECT_TRUE(runUntilKind("standard"));
}

// With mReloadTopScreen set, the layer looks at the top screen. Four menus are built again and the
// flag is cleared; over the settings the flag is cleared with no rebuild; over the game it stays
// set.
TEST_F(NotificationLayerTest, FinishedDownloadRebuildsOnlyTheMenusOnTop) {
    const struct {
        unsigned top;
        bool rebuilt;
        bool flagLeft;
    } cases[] = {
        {.top = Tovik::ST_LevelSelect, .rebuilt = true, .flagLeft = false},
        {.top = Tovik::ST_MainMenu, .rebuilt = true, .flagLeft = false},
        {.top = Tovik::ST_Achievements, .rebuilt = true, .flagLeft = false},
        {.top = Tovik::ST_WorldSelect, .rebuilt = true, .flagLeft = false},
        {.top = Tovik::ST_Settings, .rebuilt = false, .flagLeft = false},
        {.top = Tovik::ST_Game, .rebuilt = false, .flagLeft = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        // Starts from an empty stack, because the case before leaves its own screens behind.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames->step();
        push(Tovik::ST_MainMenu);
        // The main menu is already up at this point; pushing it twice would add a build and a
        // stack entry that the case does not mean to test.
        if (c.top != Tovik::ST_MainMenu) push(c.top);
        // Taken after the pushes, so the difference checked below holds just the build that the
        // flag causes.
        const size_t built = mStandIns->records(c.top).size();
        layer()->mReloadTopScreen = true;
        mFrames->run(3);
        EXPECT_EQ(mStandIns->records(c.top).size(), built + (c.rebuilt ? 1 : 0));
        EXPECT_EQ(layer()->mReloadTopScreen, c.flagLeft);
        if (c.rebuilt) {
            // The rebuilt menu stands alone: the main menu pushed beneath it has gone from the
            // stack as well.
            EXPECT_EQ(TestSupport::FrameStepper::stackIds(), std::vector<unsigned>{c.top});
        }
    }
    // The last case, the game, leaves the flag set on the shared layer, so it is cleared by hand.
    layer()->mReloadTopScreen = false;
}

// Seconds a subtitle of a line of that length stays up.
TEST_F(NotificationLayerTest, SubtitlesLastMostOfTheLineButAtLeastOneAndAHalfSeconds) {
    push(Tovik::ST_Game);
    // The pair is the line's text and its speaker. It is filed under the language and the voice id
    // that subtitlePlayed is given.
    Quendal::TextManager::mSubtitles[Quendal::ENGLISH_NTSC]["vo_test"] = {"Dig, recruit.", "Major Kessick"};
    // A line of 10 s shows for 9.5 s. For 1 s the floor of 1.5 s decides, and so it does for a
    // length of 0.
    const struct {
        float line, shown;
    } cases[] = {{.line = 1.0f, .shown = 1.5f}, {.line = 10.0f, .shown = 9.5f}, {.line = 0.0f, .shown = 1.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Quendal::SoundManager::getInstancePtr()->subtitlePlayed("vo_test", c.line);
        EXPECT_EQ(layer()->getLastSubtitleText(), "Dig, recruit.");
        float shown = 0.0f;
        const float dt = 0.05f;
        // Adds up frame time until the layer hides the subtitle; the bound of 20 s ends the loop
        // if it never does.
        while (!layer()->isSubtitleHidden() && shown < 20.0f) {
            mFrames->step(dt);
            shown += dt;
        }
        // The hiding is noticed at the end of a step, so the count can be off by one step of 0.05
        // s.
        EXPECT_NEAR(shown, c.shown, dt + 1e-3f);
    }
}

// A subtitle reads at one height in every language, in the language's own
// outlined face, and its lines keep a twentieth of the screen clear at
// either edge: the longest line of the shipped voice table, on the phone.
TEST_F(NotificationLayerTest, SubtitlesStandOneLineHighInEveryLanguageAndClearOfTheEdges) {
    push(Tovik::ST_Game);
    // Set before the loop, because the fonts are loaded again for each language and have to come
    // from this path.
    Quendal::FontManager::getInstancePtr()->mTexturePath = mSavedFontPath;
    const float width = Quendal::ScreenCoord::sScreenSize.X;
    float englishLine = 0.0f;
    for (int i = 0; i < Tovik::GameSettings::mLanguageCount; ++i) {
        const Quendal::Language language = Tovik::GameSettings::mLanguageList[i];
        SCOPED_TRACE(Quendal::TextManager::languageToString(language));
        // The order matters: the language is chosen first, then its lines and its fonts are
        // loaded, and the subtitle is played last so that it is fitted with that language's face.
        Quendal::TextManager::mCurrentLanguage = language;
        Quendal::TextManager::loadSubtitlesFromTSV("/Tovik/Script/VO.txt", {language});
        Tovik::GameSettings::reloadGameFonts();
        Quendal::SoundManager::getInstancePtr()->subtitlePlayed("vo_zorb_fail_cold_1", 3.0f);
        ASSERT_FALSE(layer()->getLastSubtitleText().empty());
        mFrames->run(2);
        Quendal::Widget_Label* label = layer()->getSubtitleLabel();
        // Faces differ in their own line height, so the height is compared after scaling: a font
        // of 10 at scale 2 and one of 20 at scale 1 both give 20.
        const float line = label->mFont->getLineHeight() * label->mTextScale;
        // The first language in the list is the measure for the others, and its own check passes
        // by itself.
        if (i == 0) englishLine = line;
        EXPECT_NEAR(line, englishLine, 0.5f) << "a line's height in points";
        float widest = 0.0f;
        // The label's text already carries its line breaks, so splitting at them gives the lines
        // as drawn. Trailing spaces are cut off before measuring, since they add width but no ink.
        std::istringstream lines(label->getText());
        for (std::string text; std::getline(lines, text);) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            widest = std::max(widest, label->mFont->measureString(text, label->mTextScale).X);
        }
        const float centre = label->getWorldPosition().X;
        // The line is taken as centred on the label. On a screen 320 points wide it has to lie
        // between 15.5 and 304.5, half a point of tolerance included.
        EXPECT_GE(centre - 0.5f * widest, 0.05f * width - 0.5f) << label->getText();
        EXPECT_LE(centre + 0.5f * widest, 0.95f * width + 0.5f) << label->getText();
        // Hides the line and runs some frames, so the next language does not start under this
        // one's subtitle.
        layer()->hideSubtitle();
        mFrames->run(10);
    }
    Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
}

TEST_F(NotificationLayerTest, NoSubtitleWhenSwitchedOffOrUnderANotice) {
    push(Tovik::ST_Game);
    Quendal::TextManager::mSubtitles[Quendal::ENGLISH_NTSC]["vo_test"] = {"Dig, recruit.", "Major Kessick"};
    const struct {
        const char* name;
        // Run after the reset and before the subtitle is played. The notice case steps one frame,
        // because a queued notice becomes current in a frame and not at once.
        std::function<void()> before;
        bool shown;
    } cases[] = {
        {.name = "plain", .before = [] {}, .shown = true},
        {.name = "switched off", .before = [] { Tovik::GameSettings::subtitlesOn = false; }, .shown = false},
        {.name = "notice showing", .before = [this] { achievement("First trench"); mFrames->step(); }, .shown = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the notice or subtitle of the case before. The kinds must then be registered
        // again, or the achievement of the last case would have no notice to show.
        layer()->resetToDefaults();
        Tovik::setUpNotificationsAndVoice();
        Tovik::GameSettings::subtitlesOn = true;
        c.before();
        Quendal::SoundManager::getInstancePtr()->subtitlePlayed("vo_test", 2.0f);
        EXPECT_EQ(layer()->getSubtitleLabel()->mVisible, c.shown);
        // A refused subtitle must not leave its clock running either, so visibility and remaining
        // time are checked together.
        EXPECT_EQ(layer()->getSubtitleRemaining() > 0.0f, c.shown);
    }
    Tovik::GameSettings::subtitlesOn = true;
}

TEST_F(NotificationLayerTest, VoiceOverPanelLeavesASecondAfterTheDownloadEnds) {
    push(Tovik::ST_Game);
    auto& texts = Quendal::TextManager::mDictionary[Quendal::ENGLISH_NTSC];
    // The %s is filled with LANGUAGE_NAME, which makes "Fetching English voices".
    texts["DOWNLOADING_VO"] = "Fetching %s voices";
    texts["LANGUAGE_NAME"] = "English";
    texts["DOWNLOADING_SUCCEEDED"] = "Done";
    texts["DOWNLOADING_FAILED"] = "Failed";
    const struct {
        const char* name;
        std::function<void()> end;
        const char* text;
    } cases[] = {
        {.name = "succeeded", .end = [this] { layer()->notifyVODownloadSucceeded(); }, .text = "Done"},
        {.name = "failed", .end = [this] { layer()->notifyVODownloadFailed(); }, .text = "Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer()->showVODownloadProgress();
        EXPECT_EQ(layer()->getVOLabel()->getText(), "Fetching English voices");
        // Two seconds without any progress report: the panel has no time limit while the download
        // is still running.
        mFrames->run(120);
        layer()->notifyVODownloadProgress(0.5f);
        mFrames->step();
        EXPECT_TRUE(layer()->isVOPanelVisible());
        EXPECT_FLOAT_EQ(layer()->getVOBar()->getValue(), 0.5f);
        c.end();
        EXPECT_EQ(layer()->getVOLabel()->getText(), c.text);
        // The panel's clock steps at most 0.05 s a frame.
        mFrames->run(58);
        EXPECT_TRUE(layer()->isVOPanelVisible());
        mFrames->run(4);
        EXPECT_FALSE(layer()->isVOPanelVisible());
    }
}

// The subtitle sits on the banner the shell reports and is drawn in its
// speaker's colour.
TEST_F(NotificationLayerTest, BannerLiftsTheSubtitleDrawnInTheSpeakersColour) {
    TestSupport::FakeShell shell;
    push(Tovik::ST_Game);
    // Eight Ws give a wide, dense line, so the pixel read at its middle falls on ink.
    Quendal::TextManager::mSubtitles[Quendal::ENGLISH_NTSC]["vo_ferrik"] = {"WWWWWWWW", "Ferrik"};
    // The banner's height comes straight off the text's position: 468 - 50 = 418.
    const struct {
        int banner;
        float textY;  // points: screen height - half the label - the banner
    } cases[] = {{.banner = 0, .textY = 468.0f}, {.banner = 50, .textY = 418.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.banner);
        Quendal::PropertyList reply;
        reply.setValueForKey("height", c.banner);
        // The answer is prepared before the subtitle plays. The layer already has the height when
        // subtitlePlayed returns, with no frame in between.
        shell.answer(Tovik::MID_RequestBannerHeight, Tovik::MID_NotifyBannerHeight, reply);
        Quendal::SoundManager::getInstancePtr()->subtitlePlayed("vo_ferrik", 2.0f);
        EXPECT_EQ(layer()->getBannerHeight(), c.banner);
        mFrames->run(30);
        const uint32_t ferrik = TestSupport::rgba(40, 98, 119, 255);
        const uint32_t got = mFrames->pixelAt(Vector2(160, c.textY));
        // Compares three colour channels within 3 steps each and leaves the alpha channel out.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(int((got >> (8 * channel)) & 0xff), int((ferrik >> (8 * channel)) & 0xff), 3) << channel;
        // Nothing of the text where the other placement would put it.
        const float other = c.banner == 0 ? 418.0f : 468.0f;
        // No component of the speaker's colour is below 40, so a value under 10 cannot be the
        // text.
        EXPECT_LT(int(mFrames->pixelAt(Vector2(160, other)) & 0xff), 10);
        layer()->hideSubtitle();
        mFrames->run(10);
    }
}

TEST_F(NotificationLayerTest, TouchesOnANoticeAreKeptFromTheScreens) {
    push(Tovik::ST_Game);
    achievement("First trench");
    // Lets the entrance finish, so the label's position read below is where the notice comes to
    // rest.
    mFrames->run(40);
    ASSERT_EQ(layer()->getCurrentKind(), "standard");
    Quendal::TouchFirstResponderParameters on;
    on.position = layer()->getCurrent()->getLabel()->getWorldPosition();
    // The layer answers through the screen manager's callback: consumed set to true keeps the
    // touch from the screens, false lets it through.
    ScreenManager::mTouchFirstResponderCallback->invoke(&on);
    EXPECT_TRUE(on.consumed);
    Quendal::TouchFirstResponderParameters off;
    off.position = Vector2(160, 400);
    ScreenManager::mTouchFirstResponderCallback->invoke(&off);
    EXPECT_FALSE(off.consumed);
    Quendal::TouchFirstResponderParameters up;
    // A release passes even when it lies on the notice, so a screen that saw the press also sees
    // its end.
    up.type = Quendal::TouchFirstResponderParameters::TOUCH_UP;
    up.position = on.position;
    ScreenManager::mTouchFirstResponderCallback->invoke(&up);
    EXPECT_FALSE(up.consumed);
}

// A notice names a file by its path cut in the middle, and a folder's name
// may be in any script: the cut falls between characters, never inside a
// UTF-8 sequence, and the notice keeps as many characters as it allows.
TEST(NoticePathTest, APathIsCutBetweenCharactersAndKeepsItsFileName) {
    // Lengths are counted in characters, not bytes. The helper gives an empty result for text that
    // is not valid UTF-8, which the first check in the loop relies on.
    const auto characters = [](const std::string& text) { return TestSupport::utf8Characters(text).size(); };
    // The cut paths are checked for 7 characters at the start and 12 at the end, whatever their
    // size in bytes: the starts take 7, 8 and 9 bytes. The last path has 18 characters in 30 bytes
    // and must come back whole, so a limit counted in bytes would show up here.
    const struct {
        const char* label;
        std::string path;
        std::string start;  // what the cut keeps of the path's start
        std::string end;    // and of its end
    } cases[] = {
        {.label = "ASCII", .path = "/home/developer/.local/share/tovik/Tovik/Levels/stars_and_switches.xml",
         .start = "/home/d", .end = "switches.xml"},
        {.label = "two bytes a letter", .path = "/home/разработчик/.local/share/tovik/Tovik/Levels/уровень.xml",
         .start = "/home/р", .end = "/уровень.xml"},
        {.label = "three bytes a letter", .path = "/home/开发者/文件夹/关卡/星星和开关和水和沙的关卡文件.xml",
         .start = "/home/开", .end = "水和沙的关卡文件.xml"},
        {.label = "short enough in characters, not in bytes", .path = "/home/开发者/关卡/水.xml",
         .start = "/home/开发者/关卡/水.xml", .end = "/home/开发者/关卡/水.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string named = Tovik::NotificationSingleton::pathForNotice(c.path);
        EXPECT_FALSE(TestSupport::utf8Characters(named).empty()) << "not UTF-8: " << named;
        // A long path uses the full allowance and a short one keeps its own length, so cutting
        // away too much fails as well.
        EXPECT_EQ(characters(named), std::min(characters(c.path), Tovik::NotificationSingleton::kNoticePathLength))
            << named;
        EXPECT_EQ(named.rfind(c.start, 0), 0u) << named;
        // The size is compared first, because the subtraction is unsigned and would wrap around
        // for a result shorter than the expected end.
        EXPECT_EQ(named.size() >= c.end.size() ? named.substr(named.size() - c.end.size()) : named, c.end) << named;
    }
}

}  // namespace
