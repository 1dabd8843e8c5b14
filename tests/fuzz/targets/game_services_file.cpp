// The local achievements service's file in the user's Library, read at start;
// one it cannot use is set aside, and the copy set aside is removed here.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Platform/MainQueue.h"
#include "System/LocalGameServices.h"

#include <filesystem>
#include <string>

TOVIK_FUZZ_TARGET(game_services_file) {
    Fuzz::setUpContent();
    const std::string path = Fuzz::realPath(Fuzz::putFile("game_services.json", data, size));
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    Tovik::MainQueue queue;
    {
        Tovik::LocalGameServices services(folder.string(), "Fuzz", &queue);
        services.stored();
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind("game_services.json.corrupt-", 0) == 0) {
            std::filesystem::remove(entry.path(), error);
        }
    }
    return 0;
}
