/*
 * Checks the behaviour that transitions share: how registered factories create them, how elapsed
 * time turns into the phases 1 to 4, and how a property list fills in the pause, caption, colour
 * and flags. The tests mainly drive a CoverTransition from the support header, set it up, step it
 * by fixed amounts where timing matters, and compare its fields with expected values. Logger
 * threshold, screen size and factory list are static state, so the fixture puts them in a known
 * condition before a test and restores or clears them afterwards. The last test goes through
 * ScreenManager, where one commit creates and sets up several transitions.
 */
#include "ScreenManagement/Transition.h"

#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"

#include "Graphics/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include "TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Quendal;
using TransitionTest::CoverFactory;
using TransitionTest::CoverTransition;

namespace {

// gtest builds a new fixture object for each test, so the saved values belong to one test and
// cannot be overwritten by the next one's SetUp.
class TransitionBaseTest : public ::testing::Test {
protected:
    // Each static is copied into its member before it is overwritten; the other way round,
    // TearDown would put the test's own values back.
    void SetUp() override {
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
        mSavedScreenSize = ScreenCoord::sScreenSize;
        // Positions given as fractions of the screen come out as whole points at this size: 0.5,
        // 0.5 becomes 160, 240.
        ScreenCoord::sScreenSize = Vector2(320, 480);
        TransitionLoader::_resetForTesting();
    }
    // gtest calls this even when a failed ASSERT has left the test body early, so the statics are
    // restored on that path too.
    void TearDown() override {
        // The registered callbacks refer to CoverFactory objects that are locals of a test body
        // and are gone by now, so the list must be emptied before another test creates a
        // transition.
        TransitionLoader::_resetForTesting();
        ScreenCoord::sScreenSize = mSavedScreenSize;
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Lets a test write its properties inline as nested braces; each pair goes through
    // setValueForKey in the order written.
    static PropertyList list(std::initializer_list<std::pair<const char*, Property>> entries) {
        PropertyList properties;
        for (const auto& entry : entries) properties.setValueForKey(entry.first, entry.second);
        return properties;
    }

    int mSavedSeverity = 0;
    Vector2 mSavedScreenSize;
};

// Two factories answer id 6, and tag 1 must come back: the earlier registration wins.
// CoverFactory::make overwrites the result whenever its id matches, so a loader that kept asking
// after an answer would return tag 2. Id 7 matches no factory and gives null.
TEST_F(TransitionBaseTest, FactoriesAreAskedInOrderAfterTheEnginesOwn) {
    // With no test factory registered yet, null here shows that the engine's own factory does not
    // know id 6, so the later answer must come from the test's factories.
    EXPECT_EQ(nullptr, TransitionLoader::createTransition(6));
    CoverFactory first{.id = 6, .tag = 1};
    CoverFactory second{.id = 6, .tag = 2};
    CoverFactory other{.id = 8, .tag = 3};
    TransitionLoader::mTransitionFunctions.push_back(makeCallback(&first, &CoverFactory::make));
    TransitionLoader::mTransitionFunctions.push_back(makeCallback(&second, &CoverFactory::make));
    TransitionLoader::mTransitionFunctions.push_back(makeCallback(&other, &CoverFactory::make));

    // The caller owns what createTransition returns, hence the unique_ptr.
    std::unique_ptr<Transition> six(TransitionLoader::createTransition(6));
    ASSERT_NE(nullptr, six);
    // The downcast holds because only a CoverFactory can have answered this id.
    EXPECT_EQ(1, static_cast<CoverTransition*>(six.get())->mTag);
    std::unique_ptr<Transition> eight(TransitionLoader::createTransition(8));
    ASSERT_NE(nullptr, eight);
    EXPECT_EQ(3, static_cast<CoverTransition*>(eight.get())->mTag);
    EXPECT_EQ(nullptr, TransitionLoader::createTransition(7));

    // The factories are still alive here, so null afterwards can only mean that the reset dropped
    // their callbacks.
    TransitionLoader::_resetForTesting();
    EXPECT_EQ(nullptr, TransitionLoader::createTransition(6));
}

// The base class keeps no timing of its own: phase 4 comes back after 0.1 s although the duration
// is 0.5 s.
TEST_F(TransitionBaseTest, TheBaseKindReportsDoneAtOnce) {
    Transition base;
    base.setup(0.5f);
    EXPECT_EQ(4u, base.update(0.1f));
}

// Even with no time to fill, phases 1, 2 and 4 arrive in separate updates, so there is a covered
// frame before the screen change is reported. Phase 3 is skipped because there is nothing to
// uncover. The run with dt 0 shows that the sequence advances per call, not by the clock.
TEST_F(TransitionBaseTest, ADurationOfZeroCoversReportsAndEndsInThreeUpdates) {
    for (float dt : {0.0f, 0.1f}) {
        SCOPED_TRACE(dt);
        CoverTransition transition;
        transition.setup(0.0f, PropertyList());
        EXPECT_EQ(1u, transition.update(dt));
        EXPECT_TRUE(transition.mCoverShown);
        EXPECT_EQ(2u, transition.update(dt));
        EXPECT_EQ(4u, transition.update(dt));
    }
}

// Duration 0.5 with a pause of 1 s: covered from 0.25 s to 1.25 s, reading
// phase 3 through the pause; the caption follows the cover.
TEST_F(TransitionBaseTest, APauseKeepsTheCoverWhileReportingUncovering) {
    struct Step {
        float elapsed;
        unsigned phase;
        int stage;
        int captionAlpha;
    };
    // Each half of the fade lasts 0.25 s. At 0.125 s the caption is halfway, 127.5, which ends as
    // 127 on the way up and as 128 on the way down at 1.375 s. The row at 0.25 s is fully covered
    // but still phase 1; phase 2 follows one update later and is reported once. The total is 0.5 +
    // 1.0 = 1.5 s.
    const Step steps[] = {
        {.elapsed = 0.125f, .phase = 1, .stage = CoverTransition::CS_COVERING, .captionAlpha = 127},
        {.elapsed = 0.25f, .phase = 1, .stage = CoverTransition::CS_COVERED, .captionAlpha = 255},
        {.elapsed = 0.375f, .phase = 2, .stage = CoverTransition::CS_COVERED, .captionAlpha = 255},
        {.elapsed = 0.5f, .phase = 3, .stage = CoverTransition::CS_PAUSED, .captionAlpha = 255},
        {.elapsed = 0.625f, .phase = 3, .stage = CoverTransition::CS_PAUSED, .captionAlpha = 255},
        {.elapsed = 0.75f, .phase = 3, .stage = CoverTransition::CS_PAUSED, .captionAlpha = 255},
        {.elapsed = 0.875f, .phase = 3, .stage = CoverTransition::CS_PAUSED, .captionAlpha = 255},
        {.elapsed = 1.0f, .phase = 3, .stage = CoverTransition::CS_PAUSED, .captionAlpha = 255},
        {.elapsed = 1.125f, .phase = 3, .stage = CoverTransition::CS_PAUSED, .captionAlpha = 255},
        {.elapsed = 1.25f, .phase = 3, .stage = CoverTransition::CS_UNCOVERING, .captionAlpha = 255},
        {.elapsed = 1.375f, .phase = 3, .stage = CoverTransition::CS_UNCOVERING, .captionAlpha = 128},
        {.elapsed = 1.5f, .phase = 4, .stage = CoverTransition::CS_DONE, .captionAlpha = 0},
    };
    CoverTransition transition;
    // A caption is configured even when its font is not loaded: its colours still run.
    transition.setup(0.5f, list({{"pauseLength", Property(1.0f)}, {"fontName", Property("no such font")}}));
    EXPECT_EQ(1.0f, transition.mPauseLength);
    // One transition runs through all rows, so their order matters and each row depends on those
    // before it. Steps of 0.125 are exact in binary floating point, which is why elapsed can be
    // compared with plain equality.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.elapsed);
        EXPECT_EQ(step.phase, transition.update(0.125f));
        EXPECT_EQ(step.elapsed, transition.mElapsed);
        EXPECT_EQ(step.stage, transition.stage());
        EXPECT_EQ(step.captionAlpha, transition.mCurrentFontColor.a);
        // The caption blends from 0, 0, 0, 0 to opaque white, so red and alpha must move together.
        // This relies on the fontName key above: without it the start colour has alpha 255.
        EXPECT_EQ(transition.mCurrentFontColor.a, transition.mCurrentFontColor.r);
    }
}

TEST_F(TransitionBaseTest, KeyedSetupReadsTheCaption) {
    struct Case {
        const char* name;
        PropertyList properties;
        Vector2 position;
        float scale;
        SpriteBatch::Justification justification;
        Color color;
    };
    // Every row names a font, since the caption keys are read only then. Justification ignores
    // case but needs the whole word, so "leftish" centres. A position is a fraction of the screen:
    // 0.25 * 320 = 80 and 0.75 * 480 = 360.
    const Case cases[] = {
        {.name = "defaults",
         .properties = list({{"fontName", Property("no such font")}}),
         .position = Vector2(160, 240),
         .scale = 1.0f,
         .justification = SpriteBatch::JUSTIFY_CENTER,
         .color = Color(255, 255, 255, 255)},
        {.name = "left in capitals",
         .properties = list({{"fontName", Property("f")}, {"fontJustification", Property("LEFT")}}),
         .position = Vector2(160, 240),
         .scale = 1.0f,
         .justification = SpriteBatch::JUSTIFY_LEFT,
         .color = Color(255, 255, 255, 255)},
        {.name = "right in mixed case",
         .properties = list({{"fontName", Property("f")}, {"fontJustification", Property("Right")}}),
         .position = Vector2(160, 240),
         .scale = 1.0f,
         .justification = SpriteBatch::JUSTIFY_RIGHT,
         .color = Color(255, 255, 255, 255)},
        {.name = "anything else centres",
         .properties = list({{"fontName", Property("f")}, {"fontJustification", Property("leftish")}}),
         .position = Vector2(160, 240),
         .scale = 1.0f,
         .justification = SpriteBatch::JUSTIFY_CENTER,
         .color = Color(255, 255, 255, 255)},
        {.name = "position, scale and colour",
         .properties = list({{"fontName", Property("f")},
                             {"fontPosition", Property(Vector2(0.25f, 0.75f))},
                             {"fontScale", Property(2.0f)},
                             {"fontColor", Property(Color(10, 20, 30, 40))}}),
         .position = Vector2(80, 360),
         .scale = 2.0f,
         .justification = SpriteBatch::JUSTIFY_CENTER,
         .color = Color(10, 20, 30, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoverTransition transition;
        transition.setup(1.0f, c.properties);
        EXPECT_EQ(c.position, transition.mFontPosition);
        EXPECT_EQ(c.scale, transition.mFontScale);
        EXPECT_EQ(c.justification, transition.mFontJustification);
        EXPECT_EQ(c.color, transition.mFontColor);
        // The configured colour is the end of the blend; right after setup the caption is still
        // fully transparent, whatever fontColor says.
        EXPECT_EQ(Color(0, 0, 0, 0), transition.mFontStartColor);
        EXPECT_EQ(Color(0, 0, 0, 0), transition.mCurrentFontColor);
        EXPECT_EQ(nullptr, transition.mFont);
        EXPECT_EQ("", transition.mFontText);
    }
}

// fontName switches the caption on. Without it fontText is ignored and the start colour keeps its
// alpha of 255, while color, which belongs to the cover, is still read.
TEST_F(TransitionBaseTest, WithoutAFontNameTheCaptionFieldsStayAsTheyWere) {
    CoverTransition transition;
    transition.setup(1.0f, list({{"fontText", Property("hello")},
                                 {"fontColor", Property(Color(1, 2, 3, 4))},
                                 {"color", Property(Color(9, 8, 7, 255))}}));
    EXPECT_EQ("", transition.mFontText);
    EXPECT_EQ(Color(0, 0, 0, 255), transition.mFontStartColor);
    EXPECT_EQ(Color(0, 0, 0, 255), transition.mCurrentFontColor);
    EXPECT_EQ(Vector2(160, 240), transition.mFontPosition);
    EXPECT_EQ(Color(9, 8, 7, 255), transition.mColor);
}

TEST_F(TransitionBaseTest, AFontThatIsNotLoadedIsLoggedAndLeavesNoCaption) {
    // The fixture lets only errors through; this admits warnings as well. TearDown restores the
    // value saved before the test, not this one.
    Logger::mMinimalSeverityToLog = Logger::SEV_WARN;
    CoverTransition transition;
    testing::internal::CaptureStderr();
    transition.setup(1.0f, list({{"fontName", Property("Missing-12.fnt")}, {"fontText", Property("Hi")}}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nullptr, transition.mFont);
    // The text is stored although the font lookup failed, so a null mFont is what marks the
    // caption as undrawable.
    EXPECT_EQ("Hi", transition.mFontText);
    EXPECT_NE(std::string::npos, log.find("\"Missing-12.fnt\"")) << log;
}

// A flag is true only for the number 1: 0, 2 and the text "yes" all turn it off. A missing key
// leaves the default of true untouched, which is why a row that sets only the in key still expects
// out to be true.
TEST_F(TransitionBaseTest, InAndOutKeysAreTrueOnlyForOne) {
    struct Case {
        const char* name;
        PropertyList properties;
        bool in;
        bool out;
    };
    const Case cases[] = {
        {.name = "absent keys keep the defaults", .properties = PropertyList(), .in = true, .out = true},
        {.name = "zero", .properties = list({{"widgetSlideIn", Property(0)}}), .in = false, .out = true},
        {.name = "two", .properties = list({{"widgetSlideIn", Property(2)}}), .in = false, .out = true},
        {.name = "one and text",
         .properties = list({{"widgetSlideIn", Property(1)}, {"widgetSlideOut", Property("yes")}}),
         .in = true,
         .out = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoverTransition transition;
        transition.setup(1.0f, c.properties);
        EXPECT_EQ(c.in, transition.mTransitionIn);
        EXPECT_EQ(c.out, transition.mTransitionOut);
    }
}

TEST_F(TransitionBaseTest, ACommitSetsEveryTransitionUpWithTheSameList) {
    // The fixture resets the loader but not ScreenManager, so this test clears the manager's
    // static state itself, before and after.
    ScreenManager::_resetForTesting();
    CoverFactory factory{.id = 6, .tag = 1};
    TransitionLoader::mTransitionFunctions.push_back(makeCallback(&factory, &CoverFactory::make));
    ScreenManager::commitScreenChanges(std::vector<unsigned>{6, 7, 6}, 2.0f, list({{"pauseLength", Property(0.5f)}}));
    // Id 7 has no factory and is left out rather than stored as null, so three ids give two
    // transitions. The loop below can therefore dereference each entry.
    ASSERT_EQ(2u, ScreenManager::mTransitions.size());
    for (Transition* transition : ScreenManager::mTransitions) {
        EXPECT_EQ(2.0f, transition->mDuration);
        EXPECT_EQ(0.5f, transition->mPauseLength);
    }
    ScreenManager::_resetForTesting();
}

}  // namespace
