#pragma once

#include "Math/Vector2.h"

namespace Tovik {

// A banner advertisement of the ad-mediation client, placed in the shell's
// ad container.
class AdBannerView {
public:
    virtual ~AdBannerView() = default;

    virtual void cacheAd() = 0;
    virtual void showAd() = 0;
    virtual void pauseAd() = 0;
    virtual void hideAd() = 0;
    // The size of the advertisement held, zero when none is.
    virtual Quendal::Vector2 adSize() const = 0;
};

}  // namespace Tovik
