// levelpaint: paints a PNG from a text picture, so that level terrain images
// and other small images stay readable and can be changed by hand.
//
//   levelpaint <picture.txt> <out.png> [<picture.txt> <out.png> ...]
//
// A picture file has, one per line:
//   # ...                          a comment (blank lines are skipped too)
//   include <file>                 reads another picture file's lines here
//                                  (relative to this file), e.g. a palette
//   colour <char> <r> <g> <b> [a]  what a character paints (alpha 255 when left out)
//   picture                        every following line is one row of pixels,
//                                  one character per pixel, top row first
// Every row must be as long as the first, and every character in it must
// have a colour.
//
// The level images of content/Tovik/Levels/ and the world's dot textures are
// painted from the files in tools/levelpaint/sources/:
//   levelpaint sources/sandbox.txt ../../content/Tovik/Levels/sandbox.png ...

#include "common/ImageFiles.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    std::map<char, uint32_t> colours;  // RGBA, R in the lowest byte
    std::vector<std::string> rows;
};

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readPicture(const std::string& path, Picture& picture, bool& inPicture, int depth) {
    if (depth > 8) {
        std::fprintf(stderr, "%s: includes nest too deep\n", path.c_str());
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", path.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inPicture) {
            if (!line.empty()) picture.rows.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "picture") {
            inPicture = true;
        } else if (word == "include") {
            std::string file;
            words >> file;
            if (!readPicture(directoryOf(path) + file, picture, inPicture, depth + 1)) return false;
        } else if (word == "colour" && line.size() > 7) {
            const char key = line[7];
            std::istringstream values(line.substr(8));
            int r = -1, g = -1, b = -1, a = 255;
            values >> r >> g >> b;
            if (!(values >> a)) a = 255;
            if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255 || a < 0 || a > 255) {
                std::fprintf(stderr, "%s:%d: colour needs r g b [a] from 0 to 255\n", path.c_str(), number);
                return false;
            }
            picture.colours[key] = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
        } else {
            std::fprintf(stderr, "%s:%d: cannot read '%s'\n", path.c_str(), number, line.c_str());
            return false;
        }
    }
    return true;
}

bool toPixels(const std::string& path, const Picture& picture, std::vector<uint32_t>& pixels) {
    if (picture.rows.empty() || picture.rows[0].empty()) {
        std::fprintf(stderr, "%s: no picture\n", path.c_str());
        return false;
    }
    const size_t width = picture.rows[0].size();
    for (size_t y = 0; y < picture.rows.size(); ++y) {
        const std::string& row = picture.rows[y];
        if (row.size() != width) {
            std::fprintf(stderr, "%s: picture row %zu is %zu wide, not %zu\n", path.c_str(), y, row.size(), width);
            return false;
        }
        for (size_t x = 0; x < width; ++x) {
            auto it = picture.colours.find(row[x]);
            if (it == picture.colours.end()) {
                std::fprintf(stderr, "%s: picture row %zu column %zu: '%c' has no colour\n", path.c_str(), y, x,
                             row[x]);
                return false;
            }
            pixels.push_back(it->second);
        }
    }
    return true;
}

// The pixels are 0xAABBGGRR words: their bytes from the lowest up are RGBA.
bool writePng(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    for (uint32_t p : pixels) {
        for (int shift = 0; shift < 32; shift += 8) rgba.push_back(uint8_t(p >> shift));
    }
    if (!ToolImages::writePng(path, rgba.data(), int(width), int(height))) {
        std::fprintf(stderr, "%s: cannot write\n", path.c_str());
        return false;
    }
    return true;
}

bool paint(const std::string& source, const std::string& target) {
    Picture picture;
    bool inPicture = false;
    std::vector<uint32_t> pixels;
    if (!readPicture(source, picture, inPicture, 0) || !toPixels(source, picture, pixels)) return false;
    const uint32_t width = uint32_t(picture.rows[0].size());
    const uint32_t height = uint32_t(picture.rows.size());
    if (!writePng(target, pixels, width, height)) return false;
    std::printf("%s -> %s (%u x %u)\n", source.c_str(), target.c_str(), width, height);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (argc - 1) % 2 != 0) {
        std::fprintf(stderr, "usage: levelpaint <picture.txt> <out.png> [<picture.txt> <out.png> ...]\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!paint(argv[i], argv[i + 1])) return 1;
    }
    return 0;
}
