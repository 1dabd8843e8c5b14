/*
 * Converts between PList trees and the binary form that opens with bplist00. Reading starts at the
 * end of the bytes: the trailer tells where the offset table is, the table turns an object number
 * into a position, and containers recurse into the numbers they list. Every position and count is
 * checked against the table's start before it is used. Writing counts the objects first, because
 * the width of a reference depends on it, then puts out the bodies, the table and the trailer.
 * Both classes keep state from a run, so each call builds a new one.
 */
#include "Platform/PListBinary.h"

#include "Platform/ServiceLog.h"

#include <cstring>
#include <vector>

namespace Tovik {

namespace {

const char kMagic[] = "bplist00";
// The length without the literal's closing zero byte, which is not part of the header.
const size_t kMagicSize = 8;
const size_t kTrailerSize = 32;

// Size is at most 8, as a longer run would shift the first bytes out of the result. The caller has
// checked that the bytes exist. Bytes 01 02 give 0x0102, or 258.
uint64_t readBigEndian(const std::string& bytes, size_t offset, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

double readDouble(const std::string& bytes, size_t offset, size_t size) {
    uint64_t raw = readBigEndian(bytes, offset, size);
    // A 4-byte real has to be read as a float and then widened; its bits mean something else as a
    // double.
    if (size == 4) {
        uint32_t narrow = static_cast<uint32_t>(raw);
        float value;
        memcpy(&value, &narrow, 4);
        return value;
    }
    double value;
    memcpy(&value, &raw, 8);
    return value;
}

// Picks the shortest UTF-8 form, from one to four bytes. U+00E9 becomes C3 A9 and U+20AC becomes
// E2 82 AC. Callers replace lone surrogates before they get here.
void appendUtf8(std::string& text, uint32_t code) {
    if (code < 0x80) {
        text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (code >> 6)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (code >> 12)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (code >> 18)));
        text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// UTF-8 to UTF-16 code units; a malformed sequence becomes U+FFFD.
std::vector<uint16_t> utf16Of(const std::string& text) {
    std::vector<uint16_t> units;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length; a stray continuation byte matches none of
        // them and gets 0, which fails the test below.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
            units.push_back(0xFFFD);
            // Moves on by one byte, not by the length the lead promised, so good text after a
            // broken sequence is kept. A text that ends in the cut-off sequence E2 82 yields two
            // U+FFFD.
            i += 1;
            continue;
        }
        if (code >= 0x10000) {
            // Code points above U+FFFF take two units. U+1F600 leaves 0xF600, whose upper ten bits
            // give D83D and lower ten DE00.
            code -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 | (code >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 | (code & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(code));
        }
        i += length;
    }
    return units;
}

// The trailer's fields as read from the file. They can be relied on after readTrailer_internal has
// returned true, and the other reading methods assume that it has.
struct Trailer {
    size_t offsetSize = 0;
    size_t refSize = 0;
    uint64_t objectCount = 0;
    uint64_t topObject = 0;
    uint64_t tableOffset = 0;
};

// Reads one file by following object numbers from the top object. A failing method logs the reason
// once and returns false, and its callers pass that up without going on.
class Reader {
public:
    explicit Reader(const std::string& bytes) : mBytes(bytes) {}

    bool run(PList& out) {
        if (!readTrailer_internal()) return false;
        // Sized from a count the trailer check has already held to what the file has room for, so
        // a tiny file cannot ask for a huge vector.
        mInProgress.assign(mTrailer.objectCount, false);
        // Limits the values built, not the objects stored. Thirty arrays that each list the next
        // one twice are a small file without a cycle, yet they would unfold into about 2^30
        // values.
        mValueBudget = mTrailer.objectCount * PListBinary::kExpansionPerObject + 1024;
        return readObject_internal(mTrailer.topObject, 1, out);
    }

private:
    bool fail_internal(const char* what) {
        ServiceLog::log("PList", "binary property list refused: %s", what);
        return false;
    }

    bool readTrailer_internal() {
        // The extra byte leaves room for at least something between header and trailer, and makes
        // the subtraction below unable to wrap.
        if (mBytes.size() < kMagicSize + kTrailerSize + 1 || memcmp(mBytes.data(), kMagic, kMagicSize) != 0)
            return fail_internal("too short or no bplist00 header");
        size_t at = mBytes.size() - kTrailerSize;
        // The first six bytes of the trailer are not looked at.
        mTrailer.offsetSize = static_cast<unsigned char>(mBytes[at + 6]);
        mTrailer.refSize = static_cast<unsigned char>(mBytes[at + 7]);
        mTrailer.objectCount = readBigEndian(mBytes, at + 8, 8);
        mTrailer.topObject = readBigEndian(mBytes, at + 16, 8);
        mTrailer.tableOffset = readBigEndian(mBytes, at + 24, 8);
        if (mTrailer.offsetSize < 1 || mTrailer.offsetSize > 8 || mTrailer.refSize < 1 || mTrailer.refSize > 8)
            return fail_internal("integer sizes in the trailer out of range");
        if (mTrailer.objectCount == 0 || mTrailer.topObject >= mTrailer.objectCount)
            return fail_internal("object count or top object out of range");
        if (mTrailer.tableOffset < kMagicSize || mTrailer.tableOffset > at)
            return fail_internal("offset table outside the file");
        // Divides rather than multiplies, since a huge count times the size could wrap round and
        // pass. In a 100-byte file the trailer starts at 68; with the table at 60 and 1-byte
        // offsets, at most 8 objects fit.
        if (mTrailer.objectCount > (at - mTrailer.tableOffset) / mTrailer.offsetSize)
            return fail_internal("offset table runs past the trailer");
        return true;
    }

    // Turns an object number into a position. The trailer check has made sure that the table entry
    // itself lies inside the file, and the result is held between the header and the table, so the
    // marker byte there can be read at once.
    bool objectOffset_internal(uint64_t index, size_t& offset) {
        if (index >= mTrailer.objectCount) return fail_internal("object reference out of range");
        uint64_t value = readBigEndian(mBytes, mTrailer.tableOffset + index * mTrailer.offsetSize, mTrailer.offsetSize);
        if (value < kMagicSize || value >= mTrailer.tableOffset) return fail_internal("object offset past the end");
        offset = static_cast<size_t>(value);
        return true;
    }

    // Bytes available for an object's body: objects sit before the offset table.
    bool fits_internal(size_t offset, uint64_t count, uint64_t unit) {
        // Cannot wrap: callers pass a position no further than the table's start, at most one past
        // a byte already checked. The division keeps a huge count from overflowing.
        uint64_t room = mTrailer.tableOffset - offset;
        if (unit != 0 && count > room / unit) return fail_internal("count beyond the file");
        return true;
    }

    // The low nibble, or for 0xF the integer object that follows the marker.
    bool readCount_internal(size_t& at, uint64_t& count) {
        unsigned char marker = static_cast<unsigned char>(mBytes[at]);
        ++at;
        count = marker & 0x0F;
        if (count != 0x0F) return true;
        if (at >= mTrailer.tableOffset) return fail_internal("count past the end");
        unsigned char intMarker = static_cast<unsigned char>(mBytes[at]);
        size_t size = size_t(1) << (intMarker & 0x0F);
        if ((intMarker & 0xF0) != 0x10 || size > 8) return fail_internal("malformed count");
        if (!fits_internal(at + 1, size, 1)) return false;
        count = readBigEndian(mBytes, at + 1, size);
        at += 1 + size;
        return true;
    }

    // The way in for the top object and every child. The depth limit protects the stack, the value
    // count limits shared objects that are read again and again, and mInProgress catches cycles.
    bool readObject_internal(uint64_t index, int depth, PList& out) {
        if (depth > PListBinary::kMaxDepth) return fail_internal("nested too deeply");
        if (++mValues > mValueBudget) return fail_internal("shared references expand beyond the file");
        size_t offset = 0;
        if (!objectOffset_internal(index, offset)) return false;
        if (mInProgress[index]) return fail_internal("object refers to itself");
        mInProgress[index] = true;
        bool ok = readAt_internal(offset, depth, out);
        // Cleared on the way out, because the same object may be listed in several places; it is
        // refused just when met inside itself.
        mInProgress[index] = false;
        return ok;
    }

    bool readAt_internal(size_t offset, int depth, PList& out) {
        unsigned char marker = static_cast<unsigned char>(mBytes[offset]);
        switch (marker >> 4) {
            case 0x0:
                // Of the simple objects false (0x08) and true (0x09) are taken. PList has no null,
                // so 0x00 refuses the whole file.
                if (marker == 0x08 || marker == 0x09) {
                    out = PList::boolean(marker == 0x09);
                    return true;
                }
                return fail_internal("unknown simple object");
            case 0x1: return readInteger_internal(offset, out);
            case 0x2:
            case 0x3: return readReal_internal(offset, out);
            case 0x4:
            case 0x5:
            case 0x6: return readBytes_internal(offset, out);
            case 0xA: return readArray_internal(offset, depth, out);
            case 0xD: return readDict_internal(offset, depth, out);
            default: return fail_internal("unknown object type");
        }
    }

    // The low nibble is a power of two: 0x10 has one byte, 0x13 has eight. Shorter integers are
    // filled up with zeros, so 0x10 0xFF is 255 and not -1; a negative value needs all eight
    // bytes.
    bool readInteger_internal(size_t offset, PList& out) {
        unsigned char power = static_cast<unsigned char>(mBytes[offset]) & 0x0F;
        if (power > 4) return fail_internal("integer wider than 16 bytes");
        size_t size = size_t(1) << power;
        if (!fits_internal(offset + 1, size, 1)) return false;
        // 16-byte integers carry a 64-bit value in their low half.
        size_t skip = size > 8 ? size - 8 : 0;
        out = PList::integer(static_cast<int64_t>(readBigEndian(mBytes, offset + 1 + skip, size - skip)));
        return true;
    }

    bool readReal_internal(size_t offset, PList& out) {
        unsigned char marker = static_cast<unsigned char>(mBytes[offset]);
        bool isDate = (marker >> 4) == 0x3;
        // Dates must be 8-byte doubles (0x33); reals may be 4 bytes (0x22) or 8 (0x23).
        if (isDate ? marker != 0x33 : (marker != 0x22 && marker != 0x23)) return fail_internal("bad real or date size");
        size_t size = marker == 0x22 ? 4 : 8;
        if (!fits_internal(offset + 1, size, 1)) return false;
        double value = readDouble(mBytes, offset + 1, size);
        if (isDate && !PList::dateFitsTime(value)) return fail_internal("date out of range");
        out = isDate ? PList::date(value) : PList::real(value);
        return true;
    }

    bool readBytes_internal(size_t offset, PList& out) {
        unsigned char kind = static_cast<unsigned char>(mBytes[offset]) >> 4;
        size_t at = offset;
        uint64_t count = 0;
        if (!readCount_internal(at, count)) return false;
        // The count is in bytes for data and one-byte strings but in 2-byte units for UTF-16, so
        // the room needed differs.
        uint64_t unit = kind == 0x6 ? 2 : 1;
        if (!fits_internal(at, count, unit)) return false;
        if (kind == 0x4) out = PList::data(mBytes.substr(at, count));
        else if (kind == 0x5) out = PList::string(latin1_internal(at, count));
        else return readUtf16_internal(at, count, out);
        return true;
    }

    // One-byte strings are meant to be ASCII; any other byte is taken as
    // Latin-1 so the text is always valid UTF-8.
    std::string latin1_internal(size_t at, uint64_t count) {
        std::string text;
        for (uint64_t i = 0; i < count; ++i) appendUtf8(text, static_cast<unsigned char>(mBytes[at + i]));
        return text;
    }

    bool readUtf16_internal(size_t at, uint64_t count, PList& out) {
        std::string text;
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t code = static_cast<uint32_t>(readBigEndian(mBytes, at + 2 * i, 2));
            // A high surrogate with a low one after it makes one code point: D83D DE00 gives
            // 0x10000 + 0xF400 + 0x200, which is U+1F600. If the next unit is no low surrogate it
            // is not skipped, and the next turn decodes it by itself.
            if (code >= 0xD800 && code < 0xDC00 && i + 1 < count) {
                uint32_t low = static_cast<uint32_t>(readBigEndian(mBytes, at + 2 * (i + 1), 2));
                if (low >= 0xDC00 && low < 0xE000) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
            if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
            appendUtf8(text, code);
        }
        out = PList::string(text);
        return true;
    }

    // Checks the room before resizing, so the vector never outgrows the file. It moves at past the
    // list, which lets a dictionary read its values right after its keys.
    bool readRefs_internal(size_t& at, uint64_t count, std::vector<uint64_t>& refs) {
        if (!fits_internal(at, count, mTrailer.refSize)) return false;
        refs.resize(count);
        for (uint64_t i = 0; i < count; ++i) refs[i] = readBigEndian(mBytes, at + i * mTrailer.refSize, mTrailer.refSize);
        at += count * mTrailer.refSize;
        return true;
    }

    bool readArray_internal(size_t offset, int depth, PList& out) {
        size_t at = offset;
        uint64_t count = 0;
        std::vector<uint64_t> refs;
        if (!readCount_internal(at, count) || !readRefs_internal(at, count, refs)) return false;
        // Children are read straight into their places. When one fails, the items are dropped and
        // out is left as it was at this level.
        PList::Array items(refs.size());
        for (size_t i = 0; i < refs.size(); ++i)
            if (!readObject_internal(refs[i], depth + 1, items[i])) return false;
        out = PList::array(std::move(items));
        return true;
    }

    bool readDict_internal(size_t offset, int depth, PList& out) {
        size_t at = offset;
        uint64_t count = 0;
        std::vector<uint64_t> keys;
        std::vector<uint64_t> values;
        // All key references come first, then all value references in the same order, so keys[i]
        // belongs to values[i].
        if (!readCount_internal(at, count) || !fits_internal(at, count, 2 * mTrailer.refSize) ||
            !readRefs_internal(at, count, keys) || !readRefs_internal(at, count, values))
            return false;
        PList::Dict entries;
        for (size_t i = 0; i < keys.size(); ++i) {
            PList key;
            if (!readObject_internal(keys[i], depth + 1, key)) return false;
            if (!key.is(PList::Type::String)) return fail_internal("dictionary key is not a string");
            // The value is read into the map's own entry. A repeated key meets the same entry
            // again, so the last value wins.
            if (!readObject_internal(values[i], depth + 1, entries[key.stringValue()])) return false;
        }
        out = PList::dict(std::move(entries));
        return true;
    }

    // A reference, so the bytes must outlive the Reader.
    const std::string& mBytes;
    Trailer mTrailer;
    std::vector<bool> mInProgress;
    uint64_t mValues = 0;
    uint64_t mValueBudget = 0;
};

// Builds the whole file in mBytes and notes in mOffsets where each object starts; an object's
// number is its index there. Equal values are not shared: each is written out again.
class Writer {
public:
    std::string run(const PList& value) {
        mObjectCount = countObjects_internal(value);
        // The highest number is one less than the count, so 255 objects fit in 1-byte references.
        mRefSize = mObjectCount < 0x100 ? 1 : mObjectCount < 0x10000 ? 2 : 4;
        mBytes.assign(kMagic, kMagicSize);
        writeObject_internal(value);
        uint64_t tableOffset = mBytes.size();
        // Each object starts before the table, so a width that holds the table's position holds
        // every offset.
        size_t offsetSize = tableOffset < 0x100 ? 1 : tableOffset < 0x10000 ? 2 : tableOffset < 0x100000000ull ? 4 : 8;
        for (uint64_t offset : mOffsets) appendBigEndian_internal(offset, offsetSize);
        mBytes.append(6, '\0');
        mBytes.push_back(static_cast<char>(offsetSize));
        mBytes.push_back(static_cast<char>(mRefSize));
        appendBigEndian_internal(mOffsets.size(), 8);
        // The top object is number 0, because the root is written first.
        appendBigEndian_internal(0, 8);
        appendBigEndian_internal(tableOffset, 8);
        return mBytes;
    }

private:
    static uint64_t countObjects_internal(const PList& value) {
        uint64_t count = 1;
        for (const PList& item : value.arrayValue()) count += countObjects_internal(item);
        // The extra one is for the key, which is written as an object of its own. {"a": 1} counts
        // 3: the dictionary, the key and the number.
        for (const auto& entry : value.dictValue()) count += 1 + countObjects_internal(entry.second);
        return count;
    }

    void appendBigEndian_internal(uint64_t value, size_t size) {
        for (size_t i = size; i > 0; --i) mBytes.push_back(static_cast<char>(value >> (8 * (i - 1))));
    }

    void appendInteger_internal(int64_t value) {
        uint64_t bits = static_cast<uint64_t>(value);
        // Negative values take 8 bytes because shorter integers are read back without a sign. 200
        // becomes 10 C8, and -1 becomes 13 followed by eight FF bytes.
        size_t power = value < 0 ? 3 : bits < 0x100 ? 0 : bits < 0x10000 ? 1 : bits < 0x100000000ull ? 2 : 3;
        mBytes.push_back(static_cast<char>(0x10 | power));
        appendBigEndian_internal(bits, size_t(1) << power);
    }

    void appendMarker_internal(unsigned char kind, uint64_t count) {
        // 15 itself needs the long form, since a nibble of 0xF means that an integer follows. An
        // array of 15 begins AF 10 0F.
        if (count < 0x0F) {
            mBytes.push_back(static_cast<char>((kind << 4) | count));
            return;
        }
        mBytes.push_back(static_cast<char>((kind << 4) | 0x0F));
        appendInteger_internal(static_cast<int64_t>(count));
    }

    void appendDouble_internal(unsigned char marker, double value) {
        uint64_t raw;
        memcpy(&raw, &value, 8);
        mBytes.push_back(static_cast<char>(marker));
        appendBigEndian_internal(raw, 8);
    }

    void appendString_internal(const std::string& text) {
        bool ascii = true;
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (ascii) {
            appendMarker_internal(0x5, text.size());
            mBytes += text;
            return;
        }
        std::vector<uint16_t> units = utf16Of(text);
        // The count is in UTF-16 units, not UTF-8 bytes: U+00E9 is two bytes in the PList but is
        // written as 61 00 E9.
        appendMarker_internal(0x6, units.size());
        for (uint16_t unit : units) appendBigEndian_internal(unit, 2);
    }

    // Objects are numbered in the order they are written; a container's
    // children are written after it, so their numbers are reserved first.
    uint64_t writeObject_internal(const PList& value) {
        uint64_t index = mOffsets.size();
        mOffsets.push_back(0);
        std::vector<const PList*> children;
        std::vector<std::string> keys;
        for (const PList& item : value.arrayValue()) children.push_back(&item);
        for (const auto& [key, item] : value.dictValue()) {
            keys.push_back(key);
            children.push_back(&item);
        }
        std::vector<uint64_t> refs;
        // Each child takes as many numbers as its whole subtree has objects. For {"a": 1, "b":
        // [2]} the dictionary is 0, the keys are 1 and 2, the number is 3, the array 4 and its
        // item 5, so refs is 1, 2, 3, 4.
        uint64_t next = index + 1;
        for (size_t i = 0; i < keys.size(); ++i) refs.push_back(next++);
        for (const PList* child : children) {
            refs.push_back(next);
            next += countObjects_internal(*child);
        }
        mOffsets[index] = mBytes.size();
        writeBody_internal(value, refs);
        // Keys and then whole children must be written in just this order, or the numbers already
        // stored in the body would point at other objects.
        for (const std::string& key : keys) {
            mOffsets.push_back(mBytes.size());
            appendString_internal(key);
        }
        for (const PList* child : children) writeObject_internal(*child);
        return index;
    }

    void writeBody_internal(const PList& value, const std::vector<uint64_t>& refs) {
        switch (value.type()) {
            case PList::Type::String: appendString_internal(value.stringValue()); break;
            case PList::Type::Integer: appendInteger_internal(value.integerValue()); break;
            case PList::Type::Real: appendDouble_internal(0x23, value.realValue()); break;
            case PList::Type::Bool: mBytes.push_back(value.boolValue() ? '\x09' : '\x08'); break;
            case PList::Type::Data:
                appendMarker_internal(0x4, value.dataValue().size());
                mBytes += value.dataValue();
                break;
            case PList::Type::Date: appendDouble_internal(0x33, value.dateValue()); break;
            case PList::Type::Array:
            case PList::Type::Dict: {
                bool isDict = value.is(PList::Type::Dict);
                // For a dictionary refs holds keys and values together, and the marker counts
                // pairs.
                appendMarker_internal(isDict ? 0xD : 0xA, isDict ? refs.size() / 2 : refs.size());
                for (uint64_t ref : refs) appendBigEndian_internal(ref, mRefSize);
                break;
            }
        }
    }

    std::string mBytes;
    std::vector<uint64_t> mOffsets;
    uint64_t mObjectCount = 0;
    size_t mRefSize = 1;
};

}  // namespace

bool PListBinary::looksBinary(const std::string& bytes) {
    return bytes.size() >= kMagicSize && memcmp(bytes.data(), kMagic, kMagicSize) == 0;
}

bool PListBinary::read(const std::string& bytes, PList& out) {
    // Read into a value of its own so that out stays untouched when the file is refused halfway.
    PList result;
    if (!Reader(bytes).run(result)) return false;
    out = std::move(result);
    return true;
}

std::string PListBinary::write(const PList& value) { return Writer().run(value); }

}  // namespace Tovik
