/*
 * Drives one banner from creation to display and listens to its events as its delegate. createAd
 * must come first, because it obtains the banner that showAd and hideAd act on. The delegate
 * callbacks work on the banner passed to them, not on mBanner.
 */
#include "OfferWallAd.h"

#include "AdBannerView.h"
#include "AdClientFactory.h"
#include "Utilities/Logger.h"

using Quendal::Logger;

namespace Tovik {

namespace {

// The banner's top-left corner sits at its frame's origin.
const int kAnchorTopLeft = 2;

}  // namespace

OfferWallAd::OfferWallAd(const std::string& publisherId, const std::string& zoneId, const Quendal::Vector2& size,
                         const Quendal::Vector2& position)
    : mPublisherId(publisherId), mZoneId(zoneId), mSize(size), mPosition(position) {}

// Defined here because the header only forward-declares AdBannerView, and unique_ptr needs the
// full type to delete it.
OfferWallAd::~OfferWallAd() = default;

void OfferWallAd::createAd(AdClientFactory& factory, TovikGameViewController* controller,
                           const std::string& targetParam) {
    mController = controller;
    mBanner = factory.makeBanner(mPublisherId, mZoneId, this);
    // Without a banner from the factory, banner() stays null and showAd and hideAd do nothing.
    if (!mBanner) return;
    mBanner->setFrame(Quendal::Rect(mPosition, mSize));
    mBanner->setAnchor(kAnchorTopLeft);
    mBanner->setTargetingParameters(targetParam);
    mBanner->setHidden(true);
    // Caching comes last, so the request starts with frame, anchor and targeting already set.
    mBanner->cacheAd();
}

void OfferWallAd::showAd() {
    if (!mBanner) return;
    mBanner->setHidden(false);
    mBanner->showAd();
}

void OfferWallAd::hideAd() {
    if (mBanner) mBanner->setHidden(true);
}

void OfferWallAd::bannerShown(AdBannerView* banner) {
    if (banner != nullptr) banner->pauseAd();
}

void OfferWallAd::bannerWillTakeOverFullScreen(AdBannerView* banner) {
    if (banner != nullptr) banner->pauseAd();
}

void OfferWallAd::bannerWillDismissFullScreen(AdBannerView* banner) {
    if (banner != nullptr) banner->unpauseAd();
}

void OfferWallAd::bannerFailed(AdBannerView*, const std::string& error) {
    Logger::printf("Ads", Logger::SEV_WARN, "Failed to load banner: %s\n", error.c_str());
}

}  // namespace Tovik
