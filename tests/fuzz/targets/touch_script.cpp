// Touch scripts, as the touch-script tool reads them from a file; scripts it
// accepts are played against their probe widgets when they are short.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "touchscript/TouchScript.h"
#include "touchscript/TouchScriptPlayer.h"

#include <string>

using TouchScriptTool::TouchScript;

TOVIK_FUZZ_TARGET(touch_script) {
    Fuzz::setUpContent();
    const std::string text(reinterpret_cast<const char*>(data), size);
    TouchScript script;
    std::string error;
    if (!TouchScript::parse(text, script, error)) return 0;
    // Long but valid scripts only repeat frames; playing them would spend the
    // fuzzer's time without reaching new code.
    if (script.steps.size() > 256) return 0;
    long frames = 0;
    for (const auto& step : script.steps) frames += step.count;
    if (frames > 2048) return 0;
    TouchScriptTool::TouchScriptPlayer player(script);
    player.play();
    return 0;
}
