#pragma once

#include <cstdint>
#include <string>

namespace Tovik {

// The player's pictures folder and the files saved in it.
namespace PictureFiles {

// The pictures folder: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of
// the desktop's user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), else
// ~/Pictures. Empty when none of them names an absolute folder.
std::string picturesFolder();

// The XDG_PICTURES_DIR of a user-dirs.dirs text: a quoted "$HOME/..." or
// absolute path, "$HOME" replaced by home; empty when the text names none.
std::string picturesDirFromUserDirs(const std::string& text, const std::string& home);

// How a finished file is given its name: link(2) in production; a test
// hands a stand-in to play a file system without links.
typedef int (*LinkFunction)(const char* existing, const char* name);

// Writes the RGBA pixels as a PNG under the first free "picture-N.png" of
// folder. The PNG is written under a temporary name first and then linked
// to its name: link() refuses a name that exists, so two saves never share
// one, and a reader never sees half a file. Where the file system has no
// hard links (FAT answers EPERM), the temporary file is copied to a name
// created exclusively instead. False, logged, when nothing could be saved;
// no temporary file is left either way.
bool writeUniquePng(const std::string& folder, const uint8_t* rgba, int width, int height, std::string* saved,
                    LinkFunction link = nullptr);

}  // namespace PictureFiles

}  // namespace Tovik
