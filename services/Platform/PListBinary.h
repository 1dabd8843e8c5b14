#pragma once

#include "Platform/PList.h"

#include <string>

namespace Tovik {

// The binary form of property lists ("bplist00"): objects, an offset table
// and a 32-byte trailer naming the integer sizes, the object count, the top
// object and where the table starts.
//
// The reader trusts nothing in the file: the trailer's sizes, every offset,
// every object reference and every count are checked against the file's size
// before use, a reference back to an object still being read (a cycle) is
// refused, nesting deeper than kMaxDepth is refused, and shared references
// may not expand the result beyond kExpansionPerObject values per object in
// the file (writers share repeated keys and strings, so some expansion is
// normal; a chain of doubly-referenced arrays would otherwise be exponential). A refusal is a false
// result and one "[PList]" log line, never a crash.
class PListBinary {
public:
    static const int kMaxDepth = 64;
    static const uint64_t kExpansionPerObject = 16;

    static bool read(const std::string& bytes, PList& out);
    // Every value is written once (no sharing), so the file is as plain as
    // the value.
    static std::string write(const PList& value);

    // True when the bytes begin with the binary form's magic.
    static bool looksBinary(const std::string& bytes);
};

}  // namespace Tovik
