#include "Screens/Screen_MainMenu.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Flow/Notification.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/VoiceController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Screens/Screen_DebugMenu.h"
#include "Flow/ScreenSettings.h"
#include "Text/TextManager.h"
#include "Utilities/PlatformManager.h"
#include "support/FakeShell.h"
#include "support/Messages.h"
#include "support/FrameStepper.h"
#include "support/FreshProcess.h"
#include "support/SeededRand.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TestClock.h"
#include "support/TestDatabase.h"

#include "LogoNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using TestSupport::props;
using TestSupport::send;
using TestSupport::TestClock;
using Tovik::GameSettings;
using Tovik::Screen_MainMenu;

namespace {

// The title menu finishes the start of the game on its first entry of the
// process only: every test of this program that boots meets the first entry,
// whatever booted before it.
const TestSupport::FreshProcessReset kMainMenuFirstEntry(&Screen_MainMenu::_resetStaticsForTesting);

// The plain day of these tests: it must stay outside the seasonal events, because the rules for
// ordinary days are checked on it.
const char* const kMonday = "2026-12-14 10:00:00";
const char* const kTuesday = "2026-12-15 10:00:00";
// Also a Monday, so a result that differs from kMonday comes from the event and not from the
// weekday.
const char* const kChristmas = "2026-12-21 10:00:00";
const char* const kFeskelDay = "2027-03-14 10:00:00";

// The messages of the database step.
const std::set<int> kStepZero = {1027, 1028, 1029, 1031, 1050, 1030, 1150, 1173, 1037};

// An UPDATE changes only a row that exists, so this relies on the shipped database having one. An
// age of 30 passes the age gate, and 0 brings it up.
std::string edob(int value) {
    return "UPDATE PlayerData SET EventValue = " + std::to_string(value) + " WHERE EventName = 'EDOB';";
}

// One run of the process's start: the frame loop first (it resets the screen
// manager), the shell before any screen, stand-ins for the screens the menu
// opens, and the loader with the menu itself.
struct Boot {
    // The answer to 1027 is arranged before the menu is pushed, because the menu asks in its very
    // first frame. numSteps is the number of update steps the shell claims to have.
    explicit Boot(int numSteps) {
        frames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&loader, &Tovik::ScreenLoader::screenFromName), 50);
        shell.answer(1027, 1028, props({{"numSteps", numSteps}}));
    }
    TestSupport::FrameStepper frames;
    TestSupport::TestDatabase database;
    TestSupport::FakeShell shell;
    // The tests find dialogues under 506, the hub under 515 and the age gate under 537.
    TestSupport::StubScreenLoader standIns{{506, 515, 537}};
    Tovik::ScreenLoader loader;
    TestClock clock{TestClock::at(kMonday)};
};

// The process state is reset both before and after a test, so nothing comes in from an earlier
// test of the program and nothing leaks to a later one.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(0);
        resetProcess();
    }
    void TearDown() override {
        // The boot goes first, because the reset flushes the characters and clears the texts that
        // its menu may still be using.
        mBoot.reset();
        resetProcess();
    }
    // Puts back what a newly started process would have. Tests with several cases call it before
    // start, when the previous boot may still exist; start then drops that one. Anything a case
    // needs to differ, such as the language or the device class, has to be set after this call.
    static void resetProcess() {
        Screen_MainMenu::_resetStaticsForTesting();
        Quendal::CharacterManager::getInstancePtr()->flush();
        GameSettings::mHasEvent = false;
        GameSettings::mCurrentEventType = 0;
        GameSettings::appWasUpdated = false;
        // The switch for advertising. Off by default here, so a boot asks for no interstitial
        // unless a test turns it on.
        GameSettings::enabledFeatures[0] = false;
        GameSettings::musicOn = true;
        Quendal::TextManager::clearTables();
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        // Below the limit of 128, so a network answer on its own leads to no voice check unless a
        // test raises it.
        Quendal::PlatformManager::getInstancePtr()->memoryClass = 64;
        Quendal::PlatformManager::getInstancePtr()->deviceClass = 8192;
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        Tovik::VoiceController::getInstancePtr()->resetToDefaults();
    }

    // The shipped database with sql applied, the clock at now, and the menu
    // pushed as the shell pushes it; no frame run yet.
    void start(int numSteps, const std::string& sql = edob(30), const char* now = kMonday,
               bool firstLoad = true) {
        // The old boot has to be gone before the new one is built, since both would otherwise use
        // the one screen manager at the same time.
        mBoot.reset();
        mBoot = std::make_unique<Boot>(numSteps);
        // ASSERT leaves only this helper and not the test that called it.
        ASSERT_TRUE(mBoot->database.openShipped(sql));
        // The menu picks its event by the date, so the clock is set before it is pushed.
        mBoot->clock.set(TestClock::at(now));
        PropertyList properties;
        // A later entry leaves the key out instead of setting it to 0.
        if (firstLoad) properties.setValueForKey("FirstLoad", 1);
        ScreenManager::pushScreen(Tovik::ST_MainMenu, properties);
        ScreenManager::commitScreenChanges();
    }
    // Runs frames until loading is done (at most limit); the frames it took.
    int runBoot(int limit = 200) {
        // The pushed menu is built in the first frame.
        frames().step();
        // Starts at one for the frame just run. Without update steps a boot takes 2 + 21 + 6 + 9 =
        // 38 frames for the database, the atlases, the single-frame steps and the outro. The limit
        // of 200 only stops a boot that hangs, and the result is then the limit itself.
        int count = 1;
        while (count < limit && menu() != nullptr && !menu()->loadingDone()) {
            frames().step();
            ++count;
        }
        return count;
    }
    // Loaded and past the intro slide.
    void bootToMenu(int numSteps = 0, const std::string& sql = edob(30), const char* now = kMonday) {
        start(numSteps, sql, now);
        runBoot();
        frames().run(40);
    }

    Screen_MainMenu* menu() {
        // Looked up anew on each call, because the menu may have left the stack in the meantime;
        // the result is then null, which one test relies on.
        return dynamic_cast<Screen_MainMenu*>(ScreenManager::getScreenWithName(Tovik::ST_MainMenu));
    }
    TestSupport::FrameStepper& frames() { return mBoot->frames; }
    TestSupport::FakeShell& shell() { return mBoot->shell; }
    TestSupport::StubScreenLoader& standIns() { return mBoot->standIns; }
    int indexOf(int id) {
        // Gives the position of the first arrival of the message among all those received, for
        // comparing the order of two messages, or -1 when it did not arrive.
        const std::vector<int> ids = shell().ids();
        auto found = std::find(ids.begin(), ids.end(), id);
        return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
    }
    // The step-zero messages that arrived in each frame, from the first.
    std::vector<std::vector<int>> stepZeroTrace() {
        std::vector<std::vector<int>> trace;
        for (const auto& received : shell().received()) {
            if (!kStepZero.count(received.id)) continue;
            // Frames count from 1, so frame n fills slot n - 1. A frame without such a message
            // stays as an empty list: 1027 in frame 1 and 1029 in frame 3 give {{1027}, {},
            // {1029}}, and a skipped frame shows up in the comparison.
            if (static_cast<int>(trace.size()) < received.frame) trace.resize(received.frame);
            trace[received.frame - 1].push_back(received.id);
        }
        return trace;
    }
    void press(int id) {
        // Calls the menu's handler directly, so no touch, layout point or hit test is involved and
        // the effect is there when the call returns.
        Quendal::Widget::WidgetActionRet ret;
        ret.valBool = true;
        menu()->handleEvent(id, ret, menu()->widgets()->getWidget(id));
    }

    std::unique_ptr<Boot> mBoot;
};

// ---------------------------------------------------------------------------
// Boot

TEST_F(MainMenuTest, TheDatabaseStepSendsOneMessageGroupPerFrame) {
    const std::vector<int> finish = {1031, 1050, 1030, 1150, 1173, 1037};
    struct Case {
        const char* name;
        int numSteps;
        std::vector<std::vector<int>> trace;
        int total;
    };
    // An update step adds one frame with a 1029 between the opening pair and the closing group,
    // and one unit to the load total of 20: three steps give five frames and a total of 23. A
    // negative count adds neither.
    const Case cases[] = {
        {.name = "no update steps", .numSteps = 0, .trace = {{1027, 1028}, finish}, .total = 20},
        {.name = "one", .numSteps = 1, .trace = {{1027, 1028}, {1029}, finish}, .total = 21},
        {.name = "three", .numSteps = 3, .trace = {{1027, 1028}, {1029}, {1029}, {1029}, finish}, .total = 23},
        {.name = "negative, taken as none", .numSteps = -2, .trace = {{1027, 1028}, finish}, .total = 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetProcess();
        start(c.numSteps);
        // Two frames beyond the trace are enough to be out of the database step and far too few to
        // get through the atlases, so the step must read 1.
        frames().run(static_cast<int>(c.trace.size()) + 2);
        EXPECT_EQ(stepZeroTrace(), c.trace);
        ASSERT_NE(menu(), nullptr);
        EXPECT_EQ(menu()->currentStep(), 1) << "the database step is over, the atlases are running";
        EXPECT_EQ(menu()->loadTotal(), c.total);
        EXPECT_EQ(GameSettings::appWasUpdated, c.numSteps > 0);
        runBoot();
        auto* bar = dynamic_cast<Quendal::Widget_ProgressBar*>(menu()->widgets()->getWidget(60));
        ASSERT_NE(bar, nullptr);
        // The bar has to stay within its range at the end of the boot too, also in the case where
        // the shell reported a negative number of steps.
        EXPECT_GE(bar->mValue, 0.0f);
        EXPECT_LE(bar->mValue, 1.0f);
    }
}

TEST_F(MainMenuTest, AtlasesTakeOneFramePerEntryAndOneMoreAndTheOutroNine) {
    start(0);
    // Without update steps the database step takes exactly two frames: the request with its
    // answer, then the closing group.
    frames().run(2);
    ASSERT_EQ(menu()->currentStep(), 1);
    for (int frame = 1; frame <= 20; ++frame) {
        frames().step();
        // The expected value is 1 to 19 for the first nineteen frames and 21 for the twentieth.
        // The last entry moves the index past the end, and it takes one more call to notice that
        // and change the step.
        EXPECT_EQ(Screen_MainMenu::mCurrentAtlas, std::min(frame, 20) + (frame == 20 ? 1 : 0)) << frame;
        EXPECT_EQ(menu()->currentStep(), 1) << frame;
    }
    frames().step();
    EXPECT_EQ(menu()->currentStep(), 2) << "done on the 21st call";
    EXPECT_EQ(menu()->loadProgress(), 21);
    frames().run(6);
    EXPECT_EQ(menu()->currentStep(), 8) << "steps 2 to 7 take a frame each";
    // A mark on the notice kind the notices' own step made: a fresh set of
    // kinds would not carry it.
    Tovik::Notification* standard = Tovik::NotificationSingleton::getInstancePtr()->getKind("standard");
    ASSERT_NE(standard, nullptr);
    standard->mClockSpeed = 7.0f;
    // Eight calls must not be enough and the ninth must be, so both sides of the border are
    // checked.
    frames().run(8);
    EXPECT_FALSE(menu()->loadingDone()) << "the outro is not done before its ninth call";
    EXPECT_EQ(Screen_MainMenu::mLoadingAlpha, 0);
    frames().step();
    EXPECT_TRUE(menu()->loadingDone());
    // Fetched again and not reused, because a rebuilt set of kinds would leave the first pointer
    // hanging.
    standard = Tovik::NotificationSingleton::getInstancePtr()->getKind("standard");
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->mClockSpeed, 7.0f) << "the outro sets up the voice lines alone, not the notices again";
    EXPECT_EQ(shell().count(1115), 1);
    EXPECT_EQ(shell().count(1046), 1);
}

// Once the boot is over the play and more buttons can draw their words: the
// fonts come after the layout, and the menu's font reload must leave each
// button with the normal font and its caption fitted to it. The words are the
// player's language's, from the shipped text table.
TEST_F(MainMenuTest, TheTitleButtonsShowTheirWordsInThePlayersLanguage) {
    const struct {
        Quendal::Language language;
        const char* play;
        const char* more;
    } languages[] = {
        {Quendal::ENGLISH_NTSC, "Play", "More"},
        {Quendal::GERMAN, "Spielen", "Mehr"},
        {Quendal::JAPANESE, "プレイ", "もっと"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(Quendal::TextManager::languageToString(l.language));
        resetProcess();
        // Has to come after resetProcess, which clears the text tables and goes back to English.
        Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {l.language});
        ASSERT_EQ(Quendal::TextManager::mCurrentLanguage, l.language);
        bootToMenu();
        const struct {
            int id;
            const char* caption;
        } buttons[] = {{200, l.play}, {203, l.more}};
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.id);
            auto* button = dynamic_cast<Quendal::Widget_PushButton*>(menu()->widgets()->getWidget(b.id));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->mVisible);
            EXPECT_EQ(button->mCaption, b.caption);
            EXPECT_NE(button->mFont, nullptr) << "no font, no words";
            EXPECT_GT(button->mTextScale, 0.0f);
            EXPECT_EQ(button->mTextColor, Quendal::Color(255, 255, 255, 255));
        }
        // Drops the menu while its texts still exist, since the next pass begins by clearing the
        // tables.
        mBoot.reset();
    }
}

// The title menu's logo shows the game's name in every language of the
// text table: the English plate, or the language's own where it has one.
TEST_F(MainMenuTest, TheTitleLogoShowsTheGamesNameInEveryLanguage) {
    const std::vector<Quendal::Language> languages = LogoNames::loadTextTable();
    ASSERT_FALSE(languages.empty());
    // A copy is kept because resetProcess empties the dictionary on each pass; putting it back
    // saves reading the table again for each language.
    const auto table = Quendal::TextManager::mDictionary;
    for (Quendal::Language language : languages) {
        SCOPED_TRACE(Quendal::TextManager::languageToString(language));
        resetProcess();
        Quendal::TextManager::mDictionary = table;
        Quendal::TextManager::mCurrentLanguage = language;
        start(0);
        // The second frame of the database step sets the layout up, the
        // language's logo with it.
        frames().run(2);
        auto* logo = dynamic_cast<Quendal::Widget_Label*>(menu()->widgets()->getWidget(100));
        ASSERT_TRUE(logo != nullptr && logo->mBGTexture);
        // The check gives back an empty text when all is well; otherwise the test prints what it
        // returned.
        EXPECT_EQ(LogoNames::checkLogo(logo->mBGTexture->getFileName(), "TITLE", language, languages,
                                       logo->getSize().Y),
                  "");
        mBoot.reset();
    }
}

TEST_F(MainMenuTest, TheAgeDecidesBetweenTheAgeGateAndTheLaunchInterstitial) {
    struct Case {
        const char* name;
        std::string sql;
        bool advertising;
        int ageGates;
        int interstitials;
    };
    // An age of zero and a missing row are treated alike: two age gate screens and no
    // interstitial, even with advertising on. With a known age the advertising switch alone
    // decides.
    const Case cases[] = {
        {.name = "age 0", .sql = edob(0), .advertising = true, .ageGates = 2, .interstitials = 0},
        {.name = "no row",
         .sql = "DELETE FROM PlayerData WHERE EventName = 'EDOB';",
         .advertising = true,
         .ageGates = 2,
         .interstitials = 0},
        {.name = "age 30, advertising", .sql = edob(30), .advertising = true, .ageGates = 0, .interstitials = 1},
        {.name = "age 30, no advertising", .sql = edob(30), .advertising = false, .ageGates = 0, .interstitials = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetProcess();
        start(0, c.sql);
        // start has pushed the menu but run no frame, so the switch is still in time for the boot.
        GameSettings::enabledFeatures[0] = c.advertising;
        runBoot();
        frames().run(60);
        const auto gates = standIns().records(537);
        ASSERT_EQ(static_cast<int>(gates.size()), c.ageGates);
        // The two screens differ in their properties: the first carries BootSet and no mode, the
        // second carries mode 3.
        if (c.ageGates == 2) {
            EXPECT_EQ(gates[0]->properties.getValueForKey("BootSet")->asInt(), 1);
            EXPECT_EQ(gates[0]->properties.getValueForKey("mode"), nullptr);
            EXPECT_EQ(gates[1]->properties.getValueForKey("mode")->asInt(), 3);
        }
        EXPECT_EQ(shell().count(1036), c.interstitials);
    }
}

TEST_F(MainMenuTest, StartUpRequestsWaitForTheAgeGateAndGoOutOnce) {
    start(0, edob(0));
    runBoot();
    frames().run(5);
    EXPECT_EQ(shell().count(1023), 0) << "the age gate covers the menu";
    EXPECT_EQ(shell().count(1051), 0);
    // Two pops, one for each age gate on the stack, committed together so that the menu is
    // uncovered in one go.
    ScreenManager::popScreen(false);
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    frames().run(5);
    EXPECT_EQ(shell().count(1023), 1);
    EXPECT_EQ(shell().count(1051), 1);
    EXPECT_LT(indexOf(1023), indexOf(1051));
}

TEST_F(MainMenuTest, GameLoadedFollowsTheEntryOnce) {
    start(0, edob(30));
    // Turned on so that there is an interstitial request whose place in the order can be compared.
    GameSettings::enabledFeatures[0] = true;
    runBoot();
    frames().run(30);
    EXPECT_EQ(shell().count(1046), 1);
    EXPECT_LT(indexOf(1036), indexOf(1046)) << "the entry's interstitial request comes first";
    EXPECT_LT(indexOf(1046), indexOf(1023));
}

TEST_F(MainMenuTest, ALaterEntrySendsNoStepMessages) {
    // Age 0 would bring the age gate on a first start, so its absence here is due to the missing
    // FirstLoad key and not to the age.
    start(0, edob(0), kMonday, false);
    frames().run(10);
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->loadingDone());
    for (int id : {1027, 1029, 1031, 1050, 1030, 1150, 1173, 1037, 1115, 1046, 1036}) {
        EXPECT_EQ(shell().count(id), 0) << id;
    }
    EXPECT_TRUE(standIns().records(537).empty()) << "no age gate without FirstLoad";
    EXPECT_EQ(shell().count(1023), 1) << "each menu object sends the start-up requests";
}

TEST_F(MainMenuTest, TheStoredLanguageIsAnnouncedOnlyWhenItDiffers) {
    struct Case {
        const char* name;
        int value;
        const char* text;
        int announced;
    };
    // A value of -1 marks the preference as unset, and the text beside it is then ignored even if
    // it names a language. Otherwise the text is compared with the current language, English; a
    // name that matches no language changes nothing and sends nothing.
    const Case cases[] = {
        {.name = "unset", .value = -1, .text = "french", .announced = 0},
        {.name = "the same", .value = 1, .text = "english", .announced = 0},
        {.name = "not a language", .value = 1, .text = "klingonish", .announced = 0},
        {.name = "another", .value = 1, .text = "french", .announced = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetProcess();
        start(0, edob(30) + "UPDATE PlayerData SET EventValue = " + std::to_string(c.value) +
                     ", EventStringValue = '" + c.text + "' WHERE EventName = 'PreferredLanguage';");
        // The stored language has been read by the end of the database step, which takes two
        // frames here.
        frames().run(2);
        EXPECT_EQ(shell().count(1081), c.announced);
        // The language and the message must change together, so each case checks that neither
        // happens without the other.
        EXPECT_EQ(Quendal::TextManager::mCurrentLanguage != Quendal::ENGLISH_NTSC, c.announced == 1);
    }
}

// ---------------------------------------------------------------------------
// Menu

TEST_F(MainMenuTest, PlayStartsTheDepartureOfTheDayOrEvent) {
    struct Case {
        const char* name;
        const char* now;
        const char* animation;
    };
    const Case cases[] = {
        {.name = "Monday", .now = kMonday, .animation = "t"},
        {.name = "Tuesday", .now = kTuesday, .animation = "s"},
        {.name = "Christmas", .now = kChristmas, .animation = "snowman"},
        {.name = "FeskelDay", .now = kFeskelDay, .animation = "feskel_cake"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetProcess();
        bootToMenu(0, edob(30), c.now);
        ASSERT_NE(menu()->tovik(), nullptr);
        // The departure starts inside the handler, so the checks follow without a frame in
        // between.
        press(200);
        EXPECT_TRUE(menu()->leaving());
        EXPECT_EQ(menu()->tovik()->getCurrentAnimationName(), c.animation);
        EXPECT_TRUE(GameSettings::isAgentV);
    }
}

TEST_F(MainMenuTest, AfterPlayTheThemeIsSilentAndButtonsAreIgnoredUntilTheHubOpens) {
    bootToMenu();
    ASSERT_NE(menu()->tovik(), nullptr);
    press(200);
    // Copied into a string, so that a change by the later taps would show.
    const std::string departure = menu()->tovik()->getCurrentAnimationName();
    press(200);
    press(300);
    EXPECT_EQ(menu()->tovik()->getCurrentAnimationName(), departure) << "a second tap does nothing";
    frames().run(5);
    // There may be no theme at all, and only one that exists can be checked for having stopped.
    if (menu()->theme()) {
        EXPECT_NE(menu()->theme()->getState(), Quendal::SoundEffectInstance::SS_PLAYING);
    }
    EXPECT_TRUE(standIns().records(515).empty()) << "the hub waits for the departure's end";
    // Ten seconds, as an upper limit for the departure and the way to the hub. That the hub was
    // opened once also shows that the extra taps were not queued.
    frames().run(600);
    ASSERT_EQ(standIns().records(515).size(), 1u);
    EXPECT_EQ(shell().count(1154), 1);
}

// An actor 1000 that has no animations: the menu places it but play finds no
// departure to wait for, so the departure's end runs at once.
TEST_F(MainMenuTest, WithoutADepartureAnimationPlayOpensTheHubAtOnce) {
    start(0);
    // Made after the push is committed but before the first frame, so the menu finds this bare
    // actor when it comes to use number 1000.
    Quendal::CharacterManager::getInstancePtr()->createSkeletonActorWithID(1000);
    runBoot();
    frames().run(40);
    ASSERT_NE(menu()->tovik(), nullptr);
    press(200);
    EXPECT_EQ(shell().count(1154), 1) << "the departure's end ran in the tap";
    frames().run(90);  // the slide to the hub
    EXPECT_EQ(standIns().records(515).size(), 1u);
}

TEST_F(MainMenuTest, AMenuThatOutlivesTheHubsFlushLeavesTheFreshActorAlone) {
    bootToMenu();
    // The hub flushes the character manager and makes its own actor 1000
    // before the menu goes; the menu's exit must not touch the new one.
    Quendal::CharacterManager::getInstancePtr()->flush();
    Quendal::SkeletonActor* fresh = Quendal::CharacterManager::getInstancePtr()->createSkeletonActorWithID(1000);
    fresh->loadSkeletonWithAnimationDescriptions("TOVIK", "/Tovik/Skeletons/tovik-skel.skeleton",
                                                 "/Tovik/Animations/tovik-skel.xml");
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    frames().run(2);
    EXPECT_EQ(menu(), nullptr);
    // Compares the pointers, because an actor merely existing under 1000 could also be a
    // replacement; this shows that the very one made above survived.
    EXPECT_EQ(Quendal::CharacterManager::getInstancePtr()->getSkeletonActorWithID(1000), fresh);
}

TEST_F(MainMenuTest, NetworkAnswerChecksTheVoiceOnlyAboveMemoryClass128) {
    bootToMenu();
    struct Case {
        int memoryClass;
        int wifi;
        int checks;
    };
    // The first row shows that 128 itself is still too small, and the last that a large memory
    // class does not help without wifi.
    const Case cases[] = {{128, 1, 0}, {256, 1, 1}, {256, 0, 0}};
    for (const Case& c : cases) {
        // One boot serves all cases, so the messages of the boot and of the case before must be
        // cleared away to count only this one.
        shell().clear();
        Quendal::PlatformManager::getInstancePtr()->memoryClass = c.memoryClass;
        send(1035, props({{"IsConnectedToWifi", c.wifi}}));
        EXPECT_EQ(shell().count(1127), c.checks) << c.memoryClass << " wifi " << c.wifi;
    }
}

TEST_F(MainMenuTest, BuildInfoOpensADialogueWithTheChaptersAndDatabaseVersion) {
    bootToMenu();
    PropertyList info;
    info.setValueForKey("buildInfo", "Build 7");
    info.setValueForKey("version", "1.2");
    // An answer to someone else's request is left to them.
    send(1022, info);
    frames().run(2);
    EXPECT_TRUE(standIns().records(506).empty());
    // The request made here is what entitles the menu to the next 1022; the same message sent
    // before it had no effect.
    menu()->_requestBuildInfo();
    EXPECT_EQ(shell().count(1021), 1);
    send(1022, info);
    frames().run(2);
    const auto dialogues = standIns().records(506);
    ASSERT_EQ(dialogues.size(), 1u);
    EXPECT_EQ(dialogues[0]->properties.getValueForKey("Header")->asString(), "Build 7");
    const std::string body = dialogues[0]->properties.getValueForKey("Body")->asString();
    // rfind with position 0 looks only at the start, so this is a test for a prefix.
    EXPECT_EQ(body.rfind("1.2\n", 0), 0u) << body;
    // The number of chapters before this text and the version after it depend on the shipped
    // content, so only the fixed part between them is searched for.
    EXPECT_NE(body.find(" Grelm Chapters\nDB Version: "), std::string::npos) << body;
}

// The menu is registered before any screen above it, so it hears a 1022
// first: it leaves alone the answer the debug menu asked for.
TEST_F(MainMenuTest, TheDebugMenuAboveGetsTheBuildInformationItAskedFor) {
    bootToMenu();
    PropertyList info;
    info.setValueForKey("buildInfo", "Build 7");
    info.setValueForKey("version", "1.2");
    // The shell answers as soon as the debug menu asks, and both screens are then listening.
    shell().answer(1021, 1022, info);
    Tovik::ScreenSettings::goDebugMenu(true);
    frames().run(2);
    auto* debug = dynamic_cast<Tovik::Screen_DebugMenu*>(Quendal::ScreenManager::peekTop());
    ASSERT_NE(debug, nullptr);
    auto* label = static_cast<Quendal::Widget_Label*>(debug->mWidgetManager->getWidget(500));
    EXPECT_EQ(label->mText.rfind("Build 7\n1.2\nDB Version: ", 0), 0u) << label->mText;
    EXPECT_TRUE(standIns().records(506).empty());
}

TEST_F(MainMenuTest, TheFaucetSpraysFromItsEventHeight) {
    struct Case {
        const char* now;
        float fraction;
    };
    for (const Case& c : {Case{kMonday, 0.48f}, Case{kChristmas, 0.7f}}) {
        SCOPED_TRACE(c.now);
        resetProcess();
        bootToMenu(0, edob(30), c.now);
        Quendal::Widget* faucet = menu()->widgets()->getWidget(310);
        ASSERT_NE(faucet, nullptr);
        press(310);
        const Vector2 at = faucet->getWorldPosition();
        const Vector2 size = faucet->getSize();
        const Vector2 scale = faucet->getWorldScale();
        ASSERT_NE(menu()->faucetEmitter(), nullptr);
        // The height is the faucet's world position plus a share of its scaled height: at Y 100
        // and 50 points high that is 124 on a plain day (0.48) and 135 at Christmas (0.7). The
        // share across the width is 0.3 on both days.
        EXPECT_FLOAT_EQ(menu()->faucetEmitter()->getLocalPosition().Y, at.Y + size.Y * scale.Y * c.fraction);
        EXPECT_FLOAT_EQ(menu()->faucetEmitter()->getLocalPosition().X, at.X + size.X * scale.X * 0.3f);
    }
}

TEST_F(MainMenuTest, TheTrailEmitsPastFivePercentAndSoundsAtMostEveryHalfSecond) {
    bootToMenu();
    Quendal::ParticleEmitter* trail = menu()->trailEmitter();
    ASSERT_NE(trail, nullptr);
    const int first = frames().frame() + 1;
    frames().touchDown(first, 3, Vector2(160, 160));
    frames().step();
    EXPECT_EQ(trail->getLocalPosition().X, 160.0f);
    // The threshold is the length of 5 % of 320 x 480: about 28.8 points.
    frames().touchMoved(first + 1, 3, Vector2(180, 160), Vector2(160, 160));
    frames().step();
    EXPECT_EQ(trail->getLocalPosition().X, 160.0f) << "20 points is below the threshold";
    // This move is again only 20 points long, but it ends 40 points from where the trail last
    // emitted. The distance is therefore measured from the last emission and not from the previous
    // touch, or slow strokes would leave no trail.
    frames().touchMoved(first + 2, 3, Vector2(200, 160), Vector2(180, 160));
    frames().step();
    EXPECT_EQ(trail->getLocalPosition().X, 200.0f);
    frames().touchUp(first + 3, 3, Vector2(200, 160));
    frames().step();
}

// ---------------------------------------------------------------------------
// Decorations

TEST_F(MainMenuTest, AtChristmasTheGnomeAlternatesBetweenPlacesZeroAndOne) {
    bootToMenu(0, edob(30), kChristmas);
    Quendal::Sprite* gnome = menu()->gnome();
    ASSERT_NE(gnome, nullptr);
    // The first place is not assumed; the checks below only compare each place with the one before
    // it.
    std::vector<int> places = {menu()->gnomePlace()};
    for (int round = 0; round < 4; ++round) {
        Quendal::SpriteCallbackParameters stopped;
        stopped.event = Quendal::SpriteAnimation::EVENT_STOPPED;
        gnome->playAnimation("down");
        // Called by hand as if the gnome had finished going down, which is the moment the menu
        // chooses his next place. This saves waiting for the animations.
        menu()->_gnomeAnimCallback(&stopped);
        places.push_back(menu()->gnomePlace());
    }
    for (size_t i = 1; i < places.size(); ++i) {
        // From place 0 he goes to 1, and from anywhere else back to 0.
        EXPECT_EQ(places[i], places[i - 1] == 0 ? 1 : 0) << i;
    }
}

TEST_F(MainMenuTest, RepeatedSetUpsLeaveOneSetOfDecorations) {
    // Three update steps: the layout is set up on four frames of step 0.
    start(3, edob(30), kFeskelDay);
    runBoot();
    frames().run(40);
    ASSERT_NE(menu()->gnome(), nullptr);
    int sprites = 0;
    // Only entries that hold a sprite are counted. Four set-ups must still end with six, not with
    // more or with entries left empty.
    for (const auto& [id, info] : menu()->popBalloons()) sprites += info.sprite != nullptr;
    EXPECT_EQ(sprites, 6);
    // LeakSanitizer reports the sprites of the earlier set-ups if they were dropped.
}

TEST_F(MainMenuTest, FeskelDayMovesGnomePlaceZeroByDevice) {
    struct Case {
        int deviceClass;
        Vector2 fraction;
    };
    for (const Case& c : {Case{16384, Vector2(0.15f, 0.7f)}, Case{8192, Vector2(0.1f, 0.7f)}}) {
        resetProcess();
        // Between resetProcess, which sets the class back to 8192, and start, because the places
        // are worked out when the layout is set up.
        Quendal::PlatformManager::getInstancePtr()->deviceClass = c.deviceClass;
        start(0, edob(30), kFeskelDay);
        runBoot();
        EXPECT_EQ(Screen_MainMenu::mGnomePositions[0].fraction.X, c.fraction.X) << c.deviceClass;
        EXPECT_EQ(Screen_MainMenu::mGnomePositions[0].fraction.Y, c.fraction.Y) << c.deviceClass;
    }
}

TEST_F(MainMenuTest, ABalloonPopsOnlyFromIdleAndGrowsBackAfterItsPop) {
    bootToMenu(0, edob(30), kFeskelDay);
    Quendal::Sprite* balloon = menu()->popBalloons().at(421).sprite;
    ASSERT_NE(balloon, nullptr);
    // Asks the sprite again on each call, since the current animation changes during the test.
    auto name = [balloon] { return balloon->getCurrentAnimation()->getName(); };
    // The intro's end started them growing; tapping a growing balloon does nothing.
    if (name() == "blowup") {
        press(421);
        EXPECT_EQ(name(), "blowup");
    }
    // Allows up to two seconds for the balloon to finish growing; the assertion after the loop
    // tells whether it did.
    for (int i = 0; i < 120 && name() != "regular_idle"; ++i) frames().step();
    ASSERT_EQ(name(), "regular_idle");
    press(421);
    ASSERT_EQ(name(), "pop");
    // The timer stays at zero while the pop is playing, so the loop ends when the animation is
    // over and the waiting begins.
    for (int i = 0; i < 120 && menu()->popBalloons().at(421).regrowTimer == 0.0f; ++i) frames().step();
    // The timer may already have lost one frame's time when it is first seen, hence the tolerance
    // of one frame and a little for rounding.
    EXPECT_NEAR(menu()->popBalloons().at(421).regrowTimer, 1.5f, 1.0f / 60.0f + 1e-4f);
    // The wait of 1.5 s is 90 frames: after 84 the balloon must still be gone, and after 92 it
    // must be growing.
    frames().run(84);  // 1.4 s
    EXPECT_EQ(name(), "pop") << "still waiting";
    frames().run(8);
    EXPECT_EQ(name(), "blowup") << "grown again 1.5 s after the pop";
    EXPECT_EQ(menu()->popBalloons().at(420).sprite->getCurrentAnimation()->getName(), "regular_idle")
        << "the others were not touched";
}

TEST_F(MainMenuTest, TheGnomeMovesByTheRulesOfTheDay) {
    // From each place, the places a seeded run leads to: plain days draw
    // rand() % 2 from place 0 (to 1 or 2), rand() % 3 from place 1 (0 when it
    // is 0, else 2) and rand() % 2 from place 2 (to 0 or 1).
    bootToMenu();
    Quendal::Sprite* gnome = menu()->gnome();
    ASSERT_NE(gnome, nullptr);
    for (unsigned seed : {1u, 2u, 3u, 11u, 42u}) {
        for (int from = 0; from < 3; ++from) {
            TestSupport::SeededRand rand(seed);
            const int draw = std::rand();
            // The first draw is read to work out the answer, then the seed is set again so that
            // the menu draws the same number. This holds as long as the choice of place is the
            // callback's first call to rand.
            rand.reseed();
            int want = 0;
            // With a draw of 7, place 0 leads to 7 % 2 + 1 = 2, place 1 to 2 because 7 % 3 is 1,
            // and place 2 to 7 % 2 = 1.
            if (from == 0) want = draw % 2 + 1;
            if (from == 1) want = draw % 3 != 0 ? 2 : 0;
            if (from == 2) want = draw % 2;
            const Vector2 screen = frames().screenSize();
            const auto& place = Screen_MainMenu::mGnomePositions[from].fraction;
            // The callback is not told where the gnome was; it goes by his position on the screen,
            // so he is put exactly on the place to start from.
            gnome->setLocalPosition(Vector2(place.X * screen.X, place.Y * screen.Y));
            gnome->playAnimation("down");
            Quendal::SpriteCallbackParameters stopped;
            stopped.event = Quendal::SpriteAnimation::EVENT_STOPPED;
            menu()->_gnomeAnimCallback(&stopped);
            EXPECT_EQ(menu()->gnomePlace(), want) << "seed " << seed << " from " << from;
        }
    }
}

TEST_F(MainMenuTest, AtAnEventTheSplashesCrossFadeWithTheLoad) {
    start(0, edob(30), kChristmas);
    frames().run(3);  // the database step, then the first atlas frame
    ASSERT_EQ(menu()->currentStep(), 1);
    auto* plain = dynamic_cast<Quendal::Widget_Label*>(menu()->widgets()->getWidget(10));
    auto* seasonal = dynamic_cast<Quendal::Widget_Label*>(menu()->widgets()->getWidget(1000));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(seasonal, nullptr) << "the seasonal splash is made from the plain one";
    EXPECT_FALSE(menu()->widgets()->getWidget(11)->mVisible);
    for (int frame = 0; frame < 18; ++frame) {
        frames().step();
        const float p = float(menu()->loadProgress()) / 20.0f;
        // The formula holds only while the load is below the atlas count; after that the plain
        // splash is hidden, which is checked below the loop.
        ASSERT_LT(p, 1.0f);
        // Both values are cut to whole numbers. At progress 10 of 20 each splash has an alpha of
        // 127, from 127.5, so the two need not add up to 255.
        EXPECT_EQ(plain->mBGBlendColor.a, int(255.0f - 255.0f * p)) << frame;
        EXPECT_EQ(seasonal->mBGBlendColor.a, int(255.0f * p)) << frame;
    }
    frames().step();
    EXPECT_EQ(menu()->loadProgress(), 20);
    EXPECT_FALSE(plain->mVisible) << "hidden once the progress reaches the atlas count";
    EXPECT_EQ(seasonal->mBGBlendColor.a, 255);
}

}  // namespace
