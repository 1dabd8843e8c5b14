// Replays files through one fuzz target without libFuzzer, so the normal
// sanitizer build checks every seed and every kept reproducer:
//   tovik_fuzz_replay <target> [-dict=<file>] <file or folder>...
// A dictionary given is checked as libFuzzer would read it; one that does
// not parse fails the replay.
// A folder is replayed file by file (sorted, so runs repeat); a missing
// folder counts as empty, as a target may have no reproducers yet.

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
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\ntargets:", argv[0]);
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
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("-dict=", 0) == 0) {
            std::string error;
            if (!Fuzz::dictionaryParses(argument.substr(6), error)) {
                std::fprintf(stderr, "%s: dictionary does not parse: %s\n", target->name, error.c_str());
                return 1;
            }
            continue;
        }
        for (const std::string& path : filesUnder(argv[i])) {
            std::ifstream in(path, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "replaying %s\n", path.c_str());
            target->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    std::fprintf(stderr, "%s: %d inputs replayed\n", target->name, replayed);
    return 0;
}
