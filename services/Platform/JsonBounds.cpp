/*
 * Measures JSON nesting without recursion, in raw text by a character scan and in a parsed value
 * by an explicit stack of containers.
 */
#include "Platform/JsonBounds.h"

#include <utility>
#include <vector>

namespace Tovik {

namespace JsonBounds {

int textNesting(const std::string& text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // Whatever follows a backslash is used up here, so an escaped quote does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return limit + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closer at depth 0 is ignored: in "]][[" the count would otherwise sink to -2 and
            // the answer be 0, not 2.
            --depth;
        }
    }
    return deepest;
}

bool textWithin(const std::string& text, size_t maxBytes, int maxDepth) {
    // Size is tested first, so text over maxBytes is never scanned.
    return text.size() <= maxBytes && textNesting(text, maxDepth) <= maxDepth;
}

int valueNesting(const nlohmann::json& value, int limit) {
    if (!value.is_structured()) return 0;
    // Each entry: a container and its depth.
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&value, 1}};
    int deepest = 0;
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > deepest) deepest = depth;
        if (deepest > limit) return limit + 1;
        // Iterating an object yields its member values; scalars add no level, so [1,[2]] measures
        // 2.
        for (const nlohmann::json& child : *node) {
            if (child.is_structured()) pending.emplace_back(&child, depth + 1);
        }
    }
    return deepest;
}

}  // namespace JsonBounds

}  // namespace Tovik
