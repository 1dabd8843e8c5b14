#pragma once

#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Tovik {

class AdClientFactory;
class OfferWallAd;
class TovikGameViewController;

// The offer wall: a panel of the view holding a scrolling column of banners,
// faded in and out at its edges by a mask. Hidden until shown; showing it
// shows every banner, hiding it hides them all.
class OfferWallComponent {
public:
    explicit OfferWallComponent(const Quendal::Rect& frame);
    ~OfferWallComponent();
    OfferWallComponent(const OfferWallComponent&) = delete;
    OfferWallComponent& operator=(const OfferWallComponent&) = delete;

    // Once: scrolling, hidden, no ads, the default mask.
    void initialize();
    // Alpha 0, 1, 1, 0 at 0, 0.2, 0.7 and 1 down the component.
    void setDefaultMask();
    void setMask(const std::array<float, 4>& stops);
    void clearMask() { mHasMask = false; }

    // Takes the ad, and has it make its banner in the scrolling content.
    void addBanner(std::unique_ptr<OfferWallAd> ad, AdClientFactory& factory, TovikGameViewController* controller,
                   const std::string& target);
    // Onto the view (once) and visible, every banner shown.
    void showAds();
    void hideAds();

    void setContentSize(const Quendal::Vector2& size) { mContentSize = size; }

    const Quendal::Rect& frame() const { return mFrame; }
    bool isHidden() const { return mHidden; }
    bool isInView() const { return mInView; }
    bool isInitialized() const { return mIsInitialize; }
    bool hasMask() const { return mHasMask; }
    const std::array<float, 4>& maskStops() const { return mMaskStops; }
    const Quendal::Vector2& contentSize() const { return mContentSize; }
    const std::vector<std::unique_ptr<OfferWallAd>>& ads() const { return mAds; }

private:
    Quendal::Rect mFrame;
    Quendal::Vector2 mContentSize;
    bool mHidden = false;
    bool mInView = false;
    bool mScrollEnabled = false;
    bool mIsInitialize = false;
    bool mHasMask = false;
    std::array<float, 4> mMaskStops{};
    std::vector<std::unique_ptr<OfferWallAd>> mAds;
};

}  // namespace Tovik
