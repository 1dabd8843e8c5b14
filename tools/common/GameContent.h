#pragma once

// The game's own content folder as the file manager's "/Tovik/..." root, for
// the tools and benchmarks that play levels. Needs TOVIK_SOURCE_DIR.

#include "IO/FileManager.h"

#include <string>

namespace GameContent {

// Added once per program, however often it is asked.
inline void addContentFolder() {
    static bool added = false;
    if (added) return;
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(std::string(TOVIK_SOURCE_DIR) + "/content",
                                                                             1);
    added = true;
}

}  // namespace GameContent
