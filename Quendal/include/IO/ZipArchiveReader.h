#pragma once

#include <minizip/unzip.h>

#include <map>
#include <string>
#include <vector>

namespace Quendal {

// Reads members of one zip archive. The central directory is walked once at
// construction and every member's directory position kept, so opening a
// member later jumps to it instead of searching the directory by name.
class ZipArchiveReader {
public:
    // One stored member: its directory record and where that record lives.
    struct FileLocation {
        unz_file_info64 mFileInfo;
        unz64_file_pos mPosition;  // member index and offset of its directory record
    };

    explicit ZipArchiveReader(const std::string& archivePath);
    ~ZipArchiveReader();

    // Entry names in sorted (byte-wise) order.
    std::vector<std::string> getFilenames() const;

    // Makes name the current member and opens it for reading. False (logged)
    // when the archive is not open, the name is unknown or the member's local
    // header is damaged; the current member is then closed.
    bool openFile(const std::string& name);

    // Uncompressed size of the member last opened; 0 when none is open.
    unsigned long getCurrentFileSize() const;

    // Reads the whole current member into buffer (getCurrentFileSize() bytes).
    // Returns the number of bytes read, or a negative minizip error code when
    // no member is open, the data does not inflate or its CRC-32 is wrong.
    // A result short of getCurrentFileSize() means the member is truncated.
    // A complete read closes the member, since that is where its CRC-32 is
    // checked; the size stays readable until the next openFile.
    int readCurrentFile(char* buffer);

    bool isOpen() const { return mArchive != nullptr; }

private:
    ZipArchiveReader(const ZipArchiveReader&) = delete;
    ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

    void _readDirectory();
    void _closeCurrentFile();

    unzFile mArchive = nullptr;
    std::map<std::string, FileLocation> mEntries;
    unz_file_info64 mCurrentFileInfo;
    bool mCurrentFileOpen = false;
};

// Makes the stored member the archive's current one. UNZ_PARAMERROR for a null
// archive, UNZ_END_OF_LIST_OF_FILE when the archive has no current member,
// else the result of the jump (UNZ_OK). The member is then opened with
// unzOpenCurrentFile. Costs one read of the member's directory record.
int wUnzLocateFileImmediate(unzFile archive, const ZipArchiveReader::FileLocation& location);

}  // namespace Quendal
