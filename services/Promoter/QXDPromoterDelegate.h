#pragma once

#include <string>

namespace Tovik {

class PromoSurface;

// What the promoter tells its owner, on the main thread. Every operation is
// optional; the page is handed to interstitialRequestOfTypeSucceeded when the
// delegate says it answers it, else to interstitialRequestSucceeded.
class QXDPromoterDelegate {
public:
    struct Error {
        std::string domain;  // "<prefix>.QXDPromoter.ErrorDomain"
        long code = 0;
        std::string description;
        std::string url;     // the endpoint
    };

    virtual ~QXDPromoterDelegate() = default;
    virtual bool respondsToRequestOfTypeSucceeded() const { return false; }
    virtual void interstitialRequestOfTypeSucceeded(unsigned, const std::string&) {}
    virtual void interstitialRequestSucceeded(const std::string&) {}
    virtual void interstitialRequestSuceededNoData() {}
    virtual void interstitialRequestDidFailWithError(const Error&) {}
    virtual void sponsorWillBeRemovedFromView(PromoSurface&) {}
    virtual void sponsorComplete(bool) {}
};

}  // namespace Tovik
