/*
 * Reads members of a zip archive through minizip. The constructor walks the directory once and
 * keeps each name with its position and details, so that opening a member can jump straight to it.
 * The calls share one archive handle and one current member, hence their order: openFile, then
 * getCurrentFileSize to size the buffer, then readCurrentFile, which closes the member after a
 * full read.
 */
#include "IO/ZipArchiveReader.h"

#include "Utilities/Logger.h"

#include <cstring>

namespace Quendal {

int wUnzLocateFileImmediate(unzFile archive, const ZipArchiveReader::FileLocation& location) {
    if (archive == nullptr) return UNZ_PARAMERROR;
    // unzGetFilePos64 refuses exactly when the archive has no current member.
    unz64_file_pos current;
    if (unzGetFilePos64(archive, &current) != UNZ_OK) return UNZ_END_OF_LIST_OF_FILE;
    return unzGoToFilePos64(archive, &location.mPosition);
}

ZipArchiveReader::ZipArchiveReader(const std::string& archivePath) {
    // Zeroed before the open can fail, so that getCurrentFileSize reports 0 while no member has
    // been opened.
    std::memset(&mCurrentFileInfo, 0, sizeof(mCurrentFileInfo));
    mArchive = unzOpen64(archivePath.c_str());
    if (mArchive == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "ZipArchiveReader(%s) ERROR! Cannot open archive\n",
                       archivePath.c_str());
        // The handle stays null and the entries empty; openFile and the destructor both test for
        // that.
        return;
    }
    _readDirectory();
}

ZipArchiveReader::~ZipArchiveReader() {
    if (mArchive == nullptr) return;
    _closeCurrentFile();
    unzClose(mArchive);
}

void ZipArchiveReader::_readDirectory() {
    int err = unzGoToFirstFile(mArchive);
    while (err == UNZ_OK) {
        FileLocation location;
        char name[256];
        err = unzGetCurrentFileInfo64(mArchive, &location.mFileInfo, name, sizeof(name), nullptr, 0, nullptr, 0);
        if (err == UNZ_OK) err = unzGetFilePos64(mArchive, &location.mPosition);
        if (err != UNZ_OK) break;
        // A longer name would arrive cut short and unterminated: skip the member.
        if (location.mFileInfo.size_filename < sizeof(name)) {
            // The buffer leaves room for a terminator, so 255 characters is the longest name kept.
            // A name that occurs twice keeps its later entry.
            mEntries[std::string(name, location.mFileInfo.size_filename)] = location;
        } else {
            Logger::printf("Quendal", Logger::SEV_ERROR, "ZipArchiveReader ERROR! Entry name too long, skipped\n");
        }
        err = unzGoToNextFile(mArchive);
    }
    // Running off the end of the list is the normal way out. Any other code means the walk broke
    // off, and the entries gathered so far remain usable.
    if (err != UNZ_END_OF_LIST_OF_FILE) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "ZipArchiveReader ERROR! Damaged directory (%d), %zu entries kept\n", err, mEntries.size());
    }
}

std::vector<std::string> ZipArchiveReader::getFilenames() const {
    std::vector<std::string> names;
    names.reserve(mEntries.size());
    // Map order makes the list sorted, which the binary search in FH_ZipFileSystem depends on.
    for (const auto& entry : mEntries) names.push_back(entry.first);
    return names;
}

void ZipArchiveReader::_closeCurrentFile() {
    if (mCurrentFileOpen) unzCloseCurrentFile(mArchive);
    mCurrentFileOpen = false;
    std::memset(&mCurrentFileInfo, 0, sizeof(mCurrentFileInfo));
}

bool ZipArchiveReader::openFile(const std::string& name) {
    if (mArchive == nullptr) return false;
    std::map<std::string, FileLocation>::const_iterator it = mEntries.find(name);
    if (it == mEntries.end()) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "openFile(%s) ERROR! File not found in archive!\n", name.c_str());
        return false;
    }
    // An unknown name has returned by now and left the open member alone. From here the previous
    // member is closed, even if the new one then fails to open.
    _closeCurrentFile();
    int err = wUnzLocateFileImmediate(mArchive, it->second);
    if (err == UNZ_OK) err = unzOpenCurrentFile(mArchive);
    if (err != UNZ_OK) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "openFile(%s) ERROR! Cannot open member (%d)\n", name.c_str(),
                       err);
        return false;
    }
    mCurrentFileOpen = true;
    // Set only after a successful open, so the size stays 0 after a failed one.
    mCurrentFileInfo = it->second.mFileInfo;
    return true;
}

unsigned long ZipArchiveReader::getCurrentFileSize() const {
    return static_cast<unsigned long>(mCurrentFileInfo.uncompressed_size);
}

// The buffer must hold getCurrentFileSize() bytes. The result is the number of bytes read, where
// fewer than that size means the data ended early, or a negative error code. After a full read the
// member is closed, so another call needs openFile first.
int ZipArchiveReader::readCurrentFile(char* buffer) {
    if (!mCurrentFileOpen) return UNZ_PARAMERROR;
    unsigned long size = getCurrentFileSize();
    // One call reads at most an unsigned int's worth; the total must fit the result.
    if (size > 0x7fffffffUL) return UNZ_PARAMERROR;
    unsigned long total = 0;
    while (total < size) {
        // minizip may deliver less than was asked for, so reading continues behind the bytes
        // already received.
        int got = unzReadCurrentFile(mArchive, buffer + total, static_cast<unsigned>(size - total));
        if (got < 0) return got;
        if (got == 0) break;
        total += static_cast<unsigned long>(got);
    }
    if (total < size) return static_cast<int>(total);
    // minizip checks the CRC-32 of what it inflated only when the member is
    // closed after its last byte, so close it here and keep that verdict.
    int closed = unzCloseCurrentFile(mArchive);
    // Cleared even when closing reports an error, so that _closeCurrentFile does not close the
    // member a second time.
    mCurrentFileOpen = false;
    if (closed != UNZ_OK) return closed;
    return static_cast<int>(total);
}

}  // namespace Quendal
