/*
 * Checks the audio engine through its public calls, mostly by measuring the level and pitch of the
 * samples it mixes. The fixture builds a small loopback system for each test, makes sounds from
 * generated tones, plays them on channels and pulls the mix with render(), whose result the
 * support helpers measure. The stream tests add a sound file on disk to that fixture. The NOSOUND
 * tests build their own systems and move them with update(), one of them under a clock the test
 * sets. Default output and default time source are shared by the whole process, so whoever changes
 * them puts them back.
 */
#include "Sound/Audio/Channel.h"
#include "Sound/Audio/ChannelGroup.h"
#include "Sound/Audio/Sound.h"
#include "Sound/Audio/System.h"

#include "Sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Quendal::Audio;
using namespace SoundTestSupport;

// AddressSanitizer lets a test watch every allocation; without it the
// allocation check below is skipped.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                          void (*freeHook)(const volatile void*))
    __attribute__((weak));

namespace {

// Differs from the 22050 Hz the test tones are made at, so what is heard has gone through the
// resampler. A tenth of a second is 1600 frames.
const int kMixRate = 16000;

// The largest single allocation made while watching.
struct AllocationWatch {
    // Stays true once the hooks are in, so a second start() does not install them again. They are
    // not removed; sWatching alone decides whether they count.
    static inline bool sInstalled = false;
    static inline bool sWatching = false;
    static inline size_t sLargest = 0;

    // Runs inside the allocator, so it must not allocate: it only compares and stores a size.
    static void onMalloc(const volatile void*, size_t size) {
        if (sWatching && size > sLargest) sLargest = size;
    }
    static void onFree(const volatile void*) {}

    // Returns whether allocations are really being watched. The hook installer is declared weak,
    // so without the sanitizer its address is null and the result is false; a caller must then not
    // trust the zero that stop() gives.
    static bool start() {
        if (!sInstalled && __sanitizer_install_malloc_and_free_hooks != nullptr)
            sInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
        sLargest = 0;
        sWatching = sInstalled;
        return sInstalled;
    }
    static size_t stop() {
        sWatching = false;
        return sLargest;
    }
};

// The total sample count of a FLAC file's stream information, rewritten: the
// 36 bits after the sample rate, channel count and sample size.
void claimFlacFrames(std::vector<char>& flac, uint64_t frames) {
    // The stream information starts at byte 8. Ten bytes of block and frame sizes come first, then
    // 20 bits of sample rate, 3 of channels and 5 of sample size, so the frame count begins
    // halfway through byte 13.
    const size_t info = 8;  // "fLaC" and the block header
    // The high half of this byte belongs to the sample size and is kept; only the low half takes
    // the top four bits of the count.
    flac[info + 13] = char((flac[info + 13] & 0xF0) | ((frames >> 32) & 0x0F));
    // The other 32 bits are big-endian: 500000000 is 0x1DCD6500 and is written as 1D CD 65 00.
    for (int i = 0; i < 4; ++i) flac[info + 14 + i] = char(frames >> (24 - 8 * i));
}
// An RMS level below this counts as silence. Tones are expected above 0.1, a hundred times higher,
// so neither check sits near the other's limit.
const double kSilence = 1e-3;

// Everything here is heard through the loopback output: time advances only as
// far as the test renders, so each check looks at exactly the samples it means.
class AudioSystemTest : public ::testing::Test {
protected:
    // The order matters: the output is chosen before the system is created, and the format is set
    // before init. The four channels given to init are the voices that the test of taken-over
    // handles counts on.
    void SetUp() override {
        System::setDefaultOutput(OUTPUTTYPE_LOOPBACK);
        ASSERT_EQ(RESULT_OK, System_Create(&mSystem));
        ASSERT_EQ(RESULT_OK, mSystem->setSoftwareFormat(kMixRate, SOUND_FORMAT_PCMFLOAT, 2, 2, RESAMPLE_LINEAR));
        ASSERT_EQ(RESULT_OK, mSystem->init(4, INIT_NORMAL));
    }

    // Also runs when SetUp stopped early or a test released the system itself, hence the null
    // check. Sounds go before the system, and the default output is restored for tests outside
    // this fixture.
    void TearDown() override {
        for (Sound* sound : mSounds) sound->release();
        if (mSystem != nullptr) mSystem->release();
        System::setDefaultOutput(OUTPUTTYPE_AUTODETECT);
    }

    // Makes a sound from a WAV image in memory. The image is a local that is gone on return, so
    // the sound must not need it after createSound. The fixture owns the result, and a test must
    // not release it; null means creation failed.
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

    // Lets the system pick the voice. The channel is a handle and not an owned object: nothing
    // releases it, and it goes stale when its sound ends or its voice is taken.
    Channel* play(Sound* sound, bool paused = false) {
        Channel* channel = nullptr;
        EXPECT_EQ(RESULT_OK, mSystem->playSound(CHANNEL_FREE, sound, paused, &channel));
        return channel;
    }

    // Returns interleaved stereo, so the buffer holds two floats a frame while renderSamples is
    // given frames: 0.25 s is 4000 frames in 8000 floats.
    std::vector<float> render(double seconds) {
        std::vector<float> out(static_cast<size_t>(seconds * kMixRate) * 2);
        EXPECT_EQ(RESULT_OK, mSystem->renderSamples(out.data(), static_cast<int>(out.size() / 2)));
        return out;
    }

    // Level of a render once a volume change has settled: the mixer ramps gain
    // across the first block it mixes after the change (1024 frames) to avoid clicks.
    static double settledLevel(const std::vector<float>& out) { return rms(out, 0, kMixRate / 12); }

    // The call's result is ignored on purpose: a stale handle gives an error, and the answer is
    // then false, as for a channel that has ended.
    static bool playing(Channel* channel) {
        bool isPlaying = false;
        channel->isPlaying(&isPlaying);
        return isPlaying;
    }

    // Null until creation succeeds, and set back to null by a test that releases the system early,
    // so that TearDown does not release it twice.
    System* mSystem = nullptr;
    std::vector<Sound*> mSounds;
};

// A paused channel still counts as playing. Its pitch is the tone's own 441 Hz although the mix
// runs at another rate than the sound.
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

// The loop keeps a one second tone sounding through five renders of 0.2 s. Each render is 3200
// frames, of which settledLevel skips the first 1333, so the 1024 frame gain ramp is over before
// anything is measured.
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
    // Channel and group are both at one half here, which leaves a quarter of the full level.
    EXPECT_NEAR(full * 0.25, settledLevel(render(0.2)), full * 0.03);

    group->setMute(true);
    EXPECT_LT(settledLevel(render(0.2)), kSilence);
    // Mute is held apart from the volume: the group still reports 0.5 while silent, and unmuting
    // brings the quarter level back without setting it again.
    float volume = 0.0f;
    group->getVolume(&volume);
    EXPECT_FLOAT_EQ(0.5f, volume);

    group->setMute(false);
    EXPECT_NEAR(full * 0.25, settledLevel(render(0.2)), full * 0.03);
}

// A channel's frequency is its playback rate in samples a second, starting at the sound's 22050
// and not at the mix rate. Doubling it to 44100 turns 441 Hz into 882 Hz.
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
    // Three and a half passes of the 0.1 s tone. The level is taken from 0.3 s on, so only a sound
    // that has looped can pass.
    std::vector<float> out = render(0.35);
    EXPECT_GT(rms(out, 0, kMixRate * 3 / 10), 0.1);  // well past its length
    EXPECT_TRUE(playing(channel));

    // Turning the loop off does not cut the sound: about half a pass, 0.05 s, is still to be
    // heard, which is why silence is checked only from 0.1 s.
    ASSERT_EQ(RESULT_OK, channel->setMode(MODE_LOOP_OFF));
    unsigned mode = 0;
    channel->getMode(&mode);
    EXPECT_EQ(unsigned(MODE_LOOP_OFF), mode & (MODE_LOOP_OFF | MODE_LOOP_NORMAL));
    out = render(0.2);  // the current pass ends within 0.1 s
    EXPECT_LT(rms(out, 0, kMixRate / 10), kSilence);
    // Starts true so that the check below proves the call writes false even as it returns an
    // error.
    bool isPlaying = true;
    EXPECT_EQ(RESULT_ERR_INVALID_HANDLE, channel->isPlaying(&isPlaying));
    EXPECT_FALSE(isPlaying);
}

TEST_F(AudioSystemTest, EndedOrTakenOverHandlesCannotReachTheSoundNowOnTheirVoice) {
    // Lasts 0.05 s, so the 0.1 s render runs past its end and leaves a stale handle whose voice
    // can be given out again.
    Channel* ended = play(tone(0.05f, MODE_LOOP_OFF));
    render(0.1);
    EXPECT_FALSE(playing(ended));

    // Four voices: four loops take every voice, the ended one's included; a fifth takes over the oldest.
    Sound* loop = tone(0.5f, MODE_LOOP_NORMAL);
    std::vector<Channel*> loops;
    for (int i = 0; i < 5; ++i) loops.push_back(play(loop));
    // Both old handles must give an error instead of acting on the sound now using the voice. If
    // either call got through, one of the four remaining loops would be stopped or silenced.
    EXPECT_EQ(RESULT_ERR_INVALID_HANDLE, ended->stop());
    EXPECT_EQ(RESULT_ERR_INVALID_HANDLE, loops[0]->setVolume(0.0f));
    EXPECT_FALSE(playing(loops[0]));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(playing(loops[i])) << i;
    EXPECT_GT(settledLevel(render(0.1)), 0.1);
}

// The channel starts paused and the group is paused before the channel is released, so nothing is
// heard in between. The channel then reports its own pause as off although the group keeps it
// silent.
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

    // Unlike a pause, stopping the group ends its channels, so their handles no longer count as
    // playing.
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
        // Doubles the length with zero samples, so tone and silence last equally long and the
        // whole stream is 1200 ms.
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
        // Turns the two times into a first frame and a number of frames: 0.1 to 0.5 s is 6400
        // frames starting at frame 1600.
        return rms(out, 0, size_t(from * kMixRate), size_t((to - from) * kMixRate));
    }

    // Destroyed with the fixture object, which is after TearDown has released the stream, so the
    // file is there for as long as the stream may read it.
    TempDir mDir;
};

// With a 1.2 s stream, tone is due at 0 to 0.6 and 1.2 to 1.8 s, and silence in between and up to
// 2.4 s. The windows keep clear of those edges.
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
    // A stream plays on one channel at a time: starting it again ends the earlier handle.
    EXPECT_FALSE(playing(first));
    out = render(0.3);
    EXPECT_GT(window(out, 0.05, 0.3), 0.1);
    EXPECT_TRUE(playing(second));
}

TEST_F(AudioStreamTest, StreamWithoutLoopEndsAndIsKeptFedByUpdates) {
    Channel* channel = play(stream(MODE_LOOP_OFF));
    // Four quarters make 1.0 s, still short of the stream's 1.2 s, so the channel must be playing
    // after each. The last 0.3 s takes it to 1.3 s, past the end.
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
    // A non-null start value shows that a refused sound clears the caller's pointer and does not
    // merely leave it alone.
    Sound* sound = reinterpret_cast<Sound*>(1);
    EXPECT_EQ(RESULT_ERR_FORMAT, mSystem->createSound(garbage, MODE_OPENMEMORY, &info, &sound));
    EXPECT_EQ(nullptr, sound);

    // Well-formed data can be refused too: three channels give the same format error as data that
    // is no sound file.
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

// A header's frame count is a claim: the samples are kept as they arrive, so a
// short file that claims half a billion frames costs what it holds.
TEST_F(AudioSystemTest, FrameCountInAHeaderDoesNotSizeTheBuffer) {
    std::vector<char> flac = encodedSound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2000, false);
    // 42 bytes are the marker, the block header and the 34 byte stream information, so the rewrite
    // below stays inside the file.
    ASSERT_GT(flac.size(), 42u);
    ASSERT_EQ(std::string(flac.data(), 4), "fLaC");
    claimFlacFrames(flac, 500000000ull);
    CreateSoundExInfo info = {sizeof(CreateSoundExInfo), static_cast<unsigned>(flac.size())};
    Sound* sound = nullptr;
    // The watch covers createSound alone, so that building the file does not count towards the
    // largest allocation.
    const bool watching = AllocationWatch::start();
    const Result result = mSystem->createSound(flac.data(), MODE_OPENMEMORY, &info, &sound);
    const size_t largest = AllocationWatch::stop();
    if (sound != nullptr) mSounds.push_back(sound);
    // Refusing the file and decoding what it holds are both accepted. If a sound is made, it may
    // not report more than the 2000 frames really there.
    if (result == RESULT_OK) {
        unsigned frames = 0;
        sound->getLength(&frames, TIMEUNIT_PCM);
        EXPECT_LE(frames, 2000u);
    }
    // Skipped only here, so the length check above still runs in every build.
    if (!watching) GTEST_SKIP() << "allocations can be watched only under AddressSanitizer";
    // The limit is 4 MiB; a buffer sized by the claim would take 1000000000 bytes at two bytes a
    // frame.
    EXPECT_LT(largest, size_t(4) << 20);
}

// Sounds made from memory are decoded whole: one past 64 MiB is refused with a
// log line rather than held.
TEST_F(AudioSystemTest, SoundPastTheDecodedLimitIsRefused) {
    // One frame is a two byte sample, so 64 MiB is 33554432 frames. That exact count must still
    // load, and one more must not.
    const long long limitFrames = (64ll << 20) / 2;
    struct Case {
        const char* label;
        long long frames;
        Result result;
    };
    const Case cases[] = {
        {.label = "at the limit", .frames = limitFrames, .result = RESULT_OK},
        {.label = "one frame past", .frames = limitFrames + 1, .result = RESULT_ERR_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<char> flac = encodedSound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, c.frames, true);
        CreateSoundExInfo info = {sizeof(CreateSoundExInfo), static_cast<unsigned>(flac.size())};
        Sound* sound = nullptr;
        // Captures around the one call, so the log holds only what creating this sound wrote. The
        // line about the limit must appear exactly when the sound is refused.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.result, mSystem->createSound(flac.data(), MODE_OPENMEMORY, &info, &sound));
        const std::string log = testing::internal::GetCapturedStderr();
        if (sound != nullptr) mSounds.push_back(sound);
        EXPECT_EQ(sound == nullptr, c.result != RESULT_OK);
        EXPECT_EQ(log.find("more than 64 MiB") != std::string::npos, c.result != RESULT_OK) << log;
    }
}

// An Ogg file cut short inside its headers is refused like any other bad file
// (libsndfile keeps a little of it: see tests/support/lsan.supp).
TEST_F(AudioSystemTest, OggCutShortIsRefused) {
    std::vector<char> ogg = encodedSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 4000, false);
    // Makes sure the resize to 100 bytes shortens the file and does not pad it.
    ASSERT_GT(ogg.size(), 200u);
    ogg.resize(100);
    CreateSoundExInfo info = {sizeof(CreateSoundExInfo), static_cast<unsigned>(ogg.size())};
    Sound* sound = reinterpret_cast<Sound*>(1);
    EXPECT_NE(RESULT_OK, mSystem->createSound(ogg.data(), MODE_OPENMEMORY, &info, &sound));
    EXPECT_EQ(nullptr, sound);
}

TEST_F(AudioSystemTest, SoundsAndHandlesOutliveTheirSystemHarmlessly) {
    Sound* sound = tone(0.5f, MODE_LOOP_NORMAL);
    Channel* channel = play(sound);
    // The system goes first here, the reverse of TearDown, which later releases the sound without
    // it. The sound still knows its length, while calls that need the system report an invalid
    // handle.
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
    // Accepted although SetUp has already called init: what blocks a change is a created object,
    // and below a channel group alone is enough.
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
    // Samples cannot be pulled from this output; its sounds move on through update().
    EXPECT_EQ(RESULT_ERR_UNSUPPORTED, system->renderSamples(nullptr, 0));
    sound->release();
    system->release();
}

// A NOSOUND system mixes away the time its source says has passed and no
// other: a frozen source never ends a sound, and a source moved a frame at a
// time ends it after the frames its length fills, however long the test took.
TEST(AudioNoSoundTest, ASoundEndsWhenItsTimeSourceHasPassedItsLength) {
    struct Case {
        const char* name;
        float seconds;  // the sound's length
        double step;    // the source's move per update
    };
    const Case cases[] = {
        {.name = "a quarter second at 60 updates a second", .seconds = 0.25f, .step = 1.0 / 60.0},
        {.name = "a second at 30 updates a second", .seconds = 1.0f, .step = 1.0 / 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the differences between readings count, so the clock may start at any value.
        double now = 1000.0;
        System::setDefaultTimeSource([&now] { return now; });
        System* system = nullptr;
        ASSERT_EQ(RESULT_OK, System_Create(&system));
        // The system keeps the source it was created with, so clearing the default at once does
        // not disturb it and leaves nothing behind for later systems. The source refers to the
        // local clock, which must outlive the system; both last for one case.
        System::setDefaultTimeSource(nullptr);
        system->setOutput(OUTPUTTYPE_NOSOUND);
        ASSERT_EQ(RESULT_OK, system->init(8, INIT_NORMAL));
        ToneShape shape;
        shape.seconds = c.seconds;
        std::vector<char> wav = toneWav(shape);
        CreateSoundExInfo info = {sizeof(CreateSoundExInfo), static_cast<unsigned>(wav.size())};
        Sound* sound = nullptr;
        ASSERT_EQ(RESULT_OK, system->createSound(wav.data(), MODE_OPENMEMORY, &info, &sound));
        Channel* channel = nullptr;
        ASSERT_EQ(RESULT_OK, system->playSound(CHANNEL_FREE, sound, false, &channel));

        bool playing = false;
        for (int i = 0; i < 200; ++i) system->update();
        EXPECT_EQ(RESULT_OK, channel->isPlaying(&playing));
        EXPECT_TRUE(playing) << "ended with no time passed";

        // The fewest updates that cover the sound: 0.25 s at 1/60 s a step is 15, and 1 s at 1/30
        // s is 30. The small subtraction keeps a rounding error just above a whole number from
        // adding one.
        const int due = int(std::ceil(c.seconds / c.step - 1e-6));
        int updates = 0;
        // The limit of four times the due count ends the test if the sound never does.
        while (playing && updates < 4 * due) {
            now += c.step;
            system->update();
            ++updates;
            // An ended channel's handle gives an error, which here means that the sound is over.
            if (channel->isPlaying(&playing) != RESULT_OK) playing = false;
        }
        EXPECT_GE(updates, due);
        // One update more is allowed, so the quarter second sound may end on the 15th or the 16th.
        EXPECT_LE(updates, due + 1);
        sound->release();
        system->release();
    }
}

}  // namespace
