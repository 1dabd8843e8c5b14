#pragma once

#include "Platform/PList.h"

#include <string>

namespace Tovik {

// Writes an event's context as the "data" text. Keys come in ascending byte
// order (the dictionary's own), so the same context always gives the same
// text and duplicate events compare equal. Texts are escaped as JSON
// requires; whole numbers have no decimal point, truth values are 1 and 0,
// dates are "YYYY-MM-DD hh:mm:ss" in UTC and bytes are their hexadecimal
// description, all quoted.
class QXDJSON {
public:
    // Nothing (null) gives the empty text; a value of another type too.
    static std::string JSONStringFromDictionary(const PList* dictionary);
    static std::string JSONStringFromArray(const PList* array);
};

}  // namespace Tovik
