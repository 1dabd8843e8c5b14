/*
 * Checks the CPU side of texture loading: decoding PNG, JPEG and WebP, reading PVR and raw files,
 * and padding and packing pixels for upload. The images are built in memory, and the GL headers
 * are used here only for their constants. Ownership differs by function, and the tests follow it.
 * Decoded pixels belong to the caller and go back through releaseImagePixels, whereas loadPVR and
 * loadQNDT return pointers into the file's own bytes. Processing returns either the buffer it was
 * given or a new one, so a result may be released only when it is new.
 */
#include "Graphics/Textures/TextureFormats.h"

#include "Graphics/Textures/TestImageFiles.h"
#include "support/PngFiles.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Quendal;
using TestImages::Bytes;

namespace {

// An RGBA buffer owned by the test, shaped as the decoders hand them over.
struct Buffer {
    TextureBuffer tb;
    // Fills every pixel with the same four bytes. The block comes from malloc and is handed to
    // releaseImagePixels by the destructor, so a test must not release tb.pixels itself.
    explicit Buffer(int w, int h, const unsigned char fill[4]) {
        tb.pixels = static_cast<unsigned char*>(std::malloc(size_t(w) * h * 4));
        for (int i = 0; i < w * h; ++i) std::memcpy(tb.pixels + i * 4, fill, 4);
        tb.width = w;
        tb.height = h;
    }
    ~Buffer() { releaseImagePixels(tb.pixels); }
    unsigned char* px(int x, int y) { return tb.pixels + (size_t(y) * tb.width + x) * 4; }
};

// Fixes the two options these tests do not vary and defaults to no alpha clip with an opaque black
// outline. The result can be tb.pixels itself, so compare the two before releasing it.
unsigned char* process(TextureBuffer& tb, TextureInMemoryColorspace cs, ProcessImageAlpha alpha,
                       float alphaClip = 0.0f, Color outline = Color(0, 0, 0, 255), float tolerance = 0.0f) {
    return processImageBufferAndMakePOT(tb, cs, PIBO_NONE, PIO_NONE, alpha, alphaClip, outline, tolerance);
}

// Packs a single pixel and returns its 16 bits. Use it for the 16-bit colour spaces only: there
// the result is a block of its own, released here while Buffer releases the source. In R8G8B8A8 a
// 1 x 1 image is processed in place, and the same block would be released twice.
uint16_t packedOne(const unsigned char rgba[4], TextureInMemoryColorspace cs, ProcessImageAlpha alpha,
                   float alphaClip = 0.0f, float tolerance = 0.0f) {
    Buffer b(1, 1, rgba);
    unsigned char* out = process(b.tb, cs, alpha, alphaClip, Color(0, 0, 0, 255), tolerance);
    uint16_t value = 0;
    std::memcpy(&value, out, 2);
    releaseImagePixels(out);
    return value;
}

}  // namespace

TEST(TextureFormatsTest, NextPowerOfTwo) {
    // Exact powers must map to themselves, and one more must go to the next: 64 stays 64, 65
    // becomes 128.
    const unsigned cases[][2] = {{1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {1000, 1024}, {1025, 2048}};
    for (const auto& c : cases) EXPECT_EQ(nextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(TextureFormatsTest, ColourSpaceTable) {
    struct Case {
        int cs;
        int bytes;
        unsigned format, type;
    };
    // The last row uses a value outside the enum, which must fall back to the layout of 8-bit
    // RGBA.
    const Case cases[] = {{0, 4, GL_RGBA, GL_UNSIGNED_BYTE},         {1, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
                          {2, 2, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}, {3, 2, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
                          {9, 4, GL_RGBA, GL_UNSIGNED_BYTE}};
    for (const Case& c : cases) {
        const TextureInMemoryColorspace cs = static_cast<TextureInMemoryColorspace>(c.cs);
        unsigned format = 0, type = 0;
        textureInMemoryColorspaceGLFormat(cs, format, type);
        EXPECT_EQ(textureInMemoryColorspaceBytesPerPixel(cs), c.bytes) << c.cs;
        EXPECT_EQ(format, c.format) << c.cs;
        EXPECT_EQ(type, c.type) << c.cs;
    }
    TextureInMemoryColorspace cs = TIMC_R8G8B8A8;
    EXPECT_TRUE(textureInMemoryColorspaceFromName("rgba4444", cs));
    EXPECT_EQ(cs, TIMC_R4G4B4A4);
    EXPECT_TRUE(textureInMemoryColorspaceFromName("r5g5b5a1", cs));
    EXPECT_EQ(cs, TIMC_R5G5B5A1);
    // An unknown name returns false and leaves the output alone, so cs still holds the value from
    // the call before.
    EXPECT_FALSE(textureInMemoryColorspaceFromName("rgba8888", cs));
    EXPECT_EQ(cs, TIMC_R5G5B5A1);
}

TEST(TextureFormatsTest, NonPowerOfTwoImageIsPaddedWithTransparentBlack) {
    const unsigned char white[4] = {255, 255, 255, 255};
    Buffer b(100, 60, white);
    unsigned char* out = process(b.tb, TIMC_R8G8B8A8, PIA_LEAVE);
    // The checks below step through rows of 128 and release the result, which is only right for a
    // new block; the 100 x 60 source is shorter and belongs to Buffer.
    ASSERT_NE(out, b.tb.pixels);
    // tb goes on describing the unpadded image, so a caller can still work out how much of the
    // padded one is in use.
    EXPECT_EQ(b.tb.width, 100);
    EXPECT_EQ(b.tb.height, 60);
    // Rows in the result are 128 pixels long: (99, 59) is pixel 59 x 128 + 99 = 7651, at byte
    // 30604.
    auto at = [out](int x, int y) { return out + (size_t(y) * 128 + x) * 4; };
    EXPECT_EQ(std::memcmp(at(0, 0), white, 4), 0);
    EXPECT_EQ(std::memcmp(at(99, 59), white, 4), 0);
    const unsigned char clear[4] = {0, 0, 0, 0};
    // These three probe the padding to the right of the image, below it, and in the far corner.
    EXPECT_EQ(std::memcmp(at(100, 0), clear, 4), 0);
    EXPECT_EQ(std::memcmp(at(0, 60), clear, 4), 0);
    EXPECT_EQ(std::memcmp(at(127, 63), clear, 4), 0);
    releaseImagePixels(out);
}

// With both sides already powers of two and four bytes kept per pixel, no new block is needed and
// the source pointer comes back. The results are therefore read through b and not released.
TEST(TextureFormatsTest, PowerOfTwoImageIsProcessedInPlace) {
    const unsigned char pixel[4] = {200, 100, 50, 128};
    Buffer b(64, 64, pixel);
    EXPECT_EQ(process(b.tb, TIMC_R8G8B8A8, PIA_LEAVE), b.tb.pixels);
    EXPECT_EQ(std::memcmp(b.px(5, 5), pixel, 4), 0);

    const unsigned char opaque[4] = {200, 100, 50, 255};
    std::memcpy(b.px(1, 0), opaque, 4);
    EXPECT_EQ(process(b.tb, TIMC_R8G8B8A8, PIA_PREMULTIPLY), b.tb.pixels);
    // 200, 100 and 50 scaled by 128 / 255 give 100, 50 and 25. Alpha itself is not scaled.
    const unsigned char expected[4] = {100, 50, 25, 128};
    EXPECT_EQ(std::memcmp(b.px(0, 0), expected, 4), 0);
    EXPECT_EQ(std::memcmp(b.px(1, 0), opaque, 4), 0);
}

TEST(TextureFormatsTest, PackingToSixteenBits) {
    struct Case {
        unsigned char rgba[4];
        TextureInMemoryColorspace cs;
        uint16_t packed;
    };
    // The first two cases pin the alpha cut-off of 5-5-5-1: 128 packs to 0 and 129 to 1. In
    // 4-4-4-4 each channel keeps its high digit, so 0x12, 0x34, 0x56, 0x78 become 0x1357. In the
    // last case 8 >> 3 = 1 in each colour field: 0x0800 + 0x0040 + 0x0002 = 0x0842.
    const Case cases[] = {
        {{255, 255, 255, 128}, TIMC_R5G5B5A1, 0xFFFE}, {{255, 255, 255, 129}, TIMC_R5G5B5A1, 0xFFFF},
        {{255, 0, 0, 255}, TIMC_R5G6B5, 0xF800},       {{0, 255, 0, 255}, TIMC_R5G6B5, 0x07E0},
        {{0, 0, 255, 255}, TIMC_R5G6B5, 0x001F},       {{0x12, 0x34, 0x56, 0x78}, TIMC_R4G4B4A4, 0x1357},
        {{8, 8, 8, 0}, TIMC_R5G5B5A1, 0x0842},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packedOne(c.rgba, c.cs, PIA_LEAVE), c.packed) << int(c.cs) << " " << int(c.rgba[3]);
    }
}

TEST(TextureFormatsTest, FaintPixelsAwayFromTheOutlineColourAreCleared) {
    // Premultiplied, alphaClip 0.5, black outline, tolerance 0.
    const unsigned char keptFaint[4] = {0, 0, 0, 100};
    // Alpha 100 / 255 = 0.39 is below the clip of 0.5, and red 10 differs from the black outline,
    // so with no tolerance the pixel is cleared, alpha included.
    const unsigned char clearedFaint[4] = {10, 0, 0, 100};
    const unsigned char strong[4] = {200, 0, 0, 200};  // f = 0.784, above the clip
    // Black matches the outline and is kept. Its alpha of 100 is 0x64, whose high digit 6 is all
    // that remains in 4-4-4-4.
    EXPECT_EQ(packedOne(keptFaint, TIMC_R4G4B4A4, PIA_PREMULTIPLY, 0.5f), 0x0006);
    EXPECT_EQ(packedOne(clearedFaint, TIMC_R4G4B4A4, PIA_PREMULTIPLY, 0.5f), 0);
    // 200 x 0.784 = 156 -> 0x9C -> red field 0x98 << 8
    EXPECT_EQ(packedOne(strong, TIMC_R5G6B5, PIA_PREMULTIPLY, 0.5f), 0x9800);
    // A tolerance of 10 (3 x 100 = 300 >= 100) keeps the faint red one.
    EXPECT_EQ(packedOne(clearedFaint, TIMC_R4G4B4A4, PIA_PREMULTIPLY, 0.5f, 10.0f), 0x0006);
    // In R8G8B8A8 the same rule applies.
    const unsigned char faint[4] = {10, 0, 0, 100};
    Buffer b(1, 1, faint);
    // The return value can be dropped because a 1 x 1 image in this colour space is processed in
    // place, so b holds the result.
    process(b.tb, TIMC_R8G8B8A8, PIA_PREMULTIPLY, 0.5f);
    const unsigned char clear[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.px(0, 0), clear, 4), 0);
}

// Type 24 stands for 2 bits per pixel and 25 for 4, and a non-zero alpha mask selects the RGBA
// format. The size follows from the sides, 512 x 512 x 4 / 8 = 131072, but never drops below 32
// bytes: 4 x 4 at 4 bits would be only 8.
TEST(TextureFormatsTest, PVRUploadSizeAndFormat) {
    struct Case {
        uint32_t w, h, type, alphaMask;
        unsigned format, size;
    };
    const Case cases[] = {
        {512, 512, 25, 0, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 131072},
        {8, 8, 24, 0xFF, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 32},
        {4, 4, 25, 0xFF, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 32},
        {32, 16, 24, 0, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 4 * 4 * 8},
    };
    for (const Case& c : cases) {
        Bytes file = TestImages::pvr(c.w, c.h, c.type, c.alphaMask, c.size);
        int w = 0, h = 0;
        unsigned format = 0, size = 0;
        unsigned char* data = loadPVR(file.data(), unsigned(file.size()), w, h, format, size);
        // The pixels start right after the 52-byte header, inside the file's own buffer, so they
        // last only as long as that buffer and are not released.
        ASSERT_EQ(data, file.data() + 52) << c.w;
        EXPECT_EQ(w, int(c.w));
        EXPECT_EQ(h, int(c.h));
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(size, c.size);
    }
    Bytes zeroLength = TestImages::pvr(8, 8, 25, 0, 32, 0);
    int w = 0, h = 0;
    // The 99 shows that size is really written: this file is accepted, and the size reported for
    // it is 0.
    unsigned format = 0, size = 99;
    ASSERT_NE(loadPVR(zeroLength.data(), unsigned(zeroLength.size()), w, h, format, size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(TextureFormatsTest, PVRFilesThatDoNotHoldTheirImageAreRefused) {
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes good = TestImages::pvr(16, 16, 25, 0, 128);
    // Two cases sit one byte under a limit: 127 of the 128 bytes needed, and 51 of the 52-byte
    // header. The 24 x 16 file has data to spare, so only its width can be refused. For the huge
    // one, 0x80000000 squared wraps to 0 in 32 bits, a size that any payload would seem to
    // satisfy.
    const Case cases[] = {
        {"tag", TestImages::pvr(16, 16, 25, 0, 128, 1, "PVR?")},
        {"pixel type", TestImages::pvr(16, 16, 12, 0, 128)},
        {"short data", TestImages::pvr(16, 16, 25, 0, 127)},
        {"short header", Bytes(good.begin(), good.begin() + 51)},
        {"not power of two", TestImages::pvr(24, 16, 25, 0, 4096)},
        {"huge sides", TestImages::pvr(0x80000000u, 0x80000000u, 25, 0, 64)},
    };
    for (const Case& c : cases) {
        // Start values no accepted file would give, to show that a refusal leaves the outputs
        // untouched.
        int w = -1, h = -1;
        unsigned format = 7, size = 7;
        Bytes file = c.file;
        EXPECT_EQ(loadPVR(file.data(), unsigned(file.size()), w, h, format, size), nullptr) << c.what;
        EXPECT_EQ(w, -1) << c.what;
        EXPECT_EQ(size, 7u) << c.what;
    }
}

TEST(TextureFormatsTest, RawFilesAreCheckedAgainstTheirHeader) {
    struct Case {
        const char* what;
        Bytes file;
        bool accepted;
    };
    // The payload must cover width x height x bytes per pixel: 2 x 2 x 4 = 16 and 4 x 2 x 2 = 16
    // are just enough, while 15, or 31 for a 4 x 4 image of 16-bit texels, is one short. The 3 x 2
    // file carries its full 24 bytes, so it fails on its width alone.
    const Case cases[] = {
        {"rgba 2x2", TestImages::qndt(1, 0, 2, 2, Bytes(16, 7)), true},
        {"565 4x2", TestImages::qndt(1, 1, 4, 2, Bytes(16, 7)), true},
        {"4444 1x1", TestImages::qndt(1, 3, 1, 1, Bytes(2, 7)), true},
        {"version 2", TestImages::qndt(2, 0, 2, 2, Bytes(16, 7)), false},
        {"magic", TestImages::qndt(1, 0, 2, 2, Bytes(16, 7), "QNDX"), false},
        {"short payload", TestImages::qndt(1, 0, 2, 2, Bytes(15, 7)), false},
        {"short 16-bit payload", TestImages::qndt(1, 2, 4, 4, Bytes(31, 7)), false},
        {"header only", TestImages::qndt(1, 0, 256, 256, Bytes()), false},
        {"not power of two", TestImages::qndt(1, 0, 3, 2, Bytes(24, 7)), false},
        {"zero width", TestImages::qndt(1, 0, 0, 2, Bytes(16, 7)), false},
        {"unknown colour space", TestImages::qndt(1, 4, 2, 2, Bytes(16, 7)), false},
        {"truncated header", Bytes({'Q', 'N', 'D', 'T', 1, 0, 2}), false},
    };
    for (const Case& c : cases) {
        Bytes file = c.file;
        int w = -1, h = -1;
        TextureInMemoryColorspace cs = static_cast<TextureInMemoryColorspace>(9);
        unsigned char* pixels = loadQNDT(file.data(), unsigned(file.size()), w, h, cs);
        if (c.accepted) {
            // As with PVR, the result points into the file, here past a 16-byte header. Byte 5 of
            // that header is the colour space.
            EXPECT_EQ(pixels, file.data() + 16) << c.what;
            EXPECT_EQ(int(cs), int(file[5])) << c.what;
            // One header byte is enough to compare because the accepted widths are all below 256.
            EXPECT_EQ(w, file[6]) << c.what;
        } else {
            EXPECT_EQ(pixels, nullptr) << c.what;
            EXPECT_EQ(int(cs), 9) << c.what;
        }
    }
}

TEST(TextureFormatsTest, DecodersGiveRGBABytes) {
    TestImages::Image image(3, 2, {10, 20, 30, 40});
    image.at(2, 1) = {250, 240, 230, 255};

    struct Case {
        const char* what;
        Bytes file;
        bool webp;
        // A file written without alpha must decode as opaque, so the source's 40 becomes 255.
        int alphaOfFirst;
    };
    const Case cases[] = {
        {"png rgba", TestImages::png(image), false, 40},
        {"png rgb", TestImages::png(image, false), false, 255},
        {"png deflated", TestImages::craftedPng(image, true, true), false, 40},
        {"png rgb deflated", TestImages::craftedPng(image, false, true), false, 255},
        {"webp", TestImages::webpLossless(image), true, 40},
    };
    for (const Case& c : cases) {
        TextureBuffer tb;
        // The scale of 0 asks decodeWebP for the image at its own size.
        const bool ok = c.webp ? decodeWebP(c.file.data(), unsigned(c.file.size()), 0.0f, tb)
                               : decodeImage(c.file.data(), unsigned(c.file.size()), tb);
        ASSERT_TRUE(ok) << c.what;
        EXPECT_EQ(tb.width, 3) << c.what;
        EXPECT_EQ(tb.height, 2) << c.what;
        EXPECT_EQ(tb.pixels[0], 10) << c.what;
        EXPECT_EQ(tb.pixels[3], c.alphaOfFirst) << c.what;
        // Decoded rows are not padded: pixel (2, 1) is at index 1 x 3 + 2 = 5, and its green byte
        // at 21. Padding to a power of two is a later step.
        EXPECT_EQ(tb.pixels[(1 * 3 + 2) * 4 + 1], 240) << c.what;
        releaseImagePixels(tb.pixels);
    }
}

TEST(TextureFormatsTest, DeflatedAndStoredPNGsDecodeAlike) {
    // The left half varies from pixel to pixel and the right half is flat, so the compressed
    // stream has to carry both literal bytes and long repeats.
    TestImages::Image image(300, 40, {90, 90, 90, 255});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 150; ++x) image.at(x, y) = {uint8_t(x), uint8_t(y * 5), uint8_t(x ^ y), uint8_t(255 - x)};
    const Bytes stored = TestImages::craftedPng(image), deflated = TestImages::craftedPng(image, true, true);
    // Makes sure that the second file is really compressed; otherwise the comparison below would
    // test the same path twice.
    EXPECT_LT(deflated.size(), stored.size() / 2);
    TextureBuffer a, b;
    ASSERT_TRUE(decodeImage(stored.data(), unsigned(stored.size()), a));
    ASSERT_TRUE(decodeImage(deflated.data(), unsigned(deflated.size()), b));
    EXPECT_EQ(std::memcmp(a.pixels, b.pixels, 300 * 40 * 4), 0);
    releaseImagePixels(a.pixels);
    releaseImagePixels(b.pixels);
}

TEST(TextureFormatsTest, WebPScalesWhileDecoding) {
    TestImages::Image image(200, 100, {0, 128, 255, 255});
    Bytes file = TestImages::webpLossless(image);
    TextureBuffer tb;
    ASSERT_TRUE(decodeWebP(file.data(), unsigned(file.size()), 0.5f, tb));
    EXPECT_EQ(tb.width, 100);
    EXPECT_EQ(tb.height, 50);
    // The green byte of pixel (50, 25), near the middle. The margin of 2 leaves room for rounding
    // in the scaler.
    EXPECT_NEAR(tb.pixels[(25 * 100 + 50) * 4 + 1], 128, 2);
    releaseImagePixels(tb.pixels);
}

// An image of the claimed size would take nearly 400 MB as RGBA, so the size has to be checked
// before any pixel memory is asked for.
TEST(TextureFormatsTest, WebPClaimingAHugeSizeIsRefusedBeforeDecoding) {
    // A lossless header claiming 9736 x 10245 pixels, then a few bytes of data.
    const Bytes file = {0x52, 0x49, 0x46, 0x46, 0x1e, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56,
                        0x50, 0x38, 0x4c, 0x11, 0x00, 0x00, 0x00, 0x2f, 0x07, 0x26, 0x01, 0x0a, 0x07,
                        0x50, 0x97, 0x1a, 0x55, 0xa3, 0xff, 0x81, 0x88, 0xe8, 0x7f, 0x00, 0x00};
    TextureBuffer tb;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(decodeWebP(file.data(), unsigned(file.size()), 0.0f, tb));
    const std::string log = testing::internal::GetCapturedStderr();
    // The wording tells this early refusal apart from an ordinary decoding failure on the few
    // bytes that follow.
    EXPECT_NE(log.find("WebP image 9736x10245 is larger than a texture may be"), std::string::npos) << log;
    EXPECT_EQ(tb.pixels, nullptr);
}

TEST(TextureFormatsTest, CorruptImagesAreRefused) {
    TestImages::Image image(4, 4, {1, 2, 3, 255});
    Bytes png = TestImages::craftedPng(image);
    Bytes webp = TestImages::webpLossless(image);
    Bytes truncatedPng(png.begin(), png.begin() + 40);
    Bytes truncatedWebp(webp.begin(), webp.begin() + long(webp.size() / 2));
    Bytes garbage(64, 0x5A);
    // Lengths and sizes inside a file are checked before the decoder trusts them.
    Bytes longChunk = png;
    // This is the low byte of the big-endian length. The real data is 4 rows of 1 + 16 bytes plus
    // a little overhead, so a length of at least 255 runs past the end.
    longChunk[33 + 3] = 0xFF;  // the IDAT length, now past the end of the file
    Bytes hugePng = TestImages::craftedPng(TestImages::Image(1, 1, {1, 1, 1, 255}));
    // The width is big-endian at bytes 16 to 19 and was 1, so setting its top byte gives
    // 0x01000001.
    hugePng[16] = 0x01;  // IHDR width 16777217
    Bytes jpeg = TestImages::jpeg(image);
    Bytes hugeJpeg = jpeg;
    for (size_t i = 2; i + 8 < hugeJpeg.size(); ++i) {
        // FF C0 marks the baseline frame header. After the marker come two bytes of length and one
        // of precision, so the height is at i + 5 and the width at i + 7.
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {
            hugeJpeg[i + 5] = hugeJpeg[i + 6] = hugeJpeg[i + 7] = hugeJpeg[i + 8] = 0xFF;  // 65535 x 65535
            break;
        }
    }
    Bytes truncatedJpeg(jpeg.begin(), jpeg.begin() + 30);
    // The start of a BMP file: a recognisable image, but of a kind decodeImage must turn down.
    Bytes bitmap = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    bitmap.resize(70, 0);
    TextureBuffer tb;
    // The undamaged JPEG has to decode first, so the refusals below can be put down to the damage.
    ASSERT_TRUE(decodeImage(jpeg.data(), unsigned(jpeg.size()), tb));
    releaseImagePixels(tb.pixels);
    // Forgets the released pointer. Without this, the final check that no failed call left pixels
    // behind would see the old address.
    tb = TextureBuffer();
    // The bitmap comes last on purpose: the error text checked after the loop is that of the
    // latest call.
    const Bytes* refused[] = {&longChunk, &hugePng, &hugeJpeg, &truncatedJpeg, &bitmap};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FALSE(decodeImage(refused[i]->data(), unsigned(refused[i]->size()), tb)) << i;
    }
    EXPECT_STREQ(lastImageDecodeError(), "not a PNG or JPEG image");
    EXPECT_FALSE(decodeImage(truncatedPng.data(), unsigned(truncatedPng.size()), tb));
    EXPECT_FALSE(decodeImage(garbage.data(), unsigned(garbage.size()), tb));
    EXPECT_STRNE(lastImageDecodeError(), "");
    EXPECT_FALSE(decodeWebP(truncatedWebp.data(), unsigned(truncatedWebp.size()), 0.0f, tb));
    EXPECT_FALSE(decodeWebP(garbage.data(), unsigned(garbage.size()), 0.0f, tb));
    EXPECT_EQ(tb.pixels, nullptr);
}

namespace {

// A PNG of every colour type at every bit depth the format allows, its
// samples spread over the whole range, and the RGBA bytes it must decode to.
struct PngCase {
    std::string label;
    TestSupport::PngPicture picture;
    std::vector<uint8_t> expected;
};

// Widens a sample to 8 bits. Up to depth 8 the division is exact, since 255 is a multiple of 1, 3,
// 15 and 255: at depth 2, the value 2 gives 170. At depth 16 half the divisor is added to round to
// nearest, so 32768 gives 128.
uint8_t to8(uint32_t value, int depth) {
    if (depth == 16) return uint8_t((value * 255u + 32767u) / 65535u);
    return uint8_t(value * 255u / ((1u << depth) - 1u));
}

// Builds the picture and, separately from the decoder, the RGBA it should give. The samples come
// from a fixed seed, so a failing case can be repeated exactly.
PngCase makePngCase(int colorType, int depth, bool interlaced, bool transparency) {
    PngCase c;
    c.label = "type " + std::to_string(colorType) + " depth " + std::to_string(depth) +
              (interlaced ? " interlaced" : "") + (transparency ? " tRNS" : "");
    TestSupport::PngPicture& picture = c.picture;
    picture.width = 13;  // odd sides leave the later interlace passes partly empty
    picture.height = 7;
    picture.colorType = colorType;
    picture.bitDepth = depth;
    picture.interlaced = interlaced;
    const int channels = TestSupport::pngChannels(colorType);
    const uint32_t top = (1u << depth) - 1u;
    // One palette entry for every value a sample can take, so no index falls outside the palette.
    const int entries = colorType == PNG_COLOR_TYPE_PALETTE ? int(top) + 1 : 0;
    for (int i = 0; i < entries; ++i) {
        // The products wrap at 256, but as the multipliers are odd, each channel still differs
        // from entry to entry.
        picture.palette.push_back(png_color{uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 101)});
        if (transparency) picture.paletteAlpha.push_back(uint8_t(i * 53));
    }
    // Any start value but 0 would do; the shifts and xors below would never leave 0.
    uint32_t state = 2463534242u;
    for (int i = 0; i < picture.width * picture.height * channels; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The first pixel gets 0 and the largest value in turn, so both ends of the range appear
        // wherever there are two channels or more. The rest are random within 0 to top.
        picture.samples.push_back(uint16_t(i < channels ? top * (i % 2) : state % (top + 1)));
    }
    // Palette pictures carry their transparency as one alpha for each entry, filled in above, so
    // they need no single transparent colour.
    if (transparency && colorType != PNG_COLOR_TYPE_PALETTE) {
        // The colour of the first pixel is the transparent one.
        picture.hasTransparentColour = true;
        picture.transparentColour.gray = picture.samples[0];
        picture.transparentColour.red = picture.samples[0];
        if (channels >= 3) {
            picture.transparentColour.green = picture.samples[1];
            picture.transparentColour.blue = picture.samples[2];
        }
    }
    for (int p = 0; p < picture.width * picture.height; ++p) {
        const uint16_t* s = picture.samples.data() + size_t(p) * channels;
        uint8_t r, g, b, a = 255;
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            r = picture.palette[s[0]].red;
            g = picture.palette[s[0]].green;
            b = picture.palette[s[0]].blue;
            if (transparency) a = picture.paletteAlpha[s[0]];
        } else if (channels <= 2) {
            r = g = b = to8(s[0], depth);
            if (channels == 2) a = to8(s[1], depth);
            // Compared at full depth, before widening: two 16-bit greys such as 0 and 100 both
            // become 0 in 8 bits, but only the exact match is transparent.
            if (transparency && s[0] == picture.transparentColour.gray) a = 0;
        } else {
            r = to8(s[0], depth);
            g = to8(s[1], depth);
            b = to8(s[2], depth);
            if (channels == 4) a = to8(s[3], depth);
            // All three channels have to match; sharing one or two with the transparent colour
            // leaves the pixel opaque.
            if (transparency && s[0] == picture.transparentColour.red && s[1] == picture.transparentColour.green &&
                s[2] == picture.transparentColour.blue)
                a = 0;
        }
        c.expected.insert(c.expected.end(), {r, g, b, a});
    }
    return c;
}

std::vector<PngCase> everyPngKind() {
    struct Kind {
        int colorType;
        std::vector<int> depths;
        bool transparency;
    };
    // PNG allows depths below 8 only for grey and palette images, and no tRNS chunk where there is
    // already an alpha channel, which is why those combinations are absent. The 24 pairs of kind
    // and depth are each built plain and interlaced, giving 48 cases.
    const Kind kinds[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, false},
        {PNG_COLOR_TYPE_GRAY, {1, 8, 16}, true},
        {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {PNG_COLOR_TYPE_RGBA, {8, 16}, false},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, false},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
    };
    std::vector<PngCase> cases;
    for (const Kind& kind : kinds) {
        for (int depth : kind.depths) {
            for (bool interlaced : {false, true})
                cases.push_back(makePngCase(kind.colorType, depth, interlaced, kind.transparency));
        }
    }
    return cases;
}

}  // namespace

TEST(TextureFormatsTest, PngOfEveryBitDepthAndColourTypeDecodesToItsRGBA) {
    for (const PngCase& c : everyPngKind()) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> file = TestSupport::writePngFile(c.picture);
        ASSERT_FALSE(file.empty());
        TextureBuffer tb;
        ASSERT_TRUE(decodeImage(file.data(), unsigned(file.size()), tb)) << lastImageDecodeError();
        EXPECT_EQ(tb.width, c.picture.width);
        EXPECT_EQ(tb.height, c.picture.height);
        // The same format is expected whatever the file's own colour type and depth were.
        EXPECT_EQ(tb.format, 0);
        // Copies all 13 x 7 x 4 = 364 bytes, so one comparison covers every pixel.
        const std::vector<uint8_t> got(tb.pixels, tb.pixels + size_t(tb.width) * tb.height * 4);
        EXPECT_EQ(got, c.expected);
        releaseImagePixels(tb.pixels);
    }
}

// A broken checksum, a changed byte in the compressed data (with or without
// its chunk's checksum made to match) and a cut-short file are each refused
// with a reason, never decoded into something.
TEST(TextureFormatsTest, CorruptPngAndJpegAreRefusedWithAReason) {
    TestSupport::PngPicture picture;
    picture.width = 40;
    picture.height = 30;
    for (int i = 0; i < 40 * 30 * 4; ++i) picture.samples.push_back(uint16_t((i * 7) % 256));
    const Bytes png = TestSupport::writePngFile(picture);
    const size_t idat = 33;  // signature 8, IHDR 25
    // The offsets below are counted from 33, so this confirms that IDAT comes straight after the
    // header chunk.
    ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    const uint32_t idatLength = (uint32_t(png[idat]) << 24) | (uint32_t(png[idat + 1]) << 16) |
                                (uint32_t(png[idat + 2]) << 8) | png[idat + 3];

    Bytes badHeaderCrc = png;
    // Byte 32 is the last of the header chunk, and so the end of its checksum.
    badHeaderCrc[32] ^= 0x01;
    Bytes flipped = png;
    flipped[idat + 8 + idatLength / 2] ^= 0x10;
    Bytes flippedWithCrc = flipped;
    // A PNG checksum covers the chunk's type and data but not its length, hence the start at + 4
    // and the 4 extra bytes. It is stored high byte first, right behind the data. With it matching
    // again, only the compressed stream itself can reveal the changed byte.
    const uint32_t crc = TestImages::crc32(flippedWithCrc.data() + idat + 4, idatLength + 4);
    for (int i = 0; i < 4; ++i) flippedWithCrc[idat + 8 + idatLength + i] = uint8_t(crc >> (24 - 8 * i));
    const Bytes truncatedPng(png.begin(), png.begin() + long(idat + 8 + idatLength / 2));
    // The closing IEND chunk has no data: 4 bytes each of length, type and checksum. All the
    // pixels are still there, yet the file must be refused.
    const Bytes noEnd(png.begin(), png.end() - 12);
    TestImages::Image image(32, 32, {200, 30, 60, 255});
    const Bytes jpeg = TestImages::jpeg(image);
    const Bytes truncatedJpeg(jpeg.begin(), jpeg.begin() + long(jpeg.size() - 20));

    struct Case {
        const char* label;
        const Bytes* file;
    };
    const Case cases[] = {
        {"header checksum", &badHeaderCrc}, {"flipped byte", &flipped},
        {"flipped byte, checksum fixed", &flippedWithCrc}, {"png cut short", &truncatedPng},
        {"png without its end", &noEnd}, {"jpeg cut short", &truncatedJpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TextureBuffer tb;
        EXPECT_FALSE(decodeImage(c.file->data(), unsigned(c.file->size()), tb));
        EXPECT_EQ(tb.pixels, nullptr);
        EXPECT_STRNE(lastImageDecodeError(), "");
    }
    TextureBuffer tb;
    // The intact file decodes, even straight after the failures, so each refusal above comes from
    // its own damage.
    ASSERT_TRUE(decodeImage(png.data(), unsigned(png.size()), tb));
    releaseImagePixels(tb.pixels);
}
