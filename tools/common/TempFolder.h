#pragma once

// A tool's scratch folder: made by mkdtemp under $TMPDIR (or /tmp when it is
// unset or no folder), so its name cannot be guessed and it is the caller's
// alone (mode 0700). A name built from the process id can be made in
// advance by another user of the machine, as a file or a link the tool would
// then write through; a fixed "/tmp" ignores where the user keeps scratch files.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace ToolTemp {

// A fresh folder named stem-XXXXXX; "" when none could be made.
inline std::string makeFolder(const std::string& stem) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    const std::string pattern = (base / (stem + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

// A folder made as above, removed with everything in it when this goes,
// unless kept.
class Folder {
public:
    explicit Folder(const std::string& stem) : mPath(makeFolder(stem)) {}
    ~Folder() {
        std::error_code ignored;
        if (!mPath.empty() && !mKept) std::filesystem::remove_all(mPath, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // "" when the folder could not be made.
    const std::string& path() const { return mPath; }
    void keep() { mKept = true; }

private:
    std::string mPath;
    bool mKept = false;
};

}  // namespace ToolTemp
