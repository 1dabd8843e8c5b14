/*
 * Loads particle emitters from XML, runs their bursts and draws the result, checking the settings,
 * the particles and the pixels. An update adds bursts while the rate and burst count allow, then
 * moves the particles, so a particle has already taken one step when a test first sees it. The
 * tests set the emitter's fields directly unless loading is the subject. One test replays the
 * random draws from the same seed, which ties it to the exact order in which the emitter draws
 * them.
 */
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quendal;
using TestSupport::GLTestContext;

namespace {

const float kTwoPi = 6.2831855f;

// The engine's random formula, drawn in the same order as the emitter.
float rnd() { return static_cast<float>(std::rand() % 10001) * 0.0001f; }
// Takes one draw even when a equals b, and both ends can come up, since rnd runs from 0 to 1
// inclusive.
float between(float a, float b) { return a + (b - a) * rnd(); }

// Collects the result codes of the load callback, whose data points to an int. The tests below
// expect 1 for a loaded file, 3 for a missing one and 4 for one that is not a well-formed emitter.
struct LoadResult {
    std::vector<int> results;
    void hear(void* data) { results.push_back(*static_cast<int*>(data)); }
};

// One world unit per pixel, origin in the middle of the 256 x 256 target, y up.
class ParticleEmitterTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // A fatal failure in the base set-up ends that function alone, so this one has to stop by
        // itself before it calls GL.
        if (HasFatalFailure()) return;
        // The file manager outlives a single test, so the fixture folder is added once per run and
        // not again for the next test.
        static bool rootAdded = false;
        if (!rootAdded) {
            FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(TOVIK_TEST_FIXTURES, 0);
            rootAdded = true;
        }
        GraphicsGL::getState();
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::setActiveTexture(0);
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        Vector2 centre(0.0f, 0.0f), size(256.0f, 256.0f);
        SpriteBatch::setCameraProjectionMatrix(centre, size);
        mWhite = static_pointer_cast<Texture>(
            createProgrammaticSolidColorTexture2D("emitter-white", 4, 4, Color(255, 255, 255, 255), TIMC_R8G8B8A8));
        std::string pattern = (std::filesystem::temp_directory_path() / "tovik-emitters-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer with
        // its own terminating zero.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // On failure mDir stays empty, and TearDown then has nothing to delete.
        if (mkdtemp(name.data()) != nullptr) mDir = name.data();
    }

    void TearDown() override {
        // With an error code remove_all reports a failed delete there and does not throw out of
        // TearDown.
        std::error_code ec;
        if (!mDir.empty()) std::filesystem::remove_all(mDir, ec);
    }

    std::string write(const std::string& name, const std::string& text) {
        std::string path = mDir + "/" + name;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the path is returned. Truncating lets a test write the same name again.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    // An emitter ready to emit one immortal particle per burst, no zones.
    void ready(ParticleEmitter& emitter, float pps) {
        // 64 slots are more than any test using this helper fills, so a count below the expected
        // one points to the emission and not to a full pool.
        emitter.mParticles.initParticles(64);
        emitter.mTextures.push_back(mWhite);
        emitter.mActive = true;
        emitter.setParticlesPerSecondRange(pps, pps);
    }

    static uint32_t at(float x, float y) {
        // floor rounds down on both sides of the origin; the cast alone would round toward zero
        // and turn -0.5 into pixel 128 instead of 127.
        return GLTestContext::readPixel(128 + static_cast<int>(std::floor(x)), 128 + static_cast<int>(std::floor(y)));
    }

    SharedPtr<Texture> mWhite;
    std::string mDir;
};

const uint32_t kWhitePx = TestSupport::rgba(255, 255, 255, 255);
const uint32_t kBlackPx = TestSupport::rgba(0, 0, 0, 255);

}  // namespace

TEST_F(ParticleEmitterTest, LoadsTheFileIntoItsRanges) {
    ParticleEmitter emitter(0);
    LoadResult loaded;
    emitter.loadFromXML("/Emitters/sparks.emitter", makeCallback(&loaded, &LoadResult::hear));
    // The callback has run by the time loadFromXML returns, once and with code 1, so the fields
    // can be read straight away.
    ASSERT_EQ(loaded.results, std::vector<int>{1});
    EXPECT_STREQ(emitter.getName(), "sparks");
    EXPECT_EQ(emitter.mParticles.mCapacity, 32);
    EXPECT_TRUE(emitter.mActive);
    ASSERT_EQ(emitter.mZones.size(), 1u);
    EXPECT_EQ(emitter.mZones[0].ringParticles, 8);
    EXPECT_FLOAT_EQ(emitter.mZones[0].ringRadius, 20.0f);
    EXPECT_FLOAT_EQ(emitter.mZones[0].radius, 0.0f);
    EXPECT_EQ(emitter.mTextures.size(), 1u);
    EXPECT_TRUE(emitter.mGravityEnabled);
    EXPECT_EQ(emitter.mGravity, Vector2(0.0f, -10.0f));
    EXPECT_EQ(emitter.mBurstsLeft, 1);
    EXPECT_EQ(emitter.mSizeMax, Vector2(6.0f, 6.0f));  // the missing max is the min
    EXPECT_EQ(emitter.mGrowToSizeMin, Vector2(6.0f, 6.0f));
    EXPECT_EQ(emitter.mStartSizeMin, Vector2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(emitter.mLifeTimeMax, 2.0f);
    // The interval is one over the rate, so 60 particles per second give 1/60 s.
    EXPECT_FLOAT_EQ(emitter.mEmitInterval, 1.0f / 60.0f);
    EXPECT_EQ(emitter.mDirections.size(), 1u);
}

TEST_F(ParticleEmitterTest, FilesThatAreNotEmittersChangeNothing) {
    ParticleEmitter emitter(0);
    LoadResult loaded;
    testing::internal::CaptureStderr();
    emitter.loadFromXML(mDir + "/missing.emitter", makeCallback(&loaded, &LoadResult::hear));
    // Well-formed XML with the wrong root: neither its name nor its maxParticles of 9 may reach
    // the emitter, as the checks below show.
    emitter.loadFromXML(write("sprite.emitter", "<Sprite name=\"x\" maxParticles=\"9\"/>"),
                        makeCallback(&loaded, &LoadResult::hear));
    emitter.loadFromXML(write("broken.emitter", "<Emitter name=\"x\""), makeCallback(&loaded, &LoadResult::hear));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded.results, (std::vector<int>{3, 4, 4}));
    EXPECT_STREQ(emitter.getName(), "defaultNode");
    EXPECT_EQ(emitter.mParticles.mCapacity, 0);
}

TEST_F(ParticleEmitterTest, ElementsApplyInDocumentOrder) {
    ParticleEmitter emitter(0);
    testing::internal::CaptureStderr();
    // Good and bad elements are mixed in one file to show that a refused one does not stop the
    // rest from loading. The null callback is allowed here, since the fields are read directly.
    emitter.loadFromXML(
        write("order.emitter",
              "<Emitter><Particles>"
              "<GrowToSize min=\"3 3\"/><Size min=\"1 1\" max=\"2 2\"/>"
              "<Speed min=\"1\" max=\"2\"/><Speed min=\"5\"/>"
              "<Angle min=\"400\" max=\"10\"/><Omega min=\"3\" max=\"1\"/>"
              "<Directions><Direction min=\"90\" max=\"180\"/><Direction min=\"10\" max=\"5\"/></Directions>"
              "<SizeSlerp start=\"1\"/><Apex start=\"0.2\" end=\"0.4\"/>"
              "</Particles>"
              "<EmitterZones><EmitterZone radius=\"3\"/></EmitterZones>"
              "<EmitterZones><EmitterZone rect=\"4 2\" ringparticles=\"2\"/></EmitterZones>"
              "<Textures><Texture path=\"/Emitters/spark.png\"/><Texture path=\"/../spark.png\"/></Textures>"
              "</Emitter>"),
        SharedPtr<Callback>());
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(emitter.mGrowToSizeMin, Vector2(1.0f, 1.0f));  // Size after GrowToSize replaces it
    EXPECT_EQ(emitter.mGrowToSizeMax, Vector2(2.0f, 2.0f));
    // The second Speed has no max, so 5 serves as both ends; keeping the earlier max of 2 would
    // leave a range of 5 to 2.
    EXPECT_FLOAT_EQ(emitter.mSpeedMin, 5.0f);
    EXPECT_FLOAT_EQ(emitter.mSpeedMax, 5.0f);
    EXPECT_FLOAT_EQ(emitter.mAngleMax, 0.0f);  // refused
    EXPECT_FLOAT_EQ(emitter.mOmegaMin, 0.0f);  // refused
    // The range from 10 to 5 is dropped. The one that stays is held in radians, so its end of 180
    // degrees becomes 3.1415927.
    ASSERT_EQ(emitter.mDirections.size(), 1u);
    EXPECT_NEAR(emitter.mDirections[0].second, 3.1415927f, 1e-5f);
    EXPECT_TRUE(emitter.mSizeSlerpStart);
    EXPECT_TRUE(emitter.mSizeSlerpEnd);  // follows the start without "end"
    EXPECT_FLOAT_EQ(emitter.mApexEnd, 0.4f);
    // Zones from both EmitterZones elements are collected; the second element does not replace the
    // first.
    ASSERT_EQ(emitter.mZones.size(), 2u);
    EXPECT_FLOAT_EQ(emitter.mZones[0].radius, 3.0f);
    // A zone without a ring count gives one particle per burst.
    EXPECT_EQ(emitter.mZones[0].ringParticles, 1);
    EXPECT_EQ(emitter.mZones[1].rect, Vector2(4.0f, 2.0f));
    // The path that climbs out with ".." is refused, which leaves the first texture.
    EXPECT_EQ(emitter.mTextures.size(), 1u);
    // A refused element has to leave its failed condition in the log, where someone editing the
    // file can find it.
    for (const char* check :
         {"minAngle >= 0 && minAngle < 360.0f", "minOmega <= maxOmega", "minDir <= maxDir", "not a content path"}) {
        EXPECT_NE(log.find(check), std::string::npos) << check;
    }

    ParticleEmitter other(0);
    other.loadFromXML(write("grow.emitter",
                            "<Emitter><Particles><Size min=\"1 1\" max=\"2 2\"/><GrowToSize min=\"3 3\" max=\"4 4\"/>"
                            "</Particles></Emitter>"),
                      SharedPtr<Callback>());
    // The same two elements the other way round: GrowToSize now comes last, so both ranges keep
    // their own values.
    EXPECT_EQ(other.mSizeMax, Vector2(2.0f, 2.0f));
    EXPECT_EQ(other.mGrowToSizeMax, Vector2(4.0f, 4.0f));
}

// Counts and rates past any real content are clamped with a log line; a rate
// that is no number, or negative, is refused.
TEST_F(ParticleEmitterTest, HugeCountsAndRatesAreClampedOrRefused) {
    struct Case {
        const char* label;
        std::string text;
        int capacity;
        // -1 marks rows whose text has no zone, for which the ring check is skipped.
        int ringParticles;
        // Refusal covers the whole range: min 5 with max inf leaves both at 0. Clamping works on
        // one end at a time, so 40 to 1e9 becomes 40 to 10000.
        float ppsMin, ppsMax;
        const char* log;
    };
    const Case cases[] = {
        {.label = "particles", .text = "<Emitter maxParticles=\"1000000\"/>", .capacity = 65536,
         .ringParticles = -1, .ppsMin = 0.0f, .ppsMax = 0.0f, .log = "maxParticles 1000000 above 65536, clamped"},
        {.label = "ring", .text = "<Emitter><EmitterZones><EmitterZone ringparticles=\"2000000000\"/></EmitterZones></Emitter>",
         .capacity = 0, .ringParticles = 4096, .ppsMin = 0.0f, .ppsMax = 0.0f,
         .log = "ringparticles 2000000000 above 4096, clamped"},
        {.label = "rate", .text = "<Emitter><Particles><ParticlesPerSecond min=\"1e30\"/></Particles></Emitter>",
         .capacity = 0, .ringParticles = -1, .ppsMin = 10000.0f, .ppsMax = 10000.0f, .log = "clamped"},
        {.label = "rate range", .text = "<Emitter><Particles><ParticlesPerSecond min=\"40\" max=\"1e9\"/></Particles></Emitter>",
         .capacity = 0, .ringParticles = -1, .ppsMin = 40.0f, .ppsMax = 10000.0f, .log = "clamped"},
        {.label = "rate not a number", .text = "<Emitter><Particles><ParticlesPerSecond min=\"nan\"/></Particles></Emitter>",
         .capacity = 0, .ringParticles = -1, .ppsMin = 0.0f, .ppsMax = 0.0f, .log = "refused"},
        {.label = "rate infinite", .text = "<Emitter><Particles><ParticlesPerSecond min=\"5\" max=\"inf\"/></Particles></Emitter>",
         .capacity = 0, .ringParticles = -1, .ppsMin = 0.0f, .ppsMax = 0.0f, .log = "refused"},
        {.label = "rate negative", .text = "<Emitter><Particles><ParticlesPerSecond min=\"-5\" max=\"5\"/></Particles></Emitter>",
         .capacity = 0, .ringParticles = -1, .ppsMin = 0.0f, .ppsMax = 0.0f, .log = "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ParticleEmitter emitter(0);
        testing::internal::CaptureStderr();
        emitter.loadFromXML(write("huge.emitter", c.text), SharedPtr<Callback>());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        EXPECT_EQ(emitter.mParticles.mCapacity, c.capacity);
        if (c.ringParticles >= 0) {
            // Fatal on purpose, because the next line would index an empty list.
            ASSERT_EQ(emitter.mZones.size(), 1u);
            EXPECT_EQ(emitter.mZones[0].ringParticles, c.ringParticles);
        }
        EXPECT_FLOAT_EQ(emitter.mParticlesPerSecondMin, c.ppsMin);
        EXPECT_FLOAT_EQ(emitter.mParticlesPerSecondMax, c.ppsMax);
    }
}

TEST_F(ParticleEmitterTest, RateGivesWholeBurstsAndKeepsTheRemainder) {
    ParticleEmitter emitter(0);
    ready(emitter, 10.0f);
    // At 10 per second the interval is 0.1 s, so 0.25 s holds two bursts and leaves 0.05 s over.
    emitter.update(0.25f);
    EXPECT_EQ(emitter.mParticles.mCount, 2);
    EXPECT_NEAR(emitter.mEmitAccumulator, 0.05f, 1e-5f);
    // 0.05 + 0.06 = 0.11 s is enough for a third burst; without the remainder 0.06 s would give
    // none.
    emitter.update(0.06f);
    EXPECT_EQ(emitter.mParticles.mCount, 3);

    emitter.mActive = false;  // no new particles; the old ones stay
    emitter.update(1.0f);
    EXPECT_EQ(emitter.mParticles.mCount, 3);
}

TEST_F(ParticleEmitterTest, ZeroRateNeverEmits) {
    ParticleEmitter emitter(0);
    ready(emitter, 0.0f);
    // A minimum of 0 means no emission even with a maximum of 50, so a full second must add
    // nothing.
    emitter.setParticlesPerSecondRange(0.0f, 50.0f);
    emitter.update(1.0f);
    EXPECT_EQ(emitter.mParticles.mCount, 0);
}

TEST_F(ParticleEmitterTest, BurstCountRunsOut) {
    ParticleEmitter emitter(0);
    ready(emitter, 10.0f);
    emitter.mBurstsLeft = 3;
    // One second at 10 per second would give ten bursts, but the count stops it after three.
    emitter.update(1.0f);
    EXPECT_EQ(emitter.mParticles.mCount, 3);
    EXPECT_EQ(emitter.mBurstsLeft, 0);
    // A count that has run down to 0 stays spent and is not taken to mean unlimited.
    emitter.update(1.0f);
    EXPECT_EQ(emitter.mParticles.mCount, 3);
}

TEST_F(ParticleEmitterTest, RingSpreadsParticlesRoundTheSpawnPointMovingOutwards) {
    ParticleEmitter emitter(0);
    ready(emitter, 1.0f);
    emitter.setSpeedRange(1.5f, 1.5f);
    emitter.setLocalPosition(Vector2(10.0f, 0.0f));
    emitter.setLocalScale(Vector2(2.0f, 2.0f));
    ParticleEmitter::EmitterZone zone;
    zone.ringParticles = 8;
    zone.ringRadius = 2.0f;
    emitter.mZones.push_back(zone);

    // Without damping the first step is exactly the speed, which keeps the sum below simple.
    emitter.mParticles.mIntegrator.mDamping = 0.0f;
    emitter.update(1.0f);
    ASSERT_EQ(emitter.mParticles.mCount, 8);
    for (int k = 0; k < 8; ++k) {
        const Particle& p = emitter.mParticles.mParticles[k];
        // The eight are 45 degrees apart. For k = 0 the angle is 0 and x is 10 + 4 + 1.5 = 15.5:
        // the node's scale enlarges the ring but not the speed.
        float a = k * kTwoPi / 8.0f;
        Vector2 out(std::cos(a), std::sin(a));
        // Born on a circle of 2 x scale 2, then one step of 1.5 outwards.
        EXPECT_NEAR(p.mPos.X, 10.0f + 4.0f * out.X + 1.5f * out.X, 1e-4f) << k;
        EXPECT_NEAR(p.mPos.Y, 4.0f * out.Y + 1.5f * out.Y, 1e-4f) << k;
        EXPECT_EQ(p.mSize, Vector2(2.0f, 2.0f)) << k;  // the unit size, scaled
    }
}

TEST_F(ParticleEmitterTest, SeededDrawsPlaceAndShapeEachParticle) {
    ParticleEmitter emitter(0);
    ready(emitter, 4.0f);
    // The first interval is 1/4 s, from the lower end, so an update of 0.25 s gives exactly one
    // burst. The next interval is drawn from 4 to 8 and is checked at the end.
    emitter.setParticlesPerSecondRange(4.0f, 8.0f);
    emitter.mTextures.push_back(mWhite);
    emitter.setLocalPosition(Vector2(-5.0f, 3.0f));
    ParticleEmitter::EmitterZone zone;
    zone.position = Vector2(1.0f, 2.0f);
    zone.radius = 10.0f;
    zone.rect = Vector2(4.0f, 6.0f);
    emitter.mZones.push_back(zone);
    emitter.addDirectionRangeDegrees(10.0f, 30.0f);
    emitter.addDirectionRangeDegrees(100.0f, 120.0f);
    emitter.setSpeedRange(2.0f, 3.0f);
    emitter.mSizeMin = Vector2(1.0f, 2.0f);
    emitter.mSizeMax = Vector2(3.0f, 5.0f);
    emitter.mGrowToSizeMin = Vector2(6.0f, 6.0f);
    emitter.mGrowToSizeMax = Vector2(8.0f, 9.0f);
    emitter.mStartSizeMin = Vector2(0.5f, 0.5f);
    emitter.mStartSizeMax = Vector2(1.0f, 1.5f);
    emitter.setMassRange(1.0f, 2.0f);
    emitter.setAngleRange(0.0f, 90.0f);
    emitter.setOmegaRange(-1.0f, 1.0f);
    emitter.setLifeTimeRange(3.0f, 4.0f);
    emitter.setFadeTimeRange(0.25f, 0.75f);
    emitter.setApexTimeSpan(0.5f, 1.5f);

    // Seeded right before the update, so nothing drawn during the setup shifts the sequence.
    std::srand(1234);
    emitter.update(0.25f);  // one burst, then one step

    std::srand(1234);
    // The emitter spends a draw on choosing a zone even if there is a single one. Leaving this out
    // would shift all the values after it.
    std::rand();  // the zone: there is one
    float r = 10.0f * rnd();
    // The factor is two pi over 10000, so the 10001 possible draws cover one full turn.
    float theta = static_cast<float>(std::rand() % 10001) * 0.00062831852f;
    Vector2 point = Vector2(-5.0f, 3.0f) + Vector2(1.0f, 2.0f) + Vector2(r * std::cos(theta), r * std::sin(theta));
    // The rectangle is centred on the point: a width of 4 gives -2 to 2, a height of 6 gives -3 to
    // 3. It is added on top of the circle offset.
    float dx = 4.0f * rnd() - 2.0f;
    float dy = 6.0f * rnd() - 3.0f;
    point += Vector2(dx, dy);
    const float toRadians = 0.017453292f;
    // One draw picks the range and one the angle in it; the conditional runs just the chosen
    // branch, so the other range uses up no draw.
    float base = std::rand() % 2 == 0 ? between(10.0f * toRadians, 30.0f * toRadians)
                                      : between(100.0f * toRadians, 120.0f * toRadians);
    float speed = between(2.0f, 3.0f);
    // Declarators are evaluated from left to right, so x is drawn before y. As arguments of one
    // constructor call their order would not be fixed.
    float sx = between(1.0f, 3.0f), sy = between(2.0f, 5.0f);
    float gx = between(6.0f, 8.0f), gy = between(6.0f, 9.0f);
    float tx = between(0.5f, 1.0f), ty = between(0.5f, 1.5f);
    float mass = between(1.0f, 2.0f);
    float angle = between(0.0f, 90.0f);
    float omega = between(-1.0f, 1.0f);
    float life = between(3.0f, 4.0f);
    float fade = between(0.25f, 0.75f);
    int texture = std::rand() % 2;
    // Drawn last, after the particle is complete, to set the wait until the next burst.
    float rate = between(4.0f, 8.0f);

    ASSERT_EQ(emitter.mParticles.mCount, 1);
    const Particle& p = emitter.mParticles.mParticles[0];
    Vector2 velocity = Vector2(std::cos(base), std::sin(base)) * speed;
    // Born at the point, one step along the velocity behind it.
    EXPECT_NEAR(p.mOldPos.X, point.X, 1e-4f);
    EXPECT_NEAR(p.mOldPos.Y, point.Y, 1e-4f);
    // The step is the full velocity although the update lasted 0.25 s, so speed counts per step
    // and not per second. The wider tolerance leaves room for damping, 0.0001 of a speed of at
    // most 3.
    EXPECT_NEAR(p.mPos.X, point.X + velocity.X, 1e-3f);
    EXPECT_NEAR(p.mPos.Y, point.Y + velocity.Y, 1e-3f);
    EXPECT_NEAR(p.mSize.X, sx, 1e-5f);
    EXPECT_NEAR(p.mSize.Y, sy, 1e-5f);
    EXPECT_NEAR(p.mEndSize.X, gx, 1e-5f);
    EXPECT_NEAR(p.mEndSize.Y, gy, 1e-5f);
    EXPECT_NEAR(p.mStartSize.X, tx, 1e-5f);
    EXPECT_NEAR(p.mStartSize.Y, ty, 1e-5f);
    EXPECT_NEAR(p.mMass, mass, 1e-5f);
    EXPECT_NEAR(p.mAngle, angle + omega, 1e-4f);  // one turn by omega in the update
    EXPECT_NEAR(p.mLifeTime, life, 1e-5f);
    // Life runs in seconds and loses the 0.25 s of the update, unlike omega above, which is added
    // whole.
    EXPECT_NEAR(p.mLife, life - 0.25f, 1e-5f);
    EXPECT_NEAR(p.mFadeOutTime, fade, 1e-5f);
    EXPECT_EQ(p.mTextureIndex, texture);
    // The apex times are taken as they are and not scaled by the particle's life.
    EXPECT_FLOAT_EQ(p.mGrowTime, 0.5f);
    EXPECT_FLOAT_EQ(p.mShrinkStart, 1.5f);
    EXPECT_NEAR(emitter.mEmitInterval, 1.0f / rate, 1e-6f);
}

TEST_F(ParticleEmitterTest, GravityPullsFlaggedParticlesByItsScale) {
    ParticleEmitter emitter(0);
    ready(emitter, 1.0f);
    emitter.mGravityEnabled = true;
    emitter.mGravity = Vector2(0.0f, -10.0f);
    emitter.mGravityScale = -1.0f;  // a flipped owner turns it round
    emitter.update(1.0f);
    ASSERT_EQ(emitter.mParticles.mCount, 1);
    // The force is still stored after the update, so it acts in the next step and not in the one
    // just taken.
    EXPECT_EQ(emitter.mParticles.mParticles[0].mForce, Vector2(0.0f, 10.0f));

    ParticleEmitter still(0);
    ready(still, 1.0f);
    // A gravity vector alone does nothing; mGravityEnabled has to be set as well.
    still.mGravity = Vector2(0.0f, -10.0f);
    still.update(1.0f);
    EXPECT_EQ(still.mParticles.mParticles[0].mForce, Vector2(0.0f, 0.0f));
}

TEST_F(ParticleEmitterTest, WithoutTexturesItEmitsNothingAndSaysSoOnce) {
    ParticleEmitter emitter(0);
    ready(emitter, 10.0f);
    emitter.mTextures.clear();
    testing::internal::CaptureStderr();
    emitter.update(1.0f);
    // The second update meets the same lack of textures and must not log it again, or a running
    // program would repeat the line frame after frame.
    emitter.update(1.0f);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(emitter.mParticles.mCount, 0);
    size_t first = log.find("has no textures");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("has no textures", first + 1), std::string::npos);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    emitter.draw(&batch);
    // Drawing without particles queues nothing on layer 100.
    EXPECT_EQ(batch.getLayerActions(100), nullptr);
    batch.flush();
}

TEST_F(ParticleEmitterTest, DestructionDetachesFromTheParent) {
    Node parent;
    Node sibling;
    parent.addChild(&sibling);
    // On the heap so that it can be destroyed while the parent is still alive and linked to it.
    ParticleEmitter* emitter = new ParticleEmitter(0);
    parent.addChild(emitter);
    delete emitter;
    EXPECT_EQ(parent.getFirstChild(), &sibling);
    // The emitter came after the sibling, so a next pointer left in place here would lead to freed
    // memory.
    EXPECT_EQ(sibling.getNextSibling(), nullptr);
    // Unlinks the sibling by hand, so neither local node is attached to the other when they go out
    // of scope.
    parent.removeChild(&sibling);
}

TEST_F(ParticleEmitterTest, SparksAfterThirtyFramesFlyOutInARing) {
    ParticleEmitter emitter(0);
    emitter.loadFromXML("/Emitters/sparks.emitter", SharedPtr<Callback>());
    const float dt = 1.0f / 60.0f;
    // The rate of 60 per second matches the time step, so the file's single burst of eight comes
    // in the first update and moves in all 30.
    for (int frame = 0; frame < 30; ++frame) emitter.update(dt);
    ASSERT_EQ(emitter.mParticles.mCount, 8);

    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    emitter.draw(&batch);
    batch.flush();

    // Each spark left the ring of radius 20 at one unit a step for 30 steps,
    // falling under the gravity of the 29 steps after the first.
    for (int k = 0; k < 8; ++k) {
        float a = k * kTwoPi / 8.0f;
        Vector2 pos = Vector2(std::cos(a), std::sin(a)) * 20.0f;
        // An old position one unit further in gives the integrator a speed of one unit outwards
        // per step.
        Vector2 old = pos - Vector2(std::cos(a), std::sin(a));
        for (int step = 0; step < 30; ++step) {
            // Gravity is applied after the move, so the first step runs without it. From then on
            // it adds 10 / 3600 = 0.0028 units per step to the fall.
            Vector2 accel = step == 0 ? Vector2() : Vector2(0.0f, -10.0f);
            Vector2 p = pos;
            pos = p + (p - old) * (1.0f - 0.0001f) + accel * dt * dt;
            old = p;
        }
        EXPECT_EQ(at(pos.X, pos.Y), kWhitePx) << k;
        // Halfway between two neighbouring sparks, at radius 20 + 30 = 50 where they are by now.
        // Black here shows separate sparks and not a closed ring.
        Vector2 between = Vector2(std::cos(a + kTwoPi / 16.0f), std::sin(a + kTwoPi / 16.0f)) * 50.0f;
        EXPECT_EQ(at(between.X, between.Y), kBlackPx) << k;
    }
    EXPECT_EQ(at(0.0f, 0.0f), kBlackPx);
    EXPECT_EQ(at(35.0f, 0.0f), kBlackPx);  // one burst only: nothing trails behind
}
