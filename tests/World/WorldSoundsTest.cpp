// The world's looping sounds, heard through the sound layer's loopback
// output: which sounds play, pause and at what level as hold times run down
// and fans fade; and the game's own sound list, checked against every group
// the world and the level objects ask for.

#include "Interactive/Fan.h"
#include "Interactive/Switch.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Sound/SoundTestSupport.h"
#include "World/GameConstants.h"
#include "World/World.h"
#include "World/WorldTestSupport.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quendal::SharedPtr;
using Quendal::SoundEffectInstance;
using Quendal::SoundManager;
using Tovik::World;

// Low enough to render quickly: the default 0.2 s of level() is 3200 frames.
const int kMixRate = 16000;
// An RMS level below this counts as silence; the tests ask for more than 0.1 at full volume, a
// hundred times as much.
const double kSilence = 1e-3;

// Tests here set the world's timers and states by hand, call _updateLoopingSounds with a chosen
// time step, and then render a stretch of sound to measure how loud the result is. Nothing plays
// in real time, so fades of seconds are checked at once.
class WorldSoundsTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // The manager is shared by the whole process. It is torn down before the default output
        // changes, so that the next init starts afresh on the loopback output.
        SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
        // A fixed seed makes anything drawn from std::rand the same on each run.
        std::srand(7);
        SoundTestSupport::ToneShape shape;
        shape.seconds = 0.2f;
        ASSERT_TRUE(SoundTestSupport::writeToneFile(mDir / "loop.wav", shape));
    }

    void TearDown() override {
        // The world holds sound instances, so it goes before the manager that made them. The
        // output is put back last, for the tests that follow.
        mWorld.reset();
        SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
    }

    // A sound list of one looping tone per listed group, then a world that
    // asks for its sounds.
    void makeWorld(const std::vector<int>& groups) {
        std::string list = "<SoundList>";
        for (int group : groups)
            list += "<Group id=\"" + std::to_string(group) + "\" loop=\"true\"><Sound filename=\"" +
                    (mDir / "loop.wav") + "\"/></Group>";
        list += "</SoundList>";
        // The stream is a temporary and closes at the end of this statement, so the list is
        // complete on disk before init reads it.
        std::ofstream(mDir / "sounds.xml") << list;
        ASSERT_TRUE(SoundManager::getInstancePtr()->init(mDir / "sounds.xml", kMixRate));
        mWorld.reset(new World(0.8f, 90));
    }

    // Consecutive ids fill consecutive slots: 70 to 72 are the three spout sounds and 320 to 324
    // the five laser sounds, which is why leaving out 71 and 321 empties slot 1 of each.
    static std::vector<int> allGroups() { return {1, 70, 71, 72, 113, 250, 260, 261, 320, 321, 322, 323, 324}; }

    double level(double seconds = 0.2) {
        // Two floats per frame for the two channels, so 0.2 s takes 6400 floats, and the frame
        // count passed on is half the size. Rendering moves the playing sounds forward, so each
        // call hears the next stretch.
        std::vector<float> out(size_t(seconds * kMixRate) * 2);
        SoundManager::getInstancePtr()->getSystem()->renderSamples(out.data(), int(out.size() / 2));
        return SoundTestSupport::rms(out, 0, kMixRate / 12);
    }

    // The level of the tone at volume 1, the yardstick of the volume checks.
    double fullLevel() {
        // Every group plays the same tone file, so any sound can serve as the yardstick. It is
        // stopped afterwards, or it would be mixed into the later measurements.
        SharedPtr<SoundEffectInstance> reference = mWorld->mSwitchSound;
        reference->play(1.0f);
        const double full = level();
        reference->stop();
        return full;
    }

    SoundTestSupport::TempDir mDir;
    std::unique_ptr<World> mWorld;
};

TEST_F(WorldSoundsTest, EachLoopingSoundKeepsTheSlotOfItsGroup) {
    std::vector<int> groups = allGroups();
    // Both ids must be in allGroups(), because erasing the end iterator is undefined.
    groups.erase(std::find(groups.begin(), groups.end(), 71));
    groups.erase(std::find(groups.begin(), groups.end(), 321));
    makeWorld(groups);
    ASSERT_EQ(3u, mWorld->mSpoutSounds.size());
    EXPECT_TRUE(mWorld->mSpoutSounds[0] && !mWorld->mSpoutSounds[1] && mWorld->mSpoutSounds[2]);
    ASSERT_EQ(5u, mWorld->mLaserSounds.size());
    EXPECT_FALSE(mWorld->mLaserSounds[1]);
    EXPECT_TRUE(mWorld->mLaserSounds[4]);
    EXPECT_TRUE(mWorld->mFanSounds[0] && mWorld->mFanSounds[1]);
    EXPECT_TRUE(mWorld->mDigSound && mWorld->mSwitchSound && mWorld->mAmbientSound);
    // -1 marks an idle fan timer; 0 would not do, since that is where a fade out begins.
    EXPECT_EQ(std::vector<float>({-1.0f, -1.0f}), mWorld->mFanTimers);
}

// Hold times of 0.25 s in steps of 1/16 s: three steps of sound, then a pause.
TEST_F(WorldSoundsTest, SpoutAndSuctionSoundsPlayWhileTheirHoldTimesLast) {
    makeWorld(allGroups());
    const double full = fullLevel();
    // Later tolerances are a share of the full level, so they would mean nothing if the tone
    // itself were almost silent.
    ASSERT_GT(full, 0.1);
    for (int which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        // A reference, so setting it writes into the world. Despite its name mSpoutSoundVolumes
        // holds seconds left, not loudness: the level is still full when only 0.0625 is left.
        float& hold = which < 3 ? mWorld->mSpoutSoundVolumes[size_t(which)] : mWorld->mAmbientSoundTimer;
        SharedPtr<SoundEffectInstance> sound = which < 3 ? mWorld->mSpoutSounds[size_t(which)] : mWorld->mAmbientSound;
        hold = 0.25f;
        for (int step = 1; step <= 3; ++step) {
            // Sixteenths are exact in a float, so the hold time runs 0.1875, 0.125, 0.0625 and
            // then exactly 0 on the fourth step. A step such as 0.1 could leave a small rest and
            // move the pause by a step.
            mWorld->_updateLoopingSounds(0.0625f);
            EXPECT_EQ(SoundEffectInstance::SS_PLAYING, sound->getState());
        }
        EXPECT_NEAR(full, level(), full * 0.05);
        mWorld->_updateLoopingSounds(0.0625f);
        EXPECT_EQ(SoundEffectInstance::SS_PAUSED, sound->getState());
        EXPECT_LT(level(), kSilence);
        // Without a new hold time the sound stays paused.
        mWorld->_updateLoopingSounds(0.0625f);
        EXPECT_EQ(SoundEffectInstance::SS_PAUSED, sound->getState());
    }
}

TEST_F(WorldSoundsTest, FanSoundFadesInAndOutOverTwoSecondsThenPauses) {
    makeWorld(allGroups());
    const double full = fullLevel();
    SharedPtr<SoundEffectInstance> fan = mWorld->mFanSounds[0];
    // Switched on, as the fan handler does it.
    mWorld->mFanTimers[0] = TK::FAN_ACTIVATE_LENGTH;
    mWorld->mFanSoundStates[0] = 1;
    struct Step {
        float dt;
        double volume;
    };
    // The timer counts down from two seconds and the volume is the part already elapsed: 0.5 s
    // gives 0.25, 1 s gives 0.5 and 2 s gives 1. The last step checks that the sound stays full
    // after the fade has ended.
    const Step fadeIn[] = {{0.5f, 0.25}, {0.5f, 0.5}, {1.0f, 1.0}, {1.0f, 1.0}};
    for (const Step& step : fadeIn) {
        mWorld->_updateLoopingSounds(step.dt);
        EXPECT_NEAR(full * step.volume, level(), full * 0.05) << "fading in to " << step.volume;
    }
    // Switched off: the timer runs back up, and the sound pauses once it is idle.
    mWorld->mFanSoundStates[0] = 0;
    // A fade out counts up from 0, so the volume is 1 - t / 2: 0.75 after 0.5 s and 0.25 after 1.5
    // s.
    mWorld->mFanTimers[0] = 0.0f;
    mWorld->_updateLoopingSounds(0.5f);
    EXPECT_NEAR(full * 0.75, level(), full * 0.05);
    mWorld->_updateLoopingSounds(1.0f);
    EXPECT_NEAR(full * 0.25, level(), full * 0.05);
    // This step completes the two seconds and sets the timer to idle; the pause is only expected
    // after the next one.
    mWorld->_updateLoopingSounds(0.5f);
    EXPECT_EQ(-1.0f, mWorld->mFanTimers[0]);
    mWorld->_updateLoopingSounds(0.5f);
    EXPECT_EQ(SoundEffectInstance::SS_PAUSED, fan->getState());
    EXPECT_LT(level(), kSilence);
}

// The second fan sound follows the first: full while the first is idle,
// from 0.4 up while the first fades.
TEST_F(WorldSoundsTest, SecondFanSoundIsFullWhileTheFirstIsIdle) {
    makeWorld(allGroups());
    const double full = fullLevel();
    mWorld->mFanTimers[1] = TK::FAN_ACTIVATE_LENGTH;
    mWorld->mFanSoundStates[1] = 1;
    mWorld->_updateLoopingSounds(0.5f);
    // Stopped, not paused: the first fan's sound has not been started at all.
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, mWorld->mFanSounds[0]->getState());
    // Half a second into its own activation the second sound is already full, where the first
    // would be at 0.25.
    EXPECT_NEAR(full, level(), full * 0.05);

    mWorld->mFanTimers[0] = TK::FAN_ACTIVATE_LENGTH;
    mWorld->mFanSoundStates[0] = 1;
    // One second of two puts the first fan halfway through its fade, so the second is at 0.4 + 0.6
    // x 0.5 = 0.7 of full.
    mWorld->_updateLoopingSounds(1.0f);
    mWorld->mFanSounds[0]->pause();  // to hear the second alone
    EXPECT_NEAR(full * (0.4 + 0.6 * 0.5), level(), full * 0.05);
}

TEST_F(WorldSoundsTest, TemperatureRaySoundsGrowQuieterOverTheFirstFiveSeconds) {
    makeWorld(allGroups());
    const double full = fullLevel();
    SharedPtr<SoundEffectInstance> ray = mWorld->mLaserSounds[2];
    // With no ray switched on, an update must not start the sound.
    mWorld->_updateLoopingSounds(TK::PhysicsUpdateRate);
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, ray->getState());

    mWorld->mLaserSoundStates[2] = 1;
    mWorld->_updateLoopingSounds(TK::PhysicsUpdateRate);
    EXPECT_NEAR(full, level(), full * 0.05);
    struct Case {
        float levelTime;
        double volume;
    };
    // The volume falls in a straight line from 1 at level time 0 to 0.5 at 5 s, so 2.5 s gives
    // 0.75, and it stays at 0.5 from then on.
    for (const Case& c : {Case{2.5f, 0.75}, Case{5.0f, 0.5}, Case{40.0f, 0.5}}) {
        mWorld->mLevelTime = c.levelTime;
        mWorld->_updateLoopingSounds(TK::PhysicsUpdateRate);
        EXPECT_NEAR(full * c.volume, level(), full * 0.05) << c.levelTime;
    }
    // A ray switched off leaves its sound to the ray handler.
    mWorld->mLaserSoundStates[2] = 0;
    mWorld->_updateLoopingSounds(TK::PhysicsUpdateRate);
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, ray->getState());
}

TEST_F(WorldSoundsTest, WithoutSoundsTheTimersStillRun) {
    // An empty list leaves the world without sound instances, so each update below has to cope
    // with null sounds while it counts.
    makeWorld({});
    mWorld->mSpoutSoundVolumes[1] = 0.3f;
    mWorld->mAmbientSoundTimer = 0.25f;
    // With its state off, a timer at 0 is the start of a fade out. It is the longest of the three,
    // and the 150 steps have to cover its two seconds.
    mWorld->mFanTimers[0] = 0.0f;
    mWorld->mLaserSoundStates[0] = 1;
    for (int step = 0; step < 150; ++step) mWorld->_updateLoopingSounds(TK::PhysicsUpdateRate);
    // The hold times may run past zero, so only the fan timer, which is set to -1, is compared
    // exactly.
    EXPECT_LE(mWorld->mSpoutSoundVolumes[1], 0.0f);
    EXPECT_LE(mWorld->mAmbientSoundTimer, 0.0f);
    EXPECT_EQ(-1.0f, mWorld->mFanTimers[0]);
}

// A fan whose object file starts it blowing, loaded by the level loader and
// switched off by a switch: its one "on" is balanced by the one "off", so the
// blowing sound fades out and its timer returns to idle.
TEST_F(WorldSoundsTest, AFanSwitchedOffFadesItsSoundOutToIdle) {
    TestSupport::addShippedContent(1);
    makeWorld(allGroups());
    const std::string objects =
        "<Objects>"
        "<Object name=\"fan\"><GridLocation value=\"20,12\"/><Properties>"
        "<Property name=\"Type\" value=\"fan\"/><Property name=\"Filename\" value=\"/Tovik/Objects/fan.hs\"/>"
        "<Property name=\"VacuumOn\" value=\"1\"/><Property name=\"NoCutHole\" value=\"1\"/></Properties></Object>"
        "<Object name=\"switch\"><GridLocation value=\"6,12\"/><Properties>"
        "<Property name=\"Type\" value=\"switch\"/><Property name=\"Filename\" value=\"/Tovik/Objects/switch_flip.hs\"/>"
        "<Property name=\"ConnectedObject0\" value=\"fan\"/><Property name=\"NoCutHole\" value=\"1\"/></Properties></Object>"
        "</Objects>";
    WorldTest::DoneCounter done;
    mWorld->loadLevel(WorldTest::writeLevel(std::vector<std::string>(16, std::string(40, '0')), objects),
                      done.callback());
    ASSERT_EQ(1, done.calls);
    // The casts give null for a missing object as well as for one of another kind, so the one
    // assertion below covers both.
    auto* lever = dynamic_cast<Tovik::Switch*>(WorldTest::objectNamed(*mWorld, "switch"));
    auto* fan = dynamic_cast<Tovik::Fan*>(WorldTest::objectNamed(*mWorld, "fan"));
    ASSERT_TRUE(lever != nullptr && fan != nullptr);
    const size_t blowing = 0;

    // At 60 frames a second this is 2.5 s, enough for the two-second fade in to finish.
    WorldTest::playFrames(*mWorld, 150);
    EXPECT_EQ(1, mWorld->mFanSoundStates[blowing]) << "one fan runs";
    EXPECT_EQ(-1.0f, mWorld->mFanTimers[1]) << "nothing sucks";
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, mWorld->mFanSounds[blowing]->getState());

    // The fan is already running from its object file, so the switch's "on" must not be counted
    // again; otherwise the single "off" would leave the state at 1 and the fade out would not
    // begin.
    lever->_setState(true);
    lever->_setState(false);
    ASSERT_FALSE(fan->mVacuumOn);
    WorldTest::playFrames(*mWorld, 2);
    EXPECT_EQ(0, mWorld->mFanSoundStates[blowing]);
    // 2 s x 60 + 10 = 130 frames: 120 for the fade and some to spare, as the pause comes a step
    // after the timer turns idle.
    WorldTest::playFrames(*mWorld, int(TK::FAN_ACTIVATE_LENGTH * 60.0f) + 10);
    EXPECT_EQ(-1.0f, mWorld->mFanTimers[blowing]) << "the fade out ran to its end";
    EXPECT_EQ(SoundEffectInstance::SS_PAUSED, mWorld->mFanSounds[blowing]->getState());
}

// The game's sound list: every group the world and the level objects ask for
// is there with a small mono file that loads, looping where it must.
class WorldSoundContentTest : public WorldTest::WorldGLTest {
protected:
    void SetUp() override {
        WorldTest::WorldGLTest::SetUp();
        // As in the other fixture, the old manager goes before the output changes, so the test's
        // init picks up the loopback output.
        SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
    }
    void TearDown() override {
        SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
    }

public:
    // Public because the test body is a derived class, and C++ does not let it form a pointer to a
    // protected member through the base's name. The parameters are valid as this one type only, so
    // the callback may be passed to the sound loading call and nothing else.
    void gotSound(void* parameters) {
        mLoaded.push_back(static_cast<SoundManager::SoundInstanceLoadedParameters*>(parameters)->instance);
    }
    std::vector<SharedPtr<SoundEffectInstance>> mLoaded;
};

TEST_F(WorldSoundContentTest, EveryRequestedGroupHasASmallLoadableSound) {
    SoundManager* manager = SoundManager::getInstancePtr();
    ASSERT_TRUE(manager->init("/Tovik/Audio/sounds.xml", kMixRate));
    struct Group {
        int id;
        size_t sounds;
        bool loop;
    };
    // Each row gives the id, how many sound variants the group must have, and whether it loops.
    // The order of the rows does not matter.
    const Group groups[] = {
        {0, 1, false},   {1, 1, true},    {10, 1, false},  {11, 1, false},  {12, 2, false},  {13, 1, false},
        {50, 1, false},  {51, 1, false},  {52, 1, false},  {53, 1, false},  {70, 1, true},   {71, 1, true},
        {72, 1, true},   {80, 1, false},  {81, 1, false},  {82, 1, false},  {110, 1, true},  {111, 1, false},
        {113, 1, true},  {200, 3, false}, {201, 3, false}, {250, 1, true},  {260, 1, true},  {261, 1, true},
        {320, 1, true},  {321, 1, true},  {322, 1, true},  {323, 1, true},  {324, 1, true},  {501, 1, false},
        {502, 1, false}, {90, 1, false},  {91, 1, false},  {350, 1, false},
        {20, 1, false},  {21, 1, true},   {22, 1, false},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.id);
        const SoundManager::SoundGroup* group = manager->getSoundGroup(g.id);
        ASSERT_NE(nullptr, group);
        EXPECT_TRUE(group->missingSounds.empty());
        ASSERT_EQ(g.sounds, group->sounds.size());
        for (size_t i = 0; i < g.sounds; ++i) {
            const SoundManager::SoundInfo& info = group->sounds[i];
            EXPECT_EQ(g.loop, info.loop);
            // The file checks below need a real path, so a name under /Tovik/ is looked up in the
            // source tree's content folder; any other name is used as it stands.
            const std::string path = info.filename.rfind("/Tovik/", 0) == 0
                                         ? std::string(TOVIK_SOURCE_DIR) + "/content" + info.filename
                                         : info.filename;
            EXPECT_LT(std::filesystem::file_size(path), 30u * 1024u) << path;
            // libsndfile expects the format field to be zero when a file is opened for reading,
            // and fills the struct in itself.
            SF_INFO format = {};
            SNDFILE* file = sf_open(path.c_str(), SFM_READ, &format);
            ASSERT_NE(nullptr, file) << path;
            sf_close(file);
            EXPECT_EQ(1, format.channels);
            EXPECT_EQ(22050, format.samplerate);

            // Emptied for each sound, so the count of one below belongs to this request. The
            // callback must have run by the time newSoundSpecific returns.
            mLoaded.clear();
            manager->newSoundSpecific(g.id, int(i), Quendal::makeCallback(this, &WorldSoundContentTest::gotSound),
                                      Quendal::PropertyList());
            ASSERT_EQ(1u, mLoaded.size());
            EXPECT_GT(mLoaded[0]->getDuration(), 0.1f);
        }
    }
    // The fixture's members outlive TearDown, so the instances are let go here, before the manager
    // is torn down.
    mLoaded.clear();

    World world(0.8f, 90);
    EXPECT_TRUE(world.mDigSound && world.mSwitchSound && world.mAmbientSound);
    for (const auto& sound : world.mSpoutSounds) EXPECT_TRUE(sound);
    for (const auto& sound : world.mFanSounds) EXPECT_TRUE(sound);
    for (const auto& sound : world.mLaserSounds) EXPECT_TRUE(sound);
}

}  // namespace
