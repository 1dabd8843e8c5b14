// A value file of the shared cloud folder, as another device (or anything
// else writing there) may have left it, read as the shell's store reads it.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Platform/MainQueue.h"
#include "System/FolderKeyValueStore.h"

#include <filesystem>
#include <string>

TOVIK_FUZZ_TARGET(cloud_folder_value) {
    Fuzz::setUpContent();
    const std::string path = Fuzz::realPath(Fuzz::putFile("LevelInfo", data, size));
    Tovik::MainQueue queue;
    Tovik::FolderKeyValueStore store(std::filesystem::path(path).parent_path().string(), &queue);
    std::string value;
    store.stringForKey("LevelInfo", &value);
    store.pollForChanges();
    return 0;
}
