#pragma once

#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <array>

namespace Tovik {

// Where the offer wall sits in a view of W x H points: a column of seven
// banners (500 x 380 on a tablet, 220 x 165 otherwise) scrolling in a panel of
// at most 96 % of the view's height, left of centre, faded at its top and
// bottom edges by a mask. There are no views on the desktop, so the numbers
// are all there is of the layout; the offer wall keeps them.
struct OfferWallLayout {
    static constexpr int kBannerCount = 7;
    static constexpr float kContentTop = 40.0f;

    Quendal::Rect wall;
    // The mask's alpha is 0, 1, 1, 0 at these locations down the wall.
    std::array<float, 4> maskStops{};
    Quendal::Vector2 contentSize;
    std::array<Quendal::Rect, kBannerCount> banners{};

    static OfferWallLayout compute(float viewWidth, float viewHeight, bool isPad);
};

}  // namespace Tovik
