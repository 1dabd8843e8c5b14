#pragma once

// The touch-script format: a text file of probe widgets and the touches to
// play against them, one command a line, words separated by blanks, "#"
// starting a comment.
//
//   screen <width> <height>          points, 16..2048 each (default 320 480)
//   multitouch on|off                (default off)
//   widget <id> at <x> <y> size <w> <h> [priority <p>] [layer <l>]
//          [orientation <0..3>] [takes down|enter|both] [keeps moved,stayed,left|all]
//          [color <r> <g> <b>] [hidden]
//   down <finger> <x> <y>
//   move <finger> <x> <y>
//   up <finger>
//   frame [count]                    one manager update per frame (count 1..1000)
//   clear                            drop every finger (_clearFingers)
//
// A probe takes what "takes" names and lets go of a finger unless "keeps"
// names the release slot; it fires once after each finger lifted from it.
// The file comes from outside: every number is range-checked and a script
// with any bad line is refused whole, with the line and the reason.

#include "Math/Color.h"
#include "Math/Vector2.h"

#include <string>
#include <vector>

namespace TouchScriptTool {

struct ProbeSetup {
    int id = 0;
    Quendal::Vector2 position;
    Quendal::Vector2 size;
    int priority = 0;
    int layer = 1;
    int orientation = 1;
    bool takesDown = false;
    bool takesEntered = false;
    bool keepsMoved = false;
    bool keepsStayed = false;
    bool keepsLeft = false;
    bool visible = true;
    Quendal::Color color{128, 128, 128, 255};
};

struct Step {
    enum Kind { DOWN, MOVE, UP, FRAME, CLEAR };
    Kind kind = FRAME;
    int finger = 0;
    Quendal::Vector2 position;
    int count = 1;  // frames
    int line = 0;
};

struct TouchScript {
    static const int kMaxWidgets = 256;
    static const int kMaxSteps = 10000;
    static const int kMaxFramesPerStep = 1000;
    static const int kMaxFrames = 100000;

    Quendal::Vector2 screenSize{320, 480};
    bool multiTouch = false;
    std::vector<ProbeSetup> widgets;
    std::vector<Step> steps;

    // Parses text into out (which is reset first). On failure returns false and
    // error reads "line N: reason"; out is then left empty.
    static bool parse(const std::string& text, TouchScript& out, std::string& error);
};

}  // namespace TouchScriptTool
