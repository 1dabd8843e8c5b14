/*
 * Reads a touch script line by line into an ordered list, stopping at the first bad line with its
 * number in the message. Touches from earlier lines stay in the list then.
 */
#include "levelsim/LevelSim.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace LevelSim {

// One touch a line: "<step> down|move|up <x> <y>", world units; blank lines
// and lines starting with "#" are skipped. Steps must not go backwards.
bool readDigScript(const std::string& path, std::vector<ScriptTouch>& touches, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read dig script " + path;
        return false;
    }
    std::string line;
    int number = 0;
    int lastStep = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        ScriptTouch touch;
        std::string kind, rest;
        char* end = nullptr;
        const long step = std::strtol(first.c_str(), &end, 10);
        // strtol must stop at the end of the word, so "12x" is refused. Equal steps are allowed: 5
        // after 5 passes, 4 after 5 does not.
        const bool stepOk = end != nullptr && *end == '\0' && step >= 1 && step >= lastStep;
        // The last read has to fail, because a further word would mean the line holds too much.
        const bool read = bool(words >> kind >> touch.position.X >> touch.position.Y) && !(words >> rest);
        if (kind == "down") touch.kind = ScriptTouch::DOWN;
        else if (kind == "move") touch.kind = ScriptTouch::MOVE;
        else if (kind == "up") touch.kind = ScriptTouch::UP;
        else touch.kind = -1;
        if (!stepOk || !read || touch.kind < 0) {
            error = path + ":" + std::to_string(number) + ": expected \"<step> down|move|up <x> <y>\", got \"" +
                    line + "\"";
            return false;
        }
        touch.step = int(step);
        lastStep = touch.step;
        touches.push_back(touch);
    }
    return true;
}

}  // namespace LevelSim
