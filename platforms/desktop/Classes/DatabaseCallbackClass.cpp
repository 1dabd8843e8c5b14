/*
 * Sorts the failures of an update script into expected ones and real ones, and keeps the script's
 * final error count. The error callback runs for a failing statement and writes its verdict into
 * the parameters it was given, which is how the script's runner learns whether to count the error
 * and go on. The completion callback then stores the count and marks the script as finished. The
 * text checks look at the statement's first word, past blanks and comments, as well as at SQLite's
 * message.
 */
#include "DatabaseCallbackClass.h"

#include "Data/GameMessages.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <cctype>

namespace Tovik {

using Quendal::DatabaseManager;
using Quendal::Logger;
using Quendal::Property;

namespace {

// Skips blanks and SQL comments, which may come before a statement's first word.
size_t firstWordAt(const std::string& statement) {
    size_t at = 0;
    while (at < statement.size()) {
        if (std::isspace(static_cast<unsigned char>(statement[at]))) {
            ++at;
        } else if (statement.compare(at, 2, "--") == 0) {
            // Stops on the newline, which the next round skips as a blank: for "-- a\nCREATE" the
            // answer is 5. A comment that never ends gives the statement's size, where no word can
            // match.
            at = statement.find('\n', at);
            if (at == std::string::npos) return statement.size();
        } else if (statement.compare(at, 2, "/*") == 0) {
            at = statement.find("*/", at + 2);
            if (at == std::string::npos) return statement.size();
            at += 2;
        } else {
            break;
        }
    }
    return at;
}

// Only the statement's letters are raised to upper case, so word must be given in capitals.
bool startsWithWord(const std::string& statement, size_t at, const char* word) {
    size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (at + i >= statement.size() ||
            std::toupper(static_cast<unsigned char>(statement[at + i])) != static_cast<unsigned char>(word[i]))
            return false;
    }
    // The word must end here: "CREATED" does not match "CREATE".
    return at + i == statement.size() || !std::isalnum(static_cast<unsigned char>(statement[at + i]));
}

}  // namespace

bool DatabaseCallbackClass::isAlreadyThere(int sqliteCode, const std::string& statement,
                                           const std::string& errorMessage) {
    // Other result codes, such as a constraint or a busy database, are real errors whatever the
    // message says.
    if (sqliteCode != SQLITE_ERROR) return false;
    const size_t at = firstWordAt(statement);
    if (!startsWithWord(statement, at, "CREATE") && !startsWithWord(statement, at, "ALTER")) return false;
    return errorMessage.find("already exists") != std::string::npos ||
           errorMessage.find("duplicate column name") != std::string::npos;
}

void DatabaseCallbackClass::databaseCompletedCallback(void* data) {
    const auto* done = static_cast<const DatabaseManager::SQLScriptDoneParameters*>(data);
    mFlag = done->errorCount;
    mFinished = true;
}

void DatabaseCallbackClass::databaseErrorCallback(void* data) {
    auto* error = static_cast<DatabaseManager::SQLScriptErrorParameters*>(data);
    if (isAlreadyThere(error->sqliteCode, error->statement, error->errorMessage)) {
        error->handled = true;
    } else {
        Logger::printf("JDQ", Logger::SEV_DEBUG, "Update Script Error -> code: [%i] -> query: [%s] -> desc: [%s] \n",
                       error->sqliteCode, error->statement.c_str(), error->errorMessage.c_str());
        Quendal::Message report(Quendal::MC_GENERAL, MID_LogAnalyticsEvent);
        report.mProperties.setValueForKey("Event", Property("game_action"));
        report.mProperties.setValueForKey("player_id", Property("NULL"));
        report.mProperties.setValueForKey("context", Property("update_script"));
        report.mProperties.setValueForKey("action", Property("error"));
        report.mProperties.setValueForKey("message", Property(error->errorMessage));
        Quendal::BroadcastManager::getInstancePtr()->messageTx(report);
    }
    // Set for handled and reported errors alike, so one failing statement does not keep the later
    // ones from running.
    error->continueScript = true;
}

}  // namespace Tovik
