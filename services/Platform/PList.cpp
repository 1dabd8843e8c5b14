/*
 * Holds one value as a type tag plus the field that the type uses. The factory functions set both,
 * and the accessors check the tag before they return the field, so a wrong guess gives a fallback
 * instead of stale data. Reading a file is handed to the binary or the XML reader, which build
 * their trees through the same factories.
 */
#include "Platform/PList.h"

#include "Platform/PListBinary.h"
#include "Platform/PListXML.h"

namespace Tovik {

namespace {
// Accessors that return references need something that outlives the call when the type does not
// match.
const std::string kEmptyString;
const PList::Array kEmptyArray;
const PList::Dict kEmptyDict;
}  // namespace

bool PList::read(const std::string& bytes, PList& out) {
    return PListBinary::looksBinary(bytes) ? PListBinary::read(bytes, out) : PListXML::read(bytes, out);
}

PList PList::string(const std::string& value) {
    PList p;
    p.mType = Type::String;
    p.mBytes = value;
    return p;
}

PList PList::integer(int64_t value) {
    PList p;
    p.mType = Type::Integer;
    p.mInteger = value;
    return p;
}

PList PList::real(double value) {
    PList p;
    p.mType = Type::Real;
    p.mReal = value;
    return p;
}

// Shares mInteger with integers; the tag alone tells them apart.
PList PList::boolean(bool value) {
    PList p;
    p.mType = Type::Bool;
    p.mInteger = value ? 1 : 0;
    return p;
}

PList PList::data(const std::string& bytes) {
    PList p;
    p.mType = Type::Data;
    p.mBytes = bytes;
    return p;
}

PList PList::date(double seconds) {
    PList p;
    p.mType = Type::Date;
    p.mReal = seconds;
    return p;
}

bool PList::dateFitsTime(double secondsSince2001) {
    // 978307200 is the number of seconds from 1970-01-01 to 2001-01-01 UTC, so a date of 0 is
    // tested as 978307200.
    return unixTimeFits(secondsSince2001 + 978307200.0);
}

bool PList::unixTimeFits(double secondsSince1970) {
    // time_t is 64 bits here: [-2^63, 2^63), written so that NaN fails.
    return secondsSince1970 >= -9223372036854775808.0 && secondsSince1970 < 9223372036854775808.0;
}

PList PList::array(Array items) {
    PList p;
    p.mType = Type::Array;
    p.mArray = std::move(items);
    return p;
}

PList PList::dict(Dict entries) {
    PList p;
    p.mType = Type::Dict;
    p.mDict = std::move(entries);
    return p;
}

// No accessor converts: integer(3).realValue() gives the fallback 0.0, not 3.0.
const std::string& PList::stringValue() const { return mType == Type::String ? mBytes : kEmptyString; }
int64_t PList::integerValue(int64_t fallback) const { return mType == Type::Integer ? mInteger : fallback; }
double PList::realValue(double fallback) const { return mType == Type::Real ? mReal : fallback; }
bool PList::boolValue(bool fallback) const { return mType == Type::Bool ? mInteger != 0 : fallback; }
const std::string& PList::dataValue() const { return mType == Type::Data ? mBytes : kEmptyString; }
double PList::dateValue(double fallback) const { return mType == Type::Date ? mReal : fallback; }
const PList::Array& PList::arrayValue() const { return mType == Type::Array ? mArray : kEmptyArray; }
const PList::Dict& PList::dictValue() const { return mType == Type::Dict ? mDict : kEmptyDict; }

PList::Array& PList::mutableArray() {
    // A value of another type is thrown away and replaced by an empty array.
    if (mType != Type::Array) *this = array();
    return mArray;
}

PList::Dict& PList::mutableDict() {
    if (mType != Type::Dict) *this = dict();
    return mDict;
}

// The pointer leads into mDict, so it is good until that entry is removed or this value is
// assigned to.
const PList* PList::find(const std::string& key) const {
    if (mType != Type::Dict) return nullptr;
    auto it = mDict.find(key);
    return it == mDict.end() ? nullptr : &it->second;
}

// Types must match first, so integer(1) and boolean(true) differ although both hold 1. Reals and
// dates compare as doubles, so a NaN is not equal even to itself.
bool PList::operator==(const PList& other) const {
    if (mType != other.mType) return false;
    switch (mType) {
        case Type::String:
        case Type::Data: return mBytes == other.mBytes;
        case Type::Integer:
        case Type::Bool: return mInteger == other.mInteger;
        case Type::Real:
        case Type::Date: return mReal == other.mReal;
        case Type::Array: return mArray == other.mArray;
        case Type::Dict: return mDict == other.mDict;
    }
    return false;
}

}  // namespace Tovik
