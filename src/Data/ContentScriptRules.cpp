#include "Data/ContentScriptRules.h"

#include "Data/SharedNames.h"

namespace Tovik {

const std::vector<StoryPackRows>& storyPackRows() {
    static const std::vector<StoryPackRows> packs = {
        {.pack = kVillainStoryPack,
         .chapters = {"LP_ZORB_ONE", "LP_ZORB_TWO", "LP_ZORB_THREE", "LP_BONUS_ZORB"},
         .playerData = {"ZorbPackContentInstalled"}},
        {.pack = kAgentsStoryPack,
         .chapters = {"LP_AGENTS_ONE", "LP_AGENTS_TWO", "LP_AGENTS_THREE", "LP_AGENTS_FOUR", "LP_AGENTS_BONUS"},
         .playerData = {"AgentsPackContentInstalled"}},
    };
    return packs;
}

namespace {

// column of the rows a pack adds holds what field of storyPackRows gives the
// pack; once: each of those values in one row alone.
Quendal::ContentScriptGuard::Table::Owned ownedBy(const std::string& column,
                                                  std::vector<std::string> StoryPackRows::*field, bool once = false) {
    Quendal::ContentScriptGuard::Table::Owned owned{.column = column, .byPack = {}, .once = once};
    for (const StoryPackRows& pack : storyPackRows()) owned.byPack[pack.pack] = pack.*field;
    return owned;
}

}  // namespace

std::vector<Quendal::ContentScriptGuard::Table> contentScriptRules() {
    const std::string* level = TK::LevelInfoColumns;
    const std::string* pack = TK::LevelPackInfoColumns;
    const std::string* voice = TK::VoiceInfoColumns;
    const std::string* player = TK::PlayerDataColumns;  // position 0 is the table's name
    const std::string* collectible = TK::CollectibleInfoColumns;
    const std::string* challenge = TK::ChallengeInfoColumns;
    const std::string* evil = TK::EvilObjectInfoColumns;
    const std::string* hub = TK::HubInfoColumns;
    const std::string* event = TK::TimebasedEventInfoColumns;
    const std::string* achievement = TK::AchievementsColumns;
    return {
        // A pack's own levels. Stars, plays, finishes, scores, times and the
        // find are what playing earns; a row's ID is its place in its pack,
        // given when the row is added, never moved afterwards. A level found
        // by a known name or file, or listed in a known pack, is not the pack's;
        // nor is one in another story's chapter, even one listed without
        // levels yet, whose stars its story's totals would count.
        {.name = "LevelInfo",
         .keys = {level[0], level[1], level[2], level[3]},
         .content = {level[1], level[2], level[3], level[5], level[8], level[13], level[14], level[15], level[16],
                     level[17], level[18], level[19]},
         .owned = {ownedBy(level[3], &StoryPackRows::chapters)}},
        // A chapter only of the pack's own, and only under a storyline of its
        // own: a pack added to a known storyline would change that
        // storyline's pages and its count of stars.
        {.name = "LevelPackInfo",
         .keys = {pack[0], pack[1], pack[2]},
         .content = {pack[1], pack[2], pack[3], pack[4], pack[5], pack[6], pack[7], pack[8], pack[9], pack[10],
                     pack[11], pack[12], pack[13], pack[14], pack[15]},
         .owned = {ownedBy(pack[2], &StoryPackRows::chapters)}},
        {.name = "VoiceInfo",
         .keys = {voice[0], voice[1]},
         .content = {voice[1], voice[2], voice[3], voice[4], voice[5], voice[6], voice[7], voice[8], voice[9]}},
        // The pack's record of itself ("ZorbPackContentInstalled"), once;
        // every event the game knows ("EDOB", the pack states) stays as it
        // is, and one it lacks (a save without an age yet) is not content's
        // to add.
        {.name = player[0],
         .keys = {player[2]},
         .content = {player[2], player[3], player[4]},
         .owned = {ownedBy(player[2], &StoryPackRows::playerData, true)}},
        // The player's or the game's alone: compared, never written.
        {.name = "Settings", .keys = {TK::SettingsColumns[0]}, .content = {}},
        {.name = "CommandURI", .keys = {}, .content = {}},
        {.name = "Achievements", .keys = {achievement[0], achievement[1]}, .content = {}},
        {.name = "CollectibleInfo", .keys = {collectible[0], collectible[6], collectible[7]}, .content = {}},
        {.name = "AgentsCollectibleInfo", .keys = {collectible[0], collectible[6], collectible[7]}, .content = {}},
        {.name = "EvilObjectInfo", .keys = {evil[0], evil[1]}, .content = {}},
        {.name = "ZorbChallengeInfo", .keys = {challenge[0], challenge[3]}, .content = {}},
        {.name = "AgentsChallengeInfo", .keys = {challenge[0], challenge[3]}, .content = {}},
        {.name = "HubInfo", .keys = {hub[0], hub[1]}, .content = {}},
        {.name = "TimebasedEventInfo", .keys = {event[0], event[1]}, .content = {}},
    };
}

}  // namespace Tovik
