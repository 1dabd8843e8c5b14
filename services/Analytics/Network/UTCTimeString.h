#pragma once

#include <string>

namespace Tovik {

// The "UTCTime" field: despite its name the local time, written
// "YYYY-MM-DD hh:mm:ss OFFSET (ZONE)" with the offset in seconds east of UTC
// (at least five characters, zero-filled) and the zone's abbreviation.
// The time is seconds since 1970, read in the process's time zone (TZ).
std::string UTCTimeString(double secondsSince1970);
// The same for the backend connection's clock.
std::string UTCTimeString();

}  // namespace Tovik
