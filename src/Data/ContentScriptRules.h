#pragma once

#include "Utilities/ContentScriptGuard.h"

#include <vector>

namespace Tovik {

// What a script that came with downloaded content (a story pack's, a content
// archive's) may write in the game database, as the one list the engine's
// ContentScriptGuard holds it to: the tables a pack's content adds rows to
// (its levels, its packs, their voice lines, and the row that records the
// pack installed) with the columns it may set in them, and for every table
// of the game the columns the game finds its rows by (the keys of its
// queries), by which the rows that were there before the script are
// compared after it. Every other write is refused: the player's progress,
// settings, finds, achievements, held commands and the database version
// are never content.
std::vector<Quendal::ContentScriptGuard::Table> contentScriptRules();

}  // namespace Tovik
