#pragma once

#include <string>

namespace Tovik {

// What the build knows of itself, written by CMake when the build tree is
// configured: the project's version, the number of commits, the commit's
// date and its short hash. A value the build could not learn (no git, a
// source archive) reads "unknown".
class BuildInfo {
public:
    static std::string version();      // "CFBundleVersion"
    static std::string buildNumber();  // "CFBuildNumber": commits up to this one
    static std::string buildDate();    // "CFBuildDate": the commit's date, YYYY-MM-DD
    static std::string buildInfo();    // "CFBuildInfo": the commit's short hash
};

}  // namespace Tovik
