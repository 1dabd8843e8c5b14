/*
 * Keeps the offer wall's ads, scroll position and edge mask as plain state. addBanner takes
 * ownership of an ad and lists its banner in the scroll view, and showAds and hideAds then pass
 * the command on to each ad. Scrolling works only after initialize has enabled it.
 */
#include "OfferWallComponent.h"

#include "OfferWallAd.h"

#include <algorithm>

namespace Tovik {

OfferWallComponent::OfferWallComponent(const Quendal::Rect& frame) : mFrame(frame) {
    mScrollView.frame = Quendal::Rect(0.0f, 0.0f, frame.Size.X, frame.Size.Y);
    mScrollView.contentSize = frame.Size;
}

OfferWallComponent::~OfferWallComponent() {
    // The ads go first: the scroll view lists their banners.
    mAds.clear();
    mScrollView.banners.clear();
}

void OfferWallComponent::initialize() {
    if (mIsInitialize) return;
    mIsInitialize = true;
    mScrollView.scrollEnabled = true;
    mScrollView.showsVerticalScrollIndicator = false;
    mHidden = true;
    mAds.clear();
    mScrollView.banners.clear();
    setDefaultMask();
}

void OfferWallComponent::setDefaultMask() {
    setMask({0.0f, 0.2f, 0.7f, 1.0f});
}

void OfferWallComponent::setMask(const std::array<float, 4>& stops) {
    // Starting from a fresh mask restores the default alphas, so only the locations vary.
    mMask = GradientMask();
    mMask.locations = stops;
    mMask.bounds = Quendal::Rect(0.0f, 0.0f, mFrame.Size.X, mFrame.Size.Y);
    mMask.anchorPoint = Quendal::Vector2(0.0f, 0.0f);
    mHasMask = true;
}

void OfferWallComponent::addBanner(std::unique_ptr<OfferWallAd> ad, AdClientFactory& factory,
                                   TovikGameViewController* controller, const std::string& target) {
    if (!ad) return;
    mAds.push_back(std::move(ad));
    // The ad passes its own address as delegate; it lives on the heap, so that address holds when
    // mAds grows.
    mAds.back()->createAd(factory, controller, target);
    if (const AdBannerView* banner = mAds.back()->banner()) mScrollView.banners.push_back(banner);
}

void OfferWallComponent::setContentSize(const Quendal::Vector2& size) {
    mScrollView.contentSize = size;
    // Scrolling to the current offset again pulls it back inside content that has become shorter.
    scrollTo(mScrollView.contentOffsetY);
}

void OfferWallComponent::scrollTo(float offsetY) {
    if (!mScrollView.scrollEnabled) return;
    // Content of 1195 in a frame of 700 gives 495, so a request for 600 stops at 495. Shorter
    // content gives 0, which also keeps clamp's bounds in order.
    const float furthest = std::max(0.0f, mScrollView.contentSize.Y - mScrollView.frame.Size.Y);
    mScrollView.contentOffsetY = std::clamp(offsetY, 0.0f, furthest);
}

void OfferWallComponent::showAds() {
    mInView = true;
    mHidden = false;
    for (const std::unique_ptr<OfferWallAd>& ad : mAds) ad->showAd();
}

void OfferWallComponent::hideAds() {
    mHidden = true;
    for (const std::unique_ptr<OfferWallAd>& ad : mAds) ad->hideAd();
}

}  // namespace Tovik
