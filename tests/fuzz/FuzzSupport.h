#pragma once

// What every target needs before it can hand an input to the game's code:
// the content folders the game's own files and the test fixtures are read
// from, a folder of its own where the input is written under a virtual path,
// a current GL context for anything that makes textures, and a quiet log.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Fuzz {

// Once per process: the fuzz folder ("/Fuzz/..."), then the test fixtures,
// then the game's content as base paths of the file manager; logging off
// (a fuzzer would spend its time printing), a fixed random seed.
void setUpContent();

// Makes the headless GL context current (creating the texture manager needs
// one); false when there is none, and the target then does nothing.
bool setUpGL();

// Writes the input as "/Fuzz/<name>" and returns that virtual path. Names
// with their own extension pick the reader the game would use.
std::string putFile(const std::string& name, const uint8_t* data, size_t size);
std::string putFile(const std::string& name, const std::string& text);

// The real path of a virtual "/Fuzz/..." path (for readers that take files
// directly, not through the file manager).
std::string realPath(const std::string& virtualPath);

}  // namespace Fuzz

namespace Fuzz {

// Loads the input as a texture file through the texture manager, as drawing
// code asks for one (the extension picks the decoder), then drops it from the
// cache so the next input is read afresh. Needs setUpGL.
void loadTextureFile(const std::string& name, const uint8_t* data, size_t size);

}  // namespace Fuzz
