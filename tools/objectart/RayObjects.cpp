// The temperature-ray family: the ray device (body, beam nozzle, button),
// mirrors and mirror stoppers, the icy-hot fixture and its icicle, and the
// sprites where a beam ends or reflects.
//
// Sheet "ray_atlas" under /Tovik/Objects, 32-pixel frames. The device is
// drawn shooting upwards.

#include "objectart/ObjectArt.h"

#include <cmath>
#include <string>

namespace ObjectArt {

namespace {

const Rgba kCasing{92, 100, 120, 255};
const Rgba kCasingDark{52, 58, 72, 255};
const Rgba kCasingLight{150, 160, 180, 255};
const Rgba kLensOff{70, 90, 110, 255};
const Rgba kLensOn{250, 240, 200, 255};
const Rgba kButton{200, 60, 50, 255};
const Rgba kButtonLit{255, 140, 110, 255};
const Rgba kSilver{214, 226, 236, 255};
const Rgba kFrost{190, 228, 250, 220};
const Rgba kRayIce{150, 206, 244, 235};

// Only the lens colour differs between the two frames. The nozzle is painted after the casing and
// overlaps its top by two pixels, so no gap shows.
void body(const Sheet::Frame& f, bool shooting) {
    f.box(6, 8, 26, 31, kCasingDark);
    f.box(8, 10, 24, 29, kCasing);
    f.box(10, 12, 13, 27, kCasingLight);
    f.box(11, 1, 21, 10, kCasingDark);  // the nozzle
    f.disc(16, 4, 3.5f, shooting ? kLensOn : kLensOff);
}

void beamNozzle(const Sheet::Frame& f, bool shooting) {
    f.ring(16, 16, 10, 2, kCasingDark);
    if (shooting) f.disc(16, 16, 7, Rgba{255, 230, 170, 160});
}

// y runs down, so pressing lowers the cap's top from 10 to 14. Its bottom stays at 23, one pixel
// into the base, which keeps the two joined.
void rayButton(const Sheet::Frame& f, bool shooting, bool pressed) {
    const float top = pressed ? 14.0f : 10.0f;
    f.box(6, 22, 26, 28, kCasingDark);
    f.box(9, top, 23, 23, shooting ? kButtonLit : kButton);
    f.box(11, top + 1, 14, 21, Rgba{255, 255, 255, 90});
}

void mirror(const Sheet::Frame& f) {
    f.box(2, 12, 30, 20, kCasingDark);
    f.box(2, 12, 30, 15, kSilver);
    f.line(6, 13, 12, 13, 1, Rgba{255, 255, 255, 200});
}

void stopper(const Sheet::Frame& f) {
    f.ring(16, 16, 12, 3, kCasing);
    f.ring(16, 16, 7, 1.5f, Rgba{160, 200, 255, 160});
}

// Faint discs stacked with radii from 15 down to 2.4. Each adds about an eighth of opacity, so the
// alpha builds from 0.125 at the rim to about 0.66 in the middle.
void rayGlow(const Sheet::Frame& f) {
    for (int k = 0; k < 8; ++k) f.disc(16, 16, 15.0f - 1.8f * float(k), Rgba{200, 230, 255, 32});
}

void icyBody(const Sheet::Frame& f) {
    f.box(4, 4, 28, 14, kCasingDark);
    f.box(6, 6, 26, 12, kFrost);
    for (int k = 0; k < 3; ++k) f.line(9.0f + 7.0f * float(k), 14, 9.0f + 7.0f * float(k), 24, 3, kRayIce);
}

void icicle(const Sheet::Frame& f, float shine) {
    for (int y = 2; y < 30; ++y) {
        // The half width shrinks from 9 at row 2 to about 0.3 at row 29. Each row is a box exactly
        // one pixel high, so neighbouring rows meet without a seam.
        const float half = 9.0f * (1.0f - float(y - 2) / 28.0f);
        f.box(16 - half, float(y), 16 + half, float(y + 1), kRayIce);
    }
    // A larger shine moves the streak down: 0.3 starts it at y 10.8, 0.7 at 17.2. Zero leaves the
    // icicle plain.
    if (shine > 0.0f) f.line(12, 6 + 16 * shine, 15, 2 + 16 * shine, 2, Rgba{255, 255, 255, 230});
}

// Where a beam ends: a burst that flickers between two frames; HALF is the
// glint at a reflection.
void impact(const Sheet::Frame& f, int frame) {
    for (int k = 0; k < 8; ++k) {
        // The rays stand an eighth of a turn apart, and frame 1 turns them by about half that
        // step, so its rays fall between those of frame 0.
        const float a = float(k) * 0.785398f + float(frame) * 0.39f;
        const float r = (k % 2 == 0) ? 14.0f : 9.0f;
        f.line(16, 16, 16 + r * std::cos(a), 16 + r * std::sin(a), 2, Rgba{255, 255, 240, 200});
    }
    f.disc(16, 16, 5, Rgba{255, 255, 255, 240});
}

void halfImpact(const Sheet::Frame& f) {
    f.disc(16, 16, 6, Rgba{255, 255, 255, 200});
    f.ring(16, 16, 10, 1.5f, Rgba{255, 255, 240, 140});
}

void sludgeSplash(const Sheet::Frame& f, int frame) {
    for (int k = 0; k < 6; ++k) {
        // Six drops a sixth of a turn apart; the second frame turns them by about half a step. The
        // centre disc reaches radius 6 and the drops start at 4.5, so the splash holds together.
        const float a = float(k) * 1.047f + float(frame) * 0.5f;
        f.disc(16 + 8 * std::cos(a), 16 + 8 * std::sin(a), 3.5f, Rgba{50, 80, 40, 230});
    }
    f.disc(16, 16, 6, Rgba{30, 50, 26, 240});
}

}  // namespace

// The order of the adds decides each frame's cell, eight to a row, so "mirror" opens the second
// row. 20 of the 24 cells are taken.
bool paintRayObjects(const std::string& contentFolder) {
    Sheet sheet(32, 8, 3);
    body(sheet.add("ray_body_idle"), false);
    body(sheet.add("ray_body_shoot"), true);
    beamNozzle(sheet.add("ray_nozzle_idle"), false);
    beamNozzle(sheet.add("ray_nozzle_shoot"), true);
    rayButton(sheet.add("ray_button_idle"), false, false);
    rayButton(sheet.add("ray_button_shoot"), true, false);
    rayButton(sheet.add("ray_button_idle_pressed"), false, true);
    rayButton(sheet.add("ray_button_shoot_pressed"), true, true);
    mirror(sheet.add("mirror"));
    stopper(sheet.add("mirror_stopper"));
    rayGlow(sheet.add("icyhot_glow"));
    icyBody(sheet.add("icyhot_body"));
    icicle(sheet.add("icicle_idle"), 0.0f);
    icicle(sheet.add("icicle_shine_1"), 0.3f);
    icicle(sheet.add("icicle_shine_2"), 0.7f);
    impact(sheet.add("ray_impact_1"), 0);
    impact(sheet.add("ray_impact_2"), 1);
    halfImpact(sheet.add("ray_impact_half"));
    sludgeSplash(sheet.add("sludge_collision_1"), 0);
    sludgeSplash(sheet.add("sludge_collision_2"), 1);
    return sheet.write(contentFolder + "/Objects", "ray_atlas", "/Tovik/Objects");
}

}  // namespace ObjectArt
