// The list screens' frame (bars, posts, borders, shades, strips, tabs,
// arrows, badges) and the collectibles gallery's looks: locked tiles, bonus
// buttons, the special level, the minion name plate and a picture for every
// collectible, its small icon on a tile and its full view on a card.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

const float kGalleryPi = 3.14159265f;
// Shared as the border of the icon tiles, the locked tiles, the bonus buttons, the tabs and the
// special level, so a change here redraws them all; the full cards keep a brown border of their
// own.
const Rgba kGalleryInk{30, 30, 36, 255};

// The three colours have one type and so do the two closing floats, so swapped arguments still
// compile: the order is top, bottom, border, then corner radius, then border width.
Image gallerySlab(int w, int h, const Rgba& top, const Rgba& bottom, const Rgba& border, float radius, float borderWidth) {
    Image image(w, h);
    paintSlab(image, Slab{.top = top, .bottom = bottom, .border = border, .radius = radius, .borderWidth = borderWidth});
    return image;
}

// Straight stripes across, for a strip that tiles in both directions.
Image stripes(const Rgba& a, const Rgba& b) {
    Image image(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The phase follows x + y, so the bands run diagonally. One wave takes 32 pixels and
            // the image is 64 wide and high, so column 64 would have the phase of column 0 and the
            // tile joins itself on all four sides; a size that is not a multiple of 32 would show
            // a seam.
            const float t = 0.5f + 0.5f * std::sin(2.0f * kGalleryPi * float(x + y) / 32.0f);
            image.set(x, y, mix(a, b, t));
        }
    }
    return image;
}

// A filled shape of n corners (0: a disc, 2: a bar) centred in a w x h box.
void shape(Image& image, int corners, float radius, const Rgba& colour, float cx, float cy) {
    // Every pixel of the image is visited, so a shape reaching past the border is cut off there
    // and never written outside the buffer.
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float px = x + 0.5f - cx, py = y + 0.5f - cy;
            // A disc keeps this reach in every direction; the branches below shorten it by
            // direction for the other shapes.
            float reach = radius;
            if (corners > 2) {
                const float sector = 2.0f * kGalleryPi / corners;
                // Folds the direction into one sector, measured from the middle of an edge. The
                // quarter turn puts a corner straight up, and the two full turns keep the value
                // positive, since fmod would give a negative remainder for a negative angle. With
                // 4 corners, up gives 0 - 45 = -45 degrees, which is a corner.
                const float a = std::fmod(std::atan2(py, px) + kGalleryPi / 2 + 4 * kGalleryPi, sector) - sector / 2;
                // The distance to a straight edge: the edge's middle lies at radius * cos(sector /
                // 2) and the corners at the full radius. For a triangle that is half the radius at
                // a = 0, and 0.5 / 0.5 = 1 radius at 60 degrees. With three corners or more, a
                // stays within 60 degrees, so the divisor cannot reach zero.
                reach = radius * std::cos(sector / 2) / std::cos(a);
            } else if (corners == 2) {
                // The bar is the disc cut to a level band, so its ends are arcs while its long
                // edges are hard. On an icon the radius is 19.2 and the half height 6.72, which
                // fills 14 rows.
                reach = std::abs(py) < radius * 0.35f ? radius : 0.0f;
            }
            const float cover = std::clamp(reach - std::hypot(px, py) + 0.5f, 0.0f, 1.0f);
            if (cover <= 0.0f) continue;
            const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
            // The pixel is read back before it is mixed, so shapes stack in the order of the calls
            // and a soft edge blends with what was painted earlier.
            const Rgba under{float(image.rgba[i]), float(image.rgba[i + 1]), float(image.rgba[i + 2]),
                             float(image.rgba[i + 3])};
            image.set(x, y, mix(under, colour, cover));
        }
    }
}

// A triangle pointing up (or down) filling the box.
Image arrow(bool up) {
    Image image(40, 28);
    for (int y = 0; y < 28; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The width grows from the tip, sampled at the row's centre: for the up arrow, row 0
            // gives a half width of 0.36 and row 27 gives 19.6. The down arrow is the same picture
            // with its rows reversed.
            const float t = up ? (y + 0.5f) / 28.0f : 1.0f - (y + 0.5f) / 28.0f;
            const float half = 20.0f * t;
            const float cover = std::clamp(half - std::abs(x + 0.5f - 20.0f) + 0.5f, 0.0f, 1.0f);
            // Pixels outside the triangle are written too, as white with zero alpha, so the colour
            // is the same throughout and only the alpha draws the shape.
            image.set(x, y, Rgba{255, 255, 255, 255 * cover});
        }
    }
    return image;
}

// A collectible: its shape on a rounded tile (icon) or a larger card (full).
Image item(int corners, const Rgba& colour, bool full) {
    const int size = full ? 128 : 64;
    // The card has fixed cream colours, while the icon's tile is derived from the item's own
    // colour, lightened at the top and darkened at the bottom so that the shape stands out.
    Image image = full ? gallerySlab(size, size, {250, 244, 226, 255}, {220, 206, 180, 255}, {90, 70, 50, 255}, 10, 3)
                       : gallerySlab(size, size, mix(colour, {255, 255, 255, 255}, 0.6f), mix(colour, {0, 0, 0, 255}, 0.2f),
                              kGalleryInk, 8, 2);
    shape(image, corners, size * 0.3f, colour, size / 2.0f, size / 2.0f);
    // A pale highlight up and left of the centre. It must come after the main shape, which would
    // otherwise cover it.
    shape(image, 0, size * 0.08f, mix(colour, {255, 255, 255, 255}, 0.7f), size * 0.42f, size * 0.42f);
    return image;
}

// Has the same 64 x 64 size, corner radius and border as an item's icon, so the two can trade
// places without a shift in layout.
Image locked(const Rgba& tint) {
    Image image = gallerySlab(64, 64, mix(tint, {60, 60, 70, 255}, 0.6f), {40, 40, 48, 255}, kGalleryInk, 8, 2);
    shape(image, 0, 12.0f, {20, 20, 26, 255}, 32, 30);
    // With four corners this is a square standing on its tip, from row 36 to 52; it overlaps the
    // disc above, which ends at row 42, so the two join into one dark figure.
    shape(image, 4, 8.0f, {20, 20, 26, 255}, 32, 44);
    shape(image, 0, 4.0f, mix(tint, {255, 255, 255, 255}, 0.3f), 32, 30);
    return image;
}

Image bonus(const Rgba& top, const Rgba& bottom) {
    Image image = gallerySlab(90, 28, top, bottom, kGalleryInk, 8, 2);
    // The pentagon stays within 8 pixels of (14, 14), leaving the button clear from column 22
    // onwards.
    shape(image, 5, 8.0f, {255, 230, 90, 255}, 14, 14);
    return image;
}

}  // namespace

Image paintListPanel() { return gallerySlab(16, 16, {255, 255, 255, 255}, {235, 235, 235, 255}, {255, 255, 255, 255}, 0, 0); }
Image paintListBar() { return gallerySlab(64, 30, {40, 150, 150, 255}, {10, 90, 96, 255}, {8, 50, 54, 255}, 4, 2); }
Image paintListBarZorb() { return gallerySlab(64, 30, {150, 100, 190, 255}, {90, 50, 130, 255}, {50, 20, 80, 255}, 4, 2); }
Image paintListBorder() { return gallerySlab(8, 8, {230, 220, 170, 255}, {170, 150, 90, 255}, {90, 70, 30, 255}, 1, 1); }
Image paintListSeparator() { return gallerySlab(32, 4, {255, 255, 255, 200}, {200, 200, 200, 200}, {255, 255, 255, 200}, 0, 0); }
Image paintListStrip() { return stripes({20, 110, 116, 255}, {28, 130, 136, 255}); }
Image paintListStripAgents() { return stripes({40, 60, 90, 255}, {52, 76, 110, 255}); }
Image paintListStripZorb() { return stripes({80, 50, 110, 255}, {98, 64, 132, 255}); }
Image paintListShade() {
    Image image(8, 12);
    for (int y = 0; y < 12; ++y) {
        // The alpha falls from 140 in the top row to 70 in row 6 and about 12 in the last, and is
        // the same along a row, so the shade can be repeated or stretched sideways.
        for (int x = 0; x < 8; ++x) image.set(x, y, Rgba{0, 0, 0, 140.0f * (1.0f - y / 12.0f)});
    }
    return image;
}
// The chosen tab's caption turns white: a deep orange, for it to read there.
Image paintListTabOn() { return gallerySlab(110, 32, {175, 85, 20, 255}, {125, 55, 10, 255}, kGalleryInk, 8, 2); }
// Size, corners and border match the chosen tab, so switching tabs changes only the colours.
Image paintListTabOff() { return gallerySlab(110, 32, {200, 210, 210, 255}, {150, 165, 165, 255}, kGalleryInk, 8, 2); }
Image paintListBadgeDot() {
    Image image(16, 16);
    // The soft edge ends 7.5 pixels from the centre, inside the 8 available, so the dot is not
    // clipped.
    shape(image, 0, 7.0f, {230, 40, 40, 255}, 8, 8);
    return image;
}
Image paintListArrowUp() { return arrow(true); }
Image paintListArrowDown() { return arrow(false); }
Image paintListBadgeNew() { return gallerySlab(34, 16, {240, 60, 50, 255}, {180, 30, 30, 255}, {255, 255, 255, 255}, 6, 1); }
Image paintListLocked0() { return locked({200, 120, 80, 255}); }
Image paintListLocked1() { return locked({120, 180, 110, 255}); }
Image paintListLocked2() { return locked({110, 140, 210, 255}); }
Image paintListLocked3() { return locked({210, 190, 90, 255}); }
Image paintListLocked4() { return locked({170, 110, 200, 255}); }
Image paintListLocked5() { return locked({90, 190, 200, 255}); }
Image paintListBonusOpen() { return bonus({60, 170, 90, 255}, {30, 110, 50, 255}); }
Image paintListBonusOpenLit() { return bonus({120, 220, 140, 255}, {60, 160, 90, 255}); }
Image paintListBonusDone() { return bonus({230, 180, 60, 255}, {170, 120, 20, 255}); }
Image paintListBonusDoneLit() { return bonus({250, 220, 120, 255}, {210, 160, 60, 255}); }
Image paintListBonusLocked() { return bonus({110, 110, 118, 255}, {70, 70, 78, 255}); }
Image paintListSpecial() { return gallerySlab(150, 34, {200, 60, 120, 255}, {130, 30, 80, 255}, kGalleryInk, 10, 2); }
Image paintMinionPlate() { return gallerySlab(80, 16, {240, 230, 250, 255}, {190, 170, 210, 255}, {60, 30, 80, 255}, 6, 1); }

// An item's icon and full view each state the corner count and colour, and nothing ties the two
// calls together: change both or the views will disagree.
Image paintCollCompassIcon() { return item(0, {200, 80, 60, 255}, false); }
Image paintCollCompassFull() { return item(0, {200, 80, 60, 255}, true); }
Image paintCollLanternIcon() { return item(6, {240, 180, 40, 255}, false); }
Image paintCollLanternFull() { return item(6, {240, 180, 40, 255}, true); }
Image paintCollSpyglassIcon() { return item(2, {90, 110, 180, 255}, false); }
Image paintCollSpyglassFull() { return item(2, {90, 110, 180, 255}, true); }
Image paintCollMapIcon() { return item(4, {200, 170, 110, 255}, false); }
Image paintCollMapFull() { return item(4, {200, 170, 110, 255}, true); }
Image paintCollAnchorIcon() { return item(3, {70, 90, 110, 255}, false); }
Image paintCollAnchorFull() { return item(3, {70, 90, 110, 255}, true); }
Image paintCollBellIcon() { return item(5, {230, 200, 60, 255}, false); }
Image paintCollBellFull() { return item(5, {230, 200, 60, 255}, true); }
Image paintCollKettleIcon() { return item(8, {160, 160, 170, 255}, false); }
Image paintCollKettleFull() { return item(8, {160, 160, 170, 255}, true); }
Image paintCollCupIcon() { return item(7, {230, 120, 160, 255}, false); }
Image paintCollCupFull() { return item(7, {230, 120, 160, 255}, true); }
Image paintCollTrowelIcon() { return item(9, {120, 150, 70, 255}, false); }
Image paintCollTrowelFull() { return item(9, {120, 150, 70, 255}, true); }
// Ten corners come close to a disc: the edges dip by about 5 percent, under one pixel on the icon.
Image paintCollBucketIcon() { return item(10, {70, 140, 200, 255}, false); }
Image paintCollBucketFull() { return item(10, {70, 140, 200, 255}, true); }
Image paintAgentsBadgeIcon() { return item(5, {60, 90, 160, 255}, false); }
Image paintAgentsBadgeFull() { return item(5, {60, 90, 160, 255}, true); }
Image paintAgentsCodebookIcon() { return item(4, {120, 40, 40, 255}, false); }
Image paintAgentsCodebookFull() { return item(4, {120, 40, 40, 255}, true); }
Image paintAgentsRadioIcon() { return item(2, {80, 120, 80, 255}, false); }
Image paintAgentsRadioFull() { return item(2, {80, 120, 80, 255}, true); }
Image paintAgentsGadgetIcon() { return item(6, {100, 100, 120, 255}, false); }
Image paintAgentsGadgetFull() { return item(6, {100, 100, 120, 255}, true); }
// The same four corners as the codebook, so only the colour tells these two apart.
Image paintAgentsKeycardIcon() { return item(4, {40, 160, 170, 255}, false); }
Image paintAgentsKeycardFull() { return item(4, {40, 160, 170, 255}, true); }
Image paintAgentsCameraIcon() { return item(0, {50, 50, 60, 255}, false); }
Image paintAgentsCameraFull() { return item(0, {50, 50, 60, 255}, true); }

}  // namespace UiTextures
