/*
 * Checks the tile that wraps one banner: when it asks for an advertisement, what it passes on to
 * its delegate, and how it scales and places the banner. The factory gives the tile a SizedBanner
 * and remembers its address, so a test can set the advertisement's size, play the ad client by
 * calling the tile's banner callbacks, and read the banner's state and call log.
 */
#include "Classes/AdClientFactory.h"
#include "Classes/BurstlyTileManager.h"
#include "Classes/LocalAdBannerView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Quendal::Rect;
using Quendal::Vector2;
using Tovik::BurstlyTileManager;

// A banner holding an advertisement of a given size.
class SizedBanner : public Tovik::LocalAdBannerView {
public:
    using LocalAdBannerView::LocalAdBannerView;
    // Left at its default, size stands for a banner without an advertisement. A test sets it when
    // one is meant to have arrived.
    Vector2 adSize() const override { return size; }
    Vector2 size;
};

class SizedBannerFactory : public Tovik::AdClientFactory {
public:
    std::unique_ptr<Tovik::AdBannerView> makeBanner(const std::string& publisherId, const std::string& zone,
                                                    Tovik::AdMediationDelegate* delegate) override {
        auto banner = std::make_unique<SizedBanner>(publisherId, zone, delegate);
        // Ownership goes to the caller with the returned pointer. made only observes the banner,
        // so it must not be used after the tile is gone.
        made = banner.get();
        return banner;
    }
    SizedBanner* made = nullptr;
};

struct Heard : Tovik::BurstlyTileManagerDelegateProtocol {
    void notifyTileHasAd(BurstlyTileManager&) override { calls.push_back("hasAd"); }
    void notifyTileClicked(BurstlyTileManager&) override { calls.push_back("clicked"); }
    void notifyFullscreenFinishedAd(BurstlyTileManager&) override { calls.push_back("finished"); }
    std::vector<std::string> calls;
};

TEST(BurstlyTileManagerTest, ATileCachesOnceAndTellsItsDelegateWhatTheBannerDid) {
    SizedBannerFactory factory;
    BurstlyTileManager tile(factory, "publisher", "tile_zone", nullptr);
    Heard heard;
    tile.setDelegate(&heard);
    // made is filled while the tile's constructor runs, so the reference can be taken only after
    // the tile is built.
    SizedBanner& banner = *factory.made;
    EXPECT_EQ(banner.frame(), Rect(0.0f, 0.0f, 200.0f, 200.0f));
    EXPECT_EQ(banner.anchor(), 6);
    EXPECT_TRUE(banner.isResizable());
    EXPECT_EQ(tile.targetSize(), Vector2(1.0f, 1.0f));
    EXPECT_FALSE(tile.hasAd());
    EXPECT_FALSE(tile.shouldBeShowing());

    tile.checkForAd();
    // The test answers for the ad client here. Without this callback the tile would have no
    // advertisement, and the second checkForAd would have reason to ask again.
    tile.bannerCached(&banner);
    tile.checkForAd();  // one is there: nothing asked
    EXPECT_EQ(banner.calls(), std::vector<std::string>{"cacheAd"});
    EXPECT_TRUE(tile.hasAd());

    tile.showAd();
    EXPECT_TRUE(banner.isInParentView());
    EXPECT_FALSE(banner.isHidden());
    tile.hideAd();
    EXPECT_FALSE(banner.isInParentView());
    EXPECT_TRUE(banner.isHidden());
    // showAd adds the unpauseAd and hideAd the pauseAd, so a tile taken out of its parent view is
    // left paused.
    EXPECT_EQ(banner.calls(), (std::vector<std::string>{"cacheAd", "unpauseAd", "pauseAd"}));

    tile.bannerClicked(&banner);
    tile.bannerWillDismissFullScreen(&banner);
    tile.bannerFailed(&banner, "no fill");
    EXPECT_FALSE(tile.hasAd());
    // The failure clears hasAd but adds no entry, so the delegate hears of three events although
    // four callbacks were made.
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"hasAd", "clicked", "finished"}));
}

// The advertisement is scaled to the target size and placed so that the
// position given is the tile's top left corner.
TEST(BurstlyTileManagerTest, TheAdvertisementIsScaledToTheTargetAndKeptAtItsPlace) {
    SizedBannerFactory factory;
    BurstlyTileManager tile(factory, "publisher", "tile_zone", nullptr);
    SizedBanner& banner = *factory.made;
    tile.setCenter(Vector2(100.0f, 100.0f));
    EXPECT_EQ(banner.frame(), Rect(100.0f, 100.0f, 200.0f, 200.0f));
    tile.setSize(Vector2(150.0f, 125.0f));  // no advertisement yet: nothing to scale
    EXPECT_EQ(banner.transform(), Vector2(1.0f, 1.0f));

    banner.size = Vector2(300.0f, 250.0f);
    tile.showAd();
    tile.bannerShown(&banner);
    // The 150 x 125 target over the 300 x 250 advertisement gives 0.5 on both axes. Shrinking
    // about the centre takes (300 - 150) / 2 = 75 off each side and (250 - 125) / 2 = 62.5 off top
    // and bottom. The frame therefore starts at (100 - 75, 100 - 62.5) = (25, 37.5), which puts
    // the scaled corner at (100, 100).
    EXPECT_EQ(banner.transform(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(tile.offset(), Vector2(75.0f, 62.5f));
    EXPECT_EQ(banner.frame(), Rect(25.0f, 37.5f, 200.0f, 200.0f));
    // The same size as before, but now there is an advertisement: the frame takes its 300 x 250,
    // and the corner stays because the offset is not subtracted a second time.
    tile.setSize(Vector2(150.0f, 125.0f));
    EXPECT_EQ(banner.frame(), Rect(25.0f, 37.5f, 300.0f, 250.0f)) << "the advertisement's size, in place";
    EXPECT_FALSE(banner.isHidden());
}

}  // namespace
