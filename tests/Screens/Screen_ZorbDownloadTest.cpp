#include "Screens/Screen_ZorbDownload.h"

#include "Data/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/Messages.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TestDatabase.h"

#include "LogoNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using TestSupport::FrameStepper;
using TestSupport::send;
using Tovik::GameSettings;
using Tovik::Screen_ZorbDownload;

namespace {

// The Y of 370 is where the fly-in test expects widget 4 to come to rest, so a tap here meets the
// button once the fly-in has ended.
const Vector2 kDownloadButton(160, 370);
const Vector2 kCloseButton(280, 80);
// The fly-in lasts half a second.
const int kFlyInFrames = 40;

// Both flags are sent as the integers 0 and 1, in the reply to the pop-up's network question.
PropertyList connection(int connected, int wifi) {
    return TestSupport::props({{"IsConnected", connected}, {"IsConnectedToWifi", wifi}});
}

// Progress is a fraction of the whole: 0.5 is expected to set the bar's value to 0.5.
PropertyList zorbProgress(float value) {
    PropertyList list;
    list.setValueForKey("downloadProgress", value);
    return list;
}

// Hears what the screen leaves unconsumed: made after the screen, it is
// offered each message after it.
struct LaterListener : Quendal::MessageReceiver {
    LaterListener() : Quendal::MessageReceiver(Quendal::MC_GENERAL) {}
    bool messageRx(const Quendal::Message& message) override {
        // The id is noted and the message left unconsumed, so listening does not change who else
        // hears it. The ids stay in order of arrival, which the comparison with a whole list
        // relies on.
        ids.push_back(message.mID);
        return false;
    }
    std::vector<int> ids;
};

// Everything one visit needs, built in the order declared and destroyed in reverse, so the loader
// goes first and the frame stepper last. Keep that in mind when moving a member.
struct ZorbVisit {
    ZorbVisit() {
        // The tests read widget values and never a picture, so frames advance without drawing.
        frames.setDrawing(false);
        // The callback points at this object's own loader, so the object must stay where it was
        // built; the fixture keeps it on the heap.
        ScreenManager::addScreenLoader(Quendal::makeCallback(&loader, &Tovik::ScreenLoader::screenFromName), 50);
    }
    FrameStepper frames;
    TestSupport::TestDatabase database;
    TestSupport::FakeShell shell;
    TestSupport::StubScreenLoader standIns{{506, 513, 515, 520, 525, 532, 536}};
    Tovik::ScreenLoader loader;
};

class ZorbDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(0);
        // Short texts that differ from one another, so the dialogue's body alone tells which key
        // the pop-up chose.
        auto& english = Quendal::TextManager::mDictionary[Quendal::ENGLISH_NTSC];
        english["WHOOPS"] = "Whoops";
        english["WIFI_REQUIRED"] = "Use Wi-Fi";
        english["ERROR_NETWORK"] = "No network";
        english["MEMORY"] = "No room";
        english["DOWNLOAD_DAMAGED"] = "Damaged";
        english["DOWNLOADING_FAILED"] = "Try later";
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        GameSettings::game2challenge = false;
        mVisit = std::make_unique<ZorbVisit>();
        // Message 1034 asks about the network and 1035 carries the reply. Connected on Wi-Fi is
        // the default; a test that needs another reply sets it again before tapping.
        mVisit->shell.answer(1034, 1035, connection(1, 1));
        // Both packs start at state 1, needing download, so a wrongly stored change to either one
        // shows.
        ASSERT_TRUE(mVisit->database.openShipped("UPDATE PlayerData SET EventValue = 1 WHERE EventName IN "
                                                 "('ZorbPackState', 'AgentsPackState');"));
    }
    void TearDown() override {
        // The visit goes while the text tables still stand, and the tables are cleared after it.
        mVisit.reset();
        Quendal::TextManager::clearTables();
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        GameSettings::game2challenge = false;
    }

    // The screens below first (bottom first), then the pop-up, flown in.
    Screen_ZorbDownload* open(std::vector<unsigned> below = {532}, const PropertyList& props = PropertyList()) {
        // The pushes take effect together at the commit, after which the fly-in is run to its end
        // so that taps find the widgets at rest.
        for (unsigned id : below) ScreenManager::pushScreen(id);
        ScreenManager::pushScreen(Tovik::ST_ZorbDownload, props);
        ScreenManager::commitScreenChanges();
        frames().run(kFlyInFrames);
        return screen();
    }
    Screen_ZorbDownload* screen() {
        // Gives null once the pop-up has left the stack, which tests use to see whether it is
        // still there.
        return dynamic_cast<Screen_ZorbDownload*>(ScreenManager::getScreenWithName(Tovik::ST_ZorbDownload));
    }
    // Needs the pop-up on the stack: the result of screen() is used unchecked, here and so in
    // bar() as well.
    Quendal::WidgetManager* widgets() { return screen()->mWidgetManager; }
    Quendal::Widget_ProgressBar* bar() {
        return dynamic_cast<Quendal::Widget_ProgressBar*>(widgets()->getWidget(6));
    }
    void tapAt(Vector2 point) {
        // The tap is set for the coming frame, and three frames are run so that it has been
        // handled before the caller checks anything.
        frames().tap(frames().frame() + 1, point);
        frames().run(3);
    }
    // Reads the row by SQL and not through GameSettings, so it shows what really reached the
    // table. A missing row gives -1, which cannot be mistaken for state 1 or 2.
    int stored(const char* name) {
        Quendal::DatabaseIterator rows(Quendal::MAIN_DATABASE_ID,
                                       "SELECT EventValue FROM PlayerData WHERE EventName = ?",
                                       {Quendal::DatabaseValue(std::string(name))});
        return rows.next() ? rows.getIntAtIndex(0) : -1;
    }
    std::string dialogueBody() {
        // Records outlast their screens, so this is the body of the dialogue built last, even if
        // it has been popped since. No dialogue, or one without a Body, gives an empty string.
        auto records = standIns().records(506);
        if (records.empty()) return "";
        const Quendal::Property* body = records.back()->properties.getValueForKey("Body");
        return body == nullptr ? "" : body->asString();
    }
    FrameStepper& frames() { return mVisit->frames; }
    TestSupport::FakeShell& shell() { return mVisit->shell; }
    TestSupport::StubScreenLoader& standIns() { return mVisit->standIns; }

    std::unique_ptr<ZorbVisit> mVisit;
};

TEST_F(ZorbDownloadTest, TheNetworkAnswerDecidesWhetherTheDownloadStarts) {
    struct Case {
        int connected, wifi;
        int starts;
        const char* body;
    };
    // Both flags must be 1 for a start. The last case shows the order of the checks: with
    // connected 0 and wifi 1 the player is told of the missing network, not of Wi-Fi.
    const Case cases[] = {{1, 1, 1, ""}, {1, 0, 0, "Use Wi-Fi"}, {0, 0, 0, "No network"}, {0, 1, 0, "No network"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "connected " << c.connected << " wifi " << c.wifi);
        TearDown();
        SetUp();
        shell().answer(1034, 1035, connection(c.connected, c.wifi));
        ASSERT_NE(open(), nullptr);
        tapAt(kDownloadButton);
        EXPECT_EQ(shell().count(1034), 1);
        EXPECT_EQ(shell().count(1130), c.starts);
        EXPECT_EQ(screen()->downloadStarted(), c.starts == 1);
        EXPECT_EQ(widgets()->getWidget(4)->mVisible, c.starts == 0) << "the button stays without a download";
        EXPECT_EQ(widgets()->getWidget(6)->mVisible, c.starts == 1);
        EXPECT_EQ(widgets()->getWidget(8)->mVisible, c.starts == 1);
        EXPECT_EQ(dialogueBody(), c.body);
    }
}

TEST_F(ZorbDownloadTest, ASecondTapDuringADownloadStartsNothing) {
    Screen_ZorbDownload* popup = open();
    ASSERT_NE(popup, nullptr);
    tapAt(kDownloadButton);
    // The button is hidden once a download has started, so a tap on the screen would not reach it.
    // The press of widget 4 is handed straight to the handler instead.
    popup->handleEvent(4, {}, nullptr);
    frames().run(2);
    EXPECT_EQ(shell().count(1130), 1);
    EXPECT_TRUE(popup->spinning());
}

TEST_F(ZorbDownloadTest, OnlyItsOwnPacksMessagesAreActedOn) {
    Screen_ZorbDownload* popup = open();
    ASSERT_NE(popup, nullptr);
    tapAt(kDownloadButton);
    LaterListener later;
    send(1135, zorbProgress(0.5f));
    EXPECT_FLOAT_EQ(bar()->getValue(), 0.5f);
    // 1145 to 1147 are the agents pack's counterparts of 1135 to 1137: progress, done and failed.
    // The zorb pop-up must leave the bar and both stored states alone.
    send(1145, zorbProgress(0.9f));
    send(1146);
    send(1147);
    EXPECT_FLOAT_EQ(bar()->getValue(), 0.5f) << "the other pack's progress";
    EXPECT_EQ(stored("ZorbPackState"), 1);
    EXPECT_EQ(stored("AgentsPackState"), 1);
    EXPECT_FALSE(popup->failureShown());
    EXPECT_EQ(shell().count(1139) + shell().count(1149), 0);
    EXPECT_EQ(later.ids, (std::vector<int>{1145, 1146, 1147})) << "own progress consumed, the others passed on";
}

TEST_F(ZorbDownloadTest, AFailureShowsItsDialogueGivesTheButtonBackAndAnyAnswerCloses) {
    Screen_ZorbDownload* popup = open();
    ASSERT_NE(popup, nullptr);
    tapAt(kDownloadButton);
    send(1135, zorbProgress(0.4f));
    // Sent without properties, so no kind of failure is named and the body is the general "Try
    // later".
    send(1137);
    frames().run(1);
    EXPECT_EQ(dialogueBody(), "Try later");
    EXPECT_TRUE(widgets()->getWidget(4)->mVisible);
    EXPECT_FALSE(widgets()->getWidget(6)->mVisible);
    EXPECT_FALSE(widgets()->getWidget(8)->mVisible);
    EXPECT_FLOAT_EQ(bar()->getValue(), 0.0f);
    EXPECT_FALSE(popup->downloadStarted()) << "the button works again";
    ScreenManager::popScreen(false);  // the dialogue goes, answered
    ScreenManager::commitScreenChanges();
    // The answer arrives as a message after the dialogue has gone. Because a failure was shown, it
    // closes the pop-up, which sends the cancel message 1134.
    send(1015);
    frames().run(2);
    EXPECT_EQ(shell().count(1134), 1) << "closing cancels";
    // Time for the fly-out to finish, after which just the screen below remains.
    frames().run(60);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{532}));
}

// The shell says what kind of failure it was; the dialogue names it: no
// room, a damaged download, or one to try again later (no service, no
// answer, a failure on the way).
TEST_F(ZorbDownloadTest, EachKindOfFailureIsNamedInTheFailureDialogue) {
    struct Case {
        const char* label;
        int damaged;  // -1: no such property
        int noSpace;  // -1: no such property
        const char* body;
    } cases[] = {
        {.label = "damaged", .damaged = 1, .noSpace = -1, .body = "Damaged"},
        {.label = "no space", .damaged = -1, .noSpace = 1, .body = "No room"},
        {.label = "flags off", .damaged = 0, .noSpace = 0, .body = "Try later"},
        {.label = "no flag", .damaged = -1, .noSpace = -1, .body = "Try later"},
    };
    // One pop-up serves all the cases. The dialogue is popped without an answer message between
    // them, since an answer after a failure would close the pop-up.
    Screen_ZorbDownload* popup = open();
    ASSERT_NE(popup, nullptr);
    for (const Case& c : cases) {
        tapAt(kDownloadButton);  // the button works again after each failure
        ASSERT_TRUE(popup->downloadStarted()) << c.label;
        PropertyList props;
        // A value of -1 leaves the property out, so a flag that is absent and one that is present
        // but 0 are both tried, and both must mean "Try later".
        if (c.damaged >= 0) props.setValueForKey("DownloadDamaged", Quendal::Property(c.damaged));
        if (c.noSpace >= 0) props.setValueForKey("DownloadNoSpace", Quendal::Property(c.noSpace));
        send(1137, props);
        frames().run(1);
        EXPECT_EQ(dialogueBody(), c.body) << c.label;
        ScreenManager::popScreen(false);  // the dialogue goes, unanswered
        ScreenManager::commitScreenChanges();
        frames().run(1);
    }
}

TEST_F(ZorbDownloadTest, ADialogueAnswerWithoutAFailureLeavesThePopUpOpen) {
    Screen_ZorbDownload* popup = open();
    ASSERT_NE(popup, nullptr);
    // The same kind of answer that closes the pop-up after a failure; with no failure shown it
    // belongs to some other dialogue and must be ignored.
    send(1014);
    frames().run(3);
    EXPECT_FALSE(popup->closing());
    EXPECT_EQ(shell().count(1134), 0);
}

// Closing before any download cancels, and the screen below stays: the close
// pops once, and the end of the fly-out does not pop again.
TEST_F(ZorbDownloadTest, ClosingCancelsAndPopsOnlyItself) {
    // Two screens stand below so that a second pop would show: it would leave 520 alone instead of
    // 520 and 532.
    ASSERT_NE(open({520, 532}), nullptr);
    tapAt(kCloseButton);
    EXPECT_EQ(shell().count(1134), 1);
    EXPECT_EQ(shell().count(1130), 0);
    frames().run(120);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{520, 532}));
    EXPECT_EQ(shell().count(1134), 1);
}

TEST_F(ZorbDownloadTest, TheBackKeyClosesOnceAndTheAgentsPackCancelsItsOwn) {
    Screen_ZorbDownload* popup = open({532}, [] {
        PropertyList p;
        p.setValueForKey("Agents", 1);
        return p;
    }());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->agents());
    // The second press comes while the pop-up is already closing and must not send another cancel.
    // The agents pack cancels with 1144, the zorb pack with 1134.
    popup->backKeyPressed();
    popup->backKeyPressed();
    EXPECT_EQ(shell().count(1144), 1);
    EXPECT_EQ(shell().count(1134), 0);
}

TEST_F(ZorbDownloadTest, ADoneDownloadIsStoredWhetherOrNotItsRowExists) {
    for (bool rowPresent : {true, false}) {
        SCOPED_TRACE(rowPresent ? "row present" : "row missing");
        TearDown();
        SetUp();
        if (!rowPresent) {
            // With the row gone an update alone would change nothing and stored() would stay at
            // -1, so reaching 2 proves that the row was added.
            ASSERT_TRUE(mVisit->database.run("DELETE FROM PlayerData WHERE EventName = 'ZorbPackState';"));
        }
        ASSERT_NE(open(), nullptr);
        tapAt(kDownloadButton);
        send(1136);
        EXPECT_EQ(stored("ZorbPackState"), 2);
        EXPECT_EQ(GameSettings::getZorbPackStateInDB(), 2);
        EXPECT_EQ(stored("AgentsPackState"), 1);
        EXPECT_EQ(shell().count(1139), 1);
    }
}

// The shell refused the pack's script and sent the pack back to needs
// download before the script's message returned: the pop-up stays, says the
// download arrived damaged, gives its button back, and goes nowhere else.
TEST_F(ZorbDownloadTest, APackWhoseScriptWasRefusedIsToldAsDamagedAndOfferedAgain) {
    // The done message first stores state 2, then 1139 goes to the shell, and this reply sets the
    // state back to 1 before the send returns. The last stored state is therefore 1.
    shell().answerWith(1139, [](const Quendal::Message&) { GameSettings::setZorbPackStateInDB(1); });
    Screen_ZorbDownload* popup = open({520, 532});
    ASSERT_NE(popup, nullptr);
    tapAt(kDownloadButton);
    send(1136);
    frames().run(90);
    EXPECT_EQ(dialogueBody(), "Damaged");
    EXPECT_TRUE(popup->failureShown());
    EXPECT_FALSE(popup->closing());
    EXPECT_FALSE(popup->downloadStarted()) << "the button works again";
    EXPECT_TRUE(widgets()->getWidget(4)->mVisible);
    EXPECT_EQ(stored("ZorbPackState"), 1);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{520, 532, Tovik::ST_ZorbDownload, 506}));
}

TEST_F(ZorbDownloadTest, TheFinishedDownloadCarriesThePlayerOn) {
    struct Case {
        const char* name;
        std::vector<unsigned> below;
        bool game2challenge;
        std::vector<unsigned> after;
        int startChallenge;
    };
    // Screens are listed bottom first. In the fourth case neither 520 nor 536 is there at the
    // start, so both must be built, while the fifth keeps its stack and sends 1155 to start the
    // challenge in place.
    const Case cases[] = {
        {"challenges present", {520, 536}, false, {520, 536}, 0},
        {"no play screen: the stack below is rebuilt", {520, 532}, false, {520, 532}, 0},
        {"alone: the fly-out closes it", {}, false, {}, 0},
        {"in a level, bound for a challenge", {513, 525}, true, {520, 536}, 0},
        {"in a level", {520, 513}, false, {520, 513}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GameSettings::game2challenge = c.game2challenge;
        ASSERT_NE(open(c.below), nullptr);
        // Counted after opening, so the screens built for the setup are not taken for rebuilt
        // ones.
        const size_t builtBefore = standIns().records().size();
        send(1136);
        frames().run(90);
        EXPECT_EQ(FrameStepper::stackIds(), c.after);
        EXPECT_EQ(shell().count(1155), c.startChallenge);
        EXPECT_FALSE(GameSettings::game2challenge);
        // The stack ids are the same before and after a rebuild, so the count of records is what
        // tells them apart. The case is picked by the word in its name: renaming it would silently
        // drop this check.
        if (std::string(c.name).find("rebuilt") != std::string::npos) {
            EXPECT_EQ(standIns().records().size(), builtBefore + 2) << "both screens built again";
        }
    }
}

// The challenges stand on the backdrop, never on the zoom: a player bound
// for them from the challenge list keeps the backdrop, and no zoom is built,
// whether the pack arrives or the pop-up is closed.
TEST_F(ZorbDownloadTest, TheWayToTheChallengesKeepsTheBackdrop) {
    for (bool downloaded : {true, false}) {
        SCOPED_TRACE(downloaded ? "downloaded" : "closed");
        TearDown();
        SetUp();
        GameSettings::game2challenge = true;
        // 513 lies above the challenges here and must go along with the pop-up, leaving the two
        // screens beneath it.
        ASSERT_NE(open({520, 536, 513}), nullptr);
        if (downloaded) {
            send(1136);
        } else {
            tapAt(kCloseButton);
        }
        frames().run(120);
        EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{520, 536}));
        // A backdrop that was torn down and built again would give the same stack but a second
        // record.
        EXPECT_EQ(standIns().records(520).size(), 1u) << "the backdrop stayed";
        EXPECT_TRUE(standIns().records(520)[0]->alive);
        EXPECT_TRUE(standIns().records(525).empty()) << "no zoom under the list";
    }
}

TEST_F(ZorbDownloadTest, EnglishKeepsTheLayoutsLogoAndEveryOtherLanguageTakesItsOwn) {
    struct Case {
        Quendal::Language language;
        const char* logo;
    };
    const Case cases[] = {{Quendal::ENGLISH_NTSC, "/Tovik/Textures/QMT_logo_en.png"},
                          {Quendal::AMERICAN, "/Tovik/Textures/QMT_logo_en.png"},
                          {Quendal::FRENCH_NTSC, "/Tovik/Textures/QMT_logo_fr.png"},
                          {Quendal::GERMAN, "/Tovik/Textures/QMT_logo_de.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logo);
        TearDown();
        SetUp();
        // Set after SetUp, which puts English back, and before the pop-up opens and picks its
        // logo.
        Quendal::TextManager::mCurrentLanguage = c.language;
        ASSERT_NE(open(), nullptr);
        auto* logo = dynamic_cast<Quendal::Widget_Label*>(widgets()->getWidget(1));
        ASSERT_NE(logo, nullptr);
        ASSERT_TRUE(logo->mBGTexture);
        EXPECT_EQ(logo->mBGTexture->getFileName(), c.logo);
    }
}

// Each story's download pop-up shows the story's name as the player's
// language gives it, in every language of the text table.
TEST_F(ZorbDownloadTest, TheLogoShowsTheStorysNameInEveryLanguage) {
    const std::vector<Quendal::Language> languages = LogoNames::loadTextTable();
    ASSERT_FALSE(languages.empty());
    // A copy, not a reference: TearDown clears the tables in each round, and the full table is put
    // back from here after SetUp.
    const auto table = Quendal::TextManager::mDictionary;
    for (Quendal::Language language : languages) {
        for (const bool agents : {false, true}) {
            SCOPED_TRACE(Quendal::TextManager::languageToString(language) + (agents ? ": agents" : ": villain"));
            TearDown();
            SetUp();
            Quendal::TextManager::mDictionary = table;
            Quendal::TextManager::mCurrentLanguage = language;
            PropertyList props;
            // The property is left out for the zorb pack, not set to 0, as its absence is what
            // means that pack.
            if (agents) props.setValueForKey("Agents", 1);
            ASSERT_NE(open({532}, props), nullptr);
            auto* logo = dynamic_cast<Quendal::Widget_Label*>(widgets()->getWidget(1));
            ASSERT_TRUE(logo != nullptr && logo->mBGTexture);
            // checkLogo answers with an empty string when it has nothing to object to; otherwise
            // its text appears in the test's output.
            EXPECT_EQ(LogoNames::checkLogo(logo->mBGTexture->getFileName(), agents ? "agents01_NAME" : "zorb01_NAME",
                                           language, languages, logo->getSize().Y),
                      "");
        }
    }
}

TEST_F(ZorbDownloadTest, WidgetsFlyInToTheLayoutAndOutAgain) {
    // Pushed by hand because open() would run the whole fly-in, and the button must be seen on its
    // way, still below 480.
    ScreenManager::pushScreen(532);
    ScreenManager::pushScreen(Tovik::ST_ZorbDownload);
    ScreenManager::commitScreenChanges();
    frames().run(2);
    ASSERT_NE(screen(), nullptr);
    Quendal::Widget* button = widgets()->getWidget(4);
    EXPECT_GT(button->getLocalPosition().Y, 480.0f) << "the button starts below the screen";
    frames().run(kFlyInFrames);
    EXPECT_FLOAT_EQ(button->getLocalPosition().Y, 370.0f);
    EXPECT_FLOAT_EQ(widgets()->getWidget(7)->getLocalScale().X, 1.0f);
    screen()->backKeyPressed();
    frames().run(15);
    // The button belongs to the pop-up, so its pointer may be used only while the pop-up is still
    // on the stack.
    if (screen() != nullptr) {
        EXPECT_GT(button->getLocalPosition().Y, 370.0f) << "flying out";
        EXPECT_LT(widgets()->getWidget(7)->getLocalScale().X, 1.0f);
    }
}

}  // namespace
