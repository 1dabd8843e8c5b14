#pragma once

namespace Quendal {

class DateTime {
public:
    // Seconds since the epoch shifted by the local zone's offset, the form in
    // which event dates are stored in the database.
    static long getCurrentUnixLocalTime();
    // The same shift applied to a given Unix time.
    static long toUnixLocalTime(long unixTime);
};

}  // namespace Quendal
