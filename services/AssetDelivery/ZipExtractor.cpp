#include "AssetDelivery/ZipExtractor.h"

#include "Platform/ServiceLog.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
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
typedef std::unique_ptr<void, ArchiveCloser> Archive;

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

bool isSymlinkEntry(const unz_file_info64& info) {
    if ((info.version >> 8) != kHostUnix) return false;
    unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return (mode & S_IFMT) == S_IFLNK;
}

bool currentEntry(unzFile archive, unz_file_info64& info, std::string& name) {
    char buffer[kMaxNameLength + 1];
    if (unzGetCurrentFileInfo64(archive, &info, buffer, sizeof(buffer), nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.size_filename > kMaxNameLength) return false;
    name.assign(buffer, info.size_filename);
    return true;
}

// True when target, once normalised, still lies inside folder.
bool staysInside(const fs::path& folder, const std::string& name) {
    fs::path target = (folder / name).lexically_normal();
    fs::path relative = target.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

class Unpacker {
public:
    Unpacker(unzFile archive, const fs::path& staging, uint64_t maxTotalBytes)
        : mArchive(archive), mStaging(staging), mMaxTotal(maxTotalBytes) {}

    // The names and counts, before anything is written.
    bool checkEntries(std::string& reason) {
        unz_global_info64 global;
        if (unzGetGlobalInfo64(mArchive, &global) != UNZ_OK) return fail(reason, "no central directory");
        if (global.number_entry > static_cast<ZPOS64_T>(ZipExtractor::kMaxEntries))
            return fail(reason, "more than " + std::to_string(ZipExtractor::kMaxEntries) + " entries");
        int err = unzGoToFirstFile(mArchive);
        int count = 0;
        while (err == UNZ_OK) {
            unz_file_info64 info;
            std::string name;
            if (!currentEntry(mArchive, info, name)) return fail(reason, "unreadable entry record");
            if (++count > ZipExtractor::kMaxEntries) return fail(reason, "too many entries");
            if (!ZipExtractor::isSafeEntryName(name) || !staysInside(mStaging, name))
                return fail(reason, "unsafe entry name \"" + name + "\"");
            if (isSymlinkEntry(info)) return fail(reason, "symbolic link entry \"" + name + "\"");
            err = unzGoToNextFile(mArchive);
        }
        if (err != UNZ_END_OF_LIST_OF_FILE) return fail(reason, "damaged central directory");
        return true;
    }

    bool unpackEntries(std::string& reason) {
        int err = unzGoToFirstFile(mArchive);
        while (err == UNZ_OK) {
            if (!unpackCurrent(reason)) return false;
            err = unzGoToNextFile(mArchive);
        }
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
            fs::create_directories(target, ec);
            return ec ? fail(reason, "cannot make folder for \"" + name + "\"") : true;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec) return fail(reason, "cannot make folder for \"" + name + "\"");
        if (unzOpenCurrentFile(mArchive) != UNZ_OK) return fail(reason, "cannot open entry \"" + name + "\"");
        bool ok = copyCurrent(target, info.uncompressed_size, name, reason);
        // Closing after a complete read is where minizip compares the CRC-32.
        int closed = unzCloseCurrentFile(mArchive);
        if (ok && closed == UNZ_CRCERROR) return fail(reason, "CRC mismatch in \"" + name + "\"");
        if (ok && closed != UNZ_OK) return fail(reason, "cannot close entry \"" + name + "\"");
        return ok;
    }

    bool copyCurrent(const fs::path& target, uint64_t declared, const std::string& name, std::string& reason) {
        std::unique_ptr<FILE, FileCloser> out(fopen(target.c_str(), "wb"));
        if (!out) return writeFailed(reason, name);
        std::vector<char> buffer(kChunk);
        uint64_t written = 0;
        for (;;) {
            int got = unzReadCurrentFile(mArchive, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (got < 0) return fail(reason, "damaged data in \"" + name + "\"");
            if (got == 0) break;
            written += static_cast<uint64_t>(got);
            mTotal += static_cast<uint64_t>(got);
            if (written > declared) return fail(reason, "\"" + name + "\" is longer than its record says");
            if (mMaxTotal > 0 && mTotal > mMaxTotal) {
                mOverBound = true;
                return fail(reason, "archive unpacks to more than " + std::to_string(mMaxTotal) + " bytes");
            }
            if (fwrite(buffer.data(), 1, static_cast<size_t>(got), out.get()) != static_cast<size_t>(got))
                return writeFailed(reason, name);
        }
        if (written != declared) return fail(reason, "\"" + name + "\" is shorter than its record says");
        if (fclose(out.release()) != 0) return writeFailed(reason, name);
        return true;
    }

    bool writeFailed(std::string& reason, const std::string& name) {
        mWriteFailed = true;
        mWriteError = errno;
        return fail(reason, "cannot write \"" + name + "\": " + std::strerror(errno));
    }

    unzFile mArchive;
    fs::path mStaging;
    uint64_t mMaxTotal;
    uint64_t mTotal = 0;

public:
    uint64_t total() const { return mTotal; }
    bool hasWriteFailed() const { return mWriteFailed; }
    bool isOverBound() const { return mOverBound; }
    int writeError() const { return mWriteError; }

private:
    bool mWriteFailed = false;
    bool mOverBound = false;
    int mWriteError = 0;
};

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
        if (fs::exists(status) && (sourceIsFolder != targetIsFolder || fs::is_symlink(status))) fs::remove_all(target, ec);
        if (sourceIsFolder) {
            if (!mergeInto(source, target, reason)) return false;
            continue;
        }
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
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string segment = name.substr(start, end - start);
        if (segment == "..") return false;
        start = end + 1;
    }
    return true;
}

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
    outcome = Outcome();
    Archive archive(unzOpen64(archivePath.c_str()));
    if (!archive) {
        reason = "not a zip archive";
        return false;
    }
    fs::path staging(stagingFolderFor(archivePath));
    std::error_code ec;
    fs::remove_all(staging, ec);
    Unpacker unpacker(archive.get(), staging, maxTotalBytes);
    if (!unpacker.checkEntries(reason)) return false;
    fs::create_directories(staging, ec);
    if (ec) {
        reason = "cannot make " + staging.string();
        return false;
    }
    bool ok = unpacker.unpackEntries(reason) && mergeInto(staging, targetFolder, reason);
    fs::remove_all(staging, ec);
    outcome.writeFailed = unpacker.hasWriteFailed();
    outcome.overBound = unpacker.isOverBound();
    outcome.writeError = unpacker.writeError();
    outcome.unpackedBytes = ok ? unpacker.total() : 0;
    if (!ok) ServiceLog::log("ZipExtractor", "%s refused: %s", archivePath.c_str(), reason.c_str());
    return ok;
}

}  // namespace Tovik
