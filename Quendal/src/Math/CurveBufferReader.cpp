/*
 * Reads a length-prefixed name, putting the offset back on failure so that a failed read consumes
 * nothing.
 */
#include "Math/CurveBufferReader.h"

namespace Quendal {

bool CurveBufferReader::readName(std::string& name) {
    uint32_t length = 0;
    unsigned start = mOffset;
    if (!read(length) || !canRead(length)) {
        mOffset = start;
        return false;
    }
    const char* text = mData + mOffset;
    // Stops at the terminator, which the writer counts in the length.
    name.assign(text, strnlen(text, length));
    mOffset += length;
    return true;
}

}  // namespace Quendal
