/*
 * Answers cache and show requests by recording them in mCalls, and logs the zone when a cache is
 * requested; neither touches the state or the delegate.
 */
#include "LocalAdInterstitial.h"

#include "System/RecentHistory.h"
#include "Utilities/Logger.h"

namespace Tovik {

// The automaticCaching flag is only stored: construction does not call cacheAd.
LocalAdInterstitial::LocalAdInterstitial(const std::string& publisherId, const std::string& zone,
                                         AdMediationDelegate* delegate, bool automaticCaching)
    : mPublisherId(publisherId), mZone(zone), mDelegate(delegate), mAutomaticCaching(automaticCaching) {}

void LocalAdInterstitial::cacheAd() {
    keepRecent(mCalls, std::string("cacheAd"));
    Quendal::Logger::printf("Ads", Quendal::Logger::SEV_DEBUG, "no advertisement for zone %s\n", mZone.c_str());
}

void LocalAdInterstitial::showAd() {
    keepRecent(mCalls, std::string("showAd"));
}

}  // namespace Tovik
