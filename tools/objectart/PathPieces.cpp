// The level editor's path pieces: one link of a track, laid in rows between
// two objects. The locking piece is a riveted steel link, the smooth one a
// rounded rail; each fills its frame's width so pieces a width apart touch.

#include "objectart/ObjectArt.h"

namespace ObjectArt {

namespace {

const int kPathFrame = 32;

void paintLocking(const Sheet::Frame& f) {
    f.box(0, 11, 32, 21, {96, 104, 118, 255});
    f.box(0, 11, 32, 13, {150, 160, 176, 255});
    f.box(0, 19, 32, 21, {60, 64, 74, 255});
    for (float x : {6.0f, 26.0f}) f.disc(x, 16, 2.5f, {200, 206, 214, 255});
}

void paintSmooth(const Sheet::Frame& f) {
    f.box(0, 12, 32, 20, {170, 120, 70, 255});
    f.line(0, 13, 32, 13, 1.5f, {220, 176, 120, 255});
    f.line(0, 19, 32, 19, 1.5f, {110, 74, 40, 255});
}

}  // namespace

bool paintPathPieces(const std::string& contentFolder) {
    const std::string folder = contentFolder + "/Sprites";
    const std::string stem = "path_pieces";
    Sheet sheet(kPathFrame, 2, 1);
    paintLocking(sheet.add("path_locking_mid"));
    paintSmooth(sheet.add("path_smooth_mid"));
    if (!sheet.write(folder, stem + "_atlas", "/Tovik/Sprites")) return false;
    bool ok = writeSpriteFile(folder, "path_locking_mid.sprite", stem + "_atlas", "A locking track piece.",
                              {{"IDLE", "loop", 1, {"path_locking_mid"}}});
    ok &= writeSpriteFile(folder, "path_smooth_mid.sprite", stem + "_atlas", "A smooth track piece.",
                          {{"IDLE", "loop", 1, {"path_smooth_mid"}}});
    return ok;
}

}  // namespace ObjectArt
