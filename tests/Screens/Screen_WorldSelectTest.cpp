/*
 * Runs the pack selection screen against small databases and checks what it builds, what it writes
 * back and where it leads. A test opens a database first and pushes the screen afterwards, because
 * the screen turns the rows into pages on its way in; unlocks, scrolling and the door then need
 * frames to play out. Widget ids carry the pack id on top of a base such as 1000 or 10000, which
 * is how events are aimed at a pack. Language, fonts and the game settings are static and shared,
 * so tests set them and put them back.
 */
#include "Screens/Screen_WorldSelect.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TestDatabase.h"
#include "support/WidgetRects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Quendal::PropertyList;
using Quendal::ScreenManager;
using TestSupport::FrameStepper;
using Tovik::GameSettings;
using Tovik::Screen_WorldSelect;

namespace {

// One LevelPackInfo row.
std::string pack(int id, int storyline, const std::string& name, int unlocked, int starsRequired,
                 int simulate = 0, const std::string& album = "", int levelPack = 1) {
    // The name goes into the statement as it is, so a quote in it has to be doubled by the caller:
    // "P''B" is stored as P'B.
    return "INSERT INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, StarsRequired, TitleText, "
           "SubtitleText, LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, FB_AlbumName, "
           "SimulateUnlock) VALUES (" +
           std::to_string(id) + ", " + std::to_string(storyline) + ", '" + name + "', 0, " + std::to_string(unlocked) +
           ", " + std::to_string(starsRequired) + ", 'T_TITLE', 'T_SUB', 'T_LOCKED', 'main.png', 'frame.png', "
           "'locked.png', " + std::to_string(levelPack) + ", '" + album + "', " + std::to_string(simulate) + ");";
}

// A level of the pack holding that many stars.
std::string level(int id, const std::string& packName, int stars, int timesPlayed = 0) {
    // The star total that packs are measured against is the sum over these rows: two levels with 3
    // stars each give 6.
    return "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, Stars, TimesPlayed) VALUES (" +
           std::to_string(id) + ", 'l" + std::to_string(id) + "', '/Tovik/Levels/l', '" + packName + "', 1, " +
           std::to_string(stars) + ", " + std::to_string(timesPlayed) + ");";
}

// State 1 makes a story's packs ask for a download, as the villain test shows, and state 2 stands
// for an installed story.
std::string packState(const char* name, int state) {
    return std::string("INSERT INTO PlayerData (EventName, EventValue) VALUES ('") + name + "', " +
           std::to_string(state) + ");";
}

// Values are stored as text even when they look like numbers, which is the form in which deep link
// keys reach the screen.
PropertyList textProps(std::initializer_list<std::pair<const char*, const char*>> values) {
    PropertyList list;
    for (const auto& [key, value] : values) list.setValueForKey(key, value);
    return list;
}

class WorldSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(0);
        frames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&loader, &Tovik::ScreenLoader::screenFromName), 50);
        auto& english = Quendal::TextManager::mDictionary[Quendal::ENGLISH_NTSC];
        // The trailing %s and %n are there on purpose: they must come out unchanged, which they
        // would not if the text were handed to a printf-style call.
        english["PACK_LOCKED_BODY"] = "Win %d more stars %s %n";
        english["PURCHASE_PACK_DOWNLOAD"] = "Get %s";
        english["zorb01_NAME"] = "Villain";
        english["DOWNLOAD"] = "Download";
        english["NUMBER_STARS"] = "%d to go";
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        GameSettings::currentStoryline = 1000;
        // With -1 there is no current pack, and the screen falls back to a played pack or else to
        // the first page.
        GameSettings::currentLevelPackIndex = -1;
        GameSettings::currentLevelPackFacebookName = "";
        GameSettings::musicOn = false;
        GameSettings::appWasUpdated = false;
    }
    void TearDown() override {
        Quendal::TextManager::clearTables();
        GameSettings::currentStoryline = 1000;
        GameSettings::currentLevelPackIndex = -1;
    }

    // The database is opened before the push so that the screen finds its rows. Exactly one frame
    // runs, and the expected unlock delay counts on that. The result is null if the screen did not
    // come up, so callers assert it before using widget().
    Screen_WorldSelect* open(const std::string& sql, const PropertyList& props = PropertyList(),
                             std::vector<unsigned> below = {515}) {
        EXPECT_TRUE(database.open(sql));
        for (unsigned id : below) ScreenManager::pushScreen(id);
        ScreenManager::pushScreen(Tovik::ST_WorldSelect, props);
        ScreenManager::commitScreenChanges();
        frames.run(1);
        return screen();
    }
    Screen_WorldSelect* screen() {
        return dynamic_cast<Screen_WorldSelect*>(ScreenManager::getScreenWithName(Tovik::ST_WorldSelect));
    }
    Quendal::Widget* widget(int id) { return screen()->mWidgetManager->getWidget(id); }
    // Reads the row straight from the database, so it shows what the screen has written and not
    // what it holds in memory. A missing row gives -1, which no expected value uses.
    int column(const char* name, int id) {
        Quendal::DatabaseIterator rows(Quendal::MAIN_DATABASE_ID,
                                       std::string("SELECT ") + name + " FROM LevelPackInfo WHERE ID = ?",
                                       {Quendal::DatabaseValue(id)});
        return rows.next() ? rows.getIntAtIndex(0) : -1;
    }
    std::string lastBody(unsigned id) {
        auto records = standIns.records(id);
        if (records.empty()) return "<none>";
        const Quendal::Property* body = records.back()->properties.getValueForKey("Body");
        return body == nullptr ? "" : body->asString();
    }

    FrameStepper frames;
    TestSupport::TestDatabase database;
    TestSupport::FakeShell shell;
    TestSupport::StubScreenLoader standIns{{506, 515, 517, 520, 525, 535, 536}};
    Tovik::ScreenLoader loader;
};

// Stars equal to the requirement open the pack on this visit: the row is
// written, and after the scroll the lock plays its unlock, then the tiles
// cross-fade and the pack counts as open.
TEST_F(WorldSelectTest, ReachingTheStarsExactlyUnlocksThePackInFrontOfThePlayer) {
    GameSettings::currentLevelPackIndex = 0;  // the scroll then runs from page 0 to page 1
    Screen_WorldSelect* s = open(pack(1, 1000, "P_A", 1, 0) + pack(2, 1000, "P_B", 0, 6) + level(1, "P_A", 3) +
                                 level(2, "P_A", 3));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(column("Unlocked", 2), 1);
    // An entry pairs the page with the pack id. Pack 2 is the second page, counted from 0, hence
    // {1, 2}.
    ASSERT_EQ(s->unlockList(), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_TRUE(s->unlockBusy());
    ASSERT_EQ(s->lockActors().count(2), 1u) << "the lock stands on the locked tile";
    Quendal::SkeletonActor* lock = s->lockActors().at(2);
    EXPECT_EQ(lock->getCurrentAnimationName(), "Idle");
    EXPECT_NEAR(s->unlockDelay(), 3.0f - 1.0f / 60.0f, 1e-4f) << "2 s of scroll, times 1.5, less one frame";
    // 185 frames are about 3.08 seconds, just beyond the delay of 2.98. The lock has begun to open
    // by then, but the pack must not count as open until the cross-fade is over.
    frames.run(185);
    EXPECT_EQ(lock->getCurrentAnimationName(), "PlainUnlock");
    EXPECT_FALSE(s->buttonInfos().at(2).unlocked);
    frames.run(80);  // the unlock ends, the cross-fade starts
    EXPECT_GT(s->unlockFadeTime(), 0.0f);
    frames.run(100);
    EXPECT_TRUE(s->buttonInfos().at(2).unlocked);
    EXPECT_FALSE(widget(12002)->mVisible) << "the locked tile is gone";
    EXPECT_FALSE(s->unlockBusy());
    EXPECT_EQ(s->scrollSet()->getIndex(), 1);
}

TEST_F(WorldSelectTest, ASimulatedUnlockIsShownOnceAndCleared) {
    Screen_WorldSelect* s = open(pack(1, 1000, "P_A", 1, 0) + pack(2, 1000, "P_B", 1, 5, 1));
    ASSERT_NE(s, nullptr);
    // Pack 2 is already open in its row and has the simulate flag set. Clearing the flag during
    // this visit is what keeps the show from repeating on the next.
    EXPECT_EQ(column("SimulateUnlock", 2), 0);
    EXPECT_EQ(s->unlockList(), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_NE(widget(10002), nullptr) << "built as locked first";
    EXPECT_NE(widget(13002), nullptr) << "with the open tile waiting behind";
}

TEST_F(WorldSelectTest, TwoUnlocksAreSortedAndTheScrollGoesToTheHigher) {
    GameSettings::currentLevelPackIndex = 0;
    // The rows go in as 5, 7, 6 while the pages follow the ids, so pack 6 is page 1 and pack 7 is
    // page 2. Six stars satisfy both requirements, and the scroll ends on the later page.
    Screen_WorldSelect* s = open(pack(5, 1000, "P_A", 1, 0) + pack(7, 1000, "P_C", 0, 6) +
                                 pack(6, 1000, "P_B", 0, 3) + level(1, "P_A", 3) + level(2, "P_A", 3));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->unlockList(), (std::vector<std::pair<int, int>>{{1, 6}, {2, 7}}));
    frames.run(60);
    EXPECT_EQ(s->scrollSet()->getIndex(), 2);
}

TEST_F(WorldSelectTest, AVillainPackNeedingDownloadOffersTheDownload) {
    GameSettings::currentStoryline = 1001;
    // Pack 11 is marked unlocked and pack 12 lacks stars, yet both must offer the download: the
    // missing content outranks the star rule. They get no lock actor either, as there is nothing
    // to unlock with stars.
    Screen_WorldSelect* s =
        open(packState("ZorbPackState", 1) + pack(10, 1001, "Z_A", 1, 0) + pack(11, 1001, "Z_B", 1, 0) +
             pack(12, 1001, "Z_C", 0, 30));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->unlockList().empty());
    EXPECT_TRUE(s->buttonInfos().at(10).unlocked) << "the first pack stays open";
    for (int id : {11, 12}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(s->buttonInfos().at(id).unlocked);
        auto* tile = dynamic_cast<Quendal::Widget_PushButton*>(widget(10000 + id));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->mCaption, "Get Villain");
        EXPECT_EQ(dynamic_cast<Quendal::Widget_PushButton*>(widget(6000 + id))->mCaption, "Download");
        EXPECT_EQ(s->lockActors().count(id), 0u);
    }
    // A tap on the tile of pack 11 (10000 + 11) must lead to 535 and not to the dialogue 506 that
    // a pack short of stars brings up.
    s->handleEvent(10011, {}, nullptr);
    frames.run(2);
    EXPECT_EQ(standIns.records(535).size(), 1u);
    EXPECT_TRUE(standIns.records(506).empty());
}

TEST_F(WorldSelectTest, ALockedPackSaysHowManyStarsItLacksWithoutUsingTheTextAsAFormat) {
    Screen_WorldSelect* s = open(pack(1, 1000, "P_A", 1, 0) + pack(2, 1000, "P_B", 0, 6) + level(1, "P_A", 3));
    ASSERT_NE(s, nullptr);
    // 6000 + 2 is the button of pack 2. The pack wants 6 stars and the player has 3, so the text
    // says 3.
    s->handleEvent(6002, {}, nullptr);
    frames.run(2);
    EXPECT_EQ(lastBody(506), "Win 3 more stars %s %n");
    EXPECT_EQ(GameSettings::selectedLevelPackName, "P_B");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 1);
    // One placeholder is filled and a second stays as text, and a text without a placeholder comes
    // back unchanged.
    EXPECT_EQ(Screen_WorldSelect::lockedBody("%d of %d", 4), "4 of %d");
    EXPECT_EQ(Screen_WorldSelect::lockedBody("none", 4), "none");
}

TEST_F(WorldSelectTest, TheSliderShowsFromSevenPages) {
    for (int pages : {6, 7}) {
        SCOPED_TRACE(pages);
        // Each round gets a database of its own, so the six packs of the first do not mix with the
        // seven of the second. Popping the screens makes the page list be built anew.
        TestSupport::TestDatabase db;
        std::string sql;
        for (int i = 0; i < pages; ++i) sql += pack(i + 1, 1000, "P_" + std::to_string(i), 1, 0);
        ASSERT_TRUE(db.open(sql));
        ScreenManager::popAllScreens();
        ScreenManager::pushScreen(Tovik::ST_WorldSelect);
        ScreenManager::commitScreenChanges();
        frames.run(1);
        ASSERT_NE(screen(), nullptr);
        EXPECT_EQ(widget(110)->mVisible, pages >= 7);
        EXPECT_EQ(screen()->scrollSet()->getPageCount(), pages);
    }
}

// Pack 0's clones take the templates' ids; its page and the next pack's are
// still built from the templates and shown.
TEST_F(WorldSelectTest, PackZeroSharesItsIdsWithTheTemplatesAndStillShows) {
    Screen_WorldSelect* s = open(pack(0, 1000, "P_A", 1, 0) + pack(1, 1000, "P_B", 1, 0) + pack(2, 1000, "P_C", 0, 9));
    ASSERT_NE(s, nullptr);
    for (int id : {0, 1}) {
        SCOPED_TRACE(id);
        auto* page = dynamic_cast<Quendal::Widget_Group*>(widget(11000 + id));
        ASSERT_NE(page, nullptr);
        // Pack 0 gives clone ids such as 1000 + 0, the same as the template's own. The lookup
        // therefore goes through the page group, since asking the manager for 1000 could return
        // the template.
        for (int member : {1000 + id, 2000 + id, 3000 + id, 9000 + id}) {
            Quendal::Widget* w = page->getWidget(member);
            ASSERT_NE(w, nullptr) << member;
            EXPECT_TRUE(w->mVisible) << member;
        }
    }
    ASSERT_EQ(s->lockActors().count(2), 1u);
}

TEST_F(WorldSelectTest, WithNoCurrentOrPlayedPackTheFirstPageStays) {
    // No current index is set and no level has been played, so nothing asks for a scroll and the
    // entry update must not run.
    Screen_WorldSelect* s = open(pack(1, 1000, "P_A", 1, 0) + pack(2, 1000, "P_B", 1, 0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->scrollSet()->getIndex(), 0);
    EXPECT_FALSE(s->entryUpdateRan());
}

TEST_F(WorldSelectTest, ThePlayedPackIsShownWhenThereIsNoCurrentOne) {
    // The level of P_B has no stars but was played twice. Being played is enough to make its page,
    // number 1, the one shown.
    Screen_WorldSelect* s =
        open(pack(1, 1000, "P_A", 1, 0) + pack(2, 1000, "P_B", 1, 0) + level(1, "P_B", 0, 2));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->scrollSet()->getIndex(), 1);
    EXPECT_TRUE(s->entryUpdateRan());
}

TEST_F(WorldSelectTest, DeepLinkKeysArriveAsTextAndAreChecked) {
    struct Case {
        const char* key;
        const char* value;
        int dolly;        // the page the screen settles on
        unsigned pushed;  // the screen the key leads to, 0 none
        bool door;
    };
    // With three packs the pages run from 0 to 2, so 99 is held to 2 and -5 to 0. Text that is not
    // a whole number, or does not fit an int, leaves the index at -1 as if the key were absent. A
    // goCollectibles of "0" leads nowhere, so the value counts and not the mere presence of the
    // key.
    const Case cases[] = {
        {"DollyToPackIndex", "2", 2, 0, false},
        {"DollyToPackIndex", "99", 2, 0, false},
        {"DollyToPackIndex", "-5", 0, 0, false},
        {"DollyToPackIndex", "1; DROP TABLE", -1, 0, false},
        {"DollyToPackIndex", "99999999999999999999", -1, 0, false},
        {"goChallenges", "1", -1, 536, false},
        {"goCollectibles", "1", -1, 525, false},
        {"goCollectibles", "0", -1, 0, false},
        {"goFirstPack", "1", -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        TestSupport::TestDatabase db;
        ASSERT_TRUE(db.open(pack(1, 1000, "P_A", 1, 0) + pack(2, 1000, "P_B", 1, 0) + pack(3, 1000, "P_C", 1, 0)));
        // The old screen is removed and a frame is run before the new push, so screen() cannot
        // find the one from the previous case.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        frames.run(1);
        const size_t listsBefore = standIns.records(525).size();
        const size_t challengesBefore = standIns.records(536).size();
        ScreenManager::pushScreen(Tovik::ST_WorldSelect, textProps({{c.key, c.value}}));
        ScreenManager::commitScreenChanges();
        frames.run(3);
        ASSERT_NE(screen(), nullptr);
        EXPECT_EQ(screen()->dollyToPackIndex(), c.dolly);
        if (c.dolly >= 0) {
            EXPECT_EQ(screen()->scrollSet()->getIndex(), c.dolly);
        }
        EXPECT_EQ(screen()->isOpeningDoor(), c.door);
        if (c.door) {
            // goFirstPack acts like choosing the first pack: P_A becomes the current one and the
            // door starts to open.
            EXPECT_EQ(GameSettings::currentLevelPackName, "P_A");
        }
        frames.run(90);  // the navigation's transition
        EXPECT_EQ(standIns.records(525).size(), listsBefore + (c.pushed == 525 ? 1 : 0));
        EXPECT_EQ(standIns.records(536).size(), challengesBefore + (c.pushed == 536 ? 1 : 0));
        if (c.pushed == 525) {
            EXPECT_EQ(standIns.records(525).back()->properties.getValueForKey("NextScreen")->asInt(), 503);
        }
    }
}

TEST_F(WorldSelectTest, APackWithAnAlbumAsksForItsLikes) {
    Screen_WorldSelect* s = open(pack(1, 1000, "P_A", 1, 0, 0, "album_a") + pack(2, 1000, "P''B", 1, 0));
    ASSERT_NE(s, nullptr);
    // 1000 + 1 is the open tile of pack 1. Choosing it asks the shell for the album's likes,
    // records the name and the page index 0, and starts the door.
    s->handleEvent(1001, {}, nullptr);
    ASSERT_EQ(shell.count(1102), 1);
    EXPECT_EQ(shell.received(1102)[0].properties.getValueForKey("LevelPackID")->asString(), "album_a");
    EXPECT_EQ(GameSettings::currentLevelPackName, "P_A");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 0);
    EXPECT_TRUE(s->isOpeningDoor());
}

TEST_F(WorldSelectTest, APackWithoutAnAlbumAndAQuoteInItsNameAsksForNoLikes) {
    Screen_WorldSelect* s = open(pack(1, 1000, "P_A", 1, 0) + pack(2, 1000, "P''B", 1, 0));
    ASSERT_NE(s, nullptr);
    s->handleEvent(1002, {}, nullptr);
    EXPECT_EQ(shell.count(1102), 0);
    // The doubled quote of the statement is a single one in the row. Reading the name back as P'B
    // shows that the quote got through choosing the pack unharmed.
    EXPECT_EQ(GameSettings::currentLevelPackName, "P'B");
}

// The star counter's digits stand as high in every language as in English,
// each in its language's own face: the faces baked here give digits the same
// share of a line, so a padding of Japanese's own drew them at about half the
// height of every other language's.
TEST_F(WorldSelectTest, TheStarCounterIsDrawnAtOneSizeInEveryLanguage) {
    // A failed ASSERT returns from the test at once, so the fonts and the language are put back by
    // a destructor, which runs on that path as well.
    struct Restore {
        ~Restore() {
            Quendal::FontManager::getInstancePtr()->removeAllFonts();
            Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        }
    } restore;
    ASSERT_TRUE(database.open(pack(1, 1000, "P_A", 1, 0) + level(1, "P_A", 3)));
    // The language is set before the fonts are reloaded, and the screen is built after both, so
    // the label picks up the new face. A missing screen, label or font gives 0, which fails the
    // comparisons below instead of crashing.
    auto digitHeight = [this](Quendal::Language language) {
        Quendal::TextManager::mCurrentLanguage = language;
        Quendal::FontManager::getInstancePtr()->removeAllFonts();
        GameSettings::reloadGameFonts();
        ScreenManager::popAllScreens();
        frames.run(1);
        ScreenManager::pushScreen(515);
        ScreenManager::pushScreen(Tovik::ST_WorldSelect);
        ScreenManager::commitScreenChanges();
        frames.run(1);
        if (screen() == nullptr) return 0.0f;
        auto* stars = dynamic_cast<Quendal::Widget_Label*>(widget(300));
        if (stars == nullptr || stars->mFont == nullptr) return 0.0f;
        EXPECT_EQ(stars->getText(), "3/3");
        // The glyph's height in the font times the label's scale is the drawn height, so faces
        // baked at different sizes can be compared.
        return stars->mFont->getGlyphForCode('3').size.Y * stars->mTextScale;
    };
    const float english = digitHeight(Quendal::ENGLISH_NTSC);
    ASSERT_GT(english, 0.0f);
    for (int i = 0; i < GameSettings::mLanguageCount; ++i) {
        const Quendal::Language language = GameSettings::mLanguageList[i];
        SCOPED_TRACE(Quendal::TextManager::languageToString(language));
        // The ratio may lie between 0.85 and 1.15. That leaves room for differences between faces,
        // while digits at half height give 0.5 and fail.
        EXPECT_NEAR(digitHeight(language) / english, 1.0f, 0.15f);
    }
}

// Each shown pack's subtitle and each locked pack's texts (what it is and the
// stars it still needs), worded by the shipped table, in every offered
// language and every storyline: a line of at least 11 points (the least a
// caption is drawn with anywhere) and the text inside its own box. Every page takes the smallest scale among these labels,
// so a single text fitted to one line shrank every page's subtitle.
TEST_F(WorldSelectTest, EveryPacksSubtitleAndLockedTextReadInsideTheirBoxesInEveryLanguage) {
    // The storyline changes in the loops too, so it is restored with the fonts and the language,
    // even when an assertion ends the test early.
    struct Restore {
        ~Restore() {
            Quendal::FontManager::getInstancePtr()->removeAllFonts();
            Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
            GameSettings::currentStoryline = 1000;
        }
    } restore;
    // One pack locked in each storyline, the rest open; the story packs installed.
    ASSERT_TRUE(database.openShipped(
        "UPDATE LevelPackInfo SET Unlocked = CASE WHEN ID IN (1, 11, 21) THEN 0 ELSE 1 END;"
        "DELETE FROM PlayerData WHERE EventName IN ('ZorbPackState', 'AgentsPackState');" +
        packState("ZorbPackState", 2) + packState("AgentsPackState", 2)));
    static constexpr float kLeastLine = 11.0f;
    for (int i = 0; i < GameSettings::mLanguageCount; ++i) {
        const Quendal::Language language = GameSettings::mLanguageList[i];
        SCOPED_TRACE(Quendal::TextManager::languageToString(language));
        // The language comes first because the fonts are chosen by it; the script and the fonts
        // must both be in place before the screen measures its labels.
        Quendal::TextManager::mCurrentLanguage = language;
        Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {language});
        Quendal::FontManager::getInstancePtr()->removeAllFonts();
        GameSettings::reloadGameFonts();
        for (const int storyline : {1000, 1001, 1002}) {
            SCOPED_TRACE(storyline);
            GameSettings::currentStoryline = storyline;
            ScreenManager::popAllScreens();
            frames.run(1);
            ScreenManager::pushScreen(515);
            ScreenManager::pushScreen(Tovik::ST_WorldSelect);
            ScreenManager::commitScreenChanges();
            frames.run(1);
            ASSERT_NE(screen(), nullptr);
            // A page for each pack the storyline shows: its subtitle when open, its locked text when not.
            std::vector<int> expected, made;
            // The label id tells which kind of page is due: 3000 plus the pack id for an open pack
            // and 4000 plus it for a locked one. Pack 11 is locked and gives 4011, pack 12 is open
            // and gives 3012.
            Quendal::DatabaseIterator rows(Quendal::MAIN_DATABASE_ID,
                                           "SELECT ID, Unlocked FROM LevelPackInfo WHERE Hidden = 0 AND ID >= 0 AND "
                                           "Storyline = ? ORDER BY ID",
                                           {Quendal::DatabaseValue(storyline)});
            while (rows.next()) expected.push_back((rows.getIntAtIndex(1) != 0 ? 3000 : 4000) + rows.getIntAtIndex(0));
            const auto expectReadsInItsBox = [](Quendal::Widget_Label* label) {
                const int id = label->getWidgetNameAsInt();
                // The smaller of the two axis scales is used, so a label squeezed in one direction
                // is judged by its worse side.
                const float scale = label->mTextScale * std::min(label->getLocalScale().X, label->getLocalScale().Y);
                EXPECT_GE(label->mFont->getLineHeight() * scale, kLeastLine) << id << " \"" << label->getText() << "\"";
                // Where the label draws it: centred on its position less the text offset.
                float width = 0.0f;
                std::istringstream lines(label->getText());
                // The widest line decides the width. Blanks at a line's end are dropped first, as
                // they are not visible and would make the text seem wider than it looks.
                for (std::string line; std::getline(lines, line);) {
                    while (!line.empty() && line.back() == ' ') line.pop_back();
                    width = std::max(width, label->mFont->measureString(line, scale).X);
                }
                const Quendal::Vector2 at = label->getWorldPosition() - label->mTextOffset;
                // The text is centred sideways but hangs down from y: at x 160 and 200 wide it
                // spans 60 to 260, and its height runs from y downwards.
                const TestSupport::ScreenRect text{at.X - 0.5f * width, at.Y, at.X + 0.5f * width,
                                                   at.Y + label->mTextSize.Y * scale};
                const TestSupport::ScreenRect box = TestSupport::rectOf(label);
                // Half a unit is allowed on each side, so rounding in the measuring does not count
                // as running out of the box.
                EXPECT_TRUE(text.minX >= box.minX - 0.5f && text.maxX <= box.maxX + 0.5f &&
                            text.minY >= box.minY - 0.5f && text.maxY <= box.maxY + 0.5f)
                    << id << " \"" << label->getText() << "\" runs out of its box";
            };
            for (Quendal::Widget* widget : screen()->subtitleLabels()) {
                auto* label = dynamic_cast<Quendal::Widget_Label*>(widget);
                ASSERT_NE(label, nullptr);
                ASSERT_NE(label->mFont, nullptr);
                made.push_back(label->getWidgetNameAsInt());
                expectReadsInItsBox(label);
            }
            // A locked pack's page also says how many stars it still needs.
            for (const int id : expected) {
                // Ids below 4000 belong to open packs, which have no star text. For a locked pack
                // the label lies 1000 higher: 4011 leads to 5011.
                if (id < 4000) continue;
                auto* stars = dynamic_cast<Quendal::Widget_Label*>(widget(id + 1000));
                ASSERT_NE(stars, nullptr) << id + 1000;
                ASSERT_NE(stars->mFont, nullptr);
                expectReadsInItsBox(stars);
            }
            // Both lists are sorted because the order of the labels does not matter here.
            // Comparing them whole finds a missing page as well as a surplus or doubled one.
            std::sort(made.begin(), made.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(made, expected);
        }
    }
}

TEST_F(WorldSelectTest, BackActsOnce) {
    Screen_WorldSelect* s = open(pack(1, 1000, "P_A", 1, 0), PropertyList(), {520, 515});
    ASSERT_NE(s, nullptr);
    // Both presses come before a frame has run, so the second meets a screen that is already
    // leaving. One 515 was pushed by the test and one by going back, hence two records; a third
    // would mean that the second press acted too.
    s->backKeyPressed();
    s->backKeyPressed();
    frames.run(120);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{520, 515}));
    EXPECT_EQ(standIns.records(515).size(), 2u) << "one hub pushed";
}

TEST(WorldSelectParse, OnlyPlainDecimalTextIsANumber) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // The range is that of a 32-bit int: 2147483648 is one too many, while -2147483648 still fits.
    // The latter is written as -2147483647 - 1 because the literal 2147483648 is itself no int.
    // Blanks, exponents and hex prefixes are refused, so no partly read number gets through.
    const Case cases[] = {{"7", true, 7},     {"-3", true, -3},   {"+4", true, 4}, {"", false, 0},
                          {"-", false, 0},    {"1e3", false, 0},  {" 5", false, 0}, {"0x10", false, 0},
                          {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1}};
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(Screen_WorldSelect::parseInt(c.text, value), c.ok) << c.text;
        // The value is compared only after a success; what a refused text leaves in it is not laid
        // down here.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
