#pragma once

// The game's own content folder as a base path of the engine's default file
// handler, so tests read the shipped layouts, levels, sounds and textures;
// beside it the build's content folder, which holds the baked fonts.

#include "IO/FileManager.h"

#include <set>
#include <string>

// The build's content folder, defined with the other build paths.
extern "C" const char tovik_path_built_content[];

namespace TestSupport {

// Added once per test program and priority: the handler keeps every path it
// is given, and suites share one handler.
inline void addShippedContent(int priority) {
    static std::set<int> added;
    if (!added.insert(priority).second) return;
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(std::string(TOVIK_SOURCE_DIR) + "/content",
                                                                             priority);
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(tovik_path_built_content, priority);
}

}  // namespace TestSupport
