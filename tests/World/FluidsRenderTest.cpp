/*
 * Draws the fluids into a real GL framebuffer and compares the pixels read back, the vertices
 * built on the CPU and the render targets with worked values. A test builds its Fluids through the
 * fixture for a chosen memory class, places particles of known diameter, swaps in a plain white
 * texture and then either draws a whole frame or calls one drawing step by itself. The memory
 * class picks the path: straight to the screen at 64, through a large and a small render target
 * above that. Screen size, platform settings and fluid descriptions are globals, so the fixture
 * sets or resets them around the tests.
 */
#include "WorldTestSupport.h"

#include "Data/GameSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/PlatformManager.h"
#include "World/Fluids.h"

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Tovik;
using Quendal::Color;
using Quendal::SharedPtr;
using Quendal::Texture;
using Quendal::Vector2;
using TestSupport::GLTestContext;

namespace {

// An opaque one-colour texture, so a teardrop covers its whole octagon with
// its vertex colour and the rings of the passes can be told apart.
class SolidTexture : public Texture {
public:
    explicit SolidTexture(const Color& color)
        : Texture("solid", Quendal::TT_PROGRAMMATIC_TEXTURE2D, Quendal::TextureSettings()) {
        glGenTextures(1, &name_);
        // The destructor deletes its name directly in GL, and GL may hand the same number out
        // again. A binding cache that still remembered the old texture under it could skip the
        // bind below.
        Quendal::GraphicsGL::invalidateTextureBindings();
        Quendal::GraphicsGL::bindTexture(name_);
        // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would treat
        // such a texture as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The colours are handed to GL as raw bytes, so this relies on Color being exactly four
        // bytes in the order r, g, b, a.
        const Color pixels[4] = {color, color, color, color};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        mMaxUV = Vector2(1, 1);
        mSize = Vector2(2, 2);
    }
    ~SolidTexture() override { glDeleteTextures(1, &name_); }
};

// The camera of these tests: 32 x 32 world units around the origin on the
// 256 x 256 test framebuffer, 8 pixels per unit.
const Vector2 kCameraPos(0.0f, 0.0f);
const Vector2 kCameraSize(32.0f, 32.0f);

// Maps a world position to the pixel holding it, for positions from -16 up to but not including 16
// on both axes. World (2.25, 0) becomes ((2.25 + 16) x 8, 16 x 8) = pixel (146, 128) after
// truncation.
uint32_t pixelAt(const Vector2& world) {
    const int x = int((world.X + 16.0f) * 8.0f);
    const int y = int((world.Y + 16.0f) * 8.0f);
    return GLTestContext::readPixel(x, y);
}

// Channel 0 is the lowest byte, which expectColor compares with red; 1 is green and 2 is blue.
int channel(uint32_t pixel, int i) { return int((pixel >> (8 * i)) & 0xff); }

// Alpha is not compared. The location text is printed with a failure, since one test checks
// several pixels through here.
void expectColor(uint32_t pixel, int r, int g, int b, int tolerance, const char* where) {
    EXPECT_NEAR(channel(pixel, 0), r, tolerance) << where;
    EXPECT_NEAR(channel(pixel, 1), g, tolerance) << where;
    EXPECT_NEAR(channel(pixel, 2), b, tolerance) << where;
}

// Records the background requests of the fluid and paints the small target
// one colour.
struct BackgroundPainter {
    int calls = 0;
    Quendal::SpriteBatch* batch = nullptr;
    Vector2 cameraPos;
    Vector2 cameraSize;
    SharedPtr<Texture> texture;

    // The parameters must point to a DrawBackgroundParameters. They are copied out so that the
    // test can compare them after the draw has returned; a second request would overwrite them,
    // but the count would show it. The quad takes the camera's own position and size, so it covers
    // the whole view.
    void paint(void* parameters) {
        const Fluids::DrawBackgroundParameters& p = *static_cast<Fluids::DrawBackgroundParameters*>(parameters);
        ++calls;
        batch = p.batch;
        cameraPos = p.cameraPos;
        cameraSize = p.cameraSize;
        p.batch->drawQuad(0, texture, p.cameraPos, 0.0f, p.cameraSize, Color::White);
    }
};

// Tests call makeFluids first, because addParticle and useSolidTexture reach through mFluids,
// which is null until then.
class FluidsRenderTest : public WorldTest::WorldGLTest {
protected:
    void SetUp() override {
        WorldTest::WorldGLTest::SetUp();
        // GLTest set GL up behind the state cache's back.
        Quendal::GraphicsGL::getState() = Quendal::GraphicsGL::State();
        // Set through GraphicsGL after its state was reset, so that the cached viewport and the
        // one GL uses agree.
        Quendal::GraphicsGL::setViewport(0, 0, GLTestContext::get().width(), GLTestContext::get().height());
        // The blending a frame has when the world reaches the fluid.
        Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        Quendal::PlatformManager::getInstancePtr()->resetToDefaults();
        // Equal to the framebuffer's 256 x 256 pixels. The render targets are sized from this
        // value, so a test wanting other targets changes it before they are set up.
        Quendal::ScreenCoord::sScreenSize = Vector2(256.0f, 256.0f);
        GameSettings::TargetFramerate = 1;
        Vector2 pos = kCameraPos, size = kCameraSize;
        Quendal::SpriteBatch::setCameraProjectionMatrix(pos, size);
    }

    void TearDown() override {
        mFluids.reset();
        // The descriptions outlive the fixture, so textures left in them by one test would still
        // be there in the next.
        for (TK::FluidDescription& d : TK::FluidDescriptions) {
            d.mTexture = SharedPtr<Texture>();
            d.mTexture2 = SharedPtr<Texture>();
            d.mTexture3 = SharedPtr<Texture>();
        }
        Quendal::PlatformManager::getInstancePtr()->resetToDefaults();
        Quendal::ScreenCoord::sScreenSize = Vector2();
        GameSettings::TargetFramerate = 1;
    }

    // The memory class is set before the Fluids exists, so that construction and drawing both see
    // it. A second call destroys the previous Fluids, which leaves references from the earlier
    // call dangling. The bounds of 20 reach past the camera's 16 on every side.
    Fluids& makeFluids(int memoryClass) {
        Quendal::PlatformManager::getInstancePtr()->memoryClass = memoryClass;
        mFluids.reset(new Fluids(TK::NUM_PARTICLES, Quendal::AABB(Vector2(-20, -20), Vector2(20, 20))));
        return *mFluids;
    }

    // A particle of the fluid at rest at pos with a teardrop of that diameter.
    int addParticle(int fluid, const Vector2& pos, float diameter, float temperature = 0.0f) {
        const int index = mFluids->addParticle(fluid, 1.0f, pos, temperature);
        // Written directly over the size the particle was added with. It stays exact because these
        // tests never step the physics, which would move the size towards its density target.
        mFluids->getParticlesForFluid(fluid)->mSize[size_t(index)] = Vector2(diameter, diameter);
        return index;
    }

    void useSolidTexture(int fluid) {
        // White leaves the vertex colour unchanged when the two are multiplied. One texture is
        // made on first use and shared by the fluids that ask for it.
        if (!mSolid) mSolid = SharedPtr<Texture>(new SolidTexture(Color::White));
        mFluids->mFluids[size_t(fluid)].mTexture = mSolid;
    }

    void clearScreen(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    std::unique_ptr<Fluids> mFluids;
    SharedPtr<Texture> mSolid;
    Quendal::SpriteBatch mBatch;
};

TEST_F(FluidsRenderTest, SmallestDevicesDrawOutlineThenBodyStraightToTheScreen) {
    Fluids& fluids = makeFluids(64);
    addParticle(TK::FT_Water, Vector2(0, 0), 4.0f);
    useSolidTexture(TK::FT_Water);
    clearScreen(0, 0, 0);

    fluids.draw(mBatch, kCameraPos, kCameraSize);

    EXPECT_FALSE(fluids.mTargetLarge);
    EXPECT_FALSE(fluids.mTargetSmall);
    // Body (radius 2) over the outline (radius 2 + 0.5), over nothing.
    const Color& body = TK::FluidDescriptions[TK::FT_Water].mColor;
    const Color& outline = TK::FluidDescriptions[TK::FT_Water].mOutlineColor;
    expectColor(pixelAt(Vector2(0, 0)), body.r, body.g, body.b, 2, "centre");
    // 2.25 lies between the body's radius of 2 and the outline's 2.5, so this pixel shows the
    // outline pass alone. If the body were drawn first, the wider outline would cover it and the
    // centre check would fail.
    expectColor(pixelAt(Vector2(2.25f, 0)), outline.r, outline.g, outline.b, 2, "outline ring");
    expectColor(pixelAt(Vector2(5, 0)), 0, 0, 0, 0, "outside");
    // Steam and ooze have no particles: nothing written for them.
    EXPECT_EQ(fluids.mDrawCounts[TK::FT_Steam], 0);
    EXPECT_EQ(fluids.mDrawCounts[TK::FT_BlackOoze], 0);
    // One teardrop is ten vertices, so one particle gives a count of 10.
    EXPECT_EQ(fluids.mDrawCounts[TK::FT_Water], 10);
}

TEST_F(FluidsRenderTest, RenderTargetsFollowTheMemoryClass) {
    struct Case {
        int memoryClass;
        int largeW, largeH, smallW, smallH;  // 0: no targets
    };
    // With a 320 x 480 screen the large target is half the screen for classes 128 and 256 and the
    // full screen for 512. The small one is half the large one each time.
    const Case cases[] = {
        {64, 0, 0, 0, 0}, {128, 160, 240, 80, 120}, {256, 160, 240, 80, 120}, {512, 320, 480, 160, 240},
    };
    Quendal::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
    for (const Case& c : cases) {
        Fluids& fluids = makeFluids(c.memoryClass);
        fluids._setupRenderTextureBuffer();
        SCOPED_TRACE(c.memoryClass);
        if (c.largeW == 0) {
            EXPECT_FALSE(fluids.mTargetLarge);
            EXPECT_FALSE(fluids.mTargetSmall);
            continue;
        }
        ASSERT_TRUE(fluids.mTargetLarge && fluids.mTargetSmall);
        EXPECT_EQ(fluids.mTargetLarge->getSize(), Vector2(float(c.largeW), float(c.largeH)));
        EXPECT_EQ(fluids.mTargetSmall->getSize(), Vector2(float(c.smallW), float(c.smallH)));
        EXPECT_EQ(fluids.mTargetLarge->getSettings().colorspace, Quendal::TIMC_R4G4B4A4);
    }
}

TEST_F(FluidsRenderTest, OozeTakesTheColourOfItsTemperature) {
    Fluids& fluids = makeFluids(64);
    // No draw runs in this test, so the vertex buffer is created by hand before vertices are
    // written.
    fluids._initVertexBuffer();
    const TK::FluidDescription& ooze = TK::FluidDescriptions[TK::FT_BlackOoze];
    struct Case {
        float temperature;
        bool outline;
        Color expected;
    };
    const Case cases[] = {
        {-1.0f, false, ooze.mColdColor},       {0.0f, false, ooze.mColor},       {1.0f, false, ooze.mHotColor},
        {-1.0f, true, ooze.mColdOutlineColor}, {0.0f, true, ooze.mOutlineColor}, {1.0f, true, ooze.mHotOutlineColor},
    };
    const int index = addParticle(TK::FT_BlackOoze, Vector2(0, 0), 2.0f);
    for (const Case& c : cases) {
        fluids.getParticlesForFluid(TK::FT_BlackOoze)->mTemperature[size_t(index)] = c.temperature;
        fluids._updateDrawBufferSubData(TK::FT_BlackOoze, c.outline);
        ASSERT_EQ(fluids.mDrawCounts[TK::FT_BlackOoze], 10);
        // Each fluid owns a block of mVertsPerFluid vertices, and ooze is fluid 2, so its block
        // starts at twice that. Vertex 3 is simply one of the teardrop's ten.
        const Quendal::PositionTextureColorVert& v = fluids.mVertices[size_t(2 * fluids.mVertsPerFluid + 3)];
        EXPECT_EQ(Color(v.r, v.g, v.b, v.a), c.expected) << c.temperature << (c.outline ? " outline" : " body");
        // The outline pass widens the teardrop by half a unit.
        float farthest = 0.0f;
        for (int i = 0; i < 10; ++i) {
            const Quendal::PositionTextureColorVert& p = fluids.mVertices[size_t(2 * fluids.mVertsPerFluid + i)];
            // The particle sits at the origin, so a vertex's length is its distance from the
            // centre: 1 for the body of diameter 2, and 1.5 for the outline.
            farthest = std::max(farthest, Vector2(p.x, p.y).length());
        }
        EXPECT_NEAR(farthest, c.outline ? 1.5f : 1.0f, 1e-4f);
    }
    // Emptying the fluid empties its count.
    fluids.removeParticle(ParticleDescription(TK::FT_BlackOoze, index));
    fluids._updateDrawBufferSubData(TK::FT_BlackOoze, false);
    EXPECT_EQ(fluids.mDrawCounts[TK::FT_BlackOoze], 0);
}

TEST_F(FluidsRenderTest, RefractionGridWobblesWithThePhase) {
    Fluids& fluids = makeFluids(256);
    Quendal::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
    fluids._setupRenderTextureBuffer();
    const Vector2 maxUV = fluids.mTargetSmall->getMaxUV();
    const Vector2 pos(10, 20), size(30, 48);

    // The phase is static and may start at any value, so it is read before the build, which uses
    // it and then advances it by 0.1. The second pass also shows that the grid is rebuilt rather
    // than appended to, as the size stays 816.
    for (int frame = 0; frame < 2; ++frame) {
        const float phase = Fluids::sRefractionPhase;
        fluids._buildRefractionGrid(pos, size, 150);
        EXPECT_NEAR(Fluids::sRefractionPhase, phase + 0.1f, 1e-6f);
        const std::vector<Quendal::PositionTextureColorVert>& v = fluids.mRefractionVerts;
        // 24 strips of 34 vertices. A strip has 16 points on each of its two rows, 32 in all, plus
        // its first and last point repeated; the repeats give triangles without area that join the
        // strips into one.
        ASSERT_EQ(v.size(), 816u);
        // Strip 0 starts with point (0, 0) twice; strip i's first real pair
        // is (i, 0), (i + 1, 0).
        EXPECT_EQ(v[0].x, v[1].x);
        EXPECT_EQ(v[0].y, v[1].y);
        EXPECT_EQ(v[33].x, v[32].x);
        const float c = std::cos(phase), s = std::sin(phase);
        struct Point {
            int r, j;
            float p, q;  // the expected wobble factors
        };
        // (r + j) mod 9: 0 -> cos, sin; 4 -> sin, sin; 5 -> sin, cos.
        const Point points[] = {{0, 0, c, s}, {1, 3, s, s}, {2, 3, s, c}, {3, 15, c, s}};
        for (const Point& pt : points) {
            // Point (r, j) of strip r sits at 1 + 2 j; the last row only in strip 23.
            const Quendal::PositionTextureColorVert& p = v[size_t(pt.r * 34 + 1 + 2 * pt.j)];
            // The grid is centred on pos: x starts at 10 - 30 / 2 = -5 and moves by 30 / 15 = 2,
            // while y starts at 20 + 48 / 2 = 44 and falls by 48 / 24 = 2.
            EXPECT_NEAR(p.x, -5.0f + 2.0f * float(pt.j), 1e-4f);
            EXPECT_NEAR(p.y, 44.0f - 2.0f * float(pt.r), 1e-4f);
            EXPECT_NEAR(p.u, maxUV.X / 15.0f * float(pt.j) + 0.005f * pt.p, 1e-6f);
            EXPECT_NEAR(p.v, maxUV.Y - maxUV.Y / 24.0f * float(pt.r) + 0.005f * pt.q, 1e-6f);
            EXPECT_EQ(p.r, 150);
            // With GL_ONE, GL_ONE_MINUS_SRC_ALPHA blending, zero alpha keeps all of what is
            // already there, so the background is purely added on top.
            EXPECT_EQ(p.a, 0);
        }
        const Quendal::PositionTextureColorVert& last = v.back();
        EXPECT_NEAR(last.y, -4.0f, 1e-4f);
        EXPECT_NEAR(last.x, 25.0f, 1e-4f);
    }
}

TEST_F(FluidsRenderTest, LargerDevicesComposeTheFluidWithTheRefractedBackground) {
    Fluids& fluids = makeFluids(512);
    BackgroundPainter painter;
    painter.texture = SharedPtr<Texture>(new SolidTexture(Color(255, 0, 0, 255)));
    // The callback refers to the local painter, so the fluid must not draw again once this test
    // body has ended.
    fluids.mDrawBackgroundCallback = Quendal::makeCallback(&painter, &BackgroundPainter::paint);
    addParticle(TK::FT_Water, Vector2(0, 0), 4.0f);
    addParticle(TK::FT_BlackOoze, Vector2(8, 0), 2.0f);
    useSolidTexture(TK::FT_Water);
    useSolidTexture(TK::FT_BlackOoze);
    clearScreen(0, 0, 0.25f);

    fluids.draw(mBatch, kCameraPos, kCameraSize);

    EXPECT_EQ(painter.calls, 1);
    EXPECT_EQ(painter.batch, &mBatch);
    EXPECT_EQ(painter.cameraPos, kCameraPos);
    EXPECT_EQ(painter.cameraSize, kCameraSize);
    ASSERT_TRUE(fluids.mTargetLarge && fluids.mTargetSmall);
    EXPECT_EQ(fluids.mTargetLarge->getSize(), Vector2(256, 256));
    EXPECT_EQ(fluids.mTargetSmall->getSize(), Vector2(128, 128));

    // Water body plus 150/255 of the red background; its outline ring shows
    // the plain outline colour; ooze is drawn over everything unrefracted; the
    // screen shows through where there is no fluid. The targets keep four
    // bits per channel.
    const Color& body = TK::FluidDescriptions[TK::FT_Water].mColor;
    const Color& outline = TK::FluidDescriptions[TK::FT_Water].mOutlineColor;
    const Color& ooze = TK::FluidDescriptions[TK::FT_BlackOoze].mColor;
    // A four-bit channel moves in steps of 255 / 15 = 17, so storing a colour can shift it by up
    // to 8.5. The tolerance of 12 covers that with a little to spare.
    expectColor(pixelAt(Vector2(0, 0)), std::min(255, body.r + 150), body.g, body.b, 12, "refracted water");
    expectColor(pixelAt(Vector2(2.25f, 0)), outline.r, outline.g, outline.b, 12, "water outline");
    expectColor(pixelAt(Vector2(8, 0)), ooze.r, ooze.g, ooze.b, 12, "ooze");
    // The clear value 0.25 x 255 = 63.75 is stored as 64. The tolerance is tight because this
    // pixel must not be touched by the composition.
    expectColor(pixelAt(Vector2(-8, 8)), 0, 0, 64, 1, "no fluid");

    GLint buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    // While an array buffer is bound, GL reads vertex pointers as offsets into it, so a leftover
    // binding would break later drawing from client memory.
    EXPECT_EQ(buffer, 0);
}

TEST_F(FluidsRenderTest, RecreatedContextGetsNewTargetsAndBuffersAndDrawsAgain) {
    Fluids& fluids = makeFluids(512);
    addParticle(TK::FT_Water, Vector2(0, 0), 4.0f);
    useSolidTexture(TK::FT_Water);
    fluids.draw(mBatch, kCameraPos, kCameraSize);
    ASSERT_NE(fluids.mVertexBuffer, 0u);
    // Kept only as an address to compare with; the object behind it may be gone after the context
    // is recreated.
    Quendal::RenderTexture2D* oldLarge = fluids.mTargetLarge.get();

    fluids.recreateGraphicsContext();

    EXPECT_NE(fluids.mTargetLarge.get(), oldLarge);
    ASSERT_TRUE(fluids.mTargetLarge);
    EXPECT_NE(fluids.mTargetLarge->name_, Texture::NO_TEXTURE);
    EXPECT_NE(fluids.mVertexBuffer, 0u);
    // Three fluids times ten vertices for each possible particle.
    EXPECT_EQ(fluids.mVertexCount, TK::NUM_PARTICLES * 30);
    clearScreen(0, 0, 0);
    fluids.draw(mBatch, kCameraPos, kCameraSize);
    const Color& body = TK::FluidDescriptions[TK::FT_Water].mColor;
    // No background callback is set in this test, so the body colour is expected without an added
    // background share.
    expectColor(pixelAt(Vector2(0, 0)), body.r, body.g, body.b, 12, "water after the new context");
}

TEST_F(FluidsRenderTest, FluidTexturesFillEverySlotAndReloadInPlace) {
    GameSettings::loadFluidTextures();
    const SharedPtr<Texture> color = TK::FluidDescriptions[0].mTexture;
    const SharedPtr<Texture> alpha = TK::FluidDescriptions[0].mTexture3;
    ASSERT_TRUE(color && alpha);
    EXPECT_EQ(color->getFileName(), "/Tovik/Textures/water_color.webp");
    EXPECT_EQ(alpha->getFileName(), "/Tovik/Textures/water_alpha.webp");
    EXPECT_EQ(color->getSize(), Vector2(32, 32));
    for (const TK::FluidDescription& d : TK::FluidDescriptions) {
        // These compare the pointers, so all descriptions must share one colour texture and one
        // alpha texture rather than hold equal copies.
        EXPECT_EQ(d.mTexture, color);
        EXPECT_EQ(d.mTexture2, color);
        EXPECT_EQ(d.mTexture3, alpha);
    }

    // After a lost context the old GL name means nothing; reloading puts a
    // live one into the same objects.
    color->invalidate();
    GameSettings::reloadFluidTextures();
    // The same object must still be in the slot, so whoever holds a pointer to it sees the
    // reloaded texture without being told.
    EXPECT_EQ(TK::FluidDescriptions[1].mTexture, color);
    EXPECT_NE(color->name_, Texture::NO_TEXTURE);
    // glIsTexture is true only for a name that has been bound at least once, so this proves more
    // than a nonzero number does.
    EXPECT_TRUE(glIsTexture(color->name_));
}

}  // namespace
