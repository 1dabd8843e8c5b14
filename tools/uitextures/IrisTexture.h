#pragma once

#include <string>

namespace UiTextures {

// The iris transition's blade: a square plate of brushed metal with a dark
// rim, a lit leading edge and three rivets. Writes a lossless WebP.
bool paintIris(const std::string& path);

}  // namespace UiTextures
