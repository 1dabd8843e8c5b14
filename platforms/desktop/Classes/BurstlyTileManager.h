#pragma once

#include "AdMediationDelegate.h"
#include "Math/Vector2.h"

#include <memory>
#include <string>

namespace Tovik {

class AdBannerView;
class AdClientFactory;
class BurstlyTileManager;

// What a tile tells its owner; every call is optional.
class BurstlyTileManagerDelegateProtocol {
public:
    virtual ~BurstlyTileManagerDelegateProtocol() = default;
    virtual void notifyTileHasAd(BurstlyTileManager&) {}
    virtual void notifyTileClicked(BurstlyTileManager&) {}
    virtual void notifyFullscreenFinishedAd(BurstlyTileManager&) {}
};

// One banner tile of the ad client, scaled to a target size and placed by
// its centre in a parent view. Nothing in the game makes one; it is kept so
// that a screen could show a tile. The banner's size is the advertisement's
// and the tile scales it to the target, so its centre is offset by half the
// target size.
class BurstlyTileManager : public AdMediationDelegate {
public:
    // initWithPublisher:zone:view:parentView: a 200 x 200 banner anchored at
    // its centre (anchor 6), resizable with its parent, no advertisement yet
    // and not to be shown; target size (1, 1).
    BurstlyTileManager(AdClientFactory& factory, const std::string& publisherId, const std::string& zone,
                       TovikGameViewController* rootViewController);
    ~BurstlyTileManager() override;
    BurstlyTileManager(const BurstlyTileManager&) = delete;
    BurstlyTileManager& operator=(const BurstlyTileManager&) = delete;

    void setDelegate(BurstlyTileManagerDelegateProtocol* delegate) { mDelegate = delegate; }

    // Asks the banner to cache an advertisement unless it holds one.
    void checkForAd();
    bool hasAd() const { return mHasAd; }
    bool shouldBeShowing() const { return mShouldShowAd; }
    void showAd();
    void hideAd();
    void setCenter(const Quendal::Vector2& position);
    void setSize(const Quendal::Vector2& size);
    void updateTransform();
    // Every direct subview follows its parent's size (the banner's).
    void recurseViewResizable(AdBannerView& view);

    AdBannerView* banner() const { return mBanner.get(); }
    const Quendal::Vector2& offset() const { return mOffset; }
    const Quendal::Vector2& adPosition() const { return mAdPosition; }
    const Quendal::Vector2& targetSize() const { return mTargetSize; }

    // The banner's.
    void bannerShown(AdBannerView*) override;
    void bannerCached(AdBannerView*) override;
    void bannerClicked(AdBannerView*) override;
    void bannerWillDismissFullScreen(AdBannerView*) override;
    void bannerFailed(AdBannerView*, const std::string& error) override;
    TovikGameViewController* viewControllerForModalPresentation() override { return mRootViewController; }

private:
    BurstlyTileManagerDelegateProtocol* mDelegate = nullptr;
    std::unique_ptr<AdBannerView> mBanner;
    std::string mPublisherId;
    std::string mZoneId;
    TovikGameViewController* mRootViewController = nullptr;
    bool mHasAd = false;
    bool mShouldShowAd = false;
    Quendal::Vector2 mOffset;
    Quendal::Vector2 mAdPosition;
    Quendal::Vector2 mTargetSize{1.0f, 1.0f};
};

}  // namespace Tovik
