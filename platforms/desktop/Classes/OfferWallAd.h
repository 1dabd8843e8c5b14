#pragma once

#include "AdMediationDelegate.h"
#include "Math/Vector2.h"

#include <memory>
#include <string>

namespace Tovik {

class AdBannerView;
class AdClientFactory;
class OfferWallComponent;

// One banner of the offer wall: its zone, size and place in the wall's
// scrolling content, and the ad-mediation client's banner view that fills it.
// It is the banner's delegate: the banner's refresh stops while it is shown
// or covers the screen, and goes on once the screen is given back.
class OfferWallAd : public AdMediationDelegate {
public:
    OfferWallAd(const std::string& publisherId, const std::string& zoneId, const Quendal::Vector2& size,
                const Quendal::Vector2& position);
    ~OfferWallAd() override;

    // Makes the banner (hidden, at its place, carrying the targeting) and asks it to cache.
    void createAd(AdClientFactory& factory, TovikGameViewController* controller, const std::string& targetParam);
    void showAd();
    void hideAd();

    void bannerShown(AdBannerView*) override;
    void bannerWillTakeOverFullScreen(AdBannerView*) override;
    void bannerWillDismissFullScreen(AdBannerView*) override;
    void bannerFailed(AdBannerView*, const std::string& error) override;
    TovikGameViewController* viewControllerForModalPresentation() override { return mController; }

    AdBannerView* banner() const { return mBanner.get(); }
    const std::string& zoneId() const { return mZoneId; }
    const Quendal::Vector2& size() const { return mSize; }
    const Quendal::Vector2& position() const { return mPosition; }

private:
    std::string mPublisherId;
    std::string mZoneId;
    Quendal::Vector2 mSize;
    Quendal::Vector2 mPosition;
    TovikGameViewController* mController = nullptr;
    std::unique_ptr<AdBannerView> mBanner;
};

}  // namespace Tovik
