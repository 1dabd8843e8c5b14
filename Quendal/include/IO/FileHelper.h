#pragma once

#include <string>

namespace Quendal {

class FileHelper {
public:
    // True when stat succeeds on the path (directories included).
    static bool fileExists(const std::string& path);
    static bool deleteFile(const std::string& path);
};

}  // namespace Quendal
