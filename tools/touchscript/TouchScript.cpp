/*
 * Turns script text into a TouchScript in one pass, stopping at the first bad line. Each line
 * becomes a Words cursor, and parseLine picks a parser by the first word, which then consumes the
 * rest in order. Parsers return false on failure and leave the reason in Words, from where
 * TouchScript::parse copies it out. The running frame total is passed by reference through the
 * calls because its limit covers the whole script, not one step.
 */
#include "TouchScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace TouchScriptTool {

namespace {

const float kMaxCoordinate = 100000.0f;

// A word from the file as it may be shown in an error: control and non-ASCII
// bytes as '?', long words cut.
std::string shown(const std::string& word) {
    std::string out = word.substr(0, 32);
    for (char& c : out) {
        // Where char is signed, bytes from 128 up are negative and caught by the first test; where
        // it is unsigned, the second catches them.
        if (c < 32 || c > 126) c = '?';
    }
    return word.size() > 32 ? out + "..." : out;
}

// The words of one line and a cursor over them; every reader reports its own
// failure text so the caller can name the line.
class Words {
public:
    Words(const std::string& line, int number) : mLine(number) {
        // With no '#' find gives npos and substr keeps the whole line. A '#' inside a word cuts it
        // there too. Splitting on whitespace also drops the '\r' of a CRLF line end.
        std::istringstream in(line.substr(0, line.find('#')));
        std::string word;
        while (in >> word) mWords.push_back(word);
    }

    bool empty() const { return mWords.empty(); }
    bool atEnd() const { return mNext >= mWords.size(); }
    // Needs atEnd() to be false, unlike next(), which gives an empty string past the last word so
    // that the readers can refuse a missing value themselves.
    const std::string& peek() const { return mWords[mNext]; }
    std::string next() { return atEnd() ? std::string() : mWords[mNext++]; }

    bool readInt(const char* what, long low, long high, int& out) {
        const std::string word = next();
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an old value would make a good
        // number fail.
        errno = 0;
        const long value = std::strtol(word.c_str(), &end, 10);
        // An empty word needs its own test, since strtol leaves end on its terminator and returns
        // 0. The *end test refuses trailing text such as "12x". The callers' limits all fit an
        // int, which keeps the narrowing below exact.
        if (word.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
            return fail(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high));
        }
        out = int(value);
        return true;
    }

    bool readFloat(const char* what, float& out) {
        const std::string word = next();
        char* end = nullptr;
        errno = 0;
        const float value = std::strtof(word.c_str(), &end);
        // strtof accepts "inf" and "nan" as numbers. The magnitude test alone would let a NaN
        // through, because comparing it with anything is false.
        if (word.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || std::fabs(value) > kMaxCoordinate) {
            return fail(std::string(what) + " must be a number within +/-100000");
        }
        out = value;
        return true;
    }

    bool readPoint(const char* what, Quendal::Vector2& out) {
        return readFloat(what, out.X) && readFloat(what, out.Y);
    }

    bool expectEnd() { return atEnd() || fail("unexpected '" + shown(peek()) + "'"); }

    // Always returns false so that callers can write "return w.fail(...)". The first reason is
    // kept, so a later call can't replace the one closest to the cause.
    bool fail(const std::string& reason) {
        if (mError.empty()) mError = "line " + std::to_string(mLine) + ": " + reason;
        return false;
    }

    const std::string& error() const { return mError; }
    int line() const { return mLine; }

private:
    std::vector<std::string> mWords;
    size_t mNext = 0;
    int mLine;
    std::string mError;
};

bool parseTakes(Words& w, ProbeSetup& probe) {
    const std::string what = w.next();
    if (what == "down" || what == "both") probe.takesDown = true;
    if (what == "enter" || what == "both") probe.takesEntered = true;
    return probe.takesDown || probe.takesEntered || w.fail("takes needs down, enter or both");
}

// The list is a single word, so it can't hold blanks: "moved, left" sets keepsMoved, and then
// "left" is refused as an unknown widget option. An empty entry, as in "moved,,left", is refused
// by the slot test.
bool parseKeeps(Words& w, ProbeSetup& probe) {
    std::istringstream list(w.next());
    std::string slot;
    bool any = false;
    while (std::getline(list, slot, ',')) {
        if (slot == "moved" || slot == "all") probe.keepsMoved = true;
        if (slot == "stayed" || slot == "all") probe.keepsStayed = true;
        if (slot == "left" || slot == "all") probe.keepsLeft = true;
        if (slot != "moved" && slot != "stayed" && slot != "left" && slot != "all") {
            return w.fail("keeps lists moved, stayed, left or all, separated by commas");
        }
        any = true;
    }
    return any || w.fail("keeps needs moved, stayed, left or all");
}

bool parseColor(Words& w, ProbeSetup& probe) {
    int r = 0, g = 0, b = 0;
    if (!w.readInt("red", 0, 255, r) || !w.readInt("green", 0, 255, g) || !w.readInt("blue", 0, 255, b)) return false;
    probe.color = Quendal::Color(r, g, b, 255);
    return true;
}

// Reads one option and exactly the words belonging to it, leaving the cursor on the next option.
// Options may come in any order.
bool parseWidgetOption(Words& w, ProbeSetup& probe) {
    const std::string option = w.next();
    if (option == "priority") return w.readInt("priority", -1000000, 1000000, probe.priority);
    if (option == "layer") return w.readInt("layer", 0, 1000, probe.layer);
    if (option == "orientation") return w.readInt("orientation", 0, 3, probe.orientation);
    if (option == "takes") return parseTakes(w, probe);
    if (option == "keeps") return parseKeeps(w, probe);
    if (option == "color") return parseColor(w, probe);
    if (option == "hidden") {
        probe.visible = false;
        return true;
    }
    return w.fail("unknown widget option '" + shown(option) + "'");
}

// The id, position and size must come in this order. The probe is built locally and appended only
// once the whole line has passed.
bool parseWidget(Words& w, TouchScript& out) {
    if (int(out.widgets.size()) >= TouchScript::kMaxWidgets) return w.fail("too many widgets");
    ProbeSetup probe;
    if (!w.readInt("widget id", 0, 999999, probe.id)) return false;
    for (const ProbeSetup& other : out.widgets) {
        if (other.id == probe.id) return w.fail("widget id " + std::to_string(probe.id) + " is used twice");
    }
    if (w.next() != "at") return w.fail("widget needs 'at <x> <y>' after its id");
    if (!w.readPoint("position", probe.position)) return false;
    if (w.next() != "size") return w.fail("widget needs 'size <w> <h>' after its position");
    if (!w.readPoint("size", probe.size)) return false;
    if (probe.size.X < 0 || probe.size.Y < 0) return w.fail("size must not be negative");
    // Runs until the words are used up, so leftover text is refused as an unknown option and no
    // expectEnd is needed here.
    while (!w.atEnd()) {
        if (!parseWidgetOption(w, probe)) return false;
    }
    out.widgets.push_back(probe);
    return true;
}

bool parseStep(Words& w, const std::string& command, TouchScript& out, int& frames) {
    if (int(out.steps.size()) >= TouchScript::kMaxSteps) return w.fail("too many steps");
    Step step;
    step.line = w.line();
    if (command == "down" || command == "move") {
        step.kind = command == "down" ? Step::DOWN : Step::MOVE;
        if (!w.readInt("finger", 0, 1000000, step.finger) || !w.readPoint("position", step.position)) return false;
    } else if (command == "up") {
        step.kind = Step::UP;
        if (!w.readInt("finger", 0, 1000000, step.finger)) return false;
    } else if (command == "frame") {
        step.kind = Step::FRAME;
        // The count is optional: with no word left, step.count keeps its default of 1.
        if (!w.atEnd() && !w.readInt("frame count", 1, TouchScript::kMaxFramesPerStep, step.count)) return false;
        frames += step.count;
        // A hundred steps of 1000 frames reach the limit exactly and pass; one more frame fails.
        // Since a step adds at most 1000 and parsing stops here, the int total can't overflow.
        if (frames > TouchScript::kMaxFrames) return w.fail("too many frames");
    } else {
        // Only "clear" gets here, because parseLine passes on just five commands. A new step
        // command needs a branch above as well as a place in that list.
        step.kind = Step::CLEAR;
    }
    if (!w.expectEnd()) return false;
    out.steps.push_back(step);
    return true;
}

bool parseLine(Words& w, TouchScript& out, int& frames) {
    const std::string command = w.next();
    if (command == "screen") {
        int width = 0, height = 0;
        if (!w.readInt("screen width", 16, 2048, width) || !w.readInt("screen height", 16, 2048, height)) return false;
        out.screenSize = Quendal::Vector2(float(width), float(height));
        return w.expectEnd();
    }
    if (command == "multitouch") {
        const std::string value = w.next();
        if (value != "on" && value != "off") return w.fail("multitouch is on or off");
        out.multiTouch = value == "on";
        return w.expectEnd();
    }
    if (command == "widget") return parseWidget(w, out);
    if (command == "down" || command == "move" || command == "up" || command == "frame" || command == "clear") {
        return parseStep(w, command, out, frames);
    }
    return w.fail("unknown command '" + shown(command) + "'");
}

}  // namespace

bool TouchScript::parse(const std::string& text, TouchScript& out, std::string& error) {
    out = TouchScript();
    error.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int frames = 0;
    while (std::getline(in, line)) {
        // The number goes up before blank and comment lines are skipped, so errors name the line
        // as an editor counts it.
        Words words(line, ++number);
        if (words.empty()) continue;
        if (!parseLine(words, out, frames)) {
            error = words.error();
            // Earlier lines may already have filled out, so it is emptied again to keep a
            // half-read script from being played.
            out = TouchScript();
            return false;
        }
    }
    return true;
}

}  // namespace TouchScriptTool
