#pragma once

#include "Math/Vector2.h"

#include <string>

namespace Tovik {

class TovikGameViewController;

// What the ad-mediation client asks of the one who shows its advertisements
// (the view controller), and what it tells it. Every question has the answer
// the game gives when it has nothing to say, so a delegate answers only what
// it cares about.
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

    // An interstitial's and a banner's.
    virtual void willTakeOverFullScreen() {}
    virtual void willDismissFullScreen() {}
    virtual void didCache() {}
    // A banner's only.
    virtual void bannerFailed() {}
    virtual void bannerShown() {}
    virtual void bannerHidden() {}
    virtual void bannerClicked() {}
};

}  // namespace Tovik
