#pragma once

#include "StoryPackAssetManager.h"

namespace Tovik {

// Story pack 1001: folder "zorbiap-v4", announced installed with 1136.
class ZorbPackAssetManager : public StoryPackAssetManager {
public:
    static const Names kNames;
    // initWithVOSKPath: the content folder.
    explicit ZorbPackAssetManager(const std::string& voskPath);
};

}  // namespace Tovik
