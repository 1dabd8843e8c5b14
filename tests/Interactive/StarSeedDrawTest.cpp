#include "GoalObjectsTestSupport.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "Interactive/StarSeed.h"
#include "support/GLTestContext.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Color;
using Quendal::SharedPtr;
using Quendal::Sprite;
using Quendal::SpriteAnimation;
using Quendal::SpriteBatch;
using Quendal::Texture;
using Quendal::Vector2;
using TestSupport::GLTestContext;

namespace {

// One unit a pixel, the origin at the centre of the 256 x 256 target.
class StarSeedDrawTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        Vector2 centre(0.0f, 0.0f), size(256.0f, 256.0f);
        SpriteBatch::setCameraProjectionMatrix(centre, size);
    }
    static Sprite* frameSprite(const SharedPtr<Texture>& texture, const char* animation) {
        Sprite* sprite = new Sprite("gnome", texture, Vector2(), Vector2(100, 100), 0.0f, animation, 0);
        for (const char* name : {"EMPTY", "FULL"}) {
            if (std::string(name) == animation) continue;
            sprite->addAnimation(SharedPtr<SpriteAnimation>(
                new SpriteAnimation(name, texture, Vector2(), Vector2(), Vector2(100, 100))));
        }
        return sprite;
    }
    static uint32_t at(int x, int y) { return GLTestContext::readPixel(128 + x, 128 + y); }
    static bool blue(uint32_t p) { return (p & 0xff) < 40 && ((p >> 16) & 0xff) > 200; }
    static bool white(uint32_t p) { return (p & 0xff) > 240 && ((p >> 8) & 0xff) > 240 && ((p >> 16) & 0xff) > 240; }
};

// A seed holding 3 of its 5 particles shows the fill texture inside the
// gnome's body up to three fifths of its height, and the body's own colour
// above; nothing is drawn outside the body.
TEST_F(StarSeedDrawTest, FillShowsInTheLowerPartOfTheGnomeOnly) {
    SharedPtr<Texture> body = Quendal::static_pointer_cast<Texture>(
        Quendal::createProgrammaticSolidColorTexture2D("gnome-body", 4, 4, Color(255, 255, 255, 255),
                                                       Quendal::TIMC_R8G8B8A8));
    SharedPtr<Texture> overlay = Quendal::static_pointer_cast<Texture>(Quendal::createProgrammaticSolidColorTexture2D(
        "gnome-overlay", 4, 4, Color(0, 0, 0, 0), Quendal::TIMC_R8G8B8A8));
    // The fill: its first row clear, the rest opaque blue.
    SharedPtr<Quendal::ProgrammaticTexture2D> fill =
        Quendal::createProgrammaticTexture2D("gnome-fill", 4, 16, Quendal::TIMC_R8G8B8A8);
    SharedPtr<std::vector<Color>> pixels(new std::vector<Color>(64, Color(0, 0, 255, 255)));
    for (int x = 0; x < 4; ++x) (*pixels)[size_t(x)] = Color(0, 0, 0, 0);
    fill->setData(pixels);

    StarSeed seed(Vector2(), 0.0f, Vector2(1, 1));
    addBackground(seed);
    addBackground(seed);
    seed.addSprite(frameSprite(body, "EMPTY"), Vector2(), 0.0f, Vector2(1, 1), false, InteractiveObject::DL_BACK);
    seed.addSprite(frameSprite(overlay, "EMPTY"), Vector2(), 0.0f, Vector2(1, 1), false, InteractiveObject::DL_BACK);
    seed.setProperties(props({{"GnomeType", "water"}}));
    seed._initFinished();
    seed.mFillTexture = Quendal::static_pointer_cast<Texture>(fill);
    seed.mAbsorbedCount = 3;

    SpriteBatch batch;
    // Each front-layer draw moves the level halfway to three fifths.
    for (int i = 0; i < 20; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        seed.draw(&batch, InteractiveObject::DL_FRONT, false, 0.2f);
        batch.flush();
    }
    EXPECT_NEAR(seed.mFillLevel, -0.4f, 1e-3f);
    // The body spans -50 to 50; three fifths of it is up to y = 10, less the
    // clear edge row of the tile.
    for (int y : {-45, -20, -5}) EXPECT_TRUE(blue(at(0, y))) << "filled at " << y << ": " << std::hex << at(0, y);
    for (int y : {14, 30, 45}) EXPECT_TRUE(white(at(0, y))) << "empty at " << y << ": " << std::hex << at(0, y);
    EXPECT_EQ(at(70, 0), TestSupport::rgba(0, 0, 0, 255)) << "nothing outside the gnome";
    EXPECT_EQ(at(0, 70), TestSupport::rgba(0, 0, 0, 255));
}

}  // namespace
