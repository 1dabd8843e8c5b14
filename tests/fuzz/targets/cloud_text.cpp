// Cloud texts of the player's progress, merged as the shell merges what it
// fetched from another device: six texts, one per line of the input, into the
// game's schema with a few rows of progress, in memory, fresh for each input.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Data/PlayerDataSerializer.h"
#include "Utilities/DatabaseManager.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>

using Quendal::DatabaseManager;
using Tovik::PlayerDataSerializer;

namespace {

const int kKey = Quendal::MAIN_DATABASE_ID;

bool openProgressDatabase() {
    std::ifstream in(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Data/schema.sql");
    std::ostringstream sql;
    sql << in.rdbuf()
        << "INSERT INTO LevelPackInfo (ID, Storyline, PackName) VALUES (0, 1000, 'LP_ONE');"
           "INSERT INTO LevelInfo (ID, Name, PackName) VALUES (1, 'L1', 'LP_ONE');"
           "INSERT INTO Achievements (ID) VALUES ('ACH_ONE');"
           "INSERT INTO CollectibleInfo (ID, BaseName) VALUES (1, 'C1');"
           "INSERT INTO ZorbChallengeInfo (ID) VALUES (1);"
           "INSERT INTO EvilObjectInfo (ID, Basename) VALUES (1, 'E1');";
    if (!DatabaseManager::openDatabase(":memory:", kKey)) return false;
    return sqlite3_exec(DatabaseManager::_getDatabase(kKey), sql.str().c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

TOVIK_FUZZ_TARGET(cloud_text) {
    Fuzz::setUpContent();
    if (!openProgressDatabase()) {
        DatabaseManager::closeDatabase(kKey);
        return 0;
    }
    std::string texts[6];
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int i = 0; i < 6 && start <= input.size(); ++i) {
        const size_t end = i < 5 ? input.find('\n', start) : std::string::npos;
        texts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? input.size() + 1 : end + 1;
    }
    PlayerDataSerializer::mergeRemoteInfo(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]);
    PlayerDataSerializer::serializeLevelInfo();
    PlayerDataSerializer::resetAll();
    DatabaseManager::closeDatabase(kKey);
    return 0;
}
