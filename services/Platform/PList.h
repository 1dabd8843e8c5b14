#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tovik {

// One property-list value: what the platform's property lists carry between
// the service clients (notification user info, cached replies, catalog files).
// A plain tagged value rather than std::variant so that arrays and dictionaries
// can hold PLists directly and a reader can fill one in place.
class PList {
public:
    enum class Type { String, Integer, Real, Bool, Data, Date, Array, Dict };

    typedef std::vector<PList> Array;
    // Sorted by key, so a written file does not depend on insertion order.
    typedef std::map<std::string, PList> Dict;

    PList() : mType(Type::Dict) {}
    static PList string(const std::string& value);
    static PList integer(int64_t value);
    static PList real(double value);
    static PList boolean(bool value);
    static PList data(const std::string& bytes);
    // Seconds since 2001-01-01 00:00:00 UTC, the reference date of both file forms.
    static PList date(double seconds);
    // Dates are written through time_t: a date whose seconds since 1970 are
    // not finite or do not fit there is refused by the readers (logged, the
    // file not read) and never converted by a writer.
    static bool dateFitsTime(double secondsSince2001);
    // The same test for seconds since 1970.
    static bool unixTimeFits(double secondsSince1970);
    static PList array(Array items = Array());
    static PList dict(Dict entries = Dict());

    // Either file form, told apart by the binary form's magic. False with a
    // log line for anything malformed, leaving out untouched.
    static bool read(const std::string& bytes, PList& out);

    Type type() const { return mType; }
    bool is(Type type) const { return mType == type; }

    // Each accessor answers the held value when the type matches, else the fallback.
    const std::string& stringValue() const;
    int64_t integerValue(int64_t fallback = 0) const;
    double realValue(double fallback = 0.0) const;
    bool boolValue(bool fallback = false) const;
    const std::string& dataValue() const;
    double dateValue(double fallback = 0.0) const;

    // Empty for any other type; the mutable forms change the type to match.
    const Array& arrayValue() const;
    const Dict& dictValue() const;
    Array& mutableArray();
    Dict& mutableDict();

    // Null when this is not a dictionary or has no such key.
    const PList* find(const std::string& key) const;

    bool operator==(const PList& other) const;
    bool operator!=(const PList& other) const { return !(*this == other); }

private:
    Type mType;
    std::string mBytes;  // String and Data
    int64_t mInteger = 0;  // Integer and Bool
    double mReal = 0.0;  // Real and Date
    Array mArray;
    Dict mDict;
};

}  // namespace Tovik
