/*
 * Tests one notice at a time, without the layer's queue: its course from entering through shown
 * and leaving to idle, the fitting of its text, and the download offer with its own inner states.
 * The tests build a notice from a small layout file, start it with goNotify and move it on by
 * calling update with chosen time steps, so durations can be measured. Broadcast messages reach
 * the notice within the call that sends them, though some effects wait for the next update. The
 * layer comes in for the flag that asks for the top menu to be rebuilt.
 */
#include "Data/GameMessages.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Flow/NotificationTestSupport.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Messaging/BroadcastManager.h"
#include "support/FakeShell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using Quendal::Vector2;
using Tovik::HDAssetsNotification;
using Tovik::Notification;

namespace {

// Other tests depend on these numbers: the label is looked up as id 7, and its height of 40 is how
// far the rising entrance moves.
const char* const kOneLabel =
    "<Widget type=\"WT_LABEL\" id=\"7\" pos=\"0.5 0 0 40\" size=\"0 0 200 40\" textNT=\"x\"/>";

// The offer and progress widgets the HD notice expects, without pictures.
const char* const kHDLayout =
    "<Widget type=\"WT_LABEL\" id=\"0\" pos=\"0.5 0 0 70\" size=\"0 0 300 120\" textNT=\"\"/>"
    "<Widget type=\"WT_LABEL\" id=\"2\" pos=\"0.5 0 0 30\" size=\"0 0 260 26\" textNT=\"\"/>"
    "<Widget type=\"WT_LABEL\" id=\"1\" pos=\"0.5 0 0 60\" size=\"0 0 260 30\" textNT=\"\"/>"
    "<Widget type=\"WT_PUSH_BUTTON\" id=\"3\" pos=\"0.5 0 0 100\" size=\"0 0 120 30\" textNT=\"D\" priority=\"1\"/>"
    "<Widget type=\"WT_PUSH_BUTTON\" id=\"4\" pos=\"0.5 0 280 30\" size=\"0 0 26 26\" textNT=\"x\" priority=\"1\"/>"
    "<Widget type=\"WT_PROGRESS_BAR\" id=\"5\" pos=\"0.5 0 0 96\" size=\"0 0 200 12\" visible=\"false\"/>"
    "<Widget type=\"WT_LABEL\" id=\"6\" pos=\"0.5 0 0 56\" size=\"0 0 260 30\" textNT=\"\" visible=\"false\"/>"
    "<Widget type=\"WT_LABEL\" id=\"7\" pos=\"0.5 0 0 116\" size=\"0 0 100 14\" textNT=\"...\" visible=\"false\"/>"
    "<Widget type=\"WT_GROUP\" id=\"10\" pos=\"0.5 0 0 70\" size=\"0 0 300 120\"/>";

// Hears, after the notice, whatever the notice did not consume.
class Later : public Quendal::MessageReceiver {
public:
    // Must be constructed after the notice under test, so that it stands behind it in the order of
    // delivery.
    Later() : MessageReceiver(Quendal::MC_GENERAL) {}
    bool messageRx(const Quendal::Message& message) override {
        ids.push_back(message.mID);
        // Returning false leaves the message unconsumed, so listening here does not change who
        // else hears it.
        return false;
    }
    bool heard(int id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    std::vector<int> ids;
};

// Without a key the message carries no property. The value goes in as a float, as the progress
// message needs.
void sendNotification(int id, const char* key = nullptr, float value = 0.0f) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    if (key != nullptr) message.mProperties.setValueForKey(key, value);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Drives notices by hand through update; the frame stepper is asked here just for its GL context.
class NoticeKindTest : public NotificationTest::NoticeBench {
protected:
    void SetUp() override {
        NoticeBench::SetUp();
        if (!mFrames->hasGL()) GTEST_SKIP() << "no GL context for the notice's fonts";
    }

    // Returns a raw pointer that the caller owns; the tests put it straight into a unique_ptr.
    HDAssetsNotification* makeHD() {
        HDAssetsNotification* hd = configured(new HDAssetsNotification(), layoutFile("hd", kHDLayout));
        // The layout holds several widgets, so the label has to be named by its id. It is set
        // before reloadWidgets, which builds the widgets again and looks the label up anew.
        hd->mLabelWidgetId = 1;
        hd->reloadWidgets();
        return hd;
    }

    // Entered and on screen.
    static void showUntilShown(Notification& notice, const std::string& text, float duration) {
        // A failed assertion in here returns from this helper alone, and the calling test runs on.
        // The helper returns void because ASSERT macros require it.
        notice.goNotify(text, duration);
        runWhile(notice, Notification::NS_ENTERING, 5.0f);
        ASSERT_EQ(notice.getState(), Notification::NS_SHOWN);
    }
};

TEST_F(NoticeKindTest, ShowsForItsDurationOverTheClockSpeed) {
    std::unique_ptr<Notification> notice(configured(new Notification(), layoutFile("one", kOneLabel)));
    // The shown time is the duration divided by the speed: 3 s at speed 2 last 1.5 s. A duration
    // of 0 leaves at once.
    const struct {
        float duration, speed, shown;
    } cases[] = {{.duration = 3.0f, .speed = 2.0f, .shown = 1.5f},
                 {.duration = 3.0f, .speed = 1.0f, .shown = 3.0f},
                 {.duration = 0.0f, .speed = 2.0f, .shown = 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " s at " + std::to_string(c.speed));
        notice->mClockSpeed = c.speed;
        notice->goNotify("Well dug", c.duration);
        EXPECT_EQ(notice->getState(), Notification::NS_ENTERING);
        // The entrance is one second long on the notice's clock, so it takes 0.5 s at speed 2 and
        // 1 s at speed 1. runWhile returns the time it has used.
        EXPECT_NEAR(runWhile(*notice, Notification::NS_ENTERING, 5.0f), 1.0f / c.speed, 0.02f);
        EXPECT_NEAR(runWhile(*notice, Notification::NS_SHOWN, 10.0f), c.shown, 0.02f);
        EXPECT_EQ(notice->getState(), Notification::NS_LEAVING);
        // Runs the exit to its end, which also brings the notice back to idle for the next case.
        runWhile(*notice, Notification::NS_LEAVING, 5.0f);
        EXPECT_EQ(notice->getState(), Notification::NS_IDLE);
    }
}

TEST_F(NoticeKindTest, WithoutAnExitTheEntrancePlaysBackwards) {
    std::unique_ptr<Notification> notice(configured(new Notification(), layoutFile("one", kOneLabel)));
    // With a duration of 0, the single update below is enough to start the exit.
    showUntilShown(*notice, "Well dug", 0.0f);
    notice->update(0.01f);
    ASSERT_EQ(notice->getState(), Notification::NS_LEAVING);
    // The clock starts at the entrance's full length and runs down to 0, which is what plays it
    // backwards.
    EXPECT_FLOAT_EQ(notice->getStateClock(), 1.0f);
    std::vector<float> scales;
    // Each update moves the clock by 0.05 * 2 = 0.1, so ten steps cover its length of 1 and
    // rounding may add one. The bound of 200 ends the loop if the notice never becomes idle.
    while (notice->getState() == Notification::NS_LEAVING && scales.size() < 200) {
        notice->update(0.05f);
        scales.push_back(notice->getLabel()->getLocalScale().X);
    }
    // Half a second at speed 2, shrinking all the way.
    EXPECT_NEAR(scales.size(), 11u, 1u);
    // The scale is set before the clock moves on, so the first value is still the full size.
    EXPECT_NEAR(scales.front(), 1.0f, 0.01f);
    // The last value is left out here, because it belongs to the update that ends the exit.
    for (size_t i = 1; i + 1 < scales.size(); ++i) EXPECT_LT(scales[i], scales[i - 1]);
    EXPECT_LT(scales[scales.size() - 2], 0.11f);

    // With an exit of its own, the exit runs forwards instead.
    notice->mOutBehavior.mScaleX = NotificationTest::ramp(0.5f);
    notice->mOutBehavior.mScaleY = NotificationTest::ramp(0.5f);
    // The length is worked out from the curves, so this has to follow their assignment.
    notice->mOutBehavior.calcTransitionLength();
    showUntilShown(*notice, "Again", 0.0f);
    notice->update(0.01f);
    // An exit of its own starts at 0 and counts up, unlike the reversed entrance, which starts at
    // 1.
    EXPECT_FLOAT_EQ(notice->getStateClock(), 0.0f);
    notice->update(0.1f);
    notice->update(0.1f);
    // Two updates of 0.1 s at speed 2 move the clock by 0.2 each, and the second sets the scale
    // for clock 0.2. On a ramp of 0.5 that is 0.2 / 0.5 = 0.4.
    EXPECT_NEAR(notice->getLabel()->getLocalScale().X, 0.4f, 0.01f);
}

// Shown, a notice stays where its entrance left it: where it entered without
// a position curve, a height up after an entrance that rises by its height.
TEST_F(NoticeKindTest, StaysWhereItsEntranceEnded) {
    std::unique_ptr<Notification> notice(configured(new Notification(), layoutFile("one", kOneLabel)));
    // With no position curve, the start position is also the resting place.
    notice->mInBehavior.mStartPosition = Vector2(0.0f, 30.0f);
    showUntilShown(*notice, "Well dug", 3.0f);
    notice->update(0.1f);
    EXPECT_EQ(notice->getWidgetManager().getRoot()->getLocalPosition(), Vector2(0.0f, 30.0f));

    // The curve's value is a fraction of the notice's height, so the final -1 means 40 points up.
    // The SharedPtr below takes the curve over, so it must not be deleted here.
    Quendal::LinearCurve* rise = new Quendal::LinearCurve();
    rise->addCurveKey(Quendal::CurveKey(0.0f, 0.0f));
    rise->addCurveKey(Quendal::CurveKey(1.0f, -1.0f));
    notice->mInBehavior.mPositionY = Quendal::SharedPtr<Quendal::Curve>(rise);
    showUntilShown(*notice, "Well dug", 3.0f);
    notice->update(0.1f);
    // The start at 30 less the height of 40 gives -10; without the exact resting place the notice
    // would jump when its entrance ends.
    EXPECT_NEAR(notice->getWidgetManager().getRoot()->getLocalPosition().Y, 30.0f - 40.0f, 0.01f);
}

TEST_F(NoticeKindTest, FindsItsLabelByLayoutOrId) {
    const std::string two = std::string(kOneLabel) +
                            "<Widget type=\"WT_LABEL\" id=\"1\" pos=\"0.5 0 0 90\" size=\"0 0 200 40\" textNT=\"y\"/>";
    // A label that is the layout's single widget is taken whatever id is asked for. Among several
    // widgets the id decides, and with no id there is no label. A single widget that is not a
    // label does not count.
    const struct {
        const char* name;
        std::string body;
        int labelId;
        int found;  // -1: no label
    } cases[] = {
        {.name = "one widget, no id", .body = kOneLabel, .labelId = -1, .found = 7},
        {.name = "one widget, another id", .body = kOneLabel, .labelId = 3, .found = 7},
        {.name = "two widgets, id", .body = two, .labelId = 1, .found = 1},
        {.name = "two widgets, no id", .body = two, .labelId = -1, .found = -1},
        {.name = "one group only", .body = "<Widget type=\"WT_GROUP\" id=\"4\" size=\"0 0 10 10\"/>", .labelId = -1,
         .found = -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Notification notice;
        // The path and the id have to be set before prepare, which builds the widgets and looks
        // for the label.
        notice.mLayoutPath = layoutFile(c.name, c.body);
        notice.mLabelWidgetId = c.labelId;
        notice.prepare();
        ASSERT_TRUE(notice.isBuilt());
        if (c.found < 0) {
            EXPECT_EQ(notice.getLabel(), nullptr);
            // A notice without a label refuses to start and stays idle, so it cannot block others
            // with nothing to show.
            notice.goNotify("nothing to show it on", 3.0f);
            EXPECT_EQ(notice.getState(), Notification::NS_IDLE);
        } else {
            ASSERT_NE(notice.getLabel(), nullptr);
            EXPECT_EQ(notice.getLabel()->getWidgetNameAsInt(), c.found);
            notice.goNotify("Well dug", 3.0f);
            EXPECT_EQ(notice.getLabel()->getText(), "Well dug");
            EXPECT_EQ(notice.getState(), Notification::NS_ENTERING);
        }
    }
}

TEST_F(NoticeKindTest, FitsTheTextAtTheScreenLineHeight) {
    std::unique_ptr<Notification> notice(configured(new Notification(), layoutFile("one", kOneLabel)));
    notice->goNotify("WW", 3.0f);
    // A screen under 384 points fits 21 points a line (the font has 10), times 0.8.
    EXPECT_FLOAT_EQ(notice->getLabel()->mTextScale, 2.1f * 0.8f);
    Quendal::TextManager::mCurrentLanguage = Quendal::JAPANESE;
    notice->goNotify("WW", 3.0f);
    // Japanese takes a factor of 0.5 in place of 0.8, which gives 1.05. The language is read at
    // goNotify, so the widgets need no reload.
    EXPECT_FLOAT_EQ(notice->getLabel()->mTextScale, 2.1f * 0.5f);
    Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    // Without a font the text goes on unfitted, and the notice still shows.
    Quendal::FontManager::getInstancePtr()->removeAllFonts();
    // The label keeps the font it was built with, so the widgets are loaded again for the missing
    // font to show.
    notice->reloadWidgets();
    ASSERT_EQ(notice->getLabel()->mFont, nullptr);
    notice->goNotify("WW", 3.0f);
    EXPECT_EQ(notice->getLabel()->getText(), "WW");
    EXPECT_EQ(notice->getState(), Notification::NS_ENTERING);
}

// The label's box is the truth: a word too long for a line (a file's full
// path, as a failed save names it) stays inside it, broken across lines
// rather than shrunk to a sliver: no text is drawn below half the notice's
// scale (21 points a line, times 0.8, with a font of 10).
TEST_F(NoticeKindTest, ALongUnbrokenWordStaysInsideTheBox) {
    std::unique_ptr<Notification> notice(configured(new Notification(), layoutFile("one", kOneLabel)));
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"a short text", "Saved"},
        {"words that wrap", "Level not saved: the folder could not be written at all today"},
        {"a path", "Groups not saved: could not write or remove "
                   "/home/developer/.local/share/tovik/Tovik/Levels/stars_and_switches.editordata"},
        // The fixture font draws only W and the space: thirty Ws are a path
        // three times as wide as the box at the notice's scale.
        {"a word three lines long", "WWW WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notice->goNotify(c.text, 3.0f);
        Quendal::Widget_Label* label = notice->getLabel();
        ASSERT_NE(label->mFont, nullptr);
        // The box at the notice's base scale of 1, where it stands once entered.
        const Vector2 size = label->mBaseSize;
        const Vector2 usable(size.X - (label->mPaddingL + label->mPaddingR),
                             size.Y - (label->mPaddingT + label->mPaddingB));
        // Measures the label's text as it stands after fitting, line breaks included, so the
        // height covers all its lines.
        const Vector2 drawn = label->mFont->measureString(label->getText(), label->mTextScale);
        EXPECT_LE(drawn.X, usable.X + 1e-3f) << label->getText();
        EXPECT_LE(drawn.Y, usable.Y + 1e-3f) << label->getText();
        // The lower bound is 0.5 * 1.68 = 0.84; a text that would need less has to be broken into
        // more lines.
        EXPECT_GE(label->mTextScale, 0.5f * 2.1f * 0.8f);
    }
}

// A duration of -1 means no time limit. Three ways out are tried in turn on the same notice, which
// is idle again after each.
TEST_F(NoticeKindTest, HDNoticeStaysUntilClosedAdvancedOrSentOut) {
    std::unique_ptr<HDAssetsNotification> hd(makeHD());
    const struct {
        const char* name;
        std::function<void()> dismiss;
    } cases[] = {
        {.name = "close button",
         .dismiss = [&] {
             Quendal::Widget* close = hd->getWidgetManager().getWidget(4);
             hd->touchDown(1, close->getWorldPosition());
             // An update between press and release lets the button see the press on its own.
             hd->update(0.01f);
             hd->touchUp(1, close->getWorldPosition());
         }},
        {.name = "message 1154", .dismiss = [] { sendNotification(Tovik::MID_AdvanceNotification); }},
        {.name = "pre-empted", .dismiss = [&] { hd->leaveNow(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showUntilShown(*hd, "Sharper pictures", -1.0f);
        // runWhile uses up its whole limit of 10 s, which shows that the notice does not leave by
        // itself.
        EXPECT_NEAR(runWhile(*hd, Notification::NS_SHOWN, 10.0f), 10.0f, 0.02f);
        c.dismiss();
        // A dismissal may take effect in the next update and not at once, so a short time is
        // allowed for it.
        runWhile(*hd, Notification::NS_SHOWN, 0.1f);
        EXPECT_EQ(hd->getState(), Notification::NS_LEAVING);
        runWhile(*hd, Notification::NS_LEAVING, 5.0f);
        EXPECT_EQ(hd->getState(), Notification::NS_IDLE);
    }
}

TEST_F(NoticeKindTest, HDNoticeFollowsTheDownload) {
    TestSupport::FakeShell shell;
    std::unique_ptr<HDAssetsNotification> hd(makeHD());
    // Created after the notice, so whatever it has not heard was consumed by the notice.
    Later later;
    showUntilShown(*hd, "Sharper pictures", -1.0f);
    EXPECT_FALSE(hd->getGroup()->mVisible == false);

    // The download button asks the shell to confirm.
    Quendal::Widget* download = hd->getWidgetManager().getWidget(3);
    hd->touchDown(1, download->getWorldPosition());
    hd->update(0.01f);
    hd->touchUp(1, download->getWorldPosition());
    hd->update(0.01f);
    // The button alone starts nothing: it sends a request to the shell, and the download state
    // begins with the accepting answer below.
    EXPECT_EQ(shell.count(Tovik::MID_ShowDownloadAlert), 1);

    sendNotification(Tovik::MID_DownloadAlertAccepted);
    EXPECT_FALSE(later.heard(Tovik::MID_DownloadAlertAccepted));
    EXPECT_EQ(hd->getHDState(), HDAssetsNotification::HD_HIDING_OFFER);
    // Covers 1.2 s, enough for the offer to be hidden and the progress widgets to take its place.
    for (int i = 0; i < 120; ++i) hd->update(0.01f);
    EXPECT_EQ(hd->getHDState(), HDAssetsNotification::HD_DOWNLOADING);
    EXPECT_FALSE(hd->getWidgetManager().getWidget(3)->mVisible);
    EXPECT_TRUE(hd->getWidgetManager().getWidget(6)->mVisible);

    // The player cannot wave the download away.
    sendNotification(Tovik::MID_AdvanceNotification);
    // The message is consumed but has no effect while the download runs, so it is not passed on to
    // other receivers either.
    EXPECT_FALSE(later.heard(Tovik::MID_AdvanceNotification));
    hd->update(0.01f);
    EXPECT_EQ(hd->getState(), Notification::NS_SHOWN);

    sendNotification(Tovik::MID_NotifyDownloadProgress, "downloadProgress", 0.4f);
    EXPECT_FALSE(later.heard(Tovik::MID_NotifyDownloadProgress));
    EXPECT_FLOAT_EQ(hd->getDownloadProgress(), 0.4f);
    auto* bar = static_cast<Quendal::Widget_ProgressBar*>(hd->getWidgetManager().getWidget(5));
    ASSERT_EQ(bar->mWidgetType, unsigned(Quendal::WT_PROGRESS_BAR));
    // The bar has the new value as soon as the message is sent, with no update in between.
    EXPECT_FLOAT_EQ(bar->getValue(), 0.4f);
    EXPECT_TRUE(bar->mVisible);

    ASSERT_FALSE(layer()->mReloadTopScreen);
    sendNotification(Tovik::MID_NotifyDownloadFinished);
    // Unlike the messages before it, the finished message is passed on, so others can react to it
    // too.
    EXPECT_TRUE(later.heard(Tovik::MID_NotifyDownloadFinished));
    EXPECT_TRUE(layer()->mReloadTopScreen);
    // The layer's flag is set while the message is handled, but the notice itself is dismissed in
    // its next update.
    hd->update(0.01f);
    EXPECT_EQ(hd->getHDState(), HDAssetsNotification::HD_DISMISSED);
    EXPECT_EQ(hd->getState(), Notification::NS_LEAVING);

    // The next showing offers the download again.
    runWhile(*hd, Notification::NS_LEAVING, 5.0f);
    // Builds the notice afresh; the inner state, the download button and the progress must all be
    // back at their beginnings and not keep what the last download left.
    hd->cleanup();
    hd->prepare();
    hd->goNotify("Sharper pictures", -1.0f);
    EXPECT_EQ(hd->getHDState(), HDAssetsNotification::HD_OFFER);
    EXPECT_TRUE(hd->getWidgetManager().getWidget(3)->mVisible);
    EXPECT_FLOAT_EQ(hd->getDownloadProgress(), 0.0f);
}

// The end of a download leaves the downloading state whatever it brought;
// the menu under it is built again only when something arrived (or the
// sender does not say), so a request whose archives all failed does not
// swallow the player's touches on a menu built afresh for nothing.
TEST_F(NoticeKindTest, HDNoticeReloadsTheMenuOnlyForNewContent) {
    // The value -1 stands for a message without the property, which counts as new content. That
    // differs from a property of 0, which says that nothing arrived.
    struct Case {
        const char* label;
        int newContent;  // -1: the message does not say
        bool reloads;
    } cases[] = {
        {.label = "something arrived", .newContent = 1, .reloads = true},
        {.label = "nothing arrived", .newContent = 0, .reloads = false},
        {.label = "not said", .newContent = -1, .reloads = true},
    };
    for (const Case& c : cases) {
        // Shell and notice are made new for each case, since the one before ends dismissed. The
        // notice is declared last and so is destroyed first.
        TestSupport::FakeShell shell;
        std::unique_ptr<HDAssetsNotification> hd(makeHD());
        showUntilShown(*hd, "Sharper pictures", -1.0f);
        sendNotification(Tovik::MID_DownloadAlertAccepted);
        for (int i = 0; i < 120; ++i) hd->update(0.01f);
        ASSERT_EQ(hd->getHDState(), HDAssetsNotification::HD_DOWNLOADING) << c.label;
        // The flag belongs to the shared layer, so it is cleared right before the message;
        // whatever it holds afterwards comes from this case.
        layer()->mReloadTopScreen = false;
        Quendal::Message finished(Quendal::MC_GENERAL, Tovik::MID_NotifyDownloadFinished);
        if (c.newContent >= 0) finished.mProperties.setValueForKey("newContent", Quendal::Property(c.newContent));
        Quendal::BroadcastManager::getInstancePtr()->messageTx(finished);
        // With newContent at 0 the flag stays false, yet the checks below still expect the notice
        // to be dismissed and to leave.
        EXPECT_EQ(layer()->mReloadTopScreen, c.reloads) << c.label;
        hd->update(0.01f);
        EXPECT_EQ(hd->getHDState(), HDAssetsNotification::HD_DISMISSED) << c.label;
        EXPECT_EQ(hd->getState(), Notification::NS_LEAVING) << c.label;
        layer()->mReloadTopScreen = false;
    }
}

}  // namespace
