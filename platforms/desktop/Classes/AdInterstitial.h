#pragma once

#include <string>

namespace Tovik {

// A full-screen advertisement of the ad-mediation client for one zone.
// state() reads kStateLoaded once cacheAd has loaded one; showAd shows a
// loaded one over the whole screen.
class AdInterstitial {
public:
    static constexpr int kStateLoaded = 2;

    virtual ~AdInterstitial() = default;

    virtual void cacheAd() = 0;
    virtual void showAd() = 0;
    virtual int state() const = 0;
    virtual const std::string& zoneId() const = 0;
    virtual void setZoneId(const std::string& zone) = 0;
    // What the next request carries for targeting (the delegate's text).
    virtual void setTargetingParameters(const std::string& parameters) = 0;
    virtual const std::string& targetingParameters() const = 0;
};

}  // namespace Tovik
