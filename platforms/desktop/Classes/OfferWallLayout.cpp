#include "OfferWallLayout.h"

#include <algorithm>

namespace Tovik {

OfferWallLayout OfferWallLayout::compute(float viewWidth, float viewHeight, bool isPad) {
    // In double: the wall's edges are fractions of the view, and the tablet's
    // 0.86 would drift by a few thousandths in single precision.
    const double W = viewWidth, H = viewHeight;
    const double h = isPad ? 380.0 : 165.0;
    const double w = isPad ? 500.0 : 220.0;
    const double contentHeight = kBannerCount * h + kContentTop;
    const double wallWidth = std::min((isPad ? 0.86 : 0.8) * W, w);
    const double wallHeight = std::min(0.96 * H, contentHeight);
    OfferWallLayout layout;
    layout.wall = Quendal::Rect(float(0.425 * W - wallWidth / 2.0), float(H / 2.0 - wallHeight / 2.0), float(wallWidth),
                                float(wallHeight));
    layout.maskStops = {0.0f, 0.05f, 0.95f, 1.0f};
    layout.contentSize = Quendal::Vector2(float(w), float(contentHeight));
    for (int i = 0; i < kBannerCount; ++i) {
        layout.banners[size_t(i)] = Quendal::Rect(0.0f, float(kContentTop + i * h), float(w), float(h));
    }
    return layout;
}

}  // namespace Tovik
