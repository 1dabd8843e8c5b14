/*
 * Writes raw pixels as a PNG, to a file or into a byte vector, through libpng's simplified write
 * API. Both ways first pass _checked, then build a png_image and a stride from the picture.
 * Failures are logged and reported as false.
 */
#include "Graphics/Textures/PngWriter.h"

#include "Utilities/Logger.h"

#include <png.h>

#include <cstdio>
#include <limits>

namespace Quendal {

namespace {

const char* const kPngWriterTag = "Quendal";

// RGBA doubles as the fallback; layouts outside the enum are turned away by _checked before this
// runs.
png_uint_32 formatOf(PngWriter::Layout layout) {
    switch (layout) {
        case PngWriter::PWL_GREY: return PNG_FORMAT_GRAY;
        case PngWriter::PWL_GREY_ALPHA: return PNG_FORMAT_GA;
        case PngWriter::PWL_RGB: return PNG_FORMAT_RGB;
        case PngWriter::PWL_RGBA: break;
    }
    return PNG_FORMAT_RGBA;
}

// The bytes are written as given; libpng marks them as sRGB with a one-byte
// chunk after the header, which is what every picture we make is.
png_image describe(const PngWriter::Picture& picture) {
    // Must start zeroed: libpng expects a null opaque pointer and reads the flags.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = formatOf(picture.layout);
    return image;
}

// The layout's numeric value serves as the samples per pixel, and rows are taken as tightly
// packed. A negative stride tells libpng that the last row comes first in memory; the pixel
// pointer still names the start of the buffer.
png_int_32 strideOf(const PngWriter::Picture& picture) {
    const png_int_32 stride = png_int_32(picture.width) * png_int_32(picture.layout);
    return picture.bottomUp ? -stride : stride;
}

}  // namespace

// The range test relies on the enum running from PWL_GREY to PWL_RGBA without gaps. Limiting the
// width to a quarter of the 32-bit maximum keeps strideOf from overflowing even with four samples
// per pixel.
bool PngWriter::_checked(const Picture& picture, const char* where) {
    const bool layoutKnown = picture.layout >= PWL_GREY && picture.layout <= PWL_RGBA;
    // libpng's stride is a 32-bit count of samples.
    const bool sizeOk = picture.width > 0 && picture.height > 0 &&
                        picture.width <= std::numeric_limits<png_int_32>::max() / 4;
    if (picture.pixels != nullptr && layoutKnown && sizeOk) return true;
    Logger::printf(kPngWriterTag, Logger::SEV_ERROR, "PngWriter: cannot write %s: a %dx%d picture of layout %d%s\n",
                   where, picture.width, picture.height, int(picture.layout),
                   picture.pixels == nullptr ? " without pixels" : "");
    return false;
}

bool PngWriter::writeFile(const std::string& path, const Picture& picture) {
    if (!_checked(picture, path.c_str())) return false;
    png_image image = describe(picture);
    if (png_image_write_to_file(&image, path.c_str(), 0, picture.pixels, strideOf(picture), nullptr) != 0) {
        return true;
    }
    Logger::printf(kPngWriterTag, Logger::SEV_ERROR, "PngWriter: cannot write %s: %s\n", path.c_str(), image.message);
    // Avoids leaving a partial picture behind. A file that stood at this path before goes too,
    // whereas a picture refused by _checked leaves it untouched.
    std::remove(path.c_str());
    return false;
}

// Whatever out held is dropped first, and it is empty again whenever the result is false.
bool PngWriter::writeMemory(const Picture& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!_checked(picture, "to memory")) return false;
    png_image image = describe(picture);
    // The first call measures, the second writes into a buffer of that size.
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels, strideOf(picture), nullptr) != 0) {
        out.resize(size);
        if (png_image_write_to_memory(&image, out.data(), &size, 0, picture.pixels, strideOf(picture), nullptr) != 0) {
            // The second call stores the byte count it really wrote in size, so the vector is cut
            // to match.
            out.resize(size);
            return true;
        }
    }
    Logger::printf(kPngWriterTag, Logger::SEV_ERROR, "PngWriter: cannot write to memory: %s\n", image.message);
    out.clear();
    return false;
}

// Layout and row order stay at Picture's defaults, which therefore have to describe RGBA data.
bool PngWriter::writeRGBA(const std::string& path, const uint8_t* rgba, int width, int height) {
    Picture picture;
    picture.pixels = rgba;
    picture.width = width;
    picture.height = height;
    return writeFile(path, picture);
}

}  // namespace Quendal
