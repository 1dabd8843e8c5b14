/*
 * Converts between text and seconds since 1970 UTC by walking the pattern one run of equal letters
 * at a time. Reading moves a cursor through the text as each run takes its part, and succeeds only
 * when every run matches and no text is left over. Writing appends one piece of text per run. Both
 * directions share the name tables and the run splitting.
 */
#include "AssetDelivery/DateFormatter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace Tovik {

namespace {

// Indexed by tm_wday (0 is Sunday) and tm_mon (0 is January), so the order of both tables is
// fixed.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The length of the run of one pattern letter starting at at.
size_t runLength(const std::string& format, size_t at) {
    size_t end = at;
    while (end < format.size() && format[end] == format[at]) ++end;
    return end - at;
}

// Takes exactly the given count of digits: with 2, "06" gives 6, while "6 " fails at the space.
// After a failure the cursor may stand inside the number, so the caller has to give up.
bool readNumber(const std::string& text, size_t& at, size_t digits, int& value) {
    value = 0;
    for (size_t i = 0; i < digits; ++i, ++at) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
        value = value * 10 + (text[at] - '0');
    }
    return true;
}

bool readName(const std::string& text, size_t& at, const char* const* names, int count, int& index) {
    for (int i = 0; i < count; ++i)
        if (text.compare(at, 3, names[i]) == 0 || strncasecmp(text.c_str() + at, names[i], 3) == 0) {
            at += 3;
            index = i;
            return true;
        }
    return false;
}

bool readZone(const std::string& text, size_t& at) {
    for (const char* zone : {"GMT", "UTC", "Z"}) {
        size_t length = strlen(zone);
        if (text.compare(at, length, zone) == 0) {
            at += length;
            return true;
        }
    }
    return false;
}

}  // namespace

bool DateFormatter::dateFromString(const std::string& text, double& seconds) const {
    struct tm parts = {};
    size_t at = 0;
    for (size_t i = 0; i < mFormat.size();) {
        char letter = mFormat[i];
        size_t run = runLength(mFormat, i);
        int value = 0;
        bool ok = true;
        switch (letter) {
            // The weekday is read only to move past it; the date comes from the other parts.
            case 'E': ok = readName(text, at, kDays, 7, value); break;
            case 'd': ok = readNumber(text, at, run, parts.tm_mday); break;
            case 'M': ok = readName(text, at, kMonths, 12, parts.tm_mon); break;
            // tm_year counts from 1900, so 2024 is kept as 124.
            case 'y': ok = readNumber(text, at, run, value), parts.tm_year = value - 1900; break;
            case 'H': ok = readNumber(text, at, run, parts.tm_hour); break;
            case 'm': ok = readNumber(text, at, run, parts.tm_min); break;
            case 's': ok = readNumber(text, at, run, parts.tm_sec); break;
            case 'z': ok = readZone(text, at); break;
            default:
                // A literal is matched one character at a time, even when it is repeated in the
                // pattern.
                run = 1;
                ok = at < text.size() && text[at] == letter;
                ++at;
        }
        if (!ok) return false;
        i += run;
    }
    // tm_mday starts at 0, so a pattern without a day is refused here. Second 60 is let through
    // for leap seconds.
    if (at != text.size() || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59 ||
        parts.tm_sec > 60)
        return false;
    seconds = static_cast<double>(timegm(&parts));
    return true;
}

std::string DateFormatter::stringFromDate(double seconds) const {
    // floor keeps times before 1970 in the right second: -0.5 becomes -1, where a plain cast would
    // give 0.
    time_t whole = static_cast<time_t>(std::floor(seconds));
    struct tm parts;
    gmtime_r(&whole, &parts);
    std::string out;
    char number[16];
    for (size_t i = 0; i < mFormat.size();) {
        char letter = mFormat[i];
        size_t run = runLength(mFormat, i);
        int width = static_cast<int>(run);
        switch (letter) {
            case 'E': out += kDays[parts.tm_wday]; break;
            case 'd': snprintf(number, sizeof(number), "%0*d", width, parts.tm_mday), out += number; break;
            case 'M': out += kMonths[parts.tm_mon]; break;
            case 'y': snprintf(number, sizeof(number), "%0*d", width, parts.tm_year + 1900), out += number; break;
            case 'H': snprintf(number, sizeof(number), "%0*d", width, parts.tm_hour), out += number; break;
            case 'm': snprintf(number, sizeof(number), "%0*d", width, parts.tm_min), out += number; break;
            case 's': snprintf(number, sizeof(number), "%0*d", width, parts.tm_sec), out += number; break;
            case 'z': out += "GMT"; break;
            default: run = 1, out += letter;
        }
        i += run;
    }
    return out;
}

}  // namespace Tovik
