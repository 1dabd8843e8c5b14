// uitextures: paints the interface's images from procedural recipes, one
// source per family of images, and writes them into a content folder.
//
//   uitextures <folder>    e.g. uitextures content/Tovik/Textures
//
// Everything is deterministic: the same program writes the same bytes.

#include "IrisTexture.h"

#include <cstdio>
#include <string>

namespace {

struct Painter {
    const char* file;
    bool (*paint)(const std::string& path);
};

const Painter kPainters[] = {
    {.file = "ui_iris.webp", .paint = &UiTextures::paintIris},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: uitextures <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const Painter& painter : kPainters) {
        const std::string path = folder + "/" + painter.file;
        if (!painter.paint(path)) {
            std::fprintf(stderr, "uitextures: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
