#include "ContentScriptChild.h"

#include "Data/ContentScriptRules.h"
#include "Data/GameSettings.h"
#include "Utilities/ContentScriptProcess.h"
#include "Utilities/Logger.h"

#include <string>
#include <utility>
#include <vector>

namespace Tovik {

namespace {

// The rows that go with a script are the packs' states and nothing else,
// whatever the arguments name: the process's arguments are the game's own,
// but a name here ends up in the game's SQL.
bool writePackStates(int, const std::vector<std::pair<std::string, int>>& rows) {
    for (const auto& [name, value] : rows) {
        if (name == "ZorbPackState") {
            GameSettings::setZorbPackStateInDB(value);
            if (GameSettings::getZorbPackStateInDB() != value) return false;
        } else if (name == "AgentsPackState") {
            GameSettings::setAgentsPackStateInDB(value);
            if (GameSettings::getAgentsPackStateInDB() != value) return false;
        } else {
            Quendal::Logger::printf("Shell", Quendal::Logger::SEV_ERROR, "content script: no row %s goes with it\n",
                                    name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int runContentScriptChild(int argc, char** argv) {
    const Quendal::ContentScriptProcess::Child child{.rules = contentScriptRules(), .writeOwnRows = writePackStates};
    return Quendal::ContentScriptProcess::runChild(argc, argv, child);
}

}  // namespace Tovik
