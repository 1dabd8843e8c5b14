#pragma once

#include <string>

namespace Tovik {

// Hears one update step's script as it runs on the player's database: each
// statement that fails, then the script's end. Made afresh for each step and
// handed to DatabaseManager::runSQL as two member callbacks, so it must live
// until runSQL has returned (the script runs to its end inside that call).
class DatabaseCallbackClass {
public:
    // The script's unhandled error count once it has ended; 0 before.
    int flag() const { return mFlag; }
    bool finished() const { return mFinished; }

    // data: DatabaseManager::SQLScriptDoneParameters.
    void databaseCompletedCallback(void* data);
    // data: DatabaseManager::SQLScriptErrorParameters. A table or column the
    // script creates that is already there is handled (a step that runs
    // again finds them); any other failure is logged and reported to
    // analytics as 1013. The script always goes on, so one report per
    // failing statement reaches analytics.
    void databaseErrorCallback(void* data);

    // True for SQLite's generic error on a statement that starts with CREATE
    // or ALTER and whose message says the thing is already there ("already
    // exists", "duplicate column name"): the words alone anywhere in a
    // statement, or another failure of such a statement, are real errors.
    static bool isAlreadyThere(int sqliteCode, const std::string& statement, const std::string& errorMessage);

private:
    int mFlag = 0;
    bool mFinished = false;
};

}  // namespace Tovik
