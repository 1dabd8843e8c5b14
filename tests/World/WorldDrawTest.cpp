#include "WorldTestSupport.h"

#include "Data/GameSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/SeaweedStrand.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Utilities/PlatformManager.h"
#include "World/Fluids.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/WorldCharacter.h"

#include <EGL/egl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <filesystem>
#include <memory>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Color;
using Quendal::GraphicsGL;
using Quendal::SharedPtr;
using Quendal::Texture;
using Quendal::Vector2;

namespace {

const int kWidth = 320;
const int kHeight = 480;
// The whole width of an 80-column level on the 320 x 480 screen: 5 pixels a unit.
const Vector2 kCameraPos(0.0f, 0.0f);
const Vector2 kCameraSize(64.0f, 96.0f);

// A 320 x 480 framebuffer with a depth buffer (the world draws its passes
// at fixed depths), bound through the state cache so that the world's own
// render targets come back to it.
class Offscreen {
public:
    Offscreen() {
        auto proc = [](const char* name) { return eglGetProcAddress(name); };
        genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSOESPROC>(proc("glGenRenderbuffersOES"));
        bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFEROESPROC>(proc("glBindRenderbufferOES"));
        storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEOESPROC>(proc("glRenderbufferStorageOES"));
        attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>(proc("glFramebufferRenderbufferOES"));
        deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSOESPROC>(proc("glDeleteRenderbuffersOES"));
        const GraphicsGL::Procs& procs = GraphicsGL::getProcs();
        procs.glGenFramebuffersOES(1, &mFramebuffer);
        GraphicsGL::bindFramebuffer(int(mFramebuffer));
        genRenderbuffers(2, mRenderbuffers);
        bindRenderbuffer(GL_RENDERBUFFER_OES, mRenderbuffers[0]);
        storage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, kWidth, kHeight);
        attach(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, mRenderbuffers[0]);
        bindRenderbuffer(GL_RENDERBUFFER_OES, mRenderbuffers[1]);
        storage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, kWidth, kHeight);
        attach(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, mRenderbuffers[1]);
        mComplete = procs.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
        GraphicsGL::bindFramebuffer(0);
    }

    ~Offscreen() {
        GraphicsGL::bindFramebuffer(0);
        GraphicsGL::getProcs().glDeleteFramebuffersOES(1, &mFramebuffer);
        deleteRenderbuffers(2, mRenderbuffers);
    }

    bool complete() const { return mComplete; }

    void bind() {
        GraphicsGL::bindFramebuffer(int(mFramebuffer));
        GraphicsGL::setViewport(0, 0, kWidth, kHeight);
    }

    // Rows top first.
    std::vector<Color> read() {
        std::vector<Color> pixels(size_t(kWidth) * kHeight);
        std::vector<Color> bottomFirst(pixels.size());
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
        for (int y = 0; y < kHeight; ++y) {
            std::copy_n(&bottomFirst[size_t(kHeight - 1 - y) * kWidth], kWidth, &pixels[size_t(y) * kWidth]);
        }
        return pixels;
    }

private:
    PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEOESPROC storage;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC attach;
    PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers;
    GLuint mFramebuffer = 0;
    GLuint mRenderbuffers[2] = {0, 0};
    bool mComplete = false;
};

// What the sampled pixels must look like. The terrain textures are noisy,
// so each class is a rule on the colour rather than one value.
enum Look { DIRT, ROCK, ICE, WATER, BACKDROP };
const char* const kLookNames[] = {"dirt", "rock", "ice", "water", "backdrop"};

bool looksLike(Look look, const Color& c) {
    const int r = c.r, g = c.g, b = c.b;
    const int spread = std::max({r, g, b}) - std::min({r, g, b});
    switch (look) {
        case DIRT: return r > g && g > b && r > b + 30;
        case ROCK: return spread < 24 && r > 80 && r < 210;
        case ICE: return b > 200 && g > 190 && r > 140;
        case WATER: return b > r + 60 && g > r + 40 && r < 150;
        case BACKDROP: return r > g && b > g && std::max({r, g, b}) < 120;
    }
    return false;
}

class WorldDrawTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        GraphicsGL::getState() = GraphicsGL::State();
        GraphicsGL::setViewport(0, 0, TestSupport::GLTestContext::get().width(),
                                TestSupport::GLTestContext::get().height());
        mTarget = std::make_unique<Offscreen>();
        Quendal::ScreenCoord::sScreenSize = Vector2(float(kWidth), float(kHeight));
        Quendal::PlatformManager::getInstancePtr()->resetToDefaults();
        Quendal::PlatformManager::getInstancePtr()->memoryClass = 512;
        GameSettings::loadFluidTextures();
        // The backdrop tiles: the camera sees more of it than one image.
        Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
        Quendal::TextureSettings repeat(Quendal::TextureSettings::TSF_LINEAR_FILTER);
        for (const char* name :
             {"/Tovik/Textures/materials_rock_backdrop", "/Tovik/Textures/materials_rock_backdrop-bright"}) {
            textures->setTextureSettings(name, repeat);
        }
    }

    void TearDown() override {
        GraphicsGL::bindFramebuffer(0);
        mTarget.reset();
        for (TK::FluidDescription& d : TK::FluidDescriptions) {
            d.mTexture = d.mTexture2 = d.mTexture3 = SharedPtr<Texture>();
        }
        Quendal::PlatformManager::getInstancePtr()->resetToDefaults();
        Quendal::ScreenCoord::sScreenSize = Vector2();
    }

    // As the play screen and the end of a level load leave a world.
    std::unique_ptr<World> levelWorld(const std::string& name) {
        Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
        std::unique_ptr<World> world(new World(0.8f, 90));
        for (const char* fill : {"materials_dirt", "materials_stone_small", "materials_ice"}) {
            world->mFillTextures.push_back(textures->getTexture(std::string("/Tovik/Textures/") + fill + ".webp"));
        }
        world->mBackdropTexture = textures->getTexture("/Tovik/Textures/materials_rock_backdrop.webp");
        world->mBackdropBrightTexture = textures->getTexture("/Tovik/Textures/materials_rock_backdrop-bright.webp");
        DoneCounter done;
        world->loadLevel("/Tovik/Levels/" + name + ".png", done.callback());
        EXPECT_EQ(done.calls, 1) << name;
        return world;
    }

    std::vector<Color> render(World& world, int partMask) {
        mTarget->bind();
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Vector2 pos = kCameraPos, size = kCameraSize;
        Quendal::SpriteBatch::setCameraProjectionMatrix(pos, size);
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        world.draw(&mBatch, pos, size, partMask);
        mBatch.flush();
        std::vector<Color> pixels = mTarget->read();
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
        GraphicsGL::bindFramebuffer(0);
        return pixels;
    }

    // The average of the 3 x 3 pixels around a world point.
    static Color sample(const std::vector<Color>& pixels, const Vector2& p) {
        const int x = int((p.X - (kCameraPos.X - kCameraSize.X * 0.5f)) * float(kWidth) / kCameraSize.X);
        const int y = int(((kCameraPos.Y + kCameraSize.Y * 0.5f) - p.Y) * float(kHeight) / kCameraSize.Y);
        int sum[3] = {0, 0, 0};
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const Color& c = pixels[size_t(std::clamp(y + dy, 0, kHeight - 1)) * kWidth +
                                        size_t(std::clamp(x + dx, 0, kWidth - 1))];
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
            }
        }
        return Color(uint8_t(sum[0] / 9), uint8_t(sum[1] / 9), uint8_t(sum[2] / 9), 255);
    }

    // Cells whose 5 x 5 neighbourhood is all one material: their centres are
    // away from every outline and slope.
    static std::vector<GridCell> deepCells(World& w, int material) {
        std::vector<GridCell> cells;
        const int columns = w.mGrid->mColumns, rows = w.mGrid->mRows;
        for (int y = 2; y < rows - 2; ++y) {
            for (int x = 2; x < columns - 2; ++x) {
                bool deep = true;
                for (int dy = -2; dy <= 2 && deep; ++dy) {
                    for (int dx = -2; dx <= 2 && deep; ++dx) {
                        deep = w.mMaterialGrid->mData[(x + dx) + (y + dy) * columns].mMaterial == material;
                    }
                }
                if (deep) cells.push_back(GridCell(x, y));
            }
        }
        return cells;
    }

    void savePng(const std::string& name, const std::vector<Color>& pixels) {
        const std::filesystem::path out =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("WorldDraw_" + name + ".png");
        WorldTest::writePng(out.string(), kWidth, kHeight, pixels);
        EXPECT_TRUE(std::filesystem::exists(out)) << out;
    }

    // Made in SetUp: GL calls need the test context current, which a member built before SetUp would not have.
    std::unique_ptr<Offscreen> mTarget;
    Quendal::SpriteBatch mBatch;
};

TEST_F(WorldDrawTest, RenderTargetSizes) {
    struct Case {
        int cells;
        unsigned pixels;
    };
    // 4 pixels a cell, to a power of two, within 2 and 1024.
    const Case cases[] = {{160, 1024}, {120, 512}, {300, 1024}, {8, 32}, {0, 2}, {80, 512}, {48, 256}};
    for (const Case& c : cases) EXPECT_EQ(World::_rockTargetSize(c.cells), c.pixels) << c.cells;

    Quendal::ScreenCoord::sScreenSize = Vector2(480.0f, 320.0f);
    Quendal::PlatformManager::getInstancePtr()->screenScale = 2.0f;
    unsigned width = 0, height = 0;
    World::_screenTargetSize(width, height);
    EXPECT_EQ(width, 480u);
    EXPECT_EQ(height, 256u);

    Quendal::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
    Quendal::PlatformManager::getInstancePtr()->screenScale = 1.0f;
    std::unique_ptr<World> world = levelWorld("sandbox");
    ASSERT_TRUE(world->mRockTarget && world->mScreenTarget);
    EXPECT_EQ(world->mRockTarget->getSize(), Vector2(512, 512));  // 80 x 120 cells
    EXPECT_EQ(world->mRockTarget->getSettings().wrapU, unsigned(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(world->mScreenTarget->getSize(), Vector2(160, 192));
}

TEST_F(WorldDrawTest, CoalGlowFollowsItsPhase) {
    struct Case {
        float phase;
        Color glow;
    };
    // f = trunc(10.24 phase + 217.6), v = 256 - f within 0..255.
    const Case cases[] = {
        {0.0f, Color(61, 52, 35, 39)},
        {-21.25f, Color(255, 246, 229, 255)},  // f = 0: v limited to 255
        {3.0f, Color(33, 24, 7, 8)},            // f = 248, v = 8
        {10.0f, Color(26, 17, 0, 0)},           // past the end: v = 0
    };
    for (const Case& c : cases) EXPECT_EQ(World::coalGlowColor(c.phase), c.glow) << c.phase;
}

TEST_F(WorldDrawTest, OriginalLevelsShowTerrainWaterAndBackdrop) {
    ASSERT_TRUE(mTarget->complete());
    for (const char* name : {"sandbox", "fluids_and_ice", "goal_basin"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<World> world = levelWorld(name);
        World& w = *world;
        ASSERT_TRUE(w.mFluids != nullptr);
        // The water particles of the image as settled drops that touch.
        Quendal::FluidParticleSet* water = w.mFluids->getParticlesForFluid(TK::FT_Water);
        for (int i = 0; i <= water->mHighestIndex; ++i) water->mSize[size_t(i)] = Vector2(2.6f, 2.6f);

        const std::vector<Color> pixels = render(w, World::DP_TERRAIN | World::DP_FLUID | World::DP_OBJECTS);
        savePng(name, pixels);

        const struct {
            int material;
            Look look;
        } terrain[] = {{TK::MT_Dirt, DIRT}, {TK::MT_Rock, ROCK}, {TK::MT_Ice, ICE}};
        for (const auto& t : terrain) {
            const std::vector<GridCell> cells = deepCells(w, t.material);
            int wrong = 0;
            for (const GridCell& cell : cells) {
                const Color c = sample(pixels, w.mGrid->getCellPos(cell));
                if (!looksLike(t.look, c)) {
                    ++wrong;
                    if (wrong <= 3) {
                        ADD_FAILURE() << kLookNames[t.look] << " cell " << cell.X << "," << cell.Y << " shows "
                                      << int(c.r) << "," << int(c.g) << "," << int(c.b);
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << kLookNames[t.look] << " over " << cells.size() << " cells";
        }

        // Water where its drops lie thick: a drop with five neighbours
        // within two units (the image puts them on every third diagonal), in
        // an empty cell.
        int waterChecked = 0;
        for (int i = 0; i <= water->mHighestIndex && waterChecked < 20; ++i) {
            if (!water->mAlive[size_t(i)]) continue;
            const Vector2 p = water->mPos[size_t(i)];
            int near = 0;
            for (int j = 0; j <= water->mHighestIndex; ++j) {
                near += j != i && water->mAlive[size_t(j)] && (water->mPos[size_t(j)] - p).length() < 2.0f;
            }
            const GridCell cell = w.mGrid->getCellForPos(p);
            if (near < 5 || w.mMaterialGrid->mData[cell.X + cell.Y * w.mGrid->mColumns].mMaterial != 0) continue;
            const Color c = sample(pixels, p);
            EXPECT_TRUE(looksLike(WATER, c)) << "drop at " << p.X << "," << p.Y << ": " << int(c.r) << ","
                                             << int(c.g) << "," << int(c.b);
            ++waterChecked;
        }
        if (water->mCount > 0) {
            EXPECT_GT(waterChecked, 0);
        }
    }
}

// The catalogued levels fill the play screen; a strip of 80 x 48 cells
// (19.2 units either side of the middle) leaves bands above and below it,
// where only the backdrop shows.
TEST_F(WorldDrawTest, AboveAndBelowAShortLevelOnlyTheBackdropShows) {
    ASSERT_TRUE(mTarget->complete());
    std::unique_ptr<World> world = levelWorld("supply_chain");
    ASSERT_EQ(world->mGrid->mRows, 48);
    const std::vector<Color> pixels = render(*world, World::DP_TERRAIN | World::DP_FLUID | World::DP_OBJECTS);
    for (float x = -28.0f; x <= 28.0f; x += 8.0f) {
        for (float y : {44.0f, 30.0f, -30.0f, -44.0f}) {
            const Color c = sample(pixels, Vector2(x, y));
            EXPECT_TRUE(looksLike(BACKDROP, c))
                << "at " << x << "," << y << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b);
        }
    }
}

TEST_F(WorldDrawTest, RockMaskIsWhiteOverRockOnly) {
    std::unique_ptr<World> world = levelWorld("sandbox");
    World& w = *world;
    render(w, World::DP_TERRAIN);
    EXPECT_FALSE(w.mRockTargetDirty);
    ASSERT_TRUE(w.mRockTarget);

    // The target spans the level: its pixel for a world point.
    w.mRockTarget->bind();
    auto maskAt = [&](const GridCell& cell) {
        const Vector2 p = w.mGrid->getCellPos(cell);
        const Vector2 size = w.mRockTarget->getSize();
        const int x = int((p.X - w.mBounds.Min.X) / (w.mBounds.Max.X - w.mBounds.Min.X) * size.X);
        const int y = int((p.Y - w.mBounds.Min.Y) / (w.mBounds.Max.Y - w.mBounds.Min.Y) * size.Y);
        return TestSupport::GLTestContext::readPixel(x, y);
    };
    const uint32_t white = TestSupport::rgba(255, 255, 255, 255) & 0x00ffffffu;
    for (const GridCell& cell : deepCells(w, TK::MT_Rock)) EXPECT_EQ(maskAt(cell) & 0x00ffffffu, white);
    for (const GridCell& cell : deepCells(w, TK::MT_Dirt)) EXPECT_EQ(maskAt(cell) & 0x00ffffffu, 0u);
    w.mRockTarget->unbind();
}

TEST_F(WorldDrawTest, EditorMaskLeavesOutTheObjects) {
    std::unique_ptr<World> world = levelWorld("sandbox");
    World& w = *world;
    ASSERT_FALSE(w.mObjects.empty());
    const std::vector<Color> game = render(w, World::DP_TERRAIN | World::DP_FLUID | World::DP_OBJECTS);
    const std::vector<Color> editor = render(w, World::DP_TERRAIN | World::DP_FLUID);

    // The plank shows only in the game's picture; the terrain far from it
    // is the same in both.
    const Vector2 plank = w.mObjects[0]->getWorldPosition();
    const Color a = sample(game, plank), b = sample(editor, plank);
    EXPECT_NE(a, b);
    const Vector2 far = w.mGrid->getCellPos(deepCells(w, TK::MT_Dirt).front());
    EXPECT_EQ(sample(game, far), sample(editor, far));
}

// A story character that paints a square of its own colour and counts its
// draws.
class SquareCharacter : public WorldCharacter {
public:
    SquareCharacter(const Vector2& position, float side, const Color& color)
        : mPosition(position), mSide(side), mColor(color) {}
    void update(float) override {}
    void draw(Quendal::SpriteBatch* batch, bool, bool) override {
        ++draws;
        batch->drawQuadColored(mPosition, 0.0f, Vector2(mSide, mSide), mColor);
    }
    Vector2 mPosition;
    float mSide;
    Color mColor;
    int draws = 0;
};

// The characters stand on their draw layers while the level has a goal; the
// villain is drawn through the first goal's box, so nothing of it shows
// outside that box however large it is.
TEST_F(WorldDrawTest, CharactersAreDrawnOnlyWithAGoalAndTheVillainOnlyInsideIt) {
    std::unique_ptr<World> world = levelWorld("goal_basin");
    World& w = *world;
    InteractiveObject* goal = w.mObjects[1];
    const Quendal::AABB box = goal->mBoundingBox;
    ASSERT_TRUE(box.Valid);
    const Vector2 centre = goal->getWorldPosition();
    const Vector2 hollow = w.mGrid->getCellPos(GridCell(36, 41));  // empty, away from the goal
    SquareCharacter hero(hollow, 1.5f, Color(0, 255, 0, 255));
    SquareCharacter villain(centre, 40.0f, Color(255, 0, 0, 255));
    w.mHeroActor = &hero;
    w.mVillainActor = &villain;
    // The level's own goal is set aside: the marker stands in for it.
    const std::vector<Portal*> levelGoals = w.mGoals;
    w.mGoals.clear();

    const int allParts = World::DP_TERRAIN | World::DP_FLUID | World::DP_OBJECTS;
    render(w, allParts);
    EXPECT_EQ(hero.draws, 0) << "no goal, no characters";
    EXPECT_EQ(villain.draws, 0);

    w.mGoals.push_back(static_cast<Portal*>(static_cast<void*>(goal)));
    const std::vector<Color> pixels = render(w, allParts);
    EXPECT_EQ(hero.draws, 1);
    EXPECT_EQ(villain.draws, 1);
    EXPECT_EQ(sample(pixels, hollow), Color(0, 255, 0, 255));
    const Color inside = sample(pixels, centre);
    // The picture is 2 units smaller than the box: a small goal shows a thin
    // strip of it, so the sample mixes in a little of the surroundings.
    EXPECT_GT(inside.r, 150) << "the villain shows in the goal's box";
    EXPECT_LT(inside.g, 60);
    const Vector2 outside(box.Max.X + 3.0f, centre.Y);
    EXPECT_LT(sample(pixels, outside).r, 200) << "and nowhere outside it";
    w.mHeroActor = nullptr;
    w.mVillainActor = nullptr;
    w.mGoals = levelGoals;
}

// Texture numbers 72 to 79 lie past the particle list and still draw; a
// number past every image leaves its set undrawn instead of reading past
// the list.
TEST_F(WorldDrawTest, ParticlesPastTheListDrawWithTheirOwnImages) {
    std::unique_ptr<World> world = levelWorld("sandbox");
    World& w = *world;
    const int allParts = World::DP_TERRAIN | World::DP_FLUID | World::DP_OBJECTS;
    const Vector2 spot = w.mGrid->getCellPos(GridCell(60, 8));  // open air
    const Color empty = sample(render(w, allParts), spot);

    int bubble = -1;
    w.mTopParticles->addParticle(1.0f, spot, 0.0f, Vector2(3.0f, 3.0f), bubble);
    ASSERT_GE(bubble, 0);
    w.mTopParticles->mParticles[size_t(bubble)].mTextureIndex = 74;
    EXPECT_NE(sample(render(w, allParts), spot), empty);

    int stray = -1;
    w.mTopParticles->addParticle(1.0f, spot + Vector2(10.0f, 0.0f), 0.0f, Vector2(3.0f, 3.0f), stray);
    w.mTopParticles->mParticles[size_t(stray)].mTextureIndex = 90;
    EXPECT_EQ(sample(render(w, allParts), spot), empty);
}

TEST_F(WorldDrawTest, LostContextIsRebuiltAndDrawsTheSame) {
    std::unique_ptr<World> world = levelWorld("fluids_and_ice");
    World& w = *world;
    const std::vector<Color> before = render(w, World::DP_TERRAIN | World::DP_FLUID | World::DP_OBJECTS);
    w.recreateGraphicsContext();
    EXPECT_TRUE(w.mRockTargetDirty);
    const std::vector<Color> after = render(w, World::DP_TERRAIN | World::DP_FLUID | World::DP_OBJECTS);
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += !(before[i] == after[i]);
    // Only the wobble of the water's refraction moves between frames.
    EXPECT_LT(differing, int(before.size() / 20));
}

// The soft bodies drawn as play leaves them a few seconds in: the balloon's
// rubber stretched over its points, the neck over the spout's mouth and the
// string below the knot (the rafts ride under the basin's water). The frame is written to
// soft_bodies.png beside the test binary.
TEST_F(WorldDrawTest, SoftBodiesDrawTheirMeshNeckAndString) {
    Quendal::ScreenCoord::sResConvert = Vector2(1.0f, 1.0f);
    std::unique_ptr<World> world = levelWorld("soft_bodies");
    for (int i = 0; i < 150; ++i) {
        world->preUpdate(TK::PhysicsUpdateRate);
        world->update(TK::PhysicsUpdateRate);
        world->postUpdate(TK::PhysicsUpdateRate);
    }
    Tovik::WaterBalloon* balloon = nullptr;
    for (InteractiveObject* o : world->mObjects) {
        if (o->mObjectType == InteractiveObject::OT_WATER_BALLOON) balloon = static_cast<Tovik::WaterBalloon*>(o);
    }
    ASSERT_NE(nullptr, balloon);
    ASSERT_NE(nullptr, balloon->getAttachedSpout()) << "still tied, so the neck shows";
    ASSERT_NE(nullptr, balloon->getString());

    const std::vector<Color> pixels = render(*world, World::DP_TERRAIN | World::DP_FLUID | World::DP_OBJECTS);
    const Color rubber = sample(pixels, balloon->getWorldPosition() + Vector2(0.8f, -0.5f));
    EXPECT_TRUE(rubber.r > rubber.g + 80 && rubber.r > rubber.b + 60)
        << "balloon skin " << int(rubber.r) << "," << int(rubber.g) << "," << int(rubber.b);
    const Color neck = sample(pixels, balloon->getAttachedSpout()->getWorldMouthPosition(0.0f));
    EXPECT_TRUE(neck.r > neck.g + 60) << "neck " << int(neck.r) << "," << int(neck.g) << "," << int(neck.b);
    const Quendal::ParticleSet& string = balloon->getString()->getParticles();
    const Vector2 middle = string.mParticles[size_t(string.mCount / 2)].mPos;
    const Color white = sample(pixels, middle);
    EXPECT_GT(int(white.r) + int(white.g) + int(white.b), 3 * 120) << "string at " << middle.X << "," << middle.Y;

    const std::filesystem::path out = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "soft_bodies.png";
    WorldTest::writePng(out.string(), kWidth, kHeight, pixels);
    EXPECT_TRUE(std::filesystem::exists(out)) << out;
    Quendal::ScreenCoord::sResConvert = Vector2();
}

}  // namespace
