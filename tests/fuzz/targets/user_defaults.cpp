// The user-defaults file, "UserDefaults.json" in the user folder: one JSON
// object of settings. Anything else is set aside and the store starts empty;
// whatever loads must survive a write and a fresh read unchanged.

#include "FuzzTarget.h"
#include "FuzzSupport.h"

#include "Platform/UserDefaults.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Tovik::UserDefaults;

namespace {

// Keys the clients and the shell read, each through every getter.
const char* const kKeys[] = {"SessionIdentifer", "QXDFirstTimeUser", "TovikAdvertisingIdentifier",
                             "kQXDDownloadHelperKey", ""};

std::vector<std::string> readAll(const UserDefaults& defaults) {
    std::vector<std::string> values;
    for (const char* key : kKeys) {
        values.push_back(std::to_string(defaults.hasKey(key)) + std::to_string(defaults.boolForKey(key)) +
                         std::to_string(defaults.integerForKey(key, -7)) +
                         std::to_string(defaults.doubleForKey(key, -7.5)) + defaults.stringForKey(key, "none"));
    }
    return values;
}

}  // namespace

TOVIK_FUZZ_TARGET(user_defaults) {
    Fuzz::setUpContent();
    // A folder of its own, emptied each time: a refused file is set aside beside it.
    const std::filesystem::path folder = Fuzz::realPath("/Fuzz/defaults");
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    const std::string path = Fuzz::putFile("defaults/UserDefaults.json", data, size);
    UserDefaults loaded(Fuzz::realPath(path));
    const std::vector<std::string> before = readAll(loaded);
    loaded.setString("fuzz", "written");
    if (!loaded.synchronize()) return 0;
    UserDefaults again(Fuzz::realPath(path));
    if (readAll(again) != before || again.stringForKey("fuzz") != "written") abort();
    return 0;
}
