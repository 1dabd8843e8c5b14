/*
 * Drives a zoom screen and the scrolling list it opens through the screen stack, frame by frame
 * with chosen frame lengths, and compares positions, colours, switches and stack contents with
 * worked-out values. The fixture registers loaders first, then a test pushes a covered screen or
 * an opener with a button, then the zoom, which queues the list named in its properties. A back
 * key sends the same chain backwards. The list tests push the list directly, so that it runs
 * without a zoom beneath it. Because the stack and the loaders are shared, a test with several
 * stack cases empties the stack before each one.
 */
#include "Screens/Screen_ScrollGroup.h"

#include "Flow/ScreenSettings.h"
#include "Flow/Screen_Game_TovikStory.h"
#include "Flow/Screen_Popup.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Screens/ScreenLoader.h"
#include "support/StubScreenLoader.h"
#include "MenuScreenTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using Quendal::Color;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Quendal::Widget;
using TestSupport::FrameStepper;
using Tovik::Screen_ScrollGroup;

namespace {

// The screens that lie under a zoom opened from a level: both keep still, so
// only their drawing switches are looked at.
class QuietPopup : public Tovik::Screen_Popup {
public:
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
};

// The play screen shows that it is covered through mIsDrawPause, where the popup has mDrawEnabled
// and mUpdateEnabled, so the tests read different members on the two. Both switches belong to the
// base classes and work although the overrides do nothing.
class QuietPlay : public Tovik::Screen_Game_TovikStory {
public:
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
};

// A list with a layout of its own: tab 0 one line of three, tab 1
// `longLines` lines, every item a copy of 2000, as the gallery places them.
class TestList : public Screen_ScrollGroup {
public:
    explicit TestList(int longLines) : Screen_ScrollGroup(Tovik::ST_Collectibles), mLongLines(longLines) {}
    // The base enters first, then the layout is requested. Everything that needs widgets waits in
    // _loaded, which the load reports back to.
    void enter() override {
        Screen_ScrollGroup::enter();
        Quendal::WidgetHelper::loadWidgetsXML("/Tovik/Data/SN_Collectibles.xml", mWidgetMgr,
                                              Quendal::makeCallback(this, &TestList::_loaded));
    }
    // Builds the tabs in a fixed order: _setupWidgets fills in the step between lines, the copies
    // are placed with that step, and _finalizeWidgets gets the finished map of item to tab.
    // _readyTransition comes last, when all the items exist.
    void _loaded(void*) {
        mTabCount = 2;
        mTabNames = {"AGENTS", "ZORBOTRONS"};
        Vector2 step;
        _setupWidgets(mTabCount, step);
        // Kept so that a test can work out the expected group heights from the same step.
        mStep = step;
        std::map<Widget*, int> tabs;
        auto* item = dynamic_cast<Quendal::Widget_PushButton*>(mWidgetMgr->getWidget(2000));
        int id = 20001;
        for (int tab = 0; tab < 2; ++tab) {
            const int lines = tab == 0 ? 1 : mLongLines;
            for (int line = 0; line < lines; ++line) {
                tabs[Tovik::ScreenSettings::copyAndFormatButton(item, id++, line, step, "", "", "", false, false)] = tab;
            }
        }
        _finalizeWidgets(mTabCount, tabs);
        _updateTabs();
        _readyTransition();
    }
    Vector2 mStep;
    int mLongLines;
};

// Answers the request for the list with one of two variants. Both fields are read at the moment
// the screen is built, so a test has to set them before the list is created, in practice before
// its first push.
struct ListLoader {
    int longLines = 3;
    bool plain = false;  // the base alone, no layout
    // Names other than these three leave the request untouched, so another loader can answer them.
    void build(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == Tovik::ST_Collectibles) {
            request->screen = plain ? new Screen_ScrollGroup(Tovik::ST_Collectibles) : new TestList(longLines);
        }
        if (request->name == Tovik::ST_Popup) request->screen = new QuietPopup();
        if (request->name == Tovik::ST_Game) request->screen = new QuietPlay();
    }
};

class ScrollGroupTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The tests look at state and not at pixels, so the frames run without drawing.
        mFrames.setDrawing(false);
        Tovik::GameSettings::currentStoryline = 1000;
        // For ST_Collectibles the answer of mLists has to win over that of the real loader: the
        // scrolling test casts the list to TestList and reads mStep from it.
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLists, &ListLoader::build), 45);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }

    // The opener with "Finds" where world select has it.
    void openOpener() {
        // The opener has to be on the stack before its widgets can be reached, hence the frame
        // between the push and the lookup.
        push(MenuScreenTest::kOpener);
        mFrames.step();
        auto* opener = TestSupport::StubScreenLoader::stacked(MenuScreenTest::kOpener);
        ASSERT_NE(opener, nullptr);
        auto* finds = new Quendal::Widget_PushButton(kFinds, kFindsAt, Vector2(72, 36));
        finds->mCaption = "Finds";
        opener->widgets()->addWidget(finds, 1);
    }

    // CurrentScreen and WidgetPressed work as a pair: the first names the stacked screen, the
    // second the widget on it that the zoom grows out of. If either is missing or cannot be found,
    // the zoom starts from the centre.
    PropertyList zoomProps(int next, bool pressed = true) {
        PropertyList list = MenuScreenTest::props({{"NextScreen", next}, {"BackgroundColor", Color(0, 95, 99, 255)}});
        if (pressed) {
            list.setValueForKey("CurrentScreen", int(MenuScreenTest::kOpener));
            list.setValueForKey("WidgetPressed", kFinds);
        }
        return list;
    }

    // Null when the zoom is not on the stack, which the tests use to see whether it is there.
    static Screen_ScrollGroup* zoom() {
        return dynamic_cast<Screen_ScrollGroup*>(ScreenManager::getScreenWithName(Tovik::ST_ScrollGroup));
    }
    // Also null when a stub stands in for the list, because the cast then fails.
    static Screen_ScrollGroup* list() {
        return dynamic_cast<Screen_ScrollGroup*>(ScreenManager::getScreenWithName(Tovik::ST_Collectibles));
    }
    // A missing widget gives a place far off the screen, so the comparison fails with a readable
    // message instead of dereferencing null.
    static Vector2 at(Screen_ScrollGroup* s, int id) {
        Widget* w = s->widget(id);
        return w != nullptr ? w->getLocalPosition() : Vector2(-9999, -9999);
    }
    // Needs openOpener to have run, since the stacked opener is dereferenced without a check.
    Widget* finds() {
        return TestSupport::StubScreenLoader::stacked(MenuScreenTest::kOpener)->widgets()->getWidget(kFinds);
    }

    static const int kFinds = 210;
    const Vector2 kFindsAt = Vector2(48, 440);
    Tovik::ScreenLoader mLoader;
    ListLoader mLists;
    // Stands in for the screens reached by leaving the zoom, such as world select when nothing
    // lies beneath it.
    TestSupport::StubScreenLoader mLater{{Tovik::ST_WorldSelect, Tovik::ST_MenuBackground, Tovik::ST_Hub}};
};

// The tolerance absorbs float rounding in sums such as 251 - 236.4; the text in `what` tells apart
// several checks made in one test.
void expectNear(const Vector2& got, const Vector2& want, const char* what) {
    EXPECT_NEAR(got.X, want.X, 0.01f) << what;
    EXPECT_NEAR(got.Y, want.Y, 0.01f) << what;
}

// The frame that hands over to the list is the first that starts with at
// most 0.125 s left, however long it is: also when it ends at or past zero
// (the shell caps frames at 1/15 s, and such a frame ending past zero would
// otherwise leave the zoom open with no list).
TEST_F(ScrollGroupTest, TheZoomHandsOverOnTheFirstFrameStartingInItsLastEighthOfASecond) {
    struct Case {
        const char* name;
        float first;  // the first frame's length, the one that builds the zoom
        float rest;
        int handOver;  // the frame, counted from the zoom's first
    };
    // The numbers fit a zoom of 0.5 s. At 1/60 s, frame 23 starts with 0.133 s left and frame 24
    // with 0.117 s, so 24 hands over. At 0.125 s, frame 4 starts with exactly 0.125 s and ends on
    // zero. In the last case frame 7 starts with about 0.063 s and ends just past zero.
    const Case cases[] = {
        {.name = "1/60 s", .first = 1.0f / 60.0f, .rest = 1.0f / 60.0f, .handOver = 24},
        {.name = "1/30 s", .first = 1.0f / 30.0f, .rest = 1.0f / 30.0f, .handOver = 13},
        {.name = "1/15 s", .first = 1.0f / 15.0f, .rest = 1.0f / 15.0f, .handOver = 7},
        {.name = "landing on 0.125", .first = 0.0625f, .rest = 0.0625f, .handOver = 7},
        {.name = "landing on 0", .first = 0.125f, .rest = 0.125f, .handOver = 4},
        {.name = "1/15 s ending past 0", .first = 0.1033f, .rest = 1.0f / 15.0f, .handOver = 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty stack, because the stack ids are compared exactly and a list
        // left from the case before would count as a hand-over.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        openOpener();
        push(Tovik::ST_ScrollGroup, MenuScreenTest::props({{"NextScreen", int(Tovik::ST_Collectibles)}, {"BonusLevelType", 1}}));
        // Stays 0 if no hand-over comes within 40 frames, which matches no case and so fails the
        // comparison.
        int handOver = 0;
        for (int frame = 1; frame <= 40 && handOver == 0; ++frame) {
            mFrames.step(frame == 1 ? c.first : c.rest);
            // The hand-over frame merely queues the list; the extra frame after the loop puts it
            // on the stack, where list() can find it.
            if (ScreenManager::isScreenInQueue(Tovik::ST_Collectibles)) handOver = frame;
        }
        EXPECT_EQ(handOver, c.handOver);
        mFrames.step(c.rest);
        ASSERT_NE(list(), nullptr);
        EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{MenuScreenTest::kOpener, Tovik::ST_ScrollGroup,
                                                                    Tovik::ST_Collectibles}));
    }
}

TEST_F(ScrollGroupTest, TheHandOverPushesTheNextScreenWithTheTabAndSwitchesOffTheScreensItCovers) {
    // The stub keeps the properties the next screen was pushed with, so the tab value can be read
    // back from its record.
    TestSupport::StubScreenLoader lists({Tovik::ST_Collectibles});
    push(Tovik::ST_Game);
    mFrames.step();
    push(Tovik::ST_Popup);
    mFrames.step();
    push(Tovik::ST_ScrollGroup, MenuScreenTest::props({{"NextScreen", int(Tovik::ST_Collectibles)}, {"BonusLevelType", 1}}));
    mFrames.run(25);
    ASSERT_EQ(lists.records(Tovik::ST_Collectibles).size(), 1u);
    const Quendal::Property* tab = lists.records(Tovik::ST_Collectibles)[0]->properties.getValueForKey("CurrentTabValue");
    ASSERT_NE(tab, nullptr);
    // The zoom's BonusLevelType of 1 reaches the list under the key CurrentTabValue.
    EXPECT_EQ(tab->asInt(), 1);
    auto* popup = dynamic_cast<QuietPopup*>(ScreenManager::getScreenWithName(Tovik::ST_Popup));
    auto* play = dynamic_cast<QuietPlay*>(ScreenManager::getScreenWithName(Tovik::ST_Game));
    ASSERT_TRUE(popup != nullptr && play != nullptr);
    EXPECT_FALSE(popup->mDrawEnabled);
    EXPECT_FALSE(popup->mUpdateEnabled);
    EXPECT_TRUE(play->mIsDrawPause);
}

TEST_F(ScrollGroupTest, ClosingTheListSwitchesTheCoveredScreensBackOnAndBothClose) {
    // The base class alone is enough here, since the test is about the overlay and the closing and
    // not about items.
    mLists.plain = true;
    push(Tovik::ST_Game);
    mFrames.step();
    push(Tovik::ST_Popup);
    mFrames.step();
    push(Tovik::ST_ScrollGroup, MenuScreenTest::props({{"NextScreen", int(Tovik::ST_Collectibles)}}));
    mFrames.run(26);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->overlayWidgets().size(), 10u) << "10..12, 16, 18, 20..22, 25, 26: all but the panel";
    // One back key is enough for both: with the zoom beneath it the list takes the zoom along,
    // whereas a list opened alone closes just itself.
    backKey();
    mFrames.run(60);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{Tovik::ST_Game, Tovik::ST_Popup}));
    auto* popup = dynamic_cast<QuietPopup*>(ScreenManager::getScreenWithName(Tovik::ST_Popup));
    auto* play = dynamic_cast<QuietPlay*>(ScreenManager::getScreenWithName(Tovik::ST_Game));
    EXPECT_TRUE(popup->mDrawEnabled);
    EXPECT_TRUE(popup->mUpdateEnabled);
    EXPECT_FALSE(play->mIsDrawPause);
}

// Built on the pressed button, fanned out to the layout's columns on the
// button's row at 0.125 s, split to the edges at 0.375 s; backwards on the
// way out, the button shown again at the end. The list it names (514) is
// never built: the zoom waits for the back key.
const int kScrollNeverBuilt = 514;

TEST_F(ScrollGroupTest, ThePiecesStartOnTheButtonFanOutSplitAndCloseInReverse) {
    openOpener();
    {
        // Built by hand and not through the stack, so that the state right after enter() can be
        // checked before any frame has moved the pieces.
        Screen_ScrollGroup built(Tovik::ST_ScrollGroup);
        built.loadPropertyList(zoomProps(kScrollNeverBuilt));
        built.enter();
        EXPECT_FALSE(finds()->mVisible);
        expectNear(at(&built, 10), kFindsAt, "the lower half on the button");
        EXPECT_NEAR(at(&built, 21).X, kFindsAt.X, 0.01f);
        // Piece 21 lies 11 below piece 10 in the layout (251 against 240) and keeps that distance
        // on the button's row: 440 + 11 = 451.
        EXPECT_NEAR(at(&built, 21).Y, 251.0f + (440.0f - 240.0f), 0.01f) << "its row kept relative to 10";
        expectNear(built.lowerOrigin(), Vector2(160, 440), "split from the button's row");
        auto* lower = dynamic_cast<Quendal::Widget_Label*>(built.widget(10));
        EXPECT_EQ(lower->getText(), "Finds");
        EXPECT_EQ(lower->mBaseSize.X, 72.0f);
        // Leaving gives the button back even though no closing movement ran. The pushed zoom below
        // relies on this to start from a visible button.
        built.exit();
        EXPECT_TRUE(finds()->mVisible);
    }
    push(Tovik::ST_ScrollGroup, zoomProps(kScrollNeverBuilt));
    // This one frame both builds the zoom and moves it on by 0.125 s, to the end of the fan-out.
    mFrames.step(0.125f);
    Screen_ScrollGroup* z = zoom();
    ASSERT_NE(z, nullptr);
    expectNear(at(z, 10), Vector2(160, 440), "columns, on the button's row");
    expectNear(at(z, 21), Vector2(160, 451), "columns, on the button's row");
    EXPECT_EQ(z->widget(30)->mBaseSize.Y, 0.0f) << "the panel has no height yet";
    mFrames.step(0.25f);
    // The lower half moves down by 228 from its layout row: 240 + 228 = 468. The button's row
    // decides where the movement starts, not where it ends.
    expectNear(at(z, 10), Vector2(160, 468), "at the bottom edge");
    expectNear(at(z, 21), Vector2(160, 251.0f - 236.4f), "at the top edge, 0.4925 of the height up");
    // The panel fills the gap between the two edges: 29.6 at the top and 450 at the bottom give a
    // height of 420.4 and a centre at 239.8.
    const float top = 266.0f - 236.4f;  // 26 after the split
    const float bottom = 222.0f + 228.0f;  // 16 after the split
    expectNear(z->widget(30)->mBaseSize, Vector2(320, bottom - top), "the panel between the pieces");
    expectNear(at(z, 30), Vector2(160, 0.5f * (top + bottom)), "the panel between the pieces");
    // These frames run well past the half second, yet the zoom stays, because the screen it queued
    // has no loader that builds it.
    mFrames.run(3, 0.125f);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{MenuScreenTest::kOpener, Tovik::ST_ScrollGroup}));

    backKey();
    // The way out mirrors the way in, so its first 0.125 s belongs to the list's fade and the
    // pieces stand still.
    mFrames.step(0.125f);
    expectNear(at(z, 10), Vector2(160, 468), "the list's fade first");
    mFrames.step(0.25f);
    expectNear(at(z, 10), Vector2(160, 440), "back on the button's row");
    // The button stays hidden while the pieces are still on their way; otherwise it would show
    // twice.
    EXPECT_FALSE(finds()->mVisible);
    mFrames.step(0.125f);
    expectNear(at(z, 10), kFindsAt, "back on the button");
    expectNear(at(z, 21), Vector2(48, 451), "back on the button");
    // The pieces are home, and one more frame takes the zoom off the stack. After this, z must not
    // be used.
    mFrames.step();
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{MenuScreenTest::kOpener}));
    EXPECT_TRUE(finds()->mVisible);
}

TEST_F(ScrollGroupTest, WithoutAPressedButtonThePiecesSplitFromTheCentre) {
    struct Case {
        const char* name;
        PropertyList properties;
    };
    openOpener();
    // Each case breaks the search for the button at a different step: no pair given, a screen that
    // is not on the stack, and a stacked screen without that widget. All three must end in the
    // same start from the centre.
    const Case cases[] = {
        {.name = "no pair", .properties = MenuScreenTest::props({{"NextScreen", 500}})},
        {.name = "screen not stacked", .properties = MenuScreenTest::props({{"NextScreen", 500}, {"CurrentScreen", 532}, {"WidgetPressed", 210}})},
        {.name = "no such widget", .properties = MenuScreenTest::props({{"NextScreen", 500}, {"CurrentScreen", 519}, {"WidgetPressed", 999}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen_ScrollGroup built(Tovik::ST_ScrollGroup);
        built.loadPropertyList(c.properties);
        built.enter();
        EXPECT_EQ(built.pressedWidget(), nullptr);
        expectNear(built.lowerOrigin(), Vector2(160, 240), "the centre");
        expectNear(at(&built, 10), Vector2(160, 240), "the layout place");
        expectNear(at(&built, 21), Vector2(160, 251), "the layout place");
        // The two updates follow the two phases, fan-out and split. The end at 468 is the same as
        // with a button, although the start differs.
        built.update(0.125f, true);
        built.update(0.25f, true);
        expectNear(at(&built, 10), Vector2(160, 468), "the bottom edge");
    }
}

TEST_F(ScrollGroupTest, AloneOnTheStackTheClosingZoomGoesToWorldSelect) {
    push(Tovik::ST_ScrollGroup, MenuScreenTest::props({{"NextScreen", 500}}));
    mFrames.run(30);
    backKey();
    mFrames.run(120);
    const std::vector<unsigned> ids = FrameStepper::stackIds();
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), unsigned(Tovik::ST_WorldSelect));
    EXPECT_EQ(ScreenManager::getScreenWithName(Tovik::ST_ScrollGroup), nullptr);
}

// ---------------------------------------------------------------------------
// The list

TEST_F(ScrollGroupTest, WithoutTheZoomAListHasNoOverlayAndItsBackKeyClosesOnlyItself) {
    openOpener();
    push(Tovik::ST_Collectibles);
    mFrames.run(10);
    ASSERT_NE(list(), nullptr);
    EXPECT_TRUE(list()->overlayWidgets().empty());
    backKey();
    mFrames.run(40);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{MenuScreenTest::kOpener}));
}

// Rows that end above the view's height keep still and fill their group
// exactly; longer ones scroll and get a tenth more room.
TEST_F(ScrollGroupTest, AShortTabDoesNotScrollAndALongOneScrollsVertically) {
    push(Tovik::ST_Collectibles);
    mFrames.step();
    auto* l = dynamic_cast<TestList*>(list());
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->mStep.Y, (244.0f - 109.0f) * 1.1f, 0.01f) << "separator top to bonus bottom, times 1.1";
    // The top edge of the first line of items, at 143. Both group heights are measured from here.
    const float itemTop = 175.0f - 32.0f;
    struct Case {
        int tab;
        float height;
        Vector2 mask;
    };
    // Tab 0 fills its group exactly: 300 - 143 = 157. Tab 1 has three lines, so its last one lies
    // two steps of 148.5 down: 207 + 297 - 143 = 361, and a tenth more makes 397.1. A zero in the
    // mask blocks that direction.
    const Case cases[] = {
        {.tab = 0, .height = (300.0f - itemTop) * 1.0f, .mask = Vector2(0, 0)},
        {.tab = 1, .height = (207.0f + 2.0f * l->mStep.Y - itemTop) * 1.1f, .mask = Vector2(0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // Groups and scrollers are numbered by tab: 901 and 7001 for tab 0, 902 and 7002 for tab
        // 1.
        auto* group = dynamic_cast<Quendal::Widget_Group*>(l->widget(901 + c.tab));
        auto* scroller = dynamic_cast<Quendal::Widget_ScrollableGroup*>(l->widget(7001 + c.tab));
        ASSERT_TRUE(group != nullptr && scroller != nullptr);
        EXPECT_NEAR(group->mBaseSize.Y, c.height, 0.01f);
        EXPECT_EQ(scroller->mDirectionMask.X, c.mask.X);
        EXPECT_EQ(scroller->mDirectionMask.Y, c.mask.Y);
        EXPECT_EQ(scroller->mEnabled, c.tab == 0) << "only the shown tab scrolls";
        EXPECT_EQ(group->mVisible, c.tab == 0);
    }
}

// After the 0.125 s fade-in every faded widget wears its recorded colours
// again, the transparent start undone to the last bit.
TEST_F(ScrollGroupTest, TheFadeInRestoresEveryRecordedColour) {
    push(Tovik::ST_Collectibles);
    // A short first frame builds the list and leaves it early in its fade, so that the transparent
    // start can be seen.
    mFrames.step(0.01f);
    Screen_ScrollGroup* l = list();
    ASSERT_NE(l, nullptr);
    auto* button = dynamic_cast<Quendal::Widget_PushButton*>(l->widget(150));
    ASSERT_NE(button, nullptr);
    EXPECT_LT(button->mColor.a, 255) << "still fading in";
    // Ten frames make about 0.167 s, more than the rest of the fade, and the timer must then stand
    // at exactly zero.
    mFrames.run(10, 1.0f / 60.0f);
    EXPECT_EQ(l->transitionTimer(), 0.0f);
    ASSERT_FALSE(l->fadeColors().empty());
    int checked = 0;
    for (const auto& [w, colors] : l->fadeColors()) {
        const int id = w->getWidgetNameAsInt();
        // The arrows pulse from the first idle frame on.
        if ((id > 800 && id < 850) || (id > 850 && id < 900)) continue;
        // In each recorded pair the first colour is the button's own or the label's background
        // blend, and the second is the text colour. The background of a label is compared only
        // when it has a texture.
        if (auto* b = dynamic_cast<Quendal::Widget_PushButton*>(w)) {
            EXPECT_EQ(b->mColor, colors.first) << id;
            EXPECT_EQ(b->mTextColor, colors.second) << id;
            ++checked;
        } else if (auto* label = dynamic_cast<Quendal::Widget_Label*>(w)) {
            EXPECT_EQ(label->mTextColor, colors.second) << id;
            if (!label->mBGTexture.isNull()) {
                EXPECT_EQ(label->mBGBlendColor, colors.first) << id;
            }
            ++checked;
        }
    }
    // Guards against a loop that passes because it found hardly anything to compare.
    EXPECT_GT(checked, 20);
}

// The arrows blend from the layout's arrow colour to white and back, a full
// swing every pi/2 s; from white there is nothing to swing.
TEST_F(ScrollGroupTest, TheArrowsPulseWithPeriodHalfPiAndNotAtAllFromWhite) {
    struct Case {
        const char* name;
        // Used only as a switch: null asks for the layout without its colour label, while any text
        // leaves the layout as it is. The teal itself comes from the layout and is compared with a
        // fixed colour below.
        const char* arrowColour;
    };
    const Case cases[] = {{.name = "teal", .arrowColour = "120 200 200 255"}, {.name = "white", .arrowColour = nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        if (c.arrowColour == nullptr) {
            // The same layout without its arrow colour label.
            std::string layout;
            std::ifstream in(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Data/SN_Collectibles.xml");
            layout.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            const size_t at7100 = layout.find("id=\"7100\"");
            ASSERT_NE(at7100, std::string::npos);
            // Both texts are nine characters long, so the rest of the layout stays where it was.
            // The label is still there, but under an id other than 7100.
            layout.replace(at7100, 9, "id=\"7199\"");
            // Stored under the path that TestList loads, so the push below reads the edited copy.
            mFiles.mFiles["/Tovik/Data/SN_Collectibles.xml"] = layout;
        }
        push(Tovik::ST_Collectibles);
        // Lets the fade-in end first; otherwise the fade would change the sampled colours as well.
        mFrames.run(12);
        Screen_ScrollGroup* l = list();
        ASSERT_NE(l, nullptr);
        auto* down = dynamic_cast<Quendal::Widget_Label*>(l->widget(851));
        ASSERT_NE(down, nullptr);
        const Color from = l->arrowColor();
        std::vector<Color> seen;
        for (int i = 0; i < 40; ++i) {
            // Eight samples make one period of pi/2 s, so 40 samples cover five periods and sample
            // i has its partner at i + 8.
            mFrames.step(float(M_PI) / 2.0f / 8.0f);
            seen.push_back(down->mBGBlendColor);
        }
        // A period later the same colour, give or take the truncation.
        for (size_t i = 0; i + 8 < seen.size(); ++i) {
            EXPECT_LE(std::abs(int(seen[i].r) - int(seen[i + 8].r)), 1) << i;
            EXPECT_LE(std::abs(int(seen[i].g) - int(seen[i + 8].g)), 1) << i;
        }
        // Without this check a colour that stands still would pass the period test too. Teal must
        // move and white must not.
        bool moved = false;
        for (const Color& colour : seen) moved = moved || !(colour == seen[0]);
        EXPECT_EQ(moved, c.arrowColour != nullptr);
        if (c.arrowColour == nullptr) {
            EXPECT_EQ(seen[0], Color::White);
        } else {
            EXPECT_EQ(from, Color(120, 200, 200, 255));
        }
        // Drops the edited layout so that it does not outlast its case.
        mFiles.mFiles.clear();
    }
}

}  // namespace
