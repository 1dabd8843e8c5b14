// cloudcopy: the cloud copy of a player's progress, by hand. Prints the six
// texts a database's progress becomes in the cloud key-value store, or
// merges one database's texts into another as a second install would, and
// lists every row the merge raised.
//
//   cloudcopy <database>                  prints the six texts, one per line
//   cloudcopy <from database> <into database>
//                                         merges <from>'s texts into <into>
//
// The merge is the game's own (PlayerDataSerializer): <into>'s tables are
// merged into the copy first, as the game does at boot, then <from>'s texts.
// Only <into> is written.

#include "Data/PlayerDataSerializer.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

using Quendal::DatabaseIterator;
using Quendal::DatabaseManager;
using Quendal::MAIN_DATABASE_ID;
using Tovik::PlayerDataSerializer;

namespace {

const char* const kKeys[6] = {"LevelPackInfo", "LevelInfo", "AchievementInfo", "CollectibleInfo", "ChallengeInfo",
                              "EvilObjectInfo"};

struct Texts {
    std::string values[6];
};

// The progress columns of each table the copy covers, by row key.
struct Table {
    const char* name;
    const char* key;
    const char* columns;
};
const Table kTables[] = {
    {"LevelPackInfo", "PackName", "Unlocked"},
    {"LevelInfo", "Name", "Stars, Unlocked, TimesFinished, BestScore, CollectibleFound"},
    {"Achievements", "ID", "PercentComplete"},
    {"CollectibleInfo", "BaseName", "Unlocked, HasViewed"},
    {"ZorbChallengeInfo", "ID", "Completed"},
    {"EvilObjectInfo", "Basename", "Unlocked, HasViewed"},
};

typedef std::map<std::string, std::string> Rows;  // "table key" -> "col=value ..."

Rows progressRows() {
    Rows rows;
    for (const Table& table : kTables) {
        const std::string columns = table.columns;
        DatabaseIterator row(MAIN_DATABASE_ID, std::string(table.key) + ", " + columns, table.name);
        while (row.next()) {
            std::string values;
            size_t start = 0;
            for (int column = 1; start <= columns.size(); ++column) {
                size_t end = columns.find(", ", start);
                if (end == std::string::npos) end = columns.size();
                if (!values.empty()) values += ' ';
                values.append(columns, start, end - start).append("=").append(row.getStringAtIndex(column));
                start = end + 2;
            }
            rows[std::string(table.name) + " " + row.getStringAtIndex(0)] = values;
        }
    }
    return rows;
}

bool open(const char* path) {
    DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    if (DatabaseManager::openDatabase(path, MAIN_DATABASE_ID)) return true;
    std::fprintf(stderr, "cloudcopy: cannot open %s\n", path);
    return false;
}

// The local merge prints a line per achievement; the texts are this tool's output.
bool mergeLocalQuietly() {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return false;
    const bool changed = PlayerDataSerializer::initAndMergeLocalInfo();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return changed;
}

Texts textsOf(const char* path) {
    Texts texts;
    if (!open(path)) return texts;
    PlayerDataSerializer::resetAll();
    mergeLocalQuietly();
    texts.values[0] = PlayerDataSerializer::serializeLevelPackInfo();
    texts.values[1] = PlayerDataSerializer::serializeLevelInfo();
    texts.values[2] = PlayerDataSerializer::serializeAchievementInfo();
    texts.values[3] = PlayerDataSerializer::serializeCollectibleInfo();
    texts.values[4] = PlayerDataSerializer::serializeChallengeInfo();
    texts.values[5] = PlayerDataSerializer::serializeEvilObjectInfo();
    return texts;
}

int merge(const char* from, const char* into) {
    const Texts texts = textsOf(from);
    if (!open(into)) return 1;
    const Rows before = progressRows();
    PlayerDataSerializer::resetAll();
    mergeLocalQuietly();
    const std::string* v = texts.values;
    const bool changed = PlayerDataSerializer::mergeRemoteInfo(v[0], v[1], v[2], v[3], v[4], v[5]);
    int raised = 0;
    for (const auto& [row, values] : progressRows()) {
        auto old = before.find(row);
        if (old == before.end() || old->second == values) continue;
        std::printf("raised %s: %s -> %s\n", row.c_str(), old->second.c_str(), values.c_str());
        ++raised;
    }
    std::printf("%d row(s) raised; the copy %s\n", raised, changed ? "changed" : "did not change");
    return 0;
}

int run(int argc, char** argv) {
    if (argc == 2) {
        if (!open(argv[1])) return 1;
        const Texts texts = textsOf(argv[1]);
        for (int i = 0; i < 6; ++i) std::printf("%s: %s\n", kKeys[i], texts.values[i].c_str());
        return 0;
    }
    if (argc == 3) return merge(argv[1], argv[2]);
    std::fprintf(stderr, "usage: cloudcopy <database>\n       cloudcopy <from database> <into database>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    const int status = run(argc, argv);
    // The database left open is a leak to the test build's sanitizer, which
    // would end the run before the printed texts leave the buffer.
    DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    return status;
}
