#include "Platform/ServiceLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace Tovik {

void ServiceLog::log(const char* className, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // One fputs per line so lines from worker threads do not interleave.
    std::string line = std::string("[") + className + "] " + text + "\n";
    fputs(line.c_str(), stderr);
}

}  // namespace Tovik
