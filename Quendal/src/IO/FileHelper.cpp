/*
 * Turns the C library's zero-on-success results into booleans; a directory also counts as
 * existing.
 */
#include "IO/FileHelper.h"

#include <cstdio>
#include <sys/stat.h>

namespace Quendal {

bool FileHelper::fileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool FileHelper::deleteFile(const std::string& path) {
    return std::remove(path.c_str()) == 0;
}

}  // namespace Quendal
