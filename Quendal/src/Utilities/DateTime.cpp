#include "Utilities/DateTime.h"

#include <ctime>

namespace Quendal {

long DateTime::toUnixLocalTime(long unixTime) {
    time_t now = static_cast<time_t>(unixTime);
    struct tm utc;
    gmtime_r(&now, &utc);
    // mktime reads the UTC broken-down time as local time; the difference is the zone offset.
    time_t asLocal = mktime(&utc);
    return unixTime + (unixTime - static_cast<long>(asLocal));
}

long DateTime::getCurrentUnixLocalTime() {
    return toUnixLocalTime(static_cast<long>(time(nullptr)));
}

}  // namespace Quendal
