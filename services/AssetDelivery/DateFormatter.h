#pragma once

#include <string>

namespace Tovik {

// Reads and writes dates in one fixed pattern of the platform's notation
// ("EEE, dd MMM yyyy HH:mm:ss zzz"): EEE weekday, dd day, MMM month name,
// yyyy year, HH hour, mm minute, ss second, zzz zone; any other character
// stands for itself. English names, as HTTP dates use them; the zone is
// written "GMT" and read as "GMT", "UTC" or "Z". Dates are seconds since 1970 UTC.
class DateFormatter {
public:
    explicit DateFormatter(const std::string& format) : mFormat(format) {}

    const std::string& format() const { return mFormat; }
    bool dateFromString(const std::string& text, double& seconds) const;
    std::string stringFromDate(double seconds) const;

private:
    std::string mFormat;
};

}  // namespace Tovik
