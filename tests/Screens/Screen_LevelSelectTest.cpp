#include "Screens/Screen_LevelSelect.h"

#include "Data/GameSettings.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManagerFixture.h"
#include "Screens/ScreenLoader.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/EveryLanguage.h"
#include "support/FakeShell.h"
#include "support/Messages.h"
#include "support/FrameStepper.h"
#include "support/SeededRand.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TestClock.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Quendal::Widget;
using TestSupport::FrameStepper;
using TestSupport::props;
using TestSupport::send;
using TestSupport::TestClock;
using Tovik::GameSettings;
using Tovik::Screen_LevelSelect;

namespace {

const float kFrame = 1.0f / 60.0f;

// Where the layout puts tile n.
Vector2 tileAt(int n) { return Vector2(70.0f + float(n % 4) * 60.0f, 150.0f + float(n / 4) * 64.0f); }

// One LevelInfo row of the test pack.
std::string levelRow(int id, const std::string& name, int unlocked, int type = 0, const std::string& start = "",
                const std::string& end = "", int stars = 0, const std::string& pack = "T_PACK") {
    // The parameters take type before stars, while the columns take Stars before Type. Strings are
    // pasted between single quotes as they are, so a quote inside a value has to arrive doubled,
    // as in T''PACK. levelRow(2001, "a", 1) gives the values 2001, 'a', '/Tovik/Levels/a',
    // 'T_PACK', 1, 0, 0, '', ''. The closing semicolon lets callers join rows into one script.
    return "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, Stars, Type, StartDate, EndDate) VALUES (" +
           std::to_string(id) + ", '" + name + "', '/Tovik/Levels/" + name + "', '" + pack + "', " +
           std::to_string(unlocked) + ", " + std::to_string(stars) + ", " + std::to_string(type) + ", '" + start +
           "', '" + end + "');";
}

// The storyline and pack name match what SetUp writes to GameSettings. TitleText holds a text key,
// which SetUp maps to "Test Pack", so that is the title the share messages end up showing.
const char* const kPackRow =
    "INSERT INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, TitleText) "
    "VALUES (70, 1000, 'T_PACK', 0, 1, 'T_PACK_TITLE');";

// Everything one visit of level select needs, made fresh for each visit: the
// frame loop first (it resets the screen manager), the shell before any screen.
struct LevelSelectVisit {
    // The members are built in declaration order before this body runs, so the loader exists by
    // the time its address goes into the callback. That address is also why a visit has to stay
    // where it was built: it lives in a unique_ptr or a local and is not moved.
    LevelSelectVisit() {
        frames.setDrawing(false);
        Quendal::ScreenManager::addScreenLoader(
            Quendal::makeCallback(&loader, &Tovik::ScreenLoader::screenFromName), 50);
    }
    FrameStepper frames;
    TestSupport::TestDatabase database;
    TestSupport::FakeShell shell;
    // Pushes of these screens can be read back through records(id). The tests look for 512 after
    // tapping a wrapped gift, 513 once the door has opened, 532 after going back, 535 for the
    // download, 528 after a refused post, and 506 for questions and notices.
    TestSupport::StubScreenLoader standIns{{506, 512, 513, 528, 532, 535}};
    Tovik::ScreenLoader loader;
    // Zero is only a placeholder; the real time has to be set before the screen is pushed.
    TestClock clock{0};
};

// Tests with several cases call newVisit before each open, so that frame counts, recorded pushes
// and shell messages start from nothing in each case.
class LevelSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(0);
        // The screen takes the pack to show from these statics when it is entered. A test that
        // wants another storyline or pack changes them after SetUp and before open.
        GameSettings::currentStoryline = 1000;
        GameSettings::currentLevelPackName = "T_PACK";
        GameSettings::isTakingScreenShot = false;
        // The expected strings in the tests follow from these entries. %B and %e are date
        // conversions filled from a gift's start date, while %s takes a name: "All stars of %s!"
        // with the pack title becomes "All stars of Test Pack!".
        auto& english = Quendal::TextManager::mDictionary[Quendal::ENGLISH_NTSC];
        english["DO_NOT_OPEN"] = "Opens on %B %e";
        english["TRI_GNOME_PACK_SHARE"] = "All stars of %s!";
        english["T_PACK_TITLE"] = "Test Pack";
        english["DOWNLOAD"] = "Get it";
        english["PURCHASE_LEVELS_DOWNLOAD"] = "Download %s";
        english["zorb01_NAME"] = "Villain";
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        newVisit();
    }
    void TearDown() override {
        // The visit goes first, so that the screen is torn down while the text tables and settings
        // it was built with are still there.
        mVisit.reset();
        Quendal::TextManager::clearTables();
        GameSettings::currentStoryline = 1000;
        GameSettings::currentLevelPackName = "";
        GameSettings::isTakingScreenShot = false;
    }
    void newVisit() {
        // Assigning the new visit alone would build it before the old one is destroyed, and the
        // old one's destructors would then run on the screen manager the new frame loop had just
        // reset.
        mVisit.reset();
        mVisit = std::make_unique<LevelSelectVisit>();
    }

    // The shipped database with the test pack's rows, the clock at now, and
    // level select entered and run for one frame.
    Screen_LevelSelect* open(const std::string& sql, const std::string& now = "2024-12-24 09:00:00") {
        // EXPECT is used because ASSERT cannot return from a function that gives back a pointer.
        // The pack row comes first and ends in a semicolon, so the caller's statements simply
        // follow it.
        EXPECT_TRUE(mVisit->database.openShipped(std::string(kPackRow) + sql));
        // By the end of the first frame the screen has already sorted its dated levels into
        // wrapped, opening and playable, so the time must be right before the push.
        mVisit->clock.set(TestClock::at(now));
        ScreenManager::pushScreen(Tovik::ST_LevelSelect);
        ScreenManager::commitScreenChanges();
        frames().run(1);
        // Gives null when the screen is not there or is of another class; callers assert on that
        // before they use any of the widget helpers.
        return dynamic_cast<Screen_LevelSelect*>(ScreenManager::getScreenWithName(Tovik::ST_LevelSelect));
    }
    FrameStepper& frames() { return mVisit->frames; }
    TestSupport::FakeShell& shell() { return mVisit->shell; }
    TestSupport::StubScreenLoader& standIns() { return mVisit->standIns; }
    Quendal::WidgetManager* widgets() {
        // Goes through the named screen without a null check, so it may be called only while level
        // select is on the stack.
        return ScreenManager::getScreenWithName(Tovik::ST_LevelSelect)->mWidgetManager;
    }
    Quendal::Widget_PushButton* tile(int n) {
        // Tile n is widget 300 + n, counted from zero, so the twenty tiles are 300 to 319.
        return dynamic_cast<Quendal::Widget_PushButton*>(widgets()->getWidget(300 + n));
    }
    int storedUnlocked(const std::string& name) {
        // Reads the table and not the screen, which shows whether an unlock was really saved. The
        // name is bound as a parameter, so quotes in it need no doubling. A missing row gives -1,
        // distinct from locked (0) and unlocked (1).
        Quendal::DatabaseIterator rows(Quendal::MAIN_DATABASE_ID, "SELECT Unlocked FROM LevelInfo WHERE Name = ?",
                                       {Quendal::DatabaseValue(name)});
        return rows.next() ? rows.getIntAtIndex(0) : -1;
    }
    // Down, up (the widget fires), and one more frame for the screen changes it queued.
    void tapAt(Vector2 point) {
        // The current frame has already run, so the touch is booked for the one after it.
        frames().tap(frames().frame() + 1, point);
        frames().run(3);
    }
    void tap(int n) { tapAt(tileAt(n)); }

    std::unique_ptr<LevelSelectVisit> mVisit;
};

TEST_F(LevelSelectTest, TilesShowNumberStarsAndLocksAndHideBeyondThePack) {
    Screen_LevelSelect* screen =
        open(levelRow(2001, "a", 1, 0, "", "", 3) + levelRow(2002, "b", 1, 0, "", "", 1) + levelRow(2003, "c", 0));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->buttonInfos().size(), 3u);
    EXPECT_EQ(screen->buttonInfos().at(0).filename, "/Tovik/Levels/a");
    EXPECT_TRUE(screen->buttonInfos().at(1).playable);
    EXPECT_FALSE(screen->buttonInfos().at(2).playable);
    EXPECT_EQ(tile(0)->mCaption, "1");
    EXPECT_EQ(tile(1)->mCaption, "2");
    EXPECT_EQ(tile(2)->mCaption, "");
    // The expected pictures come from other widgets of the same layout, not from file names, so
    // new artwork does not break the comparison.
    auto textureOf = [this](int id) {
        return dynamic_cast<Quendal::Widget_PushButton*>(widgets()->getWidget(id))->mNormalTexture.get();
    };
    EXPECT_EQ(tile(0)->mNormalTexture.get(), textureOf(603)) << "three stars";
    EXPECT_EQ(tile(1)->mNormalTexture.get(), textureOf(601)) << "one star";
    EXPECT_EQ(tile(2)->mNormalTexture.get(), textureOf(604)) << "locked";
    EXPECT_TRUE(tile(2)->mVisible);
    for (int n = 3; n < 20; ++n) EXPECT_FALSE(tile(n)->mVisible) << n;
    // The stars are 3 + 1 + 0 = 4, out of three levels at three stars each. The locked level
    // counts towards the nine.
    EXPECT_EQ(dynamic_cast<Quendal::Widget_Label*>(widgets()->getWidget(100))->getText(), "4/9");
    // Widget 499 is the template from which the collectible labels are placed, so it must not show
    // itself.
    EXPECT_FALSE(widgets()->getWidget(499)->mVisible);
    EXPECT_EQ(shell().count(1174), 1) << "guided access asked on entering";
    EXPECT_EQ(shell().count(1065), 0) << "not every star yet";
}

// The pack's first level is the one with the lowest ID, whatever order the rows were stored in.
// The tiles' numbers stand as high in every language as in English, each in
// its language's own face: the fonts baked here give digits the same share of
// a line in every face, so a padding taller for Chinese drew its numbers at
// half the height of every other language's.
TEST_F(LevelSelectTest, TileNumbersAreDrawnAtOneSizeInEveryLanguage) {
    TestSupport::expectEnglishSizesInEveryLanguage(
        [this](Quendal::Language) {
            // The language argument is ignored: the callback measures in whatever language is
            // current. A new visit makes the screen set up its tiles and fonts again for it.
            newVisit();
            std::vector<float> heights;
            if (open(levelRow(2001, "a", 1, 0, "", "", 3) + levelRow(2002, "b", 1, 0, "", "", 1)) == nullptr) return heights;
            for (int n : {0, 1}) {
                Quendal::Widget_PushButton* number = tile(n);
                // An assertion cannot leave a lambda that returns a vector, so a missing tile or
                // font is reported as an empty list.
                if (number == nullptr || number->mFont == nullptr) return std::vector<float>();
                // The drawn height is the glyph's height in its face times the tile's text scale:
                // a glyph 40 high at scale 0.5 stands 20 high. The glyph of 1 is measured on both
                // tiles, so the shape of the digit plays no part.
                heights.push_back(number->mFont->getGlyphForCode('1').size.Y * number->mTextScale);
            }
            return heights;
        },
        "tile");
}

TEST_F(LevelSelectTest, TheFirstLevelByIdIsUnlockedHoweverTheRowsWereStored) {
    // The rows go in as 2009, 2004, 2006 and all are locked. Taking them as stored would unlock
    // "late"; sorting by ID has to pick "early", and the unlock has to reach both the table and
    // the tile.
    Screen_LevelSelect* screen = open(levelRow(2009, "late", 0) + levelRow(2004, "early", 0) + levelRow(2006, "middle", 0));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(storedUnlocked("early"), 1);
    EXPECT_EQ(storedUnlocked("middle"), 0);
    EXPECT_EQ(storedUnlocked("late"), 0);
    EXPECT_EQ(screen->levelNames(), (std::vector<std::string>{"early", "middle", "late"}));
    EXPECT_TRUE(screen->buttonInfos().at(0).playable);
}

TEST_F(LevelSelectTest, APackOfMoreThanTwentyLevelsShowsTwentyTilesAndSaysSo) {
    std::string sql;
    for (int i = 0; i < 21; ++i) sql += levelRow(2100 + i, "l" + std::to_string(i), 1);
    // The capture has to be closed before the first ASSERT can leave the test, because Google Test
    // allows only one stderr capture at a time and a later one would abort.
    testing::internal::CaptureStderr();
    Screen_LevelSelect* screen = open(sql);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->buttonInfos().size(), 20u);
    EXPECT_NE(log.find("holds 21 levels"), std::string::npos) << log;
    EXPECT_EQ(tile(19)->mCaption, "20");
}

TEST_F(LevelSelectTest, APackNameWithAQuoteIsReadAsAName) {
    // The setting holds one quote while the rows below double it, as SQL text requires. The two
    // name the same pack only if the screen hands the name to the database as a value.
    GameSettings::currentLevelPackName = "T'PACK";
    Screen_LevelSelect* screen = open(levelRow(2201, "q1", 0, 0, "", "", 0, "T''PACK") + levelRow(2202, "q2", 0, 0, "", "", 0, "T''PACK") +
                                      levelRow(2203, "other", 0));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->levelNames(), (std::vector<std::string>{"q1", "q2"}));
    EXPECT_EQ(storedUnlocked("q1"), 1);
    // This row belongs to T_PACK. It stays locked, which shows that the unlock was limited to the
    // pack whose name has the quote.
    EXPECT_EQ(storedUnlocked("other"), 0);
}

// A calendar level (Type 2) behind an ordinary first level.
TEST_F(LevelSelectTest, CalendarLevelsWrapOpenExpireOrPlayByDate) {
    // now and storedUnlocked are what the screen is given; the rest is what it must show after one
    // frame. wrapped means the gift waits for its date, opening means it is unwrapped on this
    // visit, and unlockedAfter is the value then found in the table.
    struct Case {
        const char* name;
        const char* now;
        int storedUnlocked;
        bool wrapped;
        bool opening;
        bool playable;
        int unlockedAfter;
    };
    // The dates run from 2024-12-24 00:00:00 to 2025-01-06 23:59:59. One second before the start
    // the gift is wrapped; at the start itself it opens, so the start counts as inside. At the end
    // itself a level opened earlier is no longer playable, so the end counts as outside. The end
    // does not hold back a level that was not opened yet: in February it still opens.
    const Case cases[] = {
        {.name = "before the start", .now = "2024-12-23 23:59:59", .storedUnlocked = 0, .wrapped = true,
         .opening = false, .playable = false, .unlockedAfter = 0},
        {.name = "at the start", .now = "2024-12-24 00:00:00", .storedUnlocked = 0, .wrapped = false,
         .opening = true, .playable = true, .unlockedAfter = 1},
        {.name = "opened, before the end", .now = "2024-12-30 00:00:00", .storedUnlocked = 1, .wrapped = false,
         .opening = false, .playable = true, .unlockedAfter = 1},
        {.name = "opened, at the end", .now = "2025-01-06 23:59:59", .storedUnlocked = 1, .wrapped = false,
         .opening = false, .playable = false, .unlockedAfter = 1},
        {.name = "never opened, past the end", .now = "2025-02-01 00:00:00", .storedUnlocked = 0,
         .wrapped = false, .opening = true, .playable = true, .unlockedAfter = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newVisit();
        // The gift sits second because entering the screen unlocks the pack's lowest ID whatever
        // its row says, which would hide the effect of the dates.
        Screen_LevelSelect* screen = open(levelRow(2301, "first", 1) + levelRow(2302, "gift", c.storedUnlocked, 2,
                                                                     "2024-12-24 00:00:00", "2025-01-06 23:59:59"),
                                          c.now);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->waitingGiftCount(), c.wrapped ? 1u : 0u);
        EXPECT_EQ(screen->openingGiftCount(), c.opening ? 1u : 0u);
        EXPECT_EQ(screen->buttonInfos().at(1).playable, c.playable);
        EXPECT_EQ(storedUnlocked("gift"), c.unlockedAfter);
        // The tile has a gift sprite both while it waits and while it opens, and none in the
        // remaining cases.
        EXPECT_EQ(screen->giftOfTile(1) != nullptr, c.wrapped || c.opening);
    }
}

TEST_F(LevelSelectTest, GiftsOpenOneAfterAnotherFromAQuarterSecondAfterTheTransition) {
    // A fixed seed makes the random draws, and so the particle count checked below, the same on
    // each run.
    TestSupport::SeededRand seeded(5);
    Screen_LevelSelect* screen =
        open(levelRow(2401, "first", 1) + levelRow(2402, "g1", 0, 2, "2024-12-01 00:00:00") +
             levelRow(2403, "g2", 0, 2, "2024-12-02 00:00:00") + levelRow(2404, "g3", 0, 2, "2024-12-03 00:00:00"));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->openingGiftCount(), 3u);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(tile(n)->mBaseSize, Vector2(0, 0)) << "tile " << n << " grows later";
    // Half a second is twice the quarter-second delay, so this wait would show a delay that was
    // wrongly counted from entering the screen.
    frames().run(30);
    EXPECT_EQ(screen->currentGiftIndex(), -1) << "nothing opens before the transition says so";

    // Takes the part of the transition reporting its phase; the quarter second is counted from
    // here.
    screen->notifyTransitionPhaseChange(4);
    // A quarter second is 15 frames. The test looks after 14 and after 16, which leaves a frame on
    // either side for rounding of the summed time.
    frames().run(14);  // 0.233 s
    EXPECT_EQ(screen->currentGiftIndex(), -1);
    frames().run(2);  // 0.267 s
    EXPECT_EQ(screen->currentGiftIndex(), 0);
    EXPECT_GE(screen->liveParticleCount(), 6);
    EXPECT_LE(screen->liveParticleCount(), 8);
    EXPECT_FALSE(screen->giftRunning(1));
    // "open" is four frames at 8 a second.
    frames().run(31);
    // Four animation frames at 8 a second last 0.5 s, or 30 game frames, so 31 steps end in the
    // next gift's turn.
    EXPECT_EQ(screen->currentGiftIndex(), 1) << "the second opens when the first has finished";
    // Running and current are different things: the first gift goes on growing its tile while the
    // second is already the one being opened.
    EXPECT_TRUE(screen->giftRunning(0));
    EXPECT_FALSE(screen->giftRunning(1));
    frames().run(31);
    EXPECT_EQ(screen->currentGiftIndex(), 2);
    frames().run(120);
    EXPECT_EQ(screen->openingGiftCount(), 0u) << "all gone once the last has grown its tile";
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(tile(n)->mBaseSize, tile(0)->mBaseSize) << "tile " << n;
}

TEST_F(LevelSelectTest, AWrappedGiftSaysWhenItOpensAndJiggles) {
    Screen_LevelSelect* screen =
        open(levelRow(2501, "first", 1) + levelRow(2502, "gift", 0, 2, "2024-12-31 00:00:00", "2025-01-06 00:00:00"));
    ASSERT_NE(screen, nullptr);
    Quendal::Sprite* gift = screen->giftOfTile(1);
    ASSERT_NE(gift, nullptr);
    frames().run(130);  // past the idle delay of at most 2 s
    // The scale at rest, taken once the gift has settled in. The jiggle has to leave it and then
    // come back to it.
    const Vector2 fitted = gift->getLocalScale();
    tap(1);
    ASSERT_EQ(standIns().records(512).size(), 1u);
    EXPECT_EQ(standIns().records(512)[0]->properties.at("Text").asString(), "Opens on December 31");
    // The tap itself ran three frames, so the gift is looked at in the middle of its jiggle, and
    // again 40 frames later when it is over.
    frames().run(6);
    EXPECT_NE(gift->getLocalScale(), fitted) << "jiggling";
    frames().run(40);
    EXPECT_EQ(gift->getLocalScale(), fitted) << "settled";
    // A tap on a wrapped gift ends with the alert and must not go on to start the level.
    EXPECT_TRUE(standIns().records(513).empty());
}

// Needs no screen, database or clock, since formatGiftDate is static and gets both the format and
// the time as arguments.
TEST(LevelSelectDateTest, OnlyPlainDateFormatsAreUsedAndAnythingElseGivesTheIsoDate) {
    struct Case {
        const char* name;
        std::string format;
        std::string shown;
    };
    const long long start = 1735603200;  // 2024-12-31 00:00:00 UTC
    // The second row lists the conversions that are let through; midnight shows as 00:00 under
    // %H:%M and as 12AM under %I%p. Anything else in the format, such as %n, %s or a percent sign
    // with nothing after it, drops the whole format and not just that part. An overlong or empty
    // result falls back in the same way.
    const Case cases[] = {
        {.name = "day and month", .format = "Opens on %B %e", .shown = "Opens on December 31"},
        {.name = "every allowed conversion", .format = "%a %A %b %d %H:%M %I%p %m %y %Y %%",
         .shown = "Tue Tuesday Dec 31 00:00 12AM 12 24 2024 %"},
        {.name = "writes through %n", .format = "%n", .shown = "2024-12-31"},
        {.name = "epoch seconds", .format = "%s", .shown = "2024-12-31"},
        {.name = "a lone % at the end", .format = "Opens %", .shown = "2024-12-31"},
        {.name = "too long for the text", .format = std::string(600, 'x'), .shown = "2024-12-31"},
        {.name = "empty", .format = "", .shown = "2024-12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps what the refused formats log out of the test output. The check in between is an
        // EXPECT, so the loop reaches the line that closes the capture before the next pass opens
        // another.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Screen_LevelSelect::formatGiftDate(c.format, start), c.shown);
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(LevelSelectTest, ThePickedLevelStartsWhenTheDoorHasOpenedAndTapsWaitMeanwhile) {
    Screen_LevelSelect* screen = open(levelRow(2601, "door_a", 1) + levelRow(2602, "door_b", 1) + levelRow(2603, "door_c", 0));
    ASSERT_NE(screen, nullptr);
    const Vector2 lockedScale = tile(2)->getLocalScale();
    tap(2);
    frames().run(4);
    EXPECT_NE(tile(2)->getLocalScale(), lockedScale) << "a locked tile jiggles";
    EXPECT_TRUE(standIns().records(512).empty()) << "an ordinary locked tile shows no alert";
    // The choice is stored in the tap itself, but the level starts only after the door animation.
    // That gap is what the following taps try to disturb.
    tap(1);
    EXPECT_TRUE(screen->isOpeningDoor());
    EXPECT_EQ(screen->selectedLevel(), "/Tovik/Levels/door_b");
    tap(0);                          // ignored: the door is opening
    tapAt(Vector2(50, 24));  // back, ignored too
    EXPECT_EQ(screen->selectedLevel(), "/Tovik/Levels/door_b");
    EXPECT_TRUE(standIns().records(532).empty());
    // Five frames at 10 a second last 0.5 s, or 30 game frames. The two ignored taps have already
    // used six, so these 40 end well past the door.
    frames().run(40);  // "OPEN" is five frames at 10 a second
    ASSERT_EQ(standIns().records(513).size(), 1u);
    EXPECT_EQ(GameSettings::mCurrentLevelFileName, "/Tovik/Levels/door_b");
}

TEST_F(LevelSelectTest, BackActsOnce) {
    Screen_LevelSelect* screen = open(levelRow(2701, "a", 1));
    ASSERT_NE(screen, nullptr);
    screen->backKeyPressed();
    // No frame runs between the two calls, so the first call must itself mark the screen as
    // leaving; waiting for the screen to go would let the second one through.
    screen->backKeyPressed();
    // World select comes under the navigation's transition, within 1.2 s.
    frames().run(72);
    EXPECT_EQ(standIns().records(532).size(), 1u);
}

TEST_F(LevelSelectTest, AMissingStoryPackLeavesFourTilesAndOffersTheDownload) {
    // Must be set before open, which reads the storyline; TearDown puts 1000 back.
    GameSettings::currentStoryline = 1001;
    std::string sql = "UPDATE PlayerData SET EventValue = 1 WHERE EventName = 'ZorbPackState';";
    for (int i = 0; i < 6; ++i) sql += levelRow(2800 + i, "z" + std::to_string(i), 1);
    Screen_LevelSelect* screen = open(sql);
    ASSERT_NE(screen, nullptr);
    // An UPDATE that matches no row is not an error in SQL, so this proves that the state was
    // really stored.
    ASSERT_EQ(GameSettings::getZorbPackStateInDB(), 1);
    // All six rows are stored as unlocked. The cut after the fourth tile therefore comes from the
    // pack's state and not from the levels.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(screen->buttonInfos().at(n).playable, n < 4) << n;
    for (int id : {2000, 2001, 2002}) EXPECT_TRUE(widgets()->getWidget(id)->mVisible) << id;
    EXPECT_FALSE(tile(4)->mEnabled);
    EXPECT_EQ(dynamic_cast<Quendal::Widget_PushButton*>(widgets()->getWidget(2002))->mCaption, "Get it");
    EXPECT_NE(dynamic_cast<Quendal::Widget_Label*>(widgets()->getWidget(2001))->getText().find("Villain"),
              std::string::npos);
    tapAt(Vector2(160, 380));
    ASSERT_EQ(standIns().records(535).size(), 1u);
    EXPECT_FALSE(standIns().records(535)[0]->properties.keyExists("Agents"));
}

TEST_F(LevelSelectTest, AFoundCollectibleSitsBesideThePlayableTilesNumber) {
    struct Case {
        const char* name;
        int storyline;
        const char* collectible;
        std::string image;
    };
    const Case cases[] = {
        {.name = "hero story: the icon widget's texture", .storyline = 1000, .collectible = "COLL_LANTERN",
         .image = "/Tovik/Textures/collectible_icon_1.png"},
        {.name = "villain story: the minion's picture", .storyline = 1001, .collectible = "Kettle",
         .image = "/Tovik/Textures/minion_normal_kettle.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newVisit();
        GameSettings::currentStoryline = c.storyline;
        // The collectible is written to the second and third level only, which gives the three
        // outcomes at once: none found, found and playable, found but locked. Pack state 2 is used
        // because state 1 would bring up the download offer in the villain story.
        Screen_LevelSelect* screen =
            open(levelRow(3101, "found", 1) + levelRow(3102, "second", 1) + levelRow(3103, "locked", 0) +
                 "UPDATE PlayerData SET EventValue = 2 WHERE EventName = 'ZorbPackState';"
                 "UPDATE LevelInfo SET CollectibleFound = '" + std::string(c.collectible) + "' WHERE ID IN (3102, 3103);");
        ASSERT_NE(screen, nullptr);
        // Labels are numbered 500 plus the tile's index, so 501 belongs to the second tile. The
        // other two must not exist at all, rather than being hidden.
        auto* label = dynamic_cast<Quendal::Widget_Label*>(widgets()->getWidget(501));
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->mBGTexture);
        // The texture keeps the name it was asked by whether or not the
        // file is there (the minion picture is not among the test's
        // textures), and whatever an earlier test asked the cache for.
        EXPECT_EQ(label->mBGTexture->getFileName(), c.image);
        // The template is laid out for tile 0, and a label keeps that offset to its own tile. With
        // the second tile 60 points further right, its label lies 60 points right of the template.
        const Widget* templ = widgets()->getWidget(499);
        EXPECT_EQ(label->getLocalPosition(),
                  templ->getLocalPosition() - tile(0)->getLocalPosition() + tile(1)->getLocalPosition());
        EXPECT_TRUE(label->mVisible);
        EXPECT_EQ(widgets()->getWidget(500), nullptr) << "no collectible on the first level";
        EXPECT_EQ(widgets()->getWidget(502), nullptr) << "a locked tile shows none";
    }
}

class LevelSelectShareTest : public LevelSelectTest {
protected:
    // Three stars on both levels make 6 of 6, and a complete pack is the condition for the screen
    // to ask the shell about sharing as it is entered.
    Screen_LevelSelect* openComplete() { return open(levelRow(2901, "a", 1, 0, "", "", 3) + levelRow(2902, "b", 1, 0, "", "", 3)); }
};

TEST_F(LevelSelectShareTest, ShareButtonsAppearOnlyWhenAvailableAndNotUnderGuidedAccess) {
    Screen_LevelSelect* screen = openComplete();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(shell().count(1065), 1);
    EXPECT_EQ(shell().count(1072), 1);
    EXPECT_FALSE(widgets()->getWidget(210)->mVisible);
    EXPECT_FALSE(widgets()->getWidget(211)->mVisible);
    // The two answers are independent: 1066 decides over button 211 and 1073 over button 210.
    // Having one available and the other not shows that they are not mixed up.
    send(1066, props({{"isAvailable", 1}}));
    send(1073, props({{"isAvailable", 0}}));
    EXPECT_TRUE(widgets()->getWidget(211)->mVisible);
    EXPECT_FALSE(widgets()->getWidget(210)->mVisible);
    send(1073, props({{"isAvailable", 1}}));
    EXPECT_TRUE(widgets()->getWidget(210)->mVisible);
    // Guided access hides both buttons although both services were reported as available. When it
    // ends, the screen asks the shell anew and does not bring back the old answers.
    send(1175, props({{"enabled", 1}}));
    EXPECT_FALSE(widgets()->getWidget(210)->mVisible);
    EXPECT_FALSE(widgets()->getWidget(211)->mVisible);
    send(1175, props({{"enabled", 0}}));
    EXPECT_EQ(shell().count(1065), 2) << "asked again once guided access ends";
}

TEST_F(LevelSelectShareTest, ATweetFadesTheButtonsOutSendsAfterASecondAndFadesBack) {
    Screen_LevelSelect* screen = openComplete();
    ASSERT_NE(screen, nullptr);
    send(1066, props({{"isAvailable", 1}}));
    frames().tap(frames().frame() + 1, Vector2(200, 470));
    // Two frames cover the touch down and the touch up, so the count starts at the frame in which
    // the button fired.
    frames().run(2);
    const int started = frames().frame();
    ASSERT_TRUE(screen->shareActive());
    EXPECT_TRUE(GameSettings::isTakingScreenShot);
    EXPECT_FALSE(widgets()->getWidget(200)->mEnabled);
    tap(0);  // ignored during the share
    EXPECT_TRUE(screen->selectedLevel().empty());
    while (shell().count(1071) == 0 && frames().frame() < started + 120) frames().run(1);
    ASSERT_EQ(shell().count(1071), 1);
    // Sixty frames make the second of fading and one more sends the message; two frames either way
    // are allowed for rounding.
    EXPECT_NEAR(frames().frame() - started, 61, 2) << "one second out, then the send";
    EXPECT_EQ(shell().received(1071)[0].properties.at("message").asString(), "@tovikgame All stars of Test Pack! #splorvik");
    // The button must be fully transparent at the moment of sending, because the screenshot flag
    // is on and it would otherwise be in the picture.
    EXPECT_EQ(dynamic_cast<Quendal::Widget_PushButton*>(widgets()->getWidget(211))->mColor.a, 0);
    // Fading back takes a second as well: 55 frames are still short of it, and 65 are past it.
    frames().run(55);
    EXPECT_FALSE(widgets()->getWidget(200)->mEnabled);
    frames().run(10);
    EXPECT_FALSE(screen->shareActive());
    EXPECT_TRUE(widgets()->getWidget(200)->mEnabled);
    EXPECT_EQ(dynamic_cast<Quendal::Widget_PushButton*>(widgets()->getWidget(211))->mColor.a, 255);
}

// The player's answer to the first post decides whether posting is allowed.
TEST_F(LevelSelectShareTest, TheFirstPostAsksAndStoresOnlyThePlayersAnswer) {
    struct Case {
        const char* name;
        int storedBefore;  // -1: never asked
        int answer;        // 1014, 1015, or 0 for none
        bool asks;
        int posts;
        int storedAfter;
        bool profile;
    };
    // Leaving the question unanswered is not a no: the stored value stays at -1, nothing is
    // posted, and the profile page stays away. Only the refusal opens that page.
    const Case cases[] = {
        {.name = "asked, yes", .storedBefore = -1, .answer = 1014, .asks = true, .posts = 1, .storedAfter = 1,
         .profile = false},
        {.name = "asked, no", .storedBefore = -1, .answer = 1015, .asks = true, .posts = 0, .storedAfter = 0,
         .profile = true},
        {.name = "asked, no answer yet", .storedBefore = -1, .answer = 0, .asks = true, .posts = 0,
         .storedAfter = -1, .profile = false},
        {.name = "allowed before", .storedBefore = 1, .answer = 0, .asks = false, .posts = 1, .storedAfter = 1,
         .profile = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newVisit();
        ASSERT_NE(openComplete(), nullptr);
        if (c.storedBefore != -1) GameSettings::setAllowFacebookPublishing(c.storedBefore);
        // The report of a finished login carries the post forward by itself, so no tap on the
        // share button is needed here.
        send(1075, props({{"isLoggedIn", 1}}));
        frames().run(1);
        EXPECT_EQ(standIns().records(506).size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(standIns().records(506)[0]->properties.at("ID").asInt(), 19);
            EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1) << "nothing stored before the answer";
            ScreenManager::popScreen(false);
            ScreenManager::commitScreenChanges();
            frames().run(1);
        }
        if (c.answer != 0) send(c.answer, props({{"ID", 19}}));
        // The profile page slides in under the navigation's transition.
        frames().run(72);
        EXPECT_EQ(shell().count(1079), c.posts);
        EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), c.storedAfter);
        EXPECT_EQ(standIns().records(528).size(), c.profile ? 1u : 0u);
        if (c.posts > 0) {
            // The post uses the bare share text, without the mention and tag that the tweet puts
            // around it.
            EXPECT_EQ(shell().received(1079)[0].properties.at("message").asString(), "All stars of Test Pack!");
        }
    }
}

TEST_F(LevelSelectShareTest, APostFirstChecksTheNetwork) {
    Screen_LevelSelect* screen = openComplete();
    ASSERT_NE(screen, nullptr);
    send(1073, props({{"isAvailable", 1}}));
    // Arranged before the tap, so that the screen's network question is met with a no. Request
    // 1076 must then not go out, and the dialogue shown is the one with ID 6, not the publishing
    // question 19.
    shell().answer(1034, 1035, props({{"IsConnected", 0}}));
    tapAt(Vector2(120, 470));
    EXPECT_EQ(shell().count(1076), 0);
    ASSERT_EQ(standIns().records(506).size(), 1u);
    EXPECT_EQ(standIns().records(506)[0]->properties.at("ID").asInt(), 6);
}

// However many gifts open on one visit, the unwrap sound plays once: the
// screen's output sounds like one play of the group, not several at once.
class LevelSelectSoundTest : public SoundTestSupport::SoundManagerTest {};

TEST_F(LevelSelectSoundTest, OneUnwrapSoundHoweverManyGiftsOpen) {
    // The tone lasts 0.6 s: longer than the 0.1 s that is measured, and shorter than the full
    // second rendered later, so it has ended before the comparison play begins.
    SoundTestSupport::ToneShape shape;
    shape.frequency = 500.0f;
    shape.seconds = 0.6f;
    ASSERT_TRUE(SoundTestSupport::writeToneFile(mDir / "unwrap.wav", shape));
    ASSERT_TRUE(initWith(R"(<SoundList><Group id="211"><Sound filename="@/unwrap.wav"/></Group></SoundList>)"));
    // This fixture comes from the sound tests, so the set-up of LevelSelectTest does not run and
    // its settings are repeated here.
    TestSupport::addShippedContent(0);
    GameSettings::currentStoryline = 1000;
    GameSettings::currentLevelPackName = "T_PACK";
    double screenRms = 0.0;
    {
        LevelSelectVisit visit;
        ASSERT_TRUE(visit.database.openShipped(std::string(kPackRow) + levelRow(3001, "first", 1) +
                                               levelRow(3002, "g1", 0, 2, "2024-12-01 00:00:00") +
                                               levelRow(3003, "g2", 0, 2, "2024-12-02 00:00:00") +
                                               levelRow(3004, "g3", 0, 2, "2024-12-03 00:00:00")));
        visit.clock.set(TestClock::at("2024-12-24 09:00:00"));
        ScreenManager::pushScreen(Tovik::ST_LevelSelect);
        ScreenManager::commitScreenChanges();
        visit.frames.run(1);
        auto* screen = dynamic_cast<Screen_LevelSelect*>(ScreenManager::getScreenWithName(Tovik::ST_LevelSelect));
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->openingGiftCount(), 3u);
        // One frame after entering is enough, and no transition phase has been reported: the sound
        // belongs to the entry and not to the single gifts opening.
        screenRms = SoundTestSupport::rms(render(0.1), 0);
    }
    render(1.0);  // the screen's sound runs out
    manager()->playSoundFromGroup(211, 1.0f, 1.0f);
    const double oneRms = SoundTestSupport::rms(render(0.1), 0);
    // Without this check two silent renders would pass the next one, since zero is near zero.
    // Three copies started together would measure about three times one play, far outside the 15
    // percent allowed.
    EXPECT_GT(oneRms, 0.01);
    EXPECT_NEAR(screenRms, oneRms, oneRms * 0.15);
    // No TearDown of the level select fixture runs here, so the pack name is cleared by hand for
    // the tests that follow.
    GameSettings::currentLevelPackName = "";
}

}  // namespace
