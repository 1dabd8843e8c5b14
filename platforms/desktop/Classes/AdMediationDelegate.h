#pragma once

#include "Math/Vector2.h"

#include <string>

namespace Tovik {

class AdBannerView;
class AdInterstitial;
class TovikGameViewController;

// What the ad-mediation client asks of the one who shows its advertisements
// (the view controller, an offer-wall banner), and what it tells it. Every
// question has the answer the game gives when it has nothing to say, so a
// delegate answers only what it cares about. Callbacks name their sender: one
// delegate hears several advertisement objects.
class AdMediationDelegate {
public:
    virtual ~AdMediationDelegate() = default;

    virtual std::string publisherId() { return std::string(); }
    virtual std::string targetingText() { return std::string(); }
    virtual std::string zone() { return std::string(); }
    virtual float defaultLifetime() { return 15.0f; }
    virtual bool firstRequestFromCache() { return true; }
    virtual int orientation() { return 1; }  // portrait
    virtual Quendal::Vector2 anchorPoint() { return Quendal::Vector2(); }
    virtual TovikGameViewController* viewControllerForModalPresentation() { return nullptr; }

    // An interstitial's.
    virtual void interstitialWillTakeOverFullScreen(AdInterstitial*) {}
    virtual void interstitialWillDismissFullScreen(AdInterstitial*) {}
    virtual void interstitialDidCache(AdInterstitial*) {}
    // A banner's.
    virtual void bannerWillTakeOverFullScreen(AdBannerView*) {}
    virtual void bannerWillDismissFullScreen(AdBannerView*) {}
    virtual void bannerFailed(AdBannerView*, const std::string& /*error*/) {}
    virtual void bannerShown(AdBannerView*) {}
    virtual void bannerHidden(AdBannerView*) {}
    virtual void bannerCached(AdBannerView*) {}
    virtual void bannerClicked(AdBannerView*) {}
};

}  // namespace Tovik
