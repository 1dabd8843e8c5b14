#pragma once

// Writing the images the content tools paint: 8-bit RGBA PNG (rows behind a
// "no filter" byte, deflated by zlib at its best compression) and WebP
// through libwebp. The output depends only on the pixels, so a tool run
// twice writes the same bytes.

#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ToolImages {

inline bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

inline void putBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

inline void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBE32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBE32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// rgba holds width x height pixels, four bytes each, row by row from the top.
inline bool writePng(const std::string& path, const uint8_t* rgba, int width, int height) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
        raw.insert(raw.end(), row, row + size_t(width) * 4);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK) return false;
    packed.resize(packedSize);
    std::vector<uint8_t> header;
    putBE32(header, uint32_t(width));
    putBE32(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});
    return writeFile(path, file.data(), file.size());
}

// Lossy WebP at the given quality unless lossless.
inline bool writeWebp(const std::string& path, const uint8_t* rgba, int width, int height, bool lossless,
                      float quality = 88.0f) {
    uint8_t* out = nullptr;
    const int stride = width * 4;
    const size_t size = lossless ? WebPEncodeLosslessRGBA(rgba, width, height, stride, &out)
                                 : WebPEncodeRGBA(rgba, width, height, stride, quality, &out);
    const bool ok = size > 0 && writeFile(path, out, size);
    WebPFree(out);
    return ok;
}

}  // namespace ToolImages
