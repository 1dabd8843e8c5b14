#pragma once

// The game's own content folder as the file manager's "/Tovik/..." root, for
// the tools and benchmarks that play levels, with the build's content folder
// (the baked fonts) beside it. Needs TOVIK_SOURCE_DIR.

#include "IO/FileManager.h"

#include <string>

// The build's content folder, defined with the other build paths.
extern "C" const char tovik_path_built_content[];

namespace GameContent {

// Added once per program, however often it is asked.
inline void addContentFolder() {
    static bool added = false;
    if (added) return;
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(std::string(TOVIK_SOURCE_DIR) + "/content",
                                                                             1);
    // The baked fonts are build output.
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(tovik_path_built_content, 1);
    added = true;
}

}  // namespace GameContent
