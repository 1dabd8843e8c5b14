/*
 * Runs the hub screen against the shipped database and checks the pages it builds from the HubInfo
 * rows, how page, storyline and music follow the scroll, the queue of desk lights, and its answers
 * to presses and messages. A Visit holds the stepper, database, shell and loaders of one run, and
 * tests that need a fresh database for each case replace it. open() alters the database by SQL,
 * pushes the hub over a stub screen and runs one frame. From there press, scrollTo, send and
 * consumed drive the hub, and the stack, widgets, settings and tables show the outcome. The
 * settings are static, so SetUp sets them anew before each test.
 */
#include "Screens/Screen_Hub.h"

#include "Data/GameSettings.h"
#include "Data/PlayerDataSerializer.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_Sprite.h"
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/PresentFiles.h"
#include "support/SeededRand.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TestDatabase.h"
#include "support/WidgetRects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Widget;
using TestSupport::FrameStepper;
using Tovik::GameSettings;
using Tovik::Screen_Hub;

namespace {

const int kDb = Quendal::MAIN_DATABASE_ID;

// A first star in the hero's story: the hub's scroll and the other stories open.
const char* const kOneStar =
    "UPDATE LevelInfo SET Stars = 1 WHERE ID = (SELECT MIN(ID) FROM LevelInfo WHERE PackName = 'LP_ONE');";

// Goes through the broadcast manager, so the hub's answer is lost; consumed() calls the hub itself
// where the answer matters.
void send(int id, const PropertyList& properties = PropertyList()) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Handed to the hub as the broadcast would; true when it consumed it.
bool consumed(int id, const PropertyList& properties) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    auto* hub = dynamic_cast<Screen_Hub*>(ScreenManager::getScreenWithName(Tovik::ST_Hub));
    // A hub that is not on the stack gives false, just like one that lets the message pass, so a
    // test expecting false has to have opened it first.
    return hub != nullptr && hub->messageRx(message);
}

PropertyList props(std::initializer_list<std::pair<const char*, int>> values) {
    PropertyList list;
    for (const auto& [key, value] : values) list.setValueForKey(key, value);
    return list;
}

int playerValue(const std::string& name) {
    Quendal::DatabaseIterator rows(kDb, "SELECT EventValue FROM PlayerData WHERE EventName = ?",
                                   {Quendal::DatabaseValue(name)});
    // A missing row gives -1, which an event stored with the value -1 would give as well.
    return rows.next() ? rows.getIntAtIndex(0) : -1;
}

struct Visit {
    // The body runs once all members are built, so loader exists when the callback is bound to it.
    // Members are destroyed in reverse order, which leaves the frame stepper until last.
    Visit() {
        frames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&loader, &Tovik::ScreenLoader::screenFromName), 50);
    }
    FrameStepper frames;
    TestSupport::TestDatabase database;
    TestSupport::FakeShell shell;
    // Stub screens answer for these ids, so a test only has to look at which id ends up on the
    // stack. 519 is also the screen that open() puts beneath the hub.
    TestSupport::StubScreenLoader standIns{{506, 511, 513, 517, 519, 524, 532, 534, 535}};
    Tovik::ScreenLoader loader;
};

class HubTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(0);
        GameSettings::currentStoryline = 1000;
        GameSettings::musicOn = true;
        // The guided access test switches one feature off, so all of them are set again here for
        // the next test.
        for (bool& feature : GameSettings::enabledFeatures) feature = true;
        auto& english = Quendal::TextManager::mDictionary[Quendal::ENGLISH_NTSC];
        english["PLAY"] = "Play";
        english["DOWNLOAD"] = "Download";
        english["HUB_STAR"] = "Stars";
        english["HUB_MINION"] = "Minions";
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        mVisit = std::make_unique<Visit>();
    }
    void TearDown() override {
        // The visit goes before the text tables, so nothing in it is left running against a
        // cleared dictionary.
        mVisit.reset();
        Quendal::TextManager::clearTables();
        GameSettings::currentStoryline = 1000;
        GameSettings::currentLevelPackName = "";
    }

    // The shipped database changed by sql, the hub pushed and run one frame.
    Screen_Hub* open(const std::string& sql) {
        // The rows have to be altered before the push, because the hub builds its pages and
        // counters from them.
        EXPECT_TRUE(mVisit->database.openShipped(sql));
        ScreenManager::pushScreen(519);
        ScreenManager::pushScreen(Tovik::ST_Hub);
        ScreenManager::commitScreenChanges();
        frames().run(1);
        // Null when the hub did not make it onto the stack. widget(), press() and scrollTo() use
        // the hub without a check, so they need a successful open().
        return hub();
    }
    static Screen_Hub* hub() { return dynamic_cast<Screen_Hub*>(ScreenManager::getScreenWithName(Tovik::ST_Hub)); }
    FrameStepper& frames() { return mVisit->frames; }
    TestSupport::FakeShell& shell() { return mVisit->shell; }
    // Widgets of a row are numbered by a block of a hundred plus the row's ID: 2002 is the play
    // button of row 2 and 2203 the download button of row 3. Null means that the widget was not
    // built.
    Widget* widget(int id) { return hub()->mWidgetManager->getWidget(id); }
    std::string background(int id) {
        auto* label = dynamic_cast<Quendal::Widget_Label*>(widget(id));
        return label == nullptr || !label->mBGTexture ? std::string() : label->mBGTexture->getFileName();
    }
    std::string text(int id) {
        auto* label = dynamic_cast<Quendal::Widget_Label*>(widget(id));
        // The marker keeps a label that does not exist apart from one that is there with no text.
        return label == nullptr ? "(none)" : label->getText();
    }
    // The widget fires as a tap would, and the frame runs the changes it queued.
    void press(int id, bool valBool = true) {
        // The hub's handler is called directly, past the widget's own enabled state. A press on a
        // disabled button therefore still reaches the hub, which has to turn it down itself.
        Widget::WidgetActionRet ret;
        ret.valBool = valBool;
        hub()->handleEvent(id, ret, widget(id));
        frames().run(1);
    }
    // The scroll held at page index: the set is hidden, so the manager does
    // not run its spring and the hub reads the offset as it was left.
    void scrollTo(float index) {
        // One page is 0.85 of the screen's width and later pages lie at negative offsets: on a
        // screen 320 wide, index 0.5 gives -0.5 x 0.85 x 320 = -136.
        hub()->scrollSet()->mOffSet = -index * 0.85f * Quendal::ScreenCoord::sScreenSize.X;
        hub()->scrollSet()->mDollyTarget = -1;
        hub()->scrollSet()->mVisible = false;
    }

    std::unique_ptr<Visit> mVisit;
};

// ---- the build ----

TEST_F(HubTest, WithoutAStarOnlyTheHeroStoryIsOpen) {
    Screen_Hub* screen = open("UPDATE PlayerData SET EventValue = 1 WHERE EventName = 'AgentsPackState';");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(widget(101)->mEnabled) << "scroll disabled";
    EXPECT_EQ(screen->pageCount(), 4) << "three stories and the monitors";
    EXPECT_EQ(screen->hubButtons().at(2).storyline, 1001);
    // An installed 1001 gets a disabled play button, 1002 (not installed) disabled PLAY and DOWNLOAD.
    ASSERT_NE(widget(2002), nullptr);
    EXPECT_FALSE(widget(2002)->mEnabled);
    EXPECT_FALSE(widget(2103)->mEnabled);
    EXPECT_FALSE(widget(2203)->mEnabled);
    EXPECT_TRUE(widget(2001)->mEnabled);
    // Rows 2 and 3 are locked and carry a notice; the hero's row 1 has none.
    for (int id : {2402, 2403}) EXPECT_NE(widget(id), nullptr) << "lock notice " << id;
    EXPECT_EQ(widget(2401), nullptr);
    frames().run(30);
    EXPECT_EQ(screen->currentHubIndex(), 0) << "no entry dolly";

    // The hero's tile starts the first pack at once.
    frames().tap(frames().frame() + 1, Quendal::Vector2(160, 230));
    // The count has to cover the tap, which only starts in the next frame, and the change of
    // screens after it.
    frames().run(42);
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE");
    EXPECT_EQ(frames().stackIds().back(), 513u);
}

TEST_F(HubTest, TheDeskSpritesHaveTheAnimationsTheHubPlays) {
    open("");
    // Animations are looked up by name at run time, so no compiler would notice a renamed one;
    // this table does.
    const struct {
        const char* path;
        const char* animation;
    } cases[] = {{"/Tovik/Sprites/story_frame_light.sprite", "blink_cycle1_slow"},
                 {"/Tovik/Sprites/story_frame_light.sprite", "blink_cycle2_slow"},
                 {"/Tovik/Sprites/ui_small_monitor_light.sprite", "blink_cycle_slow"},
                 {"/Tovik/Sprites/ui_small_monitor_wave.sprite", "wave_normal"},
                 {"/Tovik/Sprites/desk_console_handle.sprite", "up"},
                 {"/Tovik/Sprites/desk_console_handle.sprite", "down"}};
    for (const auto& c : cases) {
        Quendal::Widget_Sprite sprite(1, Quendal::Vector2(0, 0), Quendal::Vector2(10, 0), c.path);
        ASSERT_NE(sprite.getSprite(), nullptr) << c.path;
        EXPECT_TRUE(sprite.getSprite()->getAnimation(c.animation).get() != nullptr) << c.path << " " << c.animation;
    }
}

TEST_F(HubTest, WithoutAStarTheOtherStoriesDoNothing) {
    open("");
    // Row 2 has its play button at 2002 when installed and at 2102 when it needs a download. Both
    // ids are fired, and the one that was not built reaches the hub with a null widget.
    press(2002);
    press(2102);
    EXPECT_EQ(frames().stackIds(), (std::vector<unsigned>{519, Tovik::ST_Hub}));
    EXPECT_EQ(GameSettings::currentStoryline, 1000);
}

TEST_F(HubTest, CountersComeFromTheRowsStatements) {
    struct Case {
        const char* name;
        const char* itemSql1;
        const char* starSql2;
        const char* stars;        // the star label of row 2
        bool itemsShown;
        const char* items;        // the item label of row 2 when shown
    };
    // Three is taken off both item counts: 5 becomes 2 and -1 becomes -4, which reads "2/-4". A
    // first count of 3 leaves 0, and then no item label is built at all.
    const Case cases[] = {
        {.name = "five minions, less the three built in", .itemSql1 = "SELECT 5", .starSql2 = "SELECT 42",
         .stars = "0/42", .itemsShown = true, .items = "2/-4"},
        {.name = "three minions hide the items", .itemSql1 = "SELECT 3", .starSql2 = "", .stars = "0/",
         .itemsShown = false, .items = ""},
        {.name = "a refused counter counts as no row", .itemSql1 = "DELETE FROM LevelInfo",
         .starSql2 = "SELECT 1; DELETE FROM LevelInfo", .stars = "0/", .itemsShown = false, .items = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old visit has to be gone first. Assigning a new one straight away would build it
        // while the old one is still alive, with two databases, shells and steppers at once.
        mVisit.reset();
        mVisit = std::make_unique<Visit>();
        std::string sql = "UPDATE HubInfo SET ItemSQL1 = '" + std::string(c.itemSql1) +
                          "', ItemSQL2 = 'SELECT -1', StarSQL1 = '', StarSQL2 = '" + c.starSql2 + "' WHERE ID = 2;";
        // A valid statement that yields no row, which leaves nothing after the slash.
        if (std::string(c.starSql2).empty()) sql += "UPDATE HubInfo SET StarSQL2 = 'SELECT 1 WHERE 0' WHERE ID = 2;";
        ASSERT_NE(open(sql), nullptr);
        EXPECT_EQ(text(1402), c.stars);
        if (c.itemsShown) {
            EXPECT_EQ(text(1602), c.items);
            // The item label exists but starts hidden, which is not the same as never having been
            // built, as the other branch expects.
            EXPECT_FALSE(widget(1602)->mVisible);
        } else {
            EXPECT_EQ(widget(1602), nullptr);
            EXPECT_EQ(widget(1702), nullptr);
        }
        EXPECT_GT(Quendal::DatabaseManager::sumColAsInt(kDb, "SELECT COUNT(*) FROM LevelInfo"), 0);
    }
}

TEST_F(HubTest, CountersThatWouldWriteAreRefusedAndChangeNothing) {
    // Each statement is pasted between single quotes in the UPDATE below, so quotes inside it are
    // doubled here; the ATTACH ends up in the table with single ones.
    const char* refused[] = {
        "UPDATE LevelInfo SET Stars = 3",
        "DELETE FROM LevelInfo",
        "INSERT INTO LevelInfo (ID) VALUES (99999)",
        "ATTACH DATABASE ''/tmp/tovik-hub-attach.db'' AS other",
        "PRAGMA user_version = 9",
        "SELECT 1; DELETE FROM LevelInfo",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        mVisit.reset();
        mVisit = std::make_unique<Visit>();
        const std::string text = "UPDATE HubInfo SET StarSQL1 = '" + std::string(sql) + "', ItemSQL1 = '" + sql +
                                 "' WHERE ID = 1;";
        ASSERT_NE(open(text), nullptr);
        const int levels = Quendal::DatabaseManager::sumColAsInt(kDb, "SELECT COUNT(*) FROM LevelInfo");
        EXPECT_GT(levels, 0);
        EXPECT_EQ(Quendal::DatabaseManager::sumColAsInt(kDb, "SELECT SUM(Stars) FROM LevelInfo"), 0);
        EXPECT_EQ(Quendal::DatabaseManager::sumColAsInt(kDb, "PRAGMA user_version"), 0);
        EXPECT_EQ(Quendal::DatabaseManager::sumColAsInt(kDb, "SELECT COUNT(*) FROM pragma_database_list"), 1);
        // rfind from position 0 can only match at the very start, so 0 means that the label begins
        // with the slash. The local string named text hides the method, hence this->.
        EXPECT_EQ(this->text(1401).rfind("/", 0), 0u) << "no row: nothing before the slash";
        EXPECT_EQ(widget(1601), nullptr) << "no item count";
    }
}

TEST_F(HubTest, APackNeedingDownloadShowsPlayAndDownload) {
    Screen_Hub* screen = open(std::string(kOneStar) +
                              "UPDATE PlayerData SET EventValue = 1 WHERE EventName = 'AgentsPackState';");
    ASSERT_NE(screen, nullptr);
    auto* play = dynamic_cast<Quendal::Widget_PushButton*>(widget(2103));
    auto* download = dynamic_cast<Quendal::Widget_PushButton*>(widget(2203));
    ASSERT_NE(play, nullptr);
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(play->mCaption, "Play");
    EXPECT_EQ(download->mCaption, "Download");
    // An installed row builds 2002 alone, and neither 2102 nor 2202, the ids that a play and
    // download pair would have had in row 2.
    EXPECT_NE(widget(2002), nullptr) << "installed: play only";
    EXPECT_EQ(widget(2102), nullptr);
    EXPECT_EQ(widget(2202), nullptr);
    EXPECT_TRUE(widget(101)->mEnabled);
}

// The desk's console, lever and handle stand in front of the story pages
// (pages scroll sideways beneath them): a page's play and download buttons
// lie wholly above them, and clear of the page's own tile.
TEST_F(HubTest, AStoryPagesButtonsLieAboveTheConsoleAndClearOfItsTile) {
    Screen_Hub* screen = open("UPDATE PlayerData SET EventValue = 1 WHERE EventName = 'AgentsPackState';");
    ASSERT_NE(screen, nullptr);
    // Y grows downwards, so the smallest minY of the three widgets is the desk's highest edge. The
    // search starts from the bottom of the screen.
    float deskTop = Quendal::ScreenCoord::sScreenSize.Y;
    for (int id : {31, 32, 38}) {
        ASSERT_NE(widget(id), nullptr) << id;
        deskTop = std::min(deskTop, TestSupport::rectOf(widget(id)).minY);
    }
    for (int id : {2001, 2002, 2103, 2203}) {
        ASSERT_NE(widget(id), nullptr) << id;
        const TestSupport::ScreenRect button = TestSupport::rectOf(widget(id));
        EXPECT_LE(button.maxY, deskTop) << id << " " << button << " reaches under the desk's console";
        // The last two digits give the row: 2103 belongs to row 3, whose tile is 1003.
        const int row = id % 100;
        ASSERT_NE(widget(1000 + row), nullptr) << row;
        const TestSupport::ScreenRect tile = TestSupport::rectOf(widget(1000 + row));
        EXPECT_FALSE(button.overlaps(tile)) << id << " " << button << " over its tile " << tile;
    }
}

TEST_F(HubTest, RowsAreReadInTheirStoredOrderAndOutOfRangeIdsSkipped) {
    Screen_Hub* screen = open(
        "INSERT INTO HubInfo (ID, Storyline, TitleTexture, MainTexture, FrameTexture) VALUES "
        "(150, -1, 'x', 'x', 'x'), (-5, -1, 'x', 'x', 'x'), (40, -1, 'x', 'x', 'x');");
    ASSERT_NE(screen, nullptr);
    // Three rows are added but only one page, 4 + 1 = 5, since 40 alone is in range. An ID above
    // 99 would run into the next block of widget ids: 2000 + 150 is also 2100 + 50.
    EXPECT_EQ(screen->pageCount(), 5);
    EXPECT_EQ(screen->hubButtons().count(150), 0u);
    EXPECT_EQ(screen->hubButtons().count(-5), 0u);
    EXPECT_EQ(screen->hubButtons().count(40), 1u);
}

// ---- the frame ----

TEST_F(HubTest, ThePageFollowsTheScrollOneStepAFrameAfterTheSettleTime) {
    Screen_Hub* screen = open(kOneStar);
    ASSERT_NE(screen, nullptr);
    frames().run(130);  // entry dolly done and settled on the hero's page
    scrollTo(0.0f);
    frames().run(1);
    ASSERT_EQ(screen->currentHubIndex(), 0);
    // From page 0 a scroll of 0.6 is not enough and 0.7 is, so the page turns somewhere between
    // the two and not at the half-way mark.
    scrollTo(0.6f);
    frames().run(1);
    EXPECT_EQ(screen->currentHubIndex(), 0) << "0.6 page";
    scrollTo(0.7f);
    frames().run(1);
    EXPECT_EQ(screen->currentHubIndex(), 1) << "0.7 page";
    EXPECT_EQ(GameSettings::currentStoryline, 1001);
    // The scroll is now two pages past page 1, yet a single frame may move the index by one only,
    // to 2.
    scrollTo(3.0f);
    frames().run(1);
    EXPECT_EQ(screen->currentHubIndex(), 2) << "two pages: one step";
}

TEST_F(HubTest, NoStorylineOrMusicChangeInTheFirstSecondAndAHalf) {
    Screen_Hub* screen = open(kOneStar);
    ASSERT_NE(screen, nullptr);
    const int music = Quendal::SoundManager::getInstancePtr()->mCurrentMusicGroup;
    // Only one frame has run since the push. The page index follows the scroll even now, while the
    // storyline and the music group have to wait.
    scrollTo(1.0f);
    frames().run(1);
    EXPECT_EQ(screen->currentHubIndex(), 1);
    EXPECT_EQ(GameSettings::currentStoryline, 1000);
    EXPECT_EQ(Quendal::SoundManager::getInstancePtr()->mCurrentMusicGroup, music);
}

TEST_F(HubTest, StaticAndMusicMixWithTheScroll) {
    struct Case {
        float index;
        float staticVolume;
    };
    // The volumes are 1.5 times the distance to the nearest whole index: 0.25 gives 0.375, and 0.5
    // gives the peak of 0.75. Below zero the same holds: -1.2 lies 0.2 from -1 and gives 0.3,
    // never a negative volume.
    const Case cases[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.75f}, {1.5f, 0.75f}, {0.25f, 0.375f},
                          {-0.3f, 0.45f}, {-0.5f, 0.75f}, {-1.2f, 0.3f}};
    Screen_Hub* screen = open(kOneStar);
    ASSERT_NE(screen, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        scrollTo(c.index);
        frames().run(1);
        EXPECT_NEAR(screen->staticVolume(), c.staticVolume, 0.011f);
        EXPECT_GE(screen->staticVolume(), 0.0f);
        EXPECT_LE(screen->staticVolume(), 0.75f);
        // Music gives way by as much as the static takes: at a static volume of 0.75 it is down to
        // 0.25.
        EXPECT_NEAR(Quendal::SoundManager::getInstancePtr()->getMusicVolume(), 1.0f - screen->staticVolume(), 0.011f);
    }
}

TEST_F(HubTest, ADisabledHubNeverChangesPage) {
    Screen_Hub* screen = open("");
    ASSERT_NE(screen, nullptr);
    // The hub runs for a while first, so that the wait after opening, which also holds back the
    // storyline, is not what keeps it at 1000.
    frames().run(100);
    scrollTo(1.0f);
    frames().run(2);
    EXPECT_EQ(screen->currentHubIndex(), 0);
    EXPECT_EQ(GameSettings::currentStoryline, 1000);
}

TEST_F(HubTest, TheLightQueueFiresOneLightEveryTenthOfASecond) {
    // A fixed seed makes the choice of lights repeatable, though the checks below hold for a queue
    // of one to four.
    TestSupport::SeededRand seeded(3);
    Screen_Hub* screen = open("");
    ASSERT_NE(screen, nullptr);
    frames().run(120);  // the opening light's sequence runs out and its echo is heard
    ASSERT_TRUE(screen->lightQueue().empty());
    ASSERT_FALSE(screen->lightSequenceDone());
    press(33);
    press(33);  // the press's own echo: the queue is not empty, nothing more is queued
    const size_t queued = screen->lightQueue().size();
    ASSERT_GE(queued, 1u);
    ASSERT_LE(queued, 4u) << "at most the four other lights";
    // Two half steps of 0.05 s fire one light. With three queued the size reads 3 then 2, 2 then
    // 1, 1 then 0.
    for (size_t fired = 1; fired <= queued; ++fired) {
        frames().run(1, 0.05f);
        EXPECT_EQ(screen->lightQueue().size(), queued - fired + 1) << "half way";
        frames().run(1, 0.05f);
        EXPECT_EQ(screen->lightQueue().size(), queued - fired);
    }
    EXPECT_TRUE(screen->lightSequenceDone());
    // The last light's own press comes back the next frame: it only clears the flag.
    frames().run(1);
    EXPECT_FALSE(screen->lightSequenceDone());
    EXPECT_TRUE(screen->lightQueue().empty());
    // The next press starts a new sequence.
    press(36);
    EXPECT_FALSE(screen->lightQueue().empty());
}

// ---- input and messages ----

TEST_F(HubTest, PlayingAStoryClearsItsNoticeAndOpensWorldSelect) {
    Screen_Hub* screen = open(std::string(kOneStar) + "UPDATE HubInfo SET AlertText = 'HUB_NEWS' WHERE ID = 2;"
                                                      "UPDATE PlayerData SET EventValue = 2 WHERE EventName = 'ZorbPackState';");
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(widget(2302), nullptr) << "what's new shown";
    press(2002);
    frames().run(40);
    EXPECT_EQ(GameSettings::currentStoryline, 1001);
    EXPECT_EQ(frames().stackIds().back(), 532u);
    // Read back from the table, since the notice has to be cleared there and not just taken off
    // the screen.
    Quendal::DatabaseIterator alert(kDb, "SELECT AlertText FROM HubInfo WHERE ID = 2");
    ASSERT_TRUE(alert.next());
    EXPECT_EQ(alert.getStringAtIndex(0), "");
}

TEST_F(HubTest, TheRatePromptOpensOnceEnoughLevelsAreFinished) {
    struct Case {
        int numToPrompt;  // -1: no row
        bool prompt;
        int after;
    };
    // The finish counts add up to 20 + 5 = 25. A threshold of 20 is passed, so the prompt opens
    // and the next threshold is 25 + 10 = 35. A threshold of 25 is only reached, not passed, so
    // nothing opens and it stays. With no row the prompt opens as well, and the row is then
    // created with 35.
    const Case cases[] = {{20, true, 35}, {25, false, 25}, {-1, true, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numToPrompt);
        mVisit.reset();
        mVisit = std::make_unique<Visit>();
        std::string sql =
            "UPDATE LevelInfo SET TimesFinished = 0;"
            "UPDATE LevelInfo SET TimesFinished = 20 WHERE ID = (SELECT MIN(ID) FROM LevelInfo);"
            "UPDATE LevelInfo SET TimesFinished = 5 WHERE ID = (SELECT MAX(ID) FROM LevelInfo);"
            "DELETE FROM PlayerData WHERE EventName IN ('RateMePromptEligible', 'RateMePromptNumToPrompt');"
            "INSERT INTO PlayerData (EventName, EventValue) VALUES ('RateMePromptEligible', 1);";
        if (c.numToPrompt >= 0) {
            sql += "INSERT INTO PlayerData (EventName, EventValue) VALUES ('RateMePromptNumToPrompt', " +
                   std::to_string(c.numToPrompt) + ");";
        }
        ASSERT_NE(open(sql), nullptr);
        // The prompt comes with the answer about the network, so the message has to be handed over
        // before the frames are run.
        EXPECT_TRUE(consumed(1035, props({{"IsConnectedToWifi", 1}, {"IsConnected", 1}})));
        frames().run(40);
        EXPECT_EQ(frames().stackIds().back(), c.prompt ? 506u : unsigned(Tovik::ST_Hub));
        EXPECT_EQ(playerValue("RateMePromptNumToPrompt"), c.after);
    }
}

// Finish counts at the largest a record can spell: from another device's
// cloud text they are refused, so the total stays the player's own; already
// in the table (a damaged file) the total saturates, and the next threshold
// with it, rather than wrapping negative.
TEST_F(HubTest, TheRatePromptSurvivesTheLargestFinishCounts) {
    struct Case {
        const char* name;
        bool fromCloud;     // the counts arrive in a cloud text; else they are in the table
        bool prompt;
        long long after;
    };
    // In the cloud case the player's own 25 stands, and 25 + 10 = 35 is stored. In the other, two
    // rows of 2147483647 add up to more than an int holds: the total stops at 2147483647, and
    // adding 10 for the next threshold leaves it there.
    const Case cases[] = {
        {.name = "merged from the cloud", .fromCloud = true, .prompt = true, .after = 35},
        {.name = "stored in two rows", .fromCloud = false, .prompt = true, .after = 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mVisit.reset();
        mVisit = std::make_unique<Visit>();
        std::string sql =
            "UPDATE LevelInfo SET TimesFinished = 0;"
            "UPDATE LevelInfo SET TimesFinished = 25 WHERE ID = (SELECT MIN(ID) FROM LevelInfo);"
            "DELETE FROM PlayerData WHERE EventName IN ('RateMePromptEligible', 'RateMePromptNumToPrompt');"
            "INSERT INTO PlayerData (EventName, EventValue) VALUES ('RateMePromptEligible', 1);"
            "INSERT INTO PlayerData (EventName, EventValue) VALUES ('RateMePromptNumToPrompt', 0);";
        if (!c.fromCloud) {
            sql += "UPDATE LevelInfo SET TimesFinished = 2147483647 WHERE ID IN (SELECT ID FROM LevelInfo LIMIT 2);";
        }
        // open() would push the hub at once, but the cloud text has to be merged between opening
        // the database and building the hub, so its steps are written out here.
        ASSERT_TRUE(mVisit->database.openShipped(sql));
        if (c.fromCloud) {
            std::string levels;
            Quendal::DatabaseIterator names(kDb, "SELECT Name FROM LevelInfo");
            while (names.next()) levels += names.getStringAtIndex(0) + ":3,U,2147483647,2147483647,;";
            // Reset on both sides of the merge, so that nothing held by the serializer carries
            // over into it or out of it.
            Tovik::PlayerDataSerializer::resetAll();
            Tovik::PlayerDataSerializer::mergeRemoteInfo("", levels, "", "", "", "");
            Tovik::PlayerDataSerializer::resetAll();
            Quendal::DatabaseIterator largest(kDb, "SELECT MAX(TimesFinished) FROM LevelInfo");
            ASSERT_TRUE(largest.next());
            EXPECT_EQ(largest.getLongAtIndex(0), 25) << "no count from the cloud stored";
        }
        ScreenManager::pushScreen(519);
        ScreenManager::pushScreen(Tovik::ST_Hub);
        ScreenManager::commitScreenChanges();
        frames().run(1);
        EXPECT_TRUE(consumed(1035, props({{"IsConnectedToWifi", 1}, {"IsConnected", 1}})));
        frames().run(40);
        EXPECT_EQ(frames().stackIds().back(), c.prompt ? 506u : unsigned(Tovik::ST_Hub));
        Quendal::DatabaseIterator threshold(kDb,
                                            "SELECT EventValue FROM PlayerData WHERE EventName = 'RateMePromptNumToPrompt'");
        ASSERT_TRUE(threshold.next());
        // Read as a long, so that a stored value beyond the range of an int would show as it is
        // and not be cut down to one that fits.
        EXPECT_EQ(threshold.getLongAtIndex(0), c.after);
    }
}

TEST_F(HubTest, ADownloadWaitsForItsAnswerOnlyWhileItsScreenIsOpen) {
    Screen_Hub* screen = open(std::string(kOneStar) +
                              "UPDATE PlayerData SET EventValue = 1 WHERE EventName = 'AgentsPackState';");
    ASSERT_NE(screen, nullptr);
    frames().run(1);
    shell().clear();
    press(2203);
    frames().run(40);
    ASSERT_EQ(frames().stackIds().back(), 535u);
    EXPECT_TRUE(screen->downloadPending());
    // The same message gets two answers in this test. While 535 is open the hub lets it pass on to
    // that screen; after the pop the hub consumes it, although the download was never answered.
    EXPECT_FALSE(consumed(1035, props({{"IsConnectedToWifi", 1}, {"IsConnected", 1}})))
        << "the download screen needs the answer";
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    frames().run(40);
    ASSERT_EQ(frames().stackIds().back(), unsigned(Tovik::ST_Hub));
    press(550);  // the monitor link asks for the network first
    // Cleared after the press, so that the 1033 counted below can only come from the answer and
    // not from the press itself.
    shell().clear();
    EXPECT_TRUE(consumed(1035, props({{"IsConnectedToWifi", 1}, {"IsConnected", 1}})));
    ASSERT_EQ(shell().count(1033), 1);
    EXPECT_EQ(shell().received(1033)[0].properties.getValueForKey("URLName")->asInt(), 4);
}

TEST_F(HubTest, TheLeverWithEveryLightLitStartsTheWorkshop) {
    Screen_Hub* screen = open(kOneStar);
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 5; ++i) {
        auto* light = dynamic_cast<Quendal::Widget_TimedButton*>(widget(33 + i));
        // A light may already be lit from the hub's opening, so only the others are pressed. No
        // frame runs between here and the lever, so all five, 33 to 37, are still lit when it is
        // handled.
        if (!light->isActive()) light->acceptNewFingerDown(0, nullptr);
    }
    hub()->handleEvent(32, Widget::WidgetActionRet{}, widget(32));
    frames().run(40);
    EXPECT_EQ(GameSettings::currentLevelName, "L_ALCHEMISTS_WORKSHOP");
    EXPECT_EQ(frames().stackIds().back(), 513u);
}

TEST_F(HubTest, TheLogoButtonStartsTheEntranceLevel) {
    ASSERT_NE(open(kOneStar), nullptr);
    ASSERT_NE(widget(3000), nullptr);
    press(3000);
    frames().run(40);
    EXPECT_EQ(GameSettings::currentLevelName, "L_MAKING_AN_ENTRANCE");
    EXPECT_EQ(frames().stackIds().back(), 513u);
}

TEST_F(HubTest, AnAvailableTransitionReplacesTheStack) {
    ASSERT_NE(open(kOneStar), nullptr);
    // The hub consumes the message in either case but acts only when exists is 1. The stack is
    // then 534 alone, so the screen beneath the hub is gone too.
    EXPECT_TRUE(consumed(1059, props({{"exists", 0}})));
    frames().run(2);
    EXPECT_EQ(frames().stackIds().back(), unsigned(Tovik::ST_Hub));
    EXPECT_TRUE(consumed(1059, props({{"exists", 1}})));
    frames().run(40);
    EXPECT_EQ(frames().stackIds(), (std::vector<unsigned>{534}));
}

TEST_F(HubTest, GuidedAccessHidesAndShowsTheLinks) {
    ASSERT_NE(open(kOneStar), nullptr);
    // The hub acts on the message but does not consume it, so it can still travel on to others.
    EXPECT_FALSE(consumed(1175, props({{"enabled", 1}})));
    EXPECT_FALSE(widget(92)->mVisible);
    EXPECT_FALSE(widget(96)->mVisible);
    // Link 96 needs feature 3 as well as guided access being off: it stays hidden here while 92
    // returns. Switching the feature back on is not enough by itself; the next message makes the
    // hub look again.
    GameSettings::enabledFeatures[3] = false;
    send(1175, props({{"enabled", 0}}));
    EXPECT_TRUE(widget(92)->mVisible);
    EXPECT_FALSE(widget(96)->mVisible);
    GameSettings::enabledFeatures[3] = true;
    send(1175, props({{"enabled", 0}}));
    EXPECT_TRUE(widget(96)->mVisible);
}


// ---- title logos ----

// Answers "present" for its list and notes every path asked.
struct AskedFiles : TestSupport::PresentFiles {
    AskedFiles() : TestSupport::PresentFiles(1) {}
    void fileExists(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                    const Quendal::PropertyList& userData) override {
        asked.push_back(path);
        TestSupport::PresentFiles::fileExists(path, done, userData);
    }
    bool wasAsked(const std::string& path) const { return std::count(asked.begin(), asked.end(), path) > 0; }
    std::vector<std::string> asked;
};

TEST_F(HubTest, TheLanguagesLogoReplacesTheEnglishOneWhenItExists) {
    struct Case {
        const char* name;
        int language;
        const char* hero;     // the background of title 1901 afterwards
        const char* villain;  // and of title 1902
    };
    // The swap is made for each title on its own: in French the hero's plate is found and
    // replaced, while the villain's is missing and keeps the English one.
    const Case cases[] = {
        {.name = "english", .language = 0, .hero = "ui_logo_en.webp", .villain = "ui_logo_zorb_en.webp"},
        {.name = "french: only the hero's plate exists in french", .language = 2, .hero = "ui_logo_fr.webp",
         .villain = "ui_logo_zorb_en.webp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mVisit.reset();
        mVisit = std::make_unique<Visit>();
        // The language has to be set before the hub is opened, since the plates are looked up
        // while it is being built.
        Quendal::TextManager::mCurrentLanguage = static_cast<Quendal::Language>(c.language);
        ASSERT_NE(open(""), nullptr);
        EXPECT_EQ(background(1901), std::string("/Tovik/Textures/") + c.hero);
        EXPECT_EQ(background(1902), std::string("/Tovik/Textures/") + c.villain);
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    }
}

TEST_F(HubTest, CastilianLooksForTheSpanishHeroPlateAndItsOwnForTheOthers) {
    using Quendal::TextManager;
    const std::string castilian = TextManager::getISOCodeForLanguage(static_cast<Quendal::Language>(7));
    const std::string spanish = TextManager::getISOCodeForLanguage(static_cast<Quendal::Language>(6));
    // With equal codes the checks below would want one and the same path both asked for and not
    // asked for.
    ASSERT_NE(castilian, spanish);
    // Has to exist before the hub is opened, or the questions asked during the build would not be
    // noted.
    AskedFiles files;
    TextManager::mCurrentLanguage = static_cast<Quendal::Language>(7);
    ASSERT_NE(open(""), nullptr);
    TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    EXPECT_TRUE(files.wasAsked("/Tovik/Textures/ui_logo_en.webp"));
    EXPECT_TRUE(files.wasAsked("/Tovik/Textures/ui_logo_" + spanish + ".webp"));
    // Castilian borrows the Spanish code for the hero's plate only; the zorb plate below is asked
    // for under Castilian's own code.
    EXPECT_FALSE(files.wasAsked("/Tovik/Textures/ui_logo_" + castilian + ".webp"));
    EXPECT_TRUE(files.wasAsked("/Tovik/Textures/ui_logo_zorb_" + castilian + ".webp"));
    EXPECT_EQ(background(1901), "/Tovik/Textures/ui_logo_en.webp") << "no Spanish plate: the English one stays";
}

}  // namespace
