/*
 * Loads every readable phone layout into memory before making any variant, because a layout's
 * bases may stand anywhere in the list. Each text is then paired with its hand-made variant, or
 * with one made from the ids and text scales its bases define. A failure adds a line to the errors
 * and one to the count, and the remaining layouts still go through.
 */
#include "TabletVariants.h"

#include "TabletLayout.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace TabletLayoutTool {

namespace {

// Binary mode keeps the bytes as they are, so the later comparison with an existing output is
// exact. text is untouched when the file cannot be opened.
bool readWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The ids and prototypes of a layout's bases among texts, from the deepest
// base up.
BaseChain chainOf(const std::string& text, std::map<std::string, std::string>& texts) {
    std::vector<std::string> bases;
    std::string error, base;
    BaseChain ignored;
    readPhoneLayout(text, base, ignored, error);
    // The size bound ends a chain that loops. Inserting at the front turns the walk around: for A
    // on B on C, bases becomes C, B.
    while (!base.empty() && texts.count(fileName(base)) != 0 && bases.size() < texts.size()) {
        bases.insert(bases.begin(), fileName(base));
        BaseChain skipped;
        if (!readPhoneLayout(texts[fileName(base)], base, skipped, error)) break;
    }
    // Read deepest first, since a prototype without a text scale takes that of the prototype it
    // names, which must already be in chain.
    BaseChain chain;
    for (const std::string& file : bases) {
        std::string next;
        readPhoneLayout(texts[file], next, chain, error);
    }
    return chain;
}

// The variant a tablet gets of the phone layout at path (text): the
// hand-made one beside it, or one made by rule.
bool variantOf(const std::string& path, const std::string& text, std::map<std::string, std::string>& texts,
               std::string& variant, std::string& error) {
    const std::string handMade = tabletName(path);
    if (std::filesystem::exists(handMade)) {
        // An unreadable hand-made variant is an error; no rule-made one replaces it.
        if (readWhole(handMade, variant)) return true;
        error = "cannot read " + handMade;
        return false;
    }
    std::string base;
    // Kept out of the chain passed on: with its own ids there, a new label without a textScale
    // would count as an override and not be doubled.
    BaseChain own;
    if (!readPhoneLayout(text, base, own, error)) return false;
    return makeTabletLayout(text, chainOf(text, texts), variant, error);
}

}  // namespace

int writeTabletVariants(const std::string& outDir, const std::vector<std::string>& phonePaths, std::string& errors) {
    int failures = 0;
    std::map<std::string, std::string> texts;  // file name -> phone layout
    std::map<std::string, std::string> paths;  // file name -> its path
    for (const std::string& path : phonePaths) {
        std::string text;
        if (!readWhole(path, text)) {
            errors += "cannot read " + path + "\n";
            ++failures;
            continue;
        }
        // Of two paths with the same file name the later wins in both maps, so text and path stay
        // matched.
        texts[fileName(path)] = text;
        paths[fileName(path)] = path;
    }
    std::error_code made;
    // A folder that cannot be created shows up below as a failed write for each variant.
    std::filesystem::create_directories(outDir, made);
    for (const auto& [name, text] : texts) {
        std::string variant, error;
        if (!variantOf(paths[name], text, texts, variant, error)) {
            errors += name + ": " + error + "\n";
            ++failures;
            continue;
        }
        const std::string out = outDir + "/" + tabletName(name);
        std::string existing;
        // A missing output fails the read and so gets written.
        if (readWhole(out, existing) && existing == variant) continue;
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file << variant;
        if (!file) {
            errors += "cannot write " + out + "\n";
            ++failures;
        }
    }
    return failures;
}

}  // namespace TabletLayoutTool
