/*
 * Runs one banner as a tile that can be placed, scaled, shown and hidden. The manager passes
 * itself to the factory as the banner's delegate, so requests go out through the banner and
 * results come back through the banner callbacks, which update mHasAd and inform mDelegate.
 * Position and target size are remembered here, because the scale can only be worked out once the
 * banner reports an advertisement's size. A factory may return no banner, and the methods then
 * keep their state but draw nothing.
 */
#include "BurstlyTileManager.h"

#include "AdBannerView.h"
#include "AdClientFactory.h"
#include "Utilities/Logger.h"

using Quendal::Logger;
using Quendal::Rect;
using Quendal::Vector2;

namespace Tovik {

namespace {

const char* const kBurstlyTileManagerTag = "Ads";
// The banner's centre sits at its frame's position.
const int kAnchorCentre = 6;

}  // namespace

BurstlyTileManager::BurstlyTileManager(AdClientFactory& factory, const std::string& publisherId,
                                       const std::string& zone, TovikGameViewController* rootViewController)
    : mPublisherId(publisherId), mZoneId(zone), mRootViewController(rootViewController) {
    mBanner = factory.makeBanner(publisherId, zone, this);
    if (!mBanner) return;
    mBanner->setFrame(Rect(0.0f, 0.0f, 200.0f, 200.0f));
    mBanner->setAnchor(kAnchorCentre);
    mBanner->setResizable(true);
}

BurstlyTileManager::~BurstlyTileManager() = default;

// Requests an advertisement only while none is held; bannerFailed clears mHasAd, so the next check
// asks again.
void BurstlyTileManager::checkForAd() {
    if (mBanner && !mHasAd) mBanner->cacheAd();
}

void BurstlyTileManager::showAd() {
    // Recorded even without a banner, since bannerShown reads it to decide whether to unhide.
    mShouldShowAd = true;
    if (!mBanner) return;
    mBanner->unpauseAd();
    mBanner->setInParentView(true);
    mBanner->setHidden(false);
}

void BurstlyTileManager::hideAd() {
    mShouldShowAd = false;
    if (!mBanner) return;
    mBanner->pauseAd();
    mBanner->setHidden(true);
    mBanner->setInParentView(false);
}

void BurstlyTileManager::setCenter(const Vector2& position) {
    mAdPosition = position;
    if (!mBanner) return;
    const Vector2 size = mBanner->frame().Size;
    // The halves of size cancel out, leaving the frame's upper left at position - mOffset. With
    // size (200, 200), position (400, 300) and offset (75, 62.5), the centre is (425, 337.5) and
    // the upper left (325, 237.5).
    const Vector2 centre(size.X / 2.0f + position.X - mOffset.X, size.Y / 2.0f + position.Y - mOffset.Y);
    mBanner->setFrame(Rect(centre - size / 2.0f, size));
}

void BurstlyTileManager::setSize(const Vector2& size) {
    mTargetSize = size;
    // Runs before the frame is resized below, which keeps the upper left that setCenter may just
    // have moved.
    updateTransform();
    // Without an advertisement the banner keeps its bounds rather than shrinking to nothing.
    const Vector2 ad = mBanner ? mBanner->adSize() : Vector2();
    if (ad.X > 0.0f && ad.Y > 0.0f) mBanner->setFrame(Rect(mBanner->frame().UpperLeft, ad));
}

void BurstlyTileManager::updateTransform() {
    if (!mBanner) return;
    const Vector2 ad = mBanner->adSize();
    // Without an advertisement there is nothing to scale (and no size to divide by).
    if (ad.X <= 0.0f || ad.Y <= 0.0f) return;
    // Each axis scales on its own, so proportions may change: a 300 by 250 advertisement in a 150
    // by 100 target gives (0.5, 0.4).
    const Vector2 scale(mTargetSize.X / ad.X, mTargetSize.Y / ad.Y);
    if (scale == mBanner->transform()) return;
    mBanner->setTransform(scale);
    mOffset = mTargetSize / 2.0f;
    // The offset has just changed, so the frame is placed again from the remembered position.
    setCenter(mAdPosition);
}

void BurstlyTileManager::recurseViewResizable(AdBannerView& view) {
    // A banner's subviews are the ad client's own; the banner stands for them.
    view.setResizable(true);
}

void BurstlyTileManager::bannerShown(AdBannerView*) {
    Logger::printf(kBurstlyTileManagerTag, Logger::SEV_DEBUG, "tile %s shown\n", mZoneId.c_str());
    mHasAd = true;
    if (mDelegate != nullptr) mDelegate->notifyTileHasAd(*this);
    if (mShouldShowAd && mBanner) mBanner->setHidden(false);
    // A setSize made before any advertisement arrived left the scale alone; its stored target is
    // applied now.
    updateTransform();
}

void BurstlyTileManager::bannerCached(AdBannerView*) {
    mHasAd = true;
    if (mDelegate != nullptr) mDelegate->notifyTileHasAd(*this);
}

void BurstlyTileManager::bannerClicked(AdBannerView*) {
    if (mDelegate != nullptr) mDelegate->notifyTileClicked(*this);
}

void BurstlyTileManager::bannerWillDismissFullScreen(AdBannerView*) {
    if (mDelegate != nullptr) mDelegate->notifyFullscreenFinishedAd(*this);
}

void BurstlyTileManager::bannerFailed(AdBannerView*, const std::string& error) {
    Logger::printf(kBurstlyTileManagerTag, Logger::SEV_WARN, "tile %s failed: %s\n", mZoneId.c_str(), error.c_str());
    mHasAd = false;
}

}  // namespace Tovik
