/*
 * Stands in for a real banner by turning the five ad commands into entries in a history of calls.
 * Each command passes its own name to keepRecent, and calls() exposes the result in mCalls. The
 * delegate is stored and handed back, but no method here calls it.
 */
#pragma once

#include "AdBannerView.h"
#include "System/RecentHistory.h"

#include <string>
#include <vector>

namespace Tovik {

class AdMediationDelegate;

// The desktop's banner: never holds an advertisement, records its latest 256 calls.
class LocalAdBannerView : public AdBannerView {
public:
    LocalAdBannerView(const std::string& publisherId, const std::string& zone, AdMediationDelegate* delegate)
        : mPublisherId(publisherId), mZone(zone), mDelegate(delegate) {}

    void cacheAd() override { keepRecent(mCalls, std::string("cacheAd")); }
    void showAd() override { keepRecent(mCalls, std::string("showAd")); }
    void pauseAd() override { keepRecent(mCalls, std::string("pauseAd")); }
    void unpauseAd() override { keepRecent(mCalls, std::string("unpauseAd")); }
    void hideAd() override { keepRecent(mCalls, std::string("hideAd")); }
    // The size query is not a command, so it leaves no entry in the history.
    Quendal::Vector2 adSize() const override { return Quendal::Vector2(); }

    const std::string& publisherId() const { return mPublisherId; }
    const std::string& zoneId() const { return mZone; }
    AdMediationDelegate* delegate() const { return mDelegate; }
    const std::vector<std::string>& calls() const { return mCalls; }

private:
    std::string mPublisherId;
    std::string mZone;
    // Held as a plain pointer and not deleted here, so its owner must keep it alive while
    // delegate() is used.
    AdMediationDelegate* mDelegate;
    std::vector<std::string> mCalls;
};

}  // namespace Tovik
