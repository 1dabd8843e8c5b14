// Replays files through one fuzz target without libFuzzer, so the normal
// sanitizer build checks every seed and every kept reproducer:
//   tovik_fuzz_replay <target> [-dict=<file>] <seed corpus> [<file or folder>...]
// A folder is replayed file by file (sorted, so runs repeat). The seed corpus
// must hold at least one file: a target whose seeds went missing would pass
// without running. Later places may be missing or empty, as a target may
// have no kept reproducers yet. A target answers non-zero when an input
// breaks an invariant it checks; that fails the replay. A dictionary given
// is checked first, as libFuzzer reads it: one that does not parse fails
// the replay, as it would stop the fuzzer before its first input.

#include "FuzzDictionary.h"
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
        std::fprintf(stderr, "usage: %s <target> [-dict=<file>] <seed corpus> [<file or folder>...]\ntargets:", argv[0]);
        for (const Fuzz::Target& target : Fuzz::allTargets()) std::fprintf(stderr, " %s", target.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    const Fuzz::Target* target = Fuzz::findTarget(argv[1]);
    if (target == nullptr) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> places;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("-dict=", 0) != 0) {
            places.push_back(argument);
            continue;
        }
        std::string error;
        if (!Fuzz::dictionaryParses(argument.substr(6), error)) {
            std::fprintf(stderr, "%s: dictionary does not parse: %s\n", target->name, error.c_str());
            return 1;
        }
    }
    int replayed = 0;
    int broken = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        const std::vector<std::string> files = filesUnder(places[i]);
        if (i == 0 && files.empty()) {
            std::fprintf(stderr, "%s: no seed inputs in %s\n", target->name, places[i].c_str());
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
