#pragma once

#include "IO/FileManager.h"

#include <string>
#include <vector>

namespace Quendal {

class ZipArchiveReader;

// Serves files out of one zip archive. A candidate is looked up without its
// leading "/" (zip entry names never start with one), then as prefix + that
// name, again without a leading "/", so with the prefix "/Tovik/Textures/"
// both "/Tovik/Textures/a.qndtex" and "a.qndtex" reach the entry
// "Tovik/Textures/a.qndtex". Matching is exact and case-sensitive.
//
// Must be removed from FileManager before it is destroyed.
class FileManager::FH_ZipFileSystem : public FileManager::FileHandler {
public:
    // Largest member a read will allocate for; a directory record claiming
    // more is treated as damaged rather than trusted.
    static const unsigned long MAX_MEMBER_SIZE = 256UL * 1024UL * 1024UL;

    FH_ZipFileSystem(const std::string& archivePath, const std::string& prefix);
    ~FH_ZipFileSystem() override;

    void fileExists(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override;
    void readFile(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override;
    std::string getName() const override { return "ZIP"; }

private:
    FH_ZipFileSystem(const FH_ZipFileSystem&) = delete;
    FH_ZipFileSystem& operator=(const FH_ZipFileSystem&) = delete;

    bool _findEntry(const std::string& path, std::string& entryName) const;
    bool _hasEntry(const std::string& name) const;
    bool _readEntry(const std::string& entryName, char*& buffer, unsigned long& length);

    ZipArchiveReader* mReader;
    std::string mPrefix;
    std::vector<std::string> mFilenames;  // sorted
};

}  // namespace Quendal
