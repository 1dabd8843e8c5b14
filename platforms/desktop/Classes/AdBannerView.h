#pragma once

#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <string>

namespace Tovik {

// A banner advertisement of the ad-mediation client. Its place on screen
// (frame, anchor, hidden) is the view's and the same for every client, so it
// is kept here; what it holds and how it loads is the client's.
class AdBannerView {
public:
    virtual ~AdBannerView() = default;

    virtual void cacheAd() = 0;
    virtual void showAd() = 0;
    virtual void pauseAd() = 0;
    virtual void unpauseAd() = 0;
    virtual void hideAd() = 0;
    // The size of the advertisement held, zero when none is.
    virtual Quendal::Vector2 adSize() const = 0;

    void setFrame(const Quendal::Rect& frame) { mFrame = frame; }
    const Quendal::Rect& frame() const { return mFrame; }
    void setAnchor(int anchor) { mAnchor = anchor; }
    int anchor() const { return mAnchor; }
    void setHidden(bool hidden) { mHidden = hidden; }
    bool isHidden() const { return mHidden; }
    // What the banner's requests carry for targeting.
    void setTargetingParameters(const std::string& parameters) { mTargeting = parameters; }
    const std::string& targetingParameters() const { return mTargeting; }
    // The scale drawn over the frame, (1, 1) for none.
    void setTransform(const Quendal::Vector2& scale) { mTransform = scale; }
    const Quendal::Vector2& transform() const { return mTransform; }
    // Whether it sits in a parent view, and follows that view's size.
    void setInParentView(bool inParent) { mInParent = inParent; }
    bool isInParentView() const { return mInParent; }
    void setResizable(bool resizable) { mResizable = resizable; }
    bool isResizable() const { return mResizable; }

private:
    Quendal::Rect mFrame;
    int mAnchor = 0;
    bool mHidden = false;
    std::string mTargeting;
    Quendal::Vector2 mTransform{1.0f, 1.0f};
    bool mInParent = false;
    bool mResizable = false;
};

}  // namespace Tovik
