#pragma once

// PNG files read and written with libpng's full interface, so tests check the
// engine's decoder and the content on disk against the reference library:
// every bit depth and colour type the format has, interlaced or not, which the
// engine's own writer (8-bit grey, grey and alpha, RGB, RGBA) never makes.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace TestSupport {

// A PNG file as libpng writes it. samples holds width x height pixels, rows
// top first, each pixel `channels` samples of the colour type (1 grey, 2 grey
// and alpha, 3 RGB, 4 RGBA; 1 palette index for a palette image), each sample
// one value of bitDepth bits (16-bit values are written as two bytes).
struct PngPicture {
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;
    std::vector<png_color> palette;  // palette images only
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette image, one per entry given
    bool hasTransparentColour = false;  // tRNS of a grey or RGB image
    png_color_16 transparentColour = {};
};

inline int pngChannels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

namespace detail {

inline void appendBytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void flushNothing(png_structp) {}

// One row packed at the image's bit depth, most significant bits first.
inline std::vector<uint8_t> packRow(const PngPicture& picture, int y) {
    const int channels = pngChannels(picture.colorType);
    const size_t count = size_t(picture.width) * channels;
    const uint16_t* samples = picture.samples.data() + size_t(y) * count;
    std::vector<uint8_t> row;
    if (picture.bitDepth == 16) {
        for (size_t i = 0; i < count; ++i) {
            row.push_back(uint8_t(samples[i] >> 8));
            row.push_back(uint8_t(samples[i]));
        }
        return row;
    }
    row.assign((count * picture.bitDepth + 7) / 8, 0);
    for (size_t i = 0; i < count; ++i) {
        const size_t bit = i * picture.bitDepth;
        row[bit / 8] |= uint8_t(samples[i] << (8 - picture.bitDepth - bit % 8));
    }
    return row;
}

}  // namespace detail

inline std::vector<uint8_t> writePngFile(const PngPicture& picture) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, detail::appendBytes, detail::flushNothing);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty()) png_set_PLTE(png, info, picture.palette.data(), int(picture.palette.size()));
    if (!picture.paletteAlpha.empty()) {
        png_set_tRNS(png, info, picture.paletteAlpha.data(), int(picture.paletteAlpha.size()), nullptr);
    } else if (picture.hasTransparentColour) {
        png_set_tRNS(png, info, nullptr, 0, &picture.transparentColour);
    }
    png_write_info(png, info);
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> pointers;
    for (int y = 0; y < picture.height; ++y) rows.push_back(detail::packRow(picture, y));
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Any PNG file as 8-bit RGBA, through libpng's own conversions; false when
// libpng refuses it.
inline bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    return true;
}

}  // namespace TestSupport
