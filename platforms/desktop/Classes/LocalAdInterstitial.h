#pragma once

#include "AdInterstitial.h"

#include <string>
#include <vector>

namespace Tovik {

class AdMediationDelegate;

// The desktop's ad-mediation client: it has no advertisements to give, so
// cacheAd never loads one, state stays below loaded and showAd shows
// nothing. Every call is recorded, for whoever wants to see what was asked.
class LocalAdInterstitial : public AdInterstitial {
public:
    LocalAdInterstitial(const std::string& publisherId, const std::string& zone, AdMediationDelegate* delegate,
                        bool automaticCaching);

    void cacheAd() override;
    void showAd() override;
    int state() const override { return mState; }
    const std::string& zoneId() const override { return mZone; }
    void setZoneId(const std::string& zone) override { mZone = zone; }

    void setTargetingParameters(const std::string& parameters) override { mTargeting = parameters; }
    const std::string& targetingParameters() const override { return mTargeting; }

    const std::string& publisherId() const { return mPublisherId; }
    AdMediationDelegate* delegate() const { return mDelegate; }
    bool automaticCaching() const { return mAutomaticCaching; }
    // "cacheAd" and "showAd" in the order they were called, the latest 256.
    const std::vector<std::string>& calls() const { return mCalls; }

private:
    std::string mPublisherId;
    std::string mZone;
    std::string mTargeting;
    AdMediationDelegate* mDelegate;
    bool mAutomaticCaching;
    int mState = 0;
    std::vector<std::string> mCalls;
};

}  // namespace Tovik
