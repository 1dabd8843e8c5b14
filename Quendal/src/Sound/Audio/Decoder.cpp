/*
 * Feeds libsndfile from a memory block or a path and hands back 16-bit frames. For memory,
 * libsndfile calls the static functions below with the decoder as user pointer, and they move
 * mPosition through the caller's block. A decoder serves one source: once an open has succeeded,
 * another is refused.
 */
#include "Decoder.h"

#include <cstring>

namespace Quendal {
namespace Audio {

Decoder::~Decoder() {
    if (mFile != nullptr) sf_close(mFile);
}

bool Decoder::openMemory(const char* data, unsigned length) {
    if (mFile != nullptr || data == nullptr) return false;
    mData = data;
    mLength = length;
    mPosition = 0;
    // The callbacks and the position must be in place first, as sf_open_virtual already reads and
    // seeks to parse the header.
    mIO.get_filelen = &Decoder::_length;
    mIO.seek = &Decoder::_seek;
    mIO.read = &Decoder::_read;
    mIO.write = &Decoder::_write;
    mIO.tell = &Decoder::_tell;
    mFile = sf_open_virtual(&mIO, SFM_READ, &mInfo, this);
    return mFile != nullptr;
}

bool Decoder::openPath(const char* path) {
    if (mFile != nullptr || path == nullptr) return false;
    mFile = sf_open(path, SFM_READ, &mInfo);
    return mFile != nullptr;
}

long long Decoder::read(short* out, long long frames) {
    if (mFile == nullptr || frames <= 0) return 0;
    sf_count_t got = sf_readf_short(mFile, out, frames);
    return got > 0 ? got : 0;
}

bool Decoder::rewind() {
    return mFile != nullptr && sf_seek(mFile, 0, SEEK_SET) == 0;
}

const char* Decoder::errorText() const {
    // With no file open, libsndfile gives the error of the last failed open.
    return sf_strerror(mFile);
}

sf_count_t Decoder::_length(void* user) {
    return static_cast<Decoder*>(user)->mLength;
}

sf_count_t Decoder::_seek(sf_count_t offset, int whence, void* user) {
    Decoder* self = static_cast<Decoder*>(user);
    sf_count_t base = whence == SEEK_CUR ? self->mPosition : whence == SEEK_END ? self->mLength : 0;
    sf_count_t target = base + offset;
    // The end itself is a valid place: with 100 bytes, SEEK_END and -10 gives 90, 0 gives 100, and
    // 1 is refused.
    if (target < 0 || target > self->mLength) return -1;
    self->mPosition = target;
    return target;
}

sf_count_t Decoder::_read(void* out, sf_count_t count, void* user) {
    Decoder* self = static_cast<Decoder*>(user);
    sf_count_t left = self->mLength - self->mPosition;
    if (count > left) count = left;
    if (count <= 0) return 0;
    memcpy(out, self->mData + self->mPosition, static_cast<size_t>(count));
    self->mPosition += count;
    return count;
}

sf_count_t Decoder::_write(const void*, sf_count_t, void*) {
    return 0;  // read-only
}

sf_count_t Decoder::_tell(void* user) {
    return static_cast<Decoder*>(user)->mPosition;
}

}  // namespace Audio
}  // namespace Quendal
