#pragma once

// screenframe's boot mode: the game's start as the shell will run it, from a
// user folder, with a stand-in for the shell's side of the database handshake.
//
//   screenframe --boot --user DIR [--age N] [--frames n] --out menu.png

#include <string>

namespace ScreenFrameBoot {

struct BootOptions {
    bool boot = false;
    std::string user;  // --user DIR
    int age = -1;      // --age N: stored in the user's copy before the start
};

// Takes "--boot" (a flag without a value) out of argv, so that the rest still
// comes in key-value pairs; true when it was there.
bool takeBootFlag(int& argc, char** argv);
// True when key is one of the boot's options; ok turns false when its value does not parse.
bool readBootOption(const char* key, const char* value, BootOptions& options, bool& ok);
// Pushes the title menu with "FirstLoad" and runs the frames, printing each
// frame's stack; the caller's printer shows the messages. Non-zero on failure.
int runBoot(const BootOptions& options, int frames, int* printerFrame);

}  // namespace ScreenFrameBoot
