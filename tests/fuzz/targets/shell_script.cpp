// The shell's play scripts (tovik --script), read as the program reads them.

#include "FuzzTarget.h"

#include "System/ShellScript.h"

#include <string>

TOVIK_FUZZ_TARGET(shell_script) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tovik::ShellScript script;
    script.parse(text);
    return 0;
}
