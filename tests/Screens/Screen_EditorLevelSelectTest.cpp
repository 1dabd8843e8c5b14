/*
 * Drives the level browser through its real loader while the tests supply the folder listing it
 * asks for. The fixture logs each listing request and answers it from mAnswer; the browser then
 * fills GameSettings::mLevelList and gives its entries widget ids from 401 up, folders before
 * levels. Tests tap entries, the view switch and the back key, and read the outcome from the
 * browser, from GameSettings and from the records of the stubbed screens it leads to. The answer
 * has to be set before the browser opens, and a change of screen needs frames run before it can be
 * checked.
 */
#include "Screens/Screen_EditorLevelSelect.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Messaging/BroadcastManager.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::Property;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Tovik::GameSettings;
using Tovik::Screen_EditorLevelSelect;

namespace {

using Names = std::vector<std::string>;

// Level list and current level are static in GameSettings, so they outlive a screen and a test;
// SetUp and TearDown put them back around each test.
class EditorLevelSelectTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
        // The lambda reads mAnswer when a request arrives, not when it is registered, so a test
        // can change the answer between openings. Names travel under the keys "0", "1" and so on,
        // with their number under "count": two names give "0", "1" and a count of 2.
        mShell.answerWith(1003, [this](const Quendal::Message& request) {
            mRequests.push_back(request.mProperties);
            Quendal::Message answer(Quendal::MC_GENERAL, 1004);
            for (size_t i = 0; i < mAnswer.size(); ++i) answer.mProperties.setValueForKey(std::to_string(i), mAnswer[i]);
            answer.mProperties.setValueForKey("count", mCountOver ? 1000000 : int(mAnswer.size()));
            Quendal::BroadcastManager::getInstancePtr()->messageTx(answer);
        });
        // With -1 no level counts as last opened, so a test that wants an entry tinted and
        // scrolled to sets the index itself before opening.
        GameSettings::currentLevelIndex = -1;
    }

    // The screens are popped and frames run before the settings are reset, so a browser still
    // closing does not meet an emptied level list.
    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(40);
        GameSettings::resetToDefaults();
        GameSettings::mLevelList.clear();
        Fixture::TearDown();
    }

    // Stores the answer before opening, because the request goes out during the opening. The
    // result is null when another screen is on top, which is why callers assert on it first.
    Screen_EditorLevelSelect* openBrowser(const Names& answer, const PropertyList& properties = {}) {
        mAnswer = answer;
        open(Tovik::ST_EditorLevelSelect, properties);
        return top<Screen_EditorLevelSelect>();
    }

    // Hands the event straight to the screen, with no finger position, hit test or frame involved.
    // Effects within the screen can be checked at once; a change of screen needs mFrames.run
    // afterwards.
    static void tap(Screen_EditorLevelSelect* screen, int id, int value = 0) {
        Quendal::Widget::WidgetActionRet ret;
        ret.valInt1 = value;
        screen->handleEvent(id, ret, screen->mWidgetManager->getWidget(id));
    }

    static std::string caption(Screen_EditorLevelSelect* screen, int id) {
        auto* button = static_cast<Quendal::Widget_PushButton*>(screen->mWidgetManager->getWidget(id));
        return button != nullptr ? button->mCaption : "<none>";
    }

    // Reads the widget's own flag only. A missing widget counts as not visible too, so a false
    // result does not prove that the widget exists.
    static bool visible(Screen_EditorLevelSelect* screen, int id) {
        Quendal::Widget* widget = screen->mWidgetManager->getWidget(id);
        return widget != nullptr && widget->mVisible;
    }

    static std::vector<std::string> levels() {
        return std::vector<std::string>(GameSettings::mLevelList.begin(), GameSettings::mLevelList.end());
    }

    // The callback registered in SetUp keeps this member's address, so the loader must live as
    // long as screens can still be requested.
    Tovik::ScreenLoader mLoader;
    TestSupport::StubScreenLoader mStandIns{{Tovik::ST_Editor, Tovik::ST_Game, Tovik::ST_WorldSelect,
                                             Tovik::ST_MenuBackground}};
    Names mAnswer;
    bool mCountOver = false;  // the answer claims more names than it holds
    // Grows with every opening; a test that opens the browser repeatedly clears it or looks at the
    // last element.
    std::vector<PropertyList> mRequests;
};

// The browser starts in text mode, and the switch is captioned with the view it leads to: "ICONS"
// while the text list shows, "TEXT" while the icons do.
TEST_F(EditorLevelSelectTest, AnEmptyAnswerBuildsAnEmptyListThatStillSwitchesViews) {
    Screen_EditorLevelSelect* screen = openBrowser({});
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(mRequests.size(), 1u);
    EXPECT_EQ(mRequests[0]["dir"].asString(), "/Content/Tovik/Levels");
    EXPECT_EQ(mRequests[0]["extension"].asString(), "png");
    EXPECT_TRUE(levels().empty());
    EXPECT_TRUE(screen->mTextMode);
    EXPECT_TRUE(visible(screen, Screen_EditorLevelSelect::W_SCROLL));
    EXPECT_TRUE(screen->mWidgetManager->getWidget(Screen_EditorLevelSelect::W_VIEW_SWITCH)->mEnabled);
    EXPECT_EQ(caption(screen, Screen_EditorLevelSelect::W_VIEW_SWITCH), "ICONS");
    tap(screen, Screen_EditorLevelSelect::W_VIEW_SWITCH);
    EXPECT_FALSE(visible(screen, Screen_EditorLevelSelect::W_SCROLL));
    EXPECT_FALSE(visible(screen, Screen_EditorLevelSelect::W_LIST_GROUP));
    EXPECT_TRUE(visible(screen, Screen_EditorLevelSelect::W_ICONS));
    EXPECT_EQ(caption(screen, Screen_EditorLevelSelect::W_VIEW_SWITCH), "TEXT");
    tap(screen, Screen_EditorLevelSelect::W_VIEW_SWITCH);
    EXPECT_TRUE(visible(screen, Screen_EditorLevelSelect::W_SCROLL));
    EXPECT_FALSE(visible(screen, Screen_EditorLevelSelect::W_ICONS));
}

// Remote answers carry full paths and may name the listed folder itself; the
// bundle's carry bare file names and never a folder.
TEST_F(EditorLevelSelectTest, FoldersComeFirstAndTheListedFolderItselfIsSkipped) {
    // Whatever precedes /Content is dropped from a remote path, and so is /Content itself: root +
    // "/a.png" must end up as "/Tovik/Levels/a.png", the same form a bare "a.png" gets.
    const std::string root = "/org.tovik.desktop/Content/Tovik/Levels";
    struct Case {
        const char* name;
        PropertyList properties;
        Names answer;
        std::string dir;
        Names folders;
        Names levels;
        Names captions;
    } cases[] = {
        {"top, remote", {}, {root, root + "/Sub", root + "/a.png", "b.png"}, "/Content/Tovik/Levels", {"Sub"},
         {"/Tovik/Levels/a.png", "/Tovik/Levels/b.png"}, {"Sub", "a", "b"}},
        {"top, the bundle's files only", {}, {"a.png", "b.png"}, "/Content/Tovik/Levels", {},
         {"/Tovik/Levels/a.png", "/Tovik/Levels/b.png"}, {"a", "b"}},
        {"below, remote",
         props({{"FolderSize", 2}, {"Folder0", "Pack1"}, {"Folder1", "Sub"}}),
         {root + "/Pack1/Sub", root + "/Pack1/Sub/Deep", root + "/Pack1/Sub/cave.png"},
         "/Content/Tovik/Levels/Pack1/Sub", {"Deep"}, {"/Tovik/Levels/Pack1/Sub/cave.png"}, {"Deep", "cave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mRequests.clear();
        Screen_EditorLevelSelect* screen = openBrowser(c.answer, c.properties);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(mRequests.size(), 1u);
        EXPECT_EQ(mRequests[0]["dir"].asString(), c.dir);
        EXPECT_EQ(screen->mSubFolders, c.folders);
        EXPECT_EQ(levels(), c.levels);
        Names captions;
        for (size_t i = 0; i < c.captions.size(); ++i) captions.push_back(caption(screen, 401 + int(i)));
        EXPECT_EQ(captions, c.captions);
        // The id after the last caption must be free. In the first case 401 to 403 are taken by
        // Sub, a and b, so a widget at 404 would mean the listed folder had become an entry.
        EXPECT_EQ(screen->mWidgetManager->getWidget(401 + int(c.captions.size())), nullptr);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

// The folder is added last to the answer yet takes the first id, which moves every level's id up
// by one.
TEST_F(EditorLevelSelectTest, TheLastOpenedLevelIsTintedAndScrolledToUntilTheFolderChanges) {
    Names many;
    for (int i = 0; i < 30; ++i) many.push_back("level" + std::to_string(i) + ".png");
    many.push_back("/org.tovik.desktop/Content/Tovik/Levels/Sub");
    GameSettings::currentLevelIndex = 25;
    Screen_EditorLevelSelect* screen = openBrowser(many);
    ASSERT_NE(screen, nullptr);
    // currentLevelIndex counts levels only, while ids count folders too: index 25 after one folder
    // is id 401 + 1 + 25 = 427. Its neighbour, 428, must keep the plain colour.
    const int tinted = 401 + 1 + 25;  // after the one folder
    auto* button = static_cast<Quendal::Widget_PushButton*>(screen->mWidgetManager->getWidget(tinted));
    EXPECT_EQ(button->mColor, Quendal::Color(243, 219, 173, 255));
    EXPECT_EQ(static_cast<Quendal::Widget_PushButton*>(screen->mWidgetManager->getWidget(tinted + 1))->mColor,
              Quendal::Color::White);
    auto* scroll = static_cast<Quendal::Widget_ScrollableGroup*>(
        screen->mWidgetManager->getWidget(Screen_EditorLevelSelect::W_SCROLL));
    // The offset is noted before snapTo moves the list; if the two were equal, the list would have
    // opened at that position rather than at the level.
    const Vector2 atLevel = scroll->getOffset();
    scroll->snapTo(Vector2(0.0f, -1.0f));
    EXPECT_NE(atLevel.Y, scroll->getOffset().Y);

    tap(screen, 401);  // the folder
    // Checked before any frame runs: the index is dropped on the tap itself. It refers to one
    // folder's list, so in another folder it would mark an unrelated level.
    EXPECT_EQ(GameSettings::currentLevelIndex, -1);
    mFrames.run(60);
    screen = top<Screen_EditorLevelSelect>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mFolders, Names{"Sub"});
    screen->backKeyPressed();
    EXPECT_EQ(GameSettings::currentLevelIndex, -1);
}

// A remote folder may hold more levels than any fixed range of ids: every
// entry shows in the text list, and the last one, scrolled to as the level
// last opened, takes a finger and opens.
TEST_F(EditorLevelSelectTest, TwelveHundredLevelsAreAllShownAndTheLastOneOpens) {
    const int count = 1200;
    Names many;
    for (int i = 0; i < count; ++i) {
        many.push_back("/org.tovik.desktop/Content/Tovik/Levels/level" + std::to_string(i) + ".png");
    }
    GameSettings::currentLevelIndex = count - 1;
    Screen_EditorLevelSelect* screen = openBrowser(many);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(levels().size(), size_t(count));
    const int last = Screen_EditorLevelSelect::W_FIRST_ENTRY + count - 1;
    // Hidden entries are counted rather than expected one by one, so a failure gives one number
    // and not up to 1200 messages.
    int hidden = 0;
    for (int id = Screen_EditorLevelSelect::W_FIRST_ENTRY; id <= last; ++id) hidden += visible(screen, id) ? 0 : 1;
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(caption(screen, last), "level1199");
    // Both ways through the view switch, every entry comes back with the list.
    tap(screen, Screen_EditorLevelSelect::W_VIEW_SWITCH);
    EXPECT_FALSE(visible(screen, last));
    tap(screen, Screen_EditorLevelSelect::W_VIEW_SWITCH);
    EXPECT_TRUE(visible(screen, last));

    mFrames.run(2);
    // The entry's centre must lie within the screen's height, or the finger tap below could not
    // land on it. This is what ties the scrolling to the level being reachable.
    const Vector2 centre = screen->mWidgetManager->getWidget(last)->mAABB.getCenter();
    ASSERT_GT(centre.Y, 0.0f);
    ASSERT_LT(centre.Y, Quendal::ScreenCoord::sScreenSize.Y);
    GameSettings::currentLevelIndex = -1;
    // Unlike the fixture's tap, this one goes through the frame input at a position, so the entry
    // has to be found under the finger.
    mFrames.tap(mFrames.frame() + 1, centre);
    mFrames.run(60);
    const auto records = mStandIns.records(Tovik::ST_Game);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->properties["Level"].asString(), "/Tovik/Levels/level1199.png");
}

TEST_F(EditorLevelSelectTest, TheToggleChoosesBetweenPlayingAndEditingWithTheSameProperties) {
    struct Case {
        bool editMode;
        unsigned screen;
    } cases[] = {{false, Tovik::ST_Game}, {true, Tovik::ST_Editor}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        PropertyList properties = props({{"FolderSize", 1}, {"Folder0", "Pack1"}});
        // The key is left out for playing, so the first case also covers the default: without
        // EditMode the toggle is on and a level opens in the game.
        if (c.editMode) properties.setValueForKey("EditMode", 1);
        Screen_EditorLevelSelect* screen = openBrowser({"a.png", "cave.png"}, properties);
        ASSERT_NE(screen, nullptr);
        auto* toggle = static_cast<Quendal::Widget_Toggle*>(
            screen->mWidgetManager->getWidget(Screen_EditorLevelSelect::W_PLAY_TOGGLE));
        EXPECT_EQ(toggle->isOn(), !c.editMode);
        // Set to true beforehand so that the check further down can see that opening a level
        // clears it.
        GameSettings::currentLevelIsBonus = true;
        // There are no folders in this answer, so 401 is a.png and 402 is cave.png, the level with
        // index 1.
        tap(screen, 402);
        EXPECT_EQ(GameSettings::currentLevelIndex, 1);
        mFrames.run(60);
        const auto records = mStandIns.records(c.screen);
        ASSERT_EQ(records.size(), 1u);
        const PropertyList& sent = records[0]->properties;
        EXPECT_EQ(sent["Level"].asString(), "/Tovik/Levels/Pack1/cave.png");
        EXPECT_EQ(sent["CameraSize"].asVector2(), Vector2(64.0f, 96.0f));
        EXPECT_EQ(sent["CameraPos"].asVector2(), Vector2(0.0f, 0.0f));
        EXPECT_EQ(sent["FolderSize"].asInt(), 1);
        EXPECT_EQ(sent["Folder0"].asString(), "Pack1");
        // The folder path is passed on to the opened screen, but the browser's own mode key is
        // not.
        EXPECT_FALSE(sent.keyExists("EditMode"));
        EXPECT_FALSE(GameSettings::currentLevelIsBonus);
        EXPECT_EQ(GameSettings::currentLevelName, "NULL");
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(40);
    }
}

TEST_F(EditorLevelSelectTest, FoldersOpenAndCloseKeepingTheEditModeAndASecondBackDoesNothing) {
    const std::string root = "/org.tovik.desktop/Content/Tovik/Levels";
    Screen_EditorLevelSelect* screen =
        openBrowser({root + "/Pack1/Sub"}, props({{"FolderSize", 1}, {"Folder0", "Pack1"}, {"EditMode", 1}}));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(caption(screen, 401), "Sub");
    // mAnswer is unchanged, so the browser for Pack1/Sub is sent its own folder's path as the
    // listing.
    tap(screen, 401);
    mFrames.run(60);
    // Entering a folder opens a new browser, so the pointer is fetched again after the frames
    // instead of using the old one.
    screen = top<Screen_EditorLevelSelect>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mFolders, (Names{"Pack1", "Sub"}));
    EXPECT_TRUE(screen->mEditMode);

    // Both presses come before any frame runs. If the second one counted, the browser would go up
    // two levels, to an empty mFolders, or leave a second screen on the stack.
    screen->backKeyPressed();
    screen->backKeyPressed();
    mFrames.run(60);
    screen = top<Screen_EditorLevelSelect>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mFolders, Names{"Pack1"});
    EXPECT_TRUE(screen->mEditMode);
    EXPECT_EQ(ScreenManager::mScreenStack.size(), 1u);

    screen->backKeyPressed();
    mFrames.run(60);
    screen = top<Screen_EditorLevelSelect>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mFolders.empty());
    // At the top the back key leaves for the world select.
    screen->backKeyPressed();
    screen->backKeyPressed();
    mFrames.run(60);
    EXPECT_EQ(top<Screen_EditorLevelSelect>(), nullptr);
    EXPECT_EQ(mStandIns.records(Tovik::ST_WorldSelect).size(), 1u);
}

// One bad name discards the whole folder path: Pack1 is dropped along with "..", and the top
// folder is listed. In the answer, ".." is skipped both as a bare name and at the end of a full
// path, leaving a.png alone.
TEST_F(EditorLevelSelectTest, BadFolderNamesStrayAnswersAndOverstatedCountsAreRefused) {
    // An answer naming more entries than it holds stops at the last one.
    mCountOver = true;
    Screen_EditorLevelSelect* screen =
        openBrowser({"a.png", "..", "/x/Content/Tovik/Levels/.."},
                    props({{"FolderSize", 2}, {"Folder0", "Pack1"}, {"Folder1", ".."}}));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mFolders.empty());
    EXPECT_EQ(mRequests.back()["dir"].asString(), "/Content/Tovik/Levels");
    EXPECT_EQ(levels(), Names{"/Tovik/Levels/a.png"});
    EXPECT_TRUE(screen->mSubFolders.empty());
    // Someone else's answer builds nothing more.
    Quendal::Message answer(Quendal::MC_GENERAL, 1004);
    // The browser has already had its answer, so x.png must not reach the level list or get the
    // next id, 402.
    answer.mProperties.setValueForKey("0", "x.png");
    answer.mProperties.setValueForKey("count", 1);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(answer);
    EXPECT_EQ(levels(), Names{"/Tovik/Levels/a.png"});
    EXPECT_EQ(screen->mWidgetManager->getWidget(402), nullptr);
}

}  // namespace
