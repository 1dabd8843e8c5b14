#include "GoalObjectsTestSupport.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "Interactive/Pipe.h"
#include "World/WorldTestSupport.h"
#include "support/GLTestContext.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tovik;
using GoalTest::props;
using Quendal::Color;
using Quendal::SharedPtr;
using Quendal::SpriteBatch;
using Quendal::Texture;
using Quendal::Vector2;
using TestSupport::GLTestContext;

namespace {

// 16 pixels a unit: a pipe from (0, 0) to (8, 0) covers pixels 64 to 192 of
// the 256 x 256 target. Its straight texture, 8 texels wide, is red on the
// left half and blue on the right, so each repeat shows as a red run and a
// blue run.
class PipeDrawTest : public WorldTest::WorldGLTest {
protected:
    void SetUp() override {
        WorldTest::WorldGLTest::SetUp();
        Vector2 centre(4.0f, 0.0f), size(16.0f, 16.0f);
        SpriteBatch::setCameraProjectionMatrix(centre, size);
    }

    // The colour along the pipe's middle line at each x, in pixels.
    std::string drawn(const char* repeatStep) {
        Pipe pipe(Vector2(0, 0), 0.0f, Vector2(1, 1));
        pipe.setProperties(props({{"SegmentedSprite_StraightRepeatStep", repeatStep}}));
        pipe.setProperties(props({{"PathPoints", "0 0,8 0"}}));
        mStripes = Quendal::createProgrammaticTexture2D("pipe-stripes", 8, 4, Quendal::TIMC_R8G8B8A8);
        SharedPtr<std::vector<Color>> pixels(new std::vector<Color>(32, Color(255, 0, 0, 255)));
        for (int y = 0; y < 4; ++y) {
            for (int x = 4; x < 8; ++x) (*pixels)[size_t(y * 8 + x)] = Color(0, 0, 255, 255);
        }
        mStripes->setData(pixels);
        for (InteractiveObject::SpriteInfo& info : pipe.mForegroundSprites) {
            info.sprite->addAnimation(SharedPtr<Quendal::SpriteAnimation>(new Quendal::SpriteAnimation(
                "IDLE", Quendal::static_pointer_cast<Texture>(mStripes), Vector2(), Vector2(), Vector2(1, 1))));
            info.sprite->setAnimation("IDLE");
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        // The batch keeps the blending it finds; the world draws with this one.
        Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        pipe.drawBackground(&batch, InteractiveObject::DL_BACK, false, 0.2f);
        pipe.draw(&batch, InteractiveObject::DL_BACK, false, 0.2f);
        batch.flush();
        std::string colours;
        for (int x = 72; x < 192; x += 16) {
            const uint32_t p = GLTestContext::readPixel(x, 128);
            colours += (p & 0xff) > 200 ? 'r' : ((p >> 16) & 0xff) > 200 ? 'b' : '.';
        }
        return colours;
    }

    SharedPtr<Quendal::ProgrammaticTexture2D> mStripes;
};

// Sampled every unit from x = 0.5 (texel centres, so filtering mixes
// nothing): the stretched piece shows the texture once, a repeat step of 2
// every 2 units. A piece running right is turned half a turn so that it
// never shows upside down, so the texture starts at its right end.
TEST_F(PipeDrawTest, ARepeatStepRepeatsTheTextureAlongThePiece) {
    EXPECT_EQ("bbbbrrrr", drawn("0"));
    EXPECT_EQ("brbrbrbr", drawn("2"));
}

}  // namespace
