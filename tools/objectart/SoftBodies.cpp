// The soft bodies' art: the skins stretched over floaters, balloons and
// temperature balls (each a disc filling its frame, since the bodies map
// their ring of points onto the frame's inscribed circle), the knot of a
// balloon's mouth, and the plain white texture a balloon's string is drawn
// with.
//
// Sheet "softbody_atlas" under /Tovik/Objects, 64-pixel frames.

#include "objectart/ObjectArt.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ObjectArt {

namespace {

const Rgba kWood{150, 104, 58, 255};
const Rgba kWoodDark{96, 62, 30, 255};
const Rgba kRubber{212, 48, 64, 235};
const Rgba kRubberDark{150, 26, 40, 245};
const Rgba kShine{255, 255, 255, 120};
const Rgba kSoftIce{150, 214, 250, 245};
const Rgba kIceDeep{70, 150, 220, 255};
const Rgba kEmber{250, 140, 40, 245};
const Rgba kEmberDeep{200, 50, 20, 255};

// A disc with a darker rim and a highlight toward the upper left.
void skin(const Sheet::Frame& f, const Rgba& rim, const Rgba& body) {
    f.disc(32, 32, 31.5f, rim);
    f.disc(32, 32, 27.0f, body);
    f.disc(22, 20, 8.0f, kShine);
}

void floaterSkin(const Sheet::Frame& f) {
    skin(f, kWoodDark, kWood);
    for (int k = 0; k < 3; ++k) f.ring(32, 32, 8.0f + 7.0f * float(k), 1.5f, kWoodDark);
}

void ballSkin(const Sheet::Frame& f, const Rgba& rim, const Rgba& body, bool cold) {
    skin(f, rim, body);
    for (int k = 0; k < 6; ++k) {
        const float a = float(k) * 1.0471976f;
        const float r = cold ? 20.0f : 14.0f;
        f.line(32, 32, 32 + r * std::cos(a), 32 + r * std::sin(a), cold ? 2.0f : 4.0f, rim);
    }
}

// The knot, pointing down: the neck drawn while tied is cut from this frame
// too, its top rows over the balloon and its lower rows over the spout.
void mouth(const Sheet::Frame& f) {
    f.box(22, 0, 42, 40, kRubber);
    f.disc(32, 46, 12, kRubberDark);
    f.disc(32, 46, 8, kRubber);
}

}  // namespace

bool paintSoftBodies(const std::string& contentFolder) {
    Sheet sheet(64, 4, 2);
    floaterSkin(sheet.add("floater_skin"));
    skin(sheet.add("balloon_skin"), kRubberDark, kRubber);
    mouth(sheet.add("balloon_mouth"));
    ballSkin(sheet.add("ball_cold"), kIceDeep, kSoftIce, true);
    ballSkin(sheet.add("ball_hot"), kEmberDeep, kEmber, false);
    bool ok = sheet.write(contentFolder + "/Objects", "softbody_atlas", "/Tovik/Objects");
    const int side = 8;
    const std::vector<uint8_t> white(size_t(side) * size_t(side) * 4, 255);
    ok &= ToolImages::writeWebp(contentFolder + "/Textures/white.webp", white.data(), side, side, true);
    return ok;
}

}  // namespace ObjectArt
