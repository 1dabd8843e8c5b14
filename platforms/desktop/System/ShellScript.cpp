/*
 * Turns the text of a script into a list of commands, one to a line, checking each against a table
 * of argument shapes before it is kept. load reads the whole file and hands it to parse, which
 * cuts comments, splits the line at white space and looks up its first word. A push line goes to
 * parsePush_internal, since its arguments vary in number. The first bad line ends the parse
 * through fail_internal, which notes the line and drops the commands gathered so far, so a failed
 * parse leaves no half script to run.
 */
#include "ShellScript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace Tovik {

namespace {

// What each command takes: how many numbers and the range of each, or one word.
struct Shape {
    ShellScript::Kind kind;
    // Not used when word is true: parse then wants exactly one argument.
    int count;
    // Both bounds are allowed values and hold for all the numbers of a command, save the two
    // positions that parse gives a range of their own.
    float low;
    float high;
    bool word;
};

// Built on the first call, so it is ready whenever a script is parsed. The entry for push serves
// only to give its kind, as its arguments are checked apart.
const std::map<std::string, Shape>& shapes() {
    static const std::map<std::string, Shape> table = {
        {"wait", {ShellScript::Wait, 1, 0.0f, ShellScript::kMaxSeconds, false}},
        {"down", {ShellScript::Down, 2, 0.0f, 1.0f, false}},
        {"move", {ShellScript::Move, 2, 0.0f, 1.0f, false}},
        {"up", {ShellScript::Up, 2, 0.0f, 1.0f, false}},
        {"down2", {ShellScript::Down2, 2, 0.0f, 1.0f, false}},
        {"move2", {ShellScript::Move2, 2, 0.0f, 1.0f, false}},
        {"up2", {ShellScript::Up2, 2, 0.0f, 1.0f, false}},
        {"swipe", {ShellScript::Swipe, 5, 0.0f, 1.0f, false}},
        {"until-top", {ShellScript::UntilTop, 2, 0.0f, ShellScript::kMaxSeconds, false}},
        {"resign", {ShellScript::Resign, 0, 0.0f, 0.0f, false}},
        {"background", {ShellScript::Background, 0, 0.0f, 0.0f, false}},
        {"foreground", {ShellScript::Foreground, 0, 0.0f, 0.0f, false}},
        {"activate", {ShellScript::Activate, 0, 0.0f, 0.0f, false}},
        {"memory-warning", {ShellScript::MemoryWarning, 0, 0.0f, 0.0f, false}},
        {"open-url", {ShellScript::OpenURL, 0, 0.0f, 0.0f, true}},
        {"network", {ShellScript::Network, 1, 0.0f, 2.0f, false}},
        {"tilt", {ShellScript::Tilt, 3, -4.0f, 4.0f, false}},
        {"orient", {ShellScript::Orient, 1, 1.0f, 4.0f, false}},
        {"dump", {ShellScript::Dump, 0, 0.0f, 0.0f, true}},
        {"widgets", {ShellScript::Widgets, 0, 0.0f, 0.0f, false}},
        {"quit", {ShellScript::Quit, 0, 0.0f, 0.0f, false}},
        {"close", {ShellScript::Close, 0, 0.0f, 0.0f, false}},
        {"guided-access", {ShellScript::GuidedAccessSwitch, 0, 0.0f, 0.0f, true}},
        {"notify", {ShellScript::Notify, 0, 0.0f, 0.0f, true}},
        {"alert-answer", {ShellScript::AlertAnswer, 1, 0.0f, 15.0f, false}},
        {"key", {ShellScript::Key, 0, 0.0f, 0.0f, true}},
        {"push", {ShellScript::Push, 0, 0.0f, 0.0f, false}},
    };
    return table;
}

bool isKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The whole word must be a number: "0.5" passes, "0.5s" stops at the s and fails. Infinity and NaN
// are refused here because NaN compares false with both bounds and would slip through the range
// check in parse. out is written only on success.
bool readNumber(const std::string& word, float& out) {
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (word.empty() || end == word.c_str() || *end != '\0' || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool isWhole(float value) {
    return value == std::floor(value);
}

}  // namespace

// Returns false so that a caller can report and leave in one statement.
bool ShellScript::fail_internal(int line, const std::string& reason) {
    mError = "script:" + std::to_string(line) + ": " + reason;
    mCommands.clear();
    return false;
}

// Script words are split at white space, so a list of numbers has to be written with commas:
// "1,2.5,3" comes back as "1 2.5 3". The text is changed only if numbers fill it to the end; "1,x"
// and "1,2px" come back as they were.
std::string ShellScript::propertyText(const std::string& value) {
    if (value.find(',') == std::string::npos) return value;
    std::string spaced = value;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    const char* at = spaced.c_str();
    char* end = nullptr;
    do {
        std::strtof(at, &end);
        // No number was read here, as at the x of "1 x" or after the last comma of "1,". strtof
        // skips the leading space itself, so at need not be moved past it.
        if (end == at) return value;
        at = end;
    } while (*at == ' ');
    return *at == '\0' ? spaced : value;
}

// Expects parts[0] to be the command word, parts[1] the screen id and the rest KEY=VALUE pairs,
// which may be absent. The id is stored as the command's only number, the pairs in script order.
bool ShellScript::parsePush_internal(int line, const std::vector<std::string>& parts, Command& command) {
    if (parts.size() < 2) return fail_internal(line, "push takes a screen id");
    float id = 0.0f;
    if (!readNumber(parts[1], id) || !isWhole(id) || id < float(kFirstScreen) || id > float(kLastScreen)) {
        return fail_internal(line, "not a screen id (" + std::to_string(kFirstScreen) + ".." +
                                       std::to_string(kLastScreen) + "): " + parts[1].substr(0, 40));
    }
    command.numbers.push_back(id);
    for (size_t i = 2; i < parts.size(); ++i) {
        const std::string& pair = parts[i];
        // Split at the first equals sign: "A=b=c" has the key A and the value "b=c", and "A=" has
        // an empty value.
        const size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        const bool keyOk = equals != std::string::npos && !key.empty() && key.size() <= kMaxKeyLength &&
                           std::all_of(key.begin(), key.end(), isKeyCharacter);
        // Must come before the value is cut out: without an equals sign, equals + 1 wraps round to
        // 0 and the whole word would be taken as the value.
        if (!keyOk) return fail_internal(line, "not a KEY=VALUE: " + pair.substr(0, 40));
        const std::string value = pair.substr(equals + 1);
        // Checking before propertyText is enough, as swapping commas for spaces keeps the length.
        if (value.size() > kMaxValueLength) {
            return fail_internal(line, "value of " + key + " longer than " + std::to_string(kMaxValueLength) +
                                           " bytes");
        }
        command.properties.emplace_back(key, propertyText(value));
    }
    return true;
}

bool ShellScript::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        mError = "script:0: cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

bool ShellScript::parse(const std::string& text) {
    mCommands.clear();
    mError.clear();
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        // Blank and comment lines count too, so the number in an error is the one an editor shows.
        ++number;
        // A # starts a comment even inside a word: "dump a#b" is read as "dump a".
        const size_t hash = raw.find('#');
        std::istringstream words(hash == std::string::npos ? raw : raw.substr(0, hash));
        std::vector<std::string> parts;
        // Reading by words also drops the carriage return of a line ended with CR LF.
        for (std::string word; words >> word;) parts.push_back(word);
        if (parts.empty()) continue;
        const auto found = shapes().find(parts[0]);
        if (found == shapes().end()) return fail_internal(number, "unknown command \"" + parts[0].substr(0, 40) + "\"");
        const Shape& shape = found->second;
        Command command;
        command.kind = shape.kind;
        command.line = number;
        if (shape.kind == Push) {
            if (!parsePush_internal(number, parts, command)) return false;
            mCommands.push_back(command);
            continue;
        }
        // Word commands have a count of 0 in the table, hence the 1 here. "swipe 0.1 0.5 0.9 0.5
        // 2" has six parts, less the command word the five wanted.
        const size_t wanted = size_t(shape.word ? 1 : shape.count);
        if (parts.size() - 1 != wanted) {
            return fail_internal(number, parts[0] + " takes " + std::to_string(wanted) + " argument(s)");
        }
        if (shape.word) {
            command.text = parts[1];
            if (shape.kind == GuidedAccessSwitch && command.text != "on" && command.text != "off") {
                return fail_internal(number, "guided-access takes on or off");
            }
            if (shape.kind == Key && command.text != "F9" && command.text != "F10" && command.text != "F11" &&
                command.text != "F12" && command.text != "Escape") {
                return fail_internal(number, "key takes F9, F10, F11, F12 or Escape");
            }
        } else {
            for (size_t i = 1; i < parts.size(); ++i) {
                float value = 0.0f;
                if (!readNumber(parts[i], value)) return fail_internal(number, "not a number: " + parts[i].substr(0, 40));
                // Copies, so that one position can be given other bounds: in the swipe above the 2
                // is held against kMaxSeconds, not 1.
                float low = shape.low, high = shape.high;
                // A swipe's last number and until-top's first are a time and a screen id.
                if (shape.kind == Swipe && i == 5) low = 0.0f, high = kMaxSeconds;
                if (shape.kind == UntilTop && i == 1) low = 0.0f, high = 65535.0f;
                if (value < low || value > high) return fail_internal(number, "out of range: " + parts[i].substr(0, 40));
                // These numbers pick one of a set, so a fraction within the range is still
                // refused: "network 1.5" lies between 0 and 2 but fails.
                const bool whole = (shape.kind == UntilTop && i == 1) || shape.kind == Network || shape.kind == Orient ||
                                   shape.kind == AlertAnswer;
                if (whole && !isWhole(value)) return fail_internal(number, "not a whole number: " + parts[i]);
                command.numbers.push_back(value);
            }
        }
        mCommands.push_back(command);
    }
    return true;
}

}  // namespace Tovik
