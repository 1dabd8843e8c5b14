/*
 * Looks files up on disk for the FileManager. A request turns its path into a list of candidate
 * places, the path as given and then each base directory joined in front of it, and the first
 * place that works answers. Success is reported to the FileManager before the callback runs; when
 * no place works, callback and user data go back to the manager, which decides what to try next.
 */
#include "IO/FH_StandardFileSystem.h"

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"

#include <cstdio>
#include <iterator>
#include <new>
#include <sys/stat.h>

namespace Quendal {

void FileManager::FH_StandardFileSystem::addBasePath(const std::string& directory, unsigned int priority) {
    // Trailing slashes go so that "/data/" and "/data" are stored alike and removeBasePath can
    // match either spelling.
    std::string base = directory;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The map iterates in ascending key order, so a lower number is searched earlier; equal
    // priorities keep the order in which they were added.
    mBasePaths.insert(std::multimap<unsigned int, std::string>::value_type(priority, base));
}

void FileManager::FH_StandardFileSystem::removeBasePath(const std::string& directory) {
    std::string base = directory;
    while (!base.empty() && base.back() == '/') base.pop_back();
    for (auto it = mBasePaths.begin(); it != mBasePaths.end();) {
        // Removes the directory under every priority it was added with; erase returns the next
        // valid iterator, so both branches advance the loop.
        it = it->second == base ? mBasePaths.erase(it) : std::next(it);
    }
}

std::vector<std::string> FileManager::FH_StandardFileSystem::_placesFor(const std::string& path) const {
    std::vector<std::string> places;
    places.reserve(mBasePaths.size() + 1);
    places.push_back(path);
    // The join adds no separator, so the slash comes from the path: base "/data" and path "/a.png"
    // give "/data/a.png".
    for (const auto& base : mBasePaths) places.push_back(base.second + path);
    return places;
}

void FileManager::FH_StandardFileSystem::fileExists(const std::string& path, SharedPtr<Callback> done,
                                                    const PropertyList& userData) {
    for (const std::string& place : _placesFor(path)) {
        if (!FileHelper::fileExists(place)) continue;
        // The manager keys its pending record by the requested path, not by the place found.
        // Clearing it before the callback matters: a callback that asks for the same path again
        // would otherwise lose its new record.
        FileManager::getInstancePtr()->_existSuccess(path, this);
        if (!done.isNull()) {
            FileExistsCallbackParameters params(path, true, place, getName(), &userData);
            done->invoke(&params);
        }
        return;
    }
    FileManager::getInstancePtr()->_existFail(path, this, done, userData);
}

void FileManager::FH_StandardFileSystem::readFile(const std::string& path, SharedPtr<Callback> done,
                                                  const PropertyList& userData) {
    for (const std::string& place : _placesFor(path)) {
        char* buffer = nullptr;
        unsigned long length = 0;
        if (!_readWholeFile(place, buffer, length)) continue;
        FileManager::getInstancePtr()->_readSuccess(path, this);
        // Without a callback nobody receives the buffer, so it is freed here.
        if (done.isNull()) {
            delete[] buffer;
            return;
        }
        ReadFileCallbackParameters params(path, buffer, length, place, getName(), &userData);
        done->invoke(&params);
        return;
    }
    FileManager::getInstancePtr()->_readFail(path, this, done, userData);
}

// False when the place does not open as a regular file or cannot be read in
// full; a file that opens but reads short is logged and the next place tried.
bool FileManager::FH_StandardFileSystem::_readWholeFile(const std::string& fullPath, char*& buffer,
                                                        unsigned long& length) {
    FILE* file = std::fopen(fullPath.c_str(), "rb");
    if (file == nullptr) return false;
    // A directory opens too on Linux; only regular files are content.
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return false;
    }
    unsigned long size = static_cast<unsigned long>(info.st_size);
    char* data = new (std::nothrow) char[size];
    if (data == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "readFile(%s) ERROR! Cannot allocate %lu bytes\n",
                       fullPath.c_str(), size);
        std::fclose(file);
        return false;
    }
    // An empty file skips the read and still succeeds, with a length of 0 and a non-null buffer.
    size_t got = size > 0 ? std::fread(data, 1, size, file) : 0;
    std::fclose(file);
    if (got != size) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "readFile(%s) ERROR! Read %zu of %lu bytes\n",
                       fullPath.c_str(), got, size);
        delete[] data;
        return false;
    }
    // The outputs are set only on success, so a failed place leaves the caller's values as they
    // were. The array now belongs to the caller and needs delete[].
    buffer = data;
    length = size;
    return true;
}

}  // namespace Quendal
