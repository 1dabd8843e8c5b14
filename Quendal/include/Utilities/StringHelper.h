#pragma once

#include "Math/Vector2.h"

#include <string>
#include <vector>

namespace Quendal {

class PropertyList;

// String utilities on byte strings and "/"-separated virtual paths.
class StringHelper {
public:
    static const int mDefaultFloatToStrPrecision = 8;

    static std::vector<std::string>& split(const std::string& s, char delimiter, std::vector<std::string>& out);
    static std::vector<std::string> split(const std::string& s, char delimiter);
    static std::string cleanLineEnding(const std::string& s);
    static bool stringContains(const std::string& s, const std::string& needle);
    static std::string toLower(const std::string& s);

    static std::string getExtension(const std::string& path);
    static std::string removeExtension(const std::string& path);
    static std::string changeExtension(const std::string& path, const std::string& extension);
    static std::string getPath(const std::string& path);
    static std::string removePath(const std::string& path);
    static std::string removeLastPathComponent(const std::string& path);
    static std::string appendPath(const std::string& base, const std::string& relative);

    static std::string intToStr(int value);
    static std::string uIntToStr(unsigned int value);
    static std::string longToStr(long value);
    static std::string floatToStr(float value, int decimals);
    static std::string vector2ToStr(const Vector2& value);

    // "%x" pieces are replaced by the property whose key starts with x.
    static std::string formatString(const std::string& format, const PropertyList& list);

    // A name from content or the database that is to become part of a path:
    // relative, no ".." segment, no leading "/", not empty.
    static bool isSafeRelativePath(const std::string& name);
    // A virtual path from content ("/Tovik/..."): a leading "/" allowed, no
    // ".." segment, not empty.
    static bool isSafeVirtualPath(const std::string& path);
};

class UTF8Helper {
public:
    static int getNumCodeBytes(unsigned int byte);
    static int decimalForUTF8Bytes(const unsigned char* bytes, int count);
    // The longest start of text of at most maxBytes bytes that ends between
    // characters: cut inside a multi-byte sequence, a name is no UTF-8, and
    // an XML file holding it does not parse.
    static std::string cutBetweenCharacters(const std::string& text, size_t maxBytes);
};

}  // namespace Quendal
