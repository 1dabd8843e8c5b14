// Object events reaching the world: sounds (rendered through the loopback
// output and told apart by their tones), effect particles, the world's own
// bookkeeping and the game state's notices.

#include "World/World.h"

#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameSettings.h"
#include "Flow/Screen_Game.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/Fan.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Interactive/TemperatureRay.h"
#include "Interactive/WaterBalloon.h"
#include "Sound/SoundManagerFixture.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

using namespace Tovik;
using Quendal::DatabaseIterator;
using Quendal::DatabaseManager;
using Quendal::MAIN_DATABASE_ID;
using Quendal::SoundEffectInstance;
using Quendal::Vector2;

namespace {

// The caller owns the object. The records handed to a callback hold only its raw pointer, so the
// returned unique_ptr has to stay in scope until the callback has run.
std::unique_ptr<InteractiveObject> plainObject(const std::string& name, const Vector2& position = Vector2()) {
    std::unique_ptr<InteractiveObject> object(new InteractiveObject(position, 0.0f, Vector2(1, 1), true, false));
    object->setName(name);
    return object;
}

// The handlers are handed objects of their real kinds, as the level gives them.
template <typename Kind, typename... Extra>
std::unique_ptr<Kind> named(const std::string& name, const Vector2& position = Vector2(), Extra... extra) {
    // The extra arguments go to the constructor after the three that the kinds share. Their types
    // are deduced from the call, so Spout and TemperatureRay get a null that is already cast to
    // Fluids*.
    std::unique_ptr<Kind> object(new Kind(position, 0.0f, Vector2(1, 1), extra...));
    object->setName(name);
    return object;
}

// Amplitude of the tone at hz in the first frames of a rendered buffer.
double toneLevel(const std::vector<float>& out, double hz, int rate, size_t frames) {
    // The buffer interleaves two channels, so it holds half as many frames as floats. A request
    // beyond its end is cut down to what was rendered.
    frames = std::min(frames, out.size() / 2);
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        // Correlating with both the cosine and the sine makes the result independent of the phase
        // at which the tone starts.
        const double phase = 2.0 * M_PI * hz * double(i) / rate;
        // Index i * 2 reads the first channel only; the second one never counts.
        re += out[i * 2] * std::cos(phase);
        im += out[i * 2] * std::sin(phase);
    }
    // A tone of amplitude A that fills the window sums to about A * frames / 2, hence the factor
    // 2. A shorter tone reads lower in proportion: the 0.05 s tone of group 81 gives about 0.625
    // of its amplitude over 0.08 s. An empty buffer yields 0 instead of a division by zero.
    return frames > 0 ? 2.0 * std::sqrt(re * re + im * im) / double(frames) : 0.0;
}

// Each sound group the handlers play has its own tone.
class WorldEventsTest : public SoundTestSupport::SoundManagerTest {
protected:
    // The order matters: the base fixture comes first, then the tone files, then the sound list
    // that names them, and only then the world. The fan and switch tests expect the world to hold
    // its sounds without any further loading.
    void SetUp() override {
        SoundManagerTest::SetUp();
        const struct {
            const char* name;
            float hz;
            float seconds;
        } tones[] = {
            {"g10", 1000, 0.1f}, {"g11", 1400, 0.1f}, {"g12", 1800, 0.1f}, {"g13", 2200, 0.1f},
            {"g81", 600, 0.05f}, {"g113", 400, 1.0f}, {"g250", 450, 1.0f}, {"p0", 300, 0.1f},
            {"p1", 500, 0.1f},   {"p2", 700, 0.1f},   {"s0", 900, 0.1f},  {"s1", 1100, 0.1f},
            {"s2", 1300, 0.1f},
        };
        // The table name becomes the file name, so "g81" is written as g81.wav and must match the
        // entry in the sound list below. A file that can't be written ends SetUp, and gtest then
        // skips the test body.
        for (const auto& t : tones) {
            SoundTestSupport::ToneShape shape;
            shape.frequency = t.hz;
            shape.seconds = t.seconds;
            ASSERT_TRUE(SoundTestSupport::writeToneFile(mDir / (std::string(t.name) + ".wav"), shape));
        }
        // Groups 200 and 201 hold three sounds of different pitch each, so a test can tell which
        // member was chosen. Groups 250, 260 and 320 to 322 share one file and can't be told apart
        // by ear; the tests look at their states and timers instead.
        ASSERT_TRUE(initWith(R"(<SoundList>
            <Group id="10"><Sound filename="@/g10.wav"/></Group>
            <Group id="11"><Sound filename="@/g11.wav"/></Group>
            <Group id="12"><Sound filename="@/g12.wav"/></Group>
            <Group id="13"><Sound filename="@/g13.wav"/></Group>
            <Group id="81"><Sound filename="@/g81.wav"/></Group>
            <Group id="113" loop="true"><Sound filename="@/g113.wav"/></Group>
            <Group id="250" loop="true"><Sound filename="@/g250.wav"/></Group>
            <Group id="260" loop="true"><Sound filename="@/g250.wav"/></Group>
            <Group id="320" loop="true"><Sound filename="@/g250.wav"/></Group>
            <Group id="321" loop="true"><Sound filename="@/g250.wav"/></Group>
            <Group id="322" loop="true"><Sound filename="@/g250.wav"/></Group>
            <Group id="200"><Sound filename="@/p0.wav"/><Sound filename="@/p1.wav"/><Sound filename="@/p2.wav"/></Group>
            <Group id="201"><Sound filename="@/s0.wav"/><Sound filename="@/s1.wav"/><Sound filename="@/s2.wav"/></Group>
        </SoundList>)"));
        mWorld.reset(new World(0.8f, 90));
        // No level is loaded in these tests, so the particle sets the handlers write to are made
        // by hand. A test that wants an empty set deletes the old one and puts a new one in the
        // same member.
        mWorld->mEffectParticles = new Quendal::ParticleSet(200);
        mWorld->mTopParticles = new Quendal::ParticleSet(100);
        mWorld->mSuckRibbons = new Quendal::RibbonParticleSet<10>(100);
        mWorld->mBlowRibbons = new Quendal::RibbonParticleSet<10>(100);
        // Zero means that no level objects are still being loaded. The spout test shows that an
        // emission is dropped while this is 1.
        mWorld->mPendingObjects = 0;
        // A fixed seed makes whatever is drawn from std::rand the same on each run, which matters
        // to checks on scattered results such as the widest balloon piece.
        std::srand(7);
    }

    void TearDown() override {
        // The world holds sound instances, so it goes before the base fixture takes the sound
        // system down.
        mWorld.reset();
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        // The settings and the star seed flag are static and outlive the fixture; without these
        // resets one test's events would show up in the next.
        GameSettings::resetToDefaults();
        Screen_Game::mStarseedDead = false;
        SoundManagerTest::TearDown();
    }

    void freshEffects() {
        // Lets a loop count each case from zero and find its first particle in slot 0. References
        // to particles of the old set are invalid afterwards.
        delete mWorld->mEffectParticles;
        mWorld->mEffectParticles = new Quendal::ParticleSet(200);
    }

    // What the handlers played since the last call: the first 80 ms of a
    // 150 ms render, long enough for every one-shot tone here to end.
    double played(double hz) {
        // Each render moves the output on by 0.15 s, so a second call no longer hears a one-shot
        // from before the first. To look for several tones of one event, render once and call
        // toneLevel for each, as the balloon test does.
        const std::vector<float> out = render(0.15);
        return toneLevel(out, hz, kMixRate, size_t(0.08 * kMixRate));
    }

    // A copy of the game database the build made.
    void openCatalogue() {
        // The copy lies in the fixture's directory, so the counter that a dead star seed raises is
        // written there and not into the built database. TearDown closes it.
        ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(std::string(mDir / "game.db"), ""));
    }

    std::unique_ptr<World> mWorld;
};

// The gap between the two limits is deliberate: a level between 0.01 and 0.05 fails a check for
// sound as well as one for silence.
const double kHeard = 0.05;
const double kSilent = 0.01;

// A spout that pours while the level loads is ignored; afterwards each
// emission sprays, holds the start sound off for 0.3 s and tells the game
// state; a muted spout only sprays.
TEST_F(WorldEventsTest, SpoutEmissionsSprayHoldTheSoundAndReport) {
    auto tap = named<Spout>("tap", Vector2(), static_cast<Fluids*>(nullptr));
    // One record serves the whole test and is edited between calls. Event 1 is an emission.
    World::SpoutStateChange record = {tap.get(), 1, Vector2(1, 2), TK::FT_Water, 0.0f, false, nullptr, false};
    mWorld->mPendingObjects = 1;
    mWorld->_spoutStateChangeCallback(&record);
    EXPECT_EQ(mWorld->mEffectParticles->mCount, 0);
    EXPECT_TRUE(mWorld->mGameState->mUsedSpouts.empty());
    EXPECT_LT(played(600), kSilent);

    mWorld->mPendingObjects = 0;
    // The same record goes in again, so the pending count alone makes the difference between
    // ignored and handled.
    mWorld->_spoutStateChangeCallback(&record);
    ASSERT_EQ(mWorld->mEffectParticles->mCount, 1);
    const Quendal::Particle& spray = mWorld->mEffectParticles->mParticles[0];
    EXPECT_EQ(spray.mPos.X, 1.0f);
    EXPECT_GE(spray.mTextureIndex, 37);
    EXPECT_LE(spray.mTextureIndex, 45);
    // The hold is kept per fluid type, here in the slot for water.
    EXPECT_FLOAT_EQ(mWorld->mSpoutSoundVolumes[TK::FT_Water], 0.3f);
    EXPECT_EQ(mWorld->mGameState->mUsedSpouts, std::set<std::string>{"tap"});
    EXPECT_GT(played(600), kHeard);

    mWorld->_spoutStateChangeCallback(&record);
    EXPECT_LT(played(600), kSilent) << "the start sound plays once while the hold lasts";
    // No world update runs here, so the hold would never count down by itself; setting it to 0
    // stands for the time having passed.
    mWorld->mSpoutSoundVolumes[TK::FT_Water] = 0.0f;
    mWorld->_spoutStateChangeCallback(&record);
    EXPECT_GT(played(600), kHeard) << "and again once it ran out";

    mWorld->mSpoutSoundVolumes[TK::FT_Water] = 0.0f;
    record.mute = true;
    mWorld->_spoutStateChangeCallback(&record);
    // Four sprays: the first emission, the one during the hold, the one after it and the muted
    // one. The emission during loading added none.
    EXPECT_EQ(mWorld->mEffectParticles->mCount, 4);
    // A muted emission must not start a hold, or it would swallow the start sound of the next
    // audible one.
    EXPECT_EQ(mWorld->mSpoutSoundVolumes[TK::FT_Water], 0.0f);
    EXPECT_LT(played(600), kSilent);

    // A vacuum spout keeps the ambient suction sound up, except for steam.
    record.mute = false;
    record.hasVacuum = true;
    // Steam comes first because the timer is still 0 then; after the water case it would already
    // stand at 0.25 and the exception for steam could not be seen.
    record.fluidType = TK::FT_Steam;
    mWorld->_spoutStateChangeCallback(&record);
    EXPECT_EQ(mWorld->mAmbientSoundTimer, 0.0f);
    record.fluidType = TK::FT_Water;
    mWorld->_spoutStateChangeCallback(&record);
    EXPECT_FLOAT_EQ(mWorld->mAmbientSoundTimer, 0.25f);

    // Events other than an emission only report.
    record.event = 0;
    // The name has been in the set since the first emission. Emptying it makes the size of 1 below
    // prove that event 0 reports as well.
    mWorld->mGameState->mUsedSpouts.clear();
    const int before = mWorld->mEffectParticles->mCount;
    mWorld->_spoutStateChangeCallback(&record);
    EXPECT_EQ(mWorld->mEffectParticles->mCount, before);
    EXPECT_EQ(mWorld->mGameState->mUsedSpouts.size(), 1u);
}

// Filled, dead and partial star seed reports: rings, the dead gnome, sounds
// and pitches, the database counter and the list of seeds still waiting.
TEST_F(WorldEventsTest, StarSeedReportsPlayAndShow) {
    // Needed before the callbacks run, because the report of a dead seed is counted in the
    // PlayerData table.
    openCatalogue();
    // State 4 is filled, 5 dead and 1 partial. For a filled seed the allowed fluid picks the
    // sound: 0 gives group 11 at 1400 Hz, 2 gives group 81 at 600 Hz and 1 gives group 10 at 1000
    // Hz. Dead plays group 12 and partial group 13.
    const struct {
        int state;
        int allowedFluid;
        int gnomeType;
        int particles;
        double hz;
        bool waiting;  // still in mStarSeedsFull afterwards
    } cases[] = {
        {4, 0, 0, 10, 1400, false}, {4, 2, 0, 10, 600, false}, {4, 1, 0, 10, 1000, false},
        {5, 1, 2, 6, 1800, false},  {1, 0, 0, 3, 2200, true},
    };
    for (const auto& c : cases) {
        auto seed = named<StarSeed>("seed");
        freshEffects();
        // Each case starts with its seed on the waiting list, so an empty list afterwards means
        // that this very report removed it. A partly filled seed has to stay.
        mWorld->mStarSeedsFull = {seed.get()};
        World::StarSeedStateChange record = {seed.get(), c.state, Vector2(3, 4), true, 0.0f, 0.0f, false,
                                             Vector2(), c.allowedFluid, c.gnomeType};
        mWorld->_starSeedStateChangeCallback(&record);
        EXPECT_EQ(mWorld->mEffectParticles->mCount, c.particles) << c.state << "/" << c.allowedFluid;
        EXPECT_EQ(mWorld->mStarSeedsFull.size(), c.waiting ? 1u : 0u) << c.state;
        const std::vector<float> out = render(0.15);
        // The 3 % band is narrower than the distance to the next tone: around 1400 Hz it spans
        // 1358 to 1442, while the nearest other tones are at 1300 and 1800.
        EXPECT_NEAR(SoundTestSupport::toneFrequency(out, 0, kMixRate), c.hz, c.hz * 0.03)
            << c.state << "/" << c.allowedFluid;
        if (c.state == 4 || c.state == 1) {
            // A ring flies outwards from the seed.
            const Quendal::Particle& first = mWorld->mEffectParticles->mParticles[0];
            const float r = c.state == 4 ? 0.8f : 0.5f;
            // A particle's step is mPos minus mOldPos, so a positive X moves it to the right.
            // Filled seeds throw the ring at 0.8 per step, partial ones at 0.5.
            EXPECT_NEAR((first.mPos - first.mOldPos).X, r, 1e-5) << c.state;
            EXPECT_EQ(first.mTextureIndex, 36);
        }
    }
    // The dead seed's flag for the play screen and the database counter.
    EXPECT_TRUE(Screen_Game::mStarseedDead);
    DatabaseIterator killed(MAIN_DATABASE_ID, "EventValue", "PlayerData", "EventName = 'GnomesKilled'");
    ASSERT_TRUE(killed.next());
    // Only one of the five cases is a dead seed, so filled and partial reports must leave the
    // counter alone.
    EXPECT_EQ(killed.getIntAtIndex(0), 1);
}

TEST_F(WorldEventsTest, ADeadSeedLeavesItsGnomeAndFivePuffs) {
    auto seed = named<StarSeed>("seed");
    // The last field is the gnome type. Type 2 selects texture 48, checked below.
    World::StarSeedStateChange record = {seed.get(), 5, Vector2(3, 4), true, 0.0f, 0.0f, false,
                                         Vector2(), 0, 2};
    mWorld->_starSeedStateChangeCallback(&record);
    // The gnome is added first and the puffs follow in slots 1 to 5. The checks below rely on that
    // order.
    ASSERT_EQ(mWorld->mEffectParticles->mCount, 6);
    const Quendal::Particle& gnome = mWorld->mEffectParticles->mParticles[0];
    EXPECT_EQ(gnome.mTextureIndex, 48) << "a sludge gnome";
    EXPECT_FALSE(gnome.mUserFlag) << "no gravity";
    EXPECT_FLOAT_EQ(gnome.mFadeOutTime, 0.25f);
    // The gnome swells to two and a half times its starting size over its life. The size itself is
    // drawn between 3 and 4, so the end size is checked as a ratio.
    EXPECT_FLOAT_EQ(gnome.mEndSize.X, 2.5f * gnome.mSize.X);
    EXPECT_GE(gnome.mSize.X, 3.0f);
    EXPECT_LE(gnome.mSize.X, 4.0f);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(mWorld->mEffectParticles->mParticles[size_t(i)].mTextureIndex, 49);
}

// Pops play group 200 by the size of the load and 201 by its steam; ten
// pieces burst, farther for the biggest sound; the game state records the
// reason; the world forgets its balloon.
TEST_F(WorldEventsTest, BalloonPopsSoundBurstAndReport) {
    // The rows pin the size steps: 10 is still the smallest sound, 11 already the middle one and
    // 26 the biggest. In the last row 25 water and 5 steam particles play 700 and 900 Hz together,
    // and the pieces keep to the small spread although the load is larger than 26.
    const struct {
        int particles;
        int steam;
        double popHz;
        double steamHz;  // 0: none
        float spread;
    } cases[] = {
        {10, 0, 300, 0, 1.0f},
        {11, 0, 500, 0, 1.0f},
        {26, 0, 700, 0, 2.0f},
        {30, 5, 700, 900, 1.0f},
    };
    for (const auto& c : cases) {
        auto balloon = named<WaterBalloon>("B", Vector2(-2, 5));
        freshEffects();
        mWorld->mWaterBalloon = balloon.get();
        World::WaterBalloonCallbackParameters record = {balloon.get(), 0, {}};
        // The load is a flat list with one entry per particle, water first and steam at the end.
        // For 30 with 5 steam that makes 25 and 5.
        record.fluidTypes.assign(size_t(c.particles - c.steam), TK::FT_Water);
        record.fluidTypes.insert(record.fluidTypes.end(), size_t(c.steam), TK::FT_Steam);
        mWorld->_waterBalloonCallback(&record);

        // Rendered once and measured six times, since a second render would find the pop already
        // over.
        const std::vector<float> out = render(0.15);
        const size_t frames = size_t(0.08 * kMixRate);
        // All six tones of groups 200 and 201 are checked, so a wrong extra sound fails too. A
        // steamHz of 0 equals none of them, which is why "none" needs no case of its own.
        for (double hz : {300.0, 500.0, 700.0, 900.0, 1100.0, 1300.0}) {
            const bool expected = hz == c.popHz || hz == c.steamHz;
            const double level = toneLevel(out, hz, kMixRate, frames);
            if (expected) {
                EXPECT_GT(level, kHeard) << c.particles << " " << hz;
            } else {
                EXPECT_LT(level, kSilent) << c.particles << " " << hz;
            }
        }
        ASSERT_EQ(mWorld->mEffectParticles->mCount, 10) << c.particles;
        float widest = 0.0f;
        for (int i = 0; i < 10; ++i) {
            const Quendal::Particle& piece = mWorld->mEffectParticles->mParticles[size_t(i)];
            EXPECT_EQ(piece.mPos.X, -2.0f);
            const Vector2 d = piece.mOldPos - piece.mPos;
            // The spread is bounded per axis, not by length, so the larger of the two components
            // is taken for each piece.
            widest = std::max({widest, std::fabs(d.X), std::fabs(d.Y)});
            EXPECT_FLOAT_EQ(piece.mEndSize.X, piece.mSize.X * 0.5f);
        }
        // The limit is 0.2 for the small spread and 0.4 for the load of 26. The small allowance
        // covers rounding when two nearby positions are subtracted.
        EXPECT_LE(widest, 0.2f * c.spread + 1e-5f) << c.particles;
        if (c.spread > 1.0f) {
            // Without this lower bound a burst that stayed small would also pass for the load of
            // 26.
            EXPECT_GT(widest, 0.2f) << c.particles;
        }
        EXPECT_EQ(mWorld->mGameState->mBalloonReasons["B"], 0);
        EXPECT_EQ(mWorld->mWaterBalloon, nullptr);
    }

    // A balloon filling at its spout is no pop: nothing is told, the world keeps it.
    auto balloon = named<WaterBalloon>("C");
    mWorld->mWaterBalloon = balloon.get();
    // Reason 4 is the balloon filling, here with a single particle in it.
    World::WaterBalloonCallbackParameters filling = {balloon.get(), 4, {1}};
    mWorld->_waterBalloonCallback(&filling);
    // count is used because operator[] would insert the very entry whose absence is checked.
    EXPECT_EQ(mWorld->mGameState->mBalloonReasons.count("C"), 0u);
    EXPECT_EQ(mWorld->mWaterBalloon, balloon.get());
}

// Two objects on one fan sound: the sound fades in on the first, the fade
// out starts once both are off; an index out of range is refused.
TEST_F(WorldEventsTest, FanSwitchesCountPerSoundIndex) {
    ASSERT_FALSE(mWorld->mFanSounds[0].isNull());
    auto fan = named<Fan>("fan");
    // The second field is the sound index and the third says whether the object went on or off.
    // Both records name the same index and so work on one count.
    World::FanStateChange on = {fan.get(), 0, true};
    World::FanStateChange off = {fan.get(), 0, false};
    mWorld->_fanCallback(&on);
    EXPECT_FLOAT_EQ(mWorld->mFanTimers[0], TK::FAN_ACTIVATE_LENGTH);
    // Any value other than the start value will do: if the second "on" restarted the fade, the
    // timer would jump back to FAN_ACTIVATE_LENGTH and the check for 1.5 would fail.
    mWorld->mFanTimers[0] = 1.5f;  // the fade-in runs
    mWorld->_fanCallback(&on);
    mWorld->_fanCallback(&off);
    EXPECT_EQ(mWorld->mFanSoundStates[0], 1);
    EXPECT_FLOAT_EQ(mWorld->mFanTimers[0], 1.5f);
    // The count has gone 1, 2, 1 and now reaches 0. Only this last step touches the timer, which
    // restarts from 0 for the fade out.
    mWorld->_fanCallback(&off);
    EXPECT_EQ(mWorld->mFanSoundStates[0], 0);
    EXPECT_EQ(mWorld->mFanTimers[0], 0.0f);

    // Switching off what was never on leaves the count at -1 and the timer idle.
    World::FanStateChange offOther = {fan.get(), 1, false};
    mWorld->_fanCallback(&offOther);
    EXPECT_EQ(mWorld->mFanSoundStates[1], -1);
    EXPECT_EQ(mWorld->mFanTimers[1], -1.0f);

    World::FanStateChange wild = {fan.get(), 7, true};
    mWorld->_fanCallback(&wild);
    // Comparing the whole vector also shows that index 7 did not make it grow.
    EXPECT_EQ(mWorld->mFanSoundStates, (std::vector<int>{0, -1}));
}

// Streaks run between the vacuum zone and the mouth at a step fraction set
// by the object's force; a zone of fewer than four points makes none.
TEST_F(WorldEventsTest, VacuumStreaksMoveByTheObjectsForce) {
    // Set by hand, because no world update runs in this test.
    mWorld->mFanRibbonTimer = TK::PhysicsUpdateRate;
    auto vacuum = plainObject("vac");
    // A mouth of one point and a zone whose far edge is one point: every
    // streak runs between (0, 0) and (6, 1).
    vacuum->mWorldShapes = {{Vector2(0, 0), Vector2(0, 0), Vector2(0, 1)},
                            {Vector2(5, -1), Vector2(6, -1), Vector2(6, 1), Vector2(6, 1)}};
    // Shape 1 is the zone and shape 0 the body with the mouth. The first two points of the body
    // coincide, and so do the last two of the zone, which removes the random choice of a place
    // along either edge.
    vacuum->mVacuumShapeIndex = 1;
    const Vector2 far(6, 1);
    // The fraction grows in a straight line with the force: 10 gives 0.05, 100 gives 0.12, and 55,
    // halfway between, gives 0.085. The upper limits leave about 0.001 for scatter.
    const struct {
        float force;
        int mode;
        float low, high;
    } cases[] = {{100.0f, 1, 0.12f, 0.1211f}, {10.0f, 1, 0.05f, 0.0511f}, {55.0f, 0, 0.085f, 0.0861f}};
    for (const auto& c : cases) {
        vacuum->mVacuumForce = c.force;
        // A reference to the world's own pointer, so the assignment below replaces the set in the
        // world and not just a local copy. Mode 1 sucks and mode 0 blows.
        Quendal::RibbonParticleSet<10>*& set = c.mode == 1 ? mWorld->mSuckRibbons : mWorld->mBlowRibbons;
        delete set;
        set = new Quendal::RibbonParticleSet<10>(100);
        InteractiveObject::VacuumRunningParameters running = {vacuum.get(), c.mode};
        // One call need not produce a streak, so the callback is repeated until the first appears.
        // Stopping there leaves exactly one to examine.
        for (int tries = 0; tries < 500 && set->mCount == 0; ++tries) mWorld->_fanParticleCallback(&running);
        ASSERT_EQ(set->mCount, 1) << c.force;
        // The streak need not sit in slot 0. The search ends because the count was just asserted
        // to be 1.
        int index = 0;
        while (!set->mParticles[size_t(index)].mAlive) ++index;
        const Quendal::RibbonParticle<10>& streak = set->mParticles[size_t(index)];
        // The step is divided by the whole way between mouth and far point, the square root of 37
        // or about 6.08.
        const float fraction = (streak.mOldPos - streak.mPos).length() / far.length();
        EXPECT_GE(fraction, c.low) << c.force;
        EXPECT_LE(fraction, c.high) << c.force;
        // The life time is tied to the speed: at a fraction of 0.05 it is 1.85 / 0.05 = 37
        // updates, at 0.12 only about 15. Slow and fast streaks can thus cover the same share of
        // the way.
        EXPECT_NEAR(streak.mLifeTime, 1.85f * TK::PhysicsUpdateRate / fraction, 1e-3);
        if (c.mode == 1) {
            EXPECT_EQ(streak.mPos, far) << "a sucking streak starts at the far side";
            EXPECT_NEAR(streak.mLife, 0.625f * streak.mLifeTime, 1e-6) << "and lives shorter";
        } else {
            EXPECT_EQ(streak.mPos, Vector2(0, 0)) << "a blowing streak leaves the mouth";
            EXPECT_TRUE(streak.mCurlMode == 0 || streak.mCurlMode == 2);
        }
    }

    delete mWorld->mSuckRibbons;
    mWorld->mSuckRibbons = new Quendal::RibbonParticleSet<10>(100);
    // Three points are left, one fewer than a zone needs.
    vacuum->mWorldShapes[1].pop_back();
    InteractiveObject::VacuumRunningParameters running = {vacuum.get(), 1};
    // Since a single call may produce nothing even with a good zone, only many calls in a row show
    // that none comes.
    for (int tries = 0; tries < 200; ++tries) mWorld->_fanParticleCallback(&running);
    EXPECT_EQ(mWorld->mSuckRibbons->mCount, 0);
}

// The switch sound plays while any switch is on; the game state hears of
// every switch that moved; a flip switch (a) flashes as it engages, a
// momentary one (b) does not.
TEST_F(WorldEventsTest, SwitchesKeepTheSwitchSoundWhileOn) {
    ASSERT_FALSE(mWorld->mSwitchSound.isNull());
    Switch a(Vector2(), 0.0f, Vector2(1, 1));
    Switch b(Vector2(), 0.0f, Vector2(1, 1));
    a.setName("a");
    b.setName("b");
    b.mSwitchType = Switch::ST_MOMENTARY;
    // Mind the values: 0 reports a switch as on and 1 as off.
    World::SwitchStateChange aOn = {&a, 0}, bOn = {&b, 0};
    World::SwitchStateChange aOff = {&a, 1}, bOff = {&b, 1};
    mWorld->_switchStateChangeCallback(&aOn);
    // A repeated "on" must not count twice; otherwise one "off" for each switch would not empty
    // the list further down.
    mWorld->_switchStateChangeCallback(&aOn);
    mWorld->_switchStateChangeCallback(&bOn);
    EXPECT_EQ(mWorld->mAnimatedSwitches.size(), 2u);
    // Both switches joined the animated ones, but only the flip switch gets a flash entry, which
    // begins at step 0.
    ASSERT_EQ(mWorld->mSwitchAnims.size(), 1u);
    EXPECT_EQ(mWorld->mSwitchAnims.begin()->first, &a);
    EXPECT_EQ(mWorld->mSwitchAnims.begin()->second.step, 0);
    EXPECT_EQ(mWorld->mSwitchSound->getState(), SoundEffectInstance::SS_PLAYING);
    // Switch b is still on, so the sound goes on.
    mWorld->_switchStateChangeCallback(&aOff);
    EXPECT_EQ(mWorld->mSwitchSound->getState(), SoundEffectInstance::SS_PLAYING);
    mWorld->_switchStateChangeCallback(&bOff);
    EXPECT_TRUE(mWorld->mAnimatedSwitches.empty());
    // The last "off" pauses the sound, and the next "on" resumes it. Only stopSounds, at the end,
    // stops it for good.
    EXPECT_EQ(mWorld->mSwitchSound->getState(), SoundEffectInstance::SS_PAUSED);
    // An "off" for a switch that is already off must leave the list empty and do no harm.
    mWorld->_switchStateChangeCallback(&bOff);
    EXPECT_TRUE(mWorld->mAnimatedSwitches.empty());
    mWorld->_switchStateChangeCallback(&bOn);
    EXPECT_EQ(mWorld->mSwitchSound->getState(), SoundEffectInstance::SS_PLAYING);
    EXPECT_EQ(mWorld->mGameState->mUsedSwitches, (std::set<std::string>{"a", "b"}));

    mWorld->stopSounds();
    EXPECT_EQ(mWorld->mSwitchSound->getState(), SoundEffectInstance::SS_STOPPED);
}

// Bombs, icy-hots, collectibles, rays and the balloon vacuum.
TEST_F(WorldEventsTest, OtherReportsReachTheirLists) {
    auto bomb = named<Bomb>("bomb");
    // State 2 is the one that puts a bomb on the list; the report with state 1 after it must not
    // add it again.
    World::BombStateChange fuse = {bomb.get(), 2, Vector2(), 5.0f, 1.0f};
    mWorld->_bombStateChangeCallback(&fuse);
    World::BombStateChange other = {bomb.get(), 1, Vector2(), 5.0f, 1.0f};
    mWorld->_bombStateChangeCallback(&other);
    EXPECT_EQ(mWorld->mBombs, std::vector<Bomb*>{bomb.get()});

    // State 0 makes nothing. State 1 makes one bubble, in the top set and not in the effect set.
    World::IcyHotStateChange idle = {0, Vector2(1, 1)};
    mWorld->_icyHotStateChangeCallback(&idle);
    EXPECT_EQ(mWorld->mTopParticles->mCount, 0);
    World::IcyHotStateChange steam = {1, Vector2(1, 1)};
    mWorld->_icyHotStateChangeCallback(&steam);
    ASSERT_EQ(mWorld->mTopParticles->mCount, 1);
    const Quendal::Particle& bubble = mWorld->mTopParticles->mParticles[0];
    EXPECT_NEAR(bubble.mPos.X, 1.0f, 0.5f);
    // Y grows downwards, so a smaller Y than in the step before means upwards.
    EXPECT_GT(bubble.mOldPos.Y, bubble.mPos.Y) << "it rises";
    EXPECT_FALSE(bubble.mUserFlag);
    EXPECT_GE(bubble.mTextureIndex, 74);
    EXPECT_LE(bubble.mTextureIndex, 76);

    // The fields are copied during the call, so nothing here depends on how long the world keeps
    // the record.
    struct Seen {
        std::string id;
        Vector2 position;
        Quendal::Color color;
        void collected(void* parameters) {
            const auto& record = *static_cast<World::CollectedCallbackParameters*>(parameters);
            id = record.collectibleId;
            position = record.position;
            color = record.color;
        }
    } seen;
    mWorld->mCollectedCallback = Quendal::makeCallback(&seen, &Seen::collected);
    Collectible hat(Vector2(7, -3), 0.0f, Vector2(1, 1));
    hat.mCollectibleID = "HAT";
    // Done before the report, so that the colour passed on has to be the ghost's.
    hat.turnToGhost();
    World::CollectibleCollected collected = {&hat};
    mWorld->_collectibleCollected(&collected);
    EXPECT_EQ(mWorld->mCollectedState, 2);
    EXPECT_EQ(mWorld->mCollectedPos, Vector2(7, -3));
    EXPECT_EQ(seen.id, "HAT");
    EXPECT_EQ(seen.position, Vector2(7, -3));
    EXPECT_EQ(seen.color, Collectible::GHOST_COLOR);

    auto ray = named<TemperatureRay>("ray", Vector2(), static_cast<Fluids*>(nullptr));
    World::TemperatureRayStateChange rayOn = {ray.get(), 2, true};
    World::TemperatureRayStateChange rayOff = {ray.get(), 2, false};
    mWorld->_temperatureRayStateChangeCallback(&rayOn);
    mWorld->_temperatureRayStateChangeCallback(&rayOn);
    // Two on and one off leave a count of 1 for laser sound 2.
    mWorld->_temperatureRayStateChangeCallback(&rayOff);
    EXPECT_EQ(mWorld->mLaserSoundStates[2], 1);
    mWorld->_temperatureRayStateChangeCallback(&rayOff);
    // One "off" more than there were "on"s: the count stays at 0 here, unlike the fan count, which
    // goes to -1.
    mWorld->_temperatureRayStateChangeCallback(&rayOff);
    EXPECT_EQ(mWorld->mLaserSoundStates[2], 0);
    EXPECT_EQ(mWorld->mGameState->mUsedRays, std::set<std::string>{"ray"});

    auto balloon = named<WaterBalloon>("B");
    // The game state has to know the balloon first; the impact then names the same one and wins
    // the level.
    mWorld->mGameState->init(balloon.get());
    World::PuffkinVacuumImpact arrived = {nullptr, balloon.get()};
    mWorld->_puffkinVacuumCallback(&arrived);
    EXPECT_TRUE(mWorld->mGameState->mWon);
    EXPECT_TRUE(balloon->mShrinking);
}

// Fluid sources the game state asks about.
TEST_F(WorldEventsTest, FluidSourcesAnswerFromTheWorldsFlags) {
    // -1 asks for any fluid at all, and a world without a level has none to offer.
    EXPECT_FALSE(mWorld->canProduce(-1));
    mWorld->mFluidSpoutType[TK::FT_BlackOoze] = 1;
    EXPECT_FALSE(mWorld->hasSpoutFluidType(TK::FT_BlackOoze)) << "ooze counts only where allowed";
    mWorld->mOozeSpoutsAllowed = true;
    EXPECT_TRUE(mWorld->hasSpoutFluidType(TK::FT_BlackOoze));
    EXPECT_TRUE(mWorld->canProduce(TK::FT_BlackOoze));
    // The ooze spout set above does not count for -1, which goes by mFluidFromSpout alone.
    EXPECT_FALSE(mWorld->hasSpoutFluidType(-1)) << "any type asks what spouts gave";
    mWorld->mFluidFromSpout[TK::FT_Steam] = 1;
    EXPECT_TRUE(mWorld->hasSpoutFluidType(-1));
    EXPECT_TRUE(mWorld->canProduce(-1));
    EXPECT_TRUE(mWorld->canProduce(TK::FT_Steam));
    EXPECT_FALSE(mWorld->hasSpoutFluidType(7));

    // Conversion makes a fluid only while some fluid is left to convert.
    mWorld->mFluidFromConversion[TK::FT_Water] = 1;
    // The new set is empty, so water is refused although a conversion to it is marked.
    mWorld->mFluids = new Fluids(16, Quendal::AABB(Vector2(-5, -5), Vector2(5, 5)));
    EXPECT_FALSE(mWorld->canProduce(TK::FT_Water));
    // One steam particle is enough: there is now something to convert, and water becomes possible.
    mWorld->mFluids->addParticle(TK::FT_Steam, 1.0f, Vector2(), 0.0f);
    EXPECT_TRUE(mWorld->canProduce(TK::FT_Water));
}

}  // namespace
