// What the social network and the player's folder hand the social side: the
// token file read at launch, and the albums, photos and like information the
// likes store caches, as the manager would pass them on. The input is the
// token file and, parsed as JSON, each of the answers.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Classes/FacebookManager.h"
#include "Classes/PackageLevelManager/PackageLevelHandler.h"
#include "Platform/MainQueue.h"
#include "System/LocalSocialClient.h"

#include <unistd.h>

#include <fstream>
#include <string>

TOVIK_FUZZ_TARGET(social_answers) {
    Fuzz::setUpContent();
    const std::string folder = Fuzz::realPath(Fuzz::putFile("social/.keep", std::string()));
    const std::string library = folder.substr(0, folder.rfind('/'));
    {
        std::ofstream token(library + "/facebook_access.bin", std::ios::binary | std::ios::trunc);
        token.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    Tovik::MainQueue queue;
    Tovik::LocalSocialClient client("fuzz", library + "/posts", &queue);
    Tovik::FacebookManager::Settings settings;
    settings.libraryFolder = library;
    {
        Tovik::FacebookManager manager(client, settings, nullptr, &queue);
        queue.pump();
    }
    unlink((library + "/facebook_access.bin").c_str());

    const nlohmann::json answer =
        nlohmann::json::parse(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size,
                              nullptr, false);
    if (answer.is_discarded()) return 0;
    Tovik::PackageLevelHandler::setApplicationDocumentsDirectory(library + "/Documents");
    Tovik::PackageLevelHandler* store = Tovik::PackageLevelHandler::getInstance();
    store->clearLevelPackages();
    store->clearLevels();
    store->saveLevelPackages(answer);
    if (answer.is_array()) {
        for (const nlohmann::json& photo : answer) store->saveLevel(photo);
    }
    store->saveLevel(answer);
    if (answer.is_object() && answer.contains("like_info")) store->updateLevelInfo(answer["like_info"], "1");
    store->getLevelPackageIDWithIdOrName(answer.is_string() ? answer.get<std::string>() : "1");
    store->getLevelObjectWithLevelName(" 01 ", "1");
    store->resetUserLikes();
    return 0;
}
