/*
 * Formats a Unix time as local time, giving an empty string when it does not fit or cannot be
 * converted.
 */
#include "Analytics/Network/UTCTimeString.h"

#include "Analytics/Network/QXDBackendConnection.h"
#include "Platform/PList.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace Tovik {

std::string UTCTimeString(double secondsSince1970) {
    if (!PList::unixTimeFits(secondsSince1970)) return std::string();
    // Rounds downward: -0.5 becomes -1, where the cast alone would give 0.
    time_t seconds = static_cast<time_t>(std::floor(secondsSince1970));
    struct tm parts;
    if (!localtime_r(&seconds, &parts)) return std::string();
    char text[96];
    // The offset is in seconds: 3600 prints as "03600" and -18000 as "-18000".
    snprintf(text, sizeof(text), "%04d%s%02d%s%02d %02d:%02d:%02d %05ld (%s)", parts.tm_year + 1900, "-",
             parts.tm_mon + 1, "-", parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
             static_cast<long>(parts.tm_gmtoff), parts.tm_zone ? parts.tm_zone : "");
    return text;
}

std::string UTCTimeString() { return UTCTimeString(QXDBackendConnection::now()); }

}  // namespace Tovik
