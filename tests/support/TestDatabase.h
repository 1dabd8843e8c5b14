#pragma once

#include "support/TempDir.h"

#include <string>

namespace TestSupport {

// Database 1000 for one test: a file in a fresh temp folder built from the
// game's schema (content/Tovik/Data/schema.sql), or from a copy of the shipped
// database the build makes (schema and every seed file), with the test's own
// SQL run on it. Closed, and the file removed, when the object goes.
//
//   TestSupport::TestDatabase db;
//   ASSERT_TRUE(db.open("INSERT INTO TimebasedEventInfo VALUES (...);"));
//   ASSERT_TRUE(db.openShipped("UPDATE LevelInfo SET Stars = 3;"));
class TestDatabase {
public:
    TestDatabase() = default;
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // Schema only, then sql. False (with the reason on standard error) when a
    // statement fails or the file cannot be opened.
    bool open(const std::string& sql = "");
    // The shipped database's copy, then sql.
    bool openShipped(const std::string& sql = "");
    // More SQL on the open file, through a connection of its own.
    bool run(const std::string& sql);
    void close();

    const std::string& path() const { return mPath; }

private:
    TempDir mDir;
    std::string mPath;
    bool mOpen = false;
};

}  // namespace TestSupport
