// Star seeds, switches, bombs, the collectible kettle and its evil twin.
//
// Sheet "star_objects_atlas" under /Tovik/Objects, 64-pixel frames, and the
// star's fill tile "/Tovik/Textures/gnome_water_tile.webp". A gnome's body
// frame is drawn opaque wherever the fill may show: the seed mixes its fill
// tile into the body's outline, so the body's alpha is the fill's mask.

#include "objectart/ObjectArt.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ObjectArt {

namespace {

const float kStarPi = 3.14159265f;
const Rgba kStarGlass{200, 228, 246, 90};
const Rgba kGlassRim{230, 244, 255, 200};
const Rgba kSparkle{255, 236, 150, 230};
const Rgba kHatRed{200, 52, 44, 255};
const Rgba kSkin{240, 200, 170, 255};
const Rgba kBeard{246, 246, 240, 255};
const Rgba kEye{30, 30, 40, 255};
const Rgba kMetal{120, 130, 142, 255};
const Rgba kMetalDark{64, 70, 80, 255};
const Rgba kSwitchLampOff{90, 60, 60, 255};
const Rgba kSwitchLampOn{110, 230, 120, 255};
const Rgba kBombBody{44, 44, 52, 255};
const Rgba kFuse{180, 140, 90, 255};
const Rgba kFlame{255, 170, 40, 255};
const Rgba kBlast{255, 210, 90, 220};
const Rgba kKettle{210, 120, 60, 255};
const Rgba kEvil{120, 40, 150, 255};

// Five points round the seed, turning with its first sprite.
void spin(const Sheet::Frame& f) {
    for (int k = 0; k < 5; ++k) {
        const float a = 2.0f * kStarPi * float(k) / 5.0f;
        f.disc(32 + 27 * std::cos(a), 32 + 27 * std::sin(a), 3.5f, kSparkle);
    }
}

void bubble(const Sheet::Frame& f) {
    f.disc(32, 32, 24, kStarGlass);
    f.ring(32, 32, 24, 2, kGlassRim);
    f.disc(24, 22, 4, Rgba{255, 255, 255, 140});
}

// The gnome's outline: hat on a round body. full tints the body.
void gnomeBody(const Sheet::Frame& f, const Rgba& body, bool full) {
    f.disc(32, 38, 15, body);
    for (int y = 8; y < 28; ++y) {
        const float half = float(y - 8) * 0.55f;
        f.box(32 - half, float(y), 32 + half, float(y + 1), kHatRed);
    }
    if (full) f.ring(32, 38, 15, 2, Rgba{255, 255, 255, 200});
}

// The face drawn over the fill: eyes and beard.
void gnomeFace(const Sheet::Frame& f, const Rgba& eye) {
    f.disc(27, 33, 2.2f, eye);
    f.disc(37, 33, 2.2f, eye);
    f.disc(32, 44, 7, kBeard);
}

void vortex(const Sheet::Frame& f) {
    for (int k = 0; k < 3; ++k) f.ring(32, 32, 8.0f + 8.0f * float(k), 2.5f, Rgba{140, 90, 220, 200.0f - 50.0f * float(k)});
}

void switchBase(const Sheet::Frame& f, const Rgba& lamp) {
    f.box(8, 40, 56, 56, kMetalDark);
    f.box(10, 42, 54, 54, kMetal);
    f.disc(32, 34, 9, kMetalDark);
    f.disc(32, 34, 7, lamp);
}

void switchButton(const Sheet::Frame& f) {
    f.box(20, 24, 44, 40, kMetalDark);
    f.box(22, 26, 42, 38, kHatRed);
}

void bomb(const Sheet::Frame& f, float fuse, const Rgba& glow) {
    f.disc(32, 38, 18, kBombBody);
    f.disc(26, 32, 4, Rgba{110, 110, 130, 160});
    f.line(40, 22, 40 + 6 * fuse, 22 - 10 * fuse, 3, kFuse);
    f.disc(40 + 6 * fuse, 22 - 10 * fuse, 3.5f, glow);
}

void blast(const Sheet::Frame& f, int stage) {
    f.disc(32, 32, 10.0f + 9.0f * float(stage), kBlast);
    f.disc(32, 32, 5.0f + 7.0f * float(stage), kFlame);
}

void collectibleGlow(const Sheet::Frame& f) {
    for (int k = 0; k < 8; ++k) {
        const float a = 2.0f * kStarPi * float(k) / 8.0f;
        f.line(32, 32, 32 + 28 * std::cos(a), 32 + 28 * std::sin(a), 3, Rgba{255, 240, 170, 150});
    }
}

void kettle(const Sheet::Frame& f, const Rgba& body) {
    f.disc(32, 38, 16, body);
    f.box(22, 18, 42, 26, body);
    f.line(46, 34, 58, 24, 4, body);
    f.ring(32, 16, 6, 3, kMetalDark);
}

// Water below a clear first row; the seed draws the tile with v running down
// from its fill level, so the clear row marks the surface. Faint waves run
// across, a whole number of them, so the tile repeats sideways.
std::vector<uint8_t> waterTile(int size) {
    std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4, 0);
    for (int y = 1; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float wave = 0.5f + 0.5f * std::sin(2.0f * kStarPi * (float(x) / float(size) * 2.0f + float(y) * 0.05f));
            uint8_t* p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = uint8_t(40 + 30 * wave);
            p[1] = uint8_t(120 + 40 * wave);
            p[2] = uint8_t(220 + 20 * wave);
            p[3] = 235;
        }
    }
    return rgba;
}

}  // namespace

bool paintStarAndSwitchObjects(const std::string& contentFolder) {
    Sheet sheet(64, 8, 4);
    spin(sheet.add("star_spin"));
    bubble(sheet.add("star_bubble"));
    const struct {
        const char* name;
        Rgba body;
        Rgba eye;
    } gnomes[] = {
        {"water", kSkin, kEye},
        {"steam", Rgba{226, 226, 236, 255}, kEye},
        {"sludge", Rgba{150, 170, 110, 255}, Rgba{230, 40, 40, 255}},
    };
    for (const auto& g : gnomes) {
        gnomeBody(sheet.add(std::string("gnome_") + g.name + "_empty"), g.body, false);
        gnomeBody(sheet.add(std::string("gnome_") + g.name + "_full"), g.body, true);
        gnomeFace(sheet.add(std::string("gnome_") + g.name + "_face"), g.eye);
    }
    vortex(sheet.add("star_vortex"));
    switchBase(sheet.add("switch_off"), kSwitchLampOff);
    switchBase(sheet.add("switch_on"), kSwitchLampOn);
    switchBase(sheet.add("switch_turning"), Rgba{200, 200, 120, 255});
    switchButton(sheet.add("switch_button"));
    bomb(sheet.add("bomb_idle_0"), 1.0f, kFlame);
    bomb(sheet.add("bomb_idle_1"), 0.8f, Rgba{255, 120, 30, 255});
    bomb(sheet.add("bomb_flash_1"), 0.5f, Rgba{255, 255, 255, 255});
    bomb(sheet.add("bomb_flash_2"), 0.3f, kHatRed);
    for (int stage = 1; stage <= 3; ++stage) blast(sheet.add("bomb_explode_" + std::to_string(stage)), stage);
    collectibleGlow(sheet.add("collectible_glow"));
    kettle(sheet.add("kettle"), kKettle);
    kettle(sheet.add("kettle_evil"), kEvil);
    bool ok = sheet.write(contentFolder + "/Objects", "star_objects_atlas", "/Tovik/Objects");
    const int tile = 64;
    const std::vector<uint8_t> water = waterTile(tile);
    ok &= ToolImages::writeWebp(contentFolder + "/Textures/gnome_water_tile.webp", water.data(), tile, tile, true);
    return ok;
}

}  // namespace ObjectArt
