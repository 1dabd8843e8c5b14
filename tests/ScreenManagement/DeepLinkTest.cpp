/*
 * Sends screen links through PushCommand and checks what DeepLink makes of them on the
 * ScreenManager stack. The fixture registers one screen name and a loader; a test then stacks
 * screens, parses links and, where a wipe is expected, steps updates until it has ended. A link to
 * a registered screen shows as a running transition followed by a new top screen, while a link
 * that leads nowhere leaves both the queue and the transitions empty. PushCommand and DeepLink
 * keep their state between tests, so the fixture resets both before and after.
 */
#include "ScreenManagement/DeepLink.h"

#include "Messaging/PushCommand.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/Transition_Wipe.h"

#include "TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

const unsigned kWorldSelect = 532;

// Keeps every property list it is given, as strings.
class LinkedScreen : public GameScreen {
public:
    explicit LinkedScreen(unsigned name) : GameScreen(name) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    // A repeated key overwrites the earlier value, while keys from earlier lists stay in the map.
    void loadPropertyList(const PropertyList& properties) override {
        for (const auto& entry : properties) received[entry.first] = entry.second.asString();
    }
    std::map<std::string, std::string> received;
};

// A loader returns nothing and answers through the parameters. This one makes a LinkedScreen
// whatever the name, which is what lets the tests cast the top screen to that type.
void loadLinkedScreen(void* data) {
    ScreenLoaderParameters* parameters = static_cast<ScreenLoaderParameters*>(data);
    parameters->screen = new LinkedScreen(parameters->name);
}

class DeepLinkTest : public TransitionTest::KindTest {
protected:
    void SetUp() override {
        PushCommand::Get().resetToDefaults();
        // Held links do not act until this call, so with it a Parse in the tests takes effect at
        // once.
        PushCommand::Get().ResumeNotifications();
        DeepLink::resetToDefaults();
        DeepLink::RegisterScreen(kWorldSelect, "ST_WorldSelect");
        ScreenManager::addScreenLoader(makeCallback(&loadLinkedScreen), 50);
    }
    void TearDown() override {
        DeepLink::resetToDefaults();
        PushCommand::Get().resetToDefaults();
    }

    // Needs a freshly reset manager: its first update flushes queued pushes without a commit, but
    // pushes made after that wait for one.
    static void stack(const std::vector<unsigned>& names) {
        for (unsigned name : names) ScreenManager::pushScreen(name);
        ScreenManager::update(0.0f);
    }
    static std::vector<unsigned> names() {
        std::vector<unsigned> out;
        for (GameScreen* screen : ScreenManager::mScreenStack) out.push_back(screen->mName);
        return out;
    }
    // Frames until the wipe is gone.
    static void finish() {
        // 60 frames of 0.05 are 3 seconds, far more than the 0.4 second wipe, so a wipe that does
        // not end fails the test instead of hanging it.
        for (int frame = 0; frame < 60 && ScreenManager::isTransitioning(); ++frame) ScreenManager::update(0.05f);
        ASSERT_FALSE(ScreenManager::isTransitioning());
    }
};

TEST_F(DeepLinkTest, ARegisteredScreenArrivesUnderAWipeWithTheLinksKeysAsStrings) {
    struct Case {
        const char* name;
        const char* uri;
        std::vector<unsigned> stackAfter;
        std::map<std::string, std::string> received;
    };
    // PopAllScreens is handed over as an empty string when the link omits it, and yes empties the
    // stack where no keeps it. In the last link the semicolon separates the keys, quotes and dots
    // pass through unchanged, -99999999999 stays text although it does not fit 32 bits, and #x is
    // cut off.
    const Case cases[] = {
        {.name = "pushed over the stack",
         .uri = "tovikgame://screen:ST_WorldSelect",
         .stackAfter = {500, 510, kWorldSelect},
         .received = {{"PopAllScreens", ""}}},
        {.name = "the stack emptied first",
         .uri = "tovikgame://screen:ST_WorldSelect?PopAllScreens=yes",
         .stackAfter = {kWorldSelect},
         .received = {{"PopAllScreens", "yes"}}},
        {.name = "a value that is not true keeps the stack",
         .uri = "tovikgame://screen:ST_WorldSelect?PopAllScreens=no",
         .stackAfter = {500, 510, kWorldSelect},
         .received = {{"PopAllScreens", "no"}}},
        {.name = "hostile values arrive as they were written",
         .uri = "tovikgame://screen:ST_WorldSelect?pack=../../etc/passwd;level=1' OR '1'='1;index=-99999999999#x",
         .stackAfter = {500, 510, kWorldSelect},
         .received = {{"PopAllScreens", ""},
                      {"pack", "../../etc/passwd"},
                      {"level", "1' OR '1'='1"},
                      {"index", "-99999999999"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset drops the loaders along with the stack, so the loader is added again before
        // any screen is pushed.
        ScreenManager::_resetForTesting();
        ScreenManager::addScreenLoader(makeCallback(&loadLinkedScreen), 50);
        stack({500, 510});
        PushCommand::Get().Parse(c.uri);
        ASSERT_EQ(1u, ScreenManager::mTransitions.size());
        const Transition_Wipe* wipe = dynamic_cast<const Transition_Wipe*>(ScreenManager::mTransitions[0]);
        ASSERT_NE(nullptr, wipe);
        EXPECT_EQ(0.4f, wipe->mDuration);
        // Nothing changes before the wipe covers the screen.
        ScreenManager::update(0.1f);
        EXPECT_EQ((std::vector<unsigned>{500, 510}), names());
        finish();
        EXPECT_EQ(c.stackAfter, names());
        EXPECT_EQ(c.received, static_cast<LinkedScreen*>(ScreenManager::peekTop())->received);
    }
}

TEST_F(DeepLinkTest, LinksThatNameNoRegisteredScreenOrTheTopOneChangeNothing) {
    const char* const uris[] = {
        "tovikgame://screen:ST_WorldSelect",  // already on top
        "tovikgame://screen:ST_Settings",
        "tovikgame://screen:st_worldselect",  // names match exactly
        "tovikgame://screen",
        "tovikgame://screen:?PopAllScreens=yes",
        "tovikgame://level:ST_WorldSelect",
    };
    stack({500, kWorldSelect});
    for (const char* uri : uris) {
        SCOPED_TRACE(uri);
        PushCommand::Get().Parse(uri);
        // Checked straight after Parse, with no update between, so a change that was merely queued
        // would show here.
        EXPECT_TRUE(ScreenManager::mPrepList.empty());
        EXPECT_FALSE(ScreenManager::isTransitioning());
    }
    // And with no screen at all.
    ScreenManager::_resetForTesting();
    ScreenManager::addScreenLoader(makeCallback(&loadLinkedScreen), 50);
    PushCommand::Get().Parse("tovikgame://screen:ST_WorldSelect");
    EXPECT_TRUE(ScreenManager::mPrepList.empty());
}

// The boot registers its name and then initialises: each link still pushes once.
TEST_F(DeepLinkTest, HeldLinksActOnceWhenReleasedAndALaterRegistrationReplacesTheId) {
    // SetUp has already registered this name for 532, so finding 533 on the stack shows that the
    // later id won.
    DeepLink::RegisterScreen(533, "ST_WorldSelect");
    DeepLink::Initialise();
    stack({500});
    PushCommand::Get().HoldNotifications();
    PushCommand::Get().Parse("tovikgame://screen:ST_WorldSelect");
    EXPECT_FALSE(ScreenManager::isTransitioning());
    PushCommand::Get().ResumeNotifications();
    finish();
    EXPECT_EQ((std::vector<unsigned>{500, 533}), names());
}

}  // namespace
