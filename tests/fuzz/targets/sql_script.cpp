// SQL update scripts through the script runner, on a fresh in-memory
// database for each input: once as the game's own update step, once as a
// content pack's script (read whole first, then run within its guard and
// budget, as packs run theirs on the game database).

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Utilities/DatabaseManager.h"

using Quendal::DatabaseManager;
using Quendal::makeCallback;

namespace {

// Lets the script go on after a failed statement, as the update steps do.
void keepGoing(void* data) { static_cast<DatabaseManager::SQLScriptErrorParameters*>(data)->continueScript = true; }

}  // namespace

TOVIK_FUZZ_TARGET(sql_script) {
    const std::string path = Fuzz::putFile("update.sql", data, size);
    const int key = 1000;
    if (!DatabaseManager::openDatabase(":memory:", key)) return 0;
    DatabaseManager::runSQL(key, path, Quendal::SharedPtr<Quendal::Callback>(),
                            Quendal::makeCallback(&keepGoing));
    DatabaseManager::closeDatabase(key);

    if (!DatabaseManager::openDatabase(":memory:", key)) return 0;
    DatabaseManager::queryDatabase(key, "CREATE TABLE Events (ID INTEGER PRIMARY KEY, Name TEXT, Value INTEGER)");
    DatabaseManager::setContentRules(key, {{.name = "Events", .keys = {"Name"}, .content = {"Name", "Value"}}});
    if (DatabaseManager::beginScriptTransaction(key, DatabaseManager::ScriptSource::Content)) {
        DatabaseManager::runSQL(key, path, Quendal::SharedPtr<Quendal::Callback>(), Quendal::makeCallback(&keepGoing));
        DatabaseManager::endScriptTransaction(key, true);
    }
    DatabaseManager::closeDatabase(key);
    return 0;
}
