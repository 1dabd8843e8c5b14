// rawtexture: writes the engine's raw "QNDT" texture format from a PNG or JPEG.
//
//   rawtexture <in.png> <out.qndtex> [colour space] [--premultiply]
//
// The colour space is one of the settings names (r5g6b5, rgb565, r5g5b5a1,
// rgba5551, r4g4b4a4, rgba4444), R8G8B8A8 when left out. The image is padded
// to power-of-two sides and converted exactly as a texture loaded from the
// PNG would be, so the raw file uploads the same texels without processing.

#include "Graphics/Textures/TextureFormats.h"
#include "Utilities/StringHelper.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

int usage() {
    std::fprintf(stderr, "usage: rawtexture <in.png> <out.qndtex> [colour space] [--premultiply]\n");
    return 2;
}

bool readWhole(const char* path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void put16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// Header, then the pixels: RGBA bytes, or one little-endian 16-bit value per pixel.
std::vector<unsigned char> rawFile(const unsigned char* pixels, unsigned pw, unsigned ph,
                                   TextureInMemoryColorspace colorspace) {
    std::vector<unsigned char> out = {'Q', 'N', 'D', 'T', 1, static_cast<unsigned char>(colorspace)};
    put16(out, pw);
    put16(out, ph);
    out.insert(out.end(), 6, 0);
    const size_t count = size_t(pw) * ph;
    if (textureInMemoryColorspaceBytesPerPixel(colorspace) == 4) {
        out.insert(out.end(), pixels, pixels + count * 4);
        return out;
    }
    const uint16_t* packed = reinterpret_cast<const uint16_t*>(pixels);
    for (size_t i = 0; i < count; ++i) put16(out, packed[i]);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    TextureInMemoryColorspace colorspace = TIMC_R8G8B8A8;
    ProcessImageAlpha alpha = PIA_LEAVE;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--premultiply") == 0) {
            alpha = PIA_PREMULTIPLY;
        } else if (!textureInMemoryColorspaceFromName(StringHelper::toLower(argv[i]), colorspace)) {
            std::fprintf(stderr, "rawtexture: unknown colour space '%s'\n", argv[i]);
            return usage();
        }
    }

    std::vector<unsigned char> file;
    if (!readWhole(argv[1], file)) {
        std::fprintf(stderr, "rawtexture: cannot read %s\n", argv[1]);
        return 1;
    }
    TextureBuffer image;
    if (!decodeImage(file.data(), unsigned(file.size()), image)) {
        std::fprintf(stderr, "rawtexture: %s: %s\n", argv[1], lastImageDecodeError());
        return 1;
    }
    const unsigned pw = nextPowerOfTwo(unsigned(image.width)), ph = nextPowerOfTwo(unsigned(image.height));
    if (pw > 0xFFFF || ph > 0xFFFF) {
        std::fprintf(stderr, "rawtexture: %ux%u is too large for the raw format\n", pw, ph);
        releaseImagePixels(image.pixels);
        return 1;
    }
    unsigned char* pixels =
        processImageBufferAndMakePOT(image, colorspace, PIBO_NONE, PIO_NONE, alpha, 0.0f, Color(0, 0, 0, 255), 0.0f);
    if (pixels == nullptr) {
        std::fprintf(stderr, "rawtexture: out of memory\n");
        releaseImagePixels(image.pixels);
        return 1;
    }
    const std::vector<unsigned char> out = rawFile(pixels, pw, ph, colorspace);
    if (pixels != image.pixels) releaseImagePixels(pixels);
    releaseImagePixels(image.pixels);

    std::ofstream dst(argv[2], std::ios::binary);
    dst.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    dst.close();
    if (!dst) {
        std::fprintf(stderr, "rawtexture: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %dx%d -> %ux%u colour space %d, %zu bytes\n", argv[2], image.width, image.height, pw, ph,
                int(colorspace), out.size());
    return 0;
}
