/*
 * Turns file bytes and decoded pixels into what glTexImage2D and its compressed counterpart take.
 * loadPVR and loadQNDT check a header and return a pointer into the caller's data, while
 * decodeWebP allocates RGBA pixels. processImageBufferAndMakePOT then pads such pixels to
 * power-of-two sides, premultiplies them if asked and packs them to 16 bits where the colour space
 * needs it. uploadTextureImage sends the result to the bound texture. Blocks allocated here come
 * from malloc or calloc and go back through releaseImagePixels.
 */
#include "Graphics/Textures/TextureFormats.h"

#include "Utilities/Logger.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Quendal {

namespace {

const char* const kTextureFormatsTag = "Quendal";

const unsigned kPVRHeaderSize = 52;
const unsigned kPVRType2bpp = 24;
const unsigned kPVRType4bpp = 25;
const unsigned kQNDTHeaderSize = 16;

// Reads little-endian bytes one at a time, so neither the alignment of the pointer nor the byte
// order of the machine matters: 34 12 00 00 gives 0x1234.
uint32_t readU32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t readU16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// The numbers the processing loop needs for every pixel, worked out once.
struct PixelRule {
    bool premultiply;
    bool outlineTest;
    float alphaClip;
    // The sum of the squared channels, without a square root; premultiplyPixel measures pixels the
    // same way.
    int outlineBrightness;
    // In the same squared units: a greyTolerance of 10 gives 3 * 10 * 10 = 300.
    int tolerance;
};

PixelRule makeRule(const TextureBuffer& buffer, ProcessImageAlpha alpha, float alphaClip, Color outline,
                   float greyTolerance) {
    PixelRule rule;
    // Pixels marked as premultiplied are not multiplied again. The outline test runs inside
    // premultiplyPixel, so without premultiplying the alpha clip has no effect either.
    rule.premultiply = alpha == PIA_PREMULTIPLY && buffer.alphaState != PIA_PREMULTIPLY;
    rule.alphaClip = alphaClip;
    rule.outlineTest = alphaClip > 0.0f;
    rule.outlineBrightness = outline.r * outline.r + outline.g * outline.g + outline.b * outline.b;
    rule.tolerance = static_cast<int>(3.0f * greyTolerance * greyTolerance);
    return rule;
}

// Premultiplies one RGBA pixel in place. Faint pixels (alpha below the clip)
// survive only when they are close in brightness to the outline colour, so the
// soft fringe of an outlined image keeps its outline and loses the rest.
inline void premultiplyPixel(unsigned char* px, const PixelRule& rule) {
    float f = px[3] * (1.0f / 255.0f);
    if (rule.outlineTest && f < rule.alphaClip) {
        int d = px[0] * px[0] + px[1] * px[1] + px[2] * px[2] - rule.outlineBrightness;
        // With a black outline and tolerance 300, a faint pixel (10, 10, 10) has d = 300 and
        // stays, while (11, 10, 10) has 321 and is cleared.
        if (std::abs(d) > rule.tolerance) {
            px[0] = px[1] = px[2] = px[3] = 0;
            return;
        }
    }
    // Fractions are cut off, not rounded: red 200 at alpha 128 is about 100.4 and becomes 100.
    // Alpha itself stays unchanged.
    px[0] = static_cast<unsigned char>(static_cast<int>(px[0] * f));
    px[1] = static_cast<unsigned char>(static_cast<int>(px[1] * f));
    px[2] = static_cast<unsigned char>(static_cast<int>(px[2] * f));
}

// Keeps the top bits of each channel, red highest, in the layout of the matching GL type. In
// R4G4B4A4 the bytes 12 34 56 78 (hex) become 0x1357; in R5G6B5 the colour (255, 128, 0) becomes
// 0xFC00. The single alpha bit is set from 129 upwards.
inline uint16_t packPixel(const unsigned char* px, TextureInMemoryColorspace colorspace) {
    unsigned r = px[0], g = px[1], b = px[2], a = px[3];
    switch (colorspace) {
        case TIMC_R5G6B5:
            return uint16_t(((r << 8) & 0xF800) | ((g << 3) & 0x07E0) | ((b & 0xF8) >> 3));
        case TIMC_R5G5B5A1:
            return uint16_t(((r << 8) & 0xF800) | ((g << 3) & 0x07C0) | ((b >> 2) & 0x003E) | (a > 128 ? 1 : 0));
        default:
            return uint16_t(((r << 8) & 0xF000) | ((g << 4) & 0x0F00) | (b & 0x00F0) | ((a & 0xF0) >> 4));
    }
}

// Works in place and returns buffer.pixels when the sides are already powers of two, so the
// caller's pixels may change. Otherwise the source stays as it was and a new block is returned.
unsigned char* processRGBA(TextureBuffer& buffer, const PixelRule& rule, unsigned pw, unsigned ph) {
    const size_t w = size_t(buffer.width), h = size_t(buffer.height);
    unsigned char* out = buffer.pixels;
    if (w != pw || h != ph) {
        // Zeroed memory makes the padding to the right and below transparent black.
        out = static_cast<unsigned char*>(std::calloc(size_t(pw) * ph, 4));
        if (out == nullptr) return nullptr;
        for (size_t y = 0; y < h; ++y) std::memcpy(out + y * pw * 4, buffer.pixels + y * w * 4, w * 4);
    }
    if (!rule.premultiply) return out;
    for (size_t y = 0; y < h; ++y) {
        unsigned char* px = out + y * pw * 4;
        for (size_t x = 0; x < w; ++x, px += 4) {
            // Opaque pixels are skipped, since multiplying by 1 would change nothing.
            if (px[3] != 255) premultiplyPixel(px, rule);
        }
    }
    return out;
}

// The result is always a new block, as two bytes per pixel cannot share the source's layout.
unsigned char* processPacked(TextureBuffer& buffer, const PixelRule& rule, unsigned pw, unsigned ph,
                             TextureInMemoryColorspace colorspace) {
    const size_t w = size_t(buffer.width), h = size_t(buffer.height);
    uint16_t* out = static_cast<uint16_t*>(std::calloc(size_t(pw) * ph, 2));
    if (out == nullptr) return nullptr;
    for (size_t y = 0; y < h; ++y) {
        const unsigned char* src = buffer.pixels + y * w * 4;
        uint16_t* dst = out + y * pw;
        for (size_t x = 0; x < w; ++x, src += 4) {
            // Premultiplying a local copy leaves the source pixels untouched.
            unsigned char px[4] = {src[0], src[1], src[2], src[3]};
            if (rule.premultiply && px[3] < 255) premultiplyPixel(px, rule);
            dst[x] = packPixel(px, colorspace);
        }
    }
    return reinterpret_cast<unsigned char*>(out);
}

}  // namespace

// Copies the highest set bit into each lower one, then adds 1: 100 becomes 99, 127, 128.
// Subtracting first keeps exact powers, so 64 stays 64. Both 0 and values above 2^31 wrap round to
// 0.
unsigned nextPowerOfTwo(unsigned n) {
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

bool isPowerOfTwo(unsigned n) {
    return n != 0 && (n & (n - 1)) == 0;
}

int textureInMemoryColorspaceBytesPerPixel(TextureInMemoryColorspace colorspace) {
    switch (colorspace) {
        case TIMC_R5G6B5:
        case TIMC_R5G5B5A1:
        case TIMC_R4G4B4A4: return 2;
        default: return 4;
    }
}

// One value serves as internal and external format, because OpenGL ES 1 requires the two to match.
// Unknown colour spaces are treated as R8G8B8A8.
void textureInMemoryColorspaceGLFormat(TextureInMemoryColorspace colorspace, unsigned& glFormat, unsigned& glType) {
    switch (colorspace) {
        case TIMC_R5G6B5:
            glFormat = GL_RGB;
            glType = GL_UNSIGNED_SHORT_5_6_5;
            break;
        case TIMC_R5G5B5A1:
            glFormat = GL_RGBA;
            glType = GL_UNSIGNED_SHORT_5_5_5_1;
            break;
        case TIMC_R4G4B4A4:
            glFormat = GL_RGBA;
            glType = GL_UNSIGNED_SHORT_4_4_4_4;
            break;
        default:
            glFormat = GL_RGBA;
            glType = GL_UNSIGNED_BYTE;
            break;
    }
}

// Names must match exactly, including case. For an unknown name out is left alone, so the caller
// can set a default beforehand.
bool textureInMemoryColorspaceFromName(const std::string& name, TextureInMemoryColorspace& out) {
    struct Entry {
        const char* name;
        TextureInMemoryColorspace colorspace;
    };
    static const Entry kNames[] = {
        {"r5g6b5", TIMC_R5G6B5},     {"rgb565", TIMC_R5G6B5},     {"r5g5b5a1", TIMC_R5G5B5A1},
        {"rgba5551", TIMC_R5G5B5A1}, {"r4g4b4a4", TIMC_R4G4B4A4}, {"rgba4444", TIMC_R4G4B4A4},
    };
    for (const Entry& entry : kNames) {
        if (name == entry.name) {
            out = entry.colorspace;
            return true;
        }
    }
    return false;
}

// Returns a pointer into data, so the file buffer must outlive it and the result must not be
// freed. On failure it returns null and leaves the outputs unwritten.
unsigned char* loadPVR(unsigned char* data, unsigned size, int& width, int& height, unsigned& glFormat,
                       unsigned& dataSize) {
    // The size test comes before the magic is compared, so the header reads below stay inside the
    // data.
    if (data == nullptr || size < kPVRHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0) return nullptr;
    const uint32_t h = readU32(data + 4), w = readU32(data + 8);
    const uint32_t type = readU32(data + 16) & 0xFF;
    const bool hasAlpha = readU32(data + 40) != 0;
    if (type != kPVRType2bpp && type != kPVRType4bpp) return nullptr;
    // The upload takes power-of-two sides; anything else would read past the data.
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h)) {
        Logger::printf(kTextureFormatsTag, Logger::SEV_WARN, "PVR image %ux%u is not power-of-two sized\n", w, h);
        return nullptr;
    }
    const bool fourBits = type == kPVRType4bpp;
    // A block takes 8 bytes and covers 4x4 pixels at four bits or 8x4 at two, with at least two
    // blocks each way. A 64x64 image at four bits needs 16 * 16 * 8 = 2048 bytes; 8x8 at two bits
    // is raised to 2 * 2 * 8 = 32. The 64-bit product cannot wrap for sides read from 32-bit
    // fields that pass the size test.
    const uint64_t across = std::max<uint64_t>(fourBits ? w / 4 : w / 8, 2);
    const uint64_t down = std::max<uint64_t>(h / 4, 2);
    const uint64_t computed = across * down * 8;
    if (computed > size - kPVRHeaderSize) {
        Logger::printf(kTextureFormatsTag, Logger::SEV_WARN, "PVR data is shorter than a %ux%u image needs\n", w, h);
        return nullptr;
    }
    width = int(w);
    height = int(h);
    if (fourBits) {
        glFormat = hasAlpha ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
    } else {
        glFormat = hasAlpha ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
    }
    dataSize = readU32(data + 20) == 0 ? 0 : unsigned(computed);
    return data + kPVRHeaderSize;
}

// The 16-byte header holds the magic, a byte that must be 1, the colour space, then width and
// height as 16-bit little-endian numbers; pixels follow. The returned pointer lies inside data and
// must not be freed.
unsigned char* loadQNDT(unsigned char* data, unsigned size, int& width, int& height,
                        TextureInMemoryColorspace& colorspace) {
    if (data == nullptr || size < kQNDTHeaderSize || std::memcmp(data, "QNDT", 4) != 0 || data[4] != 1) {
        return nullptr;
    }
    const unsigned space = data[5];
    const unsigned w = readU16(data + 6), h = readU16(data + 8);
    if (space > TIMC_R4G4B4A4) {
        Logger::printf(kTextureFormatsTag, Logger::SEV_WARN, "raw texture has unknown colour space %u\n", space);
        return nullptr;
    }
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h)) {
        Logger::printf(kTextureFormatsTag, Logger::SEV_WARN, "raw texture %ux%u is not power-of-two sized\n", w, h);
        return nullptr;
    }
    const TextureInMemoryColorspace cs = static_cast<TextureInMemoryColorspace>(space);
    // A 256x128 image in a 16-bit format needs 256 * 128 * 2 = 65536 bytes after the header.
    const uint64_t needed = uint64_t(w) * h * textureInMemoryColorspaceBytesPerPixel(cs);
    if (needed > size - kQNDTHeaderSize) {
        Logger::printf(kTextureFormatsTag, Logger::SEV_WARN, "raw texture holds %u pixel bytes, %ux%u needs %llu\n",
                       size - kQNDTHeaderSize, w, h, static_cast<unsigned long long>(needed));
        return nullptr;
    }
    width = int(w);
    height = int(h);
    colorspace = cs;
    return data + kQNDTHeaderSize;
}

// On success the caller owns out.pixels and returns it through releaseImagePixels; on failure out
// is not touched. A scale of 0 or less means full size.
bool decodeWebP(const unsigned char* data, unsigned size, float scale, TextureBuffer& out) {
    WebPDecoderConfig config;
    if (data == nullptr || !WebPInitDecoderConfig(&config)) return false;
    int w = 0, h = 0;
    if (!WebPGetInfo(data, size, &w, &h)) return false;
    if (scale > 0.0f) {
        // Sides are rounded down, so 101 at half scale gives 50. A side of 1 would give 0 and is
        // refused below.
        w = int(scale * float(w));
        h = int(scale * float(h));
        if (w <= 0 || h <= 0) return false;
        config.options.use_scaling = 1;
        config.options.scaled_width = w;
        config.options.scaled_height = h;
    }
    // A header of a few dozen bytes may claim 16383 pixels a side: decoded
    // and padded to power-of-two sides that would ask for a gigabyte.
    if (!imageSizeAcceptable(uint32_t(w), uint32_t(h))) {
        Logger::printf(kTextureFormatsTag, Logger::SEV_ERROR, "WebP image %dx%d is larger than a texture may be\n", w,
                       h);
        return false;
    }
    const size_t bytes = size_t(w) * size_t(h) * 4;
    unsigned char* pixels = static_cast<unsigned char*>(std::malloc(bytes));
    if (pixels == nullptr) return false;
    config.output.colorspace = MODE_RGBA;
    // The decoder writes into our own block, so the pixels can later be released with free.
    // WebPFreeDecBuffer does not release external memory, which is why the failure path frees the
    // block itself.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = w * 4;
    config.output.u.RGBA.size = bytes;
    if (WebPDecode(data, size, &config) != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        std::free(pixels);
        return false;
    }
    WebPFreeDecBuffer(&config.output);
    out.pixels = pixels;
    out.format = 0;
    // MODE_RGBA delivers colours that are not premultiplied, so makeRule may still ask for it.
    out.alphaState = PIA_LEAVE;
    out.width = w;
    out.height = h;
    return true;
}

unsigned char* processImageBufferAndMakePOT(TextureBuffer& buffer, TextureInMemoryColorspace colorspace,
                                            ProcessImageBufferOptions, ProcessImageOptions,
                                            ProcessImageAlpha alpha, float alphaClip, Color outlineColor,
                                            float greyTolerance) {
    if (buffer.pixels == nullptr || buffer.width <= 0 || buffer.height <= 0) return nullptr;
    const unsigned pw = nextPowerOfTwo(unsigned(buffer.width));
    const unsigned ph = nextPowerOfTwo(unsigned(buffer.height));
    const PixelRule rule = makeRule(buffer, alpha, alphaClip, outlineColor, greyTolerance);
    if (textureInMemoryColorspaceBytesPerPixel(colorspace) == 4) return processRGBA(buffer, rule, pw, ph);
    return processPacked(buffer, rule, pw, ph, colorspace);
}

void releaseImagePixels(unsigned char* pixels) {
    std::free(pixels);
}

// Replaces the whole image of the texture bound at the moment, so the caller binds first.
void uploadTextureImage(TextureInMemoryColorspace colorspace, unsigned width, unsigned height, const void* pixels) {
    unsigned format = 0, type = 0;
    textureInMemoryColorspaceGLFormat(colorspace, format, type);
    // GL expects rows to start on four-byte boundaries by default. A 16-bit texture one pixel wide
    // has rows of 2 bytes, which GL would otherwise read as padded. The default of 4 is put back
    // afterwards for other uploads.
    const bool unaligned = (size_t(width) * textureInMemoryColorspaceBytesPerPixel(colorspace)) % 4 != 0;
    if (unaligned) glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(width), GLsizei(height), 0, format, type, pixels);
    if (unaligned) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace Quendal
