/*
 * Builds the desktop's advertisement objects. Both methods pass their arguments on to a local
 * class and return it as its abstract base, so the caller owns the result while the delegate stays
 * a plain pointer that is not owned.
 */
#include "AdClientFactory.h"

#include "LocalAdBannerView.h"
#include "LocalAdInterstitial.h"

namespace Tovik {

std::unique_ptr<AdInterstitial> AdClientFactory::makeInterstitial(const std::string& publisherId,
                                                                  const std::string& zone, AdMediationDelegate* delegate,
                                                                  bool automaticCaching) {
    return std::make_unique<LocalAdInterstitial>(publisherId, zone, delegate, automaticCaching);
}

std::unique_ptr<AdBannerView> AdClientFactory::makeBanner(const std::string& publisherId, const std::string& zone,
                                                          AdMediationDelegate* delegate) {
    return std::make_unique<LocalAdBannerView>(publisherId, zone, delegate);
}

}  // namespace Tovik
