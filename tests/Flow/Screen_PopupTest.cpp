#include "Flow/Screen_Popup.h"

#include "Animation/Animation.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game_TovikStory.h"
#include "Flow/VoiceController.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "IO/FileManager.h"
#include "Interactive/SeaweedStrand.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Text/Language.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "support/EveryLanguage.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/SeededRand.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Quendal::Property;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::TextManager;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using TestSupport::FakeShell;
using TestSupport::FrameStepper;
using TestSupport::StubScreenLoader;
using Tovik::GameSettings;
using Tovik::Screen_Popup;

namespace {

PropertyList props(std::initializer_list<std::pair<const char*, Property>> values) {
    PropertyList list;
    for (const auto& v : values) list.setValueForKey(v.first, v.second);
    return list;
}

// ---------------------------------------------------------------------------
// Without a screen

TEST(PopupLayoutTest, TheLayoutFollowsStoryAndLevelKindLaterKindsWinning) {
    struct Case {
        const char* name;
        int story;
        bool bonus, secret, challenge;
        int challengeStory;
        // The bare name; the check adds the directory and the extension.
        const char* file;
    };
    // Rows set several kinds at once to show which one wins: secret beats bonus, and a challenge
    // beats both. A challenge layout depends on the challenge's story as well as the current one,
    // and a pair without its own file falls back to the plain layout of the current story.
    const Case cases[] = {
        {"hero", 1000, false, false, false, 0, "SN_Popup"},
        {"villain", 1001, false, false, false, 0, "SN_Popup_zorb"},
        {"agents", 1002, false, false, false, 0, "SN_Popup_agents"},
        {"hero bonus", 1000, true, false, false, 0, "SN_Popup_Bonus"},
        {"villain bonus", 1001, true, false, false, 0, "SN_Popup_Bonus_zorb"},
        {"agents bonus uses the hero's", 1002, true, false, false, 0, "SN_Popup_Bonus"},
        {"secret over bonus", 1000, true, true, false, 0, "SN_Popup_Secret"},
        {"villain secret", 1001, false, true, false, 0, "SN_Popup_Secret_zorb"},
        {"agents secret", 1002, false, true, false, 0, "SN_Popup_Secret"},
        {"villain challenge in the hero story", 1000, true, true, true, 1001, "SN_Popup_zorb_challenge"},
        {"agents challenge in the hero story", 1000, false, false, true, 1002, "SN_Popup_agents_challenge_tovik"},
        {"agents challenge", 1002, false, false, true, 1002, "SN_Popup_agents_challenge"},
        {"the villain story has no challenge layout", 1001, false, false, true, 1001, "SN_Popup_zorb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the flags of the row before, since all of them live in global settings.
        GameSettings::resetToDefaults();
        GameSettings::currentStoryline = c.story;
        GameSettings::currentLevelIsBonus = c.bonus;
        GameSettings::currentLevelIsSecret = c.secret;
        GameSettings::currentLevelIsChallenge = c.challenge;
        GameSettings::currentChallengeStoryLine = c.challengeStory;
        EXPECT_EQ(Screen_Popup::layoutFile(), std::string("/Tovik/Data/") + c.file + ".xml");
    }
    GameSettings::resetToDefaults();
}

TEST(PopupLikeCountTest, ThousandsAndMillionsWithOneDecimalAndNoTrailingZero) {
    // Up to 9999 the count is written in full. From 10000 it is divided and rounded to one
    // decimal: 12345 gives 12.3K and 15000 drops its .0. 999999 is still below a million, so it
    // rounds up within the thousands to 1000K.
    const std::pair<int, const char*> cases[] = {
        {0, "0"},       {999, "999"},    {1000, "1000"},   {9999, "9999"}, {10000, "10K"},
        {12345, "12.3K"}, {12500, "12.5K"}, {15000, "15K"}, {999999, "1000K"}, {2000000, "2M"},
        {2500000, "2.5M"},
    };
    for (const auto& [count, text] : cases) {
        SCOPED_TRACE(count);
        EXPECT_EQ(Screen_Popup::likeCountText(count), text);
    }
}

TEST(PopupLikeCountTest, TheFormatIsFilledAsTextNeverAsAPrintfFormat) {
    // The first %s is replaced by the value. Later ones and all other conversions stay as text, so
    // a format with the wrong arguments cannot read or write memory.
    EXPECT_EQ(Screen_Popup::fillFormat("%s players like this", "12.3K"), "12.3K players like this");
    // A pack's text table may hold any conversion: they stay as written.
    EXPECT_EQ(Screen_Popup::fillFormat("%n%d %s %s%x", "7"), "%n%d 7 %s%x");
    EXPECT_EQ(Screen_Popup::fillFormat("no number", "7"), "no number");
    // The result is cut at 511 characters. Here the 600 letters already exceed that, so the value
    // at the end does not appear at all.
    EXPECT_EQ(Screen_Popup::fillFormat(std::string(600, 'a') + "%s", "7").size(), 511u);
}

// ---------------------------------------------------------------------------
// On the engine

// The hero's play screen whose reloads a test can hold back, as a slow load would.
class HeldPlayScreen : public Tovik::Screen_Game_TovikStory {
public:
    // Runs the whole load and then takes back the mark that says the level is active, which is
    // what the popup waits for before it returns to the game.
    void _finalLoadStep() override {
        Screen_Game_TovikStory::_finalLoadStep();
        if (hold) mLevelActive = false;
    }
    bool hold = false;
};

// The loader of the tests: the hero's play screen and the popup.
struct PopupLoader {
    // A member function, so the callback is bound to one loader object, which has to outlive every
    // push that may call it.
    void build(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == Tovik::ST_Game) request->screen = new HeldPlayScreen();
        if (request->name == Tovik::ST_Popup) request->screen = new Screen_Popup();
    }
};

// The step that advance() uses. Times in the tests are multiples of 0.05 s, so that each falls on
// the end of a step.
const float kStep = 0.05f;

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(1);
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        // Lets only fatal messages through while a test runs; TearDown() restores the old level.
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        // The doubled quote is SQL for a single one, so the name stored is o'brien, which the
        // lookups must handle as data. The two packs differ in Unlocked and serve the menu button
        // of a challenge.
        ASSERT_TRUE(mDatabase.openShipped(
            "INSERT INTO CollectibleInfo (ID, BaseName) VALUES (77, 'o''brien');"
            "INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked) VALUES (901, 1001, 'OPEN_PACK', 1);"
            "INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked) VALUES (902, 1001, 'SHUT_PACK', 0);"));
        GameSettings::resetToDefaults();
        GameSettings::currentStoryline = 1000;
        GameSettings::currentLevelPackIndex = 1;
        // Counted from 0. The like request sends the level's number counted from 1, so the tests
        // expect 3.
        GameSettings::currentLevelIndex = 2;
        GameSettings::currentLevelName = "L_GOAL_BASIN";
        GameSettings::currentLevelPackFacebookName = "pack_two";
        // Feature 3 controls the like button, which most cases need to be visible.
        GameSettings::enabledFeatures[3] = true;
    }

    void TearDown() override {
        mPopup.reset();
        mStandIns.reset();
        mShell.reset();
        mFrames.reset();
        GameSettings::resetToDefaults();
        Quendal::ScreenCoord::sScreenSize = Vector2(320, 480);
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
        // The characters the popups made stay with the manager otherwise.
        Quendal::CharacterManager::getInstancePtr()->flush();
    }

    // Kept apart from SetUp() so that a test can skip itself where there is no GL context. Nothing
    // but the frame stepper has been made at that point.
    bool start() {
        mFrames = std::make_unique<FrameStepper>();
        if (!mFrames->hasGL()) return false;
        ScreenManager::mLayerCount = 2;
        mShell = std::make_unique<FakeShell>();
        // The screens the popup can lead to, except the play screen. Each push is recorded with
        // its properties, and the records add up over a whole test.
        mStandIns = std::make_unique<StubScreenLoader>(std::set<unsigned>{
            Tovik::ST_Collectibles, Tovik::ST_Dialogue, Tovik::ST_Hub, Tovik::ST_LevelSelect,
            Tovik::ST_MenuBackground, Tovik::ST_SettingsBackground, Tovik::ST_SettingsProfile,
            Tovik::ST_WorldSelect, Tovik::ST_Challenges, Tovik::ST_ScrollGroup});
        return true;
    }

    // A popup built and entered as the loader does, outside the stack.
    Screen_Popup& open(const PropertyList& results) {
        mPopup = std::make_unique<Screen_Popup>();
        mPopup->loadPropertyList(results);
        mPopup->enter();
        return *mPopup;
    }

    // The play screen with a level, then the popup over it, both on the stack.
    Screen_Popup* pushOverPlay(const PropertyList& results) {
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &PopupLoader::build), 50);
        ScreenManager::pushScreen(Tovik::ST_Game, props({{"Level", "/Tovik/Levels/goal_basin.png"}}));
        ScreenManager::commitScreenChanges();
        mFrames->run(1);
        ScreenManager::pushScreen(Tovik::ST_Popup, results);
        ScreenManager::commitScreenChanges();
        mFrames->run(1);
        return dynamic_cast<Screen_Popup*>(ScreenManager::getScreenWithName(Tovik::ST_Popup));
    }

    static void advance(Screen_Popup& popup, float seconds) {
        // The small margin absorbs the rounding of the sum. For 0.10 s the loop runs at t = 0 and
        // 0.05 and stops at 0.10; without it, a sum just under the target would add a third step.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) popup.update(kStep, true);
    }

    // A missing widget, or one that is not a label, gives a text that no real label is expected to
    // hold, so the comparison fails with a readable message instead of a crash.
    static std::string text(Screen_Popup& popup, int id) {
        auto* label = dynamic_cast<Widget_Label*>(popup._widget(id));
        return label != nullptr ? label->getText() : "<none>";
    }

    // Looks at the widget's own flag; a widget the layout does not have counts as not shown.
    static bool shown(Screen_Popup& popup, int id) {
        Widget* w = popup._widget(id);
        return w != nullptr && w->mVisible;
    }

    // The screen on top once the queued changes and their transitions ran.
    unsigned settle() {
        mFrames->run(90);
        const std::vector<unsigned> ids = FrameStepper::stackIds();
        return ids.empty() ? 0u : ids.back();
    }

    // Goes through the broadcast manager, so it reaches the popup the way the shell's own messages
    // do and also tests that the popup is registered as a listener.
    void tell(int id, const PropertyList& properties = PropertyList()) {
        Quendal::Message message(Quendal::MC_GENERAL, id);
        message.mProperties = properties;
        Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
    }

    std::unique_ptr<FrameStepper> mFrames;
    std::unique_ptr<FakeShell> mShell;
    std::unique_ptr<StubScreenLoader> mStandIns;
    std::unique_ptr<Screen_Popup> mPopup;
    // Its address is handed to the screen loader callback, so it has to stay in place for the
    // whole test.
    PopupLoader mLoader;
    TestSupport::TestDatabase mDatabase;
    int mSavedSeverity = 0;
};

// Has to be a macro: the skip works by returning from the function it stands in, and from a helper
// function it would not leave the test.
#define START_OR_SKIP() \
    if (!start()) GTEST_SKIP() << "no GL context"

// --- Set-up

TEST_F(PopupTest, TheResultsPropertiesAreReadEachOnlyWhenGiven) {
    START_OR_SKIP();
    // Values other than 0 and 1 are deliberate: IsHighScore accepts any non-zero number, while
    // IsBonus is true for exactly 1, so 2 does not count.
    Screen_Popup& popup = open(props({{"Stars", 2}, {"BonusTime", 75}, {"ScoreStars", 1000}, {"ScoreTime", 260},
                                      {"ScoreOverflow", 40}, {"IsHighScore", 5}, {"LocationTag", "cave"},
                                      {"CollectibleID", "o'brien"}, {"IsBonus", 2}, {"IsSecret", 1},
                                      {"TovikHeadUp", 1}, {"EvilAgentName", "agent_b"}, {"IsFirstTrignome", 1},
                                      {"IsFirstCollectible", 1}, {"AttemptPackUnlock", 1}}));
    EXPECT_EQ(popup.mStars, 2);
    EXPECT_EQ(popup.mBonusTime, 75);
    EXPECT_EQ(popup.mScoreStars, 1000);
    EXPECT_EQ(popup.mScoreTime, 260);
    EXPECT_EQ(popup.mScoreOverflow, 40);
    EXPECT_TRUE(popup.mIsHighScore);  // any non-zero value
    EXPECT_EQ(popup.mLocationTag, "cave");
    EXPECT_EQ(popup.mCollectibleID, "o'brien");
    EXPECT_FALSE(popup.mIsBonus);  // only 1 is a bonus level
    EXPECT_TRUE(popup.mIsSecret);
    EXPECT_TRUE(popup.mTovikHeadUp);
    EXPECT_EQ(popup.mEvilAgentName, "agent_b");
    EXPECT_TRUE(popup.mIsFirstTrignome);
    EXPECT_TRUE(popup.mIsFirstCollectible);

    // Without a BonusTime the value stays at -1, which tells "not given" apart from a bonus of 0
    // seconds.
    Screen_Popup bare;
    bare.loadPropertyList(PropertyList());
    EXPECT_EQ(bare.mBonusTime, -1);
    EXPECT_FALSE(bare.mIsBonus);
}

TEST_F(PopupTest, ThePopupTakesTheResultsAgentWithIt) {
    START_OR_SKIP();
    Quendal::CharacterManager* characters = Quendal::CharacterManager::getInstancePtr();
    // Both actors are made by hand before the popup opens in the hero's story. Its destructor must
    // remove 1003 even though this popup did not create it, and must leave 1000.
    characters->createSkeletonActorWithID(1003);
    characters->createSkeletonActorWithID(1000);
    open(props({{"Stars", 1}}));
    mPopup.reset();
    EXPECT_EQ(characters->getSkeletonActorWithID(1003), nullptr);
    EXPECT_NE(characters->getSkeletonActorWithID(1000), nullptr);  // the hero stays for the play screen
    characters->removeSkeletonActorWithID(1000);
}

TEST_F(PopupTest, TheStarsWonAreShownWithTheirCaption) {
    START_OR_SKIP();
    // A count above 3 is treated as 3: the caption is the one for three stars, and there are just
    // three star widgets to show.
    const std::pair<int, const char*> cases[] = {
        {0, "ZERO_STAR_WIN"}, {1, "ONE_STAR_WIN"}, {2, "TWO_STAR_WIN"}, {3, "THREE_STAR_WIN"}, {5, "THREE_STAR_WIN"}};
    for (const auto& [stars, caption] : cases) {
        SCOPED_TRACE(stars);
        Screen_Popup& popup = open(props({{"Stars", stars}}));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(popup, 130 + i), i < stars) << "star " << i;
        EXPECT_EQ(text(popup, 110), TextManager::getString(caption));
        EXPECT_NE(text(popup, 110), caption);  // the key has a text
    }
}

TEST_F(PopupTest, WithoutACollectibleItsButtonGoesAndMenuMovesToTheCentre) {
    START_OR_SKIP();
    Screen_Popup& plain = open(props({{"Stars", 3}}));
    EXPECT_FALSE(shown(plain, 303));
    EXPECT_FALSE(shown(plain, 310));
    // 160 is half of the 320 point wide screen. With a collectible the button keeps the place the
    // layout gives it, beside the items button.
    EXPECT_FLOAT_EQ(plain._widget(302)->getLocalPosition().X, 160.0f);

    Screen_Popup& found = open(props({{"Stars", 3}, {"CollectibleID", "o'brien"}}));
    EXPECT_TRUE(shown(found, 303));
    EXPECT_TRUE(shown(found, 310));
    EXPECT_NE(found._widget(302)->getLocalPosition().X, 160.0f);
}

TEST_F(PopupTest, AChallengeLevelShowsItsPanelInPlaceOfTheResults) {
    START_OR_SKIP();
    GameSettings::currentLevelIsChallenge = true;
    GameSettings::currentChallengeStoryLine = 1002;
    GameSettings::currentLevelChallengeID = 1;
    // The collectible is passed on purpose: on a challenge level its widget 310 must stay hidden
    // all the same, while button 303 is shown with another caption.
    Screen_Popup& popup = open(props({{"Stars", 3}, {"CollectibleID", "o'brien"}}));
    for (int id : {170, 180, 181, 110, 120, 130, 131, 132, 140, 150, 153, 301, 310}) {
        EXPECT_FALSE(shown(popup, id)) << id;
    }
    EXPECT_TRUE(shown(popup, 191));
    EXPECT_TRUE(shown(popup, 303));
    // A search that may match at position 0 alone, so it checks that the text starts with the
    // heading and a line break.
    EXPECT_EQ(text(popup, 192).rfind(TextManager::getString("AGENTS_CHALLENGE") + "\n", 0), 0u);
    auto* challenges = dynamic_cast<Quendal::Widget_PushButton*>(popup._widget(303));
    ASSERT_NE(challenges, nullptr);
    EXPECT_EQ(challenges->mCaption, TextManager::getString("CHALLENGES"));
    // The records keep where everything ended up.
    EXPECT_FLOAT_EQ(popup.mWidgetAnimations[popup._widget(302)].basePosition.X, 160.0f);
    // The slide-in ends at the stored base position. Moving button 303 to the place of the hidden
    // 301 must therefore change the record too, or the animation would carry the button back.
    EXPECT_EQ(popup.mWidgetAnimations[challenges].basePosition, popup._widget(301)->getLocalPosition());
}

TEST_F(PopupTest, WithFeatureThreeOffTheLikeButtonIsHiddenEvenWithoutALayout) {
    START_OR_SKIP();
    // SetUp() turned the feature on, so this has to come before the popup is opened.
    GameSettings::enabledFeatures[3] = false;
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    EXPECT_FALSE(shown(popup, 180));
    EXPECT_FALSE(popup._widget(180)->mEnabled);
    EXPECT_FALSE(shown(popup, 181));

    // A failed load builds nothing but still runs the check, which must cope
    // with the missing widgets.
    Screen_Popup failed;
    int result = Quendal::FileManager::RC_FILE_NOT_FOUND;
    // Calls the loader's completion handler directly with an error code. The popup was not
    // entered, so no widget exists when the handler looks for the like button.
    failed._finishedLoadingWidgets(&result);
    EXPECT_FALSE(failed.mLayoutLoaded);
    EXPECT_TRUE(failed.mWidgetAnimations.empty());
}

// --- Presentation

TEST_F(PopupTest, StarsPopInTurnAndTwoStarsBringTheButtonsAt145Seconds) {
    START_OR_SKIP();
    Screen_Popup& popup = open(props({{"Stars", 2}}));
    Widget* replay = popup._widget(300);
    const Vector2 home = replay->getLocalPosition();
    // 26 steps bring the popup to 1.30 s: the first star is growing, and the second has one more
    // step to wait.
    advance(popup, 1.30f);
    EXPECT_GT(popup._widget(130)->getLocalScale().X, 0.0f);
    EXPECT_FLOAT_EQ(popup._widget(131)->getLocalScale().X, 0.0f);  // its turn is at 1.35 s
    advance(popup, 0.10f);  // 1.40 s
    // The button waits half a screen width, 160 points, to the left of its place. With two stars
    // its turn comes at 1.45 s, between this check and the next one.
    EXPECT_FLOAT_EQ(replay->getLocalPosition().X, home.X - 160.0f);  // still waiting off the left
    advance(popup, 0.10f);  // 1.50 s
    EXPECT_GT(replay->getLocalPosition().X, home.X - 160.0f);
    advance(popup, 1.00f);
    // An exact comparison: the slide must end on the stored position itself and not merely close
    // to it.
    EXPECT_EQ(replay->getLocalPosition(), home);
    EXPECT_FLOAT_EQ(popup._widget(130)->getLocalScale().X, 1.0f);
    EXPECT_FALSE(shown(popup, 132));
}

// The total the player reads is always the sum of the rows above it, while
// they count and after.
TEST_F(PopupTest, CountersCountUpAtTheirRatesAfterSlidingInAndTheTotalAddsUpTheRows) {
    START_OR_SKIP();
    Screen_Popup& popup = open(props({{"Stars", 2}, {"ScoreTime", 260}, {"ScoreStars", 1000}, {"ScoreOverflow", 0}}));
    struct Case {
        float at;
        int time, stars, overflow;
    };
    // The motion ends at 1.25 s; then 1000 units a second.
    const Case cases[] = {
        {1.35f, 100, 100, 0},
        {1.45f, 200, 200, 0},
        {1.95f, 260, 700, 0},
        {3.00f, 260, 1000, 0},
    };
    float now = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // Advances by the difference, because one popup runs through all the rows.
        advance(popup, c.at - now);
        now = c.at;
        EXPECT_NEAR(std::stoi(text(popup, 150)), c.time, 1);
        EXPECT_NEAR(std::stoi(text(popup, 151)), c.stars, 1);
        EXPECT_EQ(text(popup, 152), "0");
        // Compared exactly, although each row may be off by 1: the total must be built from the
        // numbers shown and not from unrounded values of its own.
        EXPECT_EQ(std::stoi(text(popup, 153)),
                  std::stoi(text(popup, 150)) + std::stoi(text(popup, 151)) + std::stoi(text(popup, 152)));
    }
    EXPECT_EQ(text(popup, 153), "1260");
}

TEST_F(PopupTest, TheHerosAnchorBobsAroundItsPlaceOnceIn) {
    START_OR_SKIP();
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    Widget* anchor = popup._widget(30);
    // Taken from the record, because the widget itself has already been moved above the screen for
    // its entry.
    const float home = popup.mWidgetAnimations[anchor].basePosition.Y;
    advance(popup, 0.10f);
    EXPECT_LT(anchor->getLocalPosition().Y, home - 400.0f);  // coming down from above
    // Now at 1.30 s, just past the end of the slide at 1.25 s, so the entry does not count as part
    // of the bobbing.
    advance(popup, 1.20f);
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 200; ++i) {
        advance(popup, kStep);
        low = std::min(low, anchor->getLocalPosition().Y);
        high = std::max(high, anchor->getLocalPosition().Y);
    }
    // 27.6 points on a screen 480 high. The path must span more than one amplitude and stay within
    // three, 82.8 points, on either side of the place.
    const float amplitude = 0.0575f * 480.0f;
    EXPECT_GT(high - low, amplitude);
    EXPECT_GE(low, home - 3.0f * amplitude - 0.01f);
    EXPECT_LE(high, home + 3.0f * amplitude + 0.01f);
}

TEST_F(PopupTest, SlidingOutSendsTheAnchorTheWayChosenAndTheRestTheirOwnWay) {
    START_OR_SKIP();
    struct Case {
        int button;
        float anchorDy;
    };
    // Replay sends the anchor up and Next sends it down, a full screen height each. The other
    // widgets leave the same way for both buttons.
    for (const Case c : {Case{300, -480.0f}, Case{301, 480.0f}}) {
        SCOPED_TRACE(c.button);
        GameSettings::currentLevelIsChallenge = false;
        Screen_Popup& popup = open(props({{"Stars", 3}}));
        // Long enough for every slide-in to finish, so the positions copied below are the resting
        // ones.
        advance(popup, 3.0f);
        const Vector2 anchor = popup._widget(30)->getLocalPosition();
        const Vector2 next = popup._widget(301)->getLocalPosition();
        const Vector2 replay = popup._widget(300)->getLocalPosition();
        const Vector2 menu = popup._widget(302)->getLocalPosition();  // centred, with no collectible
        popup.handleEvent(c.button, Widget::WidgetActionRet(), popup._widget(c.button));
        // The press starts a wait of 1.5 s before the popup leaves. After 0.8 s the slides are
        // over but the popup is still there to be measured.
        EXPECT_FLOAT_EQ(popup.mOutroTimer, 1.5f);
        advance(popup, 0.8f);
        EXPECT_NEAR(popup._widget(30)->getLocalPosition().Y, anchor.Y + c.anchorDy, 0.01f);
        EXPECT_NEAR(popup._widget(301)->getLocalPosition().X, next.X + 160.0f, 0.01f);
        EXPECT_NEAR(popup._widget(300)->getLocalPosition().X, replay.X - 160.0f, 0.01f);
        // Directions are counted in half screens: 1 across is 160 points, and 1.5 down is 1.5 x
        // 240 = 360.
        EXPECT_NEAR(popup._widget(302)->getLocalPosition().Y, menu.Y + 360.0f, 0.01f);  // (0, 1.5)
    }
}

TEST_F(PopupTest, TheMessageLineFadesThroughItsMessages) {
    START_OR_SKIP();
    {
        SCOPED_TRACE("bonus time alone fades out");
        Screen_Popup& popup = open(props({{"Stars", 1}, {"BonusTime", 75}}));
        // 75 seconds are written as minutes and seconds, 1:15.
        EXPECT_EQ(text(popup, 170), TextManager::getString("BONUS_TIME") + " 1:15");
        auto* line = dynamic_cast<Widget_Label*>(popup._widget(170));
        const int alpha = popup.mMessageColour.a;
        advance(popup, kStep);
        EXPECT_EQ(line->mTextColor.a, 0);  // invisible for its first 1.5 s
        // At 2.55 s in all. The fade starts at 1.5 s and takes 0.7 s, so it is complete at 2.2 s.
        advance(popup, 2.5f);  // in by 2.2 s, to within the last frame's step
        // The tolerance is what one 0.05 s step changes in a fade of 0.7 s, about 7 per cent of
        // the full alpha, plus 1 for rounding.
        EXPECT_NEAR(line->mTextColor.a, alpha, 0.05f * 1.4286f * alpha + 1);
        advance(popup, 3.0f);
        EXPECT_EQ(line->mTextColor.a, 0);
        // An index past the single message means that the line has nothing more to show, so it
        // stays invisible.
        EXPECT_EQ(popup.mMessageIndex, 1u);
    }
    {
        SCOPED_TRACE("high score and collectible: the second stays");
        Screen_Popup& popup = open(props({{"Stars", 1}, {"IsHighScore", 1}, {"CollectibleID", "o'brien"}}));
        auto* line = dynamic_cast<Widget_Label*>(popup._widget(170));
        EXPECT_EQ(text(popup, 170), TextManager::getString("HI_SCORE"));
        // Each message has about 5 s: at 4.9 s the first is still fading out, and at 5.1 s the
        // text has changed to the second.
        advance(popup, 4.9f);
        EXPECT_LT(line->mTextColor.a, popup.mMessageColour.a);  // fading out
        advance(popup, 0.2f);
        EXPECT_EQ(text(popup, 170), TextManager::getString("FIRST_COLLECTIBLE"));
        advance(popup, 10.0f);
        EXPECT_EQ(text(popup, 170), TextManager::getString("FIRST_COLLECTIBLE"));
        // The last of several messages stays at full strength, unlike a bonus time that stands
        // alone.
        EXPECT_EQ(line->mTextColor.a, popup.mMessageColour.a);
    }
    {
        SCOPED_TRACE("a bonus level has no high score message");
        // With both flags set the bonus level wins and the list of messages stays empty.
        Screen_Popup& popup = open(props({{"Stars", 1}, {"IsHighScore", 1}, {"IsBonus", 1}}));
        EXPECT_TRUE(popup.mMessages.empty());
    }
}

TEST_F(PopupTest, TheTubeWallsRiseAndComeBackOnlyOnceTheSlideIsOver) {
    START_OR_SKIP();
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    Widget* wall = popup._widget(21);
    Widget* other = popup._widget(26);
    const Vector2 start = wall->getLocalPosition();
    // The distance between the two walls, which has to survive the jump back. If they were moved
    // by different amounts, a seam would open in the tube.
    const Vector2 gap = other->getLocalPosition() - start;
    // 12.5 x 0.0025 of 480 points a frame, whatever the frame's length.
    popup.update(0.001f, true);
    // 12.5 x 0.0025 x 480 = 15 points. The very short frame shows that the movement does not
    // depend on the frame time.
    EXPECT_FLOAT_EQ(wall->getLocalPosition().Y, start.Y - 15.0f);
    // Still sliding in: the wall goes on out of the screen.
    for (int i = 0; i < 40; ++i) popup.update(0.01f, true);
    // 41 updates move the wall 615 points, more than the screen's height of 480. During the
    // slide-in it is not brought back.
    EXPECT_FLOAT_EQ(wall->getLocalPosition().Y, start.Y - 41 * 15.0f);
    advance(popup, 1.5f);
    EXPECT_GT(wall->getLocalPosition().Y, start.Y - 480.0f);  // back, and rising again
    EXPECT_EQ(other->getLocalPosition() - wall->getLocalPosition(), gap);
}

// --- Return to the play screen

TEST_F(PopupTest, ReplayReloadsUnderThePopupAndReturnsOnlyOnceLoaded) {
    START_OR_SKIP();
    Screen_Popup* popup = pushOverPlay(props({{"Stars", 2}}));
    ASSERT_NE(popup, nullptr);
    auto* game = dynamic_cast<HeldPlayScreen*>(ScreenManager::getScreenWithName(Tovik::ST_Game));
    ASSERT_NE(game, nullptr);
    // These 25 frames end before the popup has been up for 0.5 s, so the play screen is still
    // being drawn behind it. Once the popup covers it, its drawing is paused.
    mFrames->run(25);
    EXPECT_FALSE(game->mIsDrawPause);
    mFrames->run(10);  // past 0.5 s
    EXPECT_TRUE(game->mIsDrawPause);
    mFrames->run(120);

    ASSERT_FALSE(game->mIsReplay);
    popup->handleEvent(300, Widget::WidgetActionRet(), popup->_widget(300));
    // Next would load another level. It must change nothing after Replay has been chosen.
    popup->handleEvent(301, Widget::WidgetActionRet(), popup->_widget(301));  // ignored from now on
    EXPECT_TRUE(popup->mReplayChosen);
    // Stays short of the 1.5 s slide-out, so the reload has not begun when the flag below is set.
    mFrames->run(80);
    EXPECT_FALSE(game->mIsReplay);  // the slide-out is still running
    // The reload is held back: the popup waits.
    game->hold = true;
    mFrames->run(20);
    // The replay was asked for and the level reloaded (the retry itself is
    // counted and flushed to the level's row as the level reloads); the
    // reload it guarded clears the replay mark, so the next load counts a start.
    EXPECT_FALSE(game->mIsReplay);
    // The popup has decided to go back but is still waiting, and the screen beneath stays paused
    // so that a half loaded level is not drawn.
    EXPECT_TRUE(popup->mReturnToGameScreen);
    EXPECT_TRUE(game->mIsDrawPause);
    game->hold = false;
    // The load has already run, so nothing else would set this mark now that the hold is lifted.
    game->mLevelActive = true;
    mFrames->run(1);
    EXPECT_FALSE(game->mIsDrawPause);  // drawing again before the navigation
    EXPECT_EQ(settle(), unsigned(Tovik::ST_Game));
    // The popup has left the stack and the play screen beneath it was reused, not pushed a second
    // time.
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{Tovik::ST_Game}));
}

TEST_F(PopupTest, NextLevelThatCannotOpenGoesToWorldSelect) {
    START_OR_SKIP();
    // No such pack exists, so there is no next level to load. The popup must not wait for a play
    // screen and leaves by another way.
    GameSettings::currentLevelPackName = "NO_SUCH_PACK";
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    popup.handleEvent(301, Widget::WidgetActionRet(), popup._widget(301));
    EXPECT_FALSE(popup.mReturnToGameScreen);
    EXPECT_EQ(settle(), unsigned(Tovik::ST_WorldSelect));
}

// --- Buttons and the back key

TEST_F(PopupTest, TheBackKeyLeavesByTheLevelKindAndOnlyOnce) {
    START_OR_SKIP();
    struct Case {
        const char* name;
        bool bonus, secret;
        unsigned screen;
    };
    const Case cases[] = {
        {"plain", false, false, Tovik::ST_LevelSelect},
        {"bonus", true, false, Tovik::ST_WorldSelect},
        {"secret", false, true, Tovik::ST_Hub},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The secret flag is read from the global settings, while the bonus flag arrives with the
        // results. Each row sets both.
        GameSettings::currentLevelIsSecret = c.secret;
        Screen_Popup& popup = open(props({{"Stars", 1}, {"IsBonus", c.bonus ? 1 : 0}}));
        const size_t before = mStandIns->records(c.screen).size();
        popup.backKeyPressed();
        popup.backKeyPressed();
        EXPECT_EQ(settle(), c.screen);
        EXPECT_EQ(mStandIns->records(c.screen).size(), before + 1);
    }
}

TEST_F(PopupTest, TheMenuButtonOfAChallengeFollowsItsPack) {
    START_OR_SKIP();
    struct Case {
        const char* pack;
        unsigned screen;
    };
    // A pack without a row leaves as the back key would, instead of leaving
    // the player on a popup whose widgets have all slid away.
    const Case cases[] = {{"OPEN_PACK", Tovik::ST_LevelSelect},
                          {"SHUT_PACK", Tovik::ST_WorldSelect},
                          {"NO_SUCH_PACK", Tovik::ST_LevelSelect},
                          {"x' OR '1'='1", Tovik::ST_LevelSelect}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack);
        // Set again for every row, because the button clears the challenge flag and number as it
        // leaves.
        GameSettings::currentLevelIsChallenge = true;
        GameSettings::currentLevelChallengeID = 3;
        GameSettings::currentLevelPackName = c.pack;
        Screen_Popup& popup = open(props({{"Stars", 1}}));
        popup.handleEvent(302, Widget::WidgetActionRet(), popup._widget(302));
        // Both are cleared at the press, before the screen changes, so the next screen does not
        // take the level for a challenge.
        EXPECT_FALSE(GameSettings::currentLevelIsChallenge);
        EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
        EXPECT_EQ(settle(), c.screen);
    }
}

TEST_F(PopupTest, TheItemsButtonOpensChallengesOrCollectibles) {
    START_OR_SKIP();
    struct Case {
        const char* name;
        int story;
        bool bonus, challenge;
        int challengeStory;
        unsigned screen;
        int storyAfter;
    };
    // A plain level leads to the collectibles by way of the scroll group screen. A challenge level
    // leads to the challenges, and so do two of the bonus rows. Where the challenges belong to
    // another story, the current story is switched to it: the row with 1000 and 1002 ends in 1002.
    const Case cases[] = {
        {"hero level", 1000, false, false, 1001, Tovik::ST_ScrollGroup, 1000},
        {"hero bonus", 1000, true, false, 1001, Tovik::ST_ScrollGroup, 1000},
        {"villain bonus", 1001, true, false, 1001, Tovik::ST_Challenges, 1001},
        {"bonus with agents challenges", 1000, true, false, 1002, Tovik::ST_Challenges, 1002},
        {"challenge", 1000, false, true, 1001, Tovik::ST_Challenges, 1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The press may change the story, so each row sets it anew.
        GameSettings::currentStoryline = c.story;
        GameSettings::currentLevelIsChallenge = c.challenge;
        GameSettings::currentChallengeStoryLine = c.challengeStory;
        Screen_Popup& popup = open(props({{"Stars", 1}, {"IsBonus", c.bonus ? 1 : 0}, {"CollectibleID", "o'brien"}}));
        popup.handleEvent(303, Widget::WidgetActionRet(), popup._widget(303));
        EXPECT_EQ(settle(), c.screen);
        if (c.screen == Tovik::ST_ScrollGroup) {
            // The scroll group is a stop on the way; its property names the screen that follows.
            // The latest record is read, since an earlier row went the same way.
            EXPECT_EQ(mStandIns->records(c.screen).back()->properties["NextScreen"].asInt(), int(Tovik::ST_Collectibles));
        }
        EXPECT_EQ(GameSettings::currentStoryline, c.storyAfter);
    }
    GameSettings::currentStoryline = 1000;
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    popup.handleEvent(304, Widget::WidgetActionRet(), popup._widget(304));
    EXPECT_EQ(settle(), unsigned(Tovik::ST_Hub));
}

// --- Likes and posts

TEST_F(PopupTest, TheLikeStateIsAskedOnceTheNetworkAnswers) {
    START_OR_SKIP();
    // The answers must be registered before the popup opens, because enter() asks about the
    // network at once. The positive answer then triggers the question about the likes.
    mShell->answer(Tovik::MID_NetworkConnectionTest, Tovik::MID_NotifyNetworkConnectionTest, props({{"IsConnected", 1}}));
    mShell->answer(Tovik::MID_RequestLevelLikeState, Tovik::MID_NotifyLevelLikeState,
                   props({{"NumberLikes", 12345}, {"UserLikes", 0}}));
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    ASSERT_EQ(mShell->count(Tovik::MID_RequestLevelLikeState), 1);
    const PropertyList ask = mShell->received(Tovik::MID_RequestLevelLikeState)[0].properties;
    EXPECT_EQ(ask["LevelPackID"].asString(), "pack_two");
    // The level index is 2 and is sent as 3, counted from 1.
    EXPECT_EQ(ask["LevelID"].asInt(), 3);
    EXPECT_EQ(text(popup, 181), Screen_Popup::fillFormat(TextManager::getString("FB_PRE_LIKE"), "12.3K"));
    EXPECT_TRUE(shown(popup, 180));
    EXPECT_EQ(mShell->count(Tovik::MID_RequestFacebookLoggedIn), 1);
    EXPECT_EQ(mShell->count(Tovik::MID_RequestGuidedAccess), 1);

    // Liked already: the count leaves the player out, and the label takes the button's place.
    tell(Tovik::MID_NotifyLevelLikeState, props({{"NumberLikes", 15001}, {"UserLikes", 1}}));
    EXPECT_EQ(text(popup, 181), Screen_Popup::fillFormat(TextManager::getString("FB_POST_LIKE"), "15K"));
    EXPECT_FALSE(shown(popup, 180));
    EXPECT_TRUE(popup.mLikeHidden);
}

TEST_F(PopupTest, TwoPressesBeforeTheAnswerSendOneLike) {
    START_OR_SKIP();
    mShell->answer(Tovik::MID_NetworkConnectionTest, Tovik::MID_NotifyNetworkConnectionTest, props({{"IsConnected", 1}}));
    mShell->swallow(Tovik::MID_RequestLevelLikeState);
    // Swallowed requests are counted but get no reply, which keeps the like pending while the
    // second press arrives.
    mShell->swallow(Tovik::MID_LikeLevel);
    mShell->answer(Tovik::MID_RequestFacebookLoggedIn, Tovik::MID_NotifyFacebookLoggedIn, props({{"isLoggedIn", 1}}));
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    popup.handleEvent(180, Widget::WidgetActionRet(), popup._widget(180));
    popup.handleEvent(180, Widget::WidgetActionRet(), popup._widget(180));
    EXPECT_EQ(mShell->count(Tovik::MID_LikeLevel), 1);
    // The analytics event is counted too, so the ignored press must not be logged either.
    EXPECT_EQ(mShell->count(Tovik::MID_LogAnalyticsEvent), 1);
    const PropertyList event = mShell->received(Tovik::MID_LogAnalyticsEvent)[0].properties;
    EXPECT_EQ(event["button_pressed"].asString(), "like_button");
    EXPECT_EQ(event["message"].asInt(), 3);
    EXPECT_FALSE(shown(popup, 180));
    EXPECT_EQ(mShell->received(Tovik::MID_LikeLevel)[0].properties["LevelPackID"].asString(), "pack_two");
}

TEST_F(PopupTest, NotLoggedInTheLikeAsksForALoginAndARefusalBringsTheButtonBack) {
    START_OR_SKIP();
    mShell->answer(Tovik::MID_NetworkConnectionTest, Tovik::MID_NotifyNetworkConnectionTest, props({{"IsConnected", 1}}));
    mShell->swallow(Tovik::MID_RequestLevelLikeState);
    // Both the question and the login attempt are answered with "not logged in". The press
    // therefore runs through the question, the login and its refusal within one call.
    mShell->answer(Tovik::MID_RequestFacebookLoggedIn, Tovik::MID_NotifyFacebookLoggedIn, props({{"isLoggedIn", 0}}));
    mShell->answer(Tovik::MID_FacebookLogin, Tovik::MID_NotifyFacebookLoggedIn, props({{"isLoggedIn", 0}}));
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    popup.handleEvent(180, Widget::WidgetActionRet(), popup._widget(180));
    EXPECT_EQ(mShell->count(Tovik::MID_FacebookLogin), 1);
    EXPECT_EQ(mShell->count(Tovik::MID_LikeLevel), 0);
    // If the like stayed pending after the refusal, the next press would be ignored.
    EXPECT_FALSE(popup.mLikePending);
    EXPECT_TRUE(shown(popup, 180));
    EXPECT_TRUE(popup._widget(180)->mEnabled);
}

TEST_F(PopupTest, WithoutANetworkTheLikeShowsTheErrorDialogue) {
    START_OR_SKIP();
    mShell->answer(Tovik::MID_NetworkConnectionTest, Tovik::MID_NotifyNetworkConnectionTest, props({{"IsConnected", 0}}));
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    // The negative answer also drops the wish to know the likes, so a network message that arrives
    // later does not start that question.
    EXPECT_FALSE(popup.mWantLikeState);
    popup.handleEvent(180, Widget::WidgetActionRet(), popup._widget(180));
    EXPECT_FALSE(popup.mLikePending);
    EXPECT_TRUE(shown(popup, 180));
    // The popup stays as it was, with its button shown, and the error comes as a screen of its own
    // above everything else.
    EXPECT_EQ(settle(), unsigned(Tovik::ST_Dialogue));
    const auto dialogues = mStandIns->records(Tovik::ST_Dialogue);
    ASSERT_EQ(dialogues.size(), 1u);
    EXPECT_EQ(dialogues[0]->properties["ID"].asInt(), 16);
    EXPECT_EQ(dialogues[0]->properties["DialogueType"].asInt(), 0);
    EXPECT_EQ(dialogues[0]->properties["Body"].asString(), TextManager::getString("ERROR_NETWORK"));
}

TEST_F(PopupTest, PostsGoNewestFirstAndWithoutANetworkAreDropped) {
    START_OR_SKIP();
    GameSettings::setAllowFacebookPublishing(1);
    const PropertyList results =
        props({{"Stars", 3}, {"CollectibleID", "o'brien"}, {"IsFirstCollectible", 1}, {"IsFirstTrignome", 1}});
    {
        SCOPED_TRACE("connected and logged in");
        mShell->answer(Tovik::MID_NetworkConnectionTest, Tovik::MID_NotifyNetworkConnectionTest,
                       props({{"IsConnected", 1}}));
        mShell->swallow(Tovik::MID_RequestLevelLikeState);
        // An empty answer is enough: its arrival tells the popup that one post is done, and it
        // sends the next.
        mShell->answer(Tovik::MID_PublishFacebookAction, Tovik::MID_NotifyFacebookActionPublished, PropertyList());
        open(results);
        // Posts wait for both the network and a login, and this message supplies the second.
        tell(Tovik::MID_NotifyFacebookLoggedIn, props({{"isLoggedIn", 1}}));
        const auto posts = mShell->received(Tovik::MID_PublishFacebookAction);
        ASSERT_EQ(posts.size(), 2u);
        // The post for the collectible was queued first and this one later, and the later one goes
        // out first.
        EXPECT_EQ(posts[0].properties["ActionType"].asString(), "tri_gnome");
        EXPECT_EQ(posts[0].properties["AlbumName"].asString(), "pack_two");
        EXPECT_EQ(posts[0].properties["PhotoCaption"].asInt(), 3);
        EXPECT_EQ(posts[1].properties["ActionType"].asString(), "find");
        EXPECT_EQ(posts[1].properties["AlbumName"].asString(), "Secret Files");
        // The name with a quote is looked up as data, and found.
        EXPECT_EQ(posts[1].properties["PhotoCaption"].asInt(), 77);
        EXPECT_EQ(posts[1].properties["Locale"].asString(), TextManager::getISOLanguageCountryCodeForCurrentLanguage());
    }
    {
        SCOPED_TRACE("no network");
        mShell->clear();
        // Removes the scripted answer, so the posts stay queued and the message below can be
        // handed over directly.
        mShell->forget(Tovik::MID_NetworkConnectionTest);
        Screen_Popup& popup = open(results);
        ASSERT_EQ(popup.mFacebookActions.size(), 2u);
        // With the like question out of the way, the queued posts are the only reason for the
        // popup to take the network message.
        popup.mWantLikeState = false;
        Quendal::Message down(Quendal::MC_GENERAL, Tovik::MID_NotifyNetworkConnectionTest);
        down.mProperties.setValueForKey("IsConnected", 0);
        EXPECT_TRUE(popup.messageRx(down));  // consumed
        EXPECT_TRUE(popup.mFacebookActions.empty());
        EXPECT_FALSE(popup.messageRx(down));  // nothing left to care about
    }
}

TEST_F(PopupTest, ReplayAfterALikeAsksTheStateAgainButKeepsTheLabel) {
    START_OR_SKIP();
    mShell->answer(Tovik::MID_NetworkConnectionTest, Tovik::MID_NotifyNetworkConnectionTest, props({{"IsConnected", 1}}));
    mShell->answer(Tovik::MID_RequestLevelLikeState, Tovik::MID_NotifyLevelLikeState,
                   props({{"NumberLikes", 999}, {"UserLikes", 0}}));
    mShell->answer(Tovik::MID_RequestFacebookLoggedIn, Tovik::MID_NotifyFacebookLoggedIn, props({{"isLoggedIn", 1}}));
    mShell->answer(Tovik::MID_LikeLevel, Tovik::MID_NotifyLikeDone, props({{"LikeSuccessful", 1}}));
    // Publishing is already refused, so the first like does not open the question about it in the
    // middle of the test.
    GameSettings::setAllowFacebookPublishing(0);
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    popup.handleEvent(180, Widget::WidgetActionRet(), popup._widget(180));
    EXPECT_TRUE(popup.mLikedThisSession);
    const std::string label = text(popup, 181);
    // The player's like is not counted into the number, so the label changes its wording but stays
    // at 999.
    EXPECT_EQ(label, Screen_Popup::fillFormat(TextManager::getString("FB_POST_LIKE"), "999"));
    // The new answer would be shown as 2M. It differs on purpose, so that an update of the label
    // could not be missed.
    mShell->answer(Tovik::MID_RequestLevelLikeState, Tovik::MID_NotifyLevelLikeState,
                   props({{"NumberLikes", 2000001}, {"UserLikes", 1}}));
    popup.handleEvent(300, Widget::WidgetActionRet(), popup._widget(300));
    EXPECT_EQ(mShell->count(Tovik::MID_RequestLevelLikeState), 2);
    EXPECT_EQ(text(popup, 181), label);
}

TEST_F(PopupTest, PublishingIsAskedAfterTheFirstLikeAndStoredOnlyByTheAnswer) {
    START_OR_SKIP();
    struct Case {
        const char* name;
        int before;
        // Also selects how far a row goes: with 0 no answer is delivered, and the stored value
        // must stay as it was.
        int answer;  // 0: none, else the dialogue message id
        bool asked;
        int after;
        bool posts;
        bool profile;
    };
    const Case cases[] = {
        {"unset, no answer yet", -1, 0, true, -1, false, false},
        {"unset, yes", -1, Tovik::MID_DialogueYes, true, 1, true, false},
        {"unset, no", -1, Tovik::MID_DialogueNo, true, 0, false, true},
        {"allowed", 1, 0, false, 1, false, false},
        {"refused", 0, 0, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh shell for each row, so its counts start at zero and no scripted answer is left
        // from the row before.
        mShell = std::make_unique<FakeShell>();
        mShell->answer(Tovik::MID_NetworkConnectionTest, Tovik::MID_NotifyNetworkConnectionTest,
                       props({{"IsConnected", 1}}));
        mShell->swallow(Tovik::MID_RequestLevelLikeState);
        mShell->answer(Tovik::MID_RequestFacebookLoggedIn, Tovik::MID_NotifyFacebookLoggedIn,
                       props({{"isLoggedIn", 1}}));
        mShell->answer(Tovik::MID_LikeLevel, Tovik::MID_NotifyLikeDone, props({{"LikeSuccessful", 1}}));
        mShell->swallow(Tovik::MID_PublishFacebookAction);
        GameSettings::setAllowFacebookPublishing(c.before);
        const size_t dialogues = mStandIns->records(Tovik::ST_Dialogue).size();
        const size_t profiles = mStandIns->records(Tovik::ST_SettingsProfile).size();
        Screen_Popup& popup = open(props({{"Stars", 3}, {"IsFirstTrignome", 1}}));
        popup.handleEvent(180, Widget::WidgetActionRet(), popup._widget(180));
        settle();
        const auto asked = mStandIns->records(Tovik::ST_Dialogue);
        // The question appears for the unset value, -1, and not for an earlier yes or no.
        ASSERT_EQ(asked.size(), dialogues + (c.asked ? 1u : 0u));
        if (c.asked) {
            EXPECT_EQ(asked.back()->properties["ID"].asInt(), 19);
            EXPECT_EQ(asked.back()->properties["DialogueType"].asInt(), 4);
        }
        EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), c.before);  // nothing stored by the like
        const int postsBefore = mShell->count(Tovik::MID_PublishFacebookAction);
        if (c.answer != 0) {
            Quendal::Message answer(Quendal::MC_GENERAL, c.answer);
            // Dialogue answers carry the number of their dialogue, and the popup takes just those
            // for the one it opened.
            answer.mProperties.setValueForKey("ID", 19);
            EXPECT_TRUE(popup.messageRx(answer));
            // The yes stores the consent; this message supplies the login that the waiting post
            // still needs.
            tell(Tovik::MID_NotifyFacebookLoggedIn, props({{"isLoggedIn", 1}}));
        }
        EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), c.after);
        EXPECT_EQ(mShell->count(Tovik::MID_PublishFacebookAction) > postsBefore, c.posts);
        // The popup is not on the stack, so the frames run by settle() do not update it. It needs
        // these steps of its own to open the profile screen after a no.
        advance(popup, 0.15f);
        settle();
        EXPECT_EQ(mStandIns->records(Tovik::ST_SettingsProfile).size(), profiles + (c.profile ? 1u : 0u));
    }
    // Another dialogue's answers are not the popup's.
    Quendal::Message other(Quendal::MC_GENERAL, Tovik::MID_DialogueYes);
    other.mProperties.setValueForKey("ID", 16);
    EXPECT_FALSE(mPopup->messageRx(other));
}

TEST_F(PopupTest, GuidedAccessHidesTheLikeAndChallengesIgnoreIt) {
    START_OR_SKIP();
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    tell(Tovik::MID_NotifyGuidedAccess, props({{"enabled", 1}}));
    EXPECT_FALSE(shown(popup, 180));
    EXPECT_FALSE(shown(popup, 181));
    tell(Tovik::MID_NotifyGuidedAccess, props({{"enabled", 0}}));
    EXPECT_TRUE(shown(popup, 180));
    EXPECT_TRUE(shown(popup, 181));

    GameSettings::currentLevelIsChallenge = true;
    Screen_Popup& challenge = open(props({{"Stars", 1}}));
    // Ending guided access brings the like widgets back on a normal level. On a challenge they
    // were hidden for another reason and must stay so.
    tell(Tovik::MID_NotifyGuidedAccess, props({{"enabled", 0}}));
    EXPECT_FALSE(shown(challenge, 180));
}

// --- Audio

class PopupAudioTest : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        // Any manager left from before goes first, so that init() starts on the loopback output
        // and no sound device is needed.
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
        ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
    }
    void TearDown() override {
        // The popup goes before the sound manager, because it holds an instance of the wind sound.
        PopupTest::TearDown();
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
    }
};

TEST_F(PopupAudioTest, EachStoryPlaysItsResultsMusicOnlyWithMusicOn) {
    START_OR_SKIP();
    struct Case {
        int storyline;
        bool musicOn;
        int group;  // the music group afterwards
    };
    // Group 0 is the music started before each popup. It must be replaced by the story's own,
    // except in the last row, where music is off and it simply plays on.
    const Case cases[] = {{1000, true, 1}, {1001, true, 5}, {1002, true, 9}, {1001, false, 0}};
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storyline);
        ASSERT_TRUE(sound->playMusicFromGroup(0, true));
        GameSettings::currentStoryline = c.storyline;
        // Set after the music has started, so that the last row checks the popup's decision and
        // not whether music can start.
        GameSettings::musicOn = c.musicOn;
        open(props({{"Stars", 1}}));
        EXPECT_EQ(sound->mCurrentMusicGroup, c.group);
        EXPECT_TRUE(sound->isMusicPlaying());
    }
}

TEST_F(PopupAudioTest, TheWindPlaysWhileOnTopAndStopsOnExit) {
    START_OR_SKIP();
    Screen_Popup& popup = open(props({{"Stars", 2}}));
    ASSERT_TRUE(popup.mWindSound);
    using State = Quendal::SoundEffectInstance::State;
    EXPECT_EQ(popup.mWindSound->getState(), State::SS_PLAYING);
    popup.beingStacked();
    // Paused and not stopped, so that the same sound can go on when the popup is on top again.
    // Leaving the popup stops it for good.
    EXPECT_EQ(popup.mWindSound->getState(), State::SS_PAUSED);
    popup.regainedTop();
    EXPECT_EQ(popup.mWindSound->getState(), State::SS_PLAYING);
    popup.exit();
    EXPECT_EQ(popup.mWindSound->getState(), State::SS_STOPPED);

    // Another sound's arrival is not taken for the wind.
    Screen_Popup other;
    Quendal::SoundManager::SoundInstanceLoadedParameters record;
    record.group = 0;
    // The record carries a real, loaded instance, so the other popup can refuse it only because
    // the sound is not the one it asked for.
    record.instance = popup.mWindSound;
    other._gotSE(&record);
    EXPECT_FALSE(other.mWindSound);
}

// --- Characters

using Quendal::SkeletonActor;

// The running animation's actor name, or empty.
std::string playing(const SkeletonActor* actor) {
    return actor != nullptr ? actor->getCurrentAnimationName() : std::string("<none>");
}

TEST_F(PopupTest, EachStoryShowsItsCharactersAtTheirAnchors) {
    START_OR_SKIP();
    struct Case {
        const char* name;
        int story;
        bool bonus;
        // The check below goes both ways: these must be there and loaded, and any other of the six
        // known numbers must be absent.
        std::vector<int> ids;  // held by the character manager
        // On bonus levels the figures belong to the popup and not to the manager, together with
        // the balloon's string and the buffer.
        bool own;              // the villain and his balloon, the popup's own
    };
    const Case cases[] = {
        {"hero", 1000, false, {1000}, false},
        {"villain", 1001, false, {1003, 1004, 1006}, false},
        {"agents", 1002, false, {1002, 1008}, false},
        {"hero bonus", 1000, true, {}, true},
        {"agents bonus", 1002, true, {}, true},
        {"villain bonus", 1001, true, {}, true},
    };
    Quendal::CharacterManager* characters = Quendal::CharacterManager::getInstancePtr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The popup of the previous row is still alive here and loses its actors beneath it. It is
        // destroyed only when open() replaces it, so each row also checks that it does not touch
        // them then.
        characters->flush();
        GameSettings::currentStoryline = c.story;
        GameSettings::currentLevelIsBonus = c.bonus;
        Screen_Popup& popup =
            open(props({{"Stars", 1}, {"IsBonus", c.bonus ? 1 : 0}, {"EvilAgentName", "radio"}}));
        for (int id : {1000, 1002, 1003, 1004, 1006, 1008}) {
            const bool wanted = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
            SkeletonActor* held = characters->getSkeletonActorWithID(id);
            EXPECT_EQ(held != nullptr, wanted) << id;
            if (held != nullptr) {
                EXPECT_TRUE(held->isLoaded()) << id;
            }
        }
        EXPECT_EQ(popup.mZorbPopupActor != nullptr, c.own);
        EXPECT_EQ(popup.mPuffneyActor != nullptr, c.own);
        EXPECT_EQ(popup.mBalloonString != nullptr, c.own);
        EXPECT_EQ(bool(popup.mRenderBuffer), c.own);
        // The results agent belongs to the villain's normal levels; a bonus level of the same
        // story shows the balloon scene instead.
        EXPECT_EQ(popup.mEvilAgentMode, c.story == 1001 && !c.bonus);
        advance(popup, 0.5f);
        // The characters that hang on an anchor follow it as it slides in.
        const std::pair<SkeletonActor*, int> anchored[] = {
            {popup.mTovikActor, 30}, {popup.mEvilAgentActor, 30}, {popup.mAgentActor, 35}, {popup.mRadioActor, 36}};
        for (const auto& [actor, anchor] : anchored) {
            // Each story has just some of these characters, so the pointers of the others stay
            // null.
            if (actor == nullptr) continue;
            // After 0.5 s the anchors are still moving, so equal positions show that the actors
            // are moved along in each update.
            EXPECT_EQ(actor->getPosition(), popup._widget(anchor)->getLocalPosition()) << anchor;
            EXPECT_TRUE(actor->getScreenSpace());
        }
    }
    GameSettings::currentStoryline = 1000;
    GameSettings::currentLevelIsBonus = false;
    Screen_Popup& hero = open(props({{"Stars", 1}, {"TovikHeadUp", 1}}));
    EXPECT_EQ(playing(hero.mTovikActor), "TubeFallHeadUp");
    EXPECT_EQ(hero.mTovikActor, characters->getSkeletonActorWithID(1000));  // reused, not made again
}

TEST_F(PopupTest, AResultsAgentNameThatLeavesTheCharactersIsRefused) {
    START_OR_SKIP();
    GameSettings::currentStoryline = 1001;
    // A path that climbs out of the characters' directory, an empty name and an unknown one. In
    // each case there may be an actor without data or none at all, and the scene must run on
    // without it.
    for (const char* name : {"../../Data/tovik", "", "no_such_agent"}) {
        SCOPED_TRACE(name);
        Quendal::CharacterManager::getInstancePtr()->flush();
        Screen_Popup& popup = open(props({{"Stars", 1}, {"EvilAgentName", name}}));
        if (popup.mEvilAgentActor != nullptr) {
            EXPECT_FALSE(popup.mEvilAgentActor->isLoaded());
        }
        EXPECT_NE(popup.mBirdActor, nullptr);  // the rest of the scene stays
        // The updates must cope with the missing agent, not just the set-up.
        advance(popup, 0.2f);
    }
}

TEST_F(PopupTest, CallbacksLeaveWithThePopupAndFlushedActorsAreNotTouched) {
    START_OR_SKIP();
    Quendal::CharacterManager* characters = Quendal::CharacterManager::getInstancePtr();
    for (int story : {1000, 1002}) {
        SCOPED_TRACE(story);
        GameSettings::currentStoryline = story;
        open(props({{"Stars", 1}}));
        const int id = story == 1000 ? 1000 : 1002;
        SkeletonActor* actor = characters->getSkeletonActorWithID(id);
        ASSERT_NE(actor, nullptr);
        mPopup.reset();
        // A callback left behind would run on the freed popup (the sanitizer
        // stops the test there).
        Quendal::AnimationManager& animations = actor->getSkeleton()->getAnimationManager();
        // Without an animation nothing would be fired below, and the test would pass without
        // having checked anything.
        ASSERT_FALSE(animations.getAnimations().empty());
        // Reports the end of an animation by hand, as the actor would have done while the popup
        // was still listening.
        animations._fireCallback(animations.getAnimations().begin()->second, Quendal::AET_FINISHED, -1);

        // The hub flushed the characters before the popup went.
        open(props({{"Stars", 1}}));
        characters->flush();
        // The popup still holds its pointers to the flushed actors here, so its destructor must
        // not follow them.
        mPopup.reset();
    }
}

TEST_F(PopupTest, ATapOnTheHeroFlipsHimOnceAndTapsDuringItAreIgnored) {
    START_OR_SKIP();
    Screen_Popup& popup = open(props({{"Stars", 1}, {"TovikHeadUp", 1}}));
    advance(popup, 0.2f);
    popup.handleEvent(30, Widget::WidgetActionRet(), popup._widget(30));
    EXPECT_TRUE(popup.mCharacterTapped);
    EXPECT_EQ(playing(popup.mTovikActor), "TapTubeFlipOver");
    // The stored direction changes when the flip begins, not when it ends. The flag for the tap
    // stays set throughout and blocks the next one.
    advance(popup, 0.05f);
    EXPECT_FALSE(popup.mTovikHeadUp);  // the flip has started
    popup.handleEvent(30, Widget::WidgetActionRet(), popup._widget(30));
    EXPECT_EQ(playing(popup.mTovikActor), "TapTubeFlipOver");  // ignored
    // The limit of 200 steps, 10 s, keeps a flip that does not end from hanging the test; the
    // check after it then fails.
    for (int i = 0; i < 200 && popup.mCharacterTapped; ++i) popup.update(kStep, true);
    EXPECT_FALSE(popup.mCharacterTapped);
    EXPECT_EQ(playing(popup.mTovikActor), "TubeFallHeadDown");
    // Head down, the next tap flips him back.
    popup.handleEvent(30, Widget::WidgetActionRet(), popup._widget(30));
    EXPECT_EQ(playing(popup.mTovikActor), "TapTubeFlipBack");
    for (int i = 0; i < 200 && popup.mCharacterTapped; ++i) popup.update(kStep, true);
    EXPECT_TRUE(popup.mTovikHeadUp);
    EXPECT_EQ(playing(popup.mTovikActor), "TubeFallHeadUp");
    // Once the popup is on its way back to the level, taps do nothing.
    popup.mReturnToGameScreen = true;
    popup.handleEvent(30, Widget::WidgetActionRet(), popup._widget(30));
    EXPECT_FALSE(popup.mCharacterTapped);
}

TEST_F(PopupTest, TheOtherCharactersReactToTheirTaps) {
    START_OR_SKIP();
    struct Case {
        const char* name;
        int story;
        bool bonus;
        int widget;
        // For the two agent rows this is the first part of a longer sequence, which either anchor
        // starts.
        const char* animation;  // what the tapped character plays
    };
    const Case cases[] = {
        {"balloon", 1000, true, 30, "Tap"},
        {"results agent", 1001, false, 30, "Tap"},
        {"agent by its own anchor", 1002, false, 35, "TubeInteractIn"},
        {"agent by the radio's anchor", 1002, false, 36, "TubeInteractIn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quendal::CharacterManager::getInstancePtr()->flush();
        GameSettings::currentStoryline = c.story;
        Screen_Popup& popup = open(props({{"Stars", 1}, {"IsBonus", c.bonus ? 1 : 0}, {"EvilAgentName", "radio"}}));
        advance(popup, 0.2f);
        popup.handleEvent(c.widget, Widget::WidgetActionRet(), popup._widget(c.widget));
        EXPECT_TRUE(popup.mCharacterTapped);
        // Picks the figure that the row expects to react: the balloon on bonus levels, otherwise
        // the agent of the story.
        SkeletonActor* tapped = c.bonus ? popup.mPuffneyActor.get()
                                : c.story == 1001 ? popup.mEvilAgentActor
                                                  : popup.mAgentActor;
        EXPECT_EQ(playing(tapped), c.animation);
        for (int i = 0; i < 400 && popup.mCharacterTapped; ++i) popup.update(kStep, true);
        EXPECT_FALSE(popup.mCharacterTapped);  // free for the next tap once it is over
    }
}

TEST_F(PopupTest, TheAgentAndRadioScuffleTwiceAndTheRadioFollowsTheAgent) {
    START_OR_SKIP();
    GameSettings::currentStoryline = 1002;
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    EXPECT_EQ(popup._getCurrentInteractAnimationName(), "TubeInteractSnibbRadio");
    advance(popup, 0.2f);
    popup.handleEvent(35, Widget::WidgetActionRet(), popup._widget(35));
    // Collects the agent's animations in order, with a new entry only when the name changes. The
    // fight cloud that runs twice in a row therefore appears once.
    std::vector<std::string> agent{playing(popup.mAgentActor)};
    bool radioFollowed = true;
    for (int i = 0; i < 600 && popup.mCharacterTapped; ++i) {
        popup.update(kStep, true);
        const std::string now = playing(popup.mAgentActor);
        if (now != agent.back()) agent.push_back(now);
        // Compared after every update, so the radio must switch in the same step as the agent and
        // not one later.
        radioFollowed = radioFollowed && playing(popup.mRadioActor) == now;
    }
    EXPECT_FALSE(popup.mCharacterTapped);
    // The mark for the second cloud is cleared again at the end, otherwise the next tap would show
    // the cloud just once.
    EXPECT_FALSE(popup.mFightCloudRepeated);
    // The fight cloud runs twice in a row, then the pair separate.
    const std::vector<std::string> want{"TubeInteractIn", "TubeInteractFightCloud", "TubeInteractOut",
                                        "TubeInteractIdle"};
    std::vector<std::string> seen;
    for (const std::string& name : agent) {
        if (seen.empty() || seen.back() != name) seen.push_back(name);
    }
    EXPECT_EQ(seen, want);
    EXPECT_TRUE(radioFollowed);
}

TEST_F(PopupTest, TheAgentLeavesTheTubeByTheButtonChosen) {
    START_OR_SKIP();
    GameSettings::currentStoryline = 1002;
    // With no such pack, Next leads away without loading a level, which is enough to see the
    // agent's exit.
    GameSettings::currentLevelPackName = "NO_SUCH_PACK";
    const std::pair<int, const char*> cases[] = {{300, "TubeExitReplay"}, {301, "TubeExit"}};
    for (const auto& [button, animation] : cases) {
        SCOPED_TRACE(button);
        Screen_Popup& popup = open(props({{"Stars", 1}}));
        advance(popup, 0.2f);
        popup.handleEvent(button, Widget::WidgetActionRet(), popup._widget(button));
        EXPECT_EQ(playing(popup.mAgentActor), animation);
    }
}

TEST_F(PopupTest, TheBonusVillainPicksOneBalloonTrickAndTheStringHangsFromTheBalloon) {
    START_OR_SKIP();
    // The trick is drawn at random; the fixed seed makes each run of the test draw the same one.
    TestSupport::SeededRand seeded(11);
    Screen_Popup& popup = open(props({{"Stars", 1}, {"IsBonus", 1}}));
    ASSERT_NE(popup.mZorbPopupActor, nullptr);
    ASSERT_TRUE(popup.mRenderBuffer);
    // The buffer holds widget 190 in pixels.
    EXPECT_EQ(popup.mRenderBuffer->getFileName(), Quendal::RenderTexture2D::FILE_NAME);
    EXPECT_EQ(popup.mRenderBuffer->getSize(), Vector2(160, 120));
    EXPECT_EQ(playing(popup.mZorbPopupActor.get()), "BALLOON_IDLE");
    EXPECT_EQ(playing(popup.mPuffneyActor.get()), "puffney_idle");
    // The trick is not due before 1.2 s and has begun by 1.3 s, so the idling is checked right up
    // to it.
    advance(popup, 1.2f);
    EXPECT_EQ(playing(popup.mZorbPopupActor.get()), "BALLOON_IDLE");
    advance(popup, 0.1f);
    const std::string trick = playing(popup.mZorbPopupActor.get());
    ASSERT_EQ(trick.rfind("BALLOON_", 0), 0u);
    // Skips the 8 characters of "BALLOON_" and reads the number. A name that goes on with letters,
    // like the idle one, gives 0 and fails the lower limit.
    const int number = std::atoi(trick.c_str() + 8);
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 10);
    // Back to idling once it is over, and no second trick.
    for (int i = 0; i < 400 && playing(popup.mZorbPopupActor.get()) == trick; ++i) popup.update(kStep, true);
    EXPECT_EQ(playing(popup.mZorbPopupActor.get()), "BALLOON_IDLE");
    // 3 s is more than twice the first wait, so a trick that repeated on the same timing would
    // have shown.
    advance(popup, 3.0f);
    EXPECT_EQ(playing(popup.mZorbPopupActor.get()), "BALLOON_IDLE");

    // The balloon hangs at the hero's anchor with its string at its bone.
    EXPECT_EQ(popup.mPuffneyActor->getPosition(), popup._widget(30)->getLocalPosition());
    ASSERT_NE(popup.mBalloonStringBone, nullptr);
    const Vector2 bone = popup.mBalloonStringBone->getWorldPosition();
    const Quendal::ParticleSet& string = popup.mBalloonString->getParticles();
    EXPECT_EQ(popup.mBalloonString->getSegmentCount(), 20);
    // The string's first particle is pinned to the bone. The small tolerance allows for rounding
    // in the bone's position.
    EXPECT_NEAR(string.mParticles[0].mPos.X, bone.X, 0.01f);
    EXPECT_NEAR(string.mParticles[0].mPos.Y, bone.Y, 0.01f);
}

// --- Scenery

TEST_F(PopupTest, TheVillainStoryTilesScrollUpAndComeRoundAgain) {
    START_OR_SKIP();
    GameSettings::currentStoryline = 1001;
    Screen_Popup& popup = open(props({{"Stars", 1}, {"EvilAgentName", "radio"}}));
    ASSERT_TRUE(popup.mEvilAgentMode);
    Widget* tile = popup._widget(27);
    ASSERT_NE(tile, nullptr);
    const float height = tile->getSize().Y;
    for (int i = 0; i < Screen_Popup::kTileSlotCount; ++i) {
        // The slots repeat in fours: one tile of kind 1, then three of kind 2, stacked without
        // gaps from 0 downwards.
        EXPECT_EQ(popup.mTileSlots[i].kind, i % 4 == 0 ? 1 : 2) << i;
        EXPECT_FLOAT_EQ(popup.mTileSlots[i].position.Y, float(i) * height) << i;
    }
    // The scroll in one update: 0.0075 of the 480 point height is 3.6, divided by the tile height
    // the popup stores.
    const float step = 480.0f * 0.0075f / popup.mTubeTileHeight;
    const Vector2 bird = popup.mBirdActor->getPosition();
    popup.update(0.001f, true);  // a fixed step, whatever the frame's length
    EXPECT_FLOAT_EQ(popup.mTileSlots[1].position.Y, height - step);
    EXPECT_FLOAT_EQ(popup.mBirdActor->getPosition().Y, bird.Y - step);
    // The first slot leaves at the top and joins at the bottom.
    const int frames = int(std::ceil(height / step)) + 1;
    for (int i = 0; i < frames; ++i) popup.update(kStep, true);
    // Having left at the top, slot 0 goes to the end of the column. The range allows for the
    // fraction of a tile already scrolled.
    const float y = popup.mTileSlots[0].position.Y;
    EXPECT_GT(y, 10.0f * height);
    EXPECT_LT(y, 12.0f * height);
    // The bird comes round below once it has drifted past the top.
    for (int i = 0; i < 2000 && popup.mBirdActor->getPosition().Y >= bird.Y - step; ++i) popup.update(kStep, true);
    EXPECT_GT(popup.mBirdActor->getPosition().Y, -240.0f);
}

TEST_F(PopupTest, WindRibbonsRiseWithTheirTrailsAndNeverPassFifty) {
    START_OR_SKIP();
    struct Case {
        int story;
        const char* texture;
    };
    const Case cases[] = {{1000, "/Tovik/Textures/particle_wind_ribbon_4.webp"},
                          {1001, "/Tovik/Textures/particle_ash_wind_particle.webp"},
                          {1002, "/Tovik/Textures/particle_wind_ribbon_4.webp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        GameSettings::currentStoryline = c.story;
        Screen_Popup& popup = open(props({{"Stars", 1}, {"EvilAgentName", "radio"}}));
        ASSERT_TRUE(popup.mWindTexture);
        EXPECT_EQ(popup.mWindTexture->getFileName(), c.texture);
    }
    GameSettings::currentStoryline = 1000;
    // Ribbons are added at random, so the seed keeps the number of frames until the first one the
    // same in each run.
    TestSupport::SeededRand seeded(5);
    Screen_Popup& popup = open(props({{"Stars", 1}}));
    Quendal::RibbonParticleSet<10>& wind = *popup.mWindParticles;
    // Without a previous frame time no ribbon could live: none is added.
    for (int i = 0; i < 100; ++i) popup._addWindParticles();
    EXPECT_EQ(wind.mCount, 0);
    popup.update(1.0f / 60.0f, true);
    // Waits for the first ribbon but gives up after 120 frames, about 2 s; the assertion below
    // then stops the test.
    for (int i = 0; i < 120 && wind.mCount == 0; ++i) popup.update(1.0f / 60.0f, true);
    ASSERT_GT(wind.mCount, 0);
    // The highest index is included, and slots below it may be empty again because ribbons die in
    // any order. Hence the check for live ones.
    for (int i = 0; i <= wind.mHighestIndex; ++i) {
        const Quendal::RibbonParticle<10>& ribbon = wind.mParticles[size_t(i)];
        if (!ribbon.mAlive) continue;
        // The head of the trail must move with the ribbon, or the band would be drawn detached
        // from it.
        EXPECT_EQ(ribbon.mTrail[0], ribbon.mPos);
        EXPECT_LT(ribbon.mPos.Y - ribbon.mOldPos.Y, 0.0f);  // rising
        EXPECT_GT(ribbon.mLife, 0.0f);
    }
    // Long frames keep every ribbon alive: the set fills and stops at 50.
    popup.mPreviousFrameTime = 100.0f;
    for (int i = 0; i < 2000; ++i) popup._addWindParticles();
    EXPECT_EQ(wind.mCount, Screen_Popup::kWindRibbons);
    popup.update(1.0f / 60.0f, true);
    EXPECT_LE(wind.mCount, Screen_Popup::kWindRibbons);
}

TEST_F(PopupTest, AWinRaisesTheStorysVoiceEventButNotTheVillainsBonusOnes) {
    START_OR_SKIP();
    struct Case {
        int story;
        bool bonus;
        int type;
        bool raised;
    };
    // On bonus levels the hero's and the villain's events are held back, but that of the agents is
    // raised.
    const Case cases[] = {
        {1000, false, TK::VL_LevelWin, true},        {1000, true, TK::VL_LevelWin_Bonus, false},
        {1001, false, TK::VL_Zorb_LevelWin, true},   {1001, true, TK::VL_Zorb_LevelWin_Bonus, false},
        {1002, false, TK::VL_Agents_LevelWin, true}, {1002, true, TK::VL_Agents_LevelWin_Bonus, true},
    };
    Tovik::VoiceController* voice = Tovik::VoiceController::getInstancePtr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        voice->resetToDefaults();
        for (int type = 0; type < Tovik::VoiceController::kLocationTypeCount; ++type) {
            // Sets the range for the next draw and not the threshold itself. With both ends at 100
            // a new draw must give 100, so that value marks an event that was raised and used up
            // its old threshold.
            voice->setEventThresholdRange(type, 100, 100);
        }
        GameSettings::currentStoryline = c.story;
        open(props({{"Stars", 1}, {"IsBonus", c.bonus ? 1 : 0}, {"LocationTag", "cave"}}));
        // A raised event that reaches its threshold draws the next one.
        EXPECT_EQ(voice->getThreshold(c.type) == 100, c.raised);
    }
    voice->resetToDefaults();
}

TEST_F(PopupTest, SomeLanguagesGetRoomierLikeWidgetsAndEveryOneItsCountersWholeHeight) {
    START_OR_SKIP();
    struct Case {
        const char* name;
        Quendal::Language language;
        bool bonus;
        // The height is 1 in every row: no language may flatten its counters, while the like
        // widgets may be scaled.
        float counterHeight;   // share of widget 150's height
        Vector2 likeScale;     // widget 180
        Vector2 labelScale;    // widget 181
        bool movedBesidePanel;  // 180 and 181 left and right of the panel's centre
    };
    const Case cases[] = {
        {"English", Quendal::ENGLISH_NTSC, false, 1.0f, {1, 1}, {1, 1}, false},
        {"German", Quendal::GERMAN, false, 1.0f, {1.8f, 1}, {1.8f, 1}, true},
        {"Japanese", Quendal::JAPANESE, false, 1.0f, {1.8f, 1}, {1.1f, 0.8f}, true},
        {"Korean", Quendal::KOREAN, false, 1.0f, {1, 1}, {1, 1}, false},
        {"Chinese", Quendal::CHINESE_TRADITIONAL, false, 1.0f, {1, 1}, {1.1f, 0.8f}, false},
        {"Czech", Quendal::CZECH, false, 1.0f, {1.8f, 1}, {1.8f, 1}, true},
        {"Dutch bonus", Quendal::DUTCH, true, 1.0f, {1.8f, 1}, {1.8f, 1}, false},
    };
    // The language is global, so it is put back after the last row for the tests that follow.
    const Quendal::Language saved = TextManager::mCurrentLanguage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row first opens the popup in English for comparison. The values are copied out,
        // because the second open() destroys this popup.
        TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        Screen_Popup& plain = open(props({{"Stars", 1}, {"IsBonus", c.bonus ? 1 : 0}}));
        const float counter = plain._widget(150)->mBaseSize.Y;
        const Vector2 like = plain._widget(180)->getLocalPosition();
        const Vector2 label = plain._widget(181)->getLocalPosition();
        TextManager::mCurrentLanguage = c.language;
        Screen_Popup& popup = open(props({{"Stars", 1}, {"IsBonus", c.bonus ? 1 : 0}}));
        EXPECT_FLOAT_EQ(popup._widget(150)->mBaseSize.Y, counter * c.counterHeight);
        EXPECT_EQ(popup._widget(180)->getLocalScale(), c.likeScale);
        EXPECT_EQ(popup._widget(181)->getLocalScale(), c.labelScale);
        const Widget* panel = popup._widget(100);
        const float centre = panel->getLocalPosition().X;
        if (c.movedBesidePanel) {
            const float width = popup._widget(100)->getSize().X;
            // The button goes to the left of the panel's centre and the count to the right, both
            // as shares of the panel's width. They are read from the records, because the widgets
            // are still at the start of their slide.
            EXPECT_FLOAT_EQ(popup.mWidgetAnimations[popup._widget(180)].basePosition.X, centre - 0.2f * width);
            EXPECT_FLOAT_EQ(popup.mWidgetAnimations[popup._widget(181)].basePosition.X, centre + 0.225f * width);
        } else if (c.bonus) {
            // The count moves between the two, raised by its own height.
            const Vector2 at = popup.mWidgetAnimations[popup._widget(181)].basePosition;
            EXPECT_FLOAT_EQ(at.X, (like.X + label.X) * 0.5f);
            EXPECT_FLOAT_EQ(at.Y, (like.Y + label.Y) * 0.5f - popup._widget(181)->getSize().Y);
        } else {
            // Here the language changes at most the scale, so the place from the layout has to be
            // the same as in English.
            EXPECT_EQ(popup.mWidgetAnimations[popup._widget(180)].basePosition.X, like.X);
        }
    }
    TextManager::mCurrentLanguage = saved;
}

// The counters' digits stand as high in every language as in English, each
// in its language's own face: the fonts baked here give digits the same share
// of a line in every face, so a counter flattened for some languages drew
// their digits at two thirds of the others'.
TEST_F(PopupTest, TheCountersDrawTheirDigitsAtOneSizeInEveryLanguage) {
    START_OR_SKIP();
    TestSupport::expectEnglishSizesInEveryLanguage(
        [this](Quendal::Language) {
            // Opens a new popup at each call, so its labels take the font of the language that is
            // current at that moment.
            Screen_Popup& popup = open(props({{"Stars", 1}}));
            std::vector<float> heights;
            for (int id : {150, 151, 152, 153}) {
                auto* counter = dynamic_cast<Widget_Label*>(popup._widget(id));
                // An empty list stands for "could not be measured", when a label or its font is
                // missing, and avoids following a null pointer.
                if (counter == nullptr || counter->mFont == nullptr) return std::vector<float>();
                counter->setText("283");
                // The height at which a digit is drawn: the glyph's own height in its font times
                // the label's text scale. A flattened counter or a smaller scale in one language
                // shows up here.
                heights.push_back(counter->mFont->getGlyphForCode('8').size.Y * counter->mTextScale);
            }
            return heights;
        },
        "counter");
}

}  // namespace

// The sources of a test binary compile ten to a unit: the macro ends here.
#undef START_OR_SKIP
