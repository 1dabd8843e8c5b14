/*
 * Keeps the process-wide list of fuzz targets, which registration fills and lookups search by
 * name.
 */
#include "FuzzTarget.h"

namespace Fuzz {

namespace {

std::vector<Target>& table() {
    static std::vector<Target> targets;
    return targets;
}

}  // namespace

int registerTarget(const Target& target) {
    table().push_back(target);
    return int(table().size());
}

const Target* findTarget(const std::string& name) {
    for (const Target& target : table()) {
        // Points into the vector, so it holds only until another registerTarget call.
        if (name == target.name) return &target;
    }
    return nullptr;
}

const std::vector<Target>& allTargets() { return table(); }

}  // namespace Fuzz
