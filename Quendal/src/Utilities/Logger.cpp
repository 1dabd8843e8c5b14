/*
 * Writes printf-style messages to stderr, dropping those below a minimum severity.
 */
#include "Utilities/Logger.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>

namespace Quendal {

int Logger::mMinimalSeverityToLog = 0;

namespace {
// Indexed by the numeric severity, so its order must follow the enum.
const char* const kSeverityNames[] = {"VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
}

void Logger::printf(const char* tag, Severity severity, const char* format, ...) {
    if (severity < mMinimalSeverityToLog) return;
    int idx = static_cast<int>(severity);
    assert(0 <= idx && idx <= 5 && "Unknown severity");
    // Still guards the table when NDEBUG removes the assert.
    if (idx < 0 || idx > 5) return;

    // No newline is added; callers end their format with one.
    std::fprintf(stderr, "[%s] %s:", tag, kSeverityNames[idx]);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace Quendal
