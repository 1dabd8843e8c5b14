// screenreplay: plays a scripted sequence of frames against the screen stack
// and prints, for each frame, the calls every screen received, the
// transition phases they were told and the stack after the frame.
//
//   screenreplay script.txt      ("-" reads the script from standard input)
//
// ReplayScript.h describes the script. Exits non-zero on an unreadable or
// malformed script, naming the first line not understood.
#include "ReplayScript.h"
#include "ScreenReplayer.h"

#include "Utilities/Logger.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool readAll(const std::string& path, std::string& text) {
    std::ostringstream out;
    if (path == "-") {
        out << std::cin.rdbuf();
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        out << in.rdbuf();
    }
    text = out.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenreplay script.txt|-\n");
        return 2;
    }
    std::string text;
    if (!readAll(argv[1], text)) {
        std::fprintf(stderr, "screenreplay: cannot read %s\n", argv[1]);
        return 1;
    }
    ScreenReplay::Script script;
    std::string error;
    if (!ScreenReplay::parseScript(text, script, error)) {
        std::fprintf(stderr, "screenreplay: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The stack's debug lines would bury the replay; its errors still show.
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_WARN;
    ScreenReplay::ScreenReplayer replayer;
    for (const std::string& line : replayer.run(script)) std::printf("%s\n", line.c_str());
    return 0;
}
