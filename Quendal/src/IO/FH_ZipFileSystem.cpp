/*
 * Answers file requests from a zip archive whose entry names are listed once, at construction. A
 * path is first matched to an entry name; an existence check needs nothing more, while a read also
 * unpacks the entry into a new buffer through the archive reader. Success is reported to the
 * FileManager before the callback runs, and a failure passes the request back to it.
 */
#include "IO/FH_ZipFileSystem.h"

#include "IO/ZipArchiveReader.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <new>

namespace Quendal {

// Members are initialised in declaration order, so mReader has to be declared ahead of mFilenames,
// which is filled from it. An archive that cannot be opened gives an empty list, and every lookup
// then fails.
FileManager::FH_ZipFileSystem::FH_ZipFileSystem(const std::string& archivePath, const std::string& prefix)
    : mReader(new ZipArchiveReader(archivePath)), mPrefix(prefix), mFilenames(mReader->getFilenames()) {
    Logger::printf("Quendal IO", Logger::SEV_DEBUG, "List of APK (%d):", static_cast<int>(mFilenames.size()));
    for (const std::string& name : mFilenames) Logger::printf("Quendal IO", Logger::SEV_DEBUG, "%s", name.c_str());
}

FileManager::FH_ZipFileSystem::~FH_ZipFileSystem() {
    delete mReader;
}

bool FileManager::FH_ZipFileSystem::_hasEntry(const std::string& name) const {
    // Binary search needs sorted names; getFilenames delivers them so because it walks a std::map.
    return std::binary_search(mFilenames.begin(), mFilenames.end(), name);
}

// Zip entry names carry no leading "/", so one is dropped from the candidate
// and again from the prefixed name.
bool FileManager::FH_ZipFileSystem::_findEntry(const std::string& path, std::string& entryName) const {
    std::string name = (!path.empty() && path[0] == '/') ? path.substr(1) : path;
    // The bare name wins over the prefixed one. With prefix "assets/", the path "/img/a.png" is
    // looked up as "img/a.png" and then as "assets/img/a.png".
    if (_hasEntry(name)) {
        entryName = name;
        return true;
    }
    std::string prefixed = mPrefix + name;
    if (!prefixed.empty() && prefixed[0] == '/') prefixed.erase(0, 1);
    if (_hasEntry(prefixed)) {
        entryName = prefixed;
        return true;
    }
    return false;
}

void FileManager::FH_ZipFileSystem::fileExists(const std::string& path, SharedPtr<Callback> done,
                                               const PropertyList& userData) {
    std::string entryName;
    if (!_findEntry(path, entryName)) {
        FileManager::getInstancePtr()->_existFail(path, this, done, userData);
        return;
    }
    FileManager::getInstancePtr()->_existSuccess(path, this);
    if (!done.isNull()) {
        FileExistsCallbackParameters params(path, true, entryName, getName(), &userData);
        done->invoke(&params);
    }
}

// A member that is too large, does not open, reads short or fails its CRC is
// refused, so damaged data never reaches a caller as a good file.
bool FileManager::FH_ZipFileSystem::_readEntry(const std::string& entryName, char*& buffer, unsigned long& length) {
    if (!mReader->openFile(entryName)) return false;
    unsigned long size = mReader->getCurrentFileSize();
    // The size comes from the archive's directory, so it is checked before it decides an
    // allocation.
    if (size > MAX_MEMBER_SIZE) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "readFile(%s) ERROR! Member claims %lu bytes\n",
                       entryName.c_str(), size);
        return false;
    }
    char* data = new (std::nothrow) char[size];
    if (data == nullptr) return false;
    int got = mReader->readCurrentFile(data);
    // A negative result is an error code, including a failed checksum; a smaller count is a short
    // read. An empty member returns 0, equals its size and passes.
    if (got < 0 || static_cast<unsigned long>(got) != size) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "readFile(%s) ERROR! Damaged member (%d of %lu bytes)\n",
                       entryName.c_str(), got, size);
        delete[] data;
        return false;
    }
    buffer = data;
    length = size;
    return true;
}

void FileManager::FH_ZipFileSystem::readFile(const std::string& path, SharedPtr<Callback> done,
                                             const PropertyList& userData) {
    std::string entryName;
    char* buffer = nullptr;
    unsigned long length = 0;
    // Not finding the entry and failing to read it take the same path, so the manager can go on to
    // another name or handler in both cases.
    if (!_findEntry(path, entryName) || !_readEntry(entryName, buffer, length)) {
        FileManager::getInstancePtr()->_readFail(path, this, done, userData);
        return;
    }
    FileManager::getInstancePtr()->_readSuccess(path, this);
    // The unpacked data has no receiver without a callback and is released here.
    if (done.isNull()) {
        delete[] buffer;
        return;
    }
    ReadFileCallbackParameters params(path, buffer, length, entryName, getName(), &userData);
    done->invoke(&params);
}

}  // namespace Quendal
