#pragma once

// Writing the images the content tools paint: 8-bit RGBA PNG through the
// engine's writer and WebP through libwebp. The output depends only on the
// pixels, so a tool run twice writes the same bytes.

#include "Graphics/Textures/PngWriter.h"

#include <webp/encode.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace ToolImages {

inline bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// rgba holds width x height pixels, four bytes each, row by row from the top.
inline bool writePng(const std::string& path, const uint8_t* rgba, int width, int height) {
    return Quendal::PngWriter::writeRGBA(path, rgba, width, height);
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
