/*
 * Drives the sound manager through its calls and looks at the groups it builds, the log it writes
 * and the audio it renders. A typical test writes tone files, builds a sound list with initWith,
 * then requests sounds or music and checks indices, durations, levels or log text. Files that
 * should count as present must be on disk before initWith, and they get different lengths where a
 * test has to tell which one was loaded. Random picks are predicted by seeding rand, drawing once
 * and seeding again.
 */
#include "Sound/SoundManagerFixture.h"

#include "Sound/SoundResource.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace SoundTestSupport;

namespace {

typedef SoundManager::SoundGroup SoundGroup;

TEST_F(SoundManagerTest, SoundListBuildsGroupsWithFlagsByPresence) {
    tone("a.wav", 0.1f);
    tone("b.wav", 0.2f);
    tone("c.wav", 0.3f);
    tone("d.wav", 0.4f);
    tone("e.wav", 0.5f);
    // Group 1 is listed twice, and both blocks feed one group: a.wav, b.wav and d.wav get indices
    // 0, 1 and 2, each keeping the loop value of its own block. The sound in the group without an
    // id must not land there.
    ASSERT_TRUE(initWith(R"(<SoundList>
        <Group id="1" loop="true"><Sound filename="@/a.wav" volume="0.5"/><Sound filename="@/b.wav"/></Group>
        <Group id="2" isVO="false" alwaysInMemory="no" isMusic="0"><Sound filename="@/c.wav"/></Group>
        <Group id="1" loop="false"><Sound filename="@/d.wav"/></Group>
        <Group loop="true"><Sound filename="@/e.wav"/></Group>
        <Group id="4"><Sound filename="@/../e.wav"/><Sound/></Group>
        <Ambience id="5"><Sound filename="@/e.wav"/></Ambience>
    </SoundList>)"));
    ASSERT_TRUE(manager()->mIsInitialized);

    const SoundGroup* one = manager()->getSoundGroup(1);
    ASSERT_NE(nullptr, one);
    ASSERT_EQ(3u, one->sounds.size());
    struct Expected {
        const char* file;
        float volume;
        bool loop;
    } expected[] = {{"a.wav", 0.5f, true}, {"b.wav", 1.0f, true}, {"d.wav", 1.0f, false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mDir / expected[i].file, one->sounds[i].filename) << i;
        EXPECT_FLOAT_EQ(expected[i].volume, one->sounds[i].baseVolume) << i;
        EXPECT_EQ(expected[i].loop, one->sounds[i].loop) << i;
        EXPECT_FALSE(one->sounds[i].isVO || one->sounds[i].isMusic) << i;
        EXPECT_TRUE(one->sounds[i].resource.isNull()) << "loaded before first use: " << i;
    }

    // "false", "no" and "0" still count: the attribute is there.
    const SoundGroup* two = manager()->getSoundGroup(2);
    ASSERT_NE(nullptr, two);
    ASSERT_EQ(1u, two->sounds.size());
    EXPECT_TRUE(two->sounds[0].isVO);
    EXPECT_TRUE(two->sounds[0].isMusic);
    EXPECT_FALSE(two->sounds[0].resource.isNull()) << "kept in memory: loaded as soon as found";

    EXPECT_EQ(nullptr, manager()->getSoundGroup(5));
    // The path climbing out with .. and the entry without a filename are both dropped rather than
    // listed as missing. Whether an empty group remains is left open, so both outcomes pass.
    const SoundGroup* four = manager()->getSoundGroup(4);
    EXPECT_TRUE(four == nullptr || (four->sounds.empty() && four->missingSounds.empty()));
}

TEST_F(SoundManagerTest, MissingFilesShiftIndicesUntilRefreshAppendsThem) {
    const std::string later = mDir / "later.wav";
    tone("present.wav", 0.2f);
    ASSERT_TRUE(initWith(R"(<SoundList>
        <Group id="7"><Sound filename="@/later.wav"/><Sound filename="@/present.wav"/></Group>
    </SoundList>)"));
    const SoundGroup* group = manager()->getSoundGroup(7);
    ASSERT_NE(nullptr, group);
    // later.wav is first in the list but not on disk, so present.wav moves up to index 0. An index
    // therefore counts the files found, not the listed entries.
    ASSERT_EQ(1u, group->sounds.size());
    EXPECT_EQ(mDir / "present.wav", group->sounds[0].filename);
    ASSERT_EQ(1u, group->missingSounds.size());

    tone("later.wav", 0.1f);
    // Group -1 ties the search to no particular group. The file is appended at index 1, so
    // present.wav keeps index 0, and with loadNow false it is not loaded yet.
    manager()->refreshSound(later, false, -1);
    ASSERT_EQ(2u, group->sounds.size());
    EXPECT_EQ(later, group->sounds[1].filename);
    EXPECT_TRUE(group->missingSounds.empty());
    EXPECT_TRUE(group->sounds[1].resource.isNull());

    // A present sound is reloaded whatever loadNow says.
    manager()->refreshSound(later, false, 7);
    EXPECT_FALSE(group->sounds[1].resource.isNull());
    EXPECT_NEAR(0.1f, instanceOf(7, 1)->getDuration(), 0.002f);
}

TEST_F(SoundManagerTest, SoundsLoadOnFirstUseAndReachOnlyRequestsForRealSounds) {
    tone("a.wav", 0.1f);
    tone("b.wav", 0.2f);
    tone("c.wav", 0.3f);
    ASSERT_TRUE(initWith(R"(<SoundList>
        <Group id="3"><Sound filename="@/a.wav"/><Sound filename="@/b.wav"/><Sound filename="@/c.wav"/></Group>
        <Group id="9"><Sound filename="@/nothing-here.wav"/></Group>
    </SoundList>)"));

    PropertyList userData;
    userData.setValueForKey("who", "door");
    manager()->newSoundSpecific(3, 1, mCollector.sound(), userData);
    ASSERT_EQ(1u, mCollector.received.size());
    // A reference into the collector's vector: the next callback may reallocate it, so got must
    // not be used after the newSoundFromGroup call below.
    const Received& got = mCollector.received[0];
    EXPECT_EQ(3, got.group);
    EXPECT_EQ(1, got.index);
    EXPECT_EQ("door", got.userData["who"].asString());
    EXPECT_NEAR(0.2f, got.instance->getDuration(), 0.002f);
    EXPECT_FALSE(manager()->getSoundGroup(3)->sounds[1].resource.isNull());
    EXPECT_TRUE(manager()->getSoundGroup(3)->sounds[0].resource.isNull());

    // The random pick is rand() modulo the number of present sounds.
    srand(42);
    const int expectedIndex = static_cast<int>(static_cast<unsigned>(rand()) % 3u);
    // Seeding again rewinds the sequence, so the manager's draw is the one just predicted. Another
    // rand call before the pick would break the match.
    srand(42);
    manager()->newSoundFromGroup(3, mCollector.sound(), PropertyList());
    ASSERT_EQ(2u, mCollector.received.size());
    EXPECT_EQ(expectedIndex, mCollector.received[1].index);

    // None of the four requests below calls back at all, unlike getSoundFile, which reports a
    // missing file with an instance that plays nothing. Index 3 is one past the last of the three
    // sounds.
    mCollector.received.clear();
    manager()->newSoundFromGroup(9, mCollector.sound(), PropertyList());   // all missing
    manager()->newSoundFromGroup(10, mCollector.sound(), PropertyList());  // no such group
    manager()->newSoundSpecific(3, 3, mCollector.sound(), PropertyList());
    manager()->newSoundSpecific(3, -1, mCollector.sound(), PropertyList());
    EXPECT_TRUE(mCollector.received.empty());
}

TEST_F(SoundManagerTest, UndecodableSoundIsLoggedAndItsInstancePlaysNothing) {
    // The file exists, so init lists it as present; the failure comes when the first request tries
    // to decode it.
    writeText("broken.wav", "RIFF this is no wave at all");
    ASSERT_TRUE(initWith(R"(<SoundList><Group id="1"><Sound filename="@/broken.wav"/></Group></SoundList>)"));
    // Capture starts before the request because the load error is logged there, and stays on
    // through play, which logs the NULL message.
    testing::internal::CaptureStderr();
    SharedPtr<SoundEffectInstance> instance = instanceOf(1, 0);
    ASSERT_FALSE(instance.isNull()) << "waiting callbacks still get an instance";
    instance->play(1.0f);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("ERROR loading sound {" + mDir / "broken.wav" + "} -- ["));
    EXPECT_NE(std::string::npos, log.find(" --> sound was for group[1] asset[0]\n"));
    EXPECT_NE(std::string::npos, log.find("ERROR SoundInstance mSound is NULL!\n"));
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, instance->getState());
    EXPECT_TRUE(manager()->getSoundGroup(1)->sounds[0].resource.isNull()) << "tried again next time";
}

TEST_F(SoundManagerTest, UnreadableSoundListLeavesAWorkingManagerWithNoGroups) {
    // An unclosed document, a wrong root element and an empty file. The second is well formed and
    // has a group 1, which must be ignored under that root.
    const char* lists[] = {"<SoundList><Group id=\"1\">", "<Sounds><Group id=\"1\"/></Sounds>", ""};
    for (const char* list : lists) {
        SoundManager::teardown();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(initWith(list)) << list;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(nullptr, manager()->getSoundGroup(1)) << list;
        manager()->playSoundFromGroup(1, 1.0f, 1.0f);
        EXPECT_FALSE(manager()->playMusicFromGroup(0, false));
    }
    SoundManager::teardown();
    EXPECT_TRUE(manager()->init(mDir / "no-such-list.xml", kMixRate));
}

TEST_F(SoundManagerTest, InitAgainStartsOverWithTheListReadOnce) {
    tone("a.wav", 0.1f);
    const char* list = R"(<SoundList><Group id="1"><Sound filename="@/a.wav"/></Group>
        <Music><Group id="0"><Track filename="@/a.wav"/></Group></Music></SoundList>)";
    ASSERT_TRUE(initWith(list));
    // With music running, the second init also has to take mCurrentMusicGroup from 0 back to -1.
    // If the list were added to the old groups instead, there would be two sounds and two tracks.
    ASSERT_TRUE(manager()->playMusicFromGroup(0, false));
    ASSERT_TRUE(initWith(list));
    EXPECT_EQ(1u, manager()->getSoundGroup(1)->sounds.size());
    EXPECT_EQ(1, manager()->getLiveTracksInGroup(0));
    EXPECT_EQ(-1, manager()->mCurrentMusicGroup);
    SharedPtr<SoundEffectInstance> sound = instanceOf(1, 0);
    sound->play(1.0f);
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, sound->getState());
}

TEST_F(SoundManagerTest, LocalizedFolderIsTriedFirstAndFallsBackToThePlainFile) {
    tone("VO/line1.wav", 0.1f);
    tone("VO/fr/line1.wav", 0.3f);
    tone("VO/line2.wav", 0.2f);
    ASSERT_TRUE(initWith(R"(<SoundList>
        <Group id="30" isVO="1"><Sound filename="@/VO/line1.wav"/><Sound filename="@/VO/line2.wav"/></Group>
        <FolderMappings>
            <Mapping language="French" folder="fr"/>
            <Mapping language="klingon" folder="tlh"/>
            <Mapping language="german" folder="../de"/>
        </FolderMappings>
    </SoundList>)"));
    EXPECT_NEAR(0.1f, instanceOf(30, 0)->getDuration(), 0.002f) << "English has no mapping";

    // Forced freeing makes the next use load from disk again, this time looking in fr first: line1
    // goes from the 0.1 s file to the 0.3 s one, while line2 has no French file and gives the
    // plain 0.2 s.
    manager()->freeGroup(30, true);
    TextManager::mCurrentLanguage = FRENCH_NTSC;
    EXPECT_NEAR(0.3f, instanceOf(30, 0)->getDuration(), 0.002f);
    EXPECT_NEAR(0.2f, instanceOf(30, 1)->getDuration(), 0.002f);
    EXPECT_EQ(1u, mCollector.received.size()) << "the fallback answers once";

    mCollector.received.clear();
    // The last argument turns on the localized folder: with it line1 is the 0.3 s French file,
    // without it the plain 0.1 s one. For gone.wav, absent in both places, the reported path is
    // the plain one asked for, not one in fr.
    manager()->getSoundFile(mDir / "VO/line1.wav", mCollector.file(), PropertyList(), true, true);
    manager()->getSoundFile(mDir / "VO/line1.wav", mCollector.file(), PropertyList(), true, false);
    manager()->getSoundFile(mDir / "VO/gone.wav", mCollector.file(), PropertyList(), true, true);
    ASSERT_EQ(3u, mCollector.received.size());
    EXPECT_NEAR(0.3f, mCollector.received[0].instance->getDuration(), 0.002f);
    EXPECT_NEAR(0.1f, mCollector.received[1].instance->getDuration(), 0.002f);
    EXPECT_EQ(SoundManager::RC_SUCCESS, mCollector.received[1].result);
    EXPECT_EQ(SoundManager::RC_FILE_NOT_FOUND, mCollector.received[2].result);
    EXPECT_EQ(mDir / "VO/gone.wav", mCollector.received[2].path);
    EXPECT_FALSE(mCollector.received[2].instance.isNull());

    // The game can map a language itself (the list's German folder was refused).
    TextManager::mCurrentLanguage = GERMAN;
    manager()->setLocalizedFolderMapping(GERMAN, "fr");
    manager()->freeGroup(30, true);
    EXPECT_NEAR(0.3f, instanceOf(30, 0)->getDuration(), 0.002f);
}

TEST_F(SoundManagerTest, VoiceLinesReportTheirSubtitlesAsTheyStart) {
    tone("VO/hello.wav", 0.25f);
    tone("VO/quiet.wav", 0.1f);
    const std::string table = writeText("subtitles.tsv",
                                        "SOUND_FILE_REFERENCE\tcharacter_name\tenglish\t\n"
                                        "hello\tKess\tHello there\t\n");
    TextManager::loadSubtitlesFromTSV(table, {});
    ASSERT_TRUE(initWith(R"(<SoundList>
        <Group id="40" isVO=""><Sound filename="@/VO/hello.wav"/><Sound filename="@/VO/quiet.wav"/></Group>
        <Group id="41"><Sound filename="@/VO/hello.wav"/></Group>
    </SoundList>)"));
    // Gives voice sounds their subtitle keys by matching file names such as hello against the
    // loaded table, so the table and the list must both be in by now. quiet.wav has no row and
    // keeps an empty key.
    manager()->initDefaultSubtitleText();
    EXPECT_EQ("hello", manager()->getSoundGroup(40)->sounds[0].subtitleKey);
    EXPECT_EQ("", manager()->getSoundGroup(40)->sounds[1].subtitleKey);
    EXPECT_EQ("", manager()->getSoundGroup(41)->sounds[0].subtitleKey) << "only voice sounds";

    manager()->mSubtitleCallback = mCollector.subtitle();
    // Of the five plays below, two report: sound 0 of group 40 and the file played with true as
    // the last argument. The others lack a table row, a voice group or that flag.
    manager()->playSoundSpecific(40, 0, 1.0f);
    manager()->playSoundSpecific(40, 1, 1.0f);
    manager()->playSoundSpecific(41, 0, 1.0f);
    manager()->playSoundFile(mDir / "VO/hello.wav", 1.0f, 1.0f, true);
    manager()->playSoundFile(mDir / "VO/hello.wav", 1.0f, 1.0f, false);
    ASSERT_EQ(2u, mCollector.subtitles.size());
    EXPECT_EQ("hello", mCollector.subtitles[0]);
    EXPECT_EQ("hello", mCollector.subtitles[1]);
    EXPECT_NEAR(0.25f, mCollector.durations[0], 0.002f);
}

TEST_F(SoundManagerTest, FreeingKeepsGroupsInUseUnlessForcedAndInstancesPlayOn) {
    tone("loop.wav", 0.5f);
    tone("keep.wav", 0.1f);
    ASSERT_TRUE(initWith(R"(<SoundList>
        <Group id="1" loop="yes"><Sound filename="@/loop.wav"/></Group>
        <Group id="2" alwaysInMemory=""><Sound filename="@/keep.wav"/></Group>
    </SoundList>)"));
    // This handle and the collector's copy are what mark group 1 as in use for the unforced
    // freeGroup below.
    SharedPtr<SoundEffectInstance> living = instanceOf(1, 0);
    living->play(1.0f);

    manager()->freeGroup(1, false);
    EXPECT_FALSE(manager()->getSoundGroup(1)->sounds[0].resource.isNull()) << "an instance still uses it";
    manager()->freeGroup(2, false);
    EXPECT_FALSE(manager()->getSoundGroup(2)->sounds[0].resource.isNull()) << "kept in memory";

    // Passing true overrides both protections, the one for sounds in use and the one for
    // alwaysInMemory.
    manager()->optimize(true);
    EXPECT_TRUE(manager()->getSoundGroup(1)->sounds[0].resource.isNull());
    EXPECT_TRUE(manager()->getSoundGroup(2)->sounds[0].resource.isNull());
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, living->getState());
    EXPECT_GT(settledLevel(render(0.2)), 0.1) << "the instance keeps its own reference";

    testing::internal::CaptureStderr();
    manager()->freeGroup(99, true);
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("SoundManager::freeGroup( 99 ) ERROR -> group does not exist.\n"));

    // Freed sounds load again on next use.
    EXPECT_NEAR(0.1f, instanceOf(2, 0)->getDuration(), 0.002f);
}

TEST_F(SoundManagerTest, MusicStreamsALoopingTrackAndRestartsOnlyWhenAsked) {
    tone("m0.wav", 0.3f);
    tone("m1.wav", 0.3f);
    ASSERT_TRUE(initWith(R"(<SoundList>
        <Music>
            <Group id="0"><Track filename="@/m0.wav"/><Track filename="@/gone.wav"/><Track filename="@/m1.wav"/></Group>
            <Group id="1"/>
        </Music>
    </SoundList>)"));
    // gone.wav is not on disk, so it counts as missing, and random picks run over the two live
    // tracks.
    EXPECT_EQ(2, manager()->getLiveTracksInGroup(0));
    EXPECT_EQ(0, manager()->getLiveTracksInGroup(1));
    ASSERT_NE(nullptr, manager()->getMusicGroup(0));
    EXPECT_EQ(1u, manager()->getMusicGroup(0)->missingTracks.size());
    EXPECT_EQ(-1, manager()->getMusicGroup(0)->currentTrack);

    srand(5);
    const int first = static_cast<int>(static_cast<unsigned>(rand()) % 2u);
    srand(5);
    ASSERT_TRUE(manager()->playMusicFromGroup(0, false));
    EXPECT_EQ(0, manager()->mCurrentMusicGroup);
    EXPECT_EQ(first, manager()->getMusicGroup(0)->currentTrack);
    EXPECT_TRUE(manager()->isMusicPlaying());
    // Frame 11200 is 0.7 s in, past two full lengths of the 0.3 s track, so sound there needs the
    // loop.
    EXPECT_GT(rms(render(1.0), 0, kMixRate * 7 / 10), 0.05) << "loops past the track's end";

    // Without restart nothing changes (rand is not even drawn).
    srand(5);
    // If the manager drew a number, the rand call after it would return the second value of the
    // sequence rather than the first, drawnBefore.
    const int drawnBefore = rand();
    srand(5);
    EXPECT_TRUE(manager()->playMusicFromGroup(0, false));
    EXPECT_EQ(drawnBefore, rand());
    EXPECT_EQ(first, manager()->getMusicGroup(0)->currentTrack);

    // With restart a new draw is made although the group is already playing. It may pick the same
    // track again, so the check compares with the predicted index and does not ask for a change.
    srand(11);
    const int second = static_cast<int>(static_cast<unsigned>(rand()) % 2u);
    srand(11);
    EXPECT_TRUE(manager()->playMusicFromGroup(0, true));
    EXPECT_EQ(second, manager()->getMusicGroup(0)->currentTrack);

    manager()->pauseMusic();
    EXPECT_FALSE(manager()->isMusicPlaying());
    EXPECT_TRUE(manager()->isMusicPaused());
    EXPECT_LT(settledLevel(render(0.2)), 1e-3);
    manager()->resumeMusic();
    EXPECT_GT(settledLevel(render(0.2)), 0.05);

    manager()->stopMusic();
    EXPECT_EQ(-1, manager()->mCurrentMusicGroup);
    EXPECT_FALSE(manager()->isMusicPlaying() || manager()->isMusicPaused());
    EXPECT_LT(settledLevel(render(0.2)), 1e-3);
    EXPECT_FALSE(manager()->playMusicFromGroup(1, false));
}

TEST_F(SoundManagerTest, SpecificMusicTrackIsCheckedAndLogged) {
    tone("m0.wav", 0.3f);
    ASSERT_TRUE(initWith(R"(<SoundList><Music><Group id="2"><Track filename="@/m0.wav"/></Group></Music></SoundList>)"));
    // Group 2 holds one track, so 0 is its single valid index, and -1 and 1 are the values on
    // either side. The case that starts comes last, and the checks after the loop read the state
    // it leaves.
    struct Case {
        int group;
        int track;
        bool started;
        const char* log;
    } cases[] = {
        {2, -1, false, "not in live music group: 2  track id: -1\n"},
        {2, 1, false, "not in live music group: 2  track id: 1\n"},
        {3, 0, false, "Muisc group does not exist group: 3\n"},
        {2, 0, true, "music track: "},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.started, manager()->playSpecificMusicFromGroup(c.group, c.track)) << c.log;
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(c.log)) << c.log;
    }
    EXPECT_EQ(2, manager()->mCurrentMusicGroup);
    EXPECT_EQ(0, manager()->getMusicGroup(2)->currentTrack);
}

TEST_F(SoundManagerTest, RefreshedTracksMatchByNameAfterTheLastSlash) {
    tone("music/theme_a.wav", 0.2f);
    tone("music/theme_b.wav", 0.2f);
    ASSERT_TRUE(initWith(R"(<SoundList><Music>
        <Group id="1"><Track filename="@/music/theme_a.wav"/></Group>
        <Group id="2"><Track filename="@/music/theme_b.wav"/><Track filename="@/music/theme_c_long.wav"/></Group>
    </Music></SoundList>)"));
    // "theme_c" occurs in group 2's missing "theme_c_long.wav": it becomes a live track.
    manager()->refreshStreamedTrack("/downloads/theme_c", -1);
    // The new track is stored under the refreshed path, not the listed one, and goes behind the
    // track already there.
    EXPECT_EQ(std::vector<std::string>({mDir / "music/theme_b.wav", "/downloads/theme_c"}),
              manager()->getMusicGroup(2)->tracks);
    EXPECT_TRUE(manager()->getMusicGroup(2)->missingTracks.empty());

    // A present track is replaced; the first group in id order wins.
    manager()->refreshStreamedTrack("/downloads/theme_", -1);
    // theme_ also occurs in both tracks of group 2, but group 1 comes first and the search ends
    // there, which leaves group 2 with its two tracks.
    EXPECT_EQ(std::vector<std::string>({"/downloads/theme_"}), manager()->getMusicGroup(1)->tracks);
    EXPECT_EQ(2u, manager()->getMusicGroup(2)->tracks.size());

    // "music" only occurs before the last slash: no match anywhere.
    manager()->refreshStreamedTrack("/x/music", 2);
    EXPECT_EQ(2u, manager()->getMusicGroup(2)->tracks.size());
}

TEST_F(SoundManagerTest, ChannelGroupsScalePauseAndStopTheirSounds) {
    tone("fx.wav", 1.0f);
    tone("vo.wav", 1.0f);
    ASSERT_TRUE(initWith(R"(<SoundList>
        <Group id="1" loop="true"><Sound filename="@/fx.wav"/></Group>
        <Group id="2" loop="true" isVO=""><Sound filename="@/vo.wav"/></Group>
    </SoundList>)"));
    SharedPtr<SoundEffectInstance> fx = instanceOf(1, 0);
    fx->play(1.0f);
    // The two files are tones of the same shape and length, so this level also serves as the
    // yardstick for the voice sound below.
    const double full = settledLevel(render(0.2));
    ASSERT_GT(full, 0.1);

    manager()->setSoundVolume(0.5f);
    EXPECT_NEAR(full * 0.5, settledLevel(render(0.2)), full * 0.03);
    manager()->setSoundsPaused(true);
    EXPECT_LT(settledLevel(render(0.2)), 1e-3);
    EXPECT_EQ(SoundEffectInstance::SS_PLAYING, fx->getState()) << "the group pauses, not the instance";
    // setAllPaused(false) also lifts the pause set by setSoundsPaused, and the volume of 0.5
    // survives it.
    manager()->setAllPaused(false);
    EXPECT_NEAR(full * 0.5, settledLevel(render(0.2)), full * 0.03);
    manager()->setSoundVolume(0.0f);
    EXPECT_LT(settledLevel(render(0.2)), 1e-3);
    fx->stop();

    SharedPtr<SoundEffectInstance> voice = instanceOf(2, 0);
    voice->play(1.0f);
    // The sound volume is still 0 from above, so hearing the voice at half level shows that voices
    // have a volume of their own.
    manager()->setVoiceVolume(0.5f);
    EXPECT_NEAR(full * 0.5, settledLevel(render(0.2)), full * 0.03);
    // Unlike a group pause, stopping the voices reaches the instances: the state becomes
    // SS_STOPPED.
    manager()->stopVoices();
    EXPECT_EQ(SoundEffectInstance::SS_STOPPED, voice->getState());

    manager()->updateMusicMuteStatus();  // nothing else plays audio on a desktop
    EXPECT_FALSE(manager()->systemMusicIsPlaying());
}

TEST_F(SoundManagerTest, WorksWithNothingHeardWhenThereIsNoOutputToRender) {
    // Replaces the loopback output set by SetUp, and has to come before initWith so that the
    // manager starts with it. The test renders nothing and relies on return values, the music
    // state and log text.
    Audio::System::setDefaultOutput(Audio::OUTPUTTYPE_NOSOUND);
    tone("a.wav", 0.1f);
    ASSERT_TRUE(initWith(R"(<SoundList><Group id="1"><Sound filename="@/a.wav"/></Group>
        <Music><Group id="0"><Track filename="@/a.wav"/></Group></Music></SoundList>)"));
    manager()->playSoundFromGroup(1, 1.0f, 2.0f);
    EXPECT_TRUE(manager()->playMusicFromGroup(0, false));
    manager()->update(1.0f / 60.0f);
    EXPECT_TRUE(manager()->isMusicPlaying());
    testing::internal::CaptureStderr();
    manager()->debugLogMemory();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("NAME\tBYTES:\n"));
    EXPECT_NE(std::string::npos, log.find("STREAM BUFFER\t"));
}

}  // namespace
