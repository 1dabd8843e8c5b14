#include "Utilities/DateTime.h"

#include <ctime>

namespace Quendal {

namespace {

bool sTimeOverridden = false;
long sOverriddenTime = 0;

}  // namespace

long DateTime::toUnixLocalTime(long unixTime) {
    time_t now = static_cast<time_t>(unixTime);
    struct tm utc;
    gmtime_r(&now, &utc);
    // mktime reads the UTC broken-down time as local time; the difference is the zone offset.
    time_t asLocal = mktime(&utc);
    return unixTime + (unixTime - static_cast<long>(asLocal));
}

long DateTime::getCurrentUnixLocalTime() {
    if (sTimeOverridden) return sOverriddenTime;
    return toUnixLocalTime(static_cast<long>(time(nullptr)));
}

void DateTime::_setCurrentTimeForTesting(long unixLocalTime) {
    sTimeOverridden = true;
    sOverriddenTime = unixLocalTime;
}

void DateTime::_clearCurrentTimeForTesting() {
    sTimeOverridden = false;
    sOverriddenTime = 0;
}

}  // namespace Quendal
