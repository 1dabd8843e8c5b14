#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace Tovik {

// Limits for JSON that comes from outside. nlohmann's parser keeps its own
// stack, but writing a value out (dump) and walking it recurse once per
// level: 20,000 nested arrays, 40 KB of text, overflow the stack. Text is
// measured before it is parsed, with one pass and no recursion; a value
// already parsed is measured with a stack of its own.
namespace JsonBounds {

// The depth of the text's brackets, strings and their escapes skipped;
// stops counting once limit is passed (answers limit + 1 then). Text that is
// not JSON is measured all the same: its parse fails later.
int textNesting(const std::string& text, int limit);

// True when the text is at most maxBytes long and nested at most maxDepth deep.
bool textWithin(const std::string& text, size_t maxBytes, int maxDepth);

// The depth of a parsed value (a scalar is 0, [1] is 1), counted with a
// stack of its own; stops once limit is passed (answers limit + 1 then).
int valueNesting(const nlohmann::json& value, int limit);

}  // namespace JsonBounds

}  // namespace Tovik
