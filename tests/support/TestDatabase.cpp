/*
 * Both ways of opening first close the earlier database, then put tovik.db in the object's own
 * folder and record in mOpen whether that worked. close() acts on that flag, so calling it twice,
 * or after a failed open, does nothing.
 */
#include "support/TestDatabase.h"

#include "Data/GameDatabaseTestSupport.h"
#include "Utilities/DatabaseManager.h"

#include <cstdio>

namespace TestSupport {

TestDatabase::~TestDatabase() {
    // Runs before mDir is destroyed, so the database is closed before its folder is deleted.
    close();
}

bool TestDatabase::open(const std::string& sql) {
    close();
    mPath = mDir / "tovik.db";
    // A second open() on the same object must not build the schema over the first one's tables.
    std::remove(mPath.c_str());
    mOpen = openSchemaDatabase(mPath, sql);
    if (!mOpen) std::fprintf(stderr, "TestDatabase: the schema or the test's SQL failed on %s\n", mPath.c_str());
    return mOpen;
}

bool TestDatabase::openShipped(const std::string& sql) {
    close();
    mPath = mDir / "tovik.db";
#ifdef TOVIK_BUILT_DATABASE
    mOpen = openBuiltDatabaseCopy(mPath, sql);
#else
    (void)sql;
    mOpen = false;
#endif
    if (!mOpen) std::fprintf(stderr, "TestDatabase: no shipped database, or the test's SQL failed\n");
    return mOpen;
}

bool TestDatabase::run(const std::string& sql) {
    std::string error;
    const bool ok = !mPath.empty() && runSqlOnFile(mPath, sql, &error);
    if (!ok) std::fprintf(stderr, "TestDatabase: %s\n", error.c_str());
    return ok;
}

void TestDatabase::close() {
    if (mOpen) Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
    mOpen = false;
}

}  // namespace TestSupport
