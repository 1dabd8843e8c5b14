#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Tovik {

// The player's progress as short text records for the cloud key-value store,
// and the merge of those records back into database 1000. Merging only ever
// improves progress: flags are OR-ed, counters and scores keep the larger
// value, and a level's find is taken from another device only where this one
// has none (a level holds one find; the player's own is never swapped for
// another's), so two installs that trade their texts both end at the better
// of every value and a second trade changes nothing.
//
// The copy is in memory only, static, and lives until resetAll. The shell
// decides when to merge and send; everything runs on the main thread.
//
// Cloud text comes from another device: every key and value read from it is
// bound into the SQL, never written into its text, and a record whose
// numbers no game could have stored (stars outside 0..3, a negative count or
// score, progress outside 0..255) is refused with a logged error instead of
// being cut to 8 bits or read as a huge unsigned count. The copy holds only
// records naming a row of this device (a pack, level, achievement,
// collectible, challenge or villain object of its database) and finds naming
// an item of the game, so what this device sends is its own progress and
// fits the store however much another device wrote.
//
// A cloud text that shows a later version's records (a level record with
// more fields than this version writes) is remembered per kind until a later
// fetch no longer shows one: its readable records still merge, and the shell
// leaves the cloud's text of that kind as it is, since sending this version's
// copy over it would drop what only the later version can read. Any other
// text this version cannot read whole (cut short, a record that is not one
// key and one value, a value out of range) is this version's own, damaged:
// what could be read merges, the rest is refused with a logged line, and the
// next send writes the whole text again from the merged copy, so that the
// player's progress goes on reaching the other devices.
class PlayerDataSerializer {
public:
    PlayerDataSerializer() = delete;

    // The six kinds of record, in the argument order of mergeRemoteInfo.
    enum RecordKind { RK_LEVEL_PACKS, RK_LEVELS, RK_ACHIEVEMENTS, RK_COLLECTIBLES, RK_CHALLENGES, RK_EVIL_OBJECTS };
    static const int RECORD_KIND_COUNT = 6;

    // Finishes of one level that a merge accepts from the cloud: one finish
    // every ten seconds, day and night, for four months. Far below what
    // anyone plays, and small enough that the finishes of every level of the
    // catalogue still add up to well inside an int.
    static const uint32_t MAX_TIMES_FINISHED = 1000000;

    struct LevelPackInfo {
        bool unlocked = false;
    };

    struct LevelInfo {
        uint8_t stars = 0;
        bool unlocked = false;
        uint32_t timesFinished = 0;
        uint32_t bestScore = 0;
        std::string collectibleFound;

        // Keeps the larger stars, times finished and best score, ORs unlocked
        // and takes the other's collectible text only while this one is "0"
        // or empty and the other is neither. True when anything changed.
        bool merge(uint8_t otherStars, bool otherUnlocked, uint32_t otherTimesFinished, uint32_t otherBestScore,
                   const std::string& otherCollectibleFound);
    };

    struct AchievementInfo {
        uint8_t progress = 0;  // the percentage scaled to 0..255
    };

    // Also the record of the villain story's evil objects.
    struct CollectibleInfo {
        bool unlocked = false;
        bool viewed = false;
    };

    struct ChallengeInfo {
        bool completed = false;
    };

    // The six local tables into the copy; true when the copy changed.
    static bool initAndMergeLocalInfo();
    // The six cloud texts into the copy and the database; true when the copy
    // changed. Every table runs even after one reported a change.
    static bool mergeRemoteInfo(const std::string& levelPackText, const std::string& levelText,
                                const std::string& achievementText, const std::string& collectibleText,
                                const std::string& challengeText, const std::string& evilObjectText);

    // Each map's records in key order; an empty map gives an empty text.
    static std::string serializeLevelPackInfo();
    static std::string serializeLevelInfo();
    static std::string serializeAchievementInfo();
    static std::string serializeCollectibleInfo();
    static std::string serializeChallengeInfo();
    static std::string serializeEvilObjectInfo();

    // Empties the copy and forgets every later version's text; the database
    // is not touched.
    static void resetAll();

    // True while the last cloud text of this kind merged showed a later
    // version's records; false before any merge.
    static bool isRemoteOfLaterVersion(RecordKind kind);

    // Progress of a stored percentage: times 2.55 in single precision,
    // truncated (100 gives 255, 50 gives 127).
    static uint8_t progressFromPercent(float percent);

    static std::map<std::string, LevelPackInfo> mLevelPackInfo;
    static std::map<std::string, LevelInfo> mLevelInfo;
    static std::map<std::string, AchievementInfo> mAchievementInfo;
    static std::map<std::string, CollectibleInfo> mCollectibleInfo;
    static std::map<unsigned, ChallengeInfo> mChallengeInfo;
    static std::map<std::string, CollectibleInfo> mEvilObjectInfo;
    static bool mRemoteOfLaterVersion[RECORD_KIND_COUNT];

private:
    static bool initAndMergeLocalLevelPackInfo();
    static bool initAndMergeLocalLevelInfo();
    static bool initAndMergeLocalAchievementInfo();
    static bool initAndMergeLocalCollectibleInfo();
    static bool initAndMergeLocalChallengeInfo();
    static bool initAndMergeLocalEvilObjectInfo();

    static bool deserializeAndMergeLevelPackInfo(const std::string& text);
    static bool deserializeAndMergeLevelInfo(const std::string& text);
    static bool deserializeAndMergeAchievementInfo(const std::string& text);
    static bool deserializeAndMergeCollectibleInfo(const std::string& text);
    static bool deserializeAndMergeChallengeInfo(const std::string& text);
    static bool deserializeAndMergeEvilObjectInfo(const std::string& text);

    // Raise the database row of the key toward the record; a key without a
    // row changes nothing.
    static void _updateLocalLevelPackInfo(const std::string& key, const LevelPackInfo& info);
    static void _updateLocalLevelInfo(const std::string& key, const LevelInfo& info);
    static void _updateLocalAchievementInfo(const std::string& key, const AchievementInfo& info);
    static void _updateLocalCollectibleInfo(const std::string& key, const CollectibleInfo& info);
    static void _updateLocalChallengeInfo(unsigned id, const ChallengeInfo& info);
    static void _updateLocalEvilObjectInfo(const std::string& key, const CollectibleInfo& info);
};

}  // namespace Tovik
