// The title menu's textures: the plain splash and its two seasonal twins, the
// faucet plain and frozen, and the spring festival's banner. Also the small
// image lists the menu loads while the game starts, each a strip of two
// tiles in its own colours, so every list the boot asks for exists.

#include "UiTextures.h"

#include "common/ImageFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace UiTextures {

namespace {

float titleCover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Ignores pixels outside the image, so shapes may hang over its edges. The colour's alpha and the
// amount multiply: alpha 200 at amount 1 moves the pixel about 78% of the way to c. The result's
// alpha is the larger of the two, so drawing never makes an opaque pixel see-through.
void titleBlend(Image& image, int x, int y, const Rgba& c, float amount) {
    if (amount <= 0.0f || x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    const Rgba under{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
    const float a = c.a / 255.0f * amount;
    image.set(x, y, Rgba{under.r + (c.r - under.r) * a, under.g + (c.g - under.g) * a, under.b + (c.b - under.b) * a,
                         std::max(under.a, a * 255.0f)});
}

// The distance is measured in units of the radii and scaled back by the smaller one, which is
// exact for a circle and approximate otherwise. With radii 10 and 4, a point 11 pixels out along
// the wide axis gives 0.1 * 4 = 0.4 rather than 1, so the long ends look softer.
void fillEllipse(Image& image, float cx, float cy, float rx, float ry, const Rgba& c) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            titleBlend(image, x, y, c, titleCover((std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx, ry)));
        }
    }
}

// Hard-edged: the start is cut to a whole pixel, the end is rounded up and left out. From 6 to 44
// it fills columns 6 to 43.
void fillBox(Image& image, float x0, float y0, float x1, float y1, const Rgba& c) {
    for (int y = std::max(0, int(y0)); y < std::min(image.height, int(std::ceil(y1))); ++y) {
        for (int x = std::max(0, int(x0)); x < std::min(image.width, int(std::ceil(x1))); ++x) titleBlend(image, x, y, c, 1.0f);
    }
}

// Sky over rolling hills with a hole in the ground where the tubes begin.
Image splash(const Rgba& skyTop, const Rgba& skyLow, const Rgba& hill, const Rgba& speck, int specks) {
    Image image(160, 240);
    for (int y = 0; y < image.height; ++y) {
        const Rgba row = mix(skyTop, skyLow, float(y) / float(image.height));
        for (int x = 0; x < image.width; ++x) image.set(x, y, row);
    }
    // Both hills are centred below the last row, so only their tops show, cresting at row 180 (250
    // - 70 and 260 - 80). The darker one is drawn first and so lies behind.
    fillEllipse(image, 30, 250, 110, 70, mix(hill, Rgba{0, 0, 0, 255}, 0.15f));
    fillEllipse(image, 140, 260, 100, 80, hill);
    fillEllipse(image, 100, 205, 22, 7, Rgba{40, 30, 25, 255});
    // Specks: clouds, snow or confetti by the caller's colour.
    uint32_t state = 7u + uint32_t(specks);
    // The starting state depends only on the count, so each run paints the same picture. Unsigned
    // overflow wraps and is part of the sequence. Centres stay within rows 0 to 169, which keeps
    // the specks in the sky above the hills' crests.
    for (int i = 0; i < specks; ++i) {
        state = state * 1664525u + 1013904223u;
        const float x = float(state % 160u);
        state = state * 1664525u + 1013904223u;
        const float y = float(state % 170u);
        fillEllipse(image, x, y, 1.6f, 1.6f, speck);
    }
    return image;
}

// Each metal box is one pixel smaller on every side than the dark box before it, which leaves a
// dark outline. The order matters: the spout covers the pipe's right end, and the cap goes last to
// hide the top of the stem.
Image faucet(const Rgba& metal, const Rgba& cap) {
    Image image(64, 64);
    const Rgba dark = mix(metal, Rgba{0, 0, 0, 255}, 0.45f);
    fillBox(image, 6, 18, 44, 30, dark);
    fillBox(image, 7, 19, 43, 29, metal);
    fillBox(image, 32, 24, 44, 48, dark);
    fillBox(image, 33, 25, 43, 47, metal);
    fillBox(image, 16, 6, 22, 18, dark);
    fillEllipse(image, 19, 7, 10, 4, cap);
    return image;
}

// The stem names the picture, the list file and the tiles inside it, so changing one here renames
// all of them.
struct ListEntry {
    const char* stem;
    Rgba colour;
};

// The lists the boot loads, plus the two every entry of the menu loads.
const ListEntry kLists[] = {
    {"collectible_screen", {200, 160, 60, 255}},   {"credits", {120, 120, 200, 255}},
    {"hub_screen_jpg", {80, 150, 90, 255}},        {"gnomes", {200, 50, 50, 255}},
    {"gnomes_evil", {90, 60, 120, 255}},           {"objects", {150, 150, 150, 255}},
    {"particles_confetti", {240, 200, 60, 255}},   {"particles_in_game", {90, 170, 230, 255}},
    {"particles_menus", {230, 120, 180, 255}},     {"ui_atlas_hub", {70, 190, 200, 255}},
    {"ui_gnomes", {220, 80, 70, 255}},             {"ui_offerwall", {250, 170, 60, 255}},
    {"collectibles", {210, 180, 80, 255}},         {"world_select_atlas", {100, 130, 180, 255}},
    {"achievements", {230, 210, 90, 255}},         {"zorb_evil_door", {110, 70, 140, 255}},
    {"zorb_minion_screen", {130, 90, 160, 255}},   {"zorb_ui_atlas", {150, 100, 180, 255}},
    {"zorb_ui_atlas_in_game", {160, 110, 190, 255}}, {"languages", {90, 160, 210, 255}},
    {"ui_atlas", {70, 190, 200, 255}},             {"ui_atlas_ingame", {60, 160, 170, 255}},
};

// Writes the picture first and the list that points to it second; if the picture fails, no list is
// written.
bool writeList(const std::string& folder, const ListEntry& item) {
    const std::string stem = item.stem;
    Image image(64, 32);
    Image tile(32, 32);
    paintSlab(tile, Slab{.top = mix(item.colour, Rgba{255, 255, 255, 255}, 0.3f), .bottom = item.colour,
                         .border = mix(item.colour, Rgba{0, 0, 0, 255}, 0.5f), .radius = 6, .borderWidth = 2});
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const uint8_t* p = &tile.rgba[(size_t(y) * 32 + size_t(x)) * 4];
            const Rgba c{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
            image.set(x, y, c);
            // The right tile is the left one mirrored and lightened: column 0 lands on 63 and
            // column 31 on 32. Mixing towards white with the pixel's own alpha keeps the soft
            // corners as they are.
            image.set(63 - x, y, mix(c, Rgba{255, 255, 255, c.a}, 0.35f));
        }
    }
    if (!ToolImages::writePng(folder + "/" + stem + ".png", image.rgba.data(), image.width, image.height)) return false;
    std::ofstream out(folder + "/" + stem + ".imagelist");
    // The sizes and rects repeat the 64 x 32 layout painted above, so a change to the tiles has to
    // be made in both places.
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Made by tools/uitextures. -->\n"
        << "<ImageList file=\"/Tovik/Textures/" << stem << ".png\" imgSize=\"64 32\" textureBasePath=\"/Tovik/Textures/"
        << stem << "/\">\n"
        << "  <Image name=\"" << stem << "_tile\" rect=\"0 0 32 32\" offset=\"0 0\"/>\n"
        << "  <Image name=\"" << stem << "_tile_lit\" rect=\"32 0 32 32\" offset=\"0 0\"/>\n"
        << "</ImageList>\n";
    // A file that could not be opened leaves the stream failed, so that case is reported here too.
    return static_cast<bool>(out);
}

}  // namespace

// The three splashes share one drawing and differ only in their colours and number of specks. The
// speck colour here is partly transparent, so the sky shows through.
Image paintSplash() {
    return splash(Rgba{110, 180, 240, 255}, Rgba{200, 230, 250, 255}, Rgba{90, 170, 70, 255},
                  Rgba{255, 255, 255, 200}, 24);
}
Image paintSplashChristmas() {
    return splash(Rgba{40, 60, 120, 255}, Rgba{120, 150, 200, 255}, Rgba{235, 240, 250, 255},
                  Rgba{255, 255, 255, 255}, 140);
}
Image paintSplashFeskelDay() {
    return splash(Rgba{250, 190, 120, 255}, Rgba{255, 235, 190, 255}, Rgba{120, 190, 80, 255},
                  Rgba{230, 90, 170, 255}, 90);
}
Image paintFaucet() { return faucet(Rgba{180, 185, 195, 255}, Rgba{200, 60, 50, 255}); }
Image paintFaucetSnow() { return faucet(Rgba{210, 230, 250, 255}, Rgba{255, 255, 255, 255}); }
Image paintFeskelBanner() {
    Image image(128, 32);
    paintSlab(image, Slab{.top = {250, 120, 190, 255}, .bottom = {200, 70, 150, 255}, .border = {110, 30, 80, 255},
                          .radius = 10, .borderWidth = 2});
    // Centres run from 16 to 111 in steps of 19, so with radius 4 the dots stay clear of the
    // border at both ends.
    for (int i = 0; i < 6; ++i) fillEllipse(image, 16 + float(i) * 19, 16, 4, 4, Rgba{255, 230, 90, 255});
    return image;
}

bool writeTitleImageLists(const std::string& folder) {
    bool ok = true;
    // The &= does not short-circuit: after a failure the remaining lists are still written, and
    // the result stays false.
    for (const ListEntry& item : kLists) ok &= writeList(folder, item);
    return ok;
}

}  // namespace UiTextures
