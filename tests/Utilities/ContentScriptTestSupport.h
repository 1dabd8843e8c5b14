#pragma once

// What the content script suites stand on: a log kept quiet while scripts are
// refused on purpose, database files made from the suite's own schema, and
// one value read back through the connection the scripts ran on.

#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace ContentScriptTestSupport {

// A suite's fixture names its schema; its tests open the files it makes as
// kKey, which is closed after each test however the test ended.
class ContentScriptTest : public ::testing::Test {
protected:
    static constexpr int kKey = Quendal::MAIN_DATABASE_ID;

    explicit ContentScriptTest(const char* schema) : mSchema(schema) {}

    void SetUp() override {
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
    }
    void TearDown() override {
        Quendal::DatabaseManager::closeDatabase(kKey);
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // A file of its own for each call, so that a case starts from the schema
    // whatever the case before it left.
    std::string makeDatabase() {
        const std::string path = mDir / ("game" + std::to_string(mMade++) + ".db");
        sqlite3* database = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &database));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, mSchema, nullptr, nullptr, nullptr));
        sqlite3_close(database);
        return path;
    }

    // The first column of sql's first row on kKey, or -1 when it gives none.
    static long long valueOf(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        long long value = -1;
        if (sqlite3_prepare_v2(Quendal::DatabaseManager::_getDatabase(kKey), sql, -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

    TestSupport::TempDir mDir;

private:
    const char* mSchema;
    int mMade = 0;
    int mSavedSeverity = 0;
};

}  // namespace ContentScriptTestSupport
