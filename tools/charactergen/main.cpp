// charactergen: writes the story characters from their descriptions (see
// CharacterGen.h for the format).
//
//   charactergen <content folder> <description.txt> [<description.txt> ...]
//   e.g. charactergen content tools/charactergen/characters/*.txt
//
//   charactergen --pose <content folder> <file> <animation> <seconds> <out.png> [<size> [<zoom>]]
//   e.g. charactergen --pose content tovik-skel WinDive 1.0 /tmp/dive.png 256 3
//   draws the character through the engine, that far into the animation.
//
// Deterministic: the same descriptions write the same files.

#include "charactergen/CharacterGen.h"
#include "charactergen/PosePicture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

int pose(int argc, char** argv) {
    if (argc < 7 || argc > 9) {
        std::fprintf(stderr, "usage: charactergen --pose <content folder> <file> <animation> <seconds> <out.png> "
                             "[<size> [<zoom>]]\n");
        return 2;
    }
    CharacterGen::PoseRequest request;
    request.contentFolder = argv[2];
    request.file = argv[3];
    request.animation = argv[4];
    request.seconds = std::strtof(argv[5], nullptr);
    request.out = argv[6];
    if (argc > 7) request.size = std::atoi(argv[7]);
    if (argc > 8) request.zoom = std::strtof(argv[8], nullptr);
    if (request.size < 16 || request.size > 2048 || !(request.zoom > 0.0f) || !(request.seconds >= 0.0f)) {
        std::fprintf(stderr, "charactergen: size 16..2048, zoom above 0 and seconds from 0\n");
        return 2;
    }
    return CharacterGen::writePosePicture(request) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--pose") return pose(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: charactergen <content folder> <description.txt> [...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i]);
        if (!in) {
            std::fprintf(stderr, "%s: cannot open\n", argv[i]);
            ++failures;
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        CharacterGen::Rig rig;
        std::string error;
        if (!CharacterGen::parseDescription(text.str(), rig, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            ++failures;
            continue;
        }
        if (!CharacterGen::writeRig(rig, folder)) {
            ++failures;
            continue;
        }
        std::printf("%s: rig %s, %zu bones, %zu parts, %zu animations:", argv[i], rig.name.c_str(), rig.bones.size(),
                    rig.parts.size(), rig.animations.size());
        for (const CharacterGen::CharacterDesc& character : rig.characters) std::printf(" %s", character.file.c_str());
        std::printf("\n");
    }
    return failures == 0 ? 0 : 1;
}
