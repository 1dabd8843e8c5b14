#pragma once

// The dictionaries that scripts/fuzz hands to libFuzzer ("-dict="): one entry
// a line, `name="bytes"` or `"bytes"`, where the bytes are printable
// characters, `\\`, `\"` or `\xAB` (two hex digits); blank lines and lines
// starting with '#' are skipped. libFuzzer refuses a whole file over one bad
// line (an escape such as `\n`) and the target then exits before its first
// input, so the replay checks every dictionary the same way.

#include <string>

namespace Fuzz {

// True when every line of the file parses; otherwise false with the first
// bad line's number and text in error. An empty or missing file is an error.
bool dictionaryParses(const std::string& path, std::string& error);

}  // namespace Fuzz
