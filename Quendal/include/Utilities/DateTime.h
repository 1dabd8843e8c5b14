#pragma once

namespace Quendal {

class DateTime {
public:
    // Seconds since the epoch shifted by the local zone's offset, the form in
    // which event dates are stored in the database.
    static long getCurrentUnixLocalTime();
    // The same shift applied to a given Unix time.
    static long toUnixLocalTime(long unixTime);

    // For tests and tools: getCurrentUnixLocalTime answers this value (already
    // in local-shifted seconds) until the override is cleared, so dated checks
    // do not depend on the clock or the time zone of the machine.
    static void _setCurrentTimeForTesting(long unixLocalTime);
    static void _clearCurrentTimeForTesting();
};

}  // namespace Quendal
