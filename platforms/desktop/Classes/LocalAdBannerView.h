#pragma once

#include "AdBannerView.h"

#include <string>
#include <vector>

namespace Tovik {

class AdMediationDelegate;

// The desktop's banner: never holds an advertisement, records every call.
class LocalAdBannerView : public AdBannerView {
public:
    LocalAdBannerView(const std::string& publisherId, const std::string& zone, AdMediationDelegate* delegate)
        : mPublisherId(publisherId), mZone(zone), mDelegate(delegate) {}

    void cacheAd() override { mCalls.push_back("cacheAd"); }
    void showAd() override { mCalls.push_back("showAd"); }
    void pauseAd() override { mCalls.push_back("pauseAd"); }
    void hideAd() override { mCalls.push_back("hideAd"); }
    Quendal::Vector2 adSize() const override { return Quendal::Vector2(); }

    const std::vector<std::string>& calls() const { return mCalls; }

private:
    std::string mPublisherId;
    std::string mZone;
    AdMediationDelegate* mDelegate;
    std::vector<std::string> mCalls;
};

}  // namespace Tovik
