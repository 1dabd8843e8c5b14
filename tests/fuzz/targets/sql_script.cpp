// SQL update scripts through the script runner, on a fresh in-memory
// database for each input: once as the game's own update step, once as a
// content pack's script (read whole first, then run within its guard and
// budget, as packs run theirs on the game database). A script the content
// scan passes is read by SQLite itself on the same schema: a common table
// expression or a parameter SQLite prepared in it, or a count of statements
// other than SQLite's, is a fault (the scan reads the script otherwise than
// SQLite does).

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Utilities/ContentScriptGuard.h"
#include "Utilities/DatabaseManager.h"
#include "support/SQLiteReading.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using Quendal::DatabaseManager;
using Quendal::makeCallback;

namespace {

// Lets the script go on after a failed statement, as the update steps do.
void keepGoing(void* data) { static_cast<DatabaseManager::SQLScriptErrorParameters*>(data)->continueScript = true; }

const char* const kContentSchema = "CREATE TABLE Events (ID INTEGER PRIMARY KEY, Name TEXT, Value INTEGER)";

// Aborts when the scan passed what SQLite read as a common table expression
// or a parameter, or counted its statements otherwise.
void checkScanAgainstSQLite(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    // The runner scans up to the first zero byte, where SQLite stops reading.
    const size_t usable = std::strlen(script.c_str());
    const Quendal::ContentScriptGuard::Scanned scanned = Quendal::ContentScriptGuard::scan(script.c_str(), usable);
    if (scanned.refused != nullptr) return;
    const TestSupport::SQLiteReading read = TestSupport::readAsSQLite(kContentSchema, script);
    if (!read.commonTable.empty() || !read.parameter.empty() ||
        (read.everyStatementPrepared && read.statements != scanned.statements)) {
        std::fprintf(stderr,
                     "the content scan passed a script SQLite read otherwise: common table '%s', parameter '%s', "
                     "%lld statements to the scan's %lld\n",
                     read.commonTable.c_str(), read.parameter.c_str(), read.statements, scanned.statements);
        abort();
    }
}

}  // namespace

TOVIK_FUZZ_TARGET(sql_script) {
    checkScanAgainstSQLite(data, size);
    const std::string path = Fuzz::putFile("update.sql", data, size);
    const int key = 1000;
    if (!DatabaseManager::openDatabase(":memory:", key)) return 0;
    DatabaseManager::runSQL(key, path, Quendal::SharedPtr<Quendal::Callback>(),
                            Quendal::makeCallback(&keepGoing));
    DatabaseManager::closeDatabase(key);

    if (!DatabaseManager::openDatabase(":memory:", key)) return 0;
    DatabaseManager::queryDatabase(key, kContentSchema);
    DatabaseManager::setContentRules(key, {{.name = "Events", .keys = {"Name"}, .content = {"Name", "Value"}}});
    if (DatabaseManager::beginScriptTransaction(key, DatabaseManager::ScriptSource::Content)) {
        DatabaseManager::runSQL(key, path, Quendal::SharedPtr<Quendal::Callback>(), Quendal::makeCallback(&keepGoing));
        DatabaseManager::endScriptTransaction(key, true);
    }
    DatabaseManager::closeDatabase(key);
    return 0;
}
