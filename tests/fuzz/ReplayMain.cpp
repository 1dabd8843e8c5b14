// Replays files through one fuzz target without libFuzzer, so the normal
// sanitizer build checks every seed and every kept reproducer:
//   tovik_fuzz_replay <target> <seed corpus> [<file or folder>...]
// A folder is replayed file by file (sorted, so runs repeat). The seed corpus
// must hold at least one file: a target whose seeds went missing would pass
// without running. Later places may be missing or empty, as a target may
// have no kept reproducers yet. A target answers non-zero when an input
// breaks an invariant it checks; that fails the replay.

#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> filesUnder(const std::string& place) {
    std::vector<std::string> files;
    std::error_code ec;
    if (std::filesystem::is_regular_file(place, ec)) {
        files.push_back(place);
    } else if (std::filesystem::is_directory(place, ec)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(place, ec)) {
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <seed corpus> [<file or folder>...]\ntargets:", argv[0]);
        for (const Fuzz::Target& target : Fuzz::allTargets()) std::fprintf(stderr, " %s", target.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    const Fuzz::Target* target = Fuzz::findTarget(argv[1]);
    if (target == nullptr) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    int replayed = 0;
    int broken = 0;
    for (int i = 2; i < argc; ++i) {
        const std::vector<std::string> files = filesUnder(argv[i]);
        if (i == 2 && files.empty()) {
            std::fprintf(stderr, "%s: no seed inputs in %s\n", target->name, argv[i]);
            return 1;
        }
        for (const std::string& path : files) {
            std::ifstream in(path, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "replaying %s\n", path.c_str());
            if (target->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != 0) {
                std::fprintf(stderr, "%s: invariant broken by %s\n", target->name, path.c_str());
                ++broken;
            }
            ++replayed;
        }
    }
    std::fprintf(stderr, "%s: %d inputs replayed, %d broke an invariant\n", target->name, replayed, broken);
    return broken == 0 ? 0 : 1;
}
