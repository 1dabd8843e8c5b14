/*
 * Turns script text into a Script, one line at a time. parseScript cuts a line into tokens and
 * hands them to readFrames, readAction or readSetup, depending on the first word and on whether a
 * frame exists yet; actions are added to the latest frame. The small readers below convert single
 * tokens and report failure by returning false. A reader that fails may already have written part
 * of its output, which is acceptable because parsing stops at the first failure.
 */
#include "ReplayScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace ScreenReplay {

namespace {

const unsigned kMaxLayers = 16;
// Bounds the memory one "frames" statement can ask for, since each repeated frame is stored as its
// own Frame.
const unsigned long kMaxRepeatedFrames = 100000;

typedef std::vector<std::string> Tokens;

Tokens split(const std::string& line) {
    Tokens tokens;
    // Without a '#', find gives npos and the whole line is kept. The cut ignores context, so "push
    // 3 title=a#b" loses "#b". Extraction by whitespace also drops a trailing carriage return.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string token;
    while (in >> token) tokens.push_back(token);
    return tokens;
}

bool readUnsigned(const std::string& text, unsigned& out) {
    // strtoul would accept "-1" and wrap it to a huge value, so signs are refused first. Empty
    // text has to be refused too, as it would otherwise pass the end check and read as 0.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // Where unsigned long has 64 bits, 4294967296 converts without an error and is caught by the
    // range test; where it has 32, errno reports it. errno is cleared beforehand because a
    // successful conversion leaves it alone.
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFul) return false;
    out = static_cast<unsigned>(value);
    return true;
}

bool readInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The accepted range is symmetric, -2147483647 to 2147483647, whatever the width of long.
    if (errno != 0 || *end != '\0' || value < -2147483647l || value > 2147483647l) return false;
    out = static_cast<int>(value);
    return true;
}

bool readFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // strtof also reads "inf" and "nan", and returns infinity for text such as 1e50; the finite
    // test keeps these out of times and positions.
    if (*end != '\0' || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool readBool(const std::string& text, bool& out) {
    if (text != "0" && text != "1") return false;
    out = text == "1";
    return true;
}

bool readFlag(const std::string& text, ScreenFlag& out) {
    static const struct {
        const char* name;
        ScreenFlag flag;
    } flags[] = {{"poppable", SF_POPPABLE}, {"consumes", SF_CONSUMES}, {"below", SF_UPDATE_BELOW},
                 {"pause", SF_PAUSE},       {"resumed", SF_RESUMED}};
    for (const auto& entry : flags) {
        if (text == entry.name) {
            out = entry.flag;
            return true;
        }
    }
    return false;
}

bool readEvent(const std::string& text, TriggerEvent& out) {
    static const struct {
        const char* name;
        TriggerEvent event;
    } events[] = {{"enter", TE_ENTER},       {"exit", TE_EXIT},          {"update", TE_UPDATE},
                  {"regained", TE_REGAINED}, {"stacked", TE_STACKED},    {"phase1", TE_PHASE_1},
                  {"phase2", TE_PHASE_2},    {"phase3", TE_PHASE_3},     {"phase4", TE_PHASE_4}};
    for (const auto& entry : events) {
        if (text == entry.name) {
            out = entry.event;
            return true;
        }
    }
    return false;
}

// KEY=VALUE tokens from index first on.
bool readProperties(const Tokens& tokens, size_t first, Quendal::PropertyList& properties) {
    // The first '=' separates key from value, so "a=b=c" stores "b=c" under a, and "a=" stores an
    // empty value. "=x" is refused for its empty key. With no tokens left the list stays as it is
    // and the result is true.
    for (size_t i = first; i < tokens.size(); ++i) {
        const size_t equals = tokens[i].find('=');
        if (equals == std::string::npos || equals == 0) return false;
        properties.setValueForKey(tokens[i].substr(0, equals), Quendal::Property(tokens[i].substr(equals + 1)));
    }
    return true;
}

bool readIds(const std::string& text, std::vector<unsigned>& ids) {
    std::istringstream in(text);
    std::string part;
    // "3,5" gives 3 and 5. "3,,5" fails on its empty middle part, while "3," passes as just 3
    // because getline yields nothing after the last comma.
    while (std::getline(in, part, ',')) {
        unsigned id = 0;
        if (!readUnsigned(part, id)) return false;
        ids.push_back(id);
    }
    return !ids.empty();
}

// Checks that both tokens exist before reading, so callers may pass a first index beyond the end.
bool readPosition(const Tokens& tokens, size_t first, Quendal::Vector2& out) {
    return tokens.size() > first + 1 && readFloat(tokens[first], out.X) && readFloat(tokens[first + 1], out.Y);
}

// Here first is the index of the word after "touch". A move needs six tokens from there, including
// the last position, while down and up need exactly four: "touch down 1 0.5 0.5" has five tokens
// with first at 1.
bool readTouch(const Tokens& t, size_t first, Action& action) {
    if (first + 4 > t.size()) return false;
    if (t[first] == "down") action.kind = AK_TOUCH_DOWN;
    else if (t[first] == "move") action.kind = AK_TOUCH_MOVE;
    else if (t[first] == "up") action.kind = AK_TOUCH_UP;
    else return false;
    if (!readInt(t[first + 1], action.value) || !readPosition(t, first + 2, action.position)) return false;
    if (action.kind == AK_TOUCH_MOVE) return t.size() == first + 6 && readPosition(t, first + 4, action.lastPosition);
    return t.size() == first + 4;
}

// Here first is the index just after "commit", and nothing there means a plain commit. "commit 3,5
// 0.4 color=red" gives ids 3 and 5, a duration of 0.4 and one property. Ids without a duration are
// refused.
bool readCommit(const Tokens& t, size_t first, Action& action) {
    if (t.size() == first) {
        action.kind = AK_COMMIT;
        return true;
    }
    action.kind = AK_COMMIT_TRANSITIONS;
    return t.size() >= first + 2 && readIds(t[first], action.transitionIds) && readFloat(t[first + 1], action.duration) &&
           readProperties(t, first + 2, action.properties);
}

// The action whose verb is tokens[first].
bool readAction(const Tokens& t, size_t first, Action& action) {
    const std::string& verb = t[first];
    // Counts the verb itself, so n is 1 for a verb without arguments. Working from first lets the
    // same checks serve a frame's action at index 0 and an "on" line's action at index 3.
    const size_t n = t.size() - first;
    if (verb == "push" || verb == "swap") {
        action.kind = verb == "push" ? AK_PUSH : AK_SWAP;
        return n >= 2 && readUnsigned(t[first + 1], action.name) && readProperties(t, first + 2, action.properties);
    }
    if (verb == "pop") {
        // The kind is chosen by count alone; the return below then refuses a second word other
        // than "force".
        action.kind = n == 2 ? AK_FORCED_POP : AK_POP;
        return n == 1 || (n == 2 && t[first + 1] == "force");
    }
    if (verb == "popall" || verb == "skip" || verb == "back") {
        action.kind = verb == "popall" ? AK_POP_ALL : verb == "skip" ? AK_SKIP : AK_BACK;
        return n == 1;
    }
    if (verb == "begin") {
        action.kind = AK_BEGIN;
        return n == 2 && readInt(t[first + 1], action.value);
    }
    if (verb == "commit") return readCommit(t, first + 1, action);
    if (verb == "touch") return readTouch(t, first + 1, action);
    if (verb == "accel") {
        action.kind = AK_ACCEL;
        return n == 4 && readFloat(t[first + 1], action.accel[0]) && readFloat(t[first + 2], action.accel[1]) &&
               readFloat(t[first + 3], action.accel[2]);
    }
    if (verb == "set") {
        action.kind = AK_SET_FLAG;
        bool value = false;
        const bool ok = n == 4 && readUnsigned(t[first + 1], action.name) && readFlag(t[first + 2], action.flag) &&
                        readBool(t[first + 3], value);
        action.value = value ? 1 : 0;
        return ok;
    }
    return false;
}

// The two forms are "loader 5 null" and "loader 5 recording 7 8". A recording loader without names
// keeps the list empty, which lets it answer for any name.
bool readLoader(const Tokens& t, Script& script) {
    Loader loader;
    if (t.size() < 3 || !readUnsigned(t[1], loader.priority)) return false;
    if (t[2] == "null") {
        script.loaders.push_back(loader);
        return t.size() == 3;
    }
    if (t[2] != "recording") return false;
    loader.makesScreens = true;
    for (size_t i = 3; i < t.size(); ++i) {
        unsigned name = 0;
        if (!readUnsigned(t[i], name)) return false;
        loader.names.push_back(name);
    }
    script.loaders.push_back(loader);
    return true;
}

bool readSetup(const Tokens& t, Script& script) {
    const std::string& verb = t[0];
    if (verb == "size") return t.size() == 3 && readPosition(t, 1, script.screenSize);
    if (verb == "layers") {
        return t.size() == 2 && readUnsigned(t[1], script.layerCount) && script.layerCount <= kMaxLayers;
    }
    if (verb == "trace" && t.size() == 2) {
        if (t[1] == "draw") script.traceDraw = true;
        else if (t[1] == "loaders") script.traceLoaders = true;
        else return false;
        return true;
    }
    if (verb == "loader") return readLoader(t, script);
    if (verb == "hook" && t.size() == 2 && (t[1] == "consume" || t[1] == "pass")) {
        script.hook = t[1] == "consume" ? 1 : 2;
        return true;
    }
    if (verb == "screen") {
        FlagRule rule;
        if (t.size() != 4 || !readUnsigned(t[1], rule.name) || !readFlag(t[2], rule.flag)) return false;
        // The rule is stored first so that readBool can write straight into the stored copy.
        script.rules.push_back(rule);
        return readBool(t[3], script.rules.back().value);
    }
    if (verb == "on") {
        Trigger trigger;
        if (t.size() < 4 || !readUnsigned(t[1], trigger.name) || !readEvent(t[2], trigger.event)) return false;
        // The action starts at the fourth token, which the size check above guarantees. Since
        // readAction knows neither "on" nor "frame", triggers can't nest or add frames.
        if (!readAction(t, 3, trigger.action)) return false;
        script.triggers.push_back(trigger);
        return true;
    }
    return false;
}

bool readFrames(const Tokens& t, Script& script) {
    Frame frame;
    if (t[0] == "frame") {
        if (t.size() != 2 || !readFloat(t[1], frame.dt)) return false;
        script.frames.push_back(frame);
        return true;
    }
    unsigned count = 0;
    if (t.size() != 3 || !readUnsigned(t[1], count) || count > kMaxRepeatedFrames || !readFloat(t[2], frame.dt)) {
        return false;
    }
    // "frames 60 0.016" appends 60 separate frames. Action lines that follow go to the last of
    // them, and a count of 0 appends nothing.
    script.frames.insert(script.frames.end(), count, frame);
    return true;
}

}  // namespace

// Appends to the lists already in script, so pass a fresh one for each text. error is written only
// on failure.
bool parseScript(const std::string& text, Script& script, std::string& error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const Tokens tokens = split(line);
        // Blank and comment-only lines are skipped but still counted, so the number in an error
        // matches the text.
        if (tokens.empty()) continue;
        bool ok = false;
        if (tokens[0] == "frame" || tokens[0] == "frames") {
            ok = readFrames(tokens, script);
        } else if (!script.frames.empty() && tokens[0] != "on" && tokens[0] != "screen") {
            Action action;
            ok = readAction(tokens, 0, action);
            if (ok) script.frames.back().actions.push_back(action);
        } else {
            ok = readSetup(tokens, script);
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": not understood: " + line;
            return false;
        }
    }
    return true;
}

}  // namespace ScreenReplay
