#pragma once

#include "Platform/PList.h"

#include <string>

namespace Tovik {

// The XML form of property lists: a "plist" root holding one value element
// (string, integer, real, true, false, data, date, array, dict). Parsed by
// libxml2 without network access and without entities: a document that
// declares or uses one is refused, as is nesting deeper than kMaxDepth.
class PListXML {
public:
    static const int kMaxDepth = 64;

    // False with a "[PList]" log line for anything malformed; the output is
    // left untouched then.
    static bool read(const std::string& bytes, PList& out);
    static std::string write(const PList& value);

    // The file forms write dates as ISO 8601 UTC text with whole seconds,
    // "YYYY-MM-DDTHH:MM:SSZ" for the years 0000 to 9999. parseDate takes that
    // form alone, so that a date is written back as it was read; anything
    // else is refused with a "[PList]" log line naming the text.
    static std::string dateText(double secondsSince2001);
    static bool parseDate(const std::string& text, double& secondsSince2001);
    // Whether dateText writes the date as it is, to the second: a time of
    // the years 0000 to 9999. Any other is written as the reference date
    // (logged), so that the rest of a file stays readable.
    static bool dateFits(double secondsSince2001);
};

}  // namespace Tovik
