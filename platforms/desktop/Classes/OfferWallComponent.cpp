#include "OfferWallComponent.h"

#include "OfferWallAd.h"

namespace Tovik {

OfferWallComponent::OfferWallComponent(const Quendal::Rect& frame) : mFrame(frame), mContentSize(frame.Size) {}

OfferWallComponent::~OfferWallComponent() = default;

void OfferWallComponent::initialize() {
    if (mIsInitialize) return;
    mIsInitialize = true;
    mScrollEnabled = true;
    mHidden = true;
    mAds.clear();
    setDefaultMask();
}

void OfferWallComponent::setDefaultMask() {
    setMask({0.0f, 0.2f, 0.7f, 1.0f});
}

void OfferWallComponent::setMask(const std::array<float, 4>& stops) {
    mMaskStops = stops;
    mHasMask = true;
}

void OfferWallComponent::addBanner(std::unique_ptr<OfferWallAd> ad, AdClientFactory& factory,
                                   TovikGameViewController* controller, const std::string& target) {
    if (!ad) return;
    mAds.push_back(std::move(ad));
    mAds.back()->createAd(factory, controller, target);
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
