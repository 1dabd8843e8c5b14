#pragma once

#include "IO/FileManager.h"

#include <map>
#include <string>

namespace Quendal {

// Serves files from the device file system: the candidate itself (so an
// absolute path is found as it is), then each base directory + candidate in
// ascending priority, equal priorities in the order added.
class FileManager::FH_StandardFileSystem : public FileManager::FileHandler {
public:
    // Stored without a trailing "/"; virtual paths start with "/" and are
    // joined by plain concatenation.
    void addBasePath(const std::string& directory, unsigned int priority);
    // Forgets every entry of directory (as added, trailing "/" ignored), so a
    // folder that stood in for part of the content stops shadowing it.
    void removeBasePath(const std::string& directory);

    void fileExists(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override;
    void readFile(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override;
    std::string getName() const override { return "FILE_SYSTEM"; }

private:
    std::vector<std::string> _placesFor(const std::string& path) const;
    static bool _readWholeFile(const std::string& fullPath, char*& buffer, unsigned long& length);

    std::multimap<unsigned int, std::string> mBasePaths;
};

}  // namespace Quendal
