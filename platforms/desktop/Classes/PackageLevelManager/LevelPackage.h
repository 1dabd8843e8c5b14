#pragma once

#include <string>

namespace Tovik {

// One album of the game page as the likes store keeps it: a level pack.
struct LevelPackage {
    std::string packageId;
    std::string packageName;
};

}  // namespace Tovik
