// The navigation rules against the real screen manager: the game's loader
// builds the backdrop (520), stand-ins the screens built later. A recording
// factory stands before the engine's transitions, so each row sees the ids,
// duration and properties every transition was set up with; the recorded
// transitions cover at once and end on the next frame.

#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/Screen_MenuBackground.h"
#include "Graphics/ScreenCoord.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"
#include "support/PresentFiles.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::Color;
using Quendal::GameScreen;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::ScreenOperationDetails;
using Quendal::Transition;
using Quendal::Vector2;
using Tovik::GameSettings;
using Tovik::Screen_MenuBackground;
using Tovik::ScreenSettings;

namespace {

// The values are the engine's own operation codes, so expectOps can compare them directly with
// what the screen manager has queued.
enum Kind { PUSH = ScreenOperationDetails::OP_PUSH, SWAP = ScreenOperationDetails::OP_SWAP,
            POP = ScreenOperationDetails::OP_POP, FORCED_POP = ScreenOperationDetails::OP_FORCED_POP };

// One expected entry of the screen manager's queue. The defaults describe a plain pop of one
// screen, so a row names just what differs: a push adds its id and properties, a forced pop its
// count.
struct Op {
    int kind;
    int count = 1;
    unsigned id = 0;
    PropertyList properties = {};
};

// One setup call of a transition. The values are copied out, so they can be checked whatever has
// become of the transition itself.
struct Recorded {
    unsigned id;
    float duration;
    PropertyList properties = {};
};

// Covers in its first update and is done in its second.
class RecordingTransition : public Transition {
public:
    // The log is borrowed, not owned: it is the fixture's mTransitions, and it must outlive each
    // setup call.
    RecordingTransition(unsigned id, std::vector<Recorded>* log) : mId(id), mLog(log) {}
    // Both setup overloads add exactly one entry, so the length of the log is the number of
    // transitions set up. Without properties the entry holds an empty list, which would fail
    // against an expected pause length.
    void setup(float duration) override { mLog->push_back({mId, duration, PropertyList()}); }
    void setup(float duration, const PropertyList& properties) override {
        mLog->push_back({mId, duration, properties});
    }
    // The result depends on the number of calls and not on the time passed: the first gives 2,
    // covered, and each later one 4, done. The frame length therefore has no effect on how soon a
    // row settles.
    unsigned update(float) override { return ++mUpdates == 1 ? 2u : 4u; }
    void draw() override {}

private:
    unsigned mId;
    std::vector<Recorded>* mLog;
    int mUpdates = 0;
};

// The properties every rule's transitions start from, without and with the
// loading caption (English, 320 points wide).
PropertyList plain(PropertyList list = {}) {
    // Takes a list that may already hold a rule's own keys and adds the shared one, so the helpers
    // below can be stacked: slide calls loading, which calls plain.
    list.setValueForKey(Transition::tk_pauseLength, 0.0f);
    return list;
}
PropertyList loading(PropertyList list = {}) {
    list = plain(list);
    list.setValueForKey(Transition::tk_fontName, "outlined");
    list.setValueForKey(Transition::tk_fontColor, Color(84, 129, 128, 255));
    list.setValueForKey(Transition::tk_fontText, "Loading...");
    list.setValueForKey(Transition::tk_fontPos, Vector2(0.5f, 0.8f));
    // This scale holds for the 320-point width only; at 768 points the rules would give 1.0. The
    // rows that expect a caption thus depend on the screen size in force.
    list.setValueForKey(Transition::tk_fontScale, 0.5f);
    return list;
}
PropertyList slide(PropertyList list) {
    list = loading(list);
    // The expected number is 1 both for rules that end with two screens on the stack and for those
    // that end with one, so it does not follow the depth of the stack.
    list.setValueForKey(Transition::tk_numScreensInStack, 1);
    return list;
}
PropertyList iris() {
    // An iris carries the loading caption as well as its texture, so it differs from a captioned
    // fade by this one key.
    return loading(props({{Transition::tk_irisTextureName.c_str(), "/Tovik/Textures/ui_iris.webp"}}));
}
// What a menu screen is pushed with: the backdrop's scroll along the slide.
PropertyList menu(bool forward, PropertyList list = {}) {
    // Forward gives 1 and back gives -1 in Y, the opposite sign of the slideDirection in the rows
    // that slide. The lists are compared as text, where a negative zero can print differently from
    // a plain one, so the -0.0f matters.
    list.setValueForKey("AnimateDirection", Vector2(-0.0f, forward ? 1.0f : -1.0f));
    list.setValueForKey("AnimateDuration", 0.5f);
    return list;
}

// Equal sizes together with every expected key being found mean that neither list has a key the
// other lacks. On a size mismatch the whole actual list is printed, which shows the surplus key
// that the loop alone would miss.
void expectSameList(const PropertyList& expected, const PropertyList& actual, const std::string& what) {
    EXPECT_EQ(expected.size(), actual.size()) << what << ": " << actual.description();
    for (const auto& entry : expected) {
        const Quendal::Property* got = actual.getValueForKey(entry.first);
        if (got == nullptr) {
            // Recorded as a failure without leaving the loop, so the remaining keys are still
            // compared; the continue keeps the null pointer from being read below.
            ADD_FAILURE() << what << ": no " << entry.first;
            continue;
        }
        // The type is checked apart from the text, because a number and a string can read the
        // same: an int 1 and the string "1" would pass on text alone.
        EXPECT_EQ(entry.second.getType(), got->getType()) << what << ": " << entry.first;
        EXPECT_EQ(entry.second.asString(), got->asString()) << what << ": " << entry.first;
    }
}

// What the backdrop was told, if anything.
struct BackdropCalls {
    // When this is false, direction and duration are not compared at all, so a row that expects no
    // scrolling leaves them at their defaults.
    bool animated = false;
    Vector2 direction = {};
    float duration = 0.0f;
    int screenType = -1;  // -1: unchanged
    // True when the rule itself made the backdrop ask for its layout file again, judged by the
    // paths logged since start() cleared them.
    bool layoutAgain = false;
};

class ScreenSettingsNavigationTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mStubs = std::make_unique<TestSupport::StubScreenLoader>(std::set<unsigned>{
            500, 503, 504, 505, 509, 513, 515, 517, 518, 519, 521, 522, 523, 524, 525, 526, 527, 528, 529, 532, 535,
            536});
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
        // The recording factory goes in at the front because it has to be asked before the others;
        // appended at the end, it could find the transition already built by an engine factory.
        Quendal::TransitionLoader::mTransitionFunctions.insert(
            Quendal::TransitionLoader::mTransitionFunctions.begin(),
            Quendal::makeCallback(this, &ScreenSettingsNavigationTest::_makeTransition));
        mShows = std::make_unique<TestSupport::PresentFiles>(1);
        GameSettings::resetToDefaults();
    }
    // Undoes SetUp in reverse: first the faked story shows and the game settings, then the base
    // class. The settings are static and outlast the fixture, so a storyline or flag left by a row
    // would otherwise reach the next test.
    void TearDown() override {
        mShows.reset();
        GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    // Answers every id alike, so the id does not decide how the transition behaves and is merely
    // noted in the log. The new object is handed over through the request, and the fixture keeps
    // no pointer to it.
    void _makeTransition(void* data) {
        auto* request = static_cast<Quendal::TransitionLoaderParameters*>(data);
        request->transition = new RecordingTransition(request->id, &mTransitions);
    }

    // The starting stack, in place; the backdrop (when there is one) shows
    // backdropType and has forgotten what it was told so far.
    void start(const std::vector<unsigned>& ids, int backdropType) {
        // Clears whatever the previous row left, so each row starts from its own stack and not on
        // top of an older one. The pushes are queued from the bottom up and take effect in the one
        // frame that follows the commit.
        ScreenManager::popAllScreens();
        for (unsigned id : ids) ScreenManager::pushScreen(id);
        ScreenManager::commitScreenChanges();
        mFrames.step();
        if (Screen_MenuBackground* backdrop = this->backdrop()) {
            // With 0 the backdrop keeps the type it was built with. Otherwise it is given the type
            // and entered, so it has already settled on that type before the rule asks for a
            // different one.
            if (backdropType > 0) {
                backdrop->setScreenType(Tovik::ScreenTypes(backdropType));
                backdrop->enter();
            }
            // A negative duration marks the backdrop as not told to scroll. The rows later read a
            // duration of 0 or more as a scroll the rule started.
            backdrop->mDuration = -1.0f;
        }
        // Cleared last, because building and entering the screens above asks for files too. From
        // here on both logs hold only what the rule under test causes.
        mFiles.mAsked.clear();
        mTransitions.clear();
    }

    // Null both when no screen with that id is on the stack and when the one found is of another
    // class, so callers have to test the result.
    static Screen_MenuBackground* backdrop() {
        return dynamic_cast<Screen_MenuBackground*>(ScreenManager::getScreenWithName(Tovik::ST_MenuBackground));
    }

    // Reads the queue directly, so it has to run after the rule and before the next frame, which
    // empties it. The order counts: a push expected ahead of its pop fails even when the final
    // stack would be the same.
    void expectOps(const std::vector<Op>& expected) {
        const auto& queued = ScreenManager::mPrepList;
        // A wrong length ends this helper, since the loop below indexes both lists together. The
        // calling test goes on, so a row can still report its transitions and its final stack.
        ASSERT_EQ(expected.size(), queued.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const std::string what = "operation " + std::to_string(i);
            EXPECT_EQ(expected[i].kind, queued[i].operation) << what;
            EXPECT_EQ(expected[i].count, queued[i].count) << what;
            EXPECT_EQ(expected[i].id, queued[i].name) << what;
            expectSameList(expected[i].properties, queued[i].properties, what);
        }
    }

    // All transitions of one rule are expected to share a duration and a property list. For {1, 5}
    // both entries must match the same values, in that order; with no ids the duration and
    // properties are not looked at.
    void expectTransitions(const std::vector<unsigned>& ids, float duration, const PropertyList& properties) {
        ASSERT_EQ(ids.size(), mTransitions.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(ids[i], mTransitions[i].id);
            EXPECT_FLOAT_EQ(duration, mTransitions[i].duration);
            expectSameList(properties, mTransitions[i].properties, "transition " + std::to_string(ids[i]));
        }
    }

    Tovik::ScreenLoader mLoader;
    // Filled through the pointer each recording transition holds, and emptied by start(), so it
    // covers one rule at a time.
    std::vector<Recorded> mTransitions;
    // Answers that the listed story shows exist.
    std::unique_ptr<TestSupport::PresentFiles> mShows;
};

// MENU has the same number as the support header's kOpener, so the screen used there as the opener
// is the main menu here.
const unsigned BACKDROP = 520, MENU = 519, HUB = 515, WORLD = 532, LEVELS = 517, GAME = 513, POPUP = 523,
               SETTINGS = 526, SETTINGS_BACKDROP = 527, PROFILE = 528, ZOOM = 525, SHOW = 524, CHALLENGES = 536,
               DOWNLOAD = 535;

// Each row puts its starting stack in place, runs one rule, and checks the queue, the transitions
// and the backdrop before a frame passes. Then the frames run and the final stack is compared. The
// early checks catch a wrong route that happens to end on the right screens; the late one catches
// operations that look right but do not work out when carried out.
TEST_F(ScreenSettingsNavigationTest, EachRuleQueuesItsScreensAndTransitions) {
    const PropertyList game = props({{"Level", "/Tovik/Levels/goal_basin.png"}});
    const struct Row {
        const char* name;
        std::vector<unsigned> stack = {};
        // Set in a single row: the backdrop has entered as 515 and the rule turns it to 532, and
        // that row is also the one that expects the layout to be asked for again.
        int backdropType = 0;
        // Decides more than the screens: for the payoff rules it picks the show's file name, so
        // pack 3 under 1001 looks for zorb_payoff_3, and for the collectibles it picks the
        // background colour.
        int storyline = 1000;
        int challengeStoryline = -1;
        // With this flag world select is not just swapped in over the hub. The backdrop is popped
        // as well and pushed anew, which makes two pops and two pushes where an ordinary menu
        // change has one of each.
        bool changeStoryline = false;
        // Turns the slide into the level into a plain fade: the level select row expects
        // transitions 1 and 5 lasting 1.0, the challenge row only 1 lasting 0.5, with the backdrop
        // left still.
        bool challenge2game = false;
        // The paths reported as present. With zorb_payoff_3 listed, goPayoff(3) pushes the show;
        // with nothing listed, the same call goes to world select with DollyToPackIndex 3 + 1 = 4.
        std::set<std::string> shows = {};
        std::function<void()> rule = {};
        // In the order they are queued. A menu already lower in the stack is not uncovered but
        // built again: from backdrop, level select and world select, going to level select takes
        // two pops and then a push of a new level select.
        std::vector<Op> ops = {};
        // Ids in the order of their setup; empty means the rule starts no transition, as with the
        // zoom, which is pushed at once.
        std::vector<unsigned> transitions = {};
        // Rows with transition 5 expect 1.0, those with 1 or 4 alone expect 0.5.
        float duration = 0.0f;
        PropertyList transitionProps = {};
        BackdropCalls backdrop = {};
        // The stack from the bottom up, once the frames have run.
        std::vector<unsigned> after = {};
    } rows[] = {
        {.name = "the hub from the menu over the backdrop fades in",
         .stack = {BACKDROP, MENU},
         .rule = [] { ScreenSettings::goHub(true, {}); },
         .ops = {{.kind = POP}, {.kind = PUSH, .id = HUB, .properties = menu(true)}},
         .transitions = {1, 5}, .duration = 1.0f,
         .transitionProps = slide(props({{"slideDirection", Vector2(0, -1)}, {"widgetSlideIn", 0}})),
         .backdrop = {.screenType = 515},
         .after = {BACKDROP, HUB}},
        {.name = "level select from world select only slides, the backdrop scrolling",
         .stack = {BACKDROP, WORLD},
         .rule = [] { ScreenSettings::goLevelSelect(true, {}); },
         .ops = {{.kind = POP}, {.kind = PUSH, .id = LEVELS, .properties = menu(true)}},
         .transitions = {5}, .duration = 1.0f,
         .transitionProps = slide(props({{"slideDirection", Vector2(0, -1)}})),
         .backdrop = {.animated = true, .direction = Vector2(0, 1), .duration = 1.0f},
         .after = {BACKDROP, LEVELS}},
        {.name = "a deep push skips the slide and fades with the loading text",
         .stack = {BACKDROP, WORLD},
         .rule = [] { ScreenSettings::goLevelSelect(false, props({{"deepPush", 1}})); },
         .ops = {{.kind = POP}, {.kind = PUSH, .id = LEVELS, .properties = menu(false, props({{"deepPush", 1}}))}},
         .transitions = {1}, .duration = 0.5f, .transitionProps = loading(),
         .backdrop = {.animated = true, .direction = Vector2(0, -1), .duration = 1.0f, .screenType = 517},
         .after = {BACKDROP, LEVELS}},
        {.name = "a deep push to world select from the hub enters the backdrop again",
         .stack = {BACKDROP, HUB}, .backdropType = 515,
         .rule = [] { ScreenSettings::goChapterSelect(true, props({{"deepPush", 1}})); },
         .ops = {{.kind = POP}, {.kind = PUSH, .id = WORLD, .properties = menu(true, props({{"deepPush", 1}}))}},
         .transitions = {1}, .duration = 0.5f, .transitionProps = loading(),
         .backdrop = {.screenType = 532, .layoutAgain = true},
         .after = {BACKDROP, WORLD}},
        {.name = "a menu already on the stack is faded to",
         .stack = {BACKDROP, LEVELS, WORLD},
         .rule = [] { ScreenSettings::goLevelSelect(false, {}); },
         .ops = {{.kind = POP}, {.kind = POP}, {.kind = PUSH, .id = LEVELS, .properties = menu(false)}},
         .transitions = {1}, .duration = 0.5f, .transitionProps = loading(),
         .after = {BACKDROP, LEVELS}},
        {.name = "the challenges always fade",
         .stack = {BACKDROP, WORLD}, .challengeStoryline = 1001,
         .rule = [] { ScreenSettings::goChallenges(7); },
         .ops = {{.kind = POP},
                 {.kind = PUSH, .id = CHALLENGES,
                  .properties = menu(false, props({{"NextScreen", 536}, {"BackgroundColor", Color(133, 103, 190, 255)},
                                                   {"IsChallengeScreen", 1}, {"WidgetPressed", 7},
                                                   {"CurrentScreen", 532}}))}},
         .transitions = {1}, .duration = 0.5f, .transitionProps = loading(),
         .backdrop = {.animated = true, .direction = Vector2(0, -1), .duration = 1.0f},
         .after = {BACKDROP, CHALLENGES}},
        {.name = "back into the level from the results: an iris",
         .stack = {MENU, GAME, POPUP},
         .rule = [game] { ScreenSettings::goGame(game); },
         .ops = {{.kind = POP}},
         .transitions = {4}, .duration = 0.5f, .transitionProps = iris(),
         .after = {MENU, GAME}},
        {.name = "the level from level select slides",
         .stack = {BACKDROP, LEVELS},
         .rule = [game] { ScreenSettings::goGame(game); },
         .ops = {{.kind = POP}, {.kind = POP}, {.kind = PUSH, .id = GAME, .properties = game}},
         .transitions = {1, 5}, .duration = 1.0f,
         .transitionProps = slide(props({{"slideDirection", Vector2(0, -1)}, {"widgetSlideOut", 0}})),
         .backdrop = {.animated = true, .direction = Vector2(0, 1), .duration = 1.0f},
         .after = {GAME}},
        {.name = "a challenge's level never slides",
         .stack = {BACKDROP, CHALLENGES}, .challenge2game = true,
         .rule = [game] { ScreenSettings::goGame(game); },
         .ops = {{.kind = POP}, {.kind = POP}, {.kind = PUSH, .id = GAME, .properties = game}},
         .transitions = {1}, .duration = 0.5f, .transitionProps = loading(),
         .after = {GAME}},
        {.name = "a storyline change rebuilds the backdrop and world select",
         .stack = {BACKDROP, HUB}, .changeStoryline = true,
         .rule = [] { ScreenSettings::goChapterSelect(true, {}); },
         .ops = {{.kind = POP}, {.kind = POP}, {.kind = PUSH, .id = BACKDROP, .properties = menu(true)},
                 {.kind = PUSH, .id = WORLD, .properties = menu(true)}},
         .transitions = {1, 5}, .duration = 1.0f,
         .transitionProps = slide(props({{"slideDirection", Vector2(0, -1)}, {"widgetSlideIn", 0}})),
         .backdrop = {.screenType = 532},
         .after = {BACKDROP, WORLD}},
        {.name = "the main menu's first load",
         .stack = {},
         .rule = [] { ScreenSettings::goMainMenu(true, {}); },
         .ops = {{.kind = FORCED_POP, .count = 0}, {.kind = PUSH, .id = MENU, .properties = props({{"FirstLoad", 1}})}},
         .after = {MENU}},
        {.name = "the main menu over the settings backdrop",
         .stack = {SETTINGS_BACKDROP, PROFILE},
         .rule = [] { ScreenSettings::goMainMenu(false, {}); },
         .ops = {{.kind = FORCED_POP, .count = 2}, {.kind = PUSH, .id = MENU, .properties = props({{"PlayIntro", 0}})}},
         .transitions = {1, 5}, .duration = 1.0f, .transitionProps = slide(props({{"widgetSlideOut", 0}})),
         .after = {MENU}},
        {.name = "the main menu over the menu backdrop scrolls it",
         .stack = {BACKDROP, HUB},
         .rule = [] { ScreenSettings::goMainMenu(false, {}); },
         .ops = {{.kind = FORCED_POP, .count = 2}, {.kind = PUSH, .id = MENU}},
         .transitions = {1, 5}, .duration = 1.0f, .transitionProps = slide(props({{"widgetSlideOut", 0}})),
         .backdrop = {.animated = true, .direction = Vector2(0, -1), .duration = 1.0f},
         .after = {MENU}},
        {.name = "settings slide in over the backdrop",
         .stack = {BACKDROP, HUB},
         .rule = [] { ScreenSettings::goSettings(true, {}); },
         .ops = {{.kind = POP}, {.kind = PUSH, .id = SETTINGS}},
         .transitions = {5}, .duration = 1.0f, .transitionProps = slide(props({{"slideDirection", Vector2(0, -1)}})),
         .backdrop = {.animated = true, .direction = Vector2(0, 1), .duration = 1.0f},
         .after = {BACKDROP, SETTINGS}},
        {.name = "settings back from the profile, with no backdrop to reveal",
         .stack = {SETTINGS_BACKDROP, PROFILE},
         .rule = [] { ScreenSettings::goSettings(false, {}); },
         .ops = {{.kind = POP}, {.kind = POP}, {.kind = PUSH, .id = BACKDROP}, {.kind = PUSH, .id = SETTINGS}},
         .transitions = {1, 5}, .duration = 1.0f,
         .transitionProps = slide(props({{"slideDirection", Vector2(0, 1)}, {"widgetSlideIn", 0}})),
         .after = {BACKDROP, SETTINGS}},
        {.name = "the achievements' zoom is pushed at once",
         .stack = {BACKDROP, HUB},
         .rule = [] { ScreenSettings::goAchievements(3); },
         .ops = {{.kind = PUSH, .id = ZOOM,
                  .properties = props({{"NextScreen", 500}, {"OrbIcon", "ui_orb_icon_ach.png"},
                                       {"BackgroundColor", Color(21, 90, 129, 255)}, {"WidgetPressed", 3},
                                       {"CurrentScreen", 515}})}},
         .after = {BACKDROP, HUB, ZOOM}},
        {.name = "the villain's collectibles in his colour",
         .stack = {BACKDROP, WORLD}, .storyline = 1001,
         .rule = [] { ScreenSettings::goCollectibles(4); },
         .ops = {{.kind = PUSH, .id = ZOOM,
                  .properties = props({{"NextScreen", 503}, {"BackgroundColor", Color(111, 76, 141, 255)},
                                       {"WidgetPressed", 4}, {"CurrentScreen", 532}})}},
         .after = {BACKDROP, WORLD, ZOOM}},
        {.name = "a pack's payoff show plays under an iris",
         .stack = {MENU, GAME, POPUP}, .storyline = 1001, .shows = {"/Tovik/Payoffs/zorb_payoff_3.puppetshow"},
         .rule = [] { ScreenSettings::goPayoff(3); },
         .ops = {{.kind = POP}, {.kind = POP}, {.kind = POP},
                 {.kind = PUSH, .id = SHOW,
                  .properties = props({{"PuppetShowFile", "/Tovik/Payoffs/zorb_payoff_3.puppetshow"}})}},
         .transitions = {4}, .duration = 0.5f, .transitionProps = iris(),
         .after = {SHOW}},
        {.name = "without its show a payoff goes to world select at the next pack",
         .stack = {BACKDROP, LEVELS}, .storyline = 1001,
         .rule = [] { ScreenSettings::goPayoff(3); },
         .ops = {{.kind = POP}, {.kind = PUSH, .id = WORLD, .properties = menu(false, props({{"DollyToPackIndex", 4}}))}},
         .transitions = {5}, .duration = 1.0f, .transitionProps = slide(props({{"slideDirection", Vector2(0, 1)}})),
         .backdrop = {.animated = true, .direction = Vector2(0, -1), .duration = 1.0f},
         .after = {BACKDROP, WORLD}},
        {.name = "a storyline without payoff shows never asks for an empty name",
         .stack = {BACKDROP, LEVELS}, .storyline = 1003,
         .rule = [] { ScreenSettings::goPayoff(0); },
         .ops = {{.kind = POP}, {.kind = PUSH, .id = WORLD, .properties = menu(false, props({{"DollyToPackIndex", 1}}))}},
         .transitions = {5}, .duration = 1.0f, .transitionProps = slide(props({{"slideDirection", Vector2(0, 1)}})),
         .backdrop = {.animated = true, .direction = Vector2(0, -1), .duration = 1.0f},
         .after = {BACKDROP, WORLD}},
        {.name = "the payoff after the agents' intro takes the intro's place",
         .stack = {BACKDROP, HUB, SHOW}, .storyline = 1002, .shows = {"/Tovik/Payoffs/agents_payoff_0.puppetshow"},
         .rule = [] { ScreenSettings::goPayoffAfterIntro(0); },
         .ops = {{.kind = FORCED_POP, .count = 3},
                 {.kind = SWAP, .id = SHOW,
                  .properties = props({{"PuppetShowFile", "/Tovik/Payoffs/agents_payoff_0.puppetshow"}})}},
         .transitions = {4}, .duration = 0.5f, .transitionProps = iris(),
         .after = {SHOW}},
        {.name = "the agents' intro show is marked as one",
         .stack = {BACKDROP, WORLD}, .storyline = 1002,
         .shows = {"/Tovik/Payoffs/agents_payoff_intro.puppetshow"},
         .rule = [] { ScreenSettings::goPayoffIntro(0); },
         .ops = {{.kind = POP}, {.kind = POP},
                 {.kind = PUSH, .id = SHOW,
                  .properties = props({{"PuppetShowFile", "/Tovik/Payoffs/agents_payoff_intro.puppetshow"},
                                       {"IsPayoffIntro", 1}})}},
         .transitions = {4}, .duration = 0.5f, .transitionProps = iris(),
         .after = {SHOW}},
        {.name = "a pack install sends the stack back to world select for the challenges",
         .stack = {BACKDROP, WORLD, LEVELS, DOWNLOAD},
         .rule = [] { ScreenSettings::refreshStackAfterPackInstall(props({{"goChallenges", 1}}), 0); },
         .ops = {{.kind = FORCED_POP, .count = 4},
                 {.kind = PUSH, .id = BACKDROP, .properties = props({{"goChallenges", 1}})},
                 {.kind = PUSH, .id = WORLD, .properties = props({{"goChallenges", 1}})}},
         .transitions = {1}, .duration = 0.5f, .transitionProps = loading(),
         .after = {BACKDROP, WORLD}},
        {.name = "without a world select the install keeps the bottom screen",
         .stack = {MENU, DOWNLOAD},
         .rule = [] { ScreenSettings::refreshStackAfterPackInstall(props({{"goChallenges", 1}}), 0); },
         .ops = {{.kind = FORCED_POP, .count = 2}, {.kind = PUSH, .id = MENU, .properties = props({{"goChallenges", 1}})}},
         .transitions = {1}, .duration = 0.5f, .transitionProps = loading(),
         .after = {MENU}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The settings are static, so they are reset for each row and not only once per test. The
        // storyline is set before start(), so the starting screens are already built under it.
        GameSettings::resetToDefaults();
        GameSettings::currentStoryline = row.storyline;
        start(row.stack, row.backdropType);
        // The pointer stays good through the checks below because the rule only queues its
        // operations. Some rows pop the backdrop when the frames run, so nothing may read it after
        // that.
        Screen_MenuBackground* before = backdrop();
        const int typeBefore = before != nullptr ? before->mScreenType : -1;
        // These are set after start(), so the rule is the first to see them; building the starting
        // stack can neither use them up nor be changed by them.
        GameSettings::changeStoryline = row.changeStoryline;
        GameSettings::challenge2game = row.challenge2game;
        GameSettings::currentChallengeStoryLine = row.challengeStoryline;
        mShows->mPresent = row.shows;

        row.rule();
        expectOps(row.ops);
        expectTransitions(row.transitions, row.duration, row.transitionProps);
        // Checked in every row, but it tells most in the one that sets the flag: the rule must use
        // it up, or the next trip to world select would rebuild the backdrop again.
        EXPECT_FALSE(GameSettings::changeStoryline);
        if (before != nullptr) {
            EXPECT_EQ(row.backdrop.animated, before->mDuration >= 0.0f);
            if (row.backdrop.animated) {
                EXPECT_EQ(row.backdrop.direction, before->mDirection);
                EXPECT_FLOAT_EQ(row.backdrop.duration, before->mDuration);
                EXPECT_FALSE(before->mEaseOutOnly);
            }
            // A row without a type expects the one read before the rule ran. Sliding from world
            // select to level select leaves it alone at this point, while the deep push between
            // the same two screens expects 517 at once.
            EXPECT_EQ(row.backdrop.screenType >= 0 ? row.backdrop.screenType : typeBefore, before->mScreenType);
            EXPECT_EQ(row.backdrop.layoutAgain, asked(Screen_MenuBackground::kLayout) > 0);
        }

        // A recorded transition needs two updates to end, so three frames let it finish. The empty
        // queue and transition list afterwards show that the rule left nothing waiting.
        mFrames.run(3);
        EXPECT_EQ(row.after, TestSupport::FrameStepper::stackIds());
        EXPECT_TRUE(ScreenManager::mPrepList.empty());
        EXPECT_TRUE(ScreenManager::mTransitions.empty());
    }
}

// Every kept screen is destroyed and built anew with the given properties.
TEST_F(ScreenSettingsNavigationTest, RefreshingTheStackRebuildsAllButTheTopDropCount) {
    // The number of screens kept is 3 minus dropCount, held between 0 and 3: dropping 1 keeps
    // backdrop and world select, dropping 4 keeps none, and -1 keeps all three.
    const struct {
        int dropCount;
        bool withLoadingText;
        std::vector<unsigned> after;
    } cases[] = {
        {.dropCount = 0, .withLoadingText = false, .after = {BACKDROP, WORLD, LEVELS}},
        {.dropCount = 1, .withLoadingText = true, .after = {BACKDROP, WORLD}},
        {.dropCount = 3, .withLoadingText = false, .after = {}},
        {.dropCount = 4, .withLoadingText = false, .after = {}},
        // Counted as 0 rather than keeping places above the top.
        {.dropCount = -1, .withLoadingText = false, .after = {BACKDROP, WORLD, LEVELS}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("dropCount " + std::to_string(c.dropCount));
        start({BACKDROP, WORLD, LEVELS}, 0);
        // A copy of the old pointers, used only to compare addresses. The screens behind them are
        // destroyed during the refresh, so they must not be followed afterwards.
        std::vector<GameScreen*> old(ScreenManager::mScreenStack);
        const PropertyList given = props({{"Refreshed", 1}});

        ScreenSettings::refreshStack(given, c.dropCount, c.withLoadingText);
        // The whole stack goes in one forced pop, even when nothing is dropped, and the kept
        // screens are pushed again from the bottom up. With dropCount 1 that is a pop of 3, then
        // pushes of 520 and 532.
        std::vector<Op> ops = {{.kind = FORCED_POP, .count = 3}};
        for (unsigned id : c.after) ops.push_back({.kind = PUSH, .id = id, .properties = given});
        expectOps(ops);
        // The fade is expected even when no screen is left to show; the flag decides only whether
        // it carries the caption.
        expectTransitions({1}, 0.5f, c.withLoadingText ? loading() : plain());

        mFrames.run(3);
        EXPECT_EQ(c.after, TestSupport::FrameStepper::stackIds());
        for (GameScreen* screen : ScreenManager::mScreenStack) {
            EXPECT_EQ(old.end(), std::find(old.begin(), old.end(), screen)) << "screen " << screen->mName;
        }
        if (auto* levels = TestSupport::StubScreenLoader::stacked(LEVELS)) {
            expectSameList(given, levels->record().properties, "rebuilt level select");
        }
    }
}

// The drop count of 2 exceeds the zero screens there are. What remains is one forced pop with
// count 0 and no push, so the properties given reach no screen.
TEST_F(ScreenSettingsNavigationTest, AnInstallOnAnEmptyStackLeavesItEmpty) {
    start({}, 0);
    ScreenSettings::refreshStackAfterPackInstall(props({{"goChallenges", 1}}), 2);
    expectOps({{.kind = FORCED_POP, .count = 0}});
    mFrames.run(3);
    EXPECT_TRUE(TestSupport::FrameStepper::stackIds().empty());
}

// The expected scale runs in a straight line from 0.5 at 320 points to 1.0 at 768 and is held at
// those ends. Halfway, at 544, it is 0.5 + 224 / 448 * 0.5 = 0.75; 240 and 1024 check the two
// limits.
TEST_F(ScreenSettingsNavigationTest, TheLoadingCaptionGrowsWithTheScreenWidth) {
    const struct {
        float width;
        float scale;
    } cases[] = {{240, 0.5f}, {320, 0.5f}, {544, 0.75f}, {768, 1.0f}, {1024, 1.0f}};
    // The screen size is static, and the captions expected by other tests here assume a width of
    // 320, so it is put back after the loop.
    const Vector2 saved = Quendal::ScreenCoord::sScreenSize;
    for (const auto& c : cases) {
        Quendal::ScreenCoord::sScreenSize = Vector2(c.width, 480);
        PropertyList list;
        ScreenSettings::_setDefaultTransitionProperties(list, true);
        EXPECT_FLOAT_EQ(c.scale, list[Transition::tk_fontScale].asFloat()) << c.width;
    }
    Quendal::ScreenCoord::sScreenSize = saved;
}

// The bonus level's collectible type comes from the catalogue by the level's
// file name, which is bound, so a name with a quote finds its row.
TEST_F(ScreenSettingsNavigationTest, TheBonusLevelTypeIsTheCollectibleTypeOfTheCurrentBonusLevel) {
    TestSupport::TestDatabase db;
    // The doubled quote is SQL's way to write one quote, so the stored name is gnome's_bonus. The
    // ordinary level has a collectible of type 6 on purpose: a result of 0 for it shows that
    // IsBonus is respected. The agents' table has two rows for one file, 4 and then 5, to show
    // which of them counts.
    ASSERT_TRUE(db.open(
        "INSERT INTO LevelInfo (ID, Name, Filename, IsBonus) VALUES"
        " (1, 'L_BONUS_PLAIN', '/Tovik/Levels/bonus_plain', 1),"
        " (2, 'L_BONUS_QUOTE', '/Tovik/Levels/gnome''s_bonus', 1),"
        " (3, 'L_BONUS_BARE', '/Tovik/Levels/bonus_bare', 1),"
        " (4, 'L_NOT_BONUS', '/Tovik/Levels/ordinary', 0);"
        "INSERT INTO CollectibleInfo (ID, Type, BaseName, LevelFile) VALUES"
        " (1, 2, 'kettle', '/Tovik/Levels/bonus_plain'),"
        " (2, 3, 'teapot', '/Tovik/Levels/gnome''s_bonus'),"
        " (3, 6, 'ladle', '/Tovik/Levels/ordinary');"
        "INSERT INTO AgentsCollectibleInfo (ID, Type, BaseName, LevelFile) VALUES"
        " (1, 4, 'badge', '/Tovik/Levels/bonus_plain'),"
        " (2, 5, 'radio', '/Tovik/Levels/bonus_plain');"));
    // Type 0 and -1 are different outcomes: 0 means the key is present but no collectible was
    // found, -1 that the key is not there at all because the call did not come from a level.
    const struct {
        const char* name;
        const char* level;
        int storyline;
        bool fromLevel;
        int type;  // -1: no "BonusLevelType"
    } cases[] = {
        {.name = "a bonus level's collectible", .level = "L_BONUS_PLAIN", .storyline = 1000, .fromLevel = true,
         .type = 2},
        {.name = "a file name with a quote", .level = "L_BONUS_QUOTE", .storyline = 1000, .fromLevel = true,
         .type = 3},
        {.name = "the agents' table, its last row", .level = "L_BONUS_PLAIN", .storyline = 1002, .fromLevel = true,
         .type = 5},
        {.name = "a bonus level without one", .level = "L_BONUS_BARE", .storyline = 1000, .fromLevel = true,
         .type = 0},
        {.name = "not a bonus level", .level = "L_NOT_BONUS", .storyline = 1000, .fromLevel = true, .type = 0},
        {.name = "not from a level", .level = "L_BONUS_PLAIN", .storyline = 1000, .fromLevel = false, .type = -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh stack, since the one before has pushed the zoom screen
        // over it. The storyline and level name are set in every case, so none is inherited.
        start({BACKDROP, WORLD}, 0);
        GameSettings::currentStoryline = c.storyline;
        GameSettings::currentLevelName = c.level;
        ScreenSettings::goCollectiblesWithType(9, c.fromLevel);
        // The zoom is pushed over the current screen without a pop, so there is exactly one
        // operation. The check is fatal because the next line reads entry 0.
        ASSERT_EQ(1u, ScreenManager::mPrepList.size());
        const PropertyList& pushed = ScreenManager::mPrepList[0].properties;
        EXPECT_EQ(c.type >= 0, pushed.keyExists("BonusLevelType"));
        // The value is read only where the key is expected, so the case without it rests on the
        // keyExists check alone.
        if (c.type >= 0) {
            EXPECT_EQ(c.type, pushed["BonusLevelType"].asInt());
        }
        EXPECT_EQ(503, pushed["NextScreen"].asInt());
        EXPECT_EQ(9, pushed["WidgetPressed"].asInt());
        // Lets the queued push be carried out, so it is not still waiting in the list when the
        // next case counts its operations.
        mFrames.run(1);
    }
}

}  // namespace
