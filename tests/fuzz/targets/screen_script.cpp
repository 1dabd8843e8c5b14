// Frame scripts of the screen stack, as the screen replay tool reads them from
// a file; scripts it accepts are played against the stack when they are short.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "screenreplay/ReplayScript.h"
#include "screenreplay/ScreenReplayer.h"

#include <string>

TOVIK_FUZZ_TARGET(screen_script) {
    Fuzz::setUpContent();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScreenReplay::Script script;
    std::string error;
    if (!ScreenReplay::parseScript(text, script, error) || script.frames.size() > 64) return 0;
    ScreenReplay::ScreenReplayer().run(script);
    return 0;
}
