#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Tovik {

// A scripted play of the game: one command a line, words separated by
// blanks, "#" starting a comment. Positions are fractions of the view (0..1),
// times are seconds of the stepped clock.
//
//   wait S                     down X Y / move X Y / up X Y   (finger 1)
//                              down2 X Y / move2 X Y / up2 X Y (finger 2)
//   swipe X1 Y1 X2 Y2 S        until-top ID S
//   resign | background | foreground | activate | memory-warning | quit
//   close                      (the window's close button, as its events come:
//                               AppLifecycle::requestClose)
//   open-url URL               network 0|1|2
//   tilt X Y Z                 orient 1..4
//   dump PNG                   guided-access on|off
//   widgets                    (with the next frame drawn, every shown widget of
//                               each screen on the stack: "widget SCREEN ID KIND
//                               LEFT TOP RIGHT BOTTOM CAPTIONED SCROLLS", its box
//                               in points, and for a text "text R G B A LEFT TOP
//                               RIGHT BOTTOM LINE" and after a label with text
//                               "says SCREEN ID TEXT", App::printWidgets; and
//                               beside each picture dumped with that frame
//                               its twin drawn without those texts,
//                               App::behindTextPath, and that twin with
//                               the texts drawn over it, App::textsOverPath)
//   notify URI                 (a remote notification carrying URI as its command)
//   alert-answer N             (the next alert is answered with button N, 0..15)
//   key NAME                   a key press: F9, F10, F11, F12 or Escape
//   push ID [KEY=VALUE]...     (developer line: pushes screen ID, 500..537, with
//                               those properties and commits it without a
//                               transition, for screens no menu leads to)
//
// A push's key is 1..40 letters, digits or "_"; its value at most 200
// bytes, kept as text (as the screen frame tool's --prop keeps it): a list of
// numbers "x,y" becomes the engine's text of a vector, "x y".
//
// The file comes from outside: every number is range-checked and a script
// with any bad line is refused whole, naming the line and the reason.
class ShellScript {
public:
    enum Kind {
        Wait, Down, Move, Up, Swipe, UntilTop, Resign, Background, Foreground, Activate, MemoryWarning, OpenURL,
        Network, Tilt, Orient, Dump, Quit, GuidedAccessSwitch, Notify,
        AlertAnswer, Key, Push, Down2, Move2, Up2, Widgets, Close
    };
    struct Command {
        Kind kind = Wait;
        int line = 0;
        std::vector<float> numbers;
        std::string text;
        std::vector<std::pair<std::string, std::string>> properties;  // push only
    };

    static constexpr float kMaxSeconds = 3600.0f;
    static constexpr int kFirstScreen = 500;
    static constexpr int kLastScreen = 537;
    static constexpr size_t kMaxKeyLength = 40;
    static constexpr size_t kMaxValueLength = 200;

    // "x,y" and longer lists of numbers become "x y"; anything else stays.
    static std::string propertyText(const std::string& value);

    // False with error set to "script:LINE: reason" on the first bad line.
    bool parse(const std::string& text);
    bool load(const std::string& path);

    const std::vector<Command>& commands() const { return mCommands; }
    const std::string& error() const { return mError; }

private:
    bool fail_internal(int line, const std::string& reason);
    bool parsePush_internal(int line, const std::vector<std::string>& parts, Command& command);

    std::vector<Command> mCommands;
    std::string mError;
};

}  // namespace Tovik
