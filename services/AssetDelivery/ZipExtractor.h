#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tovik {

// Unpacks a downloaded zip archive into a folder, trusting nothing in it.
//
// Every entry name is checked before anything is written: an absolute name,
// a drive letter, a "." or ".." segment, a segment longer than a file system
// takes (kMaxSegmentLength), a backslash, a symbolic-link entry, a name
// nested deeper than kMaxDepth, a name whose normalised target would leave
// the folder, and a name whose first segment is one of the caller's reserved
// names (another client's folder beside ours) refuses the whole archive, as
// do more than kMaxEntries entries, or more files and folders (those its
// names imply included) than the caller's entry bound left. The disk the
// archive will take is reckoned from its records before a byte is written
// (each file rounded up to whole blocks of kBlockBytes, each file and each
// new folder at least one block) and refused past the caller's disk bound.
// While unpacking it counts the bytes written and stops when an entry
// outgrows the size its record declares or the archive outgrows
// maxTotalBytes, and it checks every entry's CRC-32.
//
// The entries go first into a hidden staging folder beside the archive
// (".<archive name>.unpacking"), which is only merged into the target, file by
// file with rename(), once the whole archive unpacked cleanly. A refused or
// broken archive therefore leaves the target exactly as it was. A link
// standing in the target where the archive would write is the player's: it
// is left as it is, and the archive refused before anything is moved.
class ZipExtractor {
public:
    static const int kMaxEntries = 10000;
    // Folders below the target an entry may sit in; content needs a handful.
    static constexpr int kMaxDepth = 16;
    static constexpr size_t kMaxSegmentLength = 255;
    // The unit of disk a file or folder takes at least; the larger block of
    // the file systems a player's home is on.
    static constexpr uint64_t kBlockBytes = 4096;

    // What a caller holds an archive to beyond its own size.
    struct Limits {
        // The bytes the entries may hold (0: no bound).
        uint64_t maxTotalBytes = 0;
        // The disk the archive may take, as reckoned above (0: no bound).
        uint64_t maxDiskBytes = 0;
        // New files and folders the archive may make (below kMaxEntries).
        uint64_t maxNewEntries = kMaxEntries;
        // First segments no entry may start with: other clients' folders.
        std::vector<std::string> reservedNames;
    };

    // What an extraction did, for a caller that keeps count across archives.
    struct Outcome {
        uint64_t unpackedBytes = 0;  // written into the target (0 when refused)
        uint64_t diskBytes = 0;      // the disk reckoned for it (0 when refused)
        uint64_t newEntries = 0;     // files and folders it made (0 when refused)
        bool writeFailed = false;    // a file could not be written: the disk's fault, not the archive's
        int writeError = 0;          // its errno
        bool overBound = false;      // refused for outgrowing maxTotalBytes
        bool overDiskBound = false;  // refused for taking more disk than maxDiskBytes
    };

    // True when every entry is in the target. reason names the refusal otherwise.
    static bool extract(const std::string& archivePath, const std::string& targetFolder, uint64_t maxTotalBytes,
                        std::string& reason);
    static bool extract(const std::string& archivePath, const std::string& targetFolder, uint64_t maxTotalBytes,
                        std::string& reason, Outcome& outcome);
    static bool extract(const std::string& archivePath, const std::string& targetFolder, const Limits& limits,
                        std::string& reason, Outcome& outcome);

    // The disk a file of size bytes takes at least: whole blocks, one at least.
    static uint64_t diskBytesOf(uint64_t size) {
        const uint64_t blocks = (size + kBlockBytes - 1) / kBlockBytes;
        return (blocks > 0 ? blocks : 1) * kBlockBytes;
    }

    // The name check alone, for one entry as the archive spells it.
    static bool isSafeEntryName(const std::string& name);

    static std::string stagingFolderFor(const std::string& archivePath);
};

}  // namespace Tovik
