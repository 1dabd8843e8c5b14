// objectart: paints the level objects' sprite sheets and zone textures.
//
//   objectart <content folder>       e.g. objectart content/Tovik
//
// Deterministic: the same program writes the same files.

#include "objectart/ObjectArt.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: objectart <content folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    ok &= ObjectArt::paintSupplyObjects(folder);
    ok &= ObjectArt::paintGoalObjects(folder);
    ok &= ObjectArt::paintRayObjects(folder);
    ok &= ObjectArt::paintStarAndSwitchObjects(folder);
    ok &= ObjectArt::paintSoftBodies(folder);
    ok &= ObjectArt::paintEvilObjects(folder);
    ok &= ObjectArt::paintMinions(folder);
    ok &= ObjectArt::paintHubSprites(folder);
    ok &= ObjectArt::paintMenuSprites(folder);
    ok &= ObjectArt::paintTitleSprites(folder);
    ok &= ObjectArt::paintWidgetShine(folder);
    ok &= ObjectArt::paintPathPieces(folder);
    if (!ok) std::fprintf(stderr, "objectart: could not write every file under %s\n", folder.c_str());
    return ok ? 0 : 1;
}
