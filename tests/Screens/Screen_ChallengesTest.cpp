/*
 * Opens the challenge list over databases filled with chosen rows and checks what it builds and
 * where its buttons lead. A test composes SQL, opens the screen through the fixture, finds the
 * built widgets by id and taps by passing an id to the handler. Ids carry the position: a piece
 * belonging to a group is its block's base plus g, and one belonging to a challenge is the base
 * plus 3 * g + j. Choices travel in and out through the static game settings, so these are reset
 * around each test. The screens the list leads to are stubs whose records show the properties they
 * were given.
 */
#include "Screens/Screen_Challenges.h"

#include "Achievements/AchievementManager.h"
#include "Data/GameSettings.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/Textures/Texture.h"
#include "Screens/ScreenLoader.h"
#include "Text/Language.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/StringHelper.h"
#include "support/PngFiles.h"
#include "support/TestDatabase.h"
#include "support/WidgetRects.h"
#include "MenuScreenTestSupport.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using Quendal::ScreenManager;
using Quendal::TextManager;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;
using Tovik::GameSettings;
using Tovik::Screen_Challenges;

namespace {

// One challenge row of the villain's table.
std::string challenge(int id, const std::string& level, int completed, const char* table = "ZorbChallengeInfo") {
    // LevelRequirements is left out of the row, so a test that needs requirements writes its own
    // INSERT.
    return std::string("INSERT INTO ") + table + " (ID, Available, Completed, LevelName, Desc) VALUES (" +
           std::to_string(id) + ", 1, " + std::to_string(completed) + ", '" + level + "', 'ZORB_CHALLENGE_1_DESC');";
}

// n rows on the villain's first level, ids from 1, the first `completed` of them done.
std::string rows(int n, int completed = 0, const char* table = "ZorbChallengeInfo") {
    // Both stories' tables are emptied whichever one is filled, so no shipped challenge mixes with
    // the rows made here. With n = 0 the result is two empty tables.
    std::string sql = "DELETE FROM ZorbChallengeInfo; DELETE FROM AgentsChallengeInfo;";
    // Rows are done from the front: rows(6, 4) marks ids 1 to 4, which completes group 0 and
    // leaves group 1 with one of its three done. A test that appends a row of its own must go on
    // from id n + 1.
    for (int i = 0; i < n; ++i) sql += challenge(i + 1, "/Tovik/Levels/zorb_drop_shaft", i < completed ? 1 : 0, table);
    return sql;
}

// Deleting before inserting leaves exactly one row of that name, whether or not the shipped
// database has one.
std::string packState(const char* name, int state) {
    return std::string("DELETE FROM PlayerData WHERE EventName = '") + name +
           "'; INSERT INTO PlayerData (EventName, EventValue) VALUES ('" + name + "', " + std::to_string(state) + ");";
}

class ChallengesTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        // The settings are static and outlive any screen, so a last attempt or a story left by
        // another test would change what the list shows.
        GameSettings::resetToDefaults();
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }
    void TearDown() override {
        GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    // The list of that story over the opener, settled and ready for taps.
    Screen_Challenges* list(const std::string& sql, int story = 1001, int packState = 2) {
        // The state is stored under the story's own pack name. The tests that pass 1 expect the
        // groups after the first to offer the download; the default of 2 is for the tests where
        // the pack is there.
        const char* pack = story == 1002 ? "AgentsPackState" : "ZorbPackState";
        // The pack statement is appended directly, so the SQL given must end with a semicolon or
        // be empty; empty keeps the shipped challenges. The leading :: is needed because the
        // parameter packState hides the function of that name. A database that fails to open gives
        // null.
        if (!mDatabase.openShipped(sql + ::packState(pack, packState))) return nullptr;
        // The story must be set before the screen opens, since the list is built for it then.
        GameSettings::currentChallengeStoryLine = story;
        GameSettings::currentStoryline = story;
        open(Tovik::ST_Challenges, {});
        // Twelve frames take the list past its fade-in; until that ends the input is locked and a
        // tap would do nothing.
        mFrames.run(12);
        return dynamic_cast<Screen_Challenges*>(ScreenManager::getScreenWithName(Tovik::ST_Challenges));
    }
    // The copy that the list made under that id (not the layout's template).
    template <class T>
    static T* copy(Screen_Challenges* s, int id) {
        // The search stays inside the list's group. A missing id and a widget of another type both
        // give null, so asking for the plain Widget type is the way to check that an id is absent.
        auto* group = dynamic_cast<Quendal::Widget_Group*>(s->widget(Screen_Challenges::kListGroup));
        return group != nullptr ? dynamic_cast<T*>(group->getWidget(id)) : nullptr;
    }
    static std::string text(Screen_Challenges* s, int id) {
        auto* label = copy<Widget_Label>(s, id);
        // The marker keeps a missing label distinct from one whose text is empty.
        return label != nullptr ? label->getText() : "<none>";
    }
    static std::string look(Screen_Challenges* s, int id) {
        auto* b = copy<Widget_PushButton>(s, id);
        if (b == nullptr || b->mNormalTexture.isNull()) return "<none>";
        const std::string& path = b->mNormalTexture->getFileName();
        // Leaves the bare file name: "/Tovik/Textures/chal_button.png" becomes "chal_button.png".
        // With no slash, npos + 1 wraps to 0 and the whole string is kept.
        return path.substr(path.find_last_of('/') + 1);
    }
    int cell(const std::string& sql) {
        // Gives the first column of the first row, or -1 when the query finds no row.
        Quendal::DatabaseIterator it(Quendal::MAIN_DATABASE_ID, sql);
        return it.next() ? it.getIntAtIndex(0) : -1;
    }
    // Goes straight to the handler, past any hit test, so a disabled or hidden button can be
    // tapped this way too.
    static void tap(Screen_Challenges* s, int id) { s->handleEvent(id, {}, nullptr); }
    static float scrolled(Screen_Challenges* s) {
        auto* scroller = dynamic_cast<Quendal::Widget_ScrollableGroup*>(s->widget(Screen_Challenges::kScroller));
        // A value no real offset would have, so a missing scroller does not pass for a list at
        // rest.
        return scroller != nullptr ? scroller->getOffset().Y : -1.0e9f;
    }

    Tovik::ScreenLoader mLoader;
    TestSupport::StubScreenLoader mLater{{Tovik::ST_Game, Tovik::ST_ZorbDownload, Tovik::ST_WorldSelect,
                                          Tovik::ST_MenuBackground}};
    TestSupport::TestDatabase mDatabase;
};

// Groups are made of three, so seven rows fill two and the seventh row is left over. The last ids
// present are those of group 1, such as 8605 = 8600 + 3 * 1 + 2 and 8701 = 8700 + 1; their
// successors 8606 and 8702 must not exist.
TEST_F(ChallengesTest, SevenRowsMakeTwoGroupsAndTheSeventhIsNotListed) {
    // The capture has to surround the opening, as the row count is printed while the list is
    // built.
    testing::internal::CaptureStdout();
    Screen_Challenges* s = list(rows(7));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(out.find("challenge database returned 7 rows.\n"), std::string::npos) << out;
    EXPECT_EQ(s->groupCount(), 2);
    EXPECT_EQ(s->challengeButtons().size(), 6u);
    for (int id : {8100, 8101, 8200, 8201, 8305, 8605, 8701, 9201}) EXPECT_NE(s->widget(id), nullptr) << id;
    for (int id : {8102, 8306, 8606, 8702}) EXPECT_EQ(copy<Quendal::Widget>(s, id), nullptr) << id;
    {
        Quendal::PropertyList number;
        // The shown number counts from one, so group 1, whose id is 8201, reads 2.
        number.setValueForKey("d", 2);
        EXPECT_EQ(text(s, 8201),
                  Quendal::StringHelper::formatString(TextManager::getString("ZORB_CHALLENGE_NUMBER"), number));
    }
    EXPECT_FALSE(s->inputLocked()) << "the fade-in is over";
    EXPECT_EQ(s->panelTexture(), "/Tovik/Textures/zorb_challenge_panel.webp");
}

TEST_F(ChallengesTest, WithoutTheStoryPackOnlyTheFirstGroupPlaysAndTheOthersOfferTheDownload) {
    // Nine rows make three groups, and state 1 stands for the story pack not being there.
    Screen_Challenges* s = list(rows(9), 1001, 1);
    ASSERT_NE(s, nullptr);
    for (int id = 8600; id <= 8602; ++id) EXPECT_TRUE(copy<Widget_PushButton>(s, id)->mEnabled) << id;
    EXPECT_EQ(copy<Quendal::Widget>(s, 8800), nullptr) << "no lock on group 0";
    for (int g = 1; g <= 2; ++g) {
        SCOPED_TRACE(g);
        // For g = 2 this covers 8606 to 8608.
        for (int j = 0; j < 3; ++j) EXPECT_FALSE(copy<Widget_PushButton>(s, 8600 + 3 * g + j)->mEnabled);
        EXPECT_FALSE(copy<Widget_PushButton>(s, 8700 + g)->mEnabled);
        ASSERT_NE(copy<Widget_PushButton>(s, 9000 + g), nullptr);
        EXPECT_EQ(copy<Widget_PushButton>(s, 9000 + g)->mCaption, TextManager::getString("DOWNLOAD"));
        EXPECT_NE(copy<Widget_Label>(s, 8800 + g), nullptr);
        EXPECT_NE(text(s, 8900 + g).find(TextManager::getString("zorb01_NAME")), std::string::npos) << text(s, 8900 + g);
    }
    // Set beforehand so that the tap can be seen to clear it.
    GameSettings::going2ChallengeScreen = true;
    tap(s, 9002);
    mFrames.run(2);
    // The download button 9002 belongs to group 2, and the attempt noted is 8600 + 3 * 2 + 1 =
    // 8607. The list scrolls to the noted attempt when it opens again, so the player returns to
    // the group he asked for.
    EXPECT_EQ(GameSettings::lastChallengeAttempt, 8607) << "the middle challenge of group 2";
    EXPECT_FALSE(GameSettings::going2ChallengeScreen);
    ASSERT_EQ(mLater.records(Tovik::ST_ZorbDownload).size(), 1u);
    EXPECT_FALSE(mLater.records(Tovik::ST_ZorbDownload)[0]->properties.keyExists("Agents"));
}

// The same route in the other story: button 9001 notes 8600 + 3 * 1 + 1 = 8604. Both stories share
// one download screen, and the presence of the "Agents" key tells it which pack is meant.
TEST_F(ChallengesTest, TheAgentsDownloadNamesTheirPack) {
    Screen_Challenges* s = list(rows(6, 0, "AgentsChallengeInfo"), 1002, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(text(s, 8901).find(TextManager::getString("agents01_NAME")), std::string::npos) << text(s, 8901);
    EXPECT_EQ(s->panelTexture(), "/Tovik/Textures/ui_agents_challenge_frame.png");
    tap(s, 9001);
    mFrames.run(2);
    EXPECT_EQ(GameSettings::lastChallengeAttempt, 8604);
    ASSERT_EQ(mLater.records(Tovik::ST_ZorbDownload).size(), 1u);
    EXPECT_TRUE(mLater.records(Tovik::ST_ZorbDownload)[0]->properties.keyExists("Agents"));
}

// Group 0 complete opens the villain's first bonus level; group 1 is not.
TEST_F(ChallengesTest, ACompleteGroupOpensItsBonusLevelAndAnIncompleteOneSaysWhatIsMissing) {
    struct Case {
        const char* name;
        int timesFinished;
        const char* icon;
    };
    for (const Case& c : {Case{"never finished", 0, "zorb_ui_lev_icon_0_pufkin.png"},
                          Case{"finished before", 2, "zorb_ui_lev_icon_1_pufkin.png"}}) {
        SCOPED_TRACE(c.name);
        // The bonus levels start locked, so an unlocked one found later was opened by the list
        // itself. TimesFinished varies between the cases because it selects the icon.
        Screen_Challenges* s = list(rows(6, 4) + "UPDATE LevelInfo SET Unlocked = 0, TimesFinished = " +
                                    std::to_string(c.timesFinished) + " WHERE PackName = 'LP_BONUS_ZORB';");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(text(s, 8400), TextManager::getString("CHALLENGE_COMPLETE"));
        EXPECT_EQ(copy<Widget_PushButton>(s, 8700)->mCaption, "1");
        EXPECT_EQ(look(s, 8700), c.icon);
        // MIN makes the check hold for all rows with that file name, should there be more than
        // one.
        EXPECT_EQ(cell("SELECT MIN(Unlocked) FROM LevelInfo WHERE Filename = '/Tovik/Levels/zorb_bonus_funnel'"), 1);
        auto* art = copy<Widget_Label>(s, 9200);
        ASSERT_NE(art, nullptr);
        ASSERT_FALSE(art->mBGTexture.isNull());
        EXPECT_NE(art->mBGTexture->getFileName().find("zorb_badge_challenge_unlocked.webp"), std::string::npos);
        // Four done rows reach one entry into group 1: 8603 wears the done look although its group
        // is incomplete, and 8604 is the first without it.
        for (int id : {8600, 8601, 8602, 8603}) EXPECT_EQ(look(s, id), "chal_button_done.png") << id;
        EXPECT_EQ(look(s, 8604), "chal_button.png");

        EXPECT_EQ(text(s, 8401), TextManager::getString("BONUS_LEVEL_LOCKED"));
        EXPECT_EQ(copy<Widget_PushButton>(s, 8701)->mCaption, "");
        // Only the complete group's button is tied to a level; group 1 must add no entry.
        EXPECT_EQ(s->bonusLevels().size(), 1u);
        // The list is taken down before its database is closed, and the next case then opens a new
        // one with its own TimesFinished.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
        mDatabase.close();
    }
}

// Three complete groups and two bonus levels in the pack: the third group has
// no level to open, so it shows no button.
TEST_F(ChallengesTest, ACompleteGroupWithoutABonusLevelShowsNoBonusButton) {
    Screen_Challenges* s = list(rows(9, 9));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(copy<Widget_PushButton>(s, 8700)->mVisible);
    EXPECT_TRUE(copy<Widget_PushButton>(s, 8701)->mVisible);
    EXPECT_FALSE(copy<Widget_PushButton>(s, 8702)->mVisible);
    std::vector<std::string> levels;
    for (const auto& [button, level] : s->bonusLevels()) levels.push_back(level);
    // Sorted so that the check does not depend on the order in which the buttons are kept.
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels, (std::vector<std::string>{"/Tovik/Levels/zorb_bonus_funnel", "/Tovik/Levels/zorb_bonus_keyhole"}));
}

TEST_F(ChallengesTest, TheListComesBackToTheLastChallengeTriedUnlessItWasInTheFirstGroup) {
    Screen_Challenges* top = list(rows(15));
    ASSERT_NE(top, nullptr);
    // The offset at rest is measured and not assumed, so the test holds whatever the layout's
    // starting position is.
    const float home = scrolled(top);
    struct Case {
        int last;
        bool snaps;
    };
    // The attempt's id gives its group: 8600, 8602 and 8700 belong to group 0, which is in view
    // anyway, and -1 means no attempt. 8603 is the first of group 1, 8612 = 8600 + 3 * 4 lies in
    // group 4, and 8702 is a bonus button, which counts as well as a challenge.
    const Case cases[] = {{-1, false}, {8600, false}, {8602, false}, {8700, false},
                          {8603, true}, {8612, true},  {8702, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
        // Set between closing and reopening, because the list looks at it while opening. The
        // database and the story stay as the first opening left them.
        GameSettings::lastChallengeAttempt = c.last;
        open(Tovik::ST_Challenges, {});
        mFrames.run(12);
        auto* s = dynamic_cast<Screen_Challenges*>(ScreenManager::getScreenWithName(Tovik::ST_Challenges));
        ASSERT_NE(s, nullptr);
        if (c.snaps) {
            // Asks just that the list moved, not how far.
            EXPECT_NE(scrolled(s), home);
        } else {
            EXPECT_EQ(scrolled(s), home);
        }
    }
}

// Scrolled to its end, the list shows its last group clear of the back
// button, which stays over the bottom of the screen: the group's art, its
// bonus button and its challenge buttons all lie above the button.
TEST_F(ChallengesTest, TheListScrollsFarEnoughToShowItsLastGroupAboveTheBackButton) {
    // Both a short and a long list are tried, with all rows done so that the groups show their
    // complete state.
    for (int groups : {2, 5}) {
        SCOPED_TRACE(groups);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
        Screen_Challenges* s = list(rows(3 * groups, 3 * groups));
        ASSERT_NE(s, nullptr);
        auto* scroller = dynamic_cast<Quendal::Widget_ScrollableGroup*>(s->widget(Screen_Challenges::kScroller));
        ASSERT_NE(scroller, nullptr);
        // A vertical position of 1 is the end of the scroll range; the frames after it let the
        // list settle before anything is measured.
        scroller->snapTo(Quendal::Vector2(0.0f, 1.0f));
        mFrames.run(30);
        const TestSupport::ScreenRect back = TestSupport::rectOf(s->widget(Screen_Challenges::kBackButton));
        // With five groups g is 4, so the pieces checked are 9204, 8704 and 8612 to 8614.
        const int g = groups - 1;
        for (int id : {9200 + g, 8700 + g, 8600 + 3 * g, 8601 + 3 * g, 8602 + 3 * g}) {
            Quendal::Widget* piece = copy<Quendal::Widget>(s, id);
            ASSERT_NE(piece, nullptr) << id;
            const TestSupport::ScreenRect r = TestSupport::rectOf(piece);
            EXPECT_FALSE(r.overlaps(back)) << id << " " << r << " under the back button " << back;
            // Clearing the back button is not enough: a piece below the screen's foot would not
            // overlap it either.
            EXPECT_LE(r.maxY, Quendal::ScreenCoord::sScreenSize.Y) << id << " " << r;
        }
    }
}

// Where the done look's tick begins, as a fraction of the picture's width:
// its leftmost white texel in the shipped picture. 1 when it has none.
float tickStart() {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    if (!TestSupport::readPngRgba(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Textures/chal_button_done.png", width,
                                  height, rgba)) {
        // An unreadable picture gives -1, which the caller's lower bound of 0.5 turns into a
        // failure.
        return -1.0f;
    }
    // Starting at the full width makes a picture without a white texel come out as width / width =
    // 1, which the caller's upper bound rejects.
    int first = width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four bytes to a texel, rows one after another from the top.
            const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // More than half opaque and nearly white in all three colours, so soft edges and the
            // button's own colours do not count as the tick.
            if (p[3] > 128 && p[0] > 240 && p[1] > 240 && p[2] > 240) first = std::min(first, x);
        }
    }
    return float(first) / float(width);
}

// At rest, before any scroll, the back button over the foot of the screen
// covers no piece a player reads or taps of the groups in view: neither
// group's art, bonus button, completion text, entries nor start buttons, in
// either story's layout.
TEST_F(ChallengesTest, AtRestTheBackButtonCoversNoPieceOfTheGroupsInView) {
    for (int story : {1001, 1002}) {
        SCOPED_TRACE(story);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
        const char* table = story == 1002 ? "AgentsChallengeInfo" : "ZorbChallengeInfo";
        // Nine done rows give three complete groups, so completion texts and bonus buttons are on
        // show as well.
        Screen_Challenges* s = list(rows(9, 9, table), story);
        ASSERT_NE(s, nullptr);
        const TestSupport::ScreenRect back = TestSupport::rectOf(s->widget(Screen_Challenges::kBackButton));
        int inView = 0;
        for (int g = 0; g < 3; ++g) {
            for (int id : {9200 + g, 8700 + g, 8400 + g, 8300 + 3 * g, 8301 + 3 * g, 8302 + 3 * g, 8600 + 3 * g,
                           8601 + 3 * g, 8602 + 3 * g}) {
                Quendal::Widget* piece = copy<Quendal::Widget>(s, id);
                ASSERT_NE(piece, nullptr) << id;
                const TestSupport::ScreenRect r = TestSupport::rectOf(piece);
                // Hidden pieces and those that start below the screen's foot cover nothing a
                // player sees, so they are left out of the count too.
                if (!piece->mVisible || r.minY >= Quendal::ScreenCoord::sScreenSize.Y) continue;
                ++inView;
                EXPECT_FALSE(r.overlaps(back)) << id << " " << r << " under the back button " << back;
            }
        }
        // Nine pieces in each of two groups make 18. Without this floor the test would pass if the
        // loop had skipped everything.
        EXPECT_GE(inView, 18) << "the first two groups are in view";
    }
}

// A completed challenge's button wears the done look, with its tick at the
// right: the caption, centred on the button, stays left of the tick, whole.
TEST_F(ChallengesTest, ACompletedButtonsCaptionStaysClearOfItsTick) {
    const float tick = tickStart();
    // These bounds also catch the two special results of tickStart: -1 for an unreadable picture
    // and 1 for one without a tick.
    ASSERT_GT(tick, 0.5f) << "the tick lies in the right half of the done look";
    ASSERT_LT(tick, 1.0f);
    // The captions' font: the test fixtures' block font, measured as any other.
    Quendal::FontManager* fonts = Quendal::FontManager::getInstancePtr();
    // The path is swapped for the two fonts and the building of the list, then put back before the
    // first ASSERT that follows, which could leave the test early with the path still changed. The
    // fonts must be registered before the list opens for its buttons to pick them up.
    const std::string savedPath = fonts->mTexturePath;
    fonts->mTexturePath = std::string(TOVIK_TEST_FIXTURES) + "/Fonts/";
    fonts->addFont("outlined", std::string(TOVIK_TEST_FIXTURES) + "/Fonts/blocks.fnt");
    fonts->addFont("normal", std::string(TOVIK_TEST_FIXTURES) + "/Fonts/blocks.fnt");
    Screen_Challenges* s = list(rows(3, 3));
    fonts->mTexturePath = savedPath;
    ASSERT_NE(s, nullptr);
    for (int id : {8600, 8601, 8602}) {
        auto* button = copy<Widget_PushButton>(s, id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_EQ(look(s, id), "chal_button_done.png");
        ASSERT_NE(button->mFont, nullptr);
        ASSERT_FALSE(button->mCaption.empty());
        const TestSupport::ScreenRect shape = TestSupport::rectOf(button);
        const float width = button->mFont->measureString(button->mCaption, 1.0f).X * button->mTextScale;
        // The caption is centred on the button and then shifted by its text offset. For a button
        // from 100 to 200 with no offset and a tick at 0.8, the tick begins at 180; a caption 50
        // wide runs from 125 to 175 and stays clear.
        const float centre = 0.5f * (shape.minX + shape.maxX) + button->mTextOffset.X;
        const float tickX = shape.minX + tick * (shape.maxX - shape.minX);
        EXPECT_LE(centre + 0.5f * width, tickX) << id << " \"" << button->mCaption << "\" in " << shape;
        // The left edge is checked too, so a caption cannot dodge the tick by sticking out on the
        // other side.
        EXPECT_GE(centre - 0.5f * width, shape.minX) << id;
    }
}

// Where an entry's text is drawn: its lines, less the spaces a word wrap
// leaves at their ends, left-aligned and centred on the entry's height.
TestSupport::ScreenRect challengeEntryText(Widget_Label* entry) {
    float width = 0.0f;
    int lines = 0;
    std::istringstream in(entry->getText());
    // The widest line gives the width. An empty line within the text still adds to the height,
    // while a newline at the very end adds no line.
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        width = std::max(width, entry->mFont->measureString(line, entry->mTextScale).X);
        ++lines;
    }
    // Three lines of a font with line height 20 at scale 0.5 give 30.
    const float height = float(lines) * entry->mFont->getLineHeight() * entry->mTextScale;
    const Quendal::Vector2 at = entry->getWorldPosition() - entry->mTextOffset;
    return {at.X, at.Y, at.X + width, at.Y + height};
}

// The shipped challenges of both stories in every offered language, with
// that language's own face: each entry's title and description stay within
// the entry's height and clear of its button, so no wrapped description runs
// into the one below.
TEST_F(ChallengesTest, EveryEntryStaysInItsOwnRowInEveryLanguage) {
    // A destructor does the cleaning up because a failed ASSERT returns from the test at once; the
    // fonts and script of the language being tried would otherwise reach later tests.
    struct Restore {
        ~Restore() {
            Quendal::FontManager::getInstancePtr()->removeAllFonts();
            TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {Quendal::ENGLISH_NTSC});
        }
    } restore;
    for (int i = 0; i < GameSettings::mLanguageCount; ++i) {
        const Quendal::Language language = GameSettings::mLanguageList[i];
        SCOPED_TRACE(TextManager::languageToString(language));
        // The order matters: the language is made current first, then its script is loaded, and
        // the old faces are removed before the fonts are loaded again for the language now
        // current.
        TextManager::mCurrentLanguage = language;
        TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {language});
        Quendal::FontManager::getInstancePtr()->removeAllFonts();
        GameSettings::reloadGameFonts();
        for (const int story : {1001, 1002}) {
            SCOPED_TRACE(story);
            // The empty SQL leaves the shipped challenges in place, since their real texts are
            // what must fit.
            Screen_Challenges* s = list("", story);
            ASSERT_NE(s, nullptr);
            // With no groups the loop below would check nothing and pass.
            ASSERT_GT(s->groupCount(), 0);
            for (int id = 8300; id < 8300 + 3 * s->groupCount(); ++id) {
                auto* entry = copy<Widget_Label>(s, id);
                ASSERT_NE(entry, nullptr) << id;
                ASSERT_NE(entry->mFont, nullptr) << id;
                const TestSupport::ScreenRect box = TestSupport::rectOf(entry);
                const TestSupport::ScreenRect text = challengeEntryText(entry);
                // Within the entry's own height; across, clear of its button
                // (a word wrap may end a line a space past the width).
                EXPECT_TRUE(text.minY >= box.minY - 0.5f && text.maxY <= box.maxY + 0.5f)
                    << id << " \"" << entry->getText() << "\" at " << text << " outside " << box;
                // An entry and its button are 300 apart: entry 8304 has button 8604.
                EXPECT_FALSE(text.overlaps(TestSupport::rectOf(copy<Widget_PushButton>(s, id + 300))))
                    << id << " \"" << entry->getText() << "\" under its button";
                // Neighbours are compared within a group only. The remainder is 2 for a group's
                // third entry, such as 8302, and the next id then belongs to another group.
                if (auto* below = copy<Widget_Label>(s, id + 1); below != nullptr && (id - 8300) % 3 != 2) {
                    EXPECT_FALSE(text.overlaps(challengeEntryText(below))) << id << " runs into " << id + 1;
                }
            }
            // The labels hold pointers to their fonts, so the list goes before the next language
            // removes them.
            ScreenManager::popAllScreens();
            ScreenManager::commitScreenChanges();
            mFrames.run(2);
        }
    }
}

// A level name with its own '!' in Castilian: the title's closing mark goes.
TEST_F(ChallengesTest, CastilianTitlesDropTheirLastMarkAfterANameWithItsOwn) {
    // The bytes C2 A1 are the inverted exclamation mark in UTF-8. The literal is split before
    // "Cae!" because C, a and e are hexadecimal digits and would otherwise be read as part of the
    // escape.
    mFiles.mFiles["/Tovik/Script/test_es.txt"] =
        "TEXT_ID\tCASTILIANSPANISH\t\nCHALLENGE_TITLE\t\xC2\xA1%L: %N!\t\nL_BANG\t\xC2\xA1" "Cae!\t\n"
        "L_ZORB_DROP_SHAFT\tEl pozo\t\nDASH\t-\t\nLEVEL\tNivel\t\nZORB_CHALLENGE_1_DESC\tSolo agua.\t\n";
    TextManager::loadScriptFromTSV("/Tovik/Script/test_es.txt", {Quendal::CASTILIANSPANISH});
    TextManager::mCurrentLanguage = Quendal::CASTILIANSPANISH;
    // The added row has id 3 and fills the group; with two rows there would be no group and
    // nothing listed. The level also needs its LevelInfo row, from which its name is found.
    Screen_Challenges* s = list(rows(2) + challenge(3, "/Tovik/Levels/bang", 0) +
                                "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked) VALUES "
                                "(990, 'L_BANG', '/Tovik/Levels/bang', 'LP_ZORB_ONE', 1);");
    ASSERT_NE(s, nullptr);
    const std::string bang = text(s, 8302);
    const std::string plain = text(s, 8300);
    // The title pattern ends in "!" and so does this name, so the plain result would end in
    // "Cae!!"; one mark is expected. The name without a mark, checked next, keeps the pattern's
    // own.
    EXPECT_EQ(bang.substr(0, bang.find('\n')), "\xC2\xA1" + GameSettings::levelShorthand("/Tovik/Levels/bang", true) +
                                                   ": \xC2\xA1" "Cae!");
    EXPECT_EQ(plain.substr(0, plain.find('\n')),
              "\xC2\xA1" + GameSettings::levelShorthand("/Tovik/Levels/zorb_drop_shaft", true) + ": El pozo!");
    TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
}

TEST_F(ChallengesTest, AnUnknownLevelIsNamedErr) {
    // This level has no row in LevelInfo. Both the shorthand and the name then fall back to ERR,
    // in the title as on the button, and the entry is still listed.
    Screen_Challenges* s = list(rows(2) + challenge(3, "/Tovik/Levels/nowhere", 0));
    ASSERT_NE(s, nullptr);
    const std::string entry = text(s, 8302);
    Quendal::PropertyList parts;
    parts.setValueForKey("L", "ERR");
    parts.setValueForKey("N", "ERR");
    EXPECT_EQ(entry.substr(0, entry.find('\n')),
              Quendal::StringHelper::formatString(TextManager::getString("CHALLENGE_TITLE"), parts));
    EXPECT_EQ(copy<Widget_PushButton>(s, 8602)->mCaption, "ERR");
}

// The 26th group would take ids of the next block: the list stops at 25.
TEST_F(ChallengesTest, SeventyEightRowsGiveTwentyFiveGroupsAndALoggedLine) {
    // The message is a warning, so the logger must let that severity through for the capture to
    // see it.
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_WARN;
    testing::internal::CaptureStderr();
    // 78 rows would make 26 groups; the limit leaves 25 with 75 buttons. The last ids are 8600 + 3
    // * 24 + 2 = 8674 and 8700 + 24 = 8724.
    Screen_Challenges* s = list(rows(78));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->groupCount(), 25);
    EXPECT_EQ(s->challengeButtons().size(), 75u);
    EXPECT_NE(copy<Widget_PushButton>(s, 8674), nullptr);
    EXPECT_NE(copy<Widget_PushButton>(s, 8724), nullptr);
    EXPECT_NE(log.find("78 rows"), std::string::npos) << log;
}

TEST_F(ChallengesTest, AnEmptyTableUnlocksInputAtOnce) {
    // Opened by hand because list() runs twelve frames, which would hide whether the input was
    // free at once. Here a single step has to be enough, with no entries to wait for.
    ASSERT_TRUE(mDatabase.openShipped(rows(0)));
    GameSettings::currentChallengeStoryLine = GameSettings::currentStoryline = 1001;
    open(Tovik::ST_Challenges, {});
    auto* s = dynamic_cast<Screen_Challenges*>(ScreenManager::getScreenWithName(Tovik::ST_Challenges));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->groupCount(), 0);
    mFrames.step();
    EXPECT_FALSE(s->inputLocked());
}

TEST_F(ChallengesTest, AChallengeTapStartsItsLevelWithItsIdAndRequirements) {
    // The sixth row is the one under test: it completes group 1 and alone carries requirements.
    Screen_Challenges* s = list(rows(5) +
                                    "INSERT INTO ZorbChallengeInfo (ID, Available, LevelName, LevelRequirements, Desc) "
                                    "VALUES (6, 1, '/Tovik/Levels/zorb_twin_pools', 'allowedFluids:steam', 'D');",
                                1001);
    ASSERT_NE(s, nullptr);
    // Both flags start true so that the tap can be seen to clear them.
    GameSettings::tovikLevel2Challenge = GameSettings::going2ChallengeScreen = true;
    // Button 8605 is 8600 + 5, the sixth row, so the challenge id taken over is 6: buttons count
    // from zero and rows from one.
    tap(s, 8605);
    EXPECT_TRUE(s->inputLocked());
    EXPECT_TRUE(GameSettings::currentLevelIsChallenge);
    EXPECT_TRUE(GameSettings::challenge2game);
    EXPECT_FALSE(GameSettings::tovikLevel2Challenge);
    EXPECT_FALSE(GameSettings::going2ChallengeScreen);
    EXPECT_EQ(GameSettings::currentLevelChallengeID, 6);
    EXPECT_EQ(GameSettings::currentLevelName, "L_ZORB_TWIN_POOLS");
    EXPECT_EQ(GameSettings::lastChallengeAttempt, 8605);
    // The first tap has locked the input, so the second must leave the noted attempt alone.
    tap(s, 8600);
    EXPECT_EQ(GameSettings::lastChallengeAttempt, 8605) << "locked once a tap leaves";
    // The game screen opens after a transition, so the stub has a record only once the frames have
    // run.
    mFrames.run(90);
    ASSERT_EQ(mLater.records(Tovik::ST_Game).size(), 1u);
    const Quendal::Property* requirements =
        mLater.records(Tovik::ST_Game)[0]->properties.getValueForKey("LevelRequirements");
    ASSERT_NE(requirements, nullptr);
    EXPECT_EQ(requirements->asString(), "allowedFluids:steam");
}

TEST_F(ChallengesTest, ABonusTapStartsItsLevelAsNoChallenge) {
    // All three rows are done, which ties the group's bonus button to a level.
    Screen_Challenges* s = list(rows(3, 3));
    ASSERT_NE(s, nullptr);
    // Starts true, as after an earlier challenge; a bonus level must not be taken for one, and so
    // the challenge id becomes -1 as well.
    GameSettings::currentLevelIsChallenge = true;
    tap(s, 8700);
    EXPECT_FALSE(GameSettings::currentLevelIsChallenge);
    EXPECT_TRUE(GameSettings::challenge2game);
    EXPECT_EQ(GameSettings::lastChallengeAttempt, 8700);
    EXPECT_EQ(GameSettings::currentLevelName, "L_ZORB_BONUS_FUNNEL");
    EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
}

// The special button leads to the secret level the catalogue holds open, and
// earns its achievement on the way.
TEST_F(ChallengesTest, TheSpecialButtonStartsTheSecretLevelAndEarnsItsAchievement) {
    // No row is done, so the special button is shown to work without any completed challenge.
    Screen_Challenges* s = list(rows(3));
    ASSERT_NE(s, nullptr);
    Quendal::AchievementManager* achievements = Quendal::AchievementManager::getInstancePtr();
    // The achievements are read from the main database, so list() has to open it first.
    achievements->loadAchievements(Quendal::MAIN_DATABASE_ID, "Achievements");
    ASSERT_NE(achievements->getAchievement("ACH_MINING_LASER"), nullptr);
    // Starting from 0 makes sure that the 100 found below was earned by this tap.
    ASSERT_EQ(achievements->getAchievement("ACH_MINING_LASER")->mPercentComplete, 0.0f);
    GameSettings::going2ChallengeScreen = true;
    tap(s, Screen_Challenges::kSpecialButton);
    EXPECT_TRUE(s->inputLocked());
    EXPECT_FALSE(GameSettings::going2ChallengeScreen);
    // Unlike a challenge or a bonus tap, this one leaves challenge2game off.
    EXPECT_FALSE(GameSettings::challenge2game);
    EXPECT_EQ(GameSettings::currentLevelName, "L_MINING_LASER");
    EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
    // The level's file is spelt with a z and its name key and achievement with an s; both
    // spellings are keys and must stay as they are.
    EXPECT_EQ(cell("SELECT Unlocked FROM LevelInfo WHERE Filename = '/Tovik/Levels/mining_lazer'"), 1);
    EXPECT_EQ(achievements->getAchievement("ACH_MINING_LASER")->mPercentComplete, 100.0f);
    mFrames.run(90);
    EXPECT_EQ(mLater.records(Tovik::ST_Game).size(), 1u);
}

TEST_F(ChallengesTest, TheBackKeyLeavesForWorldSelectAndTakesTheHeroBackToHisStory) {
    Screen_Challenges* s = list(rows(3));
    ASSERT_NE(s, nullptr);
    // Set beforehand so that leaving can be seen to clear both.
    GameSettings::tovikLevel2Challenge = GameSettings::currentLevelIsChallenge = true;
    backKey();
    mFrames.run(90);
    // The list was opened for story 1001; leaving puts the current story back to 1000.
    EXPECT_EQ(GameSettings::currentStoryline, 1000);
    EXPECT_FALSE(GameSettings::tovikLevel2Challenge);
    EXPECT_FALSE(GameSettings::currentLevelIsChallenge);
    EXPECT_EQ(mLater.records(Tovik::ST_WorldSelect).size(), 1u);
}

}  // namespace
