#pragma once

#include <string>

namespace Tovik {

// Whole-file reads and writes for the clients' small state files.
class AtomicFile {
public:
    // Written to a unique temporary name beside the target, flushed to disk
    // and renamed over it, so a reader (or the next launch after a crash)
    // sees the old file or the new one, never half of either.
    static bool write(const std::string& path, const std::string& bytes);
    // False when the file cannot be opened or read to its end.
    static bool read(const std::string& path, std::string& bytes);
};

}  // namespace Tovik
