#pragma once

namespace Quendal {

class Logger {
public:
    enum Severity {
        SEV_VERBOSE = 0,
        SEV_DEBUG = 1,
        SEV_INFO = 2,
        SEV_WARN = 3,
        SEV_ERROR = 4,
        SEV_FATAL = 5,
    };

    // Messages below this are dropped. The shell raises it to SEV_ERROR at start-up.
    static int mMinimalSeverityToLog;

    // Writes "[tag] SEVERITY:" and the formatted message to standard error. No
    // newline is added; FATAL is only a label and does not stop the program.
    static void printf(const char* tag, Severity severity, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
};

}  // namespace Quendal
