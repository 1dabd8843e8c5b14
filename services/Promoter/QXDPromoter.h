#pragma once

#include "Platform/PList.h"
#include "Promoter/QXDPromoterDelegate.h"

#include <memory>
#include <string>

namespace Tovik {

class PromoSurface;
class QXDBackendConnection;
class QXDBackendResponse;
class QXDSponsor;

// The maker's cross-promotion client: asks the ad endpoint for an
// interstitial of a type (0: a sponsor image), hands a page to its delegate
// or keeps a sponsor image in the caches folder, and can lay that image over
// a surface for some seconds. The game makes none; the application delegate
// answers its callbacks. Main thread only.
class QXDPromoter {
public:
    // On the settings' endpoint (endpoint empty) or the one given. The
    // backend connection it makes does not take the shared place from the
    // analytics client's.
    QXDPromoter(const std::string& appKey, const std::string& secret, const std::string& endpoint = std::string());
    ~QXDPromoter();
    QXDPromoter(const QXDPromoter&) = delete;
    QXDPromoter& operator=(const QXDPromoter&) = delete;

    void setDelegate(QXDPromoterDelegate* delegate) { mDelegate = delegate; }
    QXDPromoterDelegate* delegate() const { return mDelegate; }

    // Nothing but a log line while the network is down.
    void requestInterstitial(unsigned type);
    // The reply of a request of that type.
    void interstitialResponse(const std::shared_ptr<QXDBackendResponse>& response, unsigned type);
    void presentSponsorInView(PromoSurface& surface, double seconds);
    std::string sponsorImage() const;
    void removeSponsor();
    bool requestSucceededWithNoData() const { return mRequestSucceededWithNoData; }

    const std::shared_ptr<QXDBackendConnection>& connection() const { return mConnection; }
    QXDSponsor& sponsor() { return *mSponsor; }
    std::string errorDomain() const;

    // The page an image interstitial is wrapped in; the address is written
    // as HTML text, so it can end its attribute nowhere.
    static std::string imagePage(const std::string& imageURL);

private:
    void fail_internal(long code, const std::string& description);
    void processSponsor_internal(const PList& sponsor);

    QXDPromoterDelegate* mDelegate = nullptr;
    bool mRequestSucceededWithNoData = false;
    std::shared_ptr<QXDBackendConnection> mConnection;
    std::unique_ptr<QXDSponsor> mSponsor;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    int mSponsorTimer = 0;
};

}  // namespace Tovik
