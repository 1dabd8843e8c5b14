/*
 * Checks a fuzzing dictionary and stops at the first entry it cannot accept. dictionaryParses
 * loads the whole file, skips blank and comment lines and passes each other line to entryParses.
 * That check looks at one line alone, and its caller adds the path and line number to the error.
 */
#include "FuzzDictionary.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace Fuzz {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One entry: anything up to the first quote, then quoted bytes to the last
// character of the (trimmed) line, which must be the closing quote.
bool entryParses(const std::string& line) {
    size_t first = 0;
    size_t last = line.size();
    while (first < last && isSpace(line[first])) ++first;
    while (last > first && isSpace(line[last - 1])) --last;
    // A bare "" has only two characters and is refused here.
    if (last - first < 3 || line[last - 1] != '"') return false;
    size_t open = line.find('"', first);
    // With a single quote, as in abc", the first quote is also the closing one.
    if (open >= last - 1) return false;
    for (size_t i = open + 1; i < last - 1; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (!std::isprint(c) && !std::isspace(c)) return false;
        if (c != '\\') continue;
        // The bounds stop before the closing quote, so "a\" fails: its backslash has only that
        // quote left to escape.
        if (i + 1 < last - 1 && (line[i + 1] == '\\' || line[i + 1] == '"')) {
            ++i;
        } else if (i + 3 < last - 1 && line[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool dictionaryParses(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) {
        error = path + ": missing or empty";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(text, line, '\n')) {
        // Skipped lines count too, so the number matches the line in the file.
        ++number;
        size_t at = 0;
        while (at < line.size() && isSpace(line[at])) ++at;
        if (at == line.size() || line[at] == '#') continue;
        if (!entryParses(line)) {
            error = path + ":" + std::to_string(number) + ": " + line;
            return false;
        }
    }
    return true;
}

}  // namespace Fuzz
