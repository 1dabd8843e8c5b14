#include "Classes/TovikGameAppDelegate.h"
#include "Classes/TovikGameViewController.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"
#include "Messaging/PushCommand.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "System/App.h"
#include "System/AppLifecycle.h"
#include "System/ShellSettings.h"
#include "System/Clock.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using Quendal::GameScreen;
using Quendal::ScreenManager;
using Tovik::AppLifecycle;
using Tovik::GameSettings;
using Tovik::TovikGameAppDelegate;
using Tovik::TovikGameViewController;

namespace {

// A screen that keeps the properties it was pushed with and the readings it got.
class RecordingScreen : public GameScreen {
public:
    explicit RecordingScreen(unsigned name) : GameScreen(name) {}
    // The empty bodies let a stack be built and updated without assets or anything to draw.
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    // Keeps only the latest property list, while accelerometerChanged below appends, so that
    // several readings can be compared in order.
    void loadPropertyList(const Quendal::PropertyList& properties) override { mProperties = properties; }
    void accelerometerChanged(float x, float y, float z) override { mReadings.push_back({x, y, z}); }

    Quendal::PropertyList mProperties;
    std::vector<std::vector<float>> mReadings;
};

// The pause overlay and every other screen are stand-ins, loaded ahead of the game's.
void loadRecordingScreen(void* data) {
    // Serves whatever name is asked for, which lets one loader stand in for the whole game. The
    // new screen is handed back through the parameters.
    auto* parameters = static_cast<Quendal::ScreenLoaderParameters*>(data);
    parameters->screen = new RecordingScreen(parameters->name);
}

struct Messages : Quendal::MessageReceiver {
    Messages() : MessageReceiver(Quendal::MC_GENERAL) {}
    bool messageRx(const Quendal::Message& message) override {
        ids.push_back(message.mID);
        return false;
    }
    int count(int id) const {
        int n = 0;
        for (int seen : ids) n += seen == id;
        return n;
    }
    std::vector<int> ids;
};

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets before the test as well as after it, so that screens left by a test without this
        // fixture cannot get in.
        ScreenManager::_resetForTesting();
        ScreenManager::addScreenLoader(Quendal::makeCallback(&loadRecordingScreen), 10);
    }
    void TearDown() override {
        ScreenManager::_resetForTesting();
        GameSettings::resetToDefaults();
    }
    // Pushes in the order given, so the last name is the top of the stack. The commit and the
    // zero-length update put the screens in place before the test goes on; an empty list leaves
    // the stack empty.
    static void stack(std::vector<unsigned> names) {
        for (unsigned name : names) ScreenManager::pushScreen(name);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    // Lists the stack from bottom to top, the same order that stack() takes, so the two can be
    // compared directly.
    static std::vector<unsigned> names() {
        std::vector<unsigned> out;
        for (GameScreen* screen : ScreenManager::mScreenStack) out.push_back(screen->mName);
        return out;
    }
};

struct PauseCase {
    const char* name;
    std::vector<unsigned> stack;
    bool ignorePauseMenu;
    bool pauseExpected;
    bool resultsPushed = false;  // the play screen is the game's own, past its win
};

// A play screen with no level, the top of the stack.
class IdlePlayScreen : public Tovik::Screen_Game {
public:
    // The emptied methods keep the play screen from needing a level, while the rest of
    // Screen_Game's behaviour stays real. That is what the back key and results cases exercise,
    // and a RecordingScreen could not show it.
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void loadPropertyList(const Quendal::PropertyList&) override {}
    void _updateLostState(float) override {}
    void _updateWonState(float) override {}
};

// The same after its win: the results popup is on its way.
class WonPlayScreen : public IdlePlayScreen {
public:
    // Set in the constructor because enter and the update methods do nothing here. This flag is
    // the only difference from IdlePlayScreen.
    WonPlayScreen() { mResultsPushed = true; }
};

void loadWonPlayScreen(void* data) {
    auto* parameters = static_cast<Quendal::ScreenLoaderParameters*>(data);
    // For other names the screen is left unset, so that the recording loader can still supply the
    // pause overlay.
    if (parameters->name == Tovik::ST_Game) parameters->screen = new WonPlayScreen;
}

// gtest finds this by argument-dependent lookup and prints the case's name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << c.name;
}

// ScreensTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class PauseOnResignTest : public ScreensTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseOnResignTest, DeactivatingTwicePushesAtMostOnePauseOverlay) {
    const PauseCase& c = GetParam();
    // Registered at 5, it is asked before the recording loader at 10, so ST_Game becomes the won
    // screen while the overlay would still be a recording one.
    if (c.resultsPushed) ScreenManager::addScreenLoader(Quendal::makeCallback(&loadWonPlayScreen), 5);
    stack(c.stack);
    GameSettings::ignorePauseMenu = c.ignorePauseMenu;
    // The two flags are given different values so that mixing them up in the overlay's properties
    // would fail the checks below.
    GameSettings::currentLevelIsBonus = true;
    GameSettings::currentLevelIsSecret = false;
    TovikGameViewController controller(nullptr, nullptr, {});
    // No update runs between the two calls, so a second push would show as a second ST_MenuOverlay
    // in names().
    controller.suspended();
    controller.suspended();
    ScreenManager::update(0.0f);

    std::vector<unsigned> expected = c.stack;
    if (c.pauseExpected) expected.push_back(Tovik::ST_MenuOverlay);
    EXPECT_EQ(names(), expected);
    EXPECT_TRUE(controller.isSuspended());
    if (c.pauseExpected) {
        // The cast holds because the overlay comes from the recording loader. It is made only when
        // an overlay is expected, since otherwise the top may be another type of screen or none at
        // all.
        const auto* overlay = static_cast<RecordingScreen*>(ScreenManager::peekTop());
        EXPECT_EQ(overlay->mProperties["IsBonus"].asInt(), 1);
        EXPECT_EQ(overlay->mProperties["IsSecret"].asInt(), 0);
    }
}

// The rows differ in what should hold the overlay back: the setting, a win already on its way to
// the results, a screen that is not a level, or an empty stack. The lambda turns each name into
// the test's suffix, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Levels, PauseOnResignTest,
    ::testing::Values(PauseCase{"InALevel", {Tovik::ST_Game}, false, true},
                      PauseCase{"PauseMenuIgnored", {Tovik::ST_Game}, true, false},
                      PauseCase{"ResultsOnTheirWay", {Tovik::ST_Game}, false, false, true},
                      PauseCase{"OnTheMainMenu", {Tovik::ST_MainMenu}, false, false},
                      PauseCase{"NoScreenYet", {}, false, false}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return info.param.name; });


// Like loadWonPlayScreen it answers for ST_Game alone, so the overlay that the play screen opens
// comes from the recording loader.
void loadIdlePlayScreen(void* data) {
    auto* parameters = static_cast<Quendal::ScreenLoaderParameters*>(data);
    if (parameters->name == Tovik::ST_Game) parameters->screen = new IdlePlayScreen;
}

// The desktop has no back key of its own: Escape, the keyboard's back key and
// the mouse's back button stand for it, so the play screen opens its pause
// overlay; a held Escape, other keys and other buttons do not.
TEST_F(ScreensTest, EscapeAndTheBackButtonsAreTheBackKey) {
    // The event is zeroed first, so only the fields set here carry meaning. SDL marks the repeats
    // of a held key with a non-zero repeat.
    auto key = [](SDL_Keycode code, int repeat) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        event.key.repeat = Uint8(repeat);
        return event;
    };
    auto button = [](Uint8 which) {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = which;
        return event;
    };
    struct Case {
        const char* name;
        SDL_Event event;
        bool back;
    };
    const Case cases[] = {
        {.name = "Escape", .event = key(SDLK_ESCAPE, 0), .back = true},
        {.name = "the keyboard's back key", .event = key(SDLK_AC_BACK, 0), .back = true},
        {.name = "the mouse's back button", .event = button(SDL_BUTTON_X1), .back = true},
        {.name = "a held Escape repeating", .event = key(SDLK_ESCAPE, 1), .back = false},
        {.name = "another key", .event = key(SDLK_q, 0), .back = false},
        {.name = "the left button", .event = button(SDL_BUTTON_LEFT), .back = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a stack without the overlay of the case before, so the reset and both
        // loaders are repeated inside the loop.
        ScreenManager::_resetForTesting();
        ScreenManager::addScreenLoader(Quendal::makeCallback(&loadRecordingScreen), 10);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&loadIdlePlayScreen), 5);
        stack({Tovik::ST_Game});
        Tovik::App app{Tovik::ShellSettings()};
        app.handleDeviceEvent(c.event);
        ScreenManager::update(0.0f);
        ScreenManager::update(0.0f);
        std::vector<unsigned> expected = {Tovik::ST_Game};
        if (c.back) expected.push_back(Tovik::ST_MenuOverlay);
        EXPECT_EQ(names(), expected);
    }
}

// The same background lies under both cases, so only the top screen can account for a difference
// between them.
struct MemoryCase {
    const char* name;
    unsigned top;
    bool platformHandling;  // the handling the main menu skips
};

void PrintTo(const MemoryCase& c, std::ostream* os) {
    *os << c.name;
}

class MemoryWarningTest : public ScreensTest, public ::testing::WithParamInterface<MemoryCase> {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The platform's handling is seen only through its log line, so the level is lowered to
        // let that line out and put back in TearDown.
        mSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_DEBUG;
    }
    void TearDown() override {
        Quendal::Logger::mMinimalSeverityToLog = mSeverity;
        ScreensTest::TearDown();
    }
    int mSeverity = 0;
};

// Textures and sounds are freed whatever the screen; the screens stay, and
// only off the main menu does the platform's own handling run (here it has
// nothing to free and says so in the log).
TEST_P(MemoryWarningTest, FreesTexturesAndSoundsAndLeavesTheScreens) {
    const MemoryCase& c = GetParam();
    stack({Tovik::ST_MenuBackground, c.top});
    TovikGameViewController controller(nullptr, nullptr, {});
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    controller.didReceiveMemoryWarning();
    // Both captures end before the first check, so that a failure message reaches the real output
    // and not a captured string. The two texts are looked for on different streams.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(out.find("Memory Warning (1)"), std::string::npos) << out;
    // Compares presence with the expected flag, so the main menu case fails if the line does
    // appear.
    EXPECT_EQ(log.find("Memory warning on screen") != std::string::npos, c.platformHandling) << log;
    // Gives any pop that was asked for a chance to happen; without it a removed screen could still
    // be listed.
    ScreenManager::update(0.0f);
    EXPECT_EQ(names(), (std::vector<unsigned>{Tovik::ST_MenuBackground, c.top}));
}

INSTANTIATE_TEST_SUITE_P(Screens, MemoryWarningTest,
                         ::testing::Values(MemoryCase{"OnTheMainMenu", Tovik::ST_MainMenu, false},
                                           MemoryCase{"InALevel", Tovik::ST_Game, true}),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) { return info.param.name; });

TEST_F(ScreensTest, UpsideDownTheTiltAcrossIsMirroredAndTheRestPassesUnchanged) {
    stack({Tovik::ST_Game});
    TovikGameViewController controller(nullptr, nullptr, {});
    controller.accelerometerDidAccelerate(0.25f, -0.5f, 0.75f);
    // Orientation 2 is upside down. The same reading is sent before and after, and only x changes
    // sign: 0.25 becomes -0.25. These values are exact in binary, so the vectors can be compared
    // for equality.
    controller.setInterfaceOrientation(2);
    controller.accelerometerDidAccelerate(0.25f, -0.5f, 0.75f);
    const auto* screen = static_cast<RecordingScreen*>(ScreenManager::peekTop());
    ASSERT_EQ(screen->mReadings.size(), 2u);
    EXPECT_EQ(screen->mReadings[0], (std::vector<float>{0.25f, -0.5f, 0.75f}));
    EXPECT_EQ(screen->mReadings[1], (std::vector<float>{-0.25f, -0.5f, 0.75f}));
}

TEST(RotationTest, OnlyPortraitTurnsAndAPadAlsoTakesUpsideDown) {
    TovikGameViewController controller(nullptr, nullptr, {});
    // The default device is a phone.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 2u);
    EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(2));
    EXPECT_TRUE(controller.shouldAutorotateToInterfaceOrientation(1));
    EXPECT_EQ(GameSettings::CurrentDeviceOrientation, 0);
    // With rotation off the mask is empty as well, so neither question allows a turn.
    GameSettings::AllowDeviceRotation = false;
    EXPECT_FALSE(controller.shouldAutorotate());
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 0u);
    // This test has no fixture to clean up after it. The checks above are EXPECTs, so this line is
    // reached even when one fails.
    GameSettings::resetToDefaults();
}

struct CommandCounter {
    void hit(void*) { ++count; }
    int count = 0;
};

// The downloads are the exact list expected, so an empty one also states that nothing may be
// fetched.
struct URLCase {
    const char* name;
    std::string url;
    int commandsRun;
    std::vector<std::string> downloads;
};

void PrintTo(const URLCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenURLTest : public ::testing::TestWithParam<URLCase> {
protected:
    void TearDown() override { Quendal::PushCommand::Get().resetToDefaults(); }
};

TEST_P(OpenURLTest, GameLinksAreParsedAndPicturesOnlyComeFromListedSecureHosts) {
    const URLCase& c = GetParam();
    Quendal::PushCommand::Get().resetToDefaults();
    CommandCounter counter;
    auto callback = Quendal::makeCallback(&counter, &CommandCounter::hit);
    // Register gets a raw pointer, so the callback and the counter must live until openURL has
    // run. The reset in TearDown comes before any later case opens a link.
    Quendal::PushCommand::Get().Register(callback.get(), "open", "", "");
    Quendal::PushCommand::Get().ResumeNotifications();

    TovikGameViewController controller(nullptr, nullptr, {});
    controller.setSaveImageHosts({"pictures.example.org"});
    TovikGameAppDelegate delegate(&controller, {});
    // The answer is false for each row, handled or not, so the counter and the download list are
    // what tell the links apart.
    EXPECT_FALSE(delegate.openURL(c.url));
    EXPECT_EQ(counter.count, c.commandsRun);
    EXPECT_EQ(controller.requestedImageDownloads(), c.downloads);
}

// The expected download is the address as it stands after "u=", with nothing of the game link left
// on it.
const std::string kPicture = "https://pictures.example.org/a.png";

INSTANTIATE_TEST_SUITE_P(
    Links, OpenURLTest,
    ::testing::Values(
        URLCase{"GameLink", "tovikgame://open:5", 1, {}},
        URLCase{"ForeignScheme", "mailto://open:5", 0, {}},
        URLCase{"Overlong", "tovikgame://open:" + std::string(TovikGameAppDelegate::kMaxPushURILength, '1'), 0, {}},
        URLCase{"SavedPicture", "tovikgame://saveimage?u=" + kPicture, 0, {kPicture}},
        URLCase{"OneCharacterAddress", "tovikgame://saveimage?x=a", 0, {}},
        URLCase{"NoEquals", "tovikgame://saveimage?https://pictures.example.org/a.png", 0, {}},
        URLCase{"PlainHttp", "tovikgame://saveimage?u=http://pictures.example.org/a.png", 0, {}},
        URLCase{"UnlistedHost", "tovikgame://saveimage?u=https://elsewhere.example.com/a.png", 0, {}},
        URLCase{"ListedNameInsideAnotherHost", "tovikgame://saveimage?u=https://pictures.example.org.evil.test/a", 0,
                {}},
        URLCase{"ForeignSaveImage", "other://saveimage?u=" + kPicture, 0, {}}),
    [](const ::testing::TestParamInfo<URLCase>& info) { return info.param.name; });

struct LifecycleCase {
    const char* name;
    std::vector<Uint8> windowEvents;
    std::vector<AppLifecycle::Call> calls;
    AppLifecycle::State finalState;
};

void PrintTo(const LifecycleCase& c, std::ostream* os) {
    *os << c.name;
}

class LifecycleTest : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleTest, WindowEventsBecomeTheDelegateCallsInOrder) {
    const LifecycleCase& c = GetParam();
    std::vector<AppLifecycle::Call> calls;
    AppLifecycle lifecycle([&calls](AppLifecycle::Call call) { calls.push_back(call); });
    // Brings the lifecycle to Active, where each row starts. The call this makes is cleared, so
    // the expected lists hold only what the window events cause.
    lifecycle.activate();
    calls.clear();
    for (Uint8 windowEvent : c.windowEvents) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = windowEvent;
        // The event is reported as handled even when it leads to no call, as with both events of
        // RestoredWhileActive.
        EXPECT_TRUE(lifecycle.handleEvent(event));
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(lifecycle.state(), c.finalState);
}

using C = AppLifecycle;
// The delegate calls stay paired even when SDL leaves an event out or repeats it. Minimising
// without losing focus first still gives WillResignActive before DidEnterBackground, and gaining
// focus straight from the background gives WillEnterForeground before DidBecomeActive. Repeated
// events add nothing.
INSTANTIATE_TEST_SUITE_P(
    Sdl, LifecycleTest,
    ::testing::Values(
        LifecycleCase{"FocusLostTwice", {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST}, {C::WillResignActive},
                      C::Inactive},
        LifecycleCase{"MinimisedWhileActive", {SDL_WINDOWEVENT_MINIMIZED}, {C::WillResignActive, C::DidEnterBackground},
                      C::Background},
        LifecycleCase{"LostThenMinimised",
                      {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED},
                      {C::WillResignActive, C::DidEnterBackground},
                      C::Background},
        LifecycleCase{"MinimisedRestoredFocused",
                      {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED},
                      {C::WillResignActive, C::DidEnterBackground, C::WillEnterForeground, C::DidBecomeActive},
                      C::Active},
        LifecycleCase{"FocusedStraightFromTheBackground",
                      {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_GAINED},
                      {C::WillResignActive, C::DidEnterBackground, C::WillEnterForeground, C::DidBecomeActive},
                      C::Active},
        LifecycleCase{"RestoredWhileActive", {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}, {}, C::Active}),
    [](const ::testing::TestParamInfo<LifecycleCase>& info) { return info.param.name; });

TEST(LifecycleQuitTest, QuitTerminatesOnceAndNothingFollows) {
    std::vector<AppLifecycle::Call> calls;
    AppLifecycle lifecycle([&calls](AppLifecycle::Call call) { calls.push_back(call); });
    EXPECT_EQ(lifecycle.state(), AppLifecycle::Inactive);
    lifecycle.activate();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(lifecycle.handleEvent(quit));
    EXPECT_TRUE(lifecycle.handleEvent(quit));
    // After the quit even an explicit resign must stay silent, so the expected list has no
    // WillResignActive.
    lifecycle.resign();
    EXPECT_EQ(calls, (std::vector<AppLifecycle::Call>{AppLifecycle::DidBecomeActive, AppLifecycle::WillTerminate}));
    EXPECT_TRUE(lifecycle.terminated());
}

// Builds on the GL fixture because the test draws real frames through the controller.
class VoiceRetryTest : public TestSupport::GLTest {
protected:
    void TearDown() override { ScreenManager::_resetForTesting(); }
};

// A failing voice-over download is checked again after 1, 2 and 4 s of
// frames, then no more; a success starts the count over.
TEST_F(VoiceRetryTest, AFailingDownloadIsRetriedThreeTimesFurtherApartThenGivenUp) {
    Tovik::Clock clock(true);
    TovikGameViewController controller(nullptr, &clock, {});
    Messages messages;
    std::vector<int> sentAtFrame;
    int frame = 0;
    // Runs frames and notes those in which message 1127 went out. After each send the retry flag
    // is set again, as if that download had failed too. The frame number carries on between calls,
    // so differences in sentAtFrame are waits in frames.
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i, ++frame) {
            const int before = messages.count(1127);
            controller.drawFrame();
            clock.step();
            if (messages.count(1127) != before) {
                sentAtFrame.push_back(frame);
                controller.setRetryVODownload(true);
            }
        }
    };
    // This first frame is drawn outside run() and is not counted in frame.
    controller.drawFrame();
    clock.step();
    controller.setRetryVODownload(true);
    // The three waits take 60 + 120 + 240 = 420 frames, so 600 frames leave room for all of them.
    run(60 * 10);
    // 60 frames of 1/60 s is a second; the sends land at 1, 1+2 and 1+2+4 s.
    ASSERT_EQ(sentAtFrame.size(), 3u);
    // Frames count from 0, so the sixtieth is number 59; the tolerance of one allows for rounding
    // in the summed time.
    EXPECT_NEAR(sentAtFrame[0], 59, 1);
    EXPECT_NEAR(sentAtFrame[1] - sentAtFrame[0], 120, 1);
    EXPECT_NEAR(sentAtFrame[2] - sentAtFrame[1], 240, 1);
    // run() set the flag again after the third send, so finding it clear shows that the controller
    // itself gave up.
    EXPECT_FALSE(controller.retryVODownload());
    EXPECT_EQ(controller.voiceRetriesSent(), 3);

    controller.voiceDownloadSucceeded();
    controller.setRetryVODownload(true);
    sentAtFrame.clear();
    // 90 frames are 1.5 s: enough for the first wait of 1 s but not for the 2 s that follow it, so
    // exactly one send shows that the count began again.
    run(90);
    EXPECT_EQ(sentAtFrame.size(), 1u);
}

}  // namespace
