/*
 * Draws particle sets through a SpriteBatch into the 256 x 256 test target and judges them by
 * reading single pixels back. SetUp prepares the GL state, the camera and a plain white texture,
 * so the particle colour alone decides what a pixel shows. Each test fills a set, brackets
 * drawParticles between start and flush on the shared batch, and only then samples points inside
 * and just outside the expected shapes. Pixels no particle covers are expected to stay black.
 */
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace Quendal;
using TestSupport::GLTestContext;
using TestSupport::rgba;

namespace {

const Color kDrawRed(255, 0, 0, 255);
const Color kDrawGreen(0, 255, 0, 255);
const uint32_t kDrawRedPx = rgba(255, 0, 0, 255);
const uint32_t kDrawGreenPx = rgba(0, 255, 0, 255);
const uint32_t kDrawBlackPx = rgba(0, 0, 0, 255);

// One world unit per pixel, origin in the middle of the 256 x 256 target, y up.
class ParticleSetDrawTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the GL calls below would run with no usable context.
        if (HasFatalFailure()) return;
        // The fixture binds texture 0 behind the state cache's back.
        GraphicsGL::getState();
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::setActiveTexture(0);
        // With this blend a particle whose colour is all zero leaves the background as it was,
        // which is what the checks for invisible particles rely on.
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        Vector2 centre(0.0f, 0.0f), size(256.0f, 256.0f);
        SpriteBatch::setCameraProjectionMatrix(centre, size);
        mWhite = static_pointer_cast<Texture>(
            createProgrammaticSolidColorTexture2D("white", 4, 4, Color(255, 255, 255, 255), TIMC_R8G8B8A8));
    }

    // Shifts world coordinates by half the target, so (-60, 40) reads pixel (68, 168). The casts
    // drop fractions, so pass whole numbers.
    static uint32_t at(float x, float y) { return GLTestContext::readPixel(128 + int(x), 128 + int(y)); }

    // Compares the four 8-bit channels one by one and allows a difference of 2 for rounding: 0xFD
    // passes for 0xFF, 0xFC does not.
    static ::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
        for (int shift = 0; shift < 32; shift += 8) {
            int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
            if (std::abs(a - e) > 2) {
                return ::testing::AssertionFailure() << std::hex << "pixel 0x" << actual << ", expected 0x" << expected;
            }
        }
        return ::testing::AssertionSuccess();
    }

    SpriteBatch mBatch;
    SharedPtr<Texture> mWhite;
};

}  // namespace

TEST_F(ParticleSetDrawTest, DrawsEveryLiveParticleAsAQuad) {
    ParticleSet set(4);
    int a = -1, b = -1, turned = -1, dead = -1, newborn = -1;
    set.addParticle(1.0f, Vector2(-60.0f, 40.0f), 0.0f, Vector2(20.0f, 20.0f), a);
    set.addParticle(1.0f, Vector2(50.0f, -30.0f), 0.0f, Vector2(10.0f, 10.0f), b);
    set.addParticle(1.0f, Vector2(80.0f, 80.0f), 0.0f, Vector2(10.0f, 10.0f), dead);
    // Frees a slot again, which is how five adds fit into a set of four.
    set.removeParticle(dead);
    // Offset (30, 0) turned by 90 degrees lands above the position.
    set.addParticle(1.0f, Vector2(0.0f, 0.0f), 90.0f, Vector2(8.0f, 8.0f), turned);
    set.mParticles[turned].mOffset = Vector2(30.0f, 0.0f);
    // A mortal particle is invisible at birth (no age, no fade-in yet).
    set.addParticle(1.0f, Vector2(-50.0f, -50.0f), Vector2(-50.0f, -50.0f), 0.0f, Vector2(20.0f, 20.0f), Vector2(),
                    Vector2(), 1.0f, 0.0f, 0, newborn);
    // Fatal, because a failed add would leave -1 and the black pixel expected at (-50, -50) would
    // then prove nothing.
    ASSERT_EQ(newborn, 3);

    mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    set.drawParticles(mBatch, std::vector<SharedPtr<Texture>>{mWhite}, kDrawRed, 1);
    mBatch.flush();

    EXPECT_TRUE(near(at(-60, 40), kDrawRedPx));
    // A quad 20 wide reaches 10 units from its centre, so 8 is inside and 13 is outside.
    EXPECT_TRUE(near(at(-60 + 8, 40 - 8), kDrawRedPx));
    EXPECT_TRUE(near(at(-60 + 13, 40), kDrawBlackPx));
    EXPECT_TRUE(near(at(50, -30), kDrawRedPx));
    // The turned quad covers 26 to 34 above the origin. Black at (30, 0) shows that the offset was
    // not used unturned, and black at (0, 0) that it was not dropped.
    EXPECT_TRUE(near(at(0, 30), kDrawRedPx));
    EXPECT_TRUE(near(at(30, 0), kDrawBlackPx));
    EXPECT_TRUE(near(at(80, 80), kDrawBlackPx));
    EXPECT_TRUE(near(at(-50, -50), kDrawBlackPx));
    EXPECT_TRUE(near(at(0, 0), kDrawBlackPx));
}

TEST_F(ParticleSetDrawTest, ParticleWithATextureOutsideTheListIsSkipped) {
    ParticleSet set(3);
    int shown = -1, past = -1, negative = -1;
    set.addParticle(1.0f, Vector2(-40.0f, 0.0f), 0.0f, Vector2(10.0f, 10.0f), shown);
    set.addParticle(1.0f, Vector2(40.0f, 0.0f), 0.0f, Vector2(10.0f, 10.0f), past);
    set.addParticle(1.0f, Vector2(0.0f, 40.0f), 0.0f, Vector2(10.0f, 10.0f), negative);
    // One past the end of a list of one texture; the other bad particle covers the range below
    // zero.
    set.mParticles[past].mTextureIndex = 1;
    set.mParticles[negative].mTextureIndex = -3;

    testing::internal::CaptureStderr();
    // Two bad particles over two frames give four chances to log, yet a single message is
    // expected.
    for (int frame = 0; frame < 2; ++frame) {
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        set.drawParticles(mBatch, std::vector<SharedPtr<Texture>>{mWhite}, kDrawRed, 1);
        mBatch.flush();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(near(at(-40, 0), kDrawRedPx));
    EXPECT_TRUE(near(at(40, 0), kDrawBlackPx));
    EXPECT_TRUE(near(at(0, 40), kDrawBlackPx));
    const size_t first = log.find("outside the 1 textures given");
    // Fatal, because npos + 1 wraps to 0 and the next check would pass on a log with no message at
    // all.
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("outside the", first + 1), std::string::npos);  // once per set
}

TEST_F(ParticleSetDrawTest, MortalParticleShowsOnceAged) {
    ParticleSet set(1);
    int i = -1;
    set.addParticle(1.0f, Vector2(20.0f, 20.0f), Vector2(20.0f, 20.0f), 0.0f, Vector2(16.0f, 16.0f), Vector2(),
                    Vector2(), 2.0f, 0.0f, 0, i);
    // Leaves a life of 1.75 against a fade-out of 0.5, so the strength of 3.5 clamps and the green
    // is drawn in full.
    set.updateParticles(0.25f);

    mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    set.drawParticles(mBatch, std::vector<SharedPtr<Texture>>{mWhite}, kDrawGreen, 0);
    mBatch.flush();
    EXPECT_TRUE(near(at(20, 20), kDrawGreenPx));
    EXPECT_TRUE(near(at(40, 20), kDrawBlackPx));
}

TEST_F(ParticleSetDrawTest, RibbonFollowsItsTrailAndImmortalsAreQuads) {
    RibbonParticleSet<10> set(2);
    int ribbon = -1, quad = -1;
    set.addParticle(1.0f, Vector2(60.0f, -40.0f), Vector2(60.0f, -40.0f), 0.0f, Vector2(12.0f, 4.0f), Vector2(),
                    Vector2(), 2.0f, 0.0f, 0, ribbon);
    // Newest first: a trail running left from x = 60 to x = -30.
    for (int k = 0; k < 10; ++k) set.mParticles[ribbon].mTrail[k] = Vector2(60.0f - 10.0f * k, -40.0f);
    // The negative life makes this one immortal, so it is drawn as a plain quad and not along a
    // trail.
    set.addParticle(1.0f, Vector2(-60.0f, 60.0f), Vector2(-60.0f, 60.0f), 0.0f, Vector2(10.0f, 10.0f), Vector2(),
                    Vector2(), -1.0f, 0.0f, 0, quad);

    mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    // No update has run, so the ribbon shows at age zero, where a mortal quad would still be
    // invisible.
    set.drawParticles(mBatch, mWhite, kDrawRed, 2);
    mBatch.flush();

    // Life 2 over a fade-out of 0.5 is full strength: a 12-unit-wide band.
    EXPECT_TRUE(near(at(15, -40), kDrawRedPx));
    // The 12-unit width spreads 6 to each side of the trail, so 4 is inside and 9 is outside.
    EXPECT_TRUE(near(at(15, -40 + 4), kDrawRedPx));
    EXPECT_TRUE(near(at(15, -40 + 9), kDrawBlackPx));
    // The trail ends at x = -30 and the ribbon runs on by half its height of 4, to about -32.
    EXPECT_TRUE(near(at(-45, -40), kDrawBlackPx));
    EXPECT_TRUE(near(at(-60, 60), kDrawRedPx));
}
