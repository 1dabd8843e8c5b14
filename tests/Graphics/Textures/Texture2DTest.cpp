/*
 * Runs Texture2D and Subtexture against a live GL context and judges them largely by the texels GL
 * ends up holding. A typical test writes an image file, loads it through the fixture's load(),
 * then looks at the callback records in mRecorder, the texture's own fields and the pixels read
 * back with texels(). The records pile up for the length of a test, so loops that check them clear
 * them before each case and then expect exactly one. In those records a result of 1 goes with a
 * file that loaded and 3 with one that could not be loaded.
 */
#include "Graphics/Textures/Texture2D.h"

#include "Graphics/Textures/Subtexture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Graphics/Textures/TextureReadback.h"
#include "Graphics/Textures/TextureTestSupport.h"

#include <cstring>

using namespace Quendal;
using TestImages::Bytes;
using TestImages::Image;
using TestSupport::rgba;
using TextureTests::capture;
using TextureTests::contains;
using TextureTests::LoadRecorder;

namespace {

class Texture2DTest : public TextureTests::TextureGLTest {
protected:
    // The load has finished by the time this returns: callers read the recorder and the GL texture
    // straight afterwards, with nothing to wait for.
    SharedPtr<Texture2D> load(const std::string& file, TextureSettings settings = TextureSettings()) {
        SharedPtr<Texture2D> texture = createTexture2D(file, settings);
        texture->loadFromFile(mRecorder.loaded(), FileManager::PP_PLATFORM_TAGS);
        return texture;
    }

    // Reads the whole GL texture, padding included, because width_ and height_ hold the padded
    // size. A 100 x 60 image is read as 128 x 64 texels, so samples outside the image can be
    // checked too.
    static TextureReadback::Texels texels(const Texture& texture) {
        return TextureReadback::read(texture.name_, int(texture.width_), int(texture.height_));
    }

    // Builds the payload of a raw file with 16-bit texels. Each value takes two bytes, so four
    // values fill a 2 x 2 image.
    static Bytes bytes16(std::initializer_list<uint16_t> values) {
        Bytes out;
        for (uint16_t v : values) TestImages::put16le(out, v);
        return out;
    }

    LoadRecorder mRecorder;
};

struct Sample {
    int x, y;
    uint32_t rgba;
};

struct FileCase {
    const char* name;
    Bytes bytes;
    int width, height;  // image size
    unsigned pw, ph;    // GL texture size
    int colorspace;     // of the texture once loaded
    std::vector<Sample> samples;
    // Largest difference allowed in a single channel: 4 for the lossy JPEG, 0 for the formats that
    // must come back exactly.
    int tolerance;
};

// Neither side is a power of two, so loading has to pad to 128 x 64. The first and last pixels
// differ from the rest and from each other, which shows up a flipped, shifted or wrongly strided
// upload.
Image cornerImage() {
    Image image(100, 60, {200, 100, 50, 255});
    image.at(0, 0) = {10, 20, 30, 40};
    image.at(99, 59) = {1, 2, 3, 255};
    return image;
}

// The colour changes at x = 8, on the edge of JPEG's 8 x 8 blocks, so each brightness block is
// flat and loses little. The samples taken from it, (2, 2) and (20, 12), also keep well away from
// that edge.
Image twoColourBlocks() {
    Image image(24, 16, {30, 40, 200, 255});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) image.at(x, y) = {220, 40, 30, 255};
    return image;
}

// Channel 0 is the lowest byte: channel(0x44332211, 1) is 0x22.
uint32_t channel(uint32_t pixel, int i) {
    return (pixel >> (8 * i)) & 0xFF;
}

}  // namespace

// Every kind of file the game ships, checked on the texels GL holds.
TEST_F(Texture2DTest, LoadsEveryShippedKindOfFile) {
    const uint32_t clear = rgba(0, 0, 0, 0);
    // The opaque PNG is written without its alpha, so the source alpha of 0 must come back as 255.
    // The raw cases name their colour space in the file: 0xF800 in 5-6-5 is full red, 0x07C0 in
    // 5-5-5-1 is full green with the alpha bit clear, and 0x1357 in 4-4-4-4 widens each digit to
    // 0x11, 0x33, 0x55, 0x77.
    const FileCase cases[] = {
        {"corner.png", TestImages::png(cornerImage()), 100, 60, 128, 64, 0,
         {{0, 0, rgba(10, 20, 30, 40)}, {99, 59, rgba(1, 2, 3, 255)}, {100, 0, clear}, {0, 60, clear},
          {127, 63, clear}},
         0},
        {"opaque.png", TestImages::png(Image(16, 16, {5, 6, 7, 0}), false), 16, 16, 16, 16, 0,
         {{3, 3, rgba(5, 6, 7, 255)}},
         0},
        {"photo.jpg", TestImages::jpeg(twoColourBlocks()), 24, 16, 32, 16, 0,
         {{2, 2, rgba(220, 40, 30, 255)}, {20, 12, rgba(30, 40, 200, 255)}, {24, 0, clear}},
         4},
        {"lossless.webp", TestImages::webpLossless(Image(20, 10, {0, 128, 255, 200})), 20, 10, 32, 16, 0,
         {{19, 9, rgba(0, 128, 255, 200)}, {20, 9, clear}},
         0},
        {"raw8888.qndtex", TestImages::qndt(1, 0, 2, 2, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})),
         2, 2, 2, 2, 0,
         {{0, 0, rgba(1, 2, 3, 4)}, {1, 1, rgba(13, 14, 15, 16)}},
         0},
        {"raw565.qndtex", TestImages::qndt(1, 1, 2, 2, bytes16({0xF800, 0x07E0, 0x001F, 0xFFFF})), 2, 2, 2, 2, 1,
         {{0, 0, rgba(255, 0, 0, 255)}, {1, 0, rgba(0, 255, 0, 255)}, {0, 1, rgba(0, 0, 255, 255)}},
         0},
        {"raw5551.qndtex", TestImages::qndt(1, 2, 2, 1, bytes16({0xF801, 0x07C0})), 2, 1, 2, 1, 2,
         {{0, 0, rgba(255, 0, 0, 255)}, {1, 0, rgba(0, 255, 0, 0)}},
         0},
        {"raw4444.qndtex", TestImages::qndt(1, 3, 1, 2, bytes16({0x1357, 0xF00F})), 1, 2, 1, 2, 3,
         {{0, 0, rgba(0x11, 0x33, 0x55, 0x77)}, {0, 1, rgba(255, 0, 0, 255)}},
         0},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        mRecorder.loads.clear();
        const std::string file = write(c.name, c.bytes);
        SharedPtr<Texture2D> texture = load(file);

        // Stops the test here if the callback did not run exactly once, since the next lines index
        // the first record.
        ASSERT_EQ(mRecorder.loads.size(), 1u);
        EXPECT_EQ(mRecorder.loads[0].path, file);
        EXPECT_EQ(mRecorder.loads[0].result, 1);
        ASSERT_NE(texture->name_, Texture::NO_TEXTURE);
        EXPECT_EQ(texture->getSize(), Vector2(float(c.width), float(c.height)));
        EXPECT_EQ(texture->width_, c.pw);
        EXPECT_EQ(texture->height_, c.ph);
        // The UVs must stop where the image does, not at the padding: 100 / 128 = 0.78125 and 60 /
        // 64 = 0.9375 for corner.png.
        EXPECT_EQ(texture->getMaxUV(), Vector2(float(c.width) / float(c.pw), float(c.height) / float(c.ph)));
        EXPECT_EQ(texture->getMinUV(), Vector2(0.0f, 0.0f));
        // load() passes default settings for all the cases, so a value other than 0 here was taken
        // from the raw file's header.
        EXPECT_EQ(int(texture->getSettings().colorspace), c.colorspace);

        TextureReadback::Texels gl = texels(*texture);
        ASSERT_TRUE(gl.complete);
        for (const Sample& s : c.samples) {
            // Channels are compared one at a time because the tolerance applies to each; a
            // difference between whole packed values would weigh the high bytes far more than the
            // low ones.
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(int(channel(gl.pixel(s.x, s.y), i)), int(channel(s.rgba, i)), c.tolerance)
                    << "texel " << s.x << "," << s.y << " channel " << i;
            }
        }
    }
}

// Loads one file under several settings, so any change in the texels comes from the settings
// alone. Premultiplying scales colour by alpha: 200 x 128 / 255 gives 100. Packing drops low bits
// and GL widens what is left: in 5-6-5, 200 keeps 200 >> 3 = 25, which reads back as 25 x 255 / 31
// = 206. Alpha 128 becomes 0 in 5-5-5-1, where one bit has to hold it.
TEST_F(Texture2DTest, SettingsPremultiplyAndConvertColourSpace) {
    Image image(2, 2, {200, 100, 50, 128});
    image.at(1, 0) = {0x12, 0x34, 0x56, 0x78};
    // Opaque white must survive every case unchanged, which catches a conversion that fails to
    // reach full scale.
    image.at(0, 1) = {255, 255, 255, 255};
    const std::string file = write("settings.png", TestImages::png(image));

    struct Case {
        unsigned flags;
        TextureInMemoryColorspace colorspace;
        uint32_t first, second, third;
    };
    const Case cases[] = {
        {TextureSettings::DEFAULT_FLAGS, TIMC_R8G8B8A8, rgba(200, 100, 50, 128), rgba(0x12, 0x34, 0x56, 0x78),
         rgba(255, 255, 255, 255)},
        {TextureSettings::DEFAULT_FLAGS | TextureSettings::TSF_PREMULTIPLY_ALPHA, TIMC_R8G8B8A8,
         rgba(100, 50, 25, 128), rgba(8, 24, 40, 0x78), rgba(255, 255, 255, 255)},
        {TextureSettings::DEFAULT_FLAGS, TIMC_R4G4B4A4, rgba(0xCC, 0x66, 0x33, 0x88), rgba(0x11, 0x33, 0x55, 0x77),
         rgba(255, 255, 255, 255)},
        {TextureSettings::DEFAULT_FLAGS, TIMC_R5G5B5A1, rgba(206, 99, 49, 0), rgba(16, 49, 82, 0),
         rgba(255, 255, 255, 255)},
        {TextureSettings::DEFAULT_FLAGS, TIMC_R5G6B5, rgba(206, 101, 49, 255), rgba(16, 52, 82, 255),
         rgba(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " colour space " << c.colorspace);
        TextureSettings settings(c.flags);
        settings.colorspace = c.colorspace;
        SharedPtr<Texture2D> texture = load(file, settings);
        TextureReadback::Texels gl = texels(*texture);
        ASSERT_TRUE(gl.complete);
        const uint32_t got[3] = {gl.pixel(0, 0), gl.pixel(1, 0), gl.pixel(0, 1)};
        const uint32_t want[3] = {c.first, c.second, c.third};
        // One step of slack covers rounding when packed channels are widened: green 52 keeps 13 of
        // 63 in 5-6-5, which is 52.6 and may read as 52 or 53.
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(int(channel(got[p], i)), int(channel(want[p], i)), 1) << p;
    }
}

// Each kind of failure has to end the same way: a logged message, one callback with result 3, and
// a texture that borrows the error texture's GL name, size and file name.
TEST_F(Texture2DTest, MissingAndBrokenFilesDrawAsTheErrorTexture) {
    setDevice(true);  // a retina phone asks for no half-scale variant
    const SharedPtr<Texture>& error = TextureManager::getManager()->getErrorTexture();
    Image good(4, 4, {1, 2, 3, 255});
    Bytes png = TestImages::craftedPng(good);
    Bytes webp = TestImages::webpLossless(good);
    Bytes pvr = TestImages::pvr(16, 16, 25, 0, 128);
    Bytes badCrc = png;
    // Offset 29 follows the 8-byte signature, the chunk's length and type (4 + 4) and its 13 bytes
    // of data.
    badCrc[29] ^= 0x40;  // the header chunk's checksum
    Bytes flipped = png;
    // The IDAT chunk starts at 33 and its data 8 bytes later. Its checksum is left as it was, so
    // it no longer matches.
    flipped[33 + 8 + 4] ^= 0x01;  // inside the compressed pixels
    Bytes jpeg = TestImages::jpeg(Image(16, 16, {9, 99, 199, 255}));
    struct Case {
        const char* name;
        Bytes bytes;  // empty: no file at all
        const char* log;
    };
    // The cut files lack something definite: a 16 x 16 PVR at 4 bits per pixel needs 128 bytes and
    // gets 127, and a 64 x 64 raw RGBA image needs 16384 bytes and gets 100. The expected text
    // differs by decoder, which shows that the file reached the right one.
    const Case cases[] = {
        {"absent.png", Bytes(), "FAILED TO FIND TEXTURE"},
        {"absent.qndtex", Bytes(), "FAILED TO FIND TEXTURE"},
        {"broken.png", Bytes(png.begin(), png.begin() + 50), "error loading image!  reason:"},
        {"broken.jpg", Bytes(40, 0x33), "error loading image!  reason:"},
        {"checksum.png", badCrc, "error loading image!  reason:"},
        {"flipped.png", flipped, "error loading image!  reason:"},
        {"cut.jpg", Bytes(jpeg.begin(), jpeg.end() - 10), "error loading image!  reason:"},
        {"broken.webp", Bytes(webp.begin(), webp.begin() + 20), "error loading webp image! --> filename:"},
        {"v2.qndtex", TestImages::qndt(2, 0, 2, 2, Bytes(16, 9)), "error loading quendal raw texture --> filename:"},
        {"short.qndtex", TestImages::qndt(1, 0, 64, 64, Bytes(100, 9)), "error loading quendal raw texture"},
        {"short.pvr", Bytes(pvr.begin(), pvr.end() - 1), "error loading compressed image! --> filename:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mRecorder.loads.clear();
        // path() only names the file, so an empty case leaves nothing on disk to be found.
        const std::string file = c.bytes.empty() ? path(c.name) : write(c.name, c.bytes);
        SharedPtr<Texture2D> texture;
        TextureTests::Captured log = capture([&] { texture = load(file); });
        EXPECT_TRUE(contains(log.err, c.log)) << log.err;
        ASSERT_EQ(mRecorder.loads.size(), 1u);
        // The path reported is the one asked for. On a standard phone a missing WebP is reported
        // under its -HD name instead, as a later test shows.
        EXPECT_EQ(mRecorder.loads[0].path, file);
        EXPECT_EQ(mRecorder.loads[0].result, 3);
        EXPECT_EQ(texture->getFileName(), Texture2D::ERROR_TEXTURE_FILE_NAME);
        // The GL name is shared, not copied, so neither reloading nor destroying such a texture
        // may delete it.
        EXPECT_EQ(texture->name_, error->name_);
        EXPECT_EQ(texture->width_, error->width_);
        EXPECT_EQ(texture->getMaxUV(), Vector2(1.0f, 1.0f));
    }
}

// A texture that failed to load carries a GL name it does not own. Both ways of giving that name
// up are tried: reload() while the file is still absent, and destruction when the inner scope
// ends.
TEST_F(Texture2DTest, FailedTexturesLeaveTheSharedErrorTextureAlive) {
    const SharedPtr<Texture>& error = TextureManager::getManager()->getErrorTexture();
    {
        SharedPtr<Texture2D> texture = load(path("gone.png"));
        texture->reload(SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS);
    }
    EXPECT_TRUE(glIsTexture(error->name_));
    TextureReadback::Texels gl = texels(*error);
    // glIsTexture alone would also accept a name that was deleted and handed out again, so the
    // pixel confirms that the contents are still the error image.
    EXPECT_EQ(gl.pixel(0, 0), rgba(255, 26, 85, 255));
}

// Only the -HD file exists, yet the callback must report the untagged path that was asked for, and
// the size stays 8 x 8 because a retina device does not halve it.
TEST_F(Texture2DTest, RetinaDeviceFindsTheTaggedVariant) {
    setDevice(true);
    write("hero-HD.png", TestImages::png(Image(8, 8, {9, 9, 9, 255})));
    const std::string file = path("hero.png");
    SharedPtr<Texture2D> texture = load(file);
    ASSERT_EQ(mRecorder.loads.size(), 1u);
    EXPECT_EQ(mRecorder.loads[0].path, file);
    EXPECT_EQ(texture->getSize(), Vector2(8.0f, 8.0f));
}

// The only source is the 200 x 100 -HD file, which is halved to 100 x 50 and then padded to 128 x
// 64. Texel (99, 49) is the last one inside the scaled image, and the flat colour means that
// scaling cannot alter it.
TEST_F(Texture2DTest, StandardPhoneTakesAMissingWebPFromItsHighResolutionFileAtHalfScale) {
    write("wide-HD.webp", TestImages::webpLossless(Image(200, 100, {0, 200, 0, 255})));
    const std::string file = path("wide.webp");
    SharedPtr<Texture2D> texture = load(file);
    ASSERT_EQ(mRecorder.loads.size(), 1u);
    EXPECT_EQ(mRecorder.loads[0].path, file);
    EXPECT_EQ(mRecorder.loads[0].result, 1);
    EXPECT_EQ(texture->getSize(), Vector2(100.0f, 50.0f));
    EXPECT_EQ(texture->width_, 128u);
    EXPECT_EQ(texture->height_, 64u);
    EXPECT_EQ(texels(*texture).pixel(99, 49), rgba(0, 200, 0, 255));

    // Without the high-resolution file the failure names the path last asked for.
    mRecorder.loads.clear();
    load(path("lost.webp"));
    ASSERT_EQ(mRecorder.loads.size(), 1u);
    EXPECT_EQ(mRecorder.loads[0].path, path("lost-HD.webp"));
    EXPECT_EQ(mRecorder.loads[0].result, 3);
}

// The copy has the padded size, not the image's: 3 x 2 becomes 4 x 2, so a row is 4 entries long.
// Pixel (2, 1) is at 4 + 2 = 6, and entry 3 is the clear padding at the end of the first row.
TEST_F(Texture2DTest, GetDataReadsTheFileOnceAndThenAnswersFromTheCopy) {
    Image image(3, 2, {10, 20, 30, 255});
    image.at(2, 1) = {1, 2, 3, 4};
    SharedPtr<Texture2D> texture = load(write("data.png", TestImages::png(image)));
    // A plain load keeps no copy in memory, which is why the first getData() has to go back to the
    // file.
    EXPECT_TRUE(texture->imageBuffer_.isNull());
    const unsigned name = texture->name_;

    TextureTests::Captured log = capture([&] { texture->getData(mRecorder.gotData()); });
    EXPECT_TRUE(contains(log.out, "reading data from disk"));
    ASSERT_EQ(mRecorder.data.size(), 1u);
    EXPECT_EQ(mRecorder.data[0].texture, texture.get());
    ASSERT_FALSE(mRecorder.data[0].data.isNull());
    const std::vector<Color>& copy = *mRecorder.data[0].data;
    ASSERT_EQ(copy.size(), 4u * 2u);
    EXPECT_EQ(copy[0], Color(10, 20, 30, 255));
    EXPECT_EQ(copy[4 + 2], Color(1, 2, 3, 4));
    EXPECT_EQ(copy[3], Color(0, 0, 0, 0));
    EXPECT_EQ(texture->name_, name);  // no new GL texture

    log = capture([&] { texture->getData(mRecorder.gotData()); });
    EXPECT_TRUE(contains(log.out, "returning EXISTING data"));
    ASSERT_EQ(mRecorder.data.size(), 2u);
    // Both callers get the same buffer, not two equal ones.
    EXPECT_EQ(mRecorder.data[1].data, mRecorder.data[0].data);
}

// When no copy can be kept the callback still runs, with null data, so a caller waiting for it is
// not left hanging. This holds for a 16-bit colour space and for raw files, even one whose header
// says colour space 0.
TEST_F(Texture2DTest, GetDataWithoutAPossibleCopyStillAnswers) {
    const std::string png = write("copy565.png", TestImages::png(Image(2, 2, {255, 0, 0, 255})));
    TextureSettings settings;
    settings.colorspace = TIMC_R5G6B5;
    SharedPtr<Texture2D> packed = load(png, settings);
    TextureTests::Captured log = capture([&] { packed->getData(mRecorder.gotData()); });
    EXPECT_TRUE(contains(log.out, "ERROR!  cannot keep buffer on image with colorspace that is not R8G8B8A8!"));
    ASSERT_EQ(mRecorder.data.size(), 1u);
    EXPECT_TRUE(mRecorder.data[0].data.isNull());
    EXPECT_TRUE(packed->imageBuffer_.isNull());

    SharedPtr<Texture2D> raw = load(write("copy.qndtex", TestImages::qndt(1, 0, 1, 1, Bytes(4, 1))));
    raw->getData(mRecorder.gotData());
    ASSERT_EQ(mRecorder.data.size(), 2u);
    EXPECT_TRUE(mRecorder.data[1].data.isNull());
}

// Here getData() only logs and never calls back, unlike the uncopyable textures of the test
// before.
TEST_F(Texture2DTest, CompressedTexturesLoadButRefusePixelAccess) {
    const std::string file = write("tiles.pvr", TestImages::pvr(16, 16, 25, 0xFF, 128));
    SharedPtr<Texture2D> texture;
    TextureTests::Captured log = capture([&] { texture = load(file); });
    // This GL has no PVRTC: the upload fails, is logged, and the load goes on.
    EXPECT_TRUE(contains(log.err, "Error creating gl texture from compressed data for file")) << log.err;
    ASSERT_EQ(mRecorder.loads.size(), 1u);
    EXPECT_EQ(mRecorder.loads[0].result, 1);
    EXPECT_EQ(texture->width_, 16u);
    EXPECT_EQ(texture->getFileKind(), Texture2D::FK_PVR);

    log = capture([&] {
        texture->getData(mRecorder.gotData());
        // 256 colours match 16 x 16 exactly, so the refusal is due to the compression and not to
        // the size.
        texture->setData(SharedPtr<std::vector<Color>>(new std::vector<Color>(256)));
    });
    EXPECT_TRUE(mRecorder.data.empty());
    EXPECT_TRUE(contains(log.err, "cannot get data on compressed texture"));
    EXPECT_TRUE(contains(log.err, "Cannot set data on compressed texture"));
}

TEST_F(Texture2DTest, RegionSetDataChecksBothExtentsAndTheSource) {
    SharedPtr<Texture2D> texture = load(write("region.png", TestImages::png(Image(4, 4, {0, 0, 0, 255}))));
    // A region update needs the pixel copy, and getData() creates it even with a null callback.
    texture->getData(SharedPtr<Callback>());
    ASSERT_FALSE(texture->imageBuffer_.isNull());
    // Six colours at stride 3 make two rows. Entry 4 is column 1 of row 1, so the green one should
    // land at the left of the block's lower row, (2, 3).
    SharedPtr<std::vector<Color>> source(new std::vector<Color>(6, Color(255, 0, 0, 255)));
    (*source)[4] = Color(0, 255, 0, 255);

    // A 2 x 2 block from source column 1 (stride 3) into the bottom-right corner.
    texture->setData(source, 1, 0, 2, 2, 2, 2, 3);
    TextureReadback::Texels gl = texels(*texture);
    EXPECT_EQ(gl.pixel(2, 2), rgba(255, 0, 0, 255));
    EXPECT_EQ(gl.pixel(3, 2), rgba(255, 0, 0, 255));
    EXPECT_EQ(gl.pixel(2, 3), rgba(0, 255, 0, 255));
    EXPECT_EQ(gl.pixel(3, 3), rgba(255, 0, 0, 255));
    EXPECT_EQ(gl.pixel(0, 3), rgba(0, 0, 0, 255));
    EXPECT_EQ(gl.pixel(1, 1), rgba(0, 0, 0, 255));

    struct Case {
        const char* what;
        int srcX, srcY, dstX, dstY, w, h, stride;
    };
    // Each case breaks one limit of the 4 x 4 target or the 3 x 2 source. Past the right edge, 3 +
    // 2 = 5 columns; source too short, rows 1 and 2 would need 9 entries where there are 6; wider
    // than stride, 2 + 2 = 4 columns in a row of 3.
    const Case refused[] = {
        {"past the right edge", 0, 0, 3, 0, 2, 1, 3}, {"past the bottom", 0, 0, 0, 3, 1, 2, 3},
        {"source too short", 0, 1, 0, 0, 3, 2, 3},    {"negative", -1, 0, 0, 0, 1, 1, 3},
        {"wider than stride", 2, 0, 0, 0, 2, 1, 3},
    };
    const std::vector<Color> before = *texture->imageBuffer_;
    for (const Case& c : refused) {
        TextureTests::Captured log =
            capture([&] { texture->setData(source, c.srcX, c.srcY, c.dstX, c.dstY, c.w, c.h, c.stride); });
        EXPECT_TRUE(contains(log.err, "does not fit")) << c.what;
        // A refused update must leave the whole copy as it was, with no rows written before the
        // check.
        EXPECT_EQ(*texture->imageBuffer_, before) << c.what;
    }

    // Without a region the source must match the copy entry for entry: 6 colours are refused, 16
    // accepted.
    TextureTests::Captured log = capture([&] { texture->setData(source); });
    EXPECT_TRUE(contains(log.err, "needs a pixel copy of the same size"));
    SharedPtr<std::vector<Color>> whole(new std::vector<Color>(16, Color(0, 0, 255, 255)));
    texture->setData(whole);
    EXPECT_EQ(texels(*texture).pixel(3, 3), rgba(0, 0, 255, 255));
}

// A blacklisted texture never reaches its file or the callback. Once the flag is cleared, reload()
// does both, so the single record found at the end comes from the reload.
TEST_F(Texture2DTest, BlacklistedTexturesAreOnePurplePixelAndReloadReadsTheFile) {
    const std::string file = write("secret.png", TestImages::png(Image(2, 2, {7, 7, 7, 255})));
    SharedPtr<Texture2D> texture = createTexture2D(file);
    texture->setBlacklisted(true);
    texture->loadFromFile(mRecorder.loaded(), FileManager::PP_PLATFORM_TAGS);
    EXPECT_TRUE(mRecorder.loads.empty());
    ASSERT_NE(texture->name_, Texture::NO_TEXTURE);
    // Read with an explicit 1 x 1 size, so the check does not rest on the texture's own width and
    // height fields.
    EXPECT_EQ(TextureReadback::read(texture->name_, 1, 1).pixel(0, 0), rgba(128, 0, 128, 255));

    texture->setBlacklisted(false);
    TextureTests::Captured log =
        capture([&] { texture->reload(mRecorder.loaded(), FileManager::PP_PLATFORM_TAGS); });
    EXPECT_TRUE(contains(log.out, "Texture2D::reload( " + file + " )"));
    ASSERT_EQ(mRecorder.loads.size(), 1u);
    EXPECT_EQ(texels(*texture).pixel(1, 1), rgba(7, 7, 7, 255));
}

// A subtexture takes its size from TextureData, not from its UVs: a quarter of 64 and half of 32
// would give 16 x 16, but 10 x 12 is expected.
TEST_F(Texture2DTest, SubtexturesDrawWithTheirParentsGLTexture) {
    const std::string file = write("atlas.png", TestImages::png(Image(64, 32, {1, 1, 1, 255})));
    SharedPtr<Texture> parent = static_pointer_cast<Texture>(load(file));
    TextureData data;
    data.width = 10;
    data.height = 12;
    data.minU = 0.25f;
    data.minV = 0.5f;
    data.maxU = 0.5f;
    data.maxV = 1.0f;
    data.offsetX = 3.0f;
    data.offsetY = -2.0f;
    data.flags = Texture::TF_HAS_DRAW_OFFSET;
    SharedPtr<Subtexture> sub = createSubtexture("atlas/piece.png", parent, data);
    EXPECT_EQ(sub->getType(), TT_SUBTEXTURE);
    EXPECT_EQ(sub->name_, parent->name_);
    EXPECT_EQ(sub->getParentFileName(), file);
    EXPECT_EQ(sub->getSize(), Vector2(10.0f, 12.0f));
    EXPECT_EQ(sub->width_, 10u);
    // The rectangle holds an origin and a size, so the maximum UVs become 0.5 - 0.25 = 0.25 and
    // 1.0 - 0.5 = 0.5.
    EXPECT_EQ(sub->getUVRect(), Rect(0.25f, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(sub->getDrawOffset(), Vector2(3.0f, -2.0f));
    EXPECT_EQ(sub->getFlags(), unsigned(Texture::TF_HAS_DRAW_OFFSET));
    EXPECT_FALSE(sub->parentNotLoaded());

    // Detaching must clear the borrowed GL name along with the parent, or the subtexture would go
    // on drawing with a texture it no longer holds on to.
    sub->detachParent();
    EXPECT_EQ(sub->name_, Texture::NO_TEXTURE);
    EXPECT_TRUE(sub->getParent().isNull());
    sub->reloadParent(mRecorder.loaded());
    ASSERT_FALSE(sub->getParent().isNull());
    EXPECT_NE(sub->name_, Texture::NO_TEXTURE);
    // Compared with the current parent and not the earlier GL name, because reloading may produce
    // a different one.
    EXPECT_EQ(sub->name_, sub->getParent()->name_);
    EXPECT_FALSE(sub->parentNotLoaded());
    TextureManager::getManager()->clearTexture(file);
}
