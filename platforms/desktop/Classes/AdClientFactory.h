#pragma once

#include <memory>
#include <string>

namespace Tovik {

class AdBannerView;
class AdInterstitial;
class AdMediationDelegate;

// Where the shell's advertisement objects come from. This one makes the
// desktop's local client, which never has an advertisement to give; a test
// hands the view controller one of its own that caches, takes over the screen
// and gives it back when told.
class AdClientFactory {
public:
    virtual ~AdClientFactory() = default;

    virtual std::unique_ptr<AdInterstitial> makeInterstitial(const std::string& publisherId, const std::string& zone,
                                                             AdMediationDelegate* delegate, bool automaticCaching);
    virtual std::unique_ptr<AdBannerView> makeBanner(const std::string& publisherId, const std::string& zone,
                                                     AdMediationDelegate* delegate);
};

}  // namespace Tovik
