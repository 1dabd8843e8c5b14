#pragma once

#include "Utilities/ContentScriptGuard.h"

#include <string>
#include <vector>

namespace Tovik {

// The names the shell runs each story pack's script as, by which the rules
// below know what the pack owns.
inline const char* const kVillainStoryPack = "ZorbPack";
inline const char* const kAgentsStoryPack = "AgentsPack";

// What a story pack owns in the game database: the chapters (LevelPackInfo
// PackNames) of its storyline, the only ones its levels may go into, and the
// PlayerData names it may record itself under. Every other name (the age
// gate's answer, the packs' states, the game's counters, the other pack's
// record) is the game's or the player's.
struct StoryPackRows {
    std::string pack;
    std::vector<std::string> chapters;
    std::vector<std::string> playerData;
};
const std::vector<StoryPackRows>& storyPackRows();

// What a script that came with downloaded content (a story pack's, a content
// archive's) may write in the game database, as the one list the engine's
// ContentScriptGuard holds it to: the tables a pack's content adds rows to
// (its levels, its packs, their voice lines, and the row that records the
// pack installed) with the columns it may set in them, and for every table
// of the game the columns the game finds its rows by (the keys of its
// queries), by which the rows that were there before the script are
// compared after it. The rows a script adds to the levels, the packs and
// PlayerData are bounded by what the pack it installs owns (storyPackRows);
// a content archive's script, run for no pack, adds none there. Every other
// write is refused: the player's progress, settings, finds, achievements,
// held commands and the database version are never content.
std::vector<Quendal::ContentScriptGuard::Table> contentScriptRules();

}  // namespace Tovik
