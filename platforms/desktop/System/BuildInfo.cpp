/*
 * Hands out the build's details as strings, with "unknown" standing in for an empty macro;
 * orUnknown reads the first character, so none may be null.
 */
#include "BuildInfo.h"

#include "BuildInfoValues.h"

namespace Tovik {

namespace {

std::string orUnknown(const char* value) {
    return value[0] == '\0' ? std::string("unknown") : std::string(value);
}

}  // namespace

std::string BuildInfo::version() { return orUnknown(TOVIK_BUILD_VERSION); }
std::string BuildInfo::buildNumber() { return orUnknown(TOVIK_BUILD_NUMBER); }
std::string BuildInfo::buildDate() { return orUnknown(TOVIK_BUILD_DATE); }
std::string BuildInfo::buildInfo() { return orUnknown(TOVIK_BUILD_COMMIT); }

}  // namespace Tovik
