#pragma once

// Draws a generated character through the engine's own loaders on the
// headless context, posed part-way through one of its animations: what the
// game would show, to look at without the game.

#include <string>

namespace CharacterGen {

struct PoseRequest {
    std::string contentFolder;  // the folder holding "Tovik"
    std::string file;           // the character's file name, e.g. "tovik-skel"
    std::string animation;      // an actor animation name of its list
    float seconds = 0.0f;       // how far into the animation
    std::string out;            // the PNG to write
    int size = 128;             // pixels on a side
    float zoom = 1.0f;          // pixels per character unit
};

bool writePosePicture(const PoseRequest& request);

}  // namespace CharacterGen
