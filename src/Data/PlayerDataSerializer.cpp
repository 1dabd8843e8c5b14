#include "Data/PlayerDataSerializer.h"

#include "Achievements/AchievementManager.h"
#include "Data/SharedNames.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseManager;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::Logger;
using Quendal::MAIN_DATABASE_ID;
using Quendal::StringHelper;

std::map<std::string, PlayerDataSerializer::LevelPackInfo> PlayerDataSerializer::mLevelPackInfo;
std::map<std::string, PlayerDataSerializer::LevelInfo> PlayerDataSerializer::mLevelInfo;
std::map<std::string, PlayerDataSerializer::AchievementInfo> PlayerDataSerializer::mAchievementInfo;
std::map<std::string, PlayerDataSerializer::CollectibleInfo> PlayerDataSerializer::mCollectibleInfo;
std::map<unsigned, PlayerDataSerializer::ChallengeInfo> PlayerDataSerializer::mChallengeInfo;
std::map<std::string, PlayerDataSerializer::CollectibleInfo> PlayerDataSerializer::mEvilObjectInfo;
bool PlayerDataSerializer::mRemoteOfLaterVersion[PlayerDataSerializer::RECORD_KIND_COUNT] = {};

namespace {

const char* const kPlayerDataSerializerTag = "Tovik";

// Column positions in the shared name arrays.
enum { PD_LP_PACK_NAME = 2, PD_LP_UNLOCKED = 4 };
enum {
    PD_LI_NAME = 1,
    PD_LI_STARS = 4,
    PD_LI_UNLOCKED = 5,
    PD_LI_TIMES_FINISHED = 7,
    PD_LI_BEST_SCORE = 9,
    PD_LI_COLLECTIBLE = 10
};
enum { PD_ACH_ID = 1, PD_ACH_PERCENT = 4 };
enum { PD_CI_UNLOCKED = 1, PD_CI_VIEWED = 2, PD_CI_BASE_NAME = 6 };
enum { PD_EO_BASE_NAME = 1, PD_EO_UNLOCKED = 4, PD_EO_VIEWED = 5 };
enum { PD_CH_ID = 0, PD_CH_COMPLETED = 2 };

const int kMaxStars = 3;
// The fields of a level record this version writes: stars, unlocked, times
// finished, best score, collectible.
const size_t kLevelFields = 5;
const int kMaxProgress = 255;
const long long kMaxCount = 0x7FFFFFFF;  // what intToStr writes without a sign
// progress x 100 / 255 in single precision; times 2.55 it gives the progress back.
const float kPercentPerProgress = 0.3921569f;

typedef std::pair<std::string, std::string> Record;

// Whether the text being merged so far showed a record of a later version;
// set by such a record. One text is merged at a time, on the main thread.
bool gTextOfLaterVersion = false;

// The C "%i" reading: decimal, hexadecimal after "0x", octal after a leading
// 0; text that is not a number reads 0, one too large saturates.
long long readNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }

// The table whose rows a kind of record names, and the column that holds the
// record's key; a numeric key is compared as the number it reads as.
struct RowKeys {
    const char* table;
    const std::string& column;
    bool numeric;
};

// The records of one cloud text: every one with exactly one ":" whose key
// names a row of this device. A final ";" adds no empty record; a record of
// another shape is skipped. A text whose last record has no ";" was cut
// short: that record still merges (a number cut short only reads smaller,
// and merges only ever raise), and the next send writes the text whole
// again. Either is logged.
//
// A record naming no row here (a pack this device has not installed, an
// older or newer catalogue, or plain filler) is left out of the copy: the
// copy is this device's progress, and what it sends must fit the store
// whatever another device wrote. Carried along, a text another device had
// filled to the store's bound made every send of this one too large, and
// this device's progress never reached the cloud again. The device that
// owns such a row sends it again with its next change.
std::vector<Record> readRecords(const char* kind, const std::string& text, const RowKeys& rows) {
    std::set<std::string> own;
    DatabaseIterator keys(MAIN_DATABASE_ID, rows.column, rows.table);
    while (keys.next()) own.insert(keys.getStringAtIndex(0));
    std::vector<Record> records;
    gTextOfLaterVersion = false;
    size_t skipped = 0, foreign = 0;
    for (const std::string& record : StringHelper::split(text, ';')) {
        if (record.empty()) continue;
        const std::vector<std::string> parts = StringHelper::split(record, ':');
        if (parts.size() != 2) {
            ++skipped;
        } else if (own.count(rows.numeric ? std::to_string(readNumber(parts[0])) : parts[0]) == 0) {
            ++foreign;
        } else {
            records.push_back(Record(parts[0], parts[1]));
        }
    }
    if (!text.empty() && text.back() != ';')
        Logger::printf(kPlayerDataSerializerTag, Logger::SEV_WARN, "PlayerDataSerializer: %s text cut short\n", kind);
    if (skipped > 0)
        Logger::printf(kPlayerDataSerializerTag, Logger::SEV_WARN,
                       "PlayerDataSerializer: %s text: %zu records that are not one key and one value skipped\n", kind,
                       skipped);
    if (foreign > 0)
        Logger::printf(kPlayerDataSerializerTag, Logger::SEV_INFO,
                       "PlayerDataSerializer: %s text: %zu records naming nothing of this device left out\n", kind,
                       foreign);
    return records;
}

bool inRange(long long value, long long low, long long high) { return value >= low && value <= high; }

void refuse(const char* kind, const Record& record, const char* why) {
    Logger::printf(kPlayerDataSerializerTag, Logger::SEV_ERROR, "PlayerDataSerializer: %s record '%s' refused: %s\n",
                   kind, record.first.c_str(), why);
}

std::string flag(bool set, char on) { return std::string(1, set ? on : char(on - 'A' + 'a')); }

bool startsWith(const std::string& text, size_t index, char c) { return text.size() > index && text[index] == c; }

// Assignments of one UPDATE, each "column = ?" with its bound value.
struct Assignments {
    std::string set;
    DatabaseValues values;

    void add(const std::string& column, const DatabaseValue& value) {
        if (!set.empty()) set += ", ";
        set += column + " = ?";
        values.push_back(value);
    }
    // Writes the assignments to the row the key names; nothing when there are none.
    void apply(const std::string& table, const std::string& keyColumn, const DatabaseValue& key) {
        if (set.empty()) return;
        values.push_back(key);
        DatabaseManager::updateEntry(MAIN_DATABASE_ID, table, set, keyColumn + " = ?", values);
    }
};

// Flag columns of the collectible and evil-object rows raised toward a record.
struct FlagTable {
    const char* table;
    const std::string& key;
    const std::string& unlocked;
    const std::string& viewed;
};

// Each merge reads its row, ends the read, then writes: a write made while
// the connection still reads cannot wait for the database's write lock
// (SQLite fails it at once, past the busy handler), so a content script
// holding the file would cost the merged progress instead of yielding.
void raiseFlags(const FlagTable& names, const std::string& key, const PlayerDataSerializer::CollectibleInfo& info) {
    Assignments changes;
    {
        DatabaseIterator row(MAIN_DATABASE_ID, names.unlocked + ", " + names.viewed, names.table, names.key + " = ?",
                             DatabaseValues{DatabaseValue(key)});
        if (!row.next()) return;
        if (info.unlocked && !row.getBoolAtIndex(0)) changes.add(names.unlocked, DatabaseValue(1));
        if (info.viewed && !row.getBoolAtIndex(1)) changes.add(names.viewed, DatabaseValue(1));
    }
    changes.apply(names.table, names.key, DatabaseValue(key));
}

FlagTable collectibleTable() {
    return {"CollectibleInfo", TK::CollectibleInfoColumns[PD_CI_BASE_NAME], TK::CollectibleInfoColumns[PD_CI_UNLOCKED],
            TK::CollectibleInfoColumns[PD_CI_VIEWED]};
}

FlagTable evilObjectTable() {
    return {"EvilObjectInfo", TK::EvilObjectInfoColumns[PD_EO_BASE_NAME], TK::EvilObjectInfoColumns[PD_EO_UNLOCKED],
            TK::EvilObjectInfoColumns[PD_EO_VIEWED]};
}

bool mergeLocalFlags(const FlagTable& names, std::map<std::string, PlayerDataSerializer::CollectibleInfo>& copy) {
    bool changed = false;
    DatabaseIterator rows(MAIN_DATABASE_ID, names.key + ", " + names.unlocked + ", " + names.viewed, names.table);
    while (rows.next()) {
        const std::string key = rows.getStringAtIndex(0);
        const bool unlocked = rows.getBoolAtIndex(1), viewed = rows.getBoolAtIndex(2);
        auto found = copy.find(key);
        if (found == copy.end()) {
            copy[key] = {unlocked, viewed};
            changed = true;
            continue;
        }
        changed |= (unlocked && !found->second.unlocked) || (viewed && !found->second.viewed);
        found->second.unlocked |= unlocked;
        found->second.viewed |= viewed;
    }
    return changed;
}

// A remote flag record: into the copy, and, when new or raised, toward the row.
bool mergeRemoteFlags(const char* kind, const std::string& text, const FlagTable& names,
                      std::map<std::string, PlayerDataSerializer::CollectibleInfo>& copy,
                      void (*update)(const std::string&, const PlayerDataSerializer::CollectibleInfo&)) {
    bool changed = false;
    for (const Record& record : readRecords(kind, text, {names.table, names.key, false})) {
        const PlayerDataSerializer::CollectibleInfo remote = {startsWith(record.second, 0, 'U'),
                                                              startsWith(record.second, 1, 'V')};
        auto found = copy.find(record.first);
        bool raised = found == copy.end();
        if (raised) {
            copy[record.first] = remote;
        } else {
            raised = (remote.unlocked && !found->second.unlocked) || (remote.viewed && !found->second.viewed);
            found->second.unlocked |= remote.unlocked;
            found->second.viewed |= remote.viewed;
        }
        if (raised) update(record.first, remote);
        changed |= raised;
    }
    return changed;
}

std::string serializeFlags(const std::map<std::string, PlayerDataSerializer::CollectibleInfo>& copy) {
    std::string text;
    for (const auto& [key, info] : copy) text += key + ":" + flag(info.unlocked, 'U') + flag(info.viewed, 'V') + ";";
    return text;
}

// A level record's value, or false (logged) for numbers no game stores.
bool readLevelRecord(const Record& record, PlayerDataSerializer::LevelInfo& level) {
    const std::vector<std::string> parts = StringHelper::split(record.second, ',');
    if (parts.size() < 4) return true;  // all zeros
    if (parts.size() > kLevelFields) {
        // The only form a later version's record can take that this one
        // recognises: its text is left in the cloud for that version.
        gTextOfLaterVersion = true;
        refuse("level", record, "more fields than this version writes");
        return false;
    }
    const long long stars = readNumber(parts[0]);
    const long long timesFinished = readNumber(parts[2]);
    const long long bestScore = readNumber(parts[3]);
    if (!inRange(stars, 0, kMaxStars)) {
        refuse("level", record, "stars outside 0..3");
        return false;
    }
    if (!inRange(timesFinished, 0, PlayerDataSerializer::MAX_TIMES_FINISHED) || !inRange(bestScore, 0, kMaxCount)) {
        refuse("level", record, "negative or oversized count or score");
        return false;
    }
    level.stars = uint8_t(stars);
    level.unlocked = startsWith(parts[1], 0, 'U');
    level.timesFinished = uint32_t(timesFinished);
    level.bestScore = uint32_t(bestScore);
    if (parts.size() > 4) level.collectibleFound = parts[4];
    return true;
}

bool isMeaningfulText(const std::string& text) { return !text.empty() && text != "0"; }

// A level's collectible text holds the name of one of the three tables'
// items, as a won level writes it; anything else from the cloud is left out
// of the copy and the row.
bool isKnownCollectible(const std::string& name) {
    const FlagTable tables[] = {collectibleTable(), evilObjectTable()};
    for (const FlagTable& names : tables) {
        DatabaseIterator row(MAIN_DATABASE_ID, names.key, names.table, names.key + " = ?",
                             DatabaseValues{DatabaseValue(name)});
        if (row.next()) return true;
    }
    DatabaseIterator agents(MAIN_DATABASE_ID, TK::CollectibleInfoColumns[PD_CI_BASE_NAME], "AgentsCollectibleInfo",
                            TK::CollectibleInfoColumns[PD_CI_BASE_NAME] + " = ?", DatabaseValues{DatabaseValue(name)});
    if (agents.next()) return true;
    Logger::printf(kPlayerDataSerializerTag, Logger::SEV_ERROR,
                   "PlayerDataSerializer: collectible '%s' is no item of this game; not stored\n", name.c_str());
    return false;
}

// A record of one flag into the copy: inserted, or the flag OR-ed. True when
// the copy changed.
template <typename Map>
bool mergeOneFlag(Map& copy, const typename Map::key_type& key, bool set, bool Map::mapped_type::*flag) {
    auto found = copy.find(key);
    if (found == copy.end()) {
        copy[key].*flag = set;
        return true;
    }
    if (!set || found->second.*flag) return false;
    found->second.*flag = true;
    return true;
}

}  // namespace

bool PlayerDataSerializer::LevelInfo::merge(uint8_t otherStars, bool otherUnlocked, uint32_t otherTimesFinished,
                                            uint32_t otherBestScore, const std::string& otherCollectibleFound) {
    bool changed = false;
    if (otherStars > stars) stars = otherStars, changed = true;
    if (otherUnlocked && !unlocked) unlocked = true, changed = true;
    if (otherTimesFinished > timesFinished) timesFinished = otherTimesFinished, changed = true;
    if (otherBestScore > bestScore) bestScore = otherBestScore, changed = true;
    if (!isMeaningfulText(collectibleFound) && isMeaningfulText(otherCollectibleFound)) {
        collectibleFound = otherCollectibleFound;
        changed = true;
    }
    return changed;
}

uint8_t PlayerDataSerializer::progressFromPercent(float percent) { return uint8_t(int(percent * 2.55f)); }

bool PlayerDataSerializer::initAndMergeLocalInfo() {
    bool changed = initAndMergeLocalLevelPackInfo();
    changed |= initAndMergeLocalLevelInfo();
    changed |= initAndMergeLocalAchievementInfo();
    changed |= initAndMergeLocalCollectibleInfo();
    changed |= initAndMergeLocalChallengeInfo();
    changed |= initAndMergeLocalEvilObjectInfo();
    return changed;
}

bool PlayerDataSerializer::mergeRemoteInfo(const std::string& levelPackText, const std::string& levelText,
                                           const std::string& achievementText, const std::string& collectibleText,
                                           const std::string& challengeText, const std::string& evilObjectText) {
    bool changed = deserializeAndMergeLevelPackInfo(levelPackText);
    mRemoteOfLaterVersion[RK_LEVEL_PACKS] = gTextOfLaterVersion;
    changed |= deserializeAndMergeLevelInfo(levelText);
    mRemoteOfLaterVersion[RK_LEVELS] = gTextOfLaterVersion;
    changed |= deserializeAndMergeAchievementInfo(achievementText);
    mRemoteOfLaterVersion[RK_ACHIEVEMENTS] = gTextOfLaterVersion;
    changed |= deserializeAndMergeCollectibleInfo(collectibleText);
    mRemoteOfLaterVersion[RK_COLLECTIBLES] = gTextOfLaterVersion;
    changed |= deserializeAndMergeChallengeInfo(challengeText);
    mRemoteOfLaterVersion[RK_CHALLENGES] = gTextOfLaterVersion;
    changed |= deserializeAndMergeEvilObjectInfo(evilObjectText);
    mRemoteOfLaterVersion[RK_EVIL_OBJECTS] = gTextOfLaterVersion;
    return changed;
}

bool PlayerDataSerializer::isRemoteOfLaterVersion(RecordKind kind) {
    return kind >= 0 && kind < RECORD_KIND_COUNT && mRemoteOfLaterVersion[kind];
}

void PlayerDataSerializer::resetAll() {
    mLevelPackInfo.clear();
    mLevelInfo.clear();
    mAchievementInfo.clear();
    mCollectibleInfo.clear();
    mChallengeInfo.clear();
    mEvilObjectInfo.clear();
    for (bool& later : mRemoteOfLaterVersion) later = false;
}

// Local merges.

bool PlayerDataSerializer::initAndMergeLocalLevelPackInfo() {
    bool changed = false;
    DatabaseIterator rows(MAIN_DATABASE_ID,
                          TK::LevelPackInfoColumns[PD_LP_PACK_NAME] + ", " + TK::LevelPackInfoColumns[PD_LP_UNLOCKED],
                          "LevelPackInfo");
    while (rows.next())
        changed |= mergeOneFlag(mLevelPackInfo, rows.getStringAtIndex(0), rows.getBoolAtIndex(1),
                                &LevelPackInfo::unlocked);
    return changed;
}

bool PlayerDataSerializer::initAndMergeLocalLevelInfo() {
    bool changed = false;
    const std::string* c = TK::LevelInfoColumns;
    DatabaseIterator rows(MAIN_DATABASE_ID,
                          c[PD_LI_NAME] + ", " + c[PD_LI_STARS] + ", " + c[PD_LI_UNLOCKED] + ", " +
                              c[PD_LI_TIMES_FINISHED] + ", " + c[PD_LI_BEST_SCORE] + ", " + c[PD_LI_COLLECTIBLE],
                          "LevelInfo");
    while (rows.next()) {
        LevelInfo row;
        row.stars = uint8_t(rows.getIntAtIndex(1));
        row.unlocked = rows.getBoolAtIndex(2);
        row.timesFinished = uint32_t(rows.getIntAtIndex(3));
        row.bestScore = uint32_t(rows.getIntAtIndex(4));
        row.collectibleFound = rows.getStringAtIndex(5);
        const std::string key = rows.getStringAtIndex(0);
        auto found = mLevelInfo.find(key);
        if (found == mLevelInfo.end()) {
            mLevelInfo[key] = row;
            changed = true;
        } else {
            changed |= found->second.merge(row.stars, row.unlocked, row.timesFinished, row.bestScore,
                                           row.collectibleFound);
            // The row's find is this device's own, and the copy carries it
            // even over another device's, which the first fetch puts there
            // before the tables are read.
            if (isMeaningfulText(row.collectibleFound) && found->second.collectibleFound != row.collectibleFound) {
                found->second.collectibleFound = row.collectibleFound;
                changed = true;
            }
        }
    }
    return changed;
}

bool PlayerDataSerializer::initAndMergeLocalAchievementInfo() {
    bool changed = false;
    DatabaseIterator rows(MAIN_DATABASE_ID,
                          TK::AchievementsColumns[PD_ACH_ID] + ", " + TK::AchievementsColumns[PD_ACH_PERCENT],
                          "Achievements");
    while (rows.next()) {
        const std::string key = rows.getStringAtIndex(0);
        const float percent = rows.getFloatAtIndex(1);
        std::printf("name: %s\t\t\t\t[%f]\n", key.c_str(), percent);
        const uint8_t progress = progressFromPercent(percent);
        auto found = mAchievementInfo.find(key);
        if (found == mAchievementInfo.end()) {
            mAchievementInfo[key].progress = progress;
            changed = true;
        } else if (progress > found->second.progress) {
            found->second.progress = progress;
            changed = true;
        }
    }
    return changed;
}

bool PlayerDataSerializer::initAndMergeLocalCollectibleInfo() { return mergeLocalFlags(collectibleTable(), mCollectibleInfo); }

bool PlayerDataSerializer::initAndMergeLocalChallengeInfo() {
    bool changed = false;
    DatabaseIterator rows(MAIN_DATABASE_ID,
                          TK::ChallengeInfoColumns[PD_CH_ID] + ", " + TK::ChallengeInfoColumns[PD_CH_COMPLETED],
                          "ZorbChallengeInfo");
    while (rows.next())
        changed |= mergeOneFlag(mChallengeInfo, unsigned(rows.getIntAtIndex(0)), rows.getBoolAtIndex(1),
                                &ChallengeInfo::completed);
    return changed;
}

bool PlayerDataSerializer::initAndMergeLocalEvilObjectInfo() { return mergeLocalFlags(evilObjectTable(), mEvilObjectInfo); }

// Remote merges. A record new to the copy is compared with its row as well:
// at boot the copy is empty, and another device's progress must still reach
// this database.

bool PlayerDataSerializer::deserializeAndMergeLevelPackInfo(const std::string& text) {
    bool changed = false;
    const RowKeys rows = {"LevelPackInfo", TK::LevelPackInfoColumns[PD_LP_PACK_NAME], false};
    for (const Record& record : readRecords("pack", text, rows)) {
        const LevelPackInfo remote = {startsWith(record.second, 0, 'U')};
        const bool raised = mergeOneFlag(mLevelPackInfo, record.first, remote.unlocked, &LevelPackInfo::unlocked);
        if (raised) _updateLocalLevelPackInfo(record.first, remote);
        changed |= raised;
    }
    return changed;
}

bool PlayerDataSerializer::deserializeAndMergeLevelInfo(const std::string& text) {
    bool changed = false;
    const RowKeys rows = {"LevelInfo", TK::LevelInfoColumns[PD_LI_NAME], false};
    for (const Record& record : readRecords("level", text, rows)) {
        LevelInfo remote;
        if (!readLevelRecord(record, remote)) continue;
        if (isMeaningfulText(remote.collectibleFound) && !isKnownCollectible(remote.collectibleFound))
            remote.collectibleFound.clear();
        auto found = mLevelInfo.find(record.first);
        bool raised = found == mLevelInfo.end();
        if (raised) {
            mLevelInfo[record.first] = remote;
        } else {
            raised = found->second.merge(remote.stars, remote.unlocked, remote.timesFinished, remote.bestScore,
                                         remote.collectibleFound);
        }
        if (raised) _updateLocalLevelInfo(record.first, remote);
        changed |= raised;
    }
    return changed;
}

bool PlayerDataSerializer::deserializeAndMergeAchievementInfo(const std::string& text) {
    bool changed = false;
    const RowKeys rows = {"Achievements", TK::AchievementsColumns[PD_ACH_ID], false};
    for (const Record& record : readRecords("achievement", text, rows)) {
        const long long progress = readNumber(record.second);
        if (!inRange(progress, 0, kMaxProgress)) {
            refuse("achievement", record, "progress outside 0..255");
            continue;
        }
        auto found = mAchievementInfo.find(record.first);
        if (found == mAchievementInfo.end()) {
            found = mAchievementInfo.emplace(record.first, AchievementInfo{uint8_t(progress)}).first;
            changed = true;
        } else if (progress > found->second.progress) {
            found->second.progress = uint8_t(progress);
            changed = true;
        }
        _updateLocalAchievementInfo(record.first, found->second);
    }
    return changed;
}

bool PlayerDataSerializer::deserializeAndMergeCollectibleInfo(const std::string& text) {
    return mergeRemoteFlags("collectible", text, collectibleTable(), mCollectibleInfo, &_updateLocalCollectibleInfo);
}

bool PlayerDataSerializer::deserializeAndMergeChallengeInfo(const std::string& text) {
    bool changed = false;
    const RowKeys rows = {"ZorbChallengeInfo", TK::ChallengeInfoColumns[PD_CH_ID], true};
    for (const Record& record : readRecords("challenge", text, rows)) {
        const unsigned id = unsigned(readNumber(record.first));
        changed |= mergeOneFlag(mChallengeInfo, id, startsWith(record.second, 0, 'C'), &ChallengeInfo::completed);
        _updateLocalChallengeInfo(id, mChallengeInfo[id]);
    }
    return changed;
}

bool PlayerDataSerializer::deserializeAndMergeEvilObjectInfo(const std::string& text) {
    return mergeRemoteFlags("villain object", text, evilObjectTable(), mEvilObjectInfo, &_updateLocalEvilObjectInfo);
}

// Database write-backs: only ever raise a row.

void PlayerDataSerializer::_updateLocalLevelPackInfo(const std::string& key, const LevelPackInfo& info) {
    if (!info.unlocked) return;
    const std::string& name = TK::LevelPackInfoColumns[PD_LP_PACK_NAME];
    const std::string& unlocked = TK::LevelPackInfoColumns[PD_LP_UNLOCKED];
    DatabaseManager::updateEntry(MAIN_DATABASE_ID, "LevelPackInfo", unlocked + " = 1",
                                 name + " = ? AND " + unlocked + " = 0", DatabaseValues{DatabaseValue(key)});
}

void PlayerDataSerializer::_updateLocalLevelInfo(const std::string& key, const LevelInfo& info) {
    const std::string* c = TK::LevelInfoColumns;
    Assignments changes;
    {
        DatabaseIterator row(MAIN_DATABASE_ID,
                             c[PD_LI_STARS] + ", " + c[PD_LI_UNLOCKED] + ", " + c[PD_LI_TIMES_FINISHED] + ", " +
                                 c[PD_LI_BEST_SCORE] + ", " + c[PD_LI_COLLECTIBLE],
                             "LevelInfo", c[PD_LI_NAME] + " = ?", DatabaseValues{DatabaseValue(key)});
        if (!row.next()) return;
        if (row.getLongAtIndex(0) < info.stars) changes.add(c[PD_LI_STARS], DatabaseValue(int(info.stars)));
        if (info.unlocked && !row.getBoolAtIndex(1)) changes.add(c[PD_LI_UNLOCKED], DatabaseValue(1));
        if (row.getLongAtIndex(2) < info.timesFinished)
            changes.add(c[PD_LI_TIMES_FINISHED], DatabaseValue((long long)info.timesFinished));
        if (row.getLongAtIndex(3) < info.bestScore)
            changes.add(c[PD_LI_BEST_SCORE], DatabaseValue((long long)info.bestScore));
        // A level has one find: another device's fills it only while this one has none.
        if (!isMeaningfulText(row.getStringAtIndex(4)) && isMeaningfulText(info.collectibleFound))
            changes.add(c[PD_LI_COLLECTIBLE], DatabaseValue(info.collectibleFound));
    }
    // The read has ended (see raiseFlags).
    changes.apply("LevelInfo", c[PD_LI_NAME], DatabaseValue(key));
}

void PlayerDataSerializer::_updateLocalAchievementInfo(const std::string& key, const AchievementInfo& info) {
    const std::string& id = TK::AchievementsColumns[PD_ACH_ID];
    const std::string& percentColumn = TK::AchievementsColumns[PD_ACH_PERCENT];
    {
        // The read ends before the write (see raiseFlags).
        DatabaseIterator row(MAIN_DATABASE_ID, percentColumn, "Achievements", id + " = ?",
                             DatabaseValues{DatabaseValue(key)});
        if (!row.next() || progressFromPercent(row.getFloatAtIndex(0)) >= info.progress) return;
    }
    const float percent = float(info.progress) * kPercentPerProgress;
    char text[64];
    std::snprintf(text, sizeof(text), "%.8f", double(percent));
    DatabaseManager::updateEntry(MAIN_DATABASE_ID, "Achievements", percentColumn + " = ?", id + " = ?",
                                 DatabaseValues{DatabaseValue(std::strtod(text, nullptr)), DatabaseValue(key)});
    Quendal::AchievementManager::getInstancePtr()->reportAchievement(key, percent, false);
}

void PlayerDataSerializer::_updateLocalCollectibleInfo(const std::string& key, const CollectibleInfo& info) {
    raiseFlags(collectibleTable(), key, info);
}

void PlayerDataSerializer::_updateLocalChallengeInfo(unsigned id, const ChallengeInfo& info) {
    if (!info.completed) return;
    const std::string& completed = TK::ChallengeInfoColumns[PD_CH_COMPLETED];
    DatabaseManager::updateEntry(MAIN_DATABASE_ID, "ZorbChallengeInfo", completed + " = 1",
                                 TK::ChallengeInfoColumns[PD_CH_ID] + " = ? AND " + completed + " = 0",
                                 DatabaseValues{DatabaseValue((long long)id)});
}

void PlayerDataSerializer::_updateLocalEvilObjectInfo(const std::string& key, const CollectibleInfo& info) {
    raiseFlags(evilObjectTable(), key, info);
}

// Serialisation.

std::string PlayerDataSerializer::serializeLevelPackInfo() {
    std::string text;
    for (const auto& [key, info] : mLevelPackInfo) text += key + ":" + flag(info.unlocked, 'U') + ";";
    return text;
}

std::string PlayerDataSerializer::serializeLevelInfo() {
    std::string text;
    for (const auto& [key, info] : mLevelInfo) {
        text += key + ":" + StringHelper::intToStr(info.stars) + "," + flag(info.unlocked, 'U') + "," +
                StringHelper::intToStr(int(info.timesFinished)) + "," + StringHelper::intToStr(int(info.bestScore)) +
                "," + info.collectibleFound + ";";
    }
    return text;
}

std::string PlayerDataSerializer::serializeAchievementInfo() {
    std::string text;
    for (const auto& [key, info] : mAchievementInfo) text += key + ":" + StringHelper::intToStr(info.progress) + ";";
    return text;
}

std::string PlayerDataSerializer::serializeCollectibleInfo() { return serializeFlags(mCollectibleInfo); }

std::string PlayerDataSerializer::serializeChallengeInfo() {
    std::string text;
    for (const auto& [id, info] : mChallengeInfo)
        text += StringHelper::intToStr(int(id)) + ":" + flag(info.completed, 'C') + ";";
    return text;
}

std::string PlayerDataSerializer::serializeEvilObjectInfo() { return serializeFlags(mEvilObjectInfo); }

}  // namespace Tovik
