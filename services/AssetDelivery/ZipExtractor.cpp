/*
 * Unpacks a zip archive in stages, so that a refused archive leaves the target folder untouched.
 * Unpacker first walks the records and checks names, counts and disk use, then walks them again
 * and writes the files into a staging folder beside the archive. Only when that has succeeded, and
 * no link stands in the way, does mergeInto move the files into the target. The order matters:
 * unpacking relies on names the check has passed, and merging relies on the link test.
 */
#include "AssetDelivery/ZipExtractor.h"

#include "Platform/ServiceLog.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace Tovik {

namespace {

const unsigned kMaxNameLength = 4096;
const size_t kChunk = 64 * 1024;
// The "made by" host of an entry written on a Unix system, whose external
// attributes then carry the file mode in their upper 16 bits.
const unsigned kHostUnix = 3;

struct ArchiveCloser {
    void operator()(void* archive) const { unzClose(archive); }
};
// A unique_ptr does not call its deleter for null, so a failed unzOpen64 needs no special care.
typedef std::unique_ptr<void, ArchiveCloser> Archive;

// The result of fclose is lost here, so this serves the failure paths; copyCurrent closes a
// finished file itself.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

bool isSymlinkEntry(const unz_file_info64& info) {
    // The upper byte of version is the host. For example, version 0x031E gives 3, and external_fa
    // 0xA1FF0000 gives mode 0xA1FF, whose type bits 0xA000 are S_IFLNK.
    if ((info.version >> 8) != kHostUnix) return false;
    unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return (mode & S_IFMT) == S_IFLNK;
}

bool currentEntry(unzFile archive, unz_file_info64& info, std::string& name) {
    char buffer[kMaxNameLength + 1];
    if (unzGetCurrentFileInfo64(archive, &info, buffer, sizeof(buffer), nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // size_filename is the recorded length even when the buffer received only part of the name, so
    // a cut name is refused here instead of being used.
    if (info.size_filename > kMaxNameLength) return false;
    // Assigning by length keeps embedded zero bytes, which isSafeEntryName can then find and
    // refuse.
    name.assign(buffer, info.size_filename);
    return true;
}

// True when name, once normalised, still lies inside folder. Both sides are
// normalised the same way, lexically, so the answer is the name's alone: a
// folder named through "." or ".." steps (a user folder given as
// "sub/../user") passes what the plain name passes and refuses what it
// refuses, whatever those steps reach on disk. The files are written at
// folder / name as given, where the system takes it.
bool staysInside(const fs::path& folder, const std::string& name) {
    const fs::path base = folder.lexically_normal();
    // With base "/d/s" the name "x/../../y" normalises to "/d/y", which relative to base is "../y"
    // and is refused. An empty result means no relative path exists, and is refused too.
    const fs::path relative = (base / name).lexically_normal().lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

// The segments of an entry name, a folder's trailing "/" dropped.
std::vector<std::string> segmentsOf(const std::string& name) {
    // The name must not be empty, because of name.back(); checkEntries has isSafeEntryName refuse
    // empty names first. Both "a/b" and "a/b/" give "a" and "b".
    std::vector<std::string> segments;
    size_t start = 0;
    const size_t end = name.back() == '/' ? name.size() - 1 : name.size();
    while (start <= end) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos || slash > end) slash = end;
        segments.push_back(name.substr(start, slash - start));
        start = slash + 1;
    }
    return segments;
}

// Works on an archive handle the caller keeps open and closes. checkEntries has to succeed before
// unpackEntries runs, as the second walk does not test the names again. After a failure the flags
// tell a reached bound or a failed write from a bad archive.
class Unpacker {
public:
    Unpacker(unzFile archive, const fs::path& staging, uint64_t maxTotalBytes)
        : mArchive(archive), mStaging(staging), mMaxTotal(maxTotalBytes) {}

    // The names and counts, and the disk the archive will take in target,
    // before anything is written.
    bool checkEntries(const fs::path& target, const ZipExtractor::Limits& limits, std::string& reason) {
        unz_global_info64 global;
        if (unzGetGlobalInfo64(mArchive, &global) != UNZ_OK) return fail(reason, "no central directory");
        if (global.number_entry > static_cast<ZPOS64_T>(ZipExtractor::kMaxEntries))
            return fail(reason, "more than " + std::to_string(ZipExtractor::kMaxEntries) + " entries");
        // Relative paths, as the names spell and imply them.
        std::set<std::string> folders;
        // Being sets, these count a name once however many records repeat it, whereas fileDisk
        // adds up every file record.
        std::set<std::string> files;
        uint64_t fileDisk = 0;
        int err = unzGoToFirstFile(mArchive);
        int count = 0;
        while (err == UNZ_OK) {
            unz_file_info64 info;
            std::string name;
            if (!currentEntry(mArchive, info, name)) return fail(reason, "unreadable entry record");
            // Counts the records actually walked, in addition to the declared number tested above.
            if (++count > ZipExtractor::kMaxEntries) return fail(reason, "too many entries");
            // The name test comes first: it refuses empty names, on which the name.back() calls
            // below would be undefined.
            if (!ZipExtractor::isSafeEntryName(name) || !staysInside(mStaging, name))
                return fail(reason, "unsafe entry name \"" + name + "\"");
            if (isSymlinkEntry(info)) return fail(reason, "symbolic link entry \"" + name + "\"");
            const std::vector<std::string> segments = segmentsOf(name);
            const bool isFolder = name.back() == '/';
            // Depth counts folders only: "a/b/c.txt" has three segments and depth 2, and "a/b/"
            // has two segments and depth 2 as well.
            const size_t depth = isFolder ? segments.size() : segments.size() - 1;
            if (depth > static_cast<size_t>(ZipExtractor::kMaxDepth))
                return fail(reason, "\"" + name.substr(0, 200) + "\" is nested deeper than " +
                                        std::to_string(ZipExtractor::kMaxDepth) + " folders");
            // Only the first segment is compared, and case matters, so a reserved name further
            // down the path is allowed.
            for (const std::string& reserved : limits.reservedNames)
                if (segments.front() == reserved)
                    return fail(reason, "\"" + name + "\" lands in another client's \"" + reserved + "\"");
            std::string path;
            // For "a/b/c.txt" the path grows through "a" and "a/b", both noted as folders even
            // without records of their own, and ends as the full name, which goes into files
            // below.
            for (size_t i = 0; i < segments.size(); ++i) {
                path += (i == 0 ? "" : "/") + segments[i];
                if (i < depth) folders.insert(path);
            }
            if (!isFolder) {
                files.insert(path);
                // The recorded size can be relied on for this sum because copyCurrent later
                // refuses an entry that unpacks to more or less than it.
                fileDisk += ZipExtractor::diskBytesOf(info.uncompressed_size);
            }
            err = unzGoToNextFile(mArchive);
        }
        if (err != UNZ_END_OF_LIST_OF_FILE) return fail(reason, "damaged central directory");
        // Records may come in any order, so a clash such as "a" beside "a/b" can be found only
        // after the whole walk.
        for (const std::string& file : files)
            if (folders.count(file) != 0) return fail(reason, "\"" + file + "\" is both a file and a folder");
        // A folder the target has already costs nothing more; a file that
        // replaces one is counted whole, as if the old one stayed.
        uint64_t newFolders = 0;
        // symlink_status does not follow links, so a link to a folder counts as a new folder, as
        // does a path that does not exist.
        for (const std::string& folder : folders) {
            std::error_code ec;
            if (!fs::is_directory(fs::symlink_status(target / folder, ec))) ++newFolders;
        }
        // With "a/b/c.txt" and "a/d.txt" and a target that already holds "a", only "a/b" is a new
        // folder, which makes 1 + 2 = 3 entries and one folder block of disk.
        mNewEntries = newFolders + files.size();
        // Zero is a real limit here and refuses anything that makes an entry, unlike maxDiskBytes,
        // where zero means no bound.
        if (mNewEntries > limits.maxNewEntries)
            return fail(reason, "makes " + std::to_string(mNewEntries) + " files and folders, more than the " +
                                    std::to_string(limits.maxNewEntries) + " left");
        mDisk = fileDisk + newFolders * ZipExtractor::kBlockBytes;
        if (limits.maxDiskBytes > 0 && mDisk > limits.maxDiskBytes) {
            mOverDiskBound = true;
            return fail(reason, "archive takes " + std::to_string(mDisk) + " bytes of disk, more than the " +
                                    std::to_string(limits.maxDiskBytes) + " left");
        }
        return true;
    }

    bool unpackEntries(std::string& reason) {
        int err = unzGoToFirstFile(mArchive);
        while (err == UNZ_OK) {
            if (!unpackCurrent(reason)) return false;
            err = unzGoToNextFile(mArchive);
        }
        // The walk must end with the end-of-list code; any other code means that entries were left
        // unread.
        if (err != UNZ_END_OF_LIST_OF_FILE) return fail(reason, "damaged central directory");
        return true;
    }

private:
    static bool fail(std::string& reason, const std::string& text) {
        reason = text;
        return false;
    }

    bool unpackCurrent(std::string& reason) {
        unz_file_info64 info;
        std::string name;
        if (!currentEntry(mArchive, info, name)) return fail(reason, "unreadable entry record");
        fs::path target = mStaging / name;
        std::error_code ec;
        if (name.back() == '/') {
            // The return value is false for a folder that exists already, so only ec tells a
            // failure.
            fs::create_directories(target, ec);
            return ec ? fail(reason, "cannot make folder for \"" + name + "\"") : true;
        }
        // An archive need not hold a record for a file's folders, or may list them later.
        fs::create_directories(target.parent_path(), ec);
        if (ec) return fail(reason, "cannot make folder for \"" + name + "\"");
        if (unzOpenCurrentFile(mArchive) != UNZ_OK) return fail(reason, "cannot open entry \"" + name + "\"");
        bool ok = copyCurrent(target, info.uncompressed_size, name, reason);
        // Closing after a complete read is where minizip compares the CRC-32.
        int closed = unzCloseCurrentFile(mArchive);
        // The close result counts only after a complete copy; otherwise the reason set by
        // copyCurrent stands.
        if (ok && closed == UNZ_CRCERROR) return fail(reason, "CRC mismatch in \"" + name + "\"");
        if (ok && closed != UNZ_OK) return fail(reason, "cannot close entry \"" + name + "\"");
        return ok;
    }

    bool copyCurrent(const fs::path& target, uint64_t declared, const std::string& name, std::string& reason) {
        // Opening with "wb" empties an existing file, so of two records with one name the later
        // one wins.
        std::unique_ptr<FILE, FileCloser> out(fopen(target.c_str(), "wb"));
        if (!out) return writeFailed(reason, name);
        std::vector<char> buffer(kChunk);
        uint64_t written = 0;
        for (;;) {
            int got = unzReadCurrentFile(mArchive, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (got < 0) return fail(reason, "damaged data in \"" + name + "\"");
            if (got == 0) break;
            // Both totals are tested before the chunk is written, so no file in staging grows past
            // its recorded size.
            written += static_cast<uint64_t>(got);
            mTotal += static_cast<uint64_t>(got);
            if (written > declared) return fail(reason, "\"" + name + "\" is longer than its record says");
            // mTotal runs across entries: with a bound of 100, entries of 60 and 50 bytes fail in
            // the second one, at 110. A bound of 0 means none.
            if (mMaxTotal > 0 && mTotal > mMaxTotal) {
                mOverBound = true;
                return fail(reason, "archive unpacks to more than " + std::to_string(mMaxTotal) + " bytes");
            }
            if (fwrite(buffer.data(), 1, static_cast<size_t>(got), out.get()) != static_cast<size_t>(got))
                return writeFailed(reason, name);
        }
        if (written != declared) return fail(reason, "\"" + name + "\" is shorter than its record says");
        // Buffered bytes may reach the disk only at the close, so a full disk can show up here
        // first. release() keeps the deleter from closing the file a second time.
        if (fclose(out.release()) != 0) return writeFailed(reason, name);
        return true;
    }

    // Call this directly after the failed call, since errno is read here and another library call
    // could change it.
    bool writeFailed(std::string& reason, const std::string& name) {
        mWriteFailed = true;
        mWriteError = errno;
        return fail(reason, "cannot write \"" + name + "\": " + std::strerror(errno));
    }

    unzFile mArchive;
    fs::path mStaging;
    uint64_t mMaxTotal;
    // Counts the bytes really unpacked, not the recorded sizes.
    uint64_t mTotal = 0;
    // Reckoned by checkEntries from the records.
    uint64_t mDisk = 0;
    uint64_t mNewEntries = 0;
    bool mOverDiskBound = false;

public:
    uint64_t total() const { return mTotal; }
    uint64_t disk() const { return mDisk; }
    uint64_t newEntries() const { return mNewEntries; }
    bool isOverDiskBound() const { return mOverDiskBound; }
    bool hasWriteFailed() const { return mWriteFailed; }
    bool isOverBound() const { return mOverBound; }
    int writeError() const { return mWriteError; }

private:
    bool mWriteFailed = false;
    bool mOverBound = false;
    int mWriteError = 0;
};

// False, with reason, when a link stands in to where a file or folder of
// from would go: it is the player's, and nothing may replace it or be
// written through it.
bool noLinkInTheWay(const fs::path& from, const fs::path& to, std::string& reason) {
    // Walks from and looks up each name in to without changing anything, so a link deep in the
    // tree is found before the first file moves.
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        const fs::file_status status = fs::symlink_status(target, ec);
        if (fs::is_symlink(status)) {
            reason = "a link stands at " + target.string() + "; left as it is";
            return false;
        }
        // A target that does not exist may leave an error in ec, which the loop condition would
        // take for a failed listing.
        ec.clear();
        // Descends only where the target has a folder too; below a missing one nothing can be in
        // the way.
        if (fs::is_directory(status) && it->is_directory(ec) && !noLinkInTheWay(it->path(), target, reason))
            return false;
    }
    if (ec) reason = "cannot list " + from.string();
    return !ec;
}

// Moves every file of from into to, making folders as needed and replacing
// what stands at a file's place.
bool mergeInto(const fs::path& from, const fs::path& to, std::string& reason) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) {
        reason = "cannot make " + to.string();
        return false;
    }
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path source = it->path();
        fs::path target = to / source.filename();
        bool sourceIsFolder = it->is_directory(ec);
        fs::file_status status = fs::symlink_status(target, ec);
        bool targetIsFolder = fs::is_directory(status);
        // A file cannot be renamed over a folder, nor a folder merged into a file, so a target of
        // the other kind goes first, with all its content.
        if (fs::exists(status) && (sourceIsFolder != targetIsFolder || fs::is_symlink(status))) fs::remove_all(target, ec);
        if (sourceIsFolder) {
            // Folders are merged, not replaced, so files in the target that the archive does not
            // name stay.
            if (!mergeInto(source, target, reason)) return false;
            continue;
        }
        // A rename works only within one file system, so the archive, whose folder holds the
        // staging, must be on the same one as the target.
        fs::rename(source, target, ec);
        if (ec) {
            reason = "cannot move " + target.string() + " into place";
            return false;
        }
    }
    if (ec) reason = "cannot list " + from.string();
    return !ec;
}

}  // namespace

bool ZipExtractor::isSafeEntryName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    if (name.front() == '/') return false;
    if (name.find('\\') != std::string::npos) return false;
    if (name.find('\0') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // Running up to and including size() also visits the empty segment after a trailing "/", which
    // passes, as folder entries need.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string segment = name.substr(start, end - start);
        // Whole segments are compared, so "a/../b" is refused while "..a" passes.
        if (segment == ".." || segment == "." || segment.size() > kMaxSegmentLength) return false;
        start = end + 1;
    }
    return true;
}

// "/p/pack.zip" gives "/p/.pack.zip.unpacking". The same archive always gets the same folder,
// which lets extract find what an interrupted run left, but two extractions of one archive must
// not overlap.
std::string ZipExtractor::stagingFolderFor(const std::string& archivePath) {
    fs::path archive(archivePath);
    // Appended in steps: GCC 12 misreads `"." + name + suffix` as an overlapping copy.
    std::string name = ".";
    name += archive.filename().string();
    name += ".unpacking";
    return (archive.parent_path() / name).string();
}

bool ZipExtractor::extract(const std::string& archivePath, const std::string& targetFolder, uint64_t maxTotalBytes,
                           std::string& reason) {
    Outcome outcome;
    return extract(archivePath, targetFolder, maxTotalBytes, reason, outcome);
}

bool ZipExtractor::extract(const std::string& archivePath, const std::string& targetFolder, uint64_t maxTotalBytes,
                           std::string& reason, Outcome& outcome) {
    // The other limits keep their defaults.
    Limits limits;
    limits.maxTotalBytes = maxTotalBytes;
    return extract(archivePath, targetFolder, limits, reason, outcome);
}

bool ZipExtractor::extract(const std::string& archivePath, const std::string& targetFolder, const Limits& limits,
                           std::string& reason, Outcome& outcome) {
    // Cleared first, so that the early returns below do not report an earlier call's results.
    outcome = Outcome();
    Archive archive(unzOpen64(archivePath.c_str()));
    if (!archive) {
        reason = "not a zip archive";
        return false;
    }
    fs::path staging(stagingFolderFor(archivePath));
    std::error_code ec;
    // Leftovers of an interrupted run must go, or mergeInto would move them into the target with
    // the new files.
    fs::remove_all(staging, ec);
    Unpacker unpacker(archive.get(), staging, limits.maxTotalBytes);
    if (!unpacker.checkEntries(fs::path(targetFolder), limits, reason)) {
        outcome.overDiskBound = unpacker.isOverDiskBound();
        ServiceLog::log("ZipExtractor", "%s refused: %s", archivePath.c_str(), reason.c_str());
        return false;
    }
    fs::create_directories(staging, ec);
    if (ec) {
        reason = "cannot make " + staging.string();
        return false;
    }
    bool ok = unpacker.unpackEntries(reason);
    bool linkInTheWay = false;
    // This has to come before mergeInto, which would remove a link it met and put the archive's
    // file in its place.
    if (ok && !noLinkInTheWay(staging, targetFolder, reason)) {
        ok = false;
        linkInTheWay = true;
    }
    ok = ok && mergeInto(staging, targetFolder, reason);
    // Runs after success and failure alike; after a merge only emptied folders are left in it.
    fs::remove_all(staging, ec);
    // Not the archive's fault: the place it would go is not ours to write.
    outcome.writeFailed = unpacker.hasWriteFailed() || linkInTheWay;
    // EEXIST stands for the link, as no write failed. It is not among the codes of
    // isLackOfSpaceError, so it does not read as a full disk.
    outcome.writeError = linkInTheWay ? EEXIST : unpacker.writeError();
    outcome.overBound = unpacker.isOverBound();
    // Sizes and counts are reported only for a finished extraction, although the unpacker may hold
    // partial ones.
    outcome.unpackedBytes = ok ? unpacker.total() : 0;
    outcome.diskBytes = ok ? unpacker.disk() : 0;
    outcome.newEntries = ok ? unpacker.newEntries() : 0;
    if (!ok) ServiceLog::log("ZipExtractor", "%s refused: %s", archivePath.c_str(), reason.c_str());
    return ok;
}

}  // namespace Tovik
