#include "Sound/Audio/Channel.h"
#include "Sound/Audio/ChannelGroup.h"
#include "Sound/Audio/Sound.h"
#include "Sound/Audio/System.h"

#include "Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendal::Audio;
using namespace SoundTestSupport;

namespace {

const int kMixRate = 16000;
const double kSilence = 1e-3;

// Everything here is heard through the loopback output: time advances only as
// far as the test renders, so each check looks at exactly the samples it means.
class AudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        System::setDefaultOutput(OUTPUTTYPE_LOOPBACK);
        ASSERT_EQ(RESULT_OK, System_Create(&mSystem));
        ASSERT_EQ(RESULT_OK, mSystem->setSoftwareFormat(kMixRate, SOUND_FORMAT_PCMFLOAT, 2, 2, RESAMPLE_LINEAR));
        ASSERT_EQ(RESULT_OK, mSystem->init(4, INIT_NORMAL));
    }

    void TearDown() override {
        for (Sound* sound : mSounds) sound->release();
        if (mSystem != nullptr) mSystem->release();
        System::setDefaultOutput(OUTPUTTYPE_AUTODETECT);
    }

    Sound* load(const ToneShape& shape, unsigned mode) {
        std::vector<char> wav = toneWav(shape);
        CreateSoundExInfo info = {sizeof(CreateSoundExInfo), static_cast<unsigned>(wav.size())};
        Sound* sound = nullptr;
        EXPECT_EQ(RESULT_OK, mSystem->createSound(wav.data(), MODE_OPENMEMORY | MODE_SOFTWARE | mode, &info, &sound));
        if (sound != nullptr) mSounds.push_back(sound);
        return sound;
    }

    Sound* tone(float seconds, unsigned mode) {
        ToneShape shape;
        shape.seconds = seconds;
        return load(shape, mode);
    }

    Channel* play(Sound* sound, bool paused = false) {
        Channel* channel = nullptr;
        EXPECT_EQ(RESULT_OK, mSystem->playSound(CHANNEL_FREE, sound, paused, &channel));
        return channel;
    }

    std::vector<float> render(double seconds) {
        std::vector<float> out(static_cast<size_t>(seconds * kMixRate) * 2);
        EXPECT_EQ(RESULT_OK, mSystem->renderSamples(out.data(), static_cast<int>(out.size() / 2)));
        return out;
    }

    // Level of a render once a volume change has settled: the mixer ramps gain
    // across the first block it mixes after the change (1024 frames) to avoid clicks.
    static double settledLevel(const std::vector<float>& out) { return rms(out, 0, kMixRate / 12); }

    static bool playing(Channel* channel) {
        bool isPlaying = false;
        channel->isPlaying(&isPlaying);
        return isPlaying;
    }

    System* mSystem = nullptr;
    std::vector<Sound*> mSounds;
};

TEST_F(AudioSystemTest, ChannelStartsPausedAndPlaysTheSoundOnceUnpaused) {
    Channel* channel = play(tone(1.0f, MODE_LOOP_OFF), true);
    ASSERT_NE(nullptr, channel);
    bool paused = false;
    EXPECT_EQ(RESULT_OK, channel->getPaused(&paused));
    EXPECT_TRUE(paused);
    EXPECT_TRUE(playing(channel));
    EXPECT_LT(rms(render(0.1), 0), kSilence);

    EXPECT_EQ(RESULT_OK, channel->setPaused(false));
    std::vector<float> out = render(0.2);
    EXPECT_GT(rms(out, 0), 0.1);
    EXPECT_NEAR(441.0, toneFrequency(out, 0, kMixRate), 3.0);
}

TEST_F(AudioSystemTest, ChannelAndGroupVolumesMultiplyAndMuteKeepsTheGroupVolume) {
    Channel* channel = play(tone(1.0f, MODE_LOOP_NORMAL));
    const double full = settledLevel(render(0.2));
    ASSERT_GT(full, 0.1);

    channel->setVolume(0.5f);
    EXPECT_NEAR(full * 0.5, settledLevel(render(0.2)), full * 0.03);

    ChannelGroup* group = nullptr;
    ASSERT_EQ(RESULT_OK, mSystem->createChannelGroup("SFX", &group));
    channel->setChannelGroup(group);
    group->setVolume(0.5f);
    EXPECT_NEAR(full * 0.25, settledLevel(render(0.2)), full * 0.03);

    group->setMute(true);
    EXPECT_LT(settledLevel(render(0.2)), kSilence);
    float volume = 0.0f;
    group->getVolume(&volume);
    EXPECT_FLOAT_EQ(0.5f, volume);

    group->setMute(false);
    EXPECT_NEAR(full * 0.25, settledLevel(render(0.2)), full * 0.03);
}

TEST_F(AudioSystemTest, FrequencyStartsAtTheSampleRateAndScalesThePitch) {
    Channel* channel = play(tone(1.0f, MODE_LOOP_NORMAL));
    float frequency = 0.0f;
    ASSERT_EQ(RESULT_OK, channel->getFrequency(&frequency));
    EXPECT_FLOAT_EQ(22050.0f, frequency);

    channel->setFrequency(frequency * 2.0f);
    std::vector<float> out = render(0.2);
    EXPECT_NEAR(882.0, toneFrequency(out, 0, kMixRate), 6.0);
}

TEST_F(AudioSystemTest, LoopingChannelPlaysOnUntilItsLoopIsTurnedOffWhilePlaying) {
    Sound* sound = tone(0.1f, MODE_LOOP_NORMAL);
    unsigned length = 0;
    sound->getLength(&length, TIMEUNIT_MS);
    EXPECT_EQ(100u, length);

    Channel* channel = play(sound);
    std::vector<float> out = render(0.35);
    EXPECT_GT(rms(out, 0, kMixRate * 3 / 10), 0.1);  // well past its length
    EXPECT_TRUE(playing(channel));

    ASSERT_EQ(RESULT_OK, channel->setMode(MODE_LOOP_OFF));
    unsigned mode = 0;
    channel->getMode(&mode);
    EXPECT_EQ(unsigned(MODE_LOOP_OFF), mode & (MODE_LOOP_OFF | MODE_LOOP_NORMAL));
    out = render(0.2);  // the current pass ends within 0.1 s
    EXPECT_LT(rms(out, 0, kMixRate / 10), kSilence);
    bool isPlaying = true;
    EXPECT_EQ(RESULT_ERR_INVALID_HANDLE, channel->isPlaying(&isPlaying));
    EXPECT_FALSE(isPlaying);
}

TEST_F(AudioSystemTest, EndedOrTakenOverHandlesCannotReachTheSoundNowOnTheirVoice) {
    Channel* ended = play(tone(0.05f, MODE_LOOP_OFF));
    render(0.1);
    EXPECT_FALSE(playing(ended));

    // Four voices: four loops take every voice, the ended one's included; a fifth takes over the oldest.
    Sound* loop = tone(0.5f, MODE_LOOP_NORMAL);
    std::vector<Channel*> loops;
    for (int i = 0; i < 5; ++i) loops.push_back(play(loop));
    EXPECT_EQ(RESULT_ERR_INVALID_HANDLE, ended->stop());
    EXPECT_EQ(RESULT_ERR_INVALID_HANDLE, loops[0]->setVolume(0.0f));
    EXPECT_FALSE(playing(loops[0]));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(playing(loops[i])) << i;
    EXPECT_GT(settledLevel(render(0.1)), 0.1);
}

TEST_F(AudioSystemTest, GroupPauseSilencesItsChannelsWithoutTouchingTheirOwnPause) {
    ChannelGroup* group = nullptr;
    ASSERT_EQ(RESULT_OK, mSystem->createChannelGroup("VOICE", &group));
    Channel* channel = play(tone(1.0f, MODE_LOOP_NORMAL), true);
    channel->setChannelGroup(group);
    group->setPaused(true);
    channel->setPaused(false);
    EXPECT_LT(rms(render(0.1), 0), kSilence);
    bool paused = true;
    channel->getPaused(&paused);
    EXPECT_FALSE(paused);
    EXPECT_TRUE(playing(channel));

    group->setPaused(false);
    EXPECT_GT(settledLevel(render(0.2)), 0.1);

    group->stop();
    EXPECT_FALSE(playing(channel));
    EXPECT_LT(settledLevel(render(0.1)), kSilence);
}

// 0.6 s of tone then 0.6 s of silence: where the stream is shows in what is heard.
class AudioStreamTest : public AudioSystemTest {
protected:
    Sound* stream(unsigned mode) {
        ToneShape shape;
        shape.seconds = 0.6f;
        std::vector<short> samples = toneSamples(shape);
        samples.resize(samples.size() * 2, 0);
        const std::string path = mDir / "music.wav";
        EXPECT_TRUE(writeSamplesFile(path, samples, shape.sampleRate, 1));
        Sound* sound = nullptr;
        EXPECT_EQ(RESULT_OK, mSystem->createStream(path.c_str(), MODE_SOFTWARE | mode, nullptr, &sound));
        if (sound != nullptr) mSounds.push_back(sound);
        return sound;
    }

    // Level over [from, to) seconds of a render.
    static double window(const std::vector<float>& out, double from, double to) {
        return rms(out, 0, size_t(from * kMixRate), size_t((to - from) * kMixRate));
    }

    TempDir mDir;
};

TEST_F(AudioStreamTest, StreamLoopsThroughItsBuffersAndRestartsFromTheStart) {
    Sound* music = stream(MODE_LOOP_NORMAL);
    ASSERT_NE(nullptr, music);
    unsigned length = 0;
    music->getLength(&length, TIMEUNIT_MS);
    EXPECT_EQ(1200u, length);

    Channel* first = play(music);
    std::vector<float> out = render(2.0);
    EXPECT_GT(window(out, 0.1, 0.5), 0.1);
    EXPECT_LT(window(out, 0.7, 1.1), kSilence);
    EXPECT_GT(window(out, 1.3, 1.7), 0.1);  // second pass
    EXPECT_LT(window(out, 1.85, 2.0), kSilence);
    EXPECT_TRUE(playing(first));

    // Playing it again starts over: tone at once where silence was due.
    Channel* second = play(music);
    EXPECT_FALSE(playing(first));
    out = render(0.3);
    EXPECT_GT(window(out, 0.05, 0.3), 0.1);
    EXPECT_TRUE(playing(second));
}

TEST_F(AudioStreamTest, StreamWithoutLoopEndsAndIsKeptFedByUpdates) {
    Channel* channel = play(stream(MODE_LOOP_OFF));
    for (int i = 0; i < 4; ++i) {
        render(0.25);
        EXPECT_EQ(RESULT_OK, mSystem->update());
        EXPECT_TRUE(playing(channel)) << i;
    }
    render(0.3);
    EXPECT_FALSE(playing(channel));
}

TEST_F(AudioSystemTest, UndecodableDataAndMissingFilesAreRefused) {
    const char garbage[] = "definitely not a sound file, just some text to decode";
    CreateSoundExInfo info = {sizeof(CreateSoundExInfo), sizeof(garbage)};
    Sound* sound = reinterpret_cast<Sound*>(1);
    EXPECT_EQ(RESULT_ERR_FORMAT, mSystem->createSound(garbage, MODE_OPENMEMORY, &info, &sound));
    EXPECT_EQ(nullptr, sound);

    ToneShape surround;
    surround.channels = 3;
    std::vector<char> wav = toneWav(surround);
    info.length = static_cast<unsigned>(wav.size());
    EXPECT_EQ(RESULT_ERR_FORMAT, mSystem->createSound(wav.data(), MODE_OPENMEMORY, &info, &sound));

    EXPECT_EQ(RESULT_ERR_FILE_NOTFOUND, mSystem->createStream("/no/such/music.ogg", MODE_LOOP_NORMAL, nullptr, &sound));
    EXPECT_EQ(nullptr, sound);
    EXPECT_STREQ("Unknown error.", errorString(RESULT_COUNT));
    EXPECT_STREQ("Unknown error.", errorString(96));
}

TEST_F(AudioSystemTest, SoundsAndHandlesOutliveTheirSystemHarmlessly) {
    Sound* sound = tone(0.5f, MODE_LOOP_NORMAL);
    Channel* channel = play(sound);
    mSystem->release();
    mSystem = nullptr;

    System* owner = reinterpret_cast<System*>(1);
    EXPECT_EQ(RESULT_ERR_INVALID_HANDLE, sound->getSystemObject(&owner));
    EXPECT_EQ(nullptr, owner);
    EXPECT_EQ(RESULT_ERR_INVALID_HANDLE, channel->stop());
    unsigned length = 0;
    EXPECT_EQ(RESULT_OK, sound->getLength(&length, TIMEUNIT_MS));
    EXPECT_EQ(500u, length);
}

TEST_F(AudioSystemTest, MixRateCanChangeOnlyWhileNothingIsCreated) {
    int rate = 0;
    mSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(kMixRate, rate);
    EXPECT_EQ(RESULT_OK, mSystem->setSoftwareFormat(22050, SOUND_FORMAT_PCMFLOAT, 2, 2, RESAMPLE_LINEAR));
    mSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(22050, rate);

    ChannelGroup* group = nullptr;
    mSystem->createChannelGroup("MUSIC", &group);
    EXPECT_EQ(RESULT_ERR_INITIALIZED,
              mSystem->setSoftwareFormat(kMixRate, SOUND_FORMAT_PCMFLOAT, 2, 2, RESAMPLE_LINEAR));
}

TEST(AudioNoSoundTest, SoundsStillPlayWithNothingHeard) {
    System* system = nullptr;
    ASSERT_EQ(RESULT_OK, System_Create(&system));
    system->setOutput(OUTPUTTYPE_NOSOUND);
    ASSERT_EQ(RESULT_OK, system->init(8, INIT_NORMAL));
    std::vector<char> wav = toneWav(ToneShape());
    CreateSoundExInfo info = {sizeof(CreateSoundExInfo), static_cast<unsigned>(wav.size())};
    Sound* sound = nullptr;
    ASSERT_EQ(RESULT_OK, system->createSound(wav.data(), MODE_OPENMEMORY, &info, &sound));
    Channel* channel = nullptr;
    ASSERT_EQ(RESULT_OK, system->playSound(CHANNEL_FREE, sound, false, &channel));
    EXPECT_EQ(RESULT_OK, system->update());
    bool isPlaying = false;
    EXPECT_EQ(RESULT_OK, channel->isPlaying(&isPlaying));
    EXPECT_EQ(RESULT_ERR_UNSUPPORTED, system->renderSamples(nullptr, 0));
    sound->release();
    system->release();
}

}  // namespace
