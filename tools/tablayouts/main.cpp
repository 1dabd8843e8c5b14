// tablayouts: writes the tablet variant ("-Tab") of each phone layout given,
// into the folder given, where the tablet's file tags find it before the
// phone's file (TabletLayout.h says how a layout is laid out for the tablet).
// A layout's base files are looked up among the files given by their names.
// A variant whose text is unchanged is not written again.
//
//   tablayouts OUT_DIR content/Tovik/Data/SN_MainMenu.xml ...

#include "TabletLayout.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tablayouts OUT_DIR PHONE_LAYOUT...\n");
        return 2;
    }
    const std::string outDir = argv[1];
    std::map<std::string, std::string> texts;  // file name -> phone layout
    for (int i = 2; i < argc; ++i) {
        std::string text;
        if (!readWhole(argv[i], text)) {
            std::fprintf(stderr, "tablayouts: cannot read %s\n", argv[i]);
            return 1;
        }
        texts[fileName(argv[i])] = text;
    }
    std::error_code made;
    std::filesystem::create_directories(outDir, made);
    int failures = 0;
    for (const auto& [name, text] : texts) {
        // The bases' ids and prototypes, from the deepest base up; a chain
        // that loops or leaves the files given stops there.
        std::vector<std::string> bases;
        std::string error, base;
        TabletLayoutTool::BaseChain ignored;
        if (!TabletLayoutTool::readPhoneLayout(text, base, ignored, error)) {
            std::fprintf(stderr, "tablayouts: %s: %s\n", name.c_str(), error.c_str());
            ++failures;
            continue;
        }
        while (!base.empty() && texts.count(fileName(base)) != 0 && bases.size() < texts.size()) {
            bases.insert(bases.begin(), fileName(base));
            TabletLayoutTool::BaseChain skipped;
            if (!TabletLayoutTool::readPhoneLayout(texts[fileName(base)], base, skipped, error)) break;
        }
        TabletLayoutTool::BaseChain chain;
        for (const std::string& file : bases) {
            std::string next;
            TabletLayoutTool::readPhoneLayout(texts[file], next, chain, error);
        }
        std::string tablet;
        if (!TabletLayoutTool::makeTabletLayout(text, chain, tablet, error)) {
            std::fprintf(stderr, "tablayouts: %s: %s\n", name.c_str(), error.c_str());
            ++failures;
            continue;
        }
        const std::string path = outDir + "/" + TabletLayoutTool::tabletName(name);
        std::string existing;
        if (readWhole(path, existing) && existing == tablet) continue;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << tablet;
        if (!out) {
            std::fprintf(stderr, "tablayouts: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
