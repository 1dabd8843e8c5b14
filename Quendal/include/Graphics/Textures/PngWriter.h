#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quendal {

// The one way the engine, the game's frame dumps, the tools and the tests write
// PNG files: libpng's simplified writer, 8 bits a sample. The bytes depend only
// on the pixels, so writing the same picture twice gives the same file (no
// time or text chunks), which keeps generated content stable in the tree.
//
// Pixels are rows of width x channels bytes with no padding, top row first
// unless bottomUp (as glReadPixels hands them). Every refusal (a zero or
// negative size, a missing buffer, a file that cannot be opened, libpng's own
// error) is logged with its reason and returns false; nothing is half written
// to memory, and a file left behind by a failed write is removed.
class PngWriter {
public:
    enum Layout : int {
        PWL_GREY = 1,
        PWL_GREY_ALPHA = 2,
        PWL_RGB = 3,
        PWL_RGBA = 4,
    };

    struct Picture {
        const uint8_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        Layout layout = PWL_RGBA;
        bool bottomUp = false;
    };

    static bool writeFile(const std::string& path, const Picture& picture);
    static bool writeMemory(const Picture& picture, std::vector<uint8_t>& out);

    // The common case: RGBA rows, top first.
    static bool writeRGBA(const std::string& path, const uint8_t* rgba, int width, int height);

private:
    static bool _checked(const Picture& picture, const char* where);
};

}  // namespace Quendal
