/*
 * Checks textures whose pixels come from a colour list in memory, by reading the texels back from
 * GL. Each test creates a texture, gives it colours through setData or the solid-colour helper,
 * then compares texels read by GL name at the storage size, which can be larger than the requested
 * size. The last test takes the lost-context path, where invalidate has to come before reload,
 * because reload leaves a texture that still has a name as it is.
 */
#include "Graphics/Textures/ProgrammaticTexture2D.h"

#include "Graphics/Textures/TextureReadback.h"
#include "Graphics/Textures/TextureTestSupport.h"

using namespace Quendal;
using TestSupport::rgba;
using TextureTests::capture;
using TextureTests::contains;
using TextureTests::LoadRecorder;

namespace {

class ProgrammaticTexture2DTest : public TextureTests::TextureGLTest {};

}  // namespace

TEST_F(ProgrammaticTexture2DTest, SolidColourFillsEveryPixel) {
    SharedPtr<ProgrammaticTexture2D> swatch =
        createProgrammaticSolidColorTexture2D("swatch", 8, 8, Color(255, 0, 0, 255), TIMC_R8G8B8A8);
    EXPECT_EQ(swatch->getType(), TT_PROGRAMMATIC_TEXTURE2D);
    EXPECT_EQ(swatch->getFileName(), "swatch");
    EXPECT_EQ(swatch->width_, 8u);
    EXPECT_EQ(swatch->getMaxUV(), Vector2(1.0f, 1.0f));
    // For this type the pixel size is in width_; getSize stays at zero even though the texture is
    // 8 x 8.
    EXPECT_EQ(swatch->getSize(), Vector2(0.0f, 0.0f));
    TextureReadback::Texels texels = TextureReadback::read(swatch->name_, 8, 8);
    ASSERT_TRUE(texels.complete);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(texels.pixel(x, y), rgba(255, 0, 0, 255)) << x << "," << y;

    // 63 colours are one short of 8 x 8 = 64, so setData must log the mismatch and leave the red
    // texels in place.
    SharedPtr<std::vector<Color>> wrong(new std::vector<Color>(63, Color(0, 0, 255, 255)));
    TextureTests::Captured log = capture([&] { swatch->setData(wrong); });
    EXPECT_TRUE(contains(log.err, "source data size does not match texture size 8x8")) << log.err;
    EXPECT_EQ(TextureReadback::read(swatch->name_, 8, 8).pixel(0, 0), rgba(255, 0, 0, 255));

    log = capture([&] { swatch->setData(wrong, 0, 0, 0, 0, 1, 1, 1); });
    EXPECT_TRUE(contains(log.err, "override for specific region not currently supported!"));
}

TEST_F(ProgrammaticTexture2DTest, OddSizesArePaddedWithTransparentBlack) {
    SharedPtr<ProgrammaticTexture2D> texture = createProgrammaticTexture2D("odd", 3, 3, TIMC_R8G8B8A8);
    EXPECT_EQ(texture->width_, 3u);
    // A side of 3 is stored as 4, so the picture ends at 3 / 4 = 0.75 of the texture.
    EXPECT_EQ(texture->getMaxUV(), Vector2(0.75f, 0.75f));
    SharedPtr<std::vector<Color>> pixels = texture->create_empty_buffer();
    ASSERT_EQ(pixels->size(), 9u);
    // A fresh buffer is opaque black, which tells it apart from the padding, whose alpha is 0.
    EXPECT_EQ((*pixels)[0], Color(0, 0, 0, 255));
    // Red carries the index: pixel (2, 2) is index 2 * 3 + 2 = 8 and so has red 160. Rows copied
    // with the wrong stride would show.
    for (size_t i = 0; i < 9; ++i) (*pixels)[i] = Color(int(i) * 20, 100, 200, 255);
    texture->setData(pixels);

    TextureReadback::Texels texels = TextureReadback::read(texture->name_, 4, 4);
    ASSERT_TRUE(texels.complete);
    EXPECT_EQ(texels.pixel(0, 0), rgba(0, 100, 200, 255));
    EXPECT_EQ(texels.pixel(2, 2), rgba(160, 100, 200, 255));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(texels.pixel(3, i), rgba(0, 0, 0, 0)) << i;
        EXPECT_EQ(texels.pixel(i, 3), rgba(0, 0, 0, 0)) << i;
    }
}

TEST_F(ProgrammaticTexture2DTest, SixteenBitColourSpacesAndPremultipliedSettings) {
    SharedPtr<ProgrammaticTexture2D> packed =
        createProgrammaticSolidColorTexture2D("packed", 2, 2, Color(255, 0, 255, 255), TIMC_R5G6B5);
    EXPECT_EQ(TextureReadback::read(packed->name_, 2, 2).pixel(1, 1), rgba(255, 0, 255, 255));

    SharedPtr<ProgrammaticTexture2D> faint = createProgrammaticTexture2D("faint", 2, 2, TIMC_R8G8B8A8);
    // Set before setData, since the colours are multiplied on their way into the texture: 200 *
    // 128 / 255 gives 100, and likewise 100 gives 50 and 50 gives 25.
    faint->getSettings().premultiplyAlpha = true;
    SharedPtr<std::vector<Color>> pixels(new std::vector<Color>(4, Color(200, 100, 50, 128)));
    faint->setData(pixels);
    EXPECT_EQ(TextureReadback::read(faint->name_, 2, 2).pixel(0, 0), rgba(100, 50, 25, 128));
    EXPECT_EQ((*pixels)[0], Color(200, 100, 50, 128));  // the caller's colours stay as given
}

TEST_F(ProgrammaticTexture2DTest, ReloadAfterALostContextRebuildsFromTheLastData) {
    SharedPtr<ProgrammaticTexture2D> texture =
        createProgrammaticSolidColorTexture2D("kept", 4, 2, Color(10, 200, 30, 255), TIMC_R8G8B8A8);
    const unsigned lost = texture->name_;
    texture->invalidate();
    EXPECT_EQ(texture->name_, Texture::NO_TEXTURE);
    glDeleteTextures(1, &lost);  // what the lost context took with it

    LoadRecorder recorder;
    texture->reload(recorder.loaded(), FileManager::PP_PLATFORM_TAGS);
    ASSERT_NE(texture->name_, Texture::NO_TEXTURE);
    ASSERT_EQ(recorder.loads.size(), 1u);
    EXPECT_EQ(recorder.loads[0].path, "kept");
    EXPECT_EQ(recorder.loads[0].result, 1);
    // No colours were passed to reload, so the match shows that the texture kept its own data.
    EXPECT_EQ(TextureReadback::read(texture->name_, 4, 2).pixel(3, 1), rgba(10, 200, 30, 255));

    // A reload of a live texture changes nothing and still answers.
    const unsigned name = texture->name_;
    texture->reload(recorder.loaded(), FileManager::PP_PLATFORM_TAGS);
    EXPECT_EQ(texture->name_, name);
    EXPECT_EQ(recorder.loads.size(), 2u);
}
