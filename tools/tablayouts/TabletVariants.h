#pragma once

#include <string>
#include <vector>

namespace TabletLayoutTool {

// Writes into outDir the tablet variant of each phone layout named, under its
// tabletName. A hand-made variant lying beside the phone layout (its
// tabletName, in the same folder) is the one a tablet gets: it is copied as
// it is. Every other variant is made by rule (makeTabletLayout), from the
// bases of the phone layout's "baseLayoutFile" chain that are among the
// files named (looked up by file name; a chain that loops or leaves them
// stops there). A variant whose text is unchanged is not written again, so
// a build that changed nothing touches nothing.
//
// Returns the number of layouts that could not be read, made or written;
// each is named with its reason on a line of errors.
int writeTabletVariants(const std::string& outDir, const std::vector<std::string>& phonePaths, std::string& errors);

}  // namespace TabletLayoutTool
