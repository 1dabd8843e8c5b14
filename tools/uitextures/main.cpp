// uitextures: paints the interface textures (buttons, label backgrounds) and
// writes them as PNG files into a content folder.
//
//   uitextures <folder> [file...]   e.g. uitextures content/Tovik/Textures/UI
//
// With file names only those are painted. A new widget family adds its
// painters in a source file of its own and one row each to the table below.

#include "UiTextures.h"
#include "common/ImageFiles.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Entry {
    const char* file;
    UiTextures::Painter paint;
};

const Entry kPainters[] = {
    {.file = "button_normal.png", .paint = UiTextures::paintButtonNormal},
    {.file = "button_hilight.png", .paint = UiTextures::paintButtonHilight},
    {.file = "label_panel.png", .paint = UiTextures::paintLabelPanel},
    {.file = "label_tile.png", .paint = UiTextures::paintLabelTile},
};

bool wanted(const char* file, int argc, char** argv) {
    if (argc <= 2) return true;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], file) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [file...]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int written = 0;
    for (const Entry& entry : kPainters) {
        if (!wanted(entry.file, argc, argv)) continue;
        const UiTextures::Image image = entry.paint();
        const std::string path = folder + "/" + entry.file;
        if (!ToolImages::writePng(path, image.rgba.data(), image.width, image.height)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
        ++written;
    }
    if (written == 0) {
        std::fprintf(stderr, "no painter makes any of the files named\n");
        return 1;
    }
    return 0;
}
