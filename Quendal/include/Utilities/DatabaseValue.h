#pragma once

#include <string>
#include <vector>

struct sqlite3_stmt;

namespace Quendal {

// One value bound to a "?" of a prepared statement. Every value that does not
// come from our own code (a file, a download, the player, a row read back)
// travels this way instead of being pasted into SQL text, so quotes and
// semicolons in it stay data. The constructors are explicit so that a call
// passing braces cannot be taken for a text overload by accident.
class DatabaseValue {
public:
    enum Type {
        DV_NULL = 0,
        DV_INT = 1,
        DV_FLOAT = 2,
        DV_TEXT = 3,
    };

    DatabaseValue() = default;
    explicit DatabaseValue(int value) : mType(DV_INT), mInt(value) {}
    explicit DatabaseValue(long value) : mType(DV_INT), mInt(value) {}
    explicit DatabaseValue(long long value) : mType(DV_INT), mInt(value) {}
    explicit DatabaseValue(float value) : mType(DV_FLOAT), mFloat(value) {}
    explicit DatabaseValue(double value) : mType(DV_FLOAT), mFloat(value) {}
    explicit DatabaseValue(const std::string& value) : mType(DV_TEXT), mText(value) {}
    explicit DatabaseValue(const char* value) : mType(DV_TEXT), mText(value != nullptr ? value : "") {}

    Type getType() const { return mType; }

    // Binds every value in order to the statement's parameters 1..n. False,
    // with a logged error, when the counts differ or SQLite refuses a value:
    // a missing value would otherwise silently become NULL.
    static bool bindAll(sqlite3_stmt* statement, const std::vector<DatabaseValue>& values);

private:
    int _bind(sqlite3_stmt* statement, int index) const;

    Type mType = DV_NULL;
    long long mInt = 0;
    double mFloat = 0.0;
    std::string mText;
};

typedef std::vector<DatabaseValue> DatabaseValues;

}  // namespace Quendal
