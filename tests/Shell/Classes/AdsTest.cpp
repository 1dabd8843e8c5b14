/*
 * Checks how the view controller handles advertisements: the offer wall's geometry and contents,
 * the interstitials that messages ask for, the sliding container and the anchor. Apart from the
 * layout test, each test builds an AdsBridge, which joins a controller to a scripted ad client, a
 * message forwarder and a recorder. Tests send numbered broadcast messages or call the controller
 * directly, then read back the calls the scripted ads logged. Time is a fake clock that pass moves
 * on before it pumps the shared main queue. The bridge's destructor removes that clock and resets
 * the game settings, since both outlive a test.
 */
#include "Classes/LocalAdBannerView.h"
#include "Classes/OfferWallAd.h"
#include "Classes/OfferWallComponent.h"
#include "Classes/OfferWallLayout.h"
#include "Classes/TovikGameMessageForwarder.h"
#include "Classes/TovikGameViewController.h"
#include "Data/GameSettings.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"
#include "Platform/MainQueue.h"
#include "Shell/Classes/ScriptedAdClient.h"
#include "Text/TextManager.h"
#include "Graphics/ScreenCoord.h"
#include "Utilities/PlatformManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quendal::Message;
using Quendal::Property;
using Quendal::Rect;
using Tovik::GameSettings;
using Tovik::OfferWallLayout;
using Tovik::TovikGameViewController;

// One view size with the wall rectangle, the content height and the banner height expected for it.
struct LayoutCase {
    const char* name;
    float width, height;
    bool pad;
    Rect wall;
    float contentHeight;
    float bannerHeight;
};

TEST(OfferWallLayoutTest, TheWallFitsTheViewAndTheBannersStackBelowTheTopMargin) {
    // The content height is the 40-point top margin plus seven banners: 40 + 7 x 165 = 1195 on the
    // phone and 40 + 7 x 380 = 2700 on the pad. The first two walls take 96 % of the view's height
    // (480 x 0.96 = 460.8). In the third, 96 % would be 1920, more than the content, so the wall
    // stops at 1195 and is centred: (2000 - 1195) / 2 = 402.5.
    const LayoutCase cases[] = {
        {.name = "phone 320 x 480", .width = 320, .height = 480, .pad = false,
         .wall = Rect(26.0f, 9.6f, 220.0f, 460.8f), .contentHeight = 1195, .bannerHeight = 165},
        {.name = "pad 768 x 1024", .width = 768, .height = 1024, .pad = true,
         .wall = Rect(76.4f, 20.48f, 500.0f, 983.04f), .contentHeight = 2700, .bannerHeight = 380},
        // A narrow view: the wall takes 80 % of it, not the banner's width.
        {.name = "phone 200 x 2000", .width = 200, .height = 2000, .pad = false,
         .wall = Rect(5.0f, 402.5f, 160.0f, 1195.0f), .contentHeight = 1195, .bannerHeight = 165},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OfferWallLayout layout = OfferWallLayout::compute(c.width, c.height, c.pad);
        // The wall comes from fractions of the view that float cannot hold exactly, hence the
        // tolerance. The banner positions further down are small whole numbers and can be compared
        // exactly.
        EXPECT_NEAR(layout.wall.UpperLeft.X, c.wall.UpperLeft.X, 1e-3);
        EXPECT_NEAR(layout.wall.UpperLeft.Y, c.wall.UpperLeft.Y, 1e-3);
        EXPECT_NEAR(layout.wall.Size.X, c.wall.Size.X, 1e-3);
        EXPECT_NEAR(layout.wall.Size.Y, c.wall.Size.Y, 1e-3);
        EXPECT_EQ(layout.contentSize.Y, c.contentHeight);
        EXPECT_EQ(layout.maskStops, (std::array<float, 4>{0.0f, 0.05f, 0.95f, 1.0f}));
        for (int i = 0; i < OfferWallLayout::kBannerCount; ++i) {
            EXPECT_EQ(layout.banners[size_t(i)].UpperLeft.Y, 40.0f + float(i) * c.bannerHeight) << i;
            EXPECT_EQ(layout.banners[size_t(i)].Size.Y, c.bannerHeight) << i;
        }
    }
}

// Hears what the bridge passes on.
class Recorder : public Quendal::MessageReceiver {
public:
    Recorder() : MessageReceiver(Quendal::MC_ALL) {}
    // Returning false leaves the message to other receivers. A test finds heard empty after a send
    // when the forwarder has consumed the message first.
    bool messageRx(const Message& message) override {
        heard.push_back(message.mID);
        return false;
    }
    std::vector<int> heard;
};

// Members are built in the order they are declared, before the constructor body, and destroyed in
// reverse. The forwarder therefore goes before the controller whose address it holds, and the
// library folder outlasts the controller that was given its path.
struct AdsBridge {
    AdsBridge() {
        // The lambda reads now through this, so raising now moves the queue's time. The queue is
        // shared and outlives the bridge, which is why the destructor has to take the clock away
        // again.
        queue.setClock([this] { return now; });
        // Set before awakeFromNib, so that the advertisements made from there on come from the
        // scripted factory.
        controller.setAdClientFactory(factory);
        TovikGameViewController::AdSettings ads{"publisher", "launch", "boot", "story", {}, {}};
        // Storylines 1000 and 1001 have a zone each. A storyline such as 1002, left out here,
        // serves as the case without one.
        ads.levelZones = {{1000, "hero_end"}, {1001, "villain_end"}};
        for (int i = 1; i <= 7; ++i) ads.offerWallZones.push_back("wall_" + std::to_string(i));
        controller.awakeFromNib({}, ads);
        // The first age evaluation builds the wall.
        GameSettings::aboveMinAge = true;
        // aboveMinAge has to be set before this call, because the targeting of the banners built
        // here carries it as gate=1.
        controller.handleAgeChange(-1, 30);
    }
    ~AdsBridge() {
        queue.setClock(nullptr);
        GameSettings::resetToDefaults();
    }
    // The clock moves first, so whatever fell due within the step runs in this one pump, with the
    // time already at the step's end.
    void pass(double seconds) {
        now += seconds;
        queue.pump();
    }
    // The factory keeps the interstitials in a fixed order that the tests rely on: 0 is the launch
    // one, 1 the boot one and 2 the one for the end of a storyline.
    ShellTest::ScriptedInterstitial& ad(int i) { return *factory->interstitials[size_t(i)]; }

    Tovik::MainQueue& queue = Tovik::MainQueue::shared();
    double now = 1000.0;
    std::shared_ptr<ShellTest::ScriptedAdFactory> factory = std::make_shared<ShellTest::ScriptedAdFactory>();
    TestSupport::TempDir library;
    TovikGameViewController controller{nullptr, nullptr, {"", library.path()}};
    Tovik::TovikGameMessageForwarder forwarder{&controller};
    Recorder recorder;
};

// Builds the text a banner is expected to carry, such as language='en',gate=1 for the code "en".
// The language is read at the moment of the call, so a test that switches it must call this
// afterwards.
std::string targeting(int gate) {
    return "language='" + Quendal::TextManager::getISOCodeForCurrentLanguage() + "',gate=" + std::to_string(gate);
}

// The tests look at the results straight after a send, so they rely on messageTx delivering the
// message before it returns.
void send(int id) {
    Message message(Quendal::MC_GENERAL, id);
    if (id == 1042) message.mProperties.setValueForKey("ScreenName", Property(519));
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

TEST(AdsTest, TheWallIsBuiltWithItsZonesTheTargetingAndHiddenBanners) {
    AdsBridge bridge;
    const Tovik::OfferWallComponent* wall = bridge.controller.offerwall();
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->isHidden());
    EXPECT_EQ(wall->frame(), Rect(26.0f, 9.6f, 220.0f, 460.8f));
    ASSERT_EQ(wall->ads().size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const Tovik::AdBannerView* banner = wall->ads()[i]->banner();
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(wall->ads()[i]->zoneId(), "wall_" + std::to_string(i + 1));
        EXPECT_TRUE(banner->isHidden());
        EXPECT_EQ(banner->targetingParameters(), targeting(1));
        // One cacheAd and nothing else: a banner asks for its advertisement while the wall is
        // still hidden, and building the wall asks just once. The call log belongs to
        // LocalAdBannerView, hence the cast.
        EXPECT_EQ(dynamic_cast<const Tovik::LocalAdBannerView*>(banner)->calls(), std::vector<std::string>{"cacheAd"});
    }
}

TEST(AdsTest, TheBannersSitInAScrollingColumnUnderAFadingMask) {
    AdsBridge bridge;
    Tovik::OfferWallComponent& wall = *bridge.controller.offerwall();
    EXPECT_TRUE(wall.isInView()) << "added to the view, hidden until shown";
    const Tovik::OfferWallComponent::ScrollView& scroll = wall.scrollView();
    // The scroll view's frame is relative to the wall, so it starts at (0, 0) although the wall
    // itself sits at (26, 9.6).
    EXPECT_EQ(scroll.frame, Rect(0.0f, 0.0f, 220.0f, 460.8f));
    EXPECT_EQ(scroll.contentSize, Quendal::Vector2(220.0f, 1195.0f));
    EXPECT_TRUE(scroll.scrollEnabled);
    EXPECT_FALSE(scroll.showsVerticalScrollIndicator);
    ASSERT_EQ(scroll.banners.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(scroll.banners[i], wall.ads()[i]->banner());
        // The last banner starts at 40 + 6 x 165 = 1030 and ends at 1195, exactly the content's
        // height.
        EXPECT_EQ(scroll.banners[i]->frame(), Rect(0.0f, 40.0f + 165.0f * float(i), 220.0f, 165.0f)) << i;
    }
    const Tovik::OfferWallComponent::GradientMask& mask = wall.mask();
    // The alphas pair with the locations below: clear at both edges, opaque from 5 % to 95 % of
    // the height. On 460.8 points each fade is about 23 points long.
    EXPECT_EQ(mask.alphas, (std::array<float, 4>{0.0f, 1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(mask.locations, (std::array<float, 4>{0.0f, 0.05f, 0.95f, 1.0f}));
    EXPECT_EQ(mask.bounds, Rect(0.0f, 0.0f, 220.0f, 460.8f));
    EXPECT_EQ(mask.anchorPoint, Quendal::Vector2(0.0f, 0.0f));
    struct Scroll {
        float to, at;
    };
    // Offsets are held between 0 and the content height less the visible height. So -20 becomes 0,
    // and 5000 becomes 1195 - 460.8 = 734.2.
    for (const Scroll& step : {Scroll{300.0f, 300.0f}, Scroll{-20.0f, 0.0f}, Scroll{5000.0f, 1195.0f - 460.8f}}) {
        wall.scrollTo(step.to);
        EXPECT_FLOAT_EQ(wall.scrollView().contentOffsetY, step.at) << step.to;
    }
}

// The language is part of the targeting: a change of it rebuilds the wall
// with the new text, a message that changes nothing leaves the wall.
TEST(AdsTest, ALanguageChangeRebuildsTheWallWithTheNewTargeting) {
    // The text manager's tables and language are static. They are copied before anything changes
    // and put back once the inner block has destroyed the bridge, so the controller does not live
    // through the switch back.
    const auto dictionary = Quendal::TextManager::mDictionary;
    const auto subtitles = Quendal::TextManager::mSubtitles;
    const Quendal::Language language = Quendal::TextManager::mCurrentLanguage;
    {
        AdsBridge bridge;
        ASSERT_EQ(bridge.controller.offerwallsBuilt(), 1);
        send(1081);
        EXPECT_EQ(bridge.controller.offerwallsBuilt(), 1) << "the same language";
        // Picks a language that differs from the current one whatever the suite started with,
        // since sending 1081 with the same language rebuilds nothing.
        Quendal::TextManager::mCurrentLanguage =
            language == Quendal::FRENCH_NTSC ? Quendal::GERMAN : Quendal::FRENCH_NTSC;
        send(1081);
        EXPECT_EQ(bridge.controller.offerwallsBuilt(), 2);
        // Taken after the switch, so it holds the new language's code. The last banner and an
        // interstitial are both compared with it, as both carry the targeting.
        const std::string text = targeting(1);
        EXPECT_EQ(bridge.controller.offerwall()->ads()[6]->banner()->targetingParameters(), text);
        EXPECT_EQ(bridge.ad(0).targetingParameters(), text);
    }
    Quendal::TextManager::mCurrentLanguage = language;
    Quendal::TextManager::mDictionary = dictionary;
    Quendal::TextManager::mSubtitles = subtitles;
}

TEST(AdsTest, WithAdvertisementsOffOnlyTheLevelInterstitialsTheHidingAndTheContainerStillWork) {
    AdsBridge bridge;
    // Switched off after the bridge is complete, so the wall and the interstitials exist and the
    // cases test how the messages are handled, not how the advertisements are built.
    GameSettings::enabledFeatures[0] = false;
    GameSettings::currentStoryline = 1000;
    // The launch advertisement is cached directly, past the controller, so a show request that got
    // through would have something to show. Clearing the log then lets the cases start from an
    // empty list.
    bridge.ad(0).cacheAd();
    bridge.ad(0).calls.clear();
    // The container is opened and its slide finished here, so that closing it with the flag off
    // can be tested at the end.
    bridge.controller.showAdContainer();
    bridge.pass(1.0);
    struct Case {
        int id;
        std::vector<std::string> launch, boot, story;
        bool wallShown;
    };
    // The rows depend on their order, because the logs are not cleared between them: the row for
    // 1040 still lists the cacheAd that 1041 caused, followed by its own showAd.
    const Case cases[] = {
        {.id = 1037, .launch = {}, .boot = {}, .story = {}, .wallShown = false},
        {.id = 1036, .launch = {}, .boot = {}, .story = {}, .wallShown = false},
        {.id = 1170, .launch = {}, .boot = {}, .story = {}, .wallShown = false},
        {.id = 1042, .launch = {}, .boot = {}, .story = {}, .wallShown = false},
        {.id = 1041, .launch = {}, .boot = {}, .story = {"cacheAd hero_end"}, .wallShown = false},
        {.id = 1040, .launch = {}, .boot = {}, .story = {"cacheAd hero_end", "showAd hero_end"}, .wallShown = false},
    };
    for (const Case& c : cases) {
        send(c.id);
        EXPECT_EQ(bridge.ad(0).calls, c.launch) << c.id;
        EXPECT_EQ(bridge.ad(1).calls, c.boot) << c.id;
        EXPECT_EQ(bridge.ad(2).calls, c.story) << c.id;
        EXPECT_EQ(!bridge.controller.offerwall()->isHidden(), c.wallShown) << c.id;
    }
    // The same requests with advertisements on.
    GameSettings::enabledFeatures[0] = true;
    // The four ids that did nothing above now reach the launch and boot interstitials and bring up
    // the wall, which shows that the flag alone held them back.
    for (int id : {1037, 1036, 1170, 1042}) send(id);
    EXPECT_EQ(bridge.ad(0).calls, (std::vector<std::string>{"cacheAd launch", "showAd launch"}));
    EXPECT_EQ(bridge.ad(1).calls, (std::vector<std::string>{"showAd boot"}));
    EXPECT_FALSE(bridge.controller.offerwall()->isHidden());
    // Hiding and closing never look at the flag.
    GameSettings::enabledFeatures[0] = false;
    send(1043);
    EXPECT_TRUE(bridge.controller.offerwall()->isHidden());
    // If the container were not open at this point, the checks that follow would pass without any
    // closing having happened.
    ASSERT_FALSE(bridge.controller.adContainer().hidden);
    send(1047);
    // The close button goes at once, but the container hides only when its slide is over, so time
    // has to pass before the next check.
    EXPECT_TRUE(bridge.controller.adContainer().closeButtonHidden);
    bridge.pass(1.0);
    EXPECT_TRUE(bridge.controller.adContainer().hidden);
}

TEST(AdsTest, TheCachedFlagHoldsWithinAStorylineAndAStorylineWithoutAZoneShowsNothing) {
    AdsBridge bridge;
    struct Step {
        const char* name;
        int storyline;
        int id;
        bool flagAfter;
        const char* zoneAfter;
    };
    // The steps share one bridge, so each row starts from the state the row above left. Showing
    // keeps the flag. Moving from 1000 to 1001 drops it, because what was cached belonged to the
    // other storyline, and takes the new zone. Storyline 1002 has no zone and leaves both flag and
    // zone as they were.
    const Step steps[] = {
        {"cache for the hero", 1000, 1041, true, "hero_end"},
        {"show for the hero", 1000, 1040, true, "hero_end"},
        {"show again for the hero", 1000, 1040, true, "hero_end"},
        {"show for the villain", 1001, 1040, false, "villain_end"},
        {"cache for the villain", 1001, 1041, true, "villain_end"},
        {"no zone: nothing", 1002, 1040, true, "villain_end"},
        {"no zone: nothing cached", 1002, 1041, true, "villain_end"},
    };
    for (const Step& step : steps) {
        GameSettings::currentStoryline = step.storyline;
        bridge.recorder.heard.clear();
        send(step.id);
        // This holds for the rows without a zone as well: the message is taken even when there is
        // nothing to show or cache.
        EXPECT_TRUE(bridge.recorder.heard.empty()) << step.name;  // consumed
        EXPECT_EQ(bridge.controller.hasBurstlyResultInterstital(), step.flagAfter) << step.name;
        EXPECT_EQ(bridge.ad(2).zoneId(), step.zoneAfter) << step.name;
    }
}

TEST(AdsTest, TheContainerSlidesOffTheBottomAndHidesOnlyWhenTheSlideEnds) {
    AdsBridge bridge;
    Tovik::AdBannerView* banner = bridge.controller.interstitialBanner();
    ASSERT_NE(banner, nullptr) << "the container's own banner";
    EXPECT_TRUE(banner->isHidden());
    EXPECT_EQ(bridge.controller.adContainer().frame, Rect(0, 480, 320, 480)) << "it starts below the view";
    bridge.controller.bannerWillTakeOverFullScreen(banner);
    // Half way through it is half way up: the slide eases in and out.
    bridge.pass(0.165);
    EXPECT_TRUE(bridge.controller.adContainer().animating);
    // 240 is the middle of the way from 480, below the view, to 0. The tolerance of 10 points
    // allows for the time not being exactly half of the slide.
    EXPECT_NEAR(bridge.controller.adContainer().frame.UpperLeft.Y, 240.0f, 10.0f);
    // 0.165 + 0.155 makes 0.32 s, just short of the end, and hidden is still true although the
    // container has been moving. The further 0.02 s goes past the end, where hidden, animating and
    // the close button change together.
    bridge.pass(0.155);
    EXPECT_TRUE(bridge.controller.adContainer().hidden);
    bridge.pass(0.02);
    EXPECT_FALSE(bridge.controller.adContainer().hidden);
    EXPECT_FALSE(bridge.controller.adContainer().animating);
    EXPECT_FALSE(bridge.controller.adContainer().closeButtonHidden);
    EXPECT_EQ(bridge.controller.adContainer().frame, Rect(0, 0, 320, 480));
    bridge.controller.bannerWillDismissFullScreen(banner);
    EXPECT_TRUE(bridge.controller.adContainer().closeButtonHidden);
    // Closing is as long as opening: 0.32 s in, the container is still visible, and 0.01 s later
    // it is hidden and back below the view.
    bridge.pass(0.32);
    EXPECT_FALSE(bridge.controller.adContainer().hidden);
    bridge.pass(0.01);
    EXPECT_TRUE(bridge.controller.adContainer().hidden);
    EXPECT_EQ(bridge.controller.adContainer().frame, Rect(0, 480, 320, 480));
    // A failed banner closes it too; a show cut short by a close never completes.
    bridge.controller.showAdContainer();
    // The failure arrives before any time has passed since the show began. The full second that
    // follows is enough for either slide, so a completion left over from the show would have made
    // the container visible again.
    bridge.controller.bannerFailed(banner, "no fill");
    bridge.pass(1.0);
    EXPECT_TRUE(bridge.controller.adContainer().hidden);
}

TEST(AdsTest, AnAgeChangeRebuildsTheWallOnceWithTheNewTargeting) {
    AdsBridge bridge;
    ASSERT_EQ(bridge.controller.offerwallsBuilt(), 1);
    ASSERT_EQ(bridge.factory->bannersMade, 1 + 7) << "the container's banner and the wall's";
    GameSettings::aboveMinAge = false;
    bridge.controller.handleAgeChange(30, 8);
    EXPECT_EQ(bridge.controller.offerwallsBuilt(), 2);
    // A rebuild makes seven new banners and leaves the container's own alone: 1 + 7 + 7 = 15.
    EXPECT_EQ(bridge.factory->bannersMade, 1 + 14);
    EXPECT_FALSE(bridge.controller.adViewsDirty());
    // aboveMinAge was cleared before the age change, so the rebuilt banners carry gate=0.
    EXPECT_EQ(bridge.controller.offerwall()->ads()[3]->banner()->targetingParameters(), targeting(0));
    // No crossing of the threshold: nothing changes, the wall stays.
    bridge.controller.handleAgeChange(8, 9);
    EXPECT_EQ(bridge.controller.offerwallsBuilt(), 2);
}

TEST(AdsTest, OfferWallBannersPauseWhileTheyCoverTheScreen) {
    AdsBridge bridge;
    // The callbacks are called on the ad directly, with the test in the place of the ad client.
    Tovik::OfferWallAd& ad = *bridge.controller.offerwall()->ads()[0];
    auto* banner = dynamic_cast<Tovik::LocalAdBannerView*>(ad.banner());
    ad.bannerWillTakeOverFullScreen(banner);
    ad.bannerWillDismissFullScreen(banner);
    ad.bannerShown(banner);
    // The cacheAd comes from building the wall. After it, each event adds one call: the take-over
    // pauses, the dismissal unpauses, and being shown pauses again.
    EXPECT_EQ(banner->calls(), (std::vector<std::string>{"cacheAd", "pauseAd", "unpauseAd", "pauseAd"}));
}

}  // namespace

namespace {

// The ad client places the container's banner by the anchor the view
// controller answers: beside the right edge on a tablet whose banner is a
// phone's width, else at the middle, at the container's height.
TEST(AdsTest, TheAnchorFollowsTheContainersBannerAndTheDevice) {
    struct Case {
        const char* name;
        int deviceClass;
        float screenWidth;
        Quendal::Vector2 anchor;
    };
    // On the phone the anchor is the middle, 320 / 2 = 160. On the tablet it lies half a banner in
    // from the right edge, 768 - 320 / 2 = 608. The height is 480 in both cases.
    const Case cases[] = {
        {"phone", Quendal::PlatformManager::PF_DEVICE_PHONE, 320.0f, Quendal::Vector2(160.0f, 480.0f)},
        {"tablet", Quendal::PlatformManager::PF_DEVICE_TABLET, 768.0f, Quendal::Vector2(608.0f, 480.0f)},
    };
    for (const Case& c : cases) {
        // The bridge is built before the device class and the screen size change, so the expected
        // anchors also show that anchorPoint reads both when it is called.
        AdsBridge bridge;
        Quendal::PlatformManager::getInstancePtr()->deviceClass = c.deviceClass;
        Quendal::ScreenCoord::sScreenSize = Quendal::Vector2(c.screenWidth, 480.0f);
        EXPECT_EQ(bridge.controller.interstitialBanner()->frame().Size, Quendal::Vector2(320.0f, 50.0f)) << c.name;
        EXPECT_EQ(bridge.controller.anchorPoint(), c.anchor) << c.name;
        // Both values are process-wide and would leak into the next case. The checks above are
        // EXPECT, not ASSERT, so a failed one still reaches this reset.
        Quendal::PlatformManager::getInstancePtr()->resetToDefaults();
        Quendal::ScreenCoord::sScreenSize = Quendal::Vector2();
    }
}

}  // namespace
