#pragma once

#include <string>
#include <vector>

namespace Tovik {

// A scripted play of the game: one command a line, words separated by
// blanks, "#" starting a comment. Positions are fractions of the view (0..1),
// times are seconds of the stepped clock.
//
//   wait S                     down X Y / move X Y / up X Y   (finger 1)
//   swipe X1 Y1 X2 Y2 S        until-top ID S
//   resign | background | foreground | activate | memory-warning | quit
//   open-url URL               network 0|1|2
//   tilt X Y Z                 orient 1..4
//   dump PNG                   guided-access on|off
//   notify URI                 (a remote notification carrying URI as its command)
//   alert-answer N             (the next alert is answered with button N, 0..15)
//   key NAME                   a key press: F9, F10, F11, F12 or Escape
//
// The file comes from outside: every number is range-checked and a script
// with any bad line is refused whole, naming the line and the reason.
class ShellScript {
public:
    enum Kind {
        Wait, Down, Move, Up, Swipe, UntilTop, Resign, Background, Foreground, Activate, MemoryWarning, OpenURL,
        Network, Tilt, Orient, Dump, Quit, GuidedAccessSwitch, Notify,
        AlertAnswer, Key
    };
    struct Command {
        Kind kind = Wait;
        int line = 0;
        std::vector<float> numbers;
        std::string text;
    };

    static constexpr float kMaxSeconds = 3600.0f;

    // False with error set to "script:LINE: reason" on the first bad line.
    bool parse(const std::string& text);
    bool load(const std::string& path);

    const std::vector<Command>& commands() const { return mCommands; }
    const std::string& error() const { return mError; }

private:
    bool fail_internal(int line, const std::string& reason);

    std::vector<Command> mCommands;
    std::string mError;
};

}  // namespace Tovik
