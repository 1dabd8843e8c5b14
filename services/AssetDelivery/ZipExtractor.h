#pragma once

#include <cstdint>
#include <string>

namespace Tovik {

// Unpacks a downloaded zip archive into a folder, trusting nothing in it.
//
// Every entry name is checked before anything is written: an absolute name,
// a drive letter, a ".." segment, a backslash, a symbolic-link entry or a name
// whose normalised target would leave the folder refuses the whole archive,
// as do more than kMaxEntries entries. While unpacking it counts the bytes
// written and stops when an entry outgrows the size its record declares or
// the archive outgrows maxTotalBytes, and it checks every entry's CRC-32.
//
// The entries go first into a hidden staging folder beside the archive
// (".<archive name>.unpacking"), which is only merged into the target, file by
// file with rename(), once the whole archive unpacked cleanly. A refused or
// broken archive therefore leaves the target exactly as it was.
class ZipExtractor {
public:
    static const int kMaxEntries = 10000;

    // What an extraction did, for a caller that keeps count across archives.
    struct Outcome {
        uint64_t unpackedBytes = 0;  // written into the target (0 when refused)
        bool writeFailed = false;    // a file could not be written: the disk's fault, not the archive's
        int writeError = 0;          // its errno
        bool overBound = false;      // refused for outgrowing maxTotalBytes
    };

    // True when every entry is in the target. reason names the refusal otherwise.
    static bool extract(const std::string& archivePath, const std::string& targetFolder, uint64_t maxTotalBytes,
                        std::string& reason);
    static bool extract(const std::string& archivePath, const std::string& targetFolder, uint64_t maxTotalBytes,
                        std::string& reason, Outcome& outcome);

    // The name check alone, for one entry as the archive spells it.
    static bool isSafeEntryName(const std::string& name);

    static std::string stagingFolderFor(const std::string& archivePath);
};

}  // namespace Tovik
