/*
 * Gives content-file tests known bytes on disk and a record of what file callbacks delivered. An
 * archive can be built with writeZip, loaded with readBytes, searched with findHeader, altered
 * through writeLE32 and stored again with writeBytes, so that a header field holds a value of the
 * test's choosing. Receiver covers the other direction: its callbacks copy each result into plain
 * fields to be checked once the request has run. A later callback overwrites those fields, and
 * only the call count adds up.
 */
#pragma once

#include "support/TempDir.h"

// Real files and real zip archives in a temp folder for the content-file tests.

#include <minizip/zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace IOTestSupport {

using TempDir = TestSupport::TempDir;

// Missing parent folders are created first because an ofstream cannot create them. Binary mode
// keeps line endings as given, so the file size equals the string size on every platform.
inline void writeFile(const std::string& path, const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct ZipMember {
    std::string name;
    std::string data;
    // False stores the data uncompressed, so its bytes appear unchanged inside the archive.
    bool deflate;
    // A Unix file mode (S_IFLNK | 0777 for a link): the entry is then marked as
    // made on Unix with the mode in its external attributes. 0: no mode.
    unsigned unixMode = 0;
};

// Writes an archive with minizip's own writer. False when anything fails.
inline bool writeZip(const std::string& path, const std::vector<ZipMember>& members) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zf == nullptr) return false;
    // After the first failure the && chains skip the remaining minizip calls, yet control still
    // reaches zipClose, which releases the handle.
    bool ok = true;
    for (const ZipMember& m : members) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof(info));
        int method = m.deflate ? Z_DEFLATED : 0;
        int level = m.deflate ? Z_DEFAULT_COMPRESSION : 0;
        // Unix modes live in the upper 16 bits: a link with mode 0120777 (0xA1FF) becomes
        // 0xA1FF0000.
        info.external_fa = static_cast<uLong>(m.unixMode) << 16;
        // The high byte 3 names Unix as the host system and the low byte 20 is zip version 2.0.
        // Readers look at the host before they treat the upper attribute bits as a mode.
        const uLong madeOnUnix = (3u << 8) | 20u;
        // Negative window bits produce a raw deflate stream without the zlib header, which is the
        // form zip entries use.
        ok = ok && zipOpenNewFileInZip4_64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 0,
                                           -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                           m.unixMode != 0 ? madeOnUnix : 0, 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, m.data.data(), static_cast<unsigned>(m.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    // zipClose stands left of && so that it runs even when ok is already false.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// The casts stop bytes of 0x80 and above from being sign-extended. Bytes 34 12 (hex) read as
// 0x1234.
inline unsigned readLE16(const std::string& bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Overwrites four bytes, lowest first, without changing the length, so offsets found earlier stay
// valid. The caller must keep at + 3 inside the string.
inline void writeLE32(std::string& bytes, size_t at, unsigned value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Offset of the local header (signature PK\3\4, name at 30) or central record
// (PK\1\2, name at 46) of a member; npos when absent.
inline size_t findHeader(const std::string& bytes, const std::string& name, bool central) {
    const std::string signature = central ? std::string("PK\1\2", 4) : std::string("PK\3\4", 4);
    size_t nameLengthAt = central ? 28 : 26;
    size_t nameAt = central ? 46 : 30;
    for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
        // Later matches lie even further on, so the search can stop here. The check also covers
        // the length field, which sits before the name in both layouts.
        if (at + nameAt + name.size() > bytes.size()) break;
        // Comparing the length as well keeps "a.txt" from matching an entry named "a.txt.bak".
        if (readLE16(bytes, at + nameLengthAt) == name.size() && bytes.compare(at + nameAt, name.size(), name) == 0)
            return at;
    }
    return std::string::npos;
}

}  // namespace IOTestSupport

#include "IO/FileManager.h"

#include <set>

namespace IOTestSupport {

// Copies what a read or existence callback delivered, freeing the buffer.
class Receiver {
public:
    // Takes ownership of the buffer, so the contents must be copied before the delete[] at the
    // end. A null buffer has to come with length 0, because assign reads that many bytes from the
    // substitute literal.
    void onRead(void* data) {
        auto* params = static_cast<Quendal::FileManager::ReadFileCallbackParameters*>(data);
        ++calls;
        result = params->result;
        path = params->path;
        actualPath = params->actualPath;
        handlerName = params->handlerName;
        hadBuffer = params->buffer != nullptr;
        contents.assign(params->buffer != nullptr ? params->buffer : "", params->length);
        const Quendal::Property* tag = params->userData != nullptr ? params->userData->getValueForKey("who") : nullptr;
        userTag = tag != nullptr ? tag->asString() : "";
        delete[] params->buffer;
    }

    void onExists(void* data) {
        auto* params = static_cast<Quendal::FileManager::FileExistsCallbackParameters*>(data);
        ++calls;
        exists = params->exists;
        path = params->path;
        actualPath = params->actualPath;
        handlerName = params->handlerName;
    }

    // The callback calls back into this object, so the Receiver must stay alive until no more
    // calls can arrive.
    Quendal::SharedPtr<Quendal::Callback> readCallback() { return Quendal::makeCallback(this, &Receiver::onRead); }
    Quendal::SharedPtr<Quendal::Callback> existsCallback() {
        return Quendal::makeCallback(this, &Receiver::onExists);
    }

    int calls = 0;
    int result = 0;
    bool exists = false;
    // Tells a null buffer from an empty one; contents is "" for both.
    bool hadBuffer = false;
    std::string path;
    std::string actualPath;
    std::string handlerName;
    std::string contents;
    std::string userTag;
};

}  // namespace IOTestSupport
