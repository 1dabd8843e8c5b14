// tablayouts: writes the tablet variant ("-Tab") of each phone layout given,
// into the folder given, where the tablet's file tags find it before the
// phone's file: the hand-made variant beside a phone layout when it has one,
// else one laid out by rule (TabletLayout.h says how; TabletVariants.h how
// the files are chosen and written).
//
//   tablayouts OUT_DIR content/Tovik/Data/SN_MainMenu.xml ...

#include "TabletVariants.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tablayouts OUT_DIR PHONE_LAYOUT...\n");
        return 2;
    }
    const std::vector<std::string> layouts(argv + 2, argv + argc);
    std::string errors;
    const int failures = TabletLayoutTool::writeTabletVariants(argv[1], layouts, errors);
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) std::fprintf(stderr, "tablayouts: %s\n", line.c_str());
    return failures == 0 ? 0 : 1;
}
