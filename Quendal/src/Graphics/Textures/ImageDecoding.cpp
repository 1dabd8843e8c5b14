// PNG through libpng and JPEG through libjpeg-turbo, into the RGBA bytes the
// texture path processes. Both libraries report a broken file by jumping out
// of the decode (setjmp/longjmp), so everything a decode owns is plain data
// declared before the jump point and released on both paths.

#include "Graphics/Textures/TextureFormats.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Quendal {

namespace {

// Limits far above any texture the game ships (its atlases are 2048 pixels
// square): a file can claim any size in a few bytes, and the decoders would
// allocate what it claims.
const uint32_t kMaxImageSide = 16384;
const uint64_t kMaxImagePixels = 4096ull * 4096ull;  // 64 MiB of RGBA
// Ancillary PNG chunks (text, colour profiles) are skipped, but libpng still
// buffers each one; and a progressive JPEG can ask for a scan per few bytes.
const png_alloc_size_t kMaxPngChunkBytes = 8u * 1024u * 1024u;
const int kMaxJpegScans = 500;

char sLastError[JMSG_LENGTH_MAX + 64] = "";

void setError(const char* text) {
    std::snprintf(sLastError, sizeof(sLastError), "%s", text);
}

// ---------------------------------------------------------------------------
// PNG

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t position;
    jmp_buf jump;
};

void pngError(png_structp png, png_const_charp message) {
    setError(message);
    PngSource* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::longjmp(source->jump, 1);
}

// Warnings are about things libpng repaired or skipped (an ancillary chunk
// with a bad checksum, say); the image itself is sound.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, size_t count) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "PNG file ends early");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// Palette, grey, 16-bit and tRNS transparency all become 8-bit RGBA; libpng
// deinterlaces while reading.
void pngAskForRGBA(png_structp png, png_infop info) {
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// The pixels land in out (malloc'd); false with the reason kept on failure.
bool decodePng(const unsigned char* data, size_t size, TextureBuffer& out) {
    PngSource source = {data, size, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        setError("out of memory");
        return false;
    }
    // Written after setjmp and read after a jump back, hence volatile.
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(source.jump) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        std::free(pixels);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    // A checksum error in a chunk the image needs ends the decode; one in an
    // ancillary chunk drops that chunk.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_WARN_DISCARD);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!imageSizeAcceptable(width, height)) png_error(png, "PNG image is larger than a texture may be");
    pngAskForRGBA(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "PNG did not convert to RGBA");

    pixels = static_cast<unsigned char*>(std::malloc(size_t(width) * height * 4));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (pixels == nullptr || rows == nullptr) png_error(png, "out of memory");
    for (uint32_t y = 0; y < height; ++y) rows[y] = pixels + size_t(y) * width * 4;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);

    out.pixels = pixels;
    out.width = int(width);
    out.height = int(height);
    return true;
}

// ---------------------------------------------------------------------------
// JPEG

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void jpegError(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message);
    setError(message);
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// libjpeg reads on through a corrupt or truncated stream with a warning and
// makes up the rest of the image; a texture is better refused than garbled.
void jpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) jpegError(cinfo);
}

// Each scan of a progressive file is a pass over the whole image.
void jpegProgress(j_common_ptr cinfo) {
    j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->progressive_mode && decompress->input_scan_number > kMaxJpegScans) {
        setError("JPEG has more scans than an image needs");
        std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
    }
}

bool decodeJpeg(const unsigned char* data, size_t size, TextureBuffer& out) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    errors.manager.emit_message = jpegMessage;
    unsigned char* volatile pixels = nullptr;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = jpegProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!imageSizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        setError("JPEG image is larger than a texture may be");
        std::longjmp(errors.jump, 1);
    }
    // Grey and colour files alike come out as RGBA with opaque alpha.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const uint32_t width = cinfo.output_width, height = cinfo.output_height;
    pixels = static_cast<unsigned char*>(std::malloc(size_t(width) * height * 4));
    if (pixels == nullptr) {
        setError("out of memory");
        std::longjmp(errors.jump, 1);
    }
    while (cinfo.output_scanline < height) {
        JSAMPROW row = pixels + size_t(cinfo.output_scanline) * width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    out.pixels = pixels;
    out.width = int(width);
    out.height = int(height);
    return true;
}

}  // namespace

bool imageSizeAcceptable(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           uint64_t(width) * height <= kMaxImagePixels;
}

bool decodeImage(const unsigned char* data, unsigned size, TextureBuffer& out) {
    static const unsigned char kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    sLastError[0] = '\0';
    if (data == nullptr || size == 0) {
        setError("no data");
        return false;
    }
    TextureBuffer decoded;
    bool ok = false;
    if (size >= 8 && std::memcmp(data, kPNG, 8) == 0) {
        ok = decodePng(data, size, decoded);
    } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        ok = decodeJpeg(data, size, decoded);
    } else {
        setError("not a PNG or JPEG image");
    }
    if (!ok) return false;
    out.pixels = decoded.pixels;
    out.format = 0;
    out.alphaState = PIA_LEAVE;
    out.width = decoded.width;
    out.height = decoded.height;
    return true;
}

const char* lastImageDecodeError() {
    return sLastError;
}

}  // namespace Quendal
