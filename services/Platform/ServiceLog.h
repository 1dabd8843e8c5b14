#pragma once

// The service clients log the way their platform log call did: one line on
// standard error, the class name in brackets first ("[HttpClient] text").
// Kept apart from the engine's Logger because the clients never carry a
// severity and the shell may silence the engine's log without them.

namespace Tovik {

class ServiceLog {
public:
    static void log(const char* className, const char* format, ...) __attribute__((format(printf, 2, 3)));
};

}  // namespace Tovik
