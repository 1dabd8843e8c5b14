#pragma once

#include <string>

namespace Tovik {

// One photo of a pack's album as the likes store keeps it: every field is
// the text the service answered, "(null)" where the answer had none.
struct Level {
    std::string levelId;
    std::string packageId;
    std::string levelName;
    std::string packageName;
    std::string numberOfLikes;
    std::string userLikes;
};

}  // namespace Tovik
