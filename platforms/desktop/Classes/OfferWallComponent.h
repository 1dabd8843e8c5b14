#pragma once

#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Tovik {

class AdBannerView;
class AdClientFactory;
class OfferWallAd;
class TovikGameViewController;

// The offer wall: a panel of the view holding a scrolling column of banners,
// faded in and out at its edges by a mask. Hidden until shown; showing it
// shows every banner, hiding it hides them all. There are no views on the
// desktop: the panel, its scroll view and its mask are kept as what would be
// drawn, and the banners are the ad client's, which has nothing to show.
class OfferWallComponent {
public:
    // The scroll view filling the component: the banners' column is its
    // content, which scrolls vertically without an indicator.
    struct ScrollView {
        Quendal::Rect frame;
        Quendal::Vector2 contentSize;
        float contentOffsetY = 0.0f;
        bool scrollEnabled = false;
        bool showsVerticalScrollIndicator = true;
        std::vector<const AdBannerView*> banners;  // owned by their ads
    };
    // A gradient of white over the component, its alpha given at each
    // location down it, anchored at its top left.
    struct GradientMask {
        std::array<float, 4> alphas{0.0f, 1.0f, 1.0f, 0.0f};
        std::array<float, 4> locations{};
        Quendal::Rect bounds;
        Quendal::Vector2 anchorPoint;
    };

    explicit OfferWallComponent(const Quendal::Rect& frame);
    ~OfferWallComponent();
    OfferWallComponent(const OfferWallComponent&) = delete;
    OfferWallComponent& operator=(const OfferWallComponent&) = delete;

    // Once: scrolling, hidden, no ads, the default mask.
    void initialize();
    // Alpha 0, 1, 1, 0 at 0, 0.2, 0.7 and 1 down the component.
    void setDefaultMask();
    // Replaces the mask: a white gradient at these locations over the component.
    void setMask(const std::array<float, 4>& stops);
    void clearMask() { mHasMask = false; }

    // Takes the ad, and has it make its banner in the scrolling content.
    void addBanner(std::unique_ptr<OfferWallAd> ad, AdClientFactory& factory, TovikGameViewController* controller,
                   const std::string& target);
    // Onto the view (once) and visible, every banner shown in the scroll view.
    void showAds();
    void hideAds();
    void addToView() { mInView = true; }
    void removeFromSuperview() { mInView = false; }

    void setContentSize(const Quendal::Vector2& size);
    // Scrolls the column to offsetY, kept within the content; nothing while scrolling is off.
    void scrollTo(float offsetY);

    const Quendal::Rect& frame() const { return mFrame; }
    bool isHidden() const { return mHidden; }
    bool isInView() const { return mInView; }
    bool isInitialized() const { return mIsInitialize; }
    bool hasMask() const { return mHasMask; }
    const std::array<float, 4>& maskStops() const { return mMask.locations; }
    const GradientMask& mask() const { return mMask; }
    const ScrollView& scrollView() const { return mScrollView; }
    const Quendal::Vector2& contentSize() const { return mScrollView.contentSize; }
    const std::vector<std::unique_ptr<OfferWallAd>>& ads() const { return mAds; }

private:
    Quendal::Rect mFrame;
    ScrollView mScrollView;
    bool mHidden = false;
    bool mInView = false;
    bool mIsInitialize = false;
    bool mHasMask = false;
    GradientMask mMask;
    std::vector<std::unique_ptr<OfferWallAd>> mAds;
};

}  // namespace Tovik
