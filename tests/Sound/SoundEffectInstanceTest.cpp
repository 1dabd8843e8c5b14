/*
 * Exercises one sound instance through play, pause, resume, stop, volume, pitch and release,
 * checking its reported state against the audio rendered. SetUp writes the tone files, starts a
 * manager on a four-group list and measures a loop at volume 1 as mFull, the level that the volume
 * checks take fractions of. Instances arrive through the collector, which keeps a handle of its
 * own until it is cleared. Time passes by calling render, so the lengths rendered before a check
 * decide what is still sounding.
 */
#include "Sound/SoundManagerFixture.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace SoundTestSupport;

namespace {

const double kInstanceSilence = 1e-3;

// The values are the group ids written out in SetUp's list, so a change here needs the same change
// there.
enum Groups {
    ONE_SHOT = 1,     // 0.3 s
    LOOP = 2,         // 0.2 s, looping
    QUIET_LOOP = 3,   // the same loop listed at volume 0.5
    VOICE = 4,        // 0.25 s voice line with a subtitle
};

class SoundEffectInstanceTest : public SoundManagerTest {
protected:
    // The files have to exist before initWith, because a listed sound that is not on disk is kept
    // out of the group's playable sounds. initDefaultSubtitleText runs once both the subtitle
    // table and the groups are there.
    void SetUp() override {
        SoundManagerTest::SetUp();
        tone("shot.wav", 0.3f);
        tone("loop.wav", 0.2f);
        tone("VO/line.wav", 0.25f);
        TextManager::loadSubtitlesFromTSV(
            writeText("subtitles.tsv", "SOUND_FILE_REFERENCE\tcharacter_name\tenglish\t\nline\tKess\tHi\t\n"), {});
        ASSERT_TRUE(initWith(R"(<SoundList>
            <Group id="1"><Sound filename="@/shot.wav"/></Group>
            <Group id="2" loop="true"><Sound filename="@/loop.wav"/></Group>
            <Group id="3" loop="true"><Sound filename="@/loop.wav" volume="0.5"/></Group>
            <Group id="4" isVO=""><Sound filename="@/VO/line.wav"/></Group>
        </SoundList>)"));
        manager()->initDefaultSubtitleText();
        manager()->mSubtitleCallback = mCollector.subtitle();
        // The level of the loop at volume 1, the yardstick of the volume checks.
        SharedPtr<SoundEffectInstance> reference = instanceOf(LOOP, 0);
        reference->play(1.0f);
        mFull = settledLevel(render(0.2));
        // The collector still holds a handle to this loop, so leaving the scope would not end it,
        // and it would be mixed into a test's first render.
        reference->stop();
        ASSERT_GT(mFull, 0.1);
    }

    double mFull = 0.0;
};

TEST_F(SoundEffectInstanceTest, PlayPauseResumeAndStopFollowWhatIsHeard) {
    SharedPtr<SoundEffectInstance> sound = instanceOf(LOOP, 0);
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, sound->getState());

    sound->play(1.0f);
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, sound->getState());
    EXPECT_NEAR(mFull, settledLevel(render(0.2)), mFull * 0.03);

    sound->pause();
    EXPECT_EQ(SoundEffectInstance::SS_PAUSED, sound->getState());
    EXPECT_LT(settledLevel(render(0.2)), kInstanceSilence);

    sound->resume();
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, sound->getState());
    EXPECT_GT(settledLevel(render(0.2)), 0.1);

    sound->stop();
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, sound->getState());
    EXPECT_LT(settledLevel(render(0.2)), kInstanceSilence);

    sound->play(1.0f);
    sound->play(0.0f);
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, sound->getState());
    EXPECT_LT(settledLevel(render(0.2)), kInstanceSilence);
}

TEST_F(SoundEffectInstanceTest, VolumesAreScaledByTheListedVolume) {
    SharedPtr<SoundEffectInstance> quiet = instanceOf(QUIET_LOOP, 0);
    quiet->play(1.0f);
    EXPECT_NEAR(mFull * 0.5, settledLevel(render(0.2)), mFull * 0.03);
    // setVolume replaces the play volume, and the listed one still multiplies it: 0.5 * 0.5 = 0.25
    // of mFull.
    quiet->setVolume(0.5f);
    EXPECT_NEAR(mFull * 0.25, settledLevel(render(0.2)), mFull * 0.03);
    quiet->play(1.0f);  // already playing: the volume stays
    EXPECT_NEAR(mFull * 0.25, settledLevel(render(0.2)), mFull * 0.03);
}

TEST_F(SoundEffectInstanceTest, PauseBeforePlayWinsUntilResumeStartsAtTheListedVolume) {
    SharedPtr<SoundEffectInstance> quiet = instanceOf(QUIET_LOOP, 0);
    quiet->pause();
    EXPECT_EQ(SoundEffectInstance::SS_PAUSED, quiet->getState());
    EXPECT_LT(settledLevel(render(0.1)), kInstanceSilence);
    quiet->resume();
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, quiet->getState());
    EXPECT_NEAR(mFull * 0.5, settledLevel(render(0.2)), mFull * 0.03);
}

TEST_F(SoundEffectInstanceTest, PitchIsAMultipleOfTheFrequencyTheChannelStartedAt) {
    SharedPtr<SoundEffectInstance> sound = instanceOf(LOOP, 0);
    sound->setPitch(2.0f);  // no channel yet: nothing
    sound->play(1.0f);
    EXPECT_NEAR(441.0, toneFrequency(render(0.2), 0, kMixRate), 3.0);
    // Two calls in a row tell a fixed base from a compounding one: 441 * 2.0 = 882, whereas
    // building on 1.5 would give 1323.
    sound->setPitch(1.5f);
    sound->setPitch(2.0f);
    EXPECT_NEAR(882.0, toneFrequency(render(0.2), 0, kMixRate), 6.0);
}

TEST_F(SoundEffectInstanceTest, OneShotEndsByItselfAndPlaysAgainFromTheStart) {
    SharedPtr<SoundEffectInstance> shot = instanceOf(ONE_SHOT, 0);
    EXPECT_NEAR(0.3f, shot->getDuration(), 0.002f);
    shot->play(1.0f);
    std::vector<float> out = render(0.4);
    // The first 4000 frames (0.25 s) lie inside the 0.3 s shot, and frame 5600 (0.35 s) onwards
    // lies past its end.
    EXPECT_GT(rms(out, 0, 0, kMixRate / 4), 0.1);
    EXPECT_LT(rms(out, 0, kMixRate * 35 / 100), kInstanceSilence);
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, shot->getState());

    shot->play(1.0f);
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, shot->getState());
    EXPECT_GT(rms(render(0.2), 0), 0.1);
}

TEST_F(SoundEffectInstanceTest, LastHandleStopsALoopButLetsAOneShotFinish) {
    manager()->playSoundFromGroup(LOOP, 1.0f, 1.0f);
    EXPECT_LT(rms(render(0.1), 0), kInstanceSilence);

    manager()->playSoundFromGroup(ONE_SHOT, 1.0f, 1.0f);
    EXPECT_GT(rms(render(0.2), 0), 0.1);
    // Takes the rendered time to 0.4 s, past the end of the 0.3 s shot, so that it cannot be heard
    // in the loop check below.
    render(0.2);

    SharedPtr<SoundEffectInstance> loop = instanceOf(LOOP, 0);
    loop->play(1.0f);
    // The collector's copy has to go first, or resetting loop would not release the last handle.
    mCollector.received.clear();
    loop = SharedPtr<SoundEffectInstance>();
    EXPECT_LT(rms(render(0.1), 0), kInstanceSilence);
}

TEST_F(SoundEffectInstanceTest, OneShotPitchAndVolumeComeFromTheRequest) {
    manager()->playSoundFromGroup(ONE_SHOT, 0.5f, 1.0f);
    EXPECT_NEAR(mFull * 0.5, settledLevel(render(0.25)), mFull * 0.03);
    render(0.1);
    manager()->playSoundFromGroup(ONE_SHOT, 1.0f, 2.0f);
    // At pitch 2 the 0.3 s file lasts 0.15 s, so 0.12 s stays within it and no trailing silence
    // reaches the frequency measurement.
    EXPECT_NEAR(882.0, toneFrequency(render(0.12), 0, kMixRate), 6.0);
}

TEST_F(SoundEffectInstanceTest, SubtitleIsReportedOnEveryPlayOfAVoiceLine) {
    SharedPtr<SoundEffectInstance> line = instanceOf(VOICE, 0);
    line->play(1.0f);
    line->play(0.5f);  // already playing: reported again, nothing else changes
    ASSERT_EQ(2u, mCollector.subtitles.size());
    EXPECT_EQ("line", mCollector.subtitles[1]);
    EXPECT_NEAR(0.25f, mCollector.durations[1], 0.002f);
    // Still mFull and not half of it, since the 0.5 of the second play was not applied. The 0.2 s
    // rendered end before the 0.25 s line does.
    EXPECT_NEAR(mFull, settledLevel(render(0.2)), mFull * 0.05);
}

TEST_F(SoundEffectInstanceTest, InstanceOfAMissingFileHasNoDurationAndPlaysNothing) {
    // SetUp's instanceOf left an entry behind, which would spoil the count of one below.
    mCollector.received.clear();
    manager()->getSoundFile(mDir / "absent.wav", mCollector.file(), PropertyList(), false, false);
    ASSERT_EQ(1u, mCollector.received.size());
    SharedPtr<SoundEffectInstance> nothing = mCollector.received[0].instance;
    EXPECT_EQ(0.0f, nothing->getDuration());
    nothing->play(1.0f);
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, nothing->getState());
    nothing->setVolume(0.5f);
    nothing->setPitch(2.0f);
    nothing->resume();
    EXPECT_LT(rms(render(0.1), 0), kInstanceSilence);
}

}  // namespace
