#pragma once

// Writers of small image files for texture tests, so no binary fixtures are
// needed: PNG (stored deflate blocks), baseline JPEG (one flat colour per 8x8
// block), lossless WebP (libwebp's encoder), and the engine's raw and PVR
// layouts.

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

// alpha false writes an RGB file (colour type 2).
inline Bytes png(const Image& image, bool alpha = true) {
    Bytes raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < image.width; ++x) {
            const RGBA& p = image.at(x, y);
            raw.insert(raw.end(), {p.r, p.g, p.b});
            if (alpha) raw.push_back(p.a);
        }
    }
    Bytes zlib = {0x78, 0x01};
    for (size_t pos = 0; pos < raw.size() || pos == 0; pos += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        zlib.push_back(pos + n >= raw.size() ? 1 : 0);
        put16le(zlib, uint32_t(n));
        put16le(zlib, uint32_t(~n & 0xFFFF));
        zlib.insert(zlib.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
        if (raw.empty()) break;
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
