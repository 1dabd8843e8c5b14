#pragma once

// A folder that stands in for a fresh checkout, where the commands the README
// and the pages under docs/ give a reader run as written: the source tree's
// folders linked in, the test build as build/test, and scripts/play starting
// this build's tovik with the arguments it was given (the real script makes a
// Release build first, which a test run has no time for). Everything a
// command writes lands in the folder; its default user folder is in there too.

#include "support/TempDir.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace DocsCheckout {

inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fenced block of a Markdown page: the text between its fences.
struct Block {
    std::string page;
    std::string text;
};

// The command blocks of a Markdown text, in order: every fenced block that
// is plain or marked "sh". A block marked with another language (a file's
// text shown, say) holds no commands.
inline std::vector<std::string> commandBlocks(const std::string& markdown) {
    std::vector<std::string> blocks;
    std::istringstream lines(markdown);
    std::string line, block;
    bool inside = false, commands = false;
    while (std::getline(lines, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside && commands) blocks.push_back(block);
            commands = !inside && (line == "```" || line == "```sh");
            inside = !inside;
            block.clear();
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

// Where an indented code block of a Markdown text starts, as "LINE: text":
// a line indented by four spaces or a tab after a blank line, outside a
// fenced block and outside a list item (whose indented lines after a blank
// go on with the item). The pages show commands in fenced blocks, where the
// tests find and run them, and a file's text in a fence marked with its
// language, so an indented block is a command that no test would run.
inline std::vector<std::string> indentedBlocks(const std::string& markdown) {
    std::vector<std::string> starts;
    std::istringstream lines(markdown);
    std::string line;
    bool fenced = false, listed = false, code = false, afterBlank = true;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t text = line.find_first_not_of(' ');
        const bool blank = text == std::string::npos || line.find_first_not_of(" \t") == std::string::npos;
        const bool indented = !blank && (text >= 4 || line[0] == '\t');
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
        } else if (!fenced && !blank && !indented) {
            code = false;
            // "- ", "* ", "+ ", "1. " or "1) " opens a list item; any other
            // line at the margin ends the list.
            const std::string rest = line.substr(text);
            const size_t digits = rest.find_first_not_of("0123456789");
            if (rest.size() > 1 && (rest[0] == '-' || rest[0] == '*' || rest[0] == '+') && rest[1] == ' ') {
                listed = true;
            } else if (digits > 0 && digits != std::string::npos && digits + 1 < rest.size() &&
                       (rest[digits] == '.' || rest[digits] == ')') && rest[digits + 1] == ' ') {
                listed = true;
            } else if (text == 0) {
                listed = false;
            }
        } else if (!fenced && indented && afterBlank && !listed && !code) {
            code = true;
            starts.push_back(std::to_string(number) + ": " + line);
        }
        afterBlank = blank;
    }
    return starts;
}

// The words of a text one space apart, as a reader copying it would type it.
inline std::string squeezed(const std::string& text) {
    std::istringstream words(text);
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// The inline code spans of a Markdown text outside its fenced blocks, in
// order. A span may run over a line break within its paragraph; its runs of
// white space are made one space.
inline std::vector<std::string> inlineSpans(const std::string& markdown) {
    std::vector<std::string> spans;
    std::istringstream lines(markdown);
    std::string line, paragraph;
    bool fenced = false;
    const auto take = [&spans](const std::string& text) {
        for (size_t open = text.find('`'); open != std::string::npos;) {
            const size_t close = text.find('`', open + 1);
            if (close == std::string::npos) break;
            spans.push_back(squeezed(text.substr(open + 1, close - open - 1)));
            open = text.find('`', close + 1);
        }
    };
    while (std::getline(lines, line)) {
        if (line.rfind("```", 0) == 0) {
            take(paragraph);
            paragraph.clear();
            fenced = !fenced;
        } else if (fenced) {
            continue;
        } else if (line.find_first_not_of(" \t") == std::string::npos) {
            take(paragraph);
            paragraph.clear();
        } else {
            paragraph += line + "\n";
        }
    }
    take(paragraph);
    return spans;
}

// The inline spans of a Markdown text that show a command of the build, a
// script or CTest with arguments, none of which is a whole command of one of
// the text's command blocks: a reader would run it, no test does. The test
// command's forms are left alone (CI runs the test command), as is the fuzz
// script's, which makes a clang build and runs for minutes; a span without
// a space is a path.
inline std::vector<std::string> commandsOutsideBlocks(const std::string& markdown) {
    static const char* const kPrefixes[] = {"build/test/", "./scripts/", "scripts/", "ctest "};
    static const char* const kScriptForms[] = {"./scripts/test -R Settings", "./scripts/test --build-only",
                                               "./scripts/fuzz sprite 600"};
    // Each command of the blocks, a line continued with a backslash joined
    // to the next and its white space made single spaces.
    std::vector<std::string> commands;
    for (const std::string& block : commandBlocks(markdown)) {
        std::istringstream lines(block);
        std::string line, command;
        while (std::getline(lines, line)) {
            const bool continued = !line.empty() && line.back() == '\\';
            if (continued) line.pop_back();
            const std::string words = squeezed(line);
            if (!words.empty()) command += (command.empty() ? "" : " ") + words;
            if (!continued) {
                commands.push_back(command);
                command.clear();
            }
        }
    }
    std::vector<std::string> outside;
    for (const std::string& span : inlineSpans(markdown)) {
        bool command = false;
        for (const char* prefix : kPrefixes) command = command || span.rfind(prefix, 0) == 0;
        if (!command || span.find(' ') == std::string::npos) continue;
        bool shown = false;
        for (const char* form : kScriptForms) shown = shown || span == form;
        for (const std::string& line : commands) shown = shown || span == line;
        if (!shown) outside.push_back(span);
    }
    return outside;
}

// The first command block of the page (relative to the source tree) holding
// marker; empty when none does.
inline std::string blockWith(const std::string& page, const std::string& marker) {
    for (const std::string& block : commandBlocks(readText(std::string(TOVIK_SOURCE_DIR) + "/" + page))) {
        if (block.find(marker) != std::string::npos) return block;
    }
    return std::string();
}

class Checkout {
public:
    // True when the stand-in is complete.
    bool make() {
        namespace fs = std::filesystem;
        const fs::path source = TOVIK_SOURCE_DIR;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
            const std::string name = entry.path().filename().string();
            if (name == "build" || name == "scripts" || name[0] == '.') continue;
            fs::create_symlink(entry.path(), mRoot / name, error);
            if (error) return false;
        }
        fs::create_directories(mRoot / "build", error);
        // The program is built at the top of its build tree.
        fs::create_directory_symlink(fs::path(TOVIK_PROGRAM).parent_path(), mRoot / "build/test", error);
        fs::create_directories(mRoot / "scripts", error);
        const std::string play = mRoot / "scripts/play";
        std::ofstream(play) << "#!/bin/sh\nexec '" << TOVIK_PROGRAM << "' \"$@\"\n";
        fs::permissions(play, fs::perms::owner_all, error);
        // The game's settings post analytics and ask the referral store at a
        // closed loopback port, and its default user folder is in here: a run
        // sends nothing and touches no real player's progress.
        fs::create_directories(mRoot / "config/tovik", error);
        std::ofstream(mRoot / "config/tovik/shell.json") << R"({"analyticsEndpoint": "http://127.0.0.1:9/bi",
            "referralStore": {"bootstrapUrl": "http://127.0.0.1:9/boot/", "configUrl": "http://127.0.0.1:9/config",
                              "defaultStoreUrl": "http://127.0.0.1:9/default/"}})";
        return !error;
    }

    // Runs the block with bash, stopping at the first failing command; its
    // output and errors land in output. The exit status, -1 when it did not exit.
    int run(const std::string& block, std::string& output) {
        const std::string script = mRoot / "commands.sh";
        // A command left in the background (a server the block stops at its
        // end) is stopped when the block fails before it, so that it does
        // not hold the output open.
        std::ofstream(script) << "set -eu\ntrap 'kill $(jobs -p) 2>/dev/null || true' EXIT\n" << block;
        const std::string command = "cd '" + mRoot.path() + "' && XDG_CONFIG_HOME='" + (mRoot / "config") +
                                    "' XDG_DATA_HOME='" + (mRoot / "data") + "' bash " + script + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string path() const { return mRoot.path(); }
    std::string operator/(const std::string& name) const { return mRoot / name; }

private:
    TestSupport::TempDir mRoot;
};

}  // namespace DocsCheckout
