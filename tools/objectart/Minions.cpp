// The villain story's minions in the gallery: for each evil object its
// normal look, its evil look and its shadow (the locked look), 64-pixel
// PNGs under /Tovik/Textures, and the atlas the game loads at start
// ("zorb_minion_<name>.imagelist" with its sheet). The clock gets no atlas,
// so a minion without one shows in the gallery as it would after a partial
// download.

#include "objectart/ObjectArt.h"

#include <filesystem>
#include <string>

namespace ObjectArt {

namespace {

struct Minion {
    const char* name;
    Rgba body;
    int shape;  // 0 box, 1 pot, 2 round, 3 tall
    bool atlas;
};

const Minion kMinions[] = {
    {.name = "radio", .body = {168, 120, 72, 255}, .shape = 0, .atlas = true},
    {.name = "kettle", .body = {170, 170, 180, 255}, .shape = 1, .atlas = true},
    {.name = "clock", .body = {200, 160, 90, 255}, .shape = 2, .atlas = false},
    {.name = "toaster", .body = {190, 200, 205, 255}, .shape = 0, .atlas = true},
    {.name = "lamp", .body = {230, 200, 110, 255}, .shape = 3, .atlas = true},
    {.name = "bellows", .body = {150, 100, 60, 255}, .shape = 1, .atlas = true},
};

const Rgba kEvilBody{110, 36, 140, 255};
const Rgba kMinionShadow{24, 16, 32, 230};

// One minion drawn in body colour, with eyes: friendly white, evil red, or
// none for the shadow.
void minion(const Sheet::Frame& f, int shape, const Rgba& body, const Rgba* eyes) {
    switch (shape) {
        case 1:
            f.disc(32, 38, 20, body);
            f.box(26, 12, 38, 20, body);
            f.line(50, 34, 60, 24, 4, body);
            break;
        case 2:
            f.disc(32, 32, 24, body);
            break;
        case 3:
            f.box(24, 20, 40, 58, body);
            f.disc(32, 16, 14, body);
            break;
        default:
            f.box(8, 16, 56, 56, body);
            break;
    }
    if (eyes == nullptr) return;
    f.disc(25, 32, 5, *eyes);
    f.disc(39, 32, 5, *eyes);
    f.disc(25, 33, 2, Rgba{20, 20, 20, 255});
    f.disc(39, 33, 2, Rgba{20, 20, 20, 255});
}

bool writeSingle(const std::string& folder, const std::string& file, int shape, const Rgba& body, const Rgba* eyes) {
    Sheet one(64, 1, 1);
    minion(one.add(file), shape, body, eyes);
    return ToolImages::writePng(folder + "/" + file + ".png", one.mRgba.data(), 64, 64);
}

}  // namespace

bool paintMinions(const std::string& contentFolder) {
    const std::string folder = contentFolder + "/Textures";
    const Rgba friendly{250, 250, 250, 255};
    const Rgba evil{255, 50, 40, 255};
    bool ok = true;
    for (const Minion& m : kMinions) {
        const std::string name = m.name;
        ok &= writeSingle(folder, "minion_normal_" + name, m.shape, m.body, &friendly);
        ok &= writeSingle(folder, "minion_evil_" + name, m.shape, kEvilBody, &evil);
        ok &= writeSingle(folder, "minion_shadow_" + name, m.shape, kMinionShadow, nullptr);
        if (!m.atlas) continue;
        Sheet atlas(64, 2, 1);
        minion(atlas.add("zorb_minion_" + name), m.shape, m.body, &friendly);
        minion(atlas.add("zorb_minion_" + name + "_evil"), m.shape, kEvilBody, &evil);
        const std::string stem = "zorb_minion_" + name;
        ok &= atlas.write(folder, stem, "/Tovik/Textures");
        // The game asks for the list under the atlas's own ending.
        std::error_code error;
        std::filesystem::rename(folder + "/" + stem + ".xml", folder + "/" + stem + ".imagelist", error);
        ok &= !error;
    }
    return ok;
}

}  // namespace ObjectArt
