#pragma once

#include "StoryPackAssetManager.h"

namespace Tovik {

// Story pack 1002: folder "agentsiap-v5", announced installed with 1146.
class AgentsPackAssetManager : public StoryPackAssetManager {
public:
    static const Names kNames;
    // initWithVOSKPath: the content folder.
    explicit AgentsPackAssetManager(const std::string& voskPath);
};

}  // namespace Tovik
