#pragma once

namespace Tovik {

// The program started as a content script's process
// (Quendal::ContentScriptProcess::kArgument first): runs the script under
// the game's content rules and, when it commits, the pack's installed state
// in the same transaction. Answers the exit code; nothing of the game
// (window, sound, services) is started.
int runContentScriptChild(int argc, char** argv);

}  // namespace Tovik
