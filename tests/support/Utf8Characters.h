#pragma once

// UTF-8 text taken apart as the fonts take it: a character's length comes
// from its lead byte through the engine's own UTF8Helper, and every byte after
// the lead must continue it.

#include "Utilities/StringHelper.h"

#include <string>
#include <vector>

namespace TestSupport {

// The characters of UTF-8 text, one string each; empty when the text is not
// whole UTF-8 (a character cut short, a stray continuation byte, a bad lead).
inline std::vector<std::string> utf8Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const size_t length = size_t(Quendal::UTF8Helper::getNumCodeBytes(static_cast<unsigned char>(text[i])));
        if (length == 0 || i + length > text.size()) return {};
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return {};
        }
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace TestSupport
