#pragma once

// Writers of image files for texture tests and benchmarks, so no binary
// fixtures are needed: PNG through the engine's writer, PNG laid out by hand
// for the tests that break a given byte or need a deflate stream libpng never
// writes (stored or fixed-Huffman blocks), baseline JPEG (one flat colour per
// 8x8 block), lossless WebP (libwebp's encoder), and the engine's raw and PVR
// layouts.

#include "Graphics/Textures/PngWriter.h"

#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace TestImages {

typedef std::vector<uint8_t> Bytes;

struct RGBA {
    uint8_t r, g, b, a;
};

// width x height pixels, row by row from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<RGBA> pixels;

    Image(int w, int h, RGBA fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    RGBA& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    const RGBA& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

inline void put32be(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

inline void put16le(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void put32le(Bytes& out, uint32_t v) {
    put16le(out, v & 0xFFFF);
    put16le(out, v >> 16);
}

inline uint32_t crc32(const uint8_t* data, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline void pngChunk(Bytes& out, const char* type, const Bytes& data) {
    put32be(out, uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32be(out, crc32(body.data(), body.size()));
}

// Deflate bit packing: values LSB first, Huffman codes from their top bit.
struct BitWriter {
    Bytes& out;
    uint32_t buffer = 0;
    int count = 0;

    explicit BitWriter(Bytes& o) : out(o) {}
    void bits(uint32_t value, int n) {
        for (int i = 0; i < n; ++i) bit((value >> i) & 1);
    }
    void code(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) bit((value >> i) & 1);
    }
    void bit(uint32_t b) {
        buffer |= b << count;
        if (++count == 8) flush();
    }
    void flush() {
        if (count == 0) return;
        out.push_back(uint8_t(buffer));
        buffer = 0;
        count = 0;
    }
};

// One fixed-Huffman block: literals, and runs that repeat the previous pixel
// (distance = bytes per pixel), as a real encoder finds them in flat areas.
inline void deflateFixed(const Bytes& raw, int distance, Bytes& out) {
    static const int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    BitWriter w(out);
    w.bits(1, 1);  // final block
    w.bits(1, 2);  // fixed Huffman codes
    auto symbol = [&w](int s) {
        if (s < 144) w.code(0x30 + s, 8);
        else if (s < 256) w.code(0x190 + s - 144, 9);
        else if (s < 280) w.code(s - 256, 7);
        else w.code(0xC0 + s - 280, 8);
    };
    size_t i = 0;
    while (i < raw.size()) {
        size_t run = 0;
        if (i >= size_t(distance)) {
            while (run < 258 && i + run < raw.size() && raw[i + run] == raw[i + run - distance]) ++run;
        }
        if (run < 3) {
            symbol(raw[i++]);
            continue;
        }
        int k = 28;
        while (kBase[k] > int(run)) --k;
        symbol(257 + k);
        w.bits(uint32_t(int(run) - kBase[k]), kExtra[k]);
        w.code(uint32_t(distance <= 4 ? distance - 1 : 0), 5);  // distance codes 0-3 are 1-4
        i += run;
    }
    symbol(256);
    w.flush();
}

// A PNG as the game's own tools write one. alpha false writes an RGB file.
inline Bytes png(const Image& image, bool alpha = true) {
    Bytes samples;
    for (const RGBA& p : image.pixels) {
        samples.insert(samples.end(), {p.r, p.g, p.b});
        if (alpha) samples.push_back(p.a);
    }
    Quendal::PngWriter::Picture picture;
    picture.pixels = samples.data();
    picture.width = image.width;
    picture.height = image.height;
    picture.layout = alpha ? Quendal::PngWriter::PWL_RGBA : Quendal::PngWriter::PWL_RGB;
    Bytes out;
    Quendal::PngWriter::writeMemory(picture, out);
    return out;
}

// A PNG laid out by hand: the signature, the header chunk (its checksum at
// byte 29), one IDAT chunk from byte 33, the end chunk; tests break bytes at
// those places. alpha false writes an RGB file (colour type 2). compressed
// uses the "Sub" row filter and fixed-Huffman deflate; otherwise rows are
// stored unfiltered and uncompressed.
inline Bytes craftedPng(const Image& image, bool alpha = true, bool compressed = false) {
    const int bpp = alpha ? 4 : 3;
    Bytes raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(compressed ? 1 : 0);
        const size_t rowStart = raw.size();
        for (int x = 0; x < image.width; ++x) {
            const RGBA& p = image.at(x, y);
            raw.insert(raw.end(), {p.r, p.g, p.b});
            if (alpha) raw.push_back(p.a);
        }
        if (!compressed) continue;
        for (size_t i = raw.size() - 1; i >= rowStart + size_t(bpp); --i) raw[i] = uint8_t(raw[i] - raw[i - bpp]);
    }
    Bytes zlib = {0x78, 0x01};
    if (compressed) {
        deflateFixed(raw, bpp, zlib);
    } else {
        for (size_t pos = 0; pos < raw.size() || pos == 0; pos += 65535) {
            const size_t n = std::min<size_t>(65535, raw.size() - pos);
            zlib.push_back(pos + n >= raw.size() ? 1 : 0);
            put16le(zlib, uint32_t(n));
            put16le(zlib, uint32_t(~n & 0xFFFF));
            zlib.insert(zlib.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
            if (raw.empty()) break;
        }
    }
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32be(zlib, (b << 16) | a);

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32be(ihdr, uint32_t(image.width));
    put32be(ihdr, uint32_t(image.height));
    ihdr.insert(ihdr.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    pngChunk(out, "IHDR", ihdr);
    pngChunk(out, "IDAT", zlib);
    pngChunk(out, "IEND", Bytes());
    return out;
}

// Baseline JPEG whose 8x8 blocks each hold one flat colour (only DC terms
// are coded, with a quantiser of 1), taken from the block's top-left pixel.
// Decoders reproduce each block's colour to within YCbCr rounding.
inline Bytes jpeg(const Image& image) {
    Bytes out = {0xFF, 0xD8};
    auto segment = [&out](uint8_t marker, const Bytes& body) {
        out.insert(out.end(), {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
        out.insert(out.end(), body.begin(), body.end());
    };
    Bytes dqt(65, 1);
    dqt[0] = 0;
    segment(0xDB, dqt);
    segment(0xC0, {8, uint8_t(image.height >> 8), uint8_t(image.height), uint8_t(image.width >> 8),
                   uint8_t(image.width), 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    // The standard luminance DC table, and an AC table holding only end-of-block.
    const uint8_t dcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    Bytes dht = {0x00};
    dht.insert(dht.end(), dcBits, dcBits + 16);
    for (uint8_t v = 0; v < 12; ++v) dht.push_back(v);
    dht.push_back(0x10);
    dht.push_back(1);
    dht.insert(dht.end(), 15, 0);
    dht.push_back(0x00);
    segment(0xC4, dht);
    segment(0xDA, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0});

    // Codes of the DC table: lengths 2 (category 0), 3 (1..5), then 4..9.
    uint16_t dcCode[12];
    uint8_t dcLength[12];
    {
        uint16_t code = 0;
        int k = 0;
        for (int len = 1; len <= 16; ++len) {
            for (int i = 0; i < dcBits[len - 1]; ++i, ++k, ++code) {
                dcCode[k] = code;
                dcLength[k] = uint8_t(len);
            }
            code <<= 1;
        }
    }
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    auto putBits = [&](uint32_t bits, int n) {
        for (int i = n - 1; i >= 0; --i) {
            bitBuffer = (bitBuffer << 1) | ((bits >> i) & 1);
            if (++bitCount == 8) {
                out.push_back(uint8_t(bitBuffer));
                if (uint8_t(bitBuffer) == 0xFF) out.push_back(0);
                bitBuffer = 0;
                bitCount = 0;
            }
        }
    };
    int previous[3] = {0, 0, 0};
    for (int by = 0; by < (image.height + 7) / 8; ++by) {
        for (int bx = 0; bx < (image.width + 7) / 8; ++bx) {
            const RGBA& p = image.at(bx * 8, by * 8);
            const float ycc[3] = {0.299f * p.r + 0.587f * p.g + 0.114f * p.b,
                                  -0.168736f * p.r - 0.331264f * p.g + 0.5f * p.b + 128.0f,
                                  0.5f * p.r - 0.418688f * p.g - 0.081312f * p.b + 128.0f};
            for (int c = 0; c < 3; ++c) {
                const int dc = int(std::lround((ycc[c] - 128.0f) * 8.0f));
                const int diff = dc - previous[c];
                previous[c] = dc;
                int magnitude = diff < 0 ? -diff : diff, category = 0;
                while (magnitude > 0) {
                    ++category;
                    magnitude >>= 1;
                }
                putBits(dcCode[category], dcLength[category]);
                if (category > 0) putBits(uint32_t(diff > 0 ? diff : diff + (1 << category) - 1), category);
                putBits(0, 1);  // end of block
            }
        }
    }
    if (bitCount > 0) putBits(0x7F, 8 - bitCount);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

inline Bytes webpLossless(const Image& image) {
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.width,
                                               image.height, image.width * 4, &encoded);
    Bytes out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

// Header of the engine's raw format followed by the given pixel bytes.
inline Bytes qndt(uint8_t version, uint8_t colorspace, uint16_t width, uint16_t height, const Bytes& pixels,
                  const char* magic = "QNDT") {
    Bytes out(magic, magic + 4);
    out.push_back(version);
    out.push_back(colorspace);
    put16le(out, width);
    put16le(out, height);
    out.insert(out.end(), 6, 0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// PVR v2 header (pixel type 24 or 25) followed by dataBytes zero bytes.
inline Bytes pvr(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t alphaMask, size_t dataBytes,
                 uint32_t dataLength = 1, const char* tag = "PVR!") {
    Bytes out;
    put32le(out, 52);
    put32le(out, height);
    put32le(out, width);
    put32le(out, 0);
    put32le(out, pixelType);
    put32le(out, dataLength);
    put32le(out, pixelType == 24 ? 2 : 4);
    for (int i = 0; i < 3; ++i) put32le(out, 0);
    put32le(out, alphaMask);
    out.insert(out.end(), tag, tag + 4);
    put32le(out, 1);
    out.insert(out.end(), dataBytes, 0);
    return out;
}

inline bool writeFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace TestImages
