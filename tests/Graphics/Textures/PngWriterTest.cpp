#include "Graphics/Textures/PngWriter.h"

#include "Graphics/FrameCapture.h"
#include "Graphics/Textures/TextureFormats.h"
#include "support/GLTestContext.h"
#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Quendal::PngWriter;

namespace {

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 3 x 2 picture whose every sample differs, so a swapped row, channel or
// byte order shows. Row 0 is the top row.
std::vector<uint8_t> samples(int channels) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 3 * 2 * channels; ++i) out.push_back(uint8_t(17 + i * 11));
    return out;
}

// What a reader hands back as RGBA for pixel (x, y) of samples(channels),
// given the rows were stored bottom first or not.
std::vector<uint8_t> expectedRGBA(int channels, bool bottomUp) {
    const std::vector<uint8_t> in = samples(channels);
    std::vector<uint8_t> out;
    for (int y = 0; y < 2; ++y) {
        const int row = bottomUp ? 1 - y : y;
        for (int x = 0; x < 3; ++x) {
            const uint8_t* p = in.data() + (row * 3 + x) * channels;
            switch (channels) {
                case 1: out.insert(out.end(), {p[0], p[0], p[0], 255}); break;
                case 2: out.insert(out.end(), {p[0], p[0], p[0], p[1]}); break;
                case 3: out.insert(out.end(), {p[0], p[1], p[2], 255}); break;
                default: out.insert(out.end(), {p[0], p[1], p[2], p[3]}); break;
            }
        }
    }
    return out;
}

// Each layout, either row order, read back by libpng and by the engine's own
// decoder; the file and the memory forms are the same bytes, and writing
// again gives them again.
TEST(PngWriterTest, EveryLayoutReadsBackAsWrittenByLibpngAndByTheEngine) {
    struct Case {
        const char* name;
        PngWriter::Layout layout;
        bool bottomUp;
    };
    const Case cases[] = {
        {.name = "grey", .layout = PngWriter::PWL_GREY, .bottomUp = false},
        {.name = "grey and alpha", .layout = PngWriter::PWL_GREY_ALPHA, .bottomUp = false},
        {.name = "rgb", .layout = PngWriter::PWL_RGB, .bottomUp = false},
        {.name = "rgba", .layout = PngWriter::PWL_RGBA, .bottomUp = false},
        {.name = "rgba bottom row first", .layout = PngWriter::PWL_RGBA, .bottomUp = true},
        {.name = "grey bottom row first", .layout = PngWriter::PWL_GREY, .bottomUp = true},
    };
    TestSupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = int(c.layout);
        const std::vector<uint8_t> pixels = samples(channels);
        PngWriter::Picture picture;
        picture.pixels = pixels.data();
        picture.width = 3;
        picture.height = 2;
        picture.layout = c.layout;
        picture.bottomUp = c.bottomUp;
        const std::string path = dir / "picture.png";
        ASSERT_TRUE(PngWriter::writeFile(path, picture));
        std::vector<uint8_t> memory, again;
        ASSERT_TRUE(PngWriter::writeMemory(picture, memory));
        ASSERT_TRUE(PngWriter::writeMemory(picture, again));
        EXPECT_EQ(fileBytes(path), memory);
        EXPECT_EQ(memory, again);

        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(TestSupport::readPngRgba(path, width, height, rgba));
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(rgba, expectedRGBA(channels, c.bottomUp));

        Quendal::TextureBuffer decoded;
        ASSERT_TRUE(Quendal::decodeImage(memory.data(), unsigned(memory.size()), decoded));
        EXPECT_EQ(std::vector<uint8_t>(decoded.pixels, decoded.pixels + 3 * 2 * 4), expectedRGBA(channels, c.bottomUp));
        Quendal::releaseImagePixels(decoded.pixels);
    }
}

// A picture that cannot be written is refused with a logged reason, leaving
// no file and an empty buffer behind.
TEST(PngWriterTest, WhatCannotBeWrittenIsRefusedWithAReasonAndLeavesNothing) {
    const uint8_t pixel[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        const uint8_t* pixels;
        int width;
        int height;
        bool missingFolder;
        const char* logged;
    };
    const Case cases[] = {
        {.name = "no pixels", .pixels = nullptr, .width = 1, .height = 1, .missingFolder = false, .logged = "without pixels"},
        {.name = "no width", .pixels = pixel, .width = 0, .height = 1, .missingFolder = false, .logged = "a 0x1 picture"},
        {.name = "negative height", .pixels = pixel, .width = 1, .height = -2, .missingFolder = false, .logged = "a 1x-2 picture"},
        {.name = "a folder that is not there", .pixels = pixel, .width = 1, .height = 1, .missingFolder = true,
         .logged = "cannot write"},
    };
    TestSupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.missingFolder ? dir / "absent/picture.png" : dir / "picture.png";
        PngWriter::Picture picture;
        picture.pixels = c.pixels;
        picture.width = c.width;
        picture.height = c.height;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(PngWriter::writeFile(path, picture));
        std::vector<uint8_t> out = {9, 9};
        const bool inMemory = PngWriter::writeMemory(picture, out);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists(path));
        // Only the file's folder was wrong: the same pixels go to memory.
        EXPECT_EQ(inMemory, c.missingFolder);
        EXPECT_EQ(out.empty(), !c.missingFolder);
    }
}

class FrameCaptureTest : public TestSupport::GLTest {};

// The framebuffer's top half red and bottom half blue: the file's first row
// is red, as the picture is seen, though GL reads the bottom row first.
TEST_F(FrameCaptureTest, TheFramebufferIsWrittenTopRowFirst) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 4);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 4, 8, 4);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    TestSupport::TempDir dir;
    ASSERT_TRUE(Quendal::FrameCapture::writeFramebufferPng(dir / "frame.png", 8, 8));
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(TestSupport::readPngRgba(dir / "frame.png", width, height, rgba));
    ASSERT_EQ(width, 8);
    ASSERT_EQ(height, 8);
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(rgba.end() - 4, rgba.end()), (std::vector<uint8_t>{0, 0, 255, 255}));
}

// A framebuffer left half transparent by blending: kept as it is for a
// picture to lay over something else, every pixel opaque for a picture of
// what the screen showed.
TEST_F(FrameCaptureTest, AnOpaqueCaptureWritesEveryAlphaFull) {
    glClearColor(0.0f, 0.5f, 0.0f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    TestSupport::TempDir dir;
    for (bool opaque : {false, true}) {
        SCOPED_TRACE(opaque);
        const std::string path = dir / (opaque ? "opaque.png" : "kept.png");
        ASSERT_TRUE(Quendal::FrameCapture::writeFramebufferPng(path, 4, 4, opaque));
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(TestSupport::readPngRgba(path, width, height, rgba));
        ASSERT_EQ(rgba.size(), 64u);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            EXPECT_NEAR(rgba[i + 1], 128, 1) << i;
            if (opaque) EXPECT_EQ(rgba[i + 3], 255) << i;
            else EXPECT_NEAR(rgba[i + 3], 128, 1) << i;
        }
    }
}

}  // namespace
