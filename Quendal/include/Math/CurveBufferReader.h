#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace Quendal {

// Bounded little-endian reads from a binary curve collection. Collections
// come from content packs and downloads, so every count and length in them
// is checked against the bytes that are actually left before it is used: a
// read that would pass the end fails and moves nothing.
class CurveBufferReader {
public:
    CurveBufferReader(const char* data, unsigned size) : mData(data), mSize(size) {}

    // True when count more bytes are there; counts are 64-bit so that a
    // record count times a record size cannot wrap.
    bool canRead(uint64_t count) const { return count <= static_cast<uint64_t>(mSize - mOffset); }

    template <typename T>
    bool read(T& out) {
        if (!canRead(sizeof(T))) return false;
        std::memcpy(&out, mData + mOffset, sizeof(T));
        mOffset += sizeof(T);
        return true;
    }

    bool readBytes(void* out, uint64_t count) {
        if (!canRead(count)) return false;
        if (count > 0) std::memcpy(out, mData + mOffset, static_cast<size_t>(count));
        mOffset += static_cast<unsigned>(count);
        return true;
    }

    bool skip(uint64_t count) {
        if (!canRead(count)) return false;
        mOffset += static_cast<unsigned>(count);
        return true;
    }

    // A u32 length L, then L bytes of which the text up to the first NUL (or
    // all L bytes when there is none) is the name.
    bool readName(std::string& name);

    unsigned getOffset() const { return mOffset; }
    unsigned getSize() const { return mSize; }
    unsigned getRemaining() const { return mSize - mOffset; }

private:
    const char* mData;
    unsigned mSize;
    unsigned mOffset = 0;
};

}  // namespace Quendal
