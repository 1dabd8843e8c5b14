/*
 * Works on plain strings: splitting, lower-casing, cutting paths at their last '/' or '.', turning
 * numbers into text, filling "%" templates, checking relative paths, and reading or cutting UTF-8.
 * The larger functions rest on the smaller ones: formatString and isSafeRelativePath take their
 * input apart with split, and the number conversions all go through printed. Results come back as
 * new strings, except for the split that appends to its caller's vector. Nothing written here
 * outlives a call, so no order of calls is needed.
 */
#include "Utilities/StringHelper.h"

#include "Utilities/PropertyList.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Quendal {

// Appends to out without clearing it, so a caller that reuses a vector must empty it first.
// Leading and inner empty fields are kept but a trailing one is not: "a;;b;" gives "a", "" and
// "b", and an empty string gives nothing.
std::vector<std::string>& StringHelper::split(const std::string& s, char delimiter, std::vector<std::string>& out) {
    size_t start = 0;
    while (start < s.size()) {
        size_t pos = s.find(delimiter, start);
        if (pos == std::string::npos) {
            out.push_back(s.substr(start));
            break;
        }
        out.push_back(s.substr(start, pos - start));
        start = pos + 1;
    }
    return out;
}

std::vector<std::string> StringHelper::split(const std::string& s, char delimiter) {
    std::vector<std::string> out;
    split(s, delimiter, out);
    return out;
}

std::string StringHelper::cleanLineEnding(const std::string& s) {
    // Only the first '\r' is looked at, so the string is shortened only when that one is also its
    // last character; "a\rb\r" comes back unchanged.
    size_t pos = s.find('\r');
    if (pos != std::string::npos && pos + 1 == s.size()) return s.substr(0, pos);
    return s;
}

bool StringHelper::stringContains(const std::string& s, const std::string& needle) {
    return s.find(needle) != std::string::npos;
}

std::string StringHelper::toLower(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // An embedded NUL ends the result, which can therefore be shorter than the input.
        if (c == '\0') break;
        // tolower is undefined for negative values other than EOF, hence the step through unsigned
        // char for bytes above 0x7F.
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string StringHelper::getExtension(const std::string& path) {
    size_t pos = path.rfind('.');
    // The dot is part of the result, and a path without one comes back whole rather than empty.
    return pos == std::string::npos ? path : path.substr(pos);
}

std::string StringHelper::removeExtension(const std::string& path) {
    size_t pos = path.rfind('.');
    return pos == std::string::npos ? path : path.substr(0, pos);
}

std::string StringHelper::changeExtension(const std::string& path, const std::string& extension) {
    return removeExtension(path) + extension;
}

// Keeps the trailing slash, so getPath(p) + removePath(p) gives p again, also when p has no slash.
std::string StringHelper::getPath(const std::string& path) {
    size_t pos = path.rfind('/');
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string StringHelper::removePath(const std::string& path) {
    size_t pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Trailing slashes are dropped first, then the last name: "a/b//" shrinks to "a/b" and returns
// "a/". When no slash is left the remaining name is returned, so "abc/" gives "abc".
std::string StringHelper::removeLastPathComponent(const std::string& path) {
    std::string p = path;
    while (true) {
        size_t pos = p.rfind('/');
        if (pos == std::string::npos) return p;
        if (pos + 1 != p.size()) return p.substr(0, pos + 1);
        p.pop_back();
    }
}

// At most one slash is taken from each side of the joint, so "a/" and "/b" give "a/b". An empty
// base still gets the separator: "b" becomes "/b".
std::string StringHelper::appendPath(const std::string& base, const std::string& relative) {
    std::string b = (!base.empty() && base.back() == '/') ? base.substr(0, base.size() - 1) : base;
    std::string r = (!relative.empty() && relative.front() == '/') ? relative.substr(1) : relative;
    return b + "/" + r;
}

namespace {

template <typename... Args>
std::string printed(const char* format, Args... args) {
    // The first pass only measures; zero or an error gives an empty string.
    int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return std::string();
    // The extra byte holds the terminator snprintf writes; the resize below drops it again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace

std::string StringHelper::intToStr(int value) { return printed("%i", value); }
std::string StringHelper::uIntToStr(unsigned int value) { return printed("%u", value); }
std::string StringHelper::longToStr(long value) { return printed("%li", value); }

std::string StringHelper::floatToStr(float value, int decimals) {
    return printed("%.*f", decimals, static_cast<double>(value));
}

std::string StringHelper::vector2ToStr(const Vector2& value) {
    return floatToStr(value.X, mDefaultFloatToStrPrecision) + " " + floatToStr(value.Y, mDefaultFloatToStrPrecision);
}

// The character after a "%" is the key, matched against the first letter of each property name:
// "Hi %n!" with name = Bo gives "Hi Bo!". An unmatched key loses its "%" but keeps its text.
std::string StringHelper::formatString(const std::string& format, const PropertyList& list) {
    std::vector<std::string> pieces = split(format, '%');
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        // The text before the first "%" is copied as it stands.
        if (i == 0) {
            out += piece;
            continue;
        }
        if (piece.empty()) continue;
        if (list.empty()) {
            out += piece;
            continue;
        }
        // split removed the "%", so it is put back before a space. This makes "50%% x" come out as
        // "50% x": the empty piece between the two signs is skipped and " x" regains one.
        if (piece[0] == ' ') {
            out += "%" + piece;
            continue;
        }
        bool replaced = false;
        for (const auto& entry : list) {
            if (!entry.first.empty() && entry.first[0] == piece[0]) {
                out += entry.second.asString() + piece.substr(1);
                replaced = true;
                break;
            }
        }
        if (!replaced) out += piece;
    }
    return out;
}

bool StringHelper::isSafeRelativePath(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) return false;
    // Only a whole segment of ".." is refused; "a..b/c" passes.
    for (const std::string& segment : split(name, '/')) {
        if (segment == "..") return false;
    }
    return true;
}

bool StringHelper::isSafeVirtualPath(const std::string& path) {
    // Just one leading slash is forgiven: "//a" still starts with one after the cut and is
    // refused, and "/" becomes empty and is refused too.
    return isSafeRelativePath(!path.empty() && path[0] == '/' ? path.substr(1) : path);
}

int UTF8Helper::getNumCodeBytes(unsigned int byte) {
    // Masking lets a sign-extended char work: 0xFFFFFFC3 becomes 0xC3 and gives 2. Continuation
    // bytes and 0xF8 upwards give 0.
    unsigned int b = byte & 0xFFu;
    if (b <= 0x7F) return 1;
    if (b >= 0xC0 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF7) return 4;
    return 0;
}

// The caller must have count readable bytes. For C3 A9 with count 2, (0x03 << 6) | 0x29 gives
// 0xE9, which is 233.
int UTF8Helper::decimalForUTF8Bytes(const unsigned char* bytes, int count) {
    switch (count) {
        case 1: return bytes[0];
        case 2: return ((bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F);
        case 3: return ((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
        case 4:
            return ((bytes[0] & 0x07) << 18) | ((bytes[1] & 0x3F) << 12) | ((bytes[2] & 0x3F) << 6) |
                   (bytes[3] & 0x3F);
        default: return 0;
    }
}

std::string UTF8Helper::cutBetweenCharacters(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // The text is longer than maxBytes here, so text[length] below is a valid index. Cutting 61 C3
    // A9 at 2 finds A9, steps back to C3 and returns just "a".
    size_t length = maxBytes;
    // A continuation byte (10xxxxxx) at the cut means the character before
    // it goes on past the cut: that character goes whole.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return text.substr(0, length);
}

}  // namespace Quendal
