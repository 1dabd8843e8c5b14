// The shell's settings file "shell.json", and the launch URIs the shell lets
// through to the push commands.

#include "FuzzTarget.h"

#include "Classes/TovikGameAppDelegate.h"
#include "System/ShellSettings.h"

#include <string>

TOVIK_FUZZ_TARGET(shell_settings) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tovik::ShellSettings settings;
    settings.loadText(text, "fuzz");
    Tovik::TovikGameAppDelegate::isAcceptablePushURI(text);
    return 0;
}
