// Spouts: supplies and pouring, touch spouts, links, drains, connectors and
// the spray device.

#include "Interactive/Spout.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Interactive/FluidConverter.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "Sound/SoundTestSupport.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"
#include "World/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Quendal::Property;
using Quendal::PropertyList;
using Quendal::Vector2;
using Tovik::Fluids;
using Tovik::FluidConverter;
using Tovik::InteractiveObject;
using Tovik::ParticleDescription;
using Tovik::Spout;
using Tovik::World;
using namespace WorldTest;

namespace {

// Checks how spouts take in fluid, queue it and pour it. A supply set by properties, a direct feed
// or a particle touching a connector puts entries in mParticleQueue, and update() turns due
// entries into live particles in a Fluids pool. The first tests use bare spouts without a world,
// the intake tests hand single particles to the collision method, and the last ones add a GL
// context, a real world and rendered sound. The tests set and read the spout's fields directly, so
// they also fix the order of calls a spout relies on: properties first, then links, then updates.
const float kSpoutStep = 1.0f / 60.0f;

// Values go in as strings, numbers and flags too, so each test also runs the conversion done by
// setProperties.
PropertyList spoutProps(const std::vector<std::pair<std::string, std::string>>& entries) {
    PropertyList list;
    for (const auto& e : entries) list.setValueForKey(e.first, Property(e.second));
    return list;
}

// A box of side 100 around the origin, where most of these spouts stand. A particle poured at
// speed 3 moves 0.05 a step, so it stays far from the edges.
Quendal::AABB bounds() {
    return Quendal::AABB(Vector2(-50, -50), Vector2(50, 50));
}

// A spout of the square shape with the keys given; no world, so its mouth is
// never buried.
std::unique_ptr<Spout> spout(Fluids* fluids, const std::vector<std::pair<std::string, std::string>>& keys) {
    // fluids may be null for tests that look at parsed state or update with an empty queue. A test
    // that pours must pass a pool that outlives the spout.
    std::unique_ptr<Spout> s(new Spout(Vector2(0, 0), 0.0f, Vector2(1, 1), fluids));
    // This becomes shape 0, the one the intake tests touch by default. Its top side lies at y = 1,
    // which is where a particle pushed out upwards ends.
    s->addShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
    s->setProperties(spoutProps(keys));
    return s;
}

// Counts one fluid alone, so a converted particle shows up under its new fluid and not under the
// one that was queued.
int live(Fluids& fluids, int fluid) {
    return fluids.getParticlesForFluid(fluid)->mCount;
}

TEST(SpoutSupplyTest, FluidTypeAndNumberParticlesFillTheQueue) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        // Entries waiting right after setProperties, before any update has poured one.
        size_t queued;
        bool infinite;
        int remaining;
        float temperature;
    };
    // An endless supply keeps a single entry and a remaining count of -1, while a counted one
    // queues all its entries at once. Leaving out NumberParticles and giving 0 are therefore
    // different cases: 1 entry and endless against 0 entries and finished.
    const Case cases[] = {
        {"endless without a count", {{"FluidType", "water"}}, 1, true, -1, 0.0f},
        {"counted", {{"FluidType", "steam"}, {"NumberParticles", "5"}}, 5, false, 5, 0.0f},
        {"zero queues nothing", {{"FluidType", "water"}, {"NumberParticles", "0"}}, 0, false, 0, 0.0f},
        {"cold supply", {{"FluidTemperature", "cold"}, {"FluidType", "water"}, {"NumberParticles", "2"}}, 2, false, 2,
         -4.0f},
        {"ooze keeps no remaining count", {{"FluidType", "blackooze"}, {"NumberParticles", "3"}}, 3, false, 0, 0.0f},
        {"a touch spout gets its counted supply",
         {{"SpoutType", "touchspout"}, {"FluidType", "water"}, {"NumberParticles", "4"}}, 4, false, 4, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = spout(nullptr, c.keys);
        EXPECT_EQ(c.queued, s->mParticleQueue.size());
        EXPECT_EQ(c.infinite, s->mInfiniteParticles);
        EXPECT_EQ(c.remaining, s->mRemainingParticles);
        // The zero case has no front entry to read, so its temperature column is not compared.
        if (!s->mParticleQueue.empty()) {
            EXPECT_FLOAT_EQ(c.temperature, s->mParticleQueue.front().temperature);
        }
    }
    // A later zero ends an endless supply.
    auto s = spout(nullptr, {{"FluidType", "water"}});
    // Setting the properties again on the same spout replaces the supply: the one waiting entry
    // must go and the endless flag must be cleared.
    s->setProperties(spoutProps({{"FluidType", "water"}, {"NumberParticles", "0"}}));
    EXPECT_TRUE(s->mParticleQueue.empty());
    EXPECT_FALSE(s->mInfiniteParticles);
}

// Ten a second is one particle per 0.1 s, and 0.1 s is six steps of 1/60 s. The wait comes before
// the first particle too, so nothing appears in updates 1 to 5.
TEST(SpoutSupplyTest, EndlessSupplyPoursOneParticleEverySixthUpdateAtTenASecond) {
    Fluids fluids(64, bounds());
    auto s = spout(&fluids, {{"FluidType", "water"}, {"ParticlesPerSecond", "10"}, {"ParticleSpeed", "3"}});
    std::vector<int> after;
    for (int step = 1; step <= 18; ++step) {
        s->update(kSpoutStep);
        after.push_back(live(fluids, TK::FT_Water));
    }
    // The count rises at updates 6, 12 and 18. A timer that dropped or gained a step at each pour
    // would shift the later rises.
    const std::vector<int> expected = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3};
    EXPECT_EQ(expected, after);
    // Pouring from an endless supply does not use up its entry, so after three particles one is
    // still waiting.
    EXPECT_EQ(1u, s->mParticleQueue.size());
    EXPECT_EQ(-1, s->mRemainingParticles);
    // Poured at the mouth with the particle speed along the world angle.
    const Quendal::FluidParticleSet& set = *fluids.getParticlesForFluid(TK::FT_Water);
    // Velocity is held as the difference between the current and the old position, so speed 3
    // shows as 3 / 60 = 0.05 in one step. Nothing steps the fluids here, and the push from later
    // particles moves both positions alike, so the difference is still the one set at the pour.
    EXPECT_NEAR(3.0f * kSpoutStep, set.mPos[0].X - set.mOldPos[0].X, 1e-5f);
}

TEST(SpoutSupplyTest, CountedSupplyRunsOutAndCountsWater) {
    Fluids fluids(64, bounds());
    auto s = spout(&fluids, {{"FluidType", "water"}, {"NumberParticles", "3"}, {"ParticlesPerSecond", "60"}});
    // At 60 a second one particle is due per update, so three updates empty the supply and the
    // other seven must add nothing.
    for (int i = 0; i < 10; ++i) s->update(kSpoutStep);
    EXPECT_EQ(3, live(fluids, TK::FT_Water));
    EXPECT_TRUE(s->mParticleQueue.empty());
    EXPECT_EQ(0, s->mRemainingParticles);
}

TEST(SpoutSupplyTest, FullPoolKeepsTheEntryUntilRoomIsFree) {
    Fluids fluids(2, bounds());
    auto s = spout(&fluids, {{"FluidType", "water"}, {"NumberParticles", "3"}, {"ParticlesPerSecond", "60"}});
    // Two updates fill the pool of two. In the other three the last entry is due but finds no
    // room, and it must stay queued instead of being lost.
    for (int i = 0; i < 5; ++i) s->update(kSpoutStep);
    EXPECT_EQ(2, live(fluids, TK::FT_Water));
    ASSERT_EQ(1u, s->mParticleQueue.size());
    fluids.removeParticle(ParticleDescription(TK::FT_Water, 0));
    s->update(kSpoutStep);
    EXPECT_EQ(2, live(fluids, TK::FT_Water));
    EXPECT_TRUE(s->mParticleQueue.empty());
}

// New particles push the last few poured away from the mouth, but a removed
// one's slot is left alone.
TEST(SpoutSupplyTest, PushingRecentParticlesClearSkipsRemovedOnes) {
    Fluids fluids(8, bounds());
    auto s = spout(&fluids, {{"FluidType", "water"}, {"ParticlesPerSecond", "60"}});
    FluidConverter steam(Vector2(0, 0), 0.0f, Vector2(1, 1));
    steam.setProperties(spoutProps({{"FluidType", "steam"}}));
    // The converter makes the queued water come out as steam, so the particles to look at are in
    // the steam set.
    s->mConverter = &steam;
    s->update(kSpoutStep);
    Quendal::FluidParticleSet& set = *fluids.getParticlesForFluid(TK::FT_Steam);
    const Vector2 mouth = s->getWorldMouthPosition(0.0f);
    ASSERT_EQ(mouth, set.mPos[0]);
    // Moving both positions to the same point leaves the particle at rest 0.3 from the mouth, so
    // any later movement comes from the push.
    set.mPos[0] = mouth + Vector2(0.3f, 0.0f);
    set.mOldPos[0] = set.mPos[0];
    s->update(kSpoutStep);
    // The second steam particle, poured 0.3 from the first, pushed it
    // straight away, about doubling its distance in each of three passes,
    // and kept its velocity.
    EXPECT_NEAR(2.4f, set.mPos[0].X - mouth.X, 0.1f);
    EXPECT_EQ(set.mPos[0], set.mOldPos[0]);

    fluids.removeParticle(ParticleDescription(TK::FT_Steam, 0));
    // The freed slot is given a position close enough to be pushed, as a marker: if the spout
    // still counted the slot among its recent particles, this value would change.
    set.mPos[0] = mouth + Vector2(0.5f, 0.0f);
    // Without the converter the next particle is water and goes to another set. Otherwise new
    // steam could take the freed slot 0 and overwrite the marker.
    s->mConverter = nullptr;
    s->update(kSpoutStep);
    EXPECT_EQ(1, live(fluids, TK::FT_Water));
    EXPECT_EQ(mouth + Vector2(0.5f, 0.0f), set.mPos[0]);
}

TEST(SpoutSupplyTest, ContentSpriteIndicesWithoutSpritesAndClimbingEmitterPathsAreRefused) {
    auto s = spout(nullptr, {{"ValveIndex", "2"},
                             {"DrainSprite", "0"},
                             {"ParticlotronSprites", "0 1"},
                             {"ParticleEmitter", "/Tovik/../../secret.emitter"}});
    EXPECT_EQ(nullptr, s->mEmitter);
    ASSERT_EQ(2u, s->mPieces.size());
    // setProperties keeps the sprite indices as given, which is why two pieces exist above. They
    // are checked here, against the sprites the spout really has; with none, single indices become
    // -1 and the pieces are dropped.
    s->_initFinished();
    EXPECT_EQ(-1, s->mValveIndex);
    EXPECT_EQ(-1, s->mDrainSprite);
    EXPECT_TRUE(s->mPieces.empty());
    s->update(kSpoutStep);  // nothing left to turn or play
}

TEST(SpoutSupplyTest, MouthIsScaledTurnedAndMovedOut) {
    Spout s(Vector2(1, 2), 1.5707964f, Vector2(2, 2), nullptr);
    s.setProperties(spoutProps({{"OffsetToMouth", "0 -1"}}));
    // The offset (0, -1) scaled by 2 is (0, -2), and a quarter turn makes it (2, 0). The extra 0.5
    // is added outwards without scaling, giving (2.5, 0), and the position (1, 2) is added last.
    const Vector2 mouth = s.getWorldMouthPosition(0.5f);
    EXPECT_NEAR(1.0f + 2.5f, mouth.X, 1e-5f);
    EXPECT_NEAR(2.0f, mouth.Y, 1e-5f);
}

TEST(SpoutLinkTest, ConnectedSpoutsGetConsecutivePercentRanges) {
    auto connector = spout(nullptr, {{"SpoutType", "pipe"}});
    auto a = spout(nullptr, {});
    auto b = spout(nullptr, {{"SpoutType", "touchspout"}, {"FluidType", "steam"}});
    auto c = spout(nullptr, {});
    // The type names "pipe" and "connector" both have to give a connector; the intake tests use
    // the second.
    EXPECT_EQ(Spout::ST_CONNECTOR, connector->mSpoutType);
    connector->addConnectedSpout(a.get(), 0.5f);
    connector->addConnectedSpout(b.get(), 0.5f);
    connector->addConnectedSpout(c.get(), 0.2f);
    // The first range ends at its share times 100 less one, 0 + 50 - 1 = 49. Later ones start one
    // past the previous end and run to start plus share times 100: 50 + 50 = 100, then 101 + 20 =
    // 121.
    const std::vector<std::pair<int, int>> ranges = {{0, 49}, {50, 100}, {101, 121}};
    EXPECT_EQ(ranges, connector->mConnectedRanges);
    // A touch spout fed by a connector pours only what it is passed.
    EXPECT_TRUE(b->mParticleQueue.empty());
    EXPECT_FALSE(b->mInfiniteParticles);
    connector->notifyObjectDestroyed(b.get());
    // The ranges left keep their numbers, so a gap stays where the destroyed spout was. Ranges and
    // spouts are matched by index, so both lists must lose the same entry.
    const std::vector<std::pair<int, int>> left = {{0, 49}, {101, 121}};
    EXPECT_EQ(left, connector->mConnectedRanges);
    EXPECT_EQ((std::vector<Spout*>{a.get(), c.get()}), connector->mConnectedSpouts);
}

// A destroyed converter must not be read again when the spout pours.
TEST(SpoutLinkTest, DestroyedConverterAndBalloonAreForgotten) {
    Fluids fluids(8, bounds());
    auto s = spout(&fluids, {{"FluidType", "water"}, {"ParticlesPerSecond", "60"}});
    std::unique_ptr<FluidConverter> converter(new FluidConverter(Vector2(0, 0), 0.0f, Vector2(1, 1)));
    converter->setProperties(spoutProps({{"FluidType", "steam"}}));
    s->mConverter = converter.get();
    s->update(kSpoutStep);
    EXPECT_EQ(1, live(fluids, TK::FT_Steam));
    // The spout holds a plain pointer that it does not own. The notice must come while the
    // converter still exists, and the pointer must be dropped before the next update pours.
    s->notifyObjectDestroyed(converter.get());
    converter.reset();
    EXPECT_EQ(nullptr, s->mConverter);
    s->update(kSpoutStep);
    EXPECT_EQ(1, live(fluids, TK::FT_Water));
}

// Reports arrive as untyped pointers, so each method must be bound to the listener that sends its
// record type: spout to mStateListener, fan to mVacuumSwitchedCallback. The records are copied so
// that they can be read after the callback returns.
struct Records {
    void spout(void* p) { spouts.push_back(*static_cast<World::SpoutStateChange*>(p)); }
    void fan(void* p) { fans.push_back(*static_cast<World::FanStateChange*>(p)); }
    std::vector<World::SpoutStateChange> spouts;
    std::vector<World::FanStateChange> fans;
};

// Spouts here meet particles through a direct call, without a fluid simulation. The pool of 256
// holds even the 200 particles of the split test with none removed, and as a fixture member it
// outlives the spouts made inside a test.
class SpoutIntakeTest : public ::testing::Test {
protected:
    SpoutIntakeTest() : mFluids(256, bounds()) {}

    // The particle sits inside the square at y = 0.5 and came from y = 0.6, so it is moving down
    // and the nearest side is the top one.
    ParticleDescription add(int fluid, float temperature = 0.0f) {
        return ParticleDescription(fluid, mFluids.addParticle(fluid, TK::FluidDescriptions[fluid].mMass,
                                                              Vector2(0, 0.5f), Vector2(0, 0.6f), temperature));
    }

    bool touch(Spout& s, const ParticleDescription& d, int shape = 0) {
        // Starting from true means a false result can come only from the spout writing it.
        bool consumed = true;
        s.particleHasCollided(&mFluids, d, shape, consumed);
        return consumed;
    }

    Fluids mFluids;
    Records mRecords;
};

TEST_F(SpoutIntakeTest, DrainSwallowsWhileActiveAndIsAWallOtherwise) {
    auto drain = spout(&mFluids, {{"SpoutType", "drain"}});
    EXPECT_TRUE(touch(*drain, add(TK::FT_Water)));
    drain->mActive = false;
    const ParticleDescription d = add(TK::FT_Water);
    EXPECT_FALSE(touch(*drain, d));
    // The base response put it on the surface.
    EXPECT_FLOAT_EQ(1.0f, mFluids.getParticlesForFluid(TK::FT_Water)->mPos[d.index].Y);
}

// Over a seeded run each particle goes where its roll of rand() % 100 says:
// 0..49 to the first spout, 50..99 to the second.
TEST_F(SpoutIntakeTest, ConnectorSplitsBySeededRolls) {
    auto connector = spout(&mFluids, {{"SpoutType", "connector"}});
    connector->mStateListener = Quendal::makeCallback(&mRecords, &Records::spout);
    auto a = spout(&mFluids, {});
    auto b = spout(&mFluids, {});
    connector->addConnectedSpout(a.get(), 0.5f);
    connector->addConnectedSpout(b.get(), 0.5f);
    const int seed = 99;
    const int particles = 200;
    // The rolls are worked out first and then replayed from the same seed. This matches only while
    // a connector draws one rand() per particle and nothing else in the loop draws from it.
    std::srand(seed);
    int first = 0;
    for (int i = 0; i < particles; ++i) first += std::rand() % 100 <= 49 ? 1 : 0;
    std::srand(seed);
    for (int i = 0; i < particles; ++i) EXPECT_TRUE(touch(*connector, add(TK::FT_Water)));
    EXPECT_EQ(size_t(first), a->mParticleQueue.size());
    EXPECT_EQ(size_t(particles - first), b->mParticleQueue.size());
    // About 100 of the 200 are expected. The wide limits make sure the seed really exercises both
    // spouts.
    EXPECT_GT(first, 70);
    EXPECT_LT(first, 130);
    ASSERT_EQ(size_t(particles), mRecords.spouts.size());
    EXPECT_EQ(-1, mRecords.spouts[0].fluidType);
    EXPECT_EQ(connector.get(), mRecords.spouts[0].spout);
}

TEST_F(SpoutIntakeTest, ConnectorLeavesWhatNoRangeOrRefusingTargetTakes) {
    auto connector = spout(&mFluids, {{"SpoutType", "connector"}});
    // A threshold of 0 makes the target refuse even its first particle. Its share of 1.0 gives the
    // range 0 to 99, so the roll always finds it and the refusal alone leaves the water in place.
    auto full = spout(&mFluids, {{"ParticleQueueThreshold", "0"}});
    connector->addConnectedSpout(full.get(), 1.0f);
    EXPECT_FALSE(touch(*connector, add(TK::FT_Water)));
    auto nobody = spout(&mFluids, {{"SpoutType", "connector"}});
    EXPECT_FALSE(touch(*nobody, add(TK::FT_Water)));
}

TEST_F(SpoutIntakeTest, ConnectorPassesWaterOnAsItsConvertersSteam) {
    auto connector = spout(&mFluids, {{"SpoutType", "connector"}});
    auto target = spout(&mFluids, {});
    // A share of 1.0 covers all rolls from 0 to 99, so this test needs no seed.
    connector->addConnectedSpout(target.get(), 1.0f);
    FluidConverter converter(Vector2(0, 0), 0.0f, Vector2(1, 1));
    converter.setProperties(spoutProps({{"FluidType", "steam"}}));
    connector->mConverter = &converter;
    EXPECT_TRUE(touch(*connector, add(TK::FT_Water, 4.0f)));
    ASSERT_EQ(1u, target->mParticleQueue.size());
    EXPECT_EQ(TK::FT_Steam, target->mParticleQueue.front().fluidType);
    EXPECT_FLOAT_EQ(4.0f, target->mParticleQueue.front().temperature);
}

TEST_F(SpoutIntakeTest, OozeClogsAConnectorWithAVacuumForGood) {
    auto connector = spout(&mFluids, {{"SpoutType", "connector"}, {"VacuumOn", "1"}});
    connector->mVacuumSwitchedCallback = Quendal::makeCallback(&mRecords, &Records::fan);
    connector->_buildVaccuum();
    ASSERT_TRUE(connector->hasVacuum());
    // Reports made while the vacuum was being set up are dropped, so the one counted below belongs
    // to the clog.
    mRecords.fans.clear();
    // No spout to pass to: the clog still swallows the ooze.
    EXPECT_TRUE(touch(*connector, add(TK::FT_BlackOoze)));
    EXPECT_TRUE(connector->mBlocked);
    EXPECT_FALSE(connector->mVacuumOn);
    ASSERT_EQ(1u, mRecords.fans.size());
    EXPECT_EQ(connector.get(), mRecords.fans[0].object);
    EXPECT_EQ(1, mRecords.fans[0].soundIndex);
    EXPECT_FALSE(mRecords.fans[0].on);
    EXPECT_TRUE(touch(*connector, add(TK::FT_BlackOoze)));
    // The second ooze is swallowed too, but the vacuum is already off, so no further report is
    // sent.
    EXPECT_EQ(1u, mRecords.fans.size());
    // Water is not clogging: with nobody to take it, it stays.
    EXPECT_FALSE(touch(*connector, add(TK::FT_Water)));
    // The zone itself is no intake.
    EXPECT_FALSE(touch(*connector, add(TK::FT_Water), connector->mVacuumShapeIndex));
}

// Sound goes to a loopback output, which produces samples when asked for them, so the tests can
// measure loudness without a sound device. The old manager is torn down before the output type
// changes, because init must build its system on the new one; TearDown goes back the same way and
// restores automatic detection for later tests.
class SpoutSoundTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
        ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", kMixRate));
    }
    void TearDown() override {
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
        WorldGLTest::TearDown();
    }
    // Renders the next 0.1 s, 1600 frames of two channels, and returns its loudness. Each call
    // moves the sound forward, so two calls measure different stretches.
    double level() {
        std::vector<float> out(size_t(0.1 * kMixRate) * 2);
        Quendal::SoundManager::getInstancePtr()->getSystem()->renderSamples(out.data(), int(out.size() / 2));
        return SoundTestSupport::rms(out, 0);
    }
    static const int kMixRate = 16000;
};

TEST_F(SpoutSoundTest, TouchSpoutSoundsAndPoursWhileHeld) {
    Fluids fluids(16, bounds());
    auto s = spout(&fluids, {{"SpoutType", "touchspout"}, {"FluidType", "water"}, {"ParticlesPerSecond", "60"}});
    EXPECT_TRUE(s->mInteractive);
    EXPECT_FALSE(s->mActive);
    s->update(kSpoutStep);
    EXPECT_EQ(0, live(fluids, TK::FT_Water));
    EXPECT_LT(level(), 1e-3);
    s->handleTouchDown(Vector2(0, 0));
    EXPECT_GT(level(), 1e-2);  // group 90
    s->update(kSpoutStep);
    EXPECT_EQ(1, live(fluids, TK::FT_Water));
    EXPECT_TRUE(s->handleLostTouch());
    // This stretch may still hold the tail of the stopped sound, so it is rendered and thrown away
    // before silence is checked.
    level();
    EXPECT_LT(level(), 1e-3);
    s->handleTouchUp(Vector2(0, 0));
    EXPECT_GT(level(), 1e-2);  // group 91
    s->update(kSpoutStep);
    EXPECT_EQ(1, live(fluids, TK::FT_Water));
}

// A buried mouth keeps its queue; dug free, the spout pours again.
TEST_F(SpoutSoundTest, BuriedMouthStopsPouringWithoutEmptyingTheQueue) {
    std::vector<std::string> rows(10, std::string(12, '0'));
    rows[6][6] = '1';
    std::unique_ptr<World> world(new World(0.8f, 90));
    DoneCounter done;
    world->loadLevel(writeLevel(rows), done.callback());
    ASSERT_EQ(1, done.calls);
    restorePaintedTerrain(*world, rows);
    const Vector2 cell = world->mGrid->getCellPos(Tovik::GridCell(6, 6));
    std::unique_ptr<Spout> s(new Spout(cell + Vector2(0.5f, 0.0f), 0.0f, Vector2(1, 1), world->mFluids));
    s->setProperties(spoutProps({{"FluidType", "water"}, {"NumberParticles", "5"}, {"ParticlesPerSecond", "60"}}));
    // The spout can look up the terrain at its mouth only through its world, so this must be set
    // before the first update.
    s->mWorld = world.get();
    // The level may already hold water, so the pour is measured as a difference.
    const int before = live(*world->mFluids, TK::FT_Water);
    s->update(kSpoutStep);
    EXPECT_TRUE(s->mBlocked);
    EXPECT_EQ(before, live(*world->mFluids, TK::FT_Water));
    EXPECT_EQ(5u, s->mParticleQueue.size());
    // Cells are stored row by row, so column 6 of row 6 is at 6 + 6 * width. The next update must
    // notice the change by itself, as nothing tells the spout.
    world->mMaterialGrid->mData[6 + 6 * world->mMaterialGrid->mWidth].mMaterial = TK::MT_Empty;
    s->update(kSpoutStep);
    EXPECT_FALSE(s->mBlocked);
    EXPECT_EQ(before + 1, live(*world->mFluids, TK::FT_Water));
    EXPECT_EQ(4u, s->mParticleQueue.size());
    // The pointer was set by hand, so it is cleared by hand before the locals are destroyed, spout
    // first and then world.
    s->mWorld = nullptr;
}

struct Blasts {
    void blast(void*) { ++count; }
    int count = 0;
};

TEST_F(SpoutSoundTest, ParticlotronShootsWhenFedAndBlowsUpAfterOozeBreaksIt) {
    std::unique_ptr<World> world(new World(0.8f, 90));
    DoneCounter done;
    world->loadLevel(writeLevel(std::vector<std::string>(10, std::string(12, '0'))), done.callback());
    Blasts blasts;
    world->mExplosionCallback = Quendal::makeCallback(&blasts, &Blasts::blast);
    std::unique_ptr<Spout> device(new Spout(Vector2(0, 0), 0.0f, Vector2(0.8f, 0.8f), world->mFluids));
    device->mWorld = world.get();
    int result = 0;
    struct Loaded {
        int* result;
        void loaded(void* p) { *result = static_cast<InteractiveObject::LoadedCallbackParameters*>(p)->result; }
    } loaded{&result};
    device->init("/Tovik/Objects/particlotron.hs", PropertyList(), Quendal::makeCallback(&loaded, &Loaded::loaded));
    // The result is read straight after init, so the callback must have run before init returned.
    ASSERT_EQ(1, result);
    ASSERT_EQ(Spout::ST_PARTICLOTRON, device->mSpoutType);
    ASSERT_EQ(1u, device->mPieces.size());
    ASSERT_NE(nullptr, device->mEmitter);
    // A plain pointer into the device's own sprites, usable only as long as the device exists.
    Quendal::Sprite* piece = device->mBackgroundSprites[size_t(device->mPieces[0].spriteIndex)].sprite;

    // Fed: it shoots for half a second, sounding group 350 the first time.
    EXPECT_LT(level(), 1e-3);
    EXPECT_EQ(1, device->addParticles(TK::FT_Water, 1, 0.0f));
    EXPECT_GT(level(), 1e-2);
    device->update(kSpoutStep);
    EXPECT_TRUE(device->mEmitter->mActive);
    EXPECT_EQ("SHOOT", piece->getCurrentAnimation()->getName());
    // Forty more updates are about 0.67 s, enough to pass the half second of shooting.
    for (int i = 0; i < 40; ++i) device->update(kSpoutStep);
    EXPECT_FALSE(device->mEmitter->mActive);
    EXPECT_EQ("IDLE", piece->getCurrentAnimation()->getName());
    EXPECT_TRUE(device->mParticleQueue.empty());

    // Ooze breaks it; when the break ends it is gone in a blast.
    EXPECT_EQ(1, device->addParticles(TK::FT_BlackOoze, 1, 0.0f));
    EXPECT_FALSE(device->mActive);
    EXPECT_EQ("BREAK", piece->getCurrentAnimation()->getName());
    EXPECT_EQ(0, blasts.count);
    // Stops at the update that kills the device. The limit of 60 updates, one second, ends the
    // loop if the break animation never finishes.
    for (int i = 0; i < 60 && !device->mDead; ++i) device->update(kSpoutStep);
    EXPECT_TRUE(device->mDead);
    EXPECT_EQ(1, blasts.count);
    device->mWorld = nullptr;
}

}  // namespace
