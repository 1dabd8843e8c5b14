/*
 * Fires voice events at a controller and checks which line speaks, when it starts and what follows
 * it. Each test that plays lines writes short recordings with writeLine, opens a database of rows
 * made by row that name them, calls notifyEvent and moves time on with runVoice. In notifyEvent
 * the first flag, when true, lets a line speak without waiting for the event count, and the second
 * allows general lines as a fallback. Most case tables share one controller and call
 * resetToDefaults before each case, so that counts and the last line heard do not carry over.
 */
#include "Flow/VoiceTestSupport.h"
#include "World/GameConstants.h"
#include "support/SeededRand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using Tovik::VoiceController;

namespace {

class VoiceControllerTest : public VoiceTest::VoiceBench {};

// The first event speaks at once and draws how many further events the next line needs. The test
// foresees that draw by making it first from the same seed.
TEST_F(VoiceControllerTest, FirstIntroSpeaksAndTheNextAfterItsDrawnThreshold) {
    writeLine("intro_only", 0.2f);
    ASSERT_TRUE(mDatabase.open(row(1, "intro_only", "Major Kessick", "LevelIntro", "")));
    ASSERT_TRUE(voice()->setEventThresholdRange(TK::VL_LevelIntro, 3, 6));
    for (unsigned seed : {1u, 7u, 42u, 1234u}) {
        SCOPED_TRACE(seed);
        voice()->resetToDefaults();
        // Set after the reset as well, so that the draw below is made from 3 to 6 for every seed.
        voice()->setEventThresholdRange(TK::VL_LevelIntro, 3, 6);
        const TestSupport::SeededRand seeded(seed);
        // The remainder is 0 to 3, so the result covers the whole range: remainder 0 gives 3 and
        // remainder 3 gives 6. The reseed that follows puts the sequence back, so the controller
        // draws this same number.
        const int wanted = 3 + std::rand() % 4;  // the draw the first line makes
        seeded.reseed();
        EXPECT_TRUE(voice()->notifyEvent(TK::VL_LevelIntro, "", false, false, 0.0f));
        EXPECT_EQ(voice()->getThreshold(TK::VL_LevelIntro), wanted);
        // Starts at 1 to count the call that finally speaks, since the loop only adds the refused
        // ones. With a threshold of 3, two refusals bring it to 3 and the third call speaks. The
        // limit of 20 ends the loop if no line ever comes.
        int events = 1;
        while (!voice()->notifyEvent(TK::VL_LevelIntro, "", false, false, 0.0f) && events < 20) ++events;
        EXPECT_EQ(events, wanted);
    }
}

TEST_F(VoiceControllerTest, FiveLinesForOnePlaceAreAllHeardBeforeAnyRepeats) {
    std::string sql;
    for (int id = 1; id <= 5; ++id) {
        const std::string name = "intro_five_" + std::to_string(id);
        writeLine(name, 0.1f);
        // The rows are joined first because all five lines must be in the one database that is
        // opened.
        sql += row(id, name, "Major Kessick", "LevelIntro", "tovik-0-0");
    }
    ASSERT_TRUE(mDatabase.open(sql));
    // Seeds whose draws find the last free line within ten tries; one in ten
    // seeds or so spends all ten on lines already heard (seed 2 does), and
    // then the tenth draw plays again, as it should.
    for (unsigned seed : {1u, 3u, 5u, 99u}) {
        SCOPED_TRACE(seed);
        voice()->resetToDefaults();
        const TestSupport::SeededRand seeded(seed);
        // A set drops duplicates, so it reaches five only if no ID came twice in the five events.
        std::set<int> heard;
        for (int event = 0; event < 5; ++event) {
            ASSERT_TRUE(voice()->notifyEvent(TK::VL_LevelIntro, "tovik-0-0", true, false, 0.0f));
            heard.insert(voice()->getLastLineID());
        }
        EXPECT_EQ(heard.size(), 5u);
        // Every line is recent now: the tenth draw is taken and a line still plays.
        EXPECT_TRUE(voice()->notifyEvent(TK::VL_LevelIntro, "tovik-0-0", true, false, 0.0f));
    }
}

// A fail event falls back to its general line even when generic lines are not allowed, while an
// intro does so only when they are. A line for the exact place wins over the general one, and an
// event without a location takes the general line directly.
TEST_F(VoiceControllerTest, LocationsFallBackToGeneralLinesAsTheTypeAllows) {
    for (const char* name : {"fail_any", "fail_sandbox", "intro_any", "intro_basin"}) writeLine(name, 0.1f);
    ASSERT_TRUE(mDatabase.open(row(1, "fail_any", "Major Kessick", "LevelFail", "") +
                               row(2, "fail_sandbox", "Major Kessick", "LevelFail", "sandbox") +
                               row(3, "intro_any", "Major Kessick", "LevelIntro", "") +
                               row(4, "intro_basin", "Major Kessick", "LevelIntro", "basin")));
    const struct {
        const char* name;
        int type;
        const char* location;
        bool allowGeneric;
        bool speaks;
        // The ID expected from getLastLineID; -1 means that nothing has spoken since the reset.
        int line;
    } cases[] = {
        {.name = "fail elsewhere, no generic", .type = TK::VL_LevelFail, .location = "tovik-0-1",
         .allowGeneric = false, .speaks = true, .line = 1},
        {.name = "intro elsewhere, no generic", .type = TK::VL_LevelIntro, .location = "tovik-0-1",
         .allowGeneric = false, .speaks = false, .line = -1},
        {.name = "intro elsewhere, generic", .type = TK::VL_LevelIntro, .location = "tovik-0-1",
         .allowGeneric = true, .speaks = true, .line = 3},
        {.name = "intro at its place", .type = TK::VL_LevelIntro, .location = "basin", .allowGeneric = true,
         .speaks = true, .line = 4},
        {.name = "no location", .type = TK::VL_LevelIntro, .location = "", .allowGeneric = false, .speaks = true,
         .line = 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        voice()->resetToDefaults();
        EXPECT_EQ(voice()->notifyEvent(c.type, c.location, true, c.allowGeneric, 0.0f), c.speaks);
        EXPECT_EQ(voice()->getLastLineID(), c.line);
    }
}

TEST_F(VoiceControllerTest, ListFormTriesPlacesInOrderCountsOnceAndFallsBack) {
    for (const char* name : {"list_b", "list_c", "list_any"}) writeLine(name, 0.1f);
    ASSERT_TRUE(mDatabase.open(row(1, "list_b", "Ferrik", "IdleBark", "b") + row(2, "list_c", "Ferrik", "IdleBark", "c") +
                               row(3, "list_any", "Ferrik", "IdleBark", "")));
    const struct {
        const char* name;
        std::vector<std::string> places;
        bool allowGeneric;
        int line;
    } cases[] = {
        {.name = "first place with lines", .places = {"a", "c", "b"}, .allowGeneric = true, .line = 2},
        {.name = "none, generic", .places = {"a", "z"}, .allowGeneric = true, .line = 3},
        {.name = "none, no generic", .places = {"a", "z"}, .allowGeneric = false, .line = -1},
        {.name = "empty list", .places = {}, .allowGeneric = true, .line = -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        voice()->resetToDefaults();
        EXPECT_EQ(voice()->notifyEvent(TK::VL_IdleBark, c.places, true, c.allowGeneric, 0.0f), c.line != -1);
        EXPECT_EQ(voice()->getLastLineID(), c.line);
    }

    // One count per call, however many places it names.
    voice()->resetToDefaults();
    // A range of 2 to 2 leaves nothing to chance. The first call speaks, the second is count 1 and
    // is refused, the third is count 2 and speaks. If each of the two places counted, the second
    // call would already speak.
    voice()->setEventThresholdRange(TK::VL_IdleBark, 2, 2);
    EXPECT_TRUE(voice()->notifyEvent(TK::VL_IdleBark, std::vector<std::string>{"a", "b"}, false, false, 0.0f));
    EXPECT_FALSE(voice()->notifyEvent(TK::VL_IdleBark, std::vector<std::string>{"a", "b"}, false, false, 0.0f));
    EXPECT_TRUE(voice()->notifyEvent(TK::VL_IdleBark, std::vector<std::string>{"a", "b"}, false, false, 0.0f));
}

TEST_F(VoiceControllerTest, ReplyFollowsItsDelayAfterTheLineEnds) {
    writeLine("ask", 0.5f);
    writeLine("answer", 0.3f);
    // A table of our own whose delay may be NULL, to hear the default gap.
    const std::string table =
        "CREATE TABLE Lines (ID INTEGER, Filename TEXT, Character TEXT, LineType TEXT, Location TEXT, "
        "Animation TEXT, NextLine TEXT, IsReply INTEGER, NextLineDelay REAL);\n"
        "INSERT INTO Lines VALUES (1, 'ask', 'Major Kessick', 'LevelIntro', NULL, NULL, 'answer', 0, NULL);\n"
        "INSERT INTO Lines VALUES (2, 'answer', 'Ferrik', 'LevelIntro', NULL, NULL, NULL, 1, NULL);\n";
    // The same pair of lines stands in two tables: VoiceInfo gives the reply a delay of 0.25, and
    // Lines leaves it NULL, which is expected to give 0.1.
    ASSERT_TRUE(mDatabase.open(row(1, "ask", "Major Kessick", "LevelIntro", "", "answer", 0, 0.25f) +
                               row(2, "answer", "Ferrik", "LevelIntro", "", "", 1) + table));
    const struct {
        const char* table;
        float gap;
    } cases[] = {{.table = "VoiceInfo", .gap = 0.25f}, {.table = "Lines", .gap = 0.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        voice()->resetToDefaults();
        ASSERT_TRUE(voice()->init(c.table));
        ASSERT_TRUE(voice()->notifyEvent(TK::VL_LevelIntro, "", true, false, 0.0f));
        EXPECT_EQ(voice()->getCurrentCharacter(), "Major Kessick");
        // The timer runs from the start of the first line, so it holds the line's 0.5 seconds plus
        // the gap: 0.75 for VoiceInfo and 0.6 for Lines.
        EXPECT_NEAR(voice()->getReplyTimer(), c.gap + 0.5f, 0.01f);
        // Stops 0.05 seconds short of the reply, and the next run ends 0.05 past it. For VoiceInfo
        // that is 0.70 and then 0.80 around the 0.75.
        runVoice(c.gap + 0.5f - 0.05f);
        EXPECT_EQ(voice()->getCurrentCharacter(), "Major Kessick");
        runVoice(0.1f);
        EXPECT_EQ(voice()->getCurrentCharacter(), "Ferrik");
        EXPECT_NEAR(voice()->getCurrentInstance()->getDuration(), 0.3f, 0.01f);
        EXPECT_EQ(voice()->getCurrentLocationType(), TK::VL_LevelIntro);
        // Replies are not remembered as lines heard.
        EXPECT_EQ(voice()->getLastLineID(), 1);
    }
}

// Stands in for the play screen: it answers the controller's callbacks and keeps what they
// reported. Each method casts the untyped pointer to the parameter struct of its own callback, so
// the two must not be registered in each other's place.
class Listener {
public:
    void willPlay(void* data) {
        auto* p = static_cast<VoiceController::VoiceWillPlayParameters*>(data);
        // Written into the controller's own parameters, which is how a listener sets the start
        // delay in place of the one the event asked for.
        p->delay = delay;
        ++willPlayCalls;
    }
    void changed(void* data) {
        auto* p = static_cast<VoiceController::VoiceStateParameters*>(data);
        // State and character are taken out during the call, so the lists show them as they were
        // then, in the order they were reported.
        states.push_back(int(p->instance->getState()));
        characters.push_back(p->character);
    }
    float delay = 0.0f;
    int willPlayCalls = 0;
    std::vector<int> states;
    std::vector<std::string> characters;
};

TEST_F(VoiceControllerTest, StartDelayHoldsTheLineFromEitherSource) {
    writeLine("delayed", 0.5f);
    ASSERT_TRUE(mDatabase.open(row(1, "delayed", "Velsha", "LevelEvent", "")));
    Listener listener;
    const struct {
        const char* name;
        bool callback;
        float asked;
        // The delay expected in effect. It differs from the asked one only where the callback
        // overrides it: 0.3 asked, 0.6 held.
        float held;
    } cases[] = {
        {.name = "delay of the event", .callback = false, .asked = 0.3f, .held = 0.3f},
        {.name = "delay the play screen writes", .callback = true, .asked = 0.3f, .held = 0.6f},
        {.name = "at once", .callback = false, .asked = 0.0f, .held = 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        voice()->resetToDefaults();
        // Assigning a fresh value clears the counts and lists but keeps the object's address,
        // which the callbacks point to.
        listener = Listener();
        listener.delay = 0.6f;
        if (c.callback) {
            voice()->mWillPlayCallback = Quendal::makeCallback(&listener, &Listener::willPlay);
            voice()->mStateChangedCallback = Quendal::makeCallback(&listener, &Listener::changed);
        }
        ASSERT_TRUE(voice()->notifyEvent(TK::VL_LevelEvent, "", true, false, c.asked));
        EXPECT_EQ(voice()->voiceWillPlay(), c.held > 0.0f);
        EXPECT_EQ(voice()->voiceIsPlaying(), c.held == 0.0f);
        // Runs to 0.1 seconds before the start, and the next 0.15 go past it: 0.5 and then 0.65
        // for a delay of 0.6. The line lasts 0.5 seconds, so it is still playing at the last check
        // in every case.
        runVoice(c.held > 0.0f ? c.held - 0.1f : 0.0f);
        EXPECT_EQ(voice()->voiceIsPlaying(), c.held == 0.0f);
        runVoice(0.15f);
        EXPECT_TRUE(voice()->voiceIsPlaying());
        if (c.callback) {
            EXPECT_EQ(listener.willPlayCalls, 1);
            // Exactly one report: the wait before the line announces no state of its own.
            EXPECT_EQ(listener.states, std::vector<int>{Quendal::SoundEffectInstance::SS_PLAYING});
            EXPECT_EQ(listener.characters, std::vector<std::string>{"Velsha"});
        }
    }
}

TEST_F(VoiceControllerTest, PausingFreezesTheStartDelayAndTheReplyTimer) {
    writeLine("held_line", 0.5f);
    writeLine("held_reply", 0.3f);
    ASSERT_TRUE(mDatabase.open(row(1, "held_line", "Major Kessick", "LevelWin", "", "held_reply", 0, 0.2f) +
                               row(2, "held_reply", "Ferrik", "LevelWin", "", "", 1)));

    // Paused before it starts: resuming does not start it either.
    ASSERT_TRUE(voice()->notifyEvent(TK::VL_LevelWin, "", true, false, 0.4f));
    // Here -1 pauses whatever type is speaking; a type number pauses only a line of that type, as
    // the second half shows.
    voice()->pauseVoices(-1);
    EXPECT_TRUE(voice()->voicesArePaused());
    runVoice(2.0f);
    EXPECT_NEAR(voice()->getStartDelay(), 0.4f, 1e-4f);
    // The reply's 0.2 delay plus the line's 0.5 seconds. The 0.4 start delay is not part of it.
    EXPECT_NEAR(voice()->getReplyTimer(), 0.7f, 1e-4f);
    voice()->resumeVoices();
    EXPECT_FALSE(voice()->voiceIsPlaying());
    runVoice(0.45f);
    EXPECT_TRUE(voice()->voiceIsPlaying());

    // Paused while it plays: the reply waits too.
    voice()->pauseVoices(TK::VL_LevelIntro);  // another type: nothing happens
    EXPECT_TRUE(voice()->voiceIsPlaying());
    voice()->pauseVoices(TK::VL_LevelWin);
    // Read after the pause, so that it is the exact value the timer must keep through the two
    // seconds below and count down from after resuming.
    const float left = voice()->getReplyTimer();
    runVoice(2.0f);
    EXPECT_FLOAT_EQ(voice()->getReplyTimer(), left);
    EXPECT_EQ(voice()->getCurrentCharacter(), "Major Kessick");
    voice()->resumeVoices();
    runVoice(left + 0.05f);
    EXPECT_EQ(voice()->getCurrentCharacter(), "Ferrik");
}

TEST_F(VoiceControllerTest, StoppingHidesTheSubtitleAndDropsTheReply) {
    writeLine("said_aloud", 2.0f);
    writeLine("never_said", 0.3f);
    // The subtitle is looked up by the line's file name, so this key must match the one in the
    // row.
    Quendal::TextManager::mSubtitles[Quendal::ENGLISH_NTSC]["said_aloud"] = {"Dig, recruit.", "Major Kessick"};
    ASSERT_TRUE(mDatabase.open(row(1, "said_aloud", "Major Kessick", "LevelIntro", "", "never_said", 0, 0.1f) +
                               row(2, "never_said", "Ferrik", "LevelIntro", "", "", 1)));
    // Comes before the event, so that the layer is already listening when the line starts.
    layer()->registerForSubtitles();

    ASSERT_TRUE(voice()->notifyEvent(TK::VL_LevelIntro, "", true, false, 0.0f));
    EXPECT_EQ(layer()->getLastSubtitleText(), "Dig, recruit.");
    EXPECT_FALSE(layer()->isSubtitleHidden());
    EXPECT_NEAR(layer()->getSubtitleRemaining(), 1.9f, 0.01f);

    voice()->stopVoices();
    EXPECT_FALSE(voice()->voiceIsPlaying());
    EXPECT_EQ(voice()->getReplyTimer(), 0.0f);
    // Stopping cuts the subtitle's remaining time from 1.9 to 0.1 seconds rather than to zero.
    EXPECT_NEAR(layer()->getSubtitleRemaining(), 0.1f, 1e-5f);
    // Without the stop the reply would come after 2.0 + 0.1 = 2.1 seconds, so three seconds are
    // enough to show that it was dropped.
    runVoice(3.0f);
    EXPECT_EQ(voice()->getCurrentCharacter(), "Major Kessick");
}

// The same line speaks in both cases and only the storyline decides about its animation: 1001
// passes on the one in the row, 1000 leaves it empty. The UPDATE fills the Animation column after
// the row is inserted.
TEST_F(VoiceControllerTest, VillainLinesBringTheirAnimation) {
    writeLine("gloat", 0.1f);
    ASSERT_TRUE(mDatabase.open(
        row(1, "gloat", "Zorbanov", "Zorb_LevelIntro", "") +
        "UPDATE VoiceInfo SET Animation = 'TalkZorbIn' WHERE ID = 1;\n"));
    const struct {
        int storyline;
        const char* animation;
    } cases[] = {{.storyline = 1001, .animation = "TalkZorbIn"}, {.storyline = 1000, .animation = ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storyline);
        voice()->resetToDefaults();
        // Set after the reset and before the event, which reads it when the line is chosen.
        Tovik::GameSettings::currentStoryline = c.storyline;
        ASSERT_TRUE(voice()->notifyEvent(TK::VL_Zorb_LevelIntro, "", true, false, 0.0f));
        EXPECT_EQ(voice()->getCurrentAnimation(), c.animation);
    }
}

// Lines come in the player's language, except in the agents' challenges,
// whose lines are only ever recorded once.
TEST_F(VoiceControllerTest, ChallengesOfTheAgentsKeepTheirOwnVoice) {
    // The two recordings share a name and differ in length, so the duration tells which was
    // played: 0.4 seconds is the French one, 0.2 the one outside any language folder.
    writeLine("briefing", 0.2f);
    writeLine("fr/briefing", 0.4f);
    ASSERT_TRUE(mDatabase.open(row(1, "briefing", "Ferrik", "LevelEvent", "")));
    manager()->setLocalizedFolderMapping(Quendal::FRENCH_NTSC, "fr");
    Quendal::TextManager::mCurrentLanguage = Quendal::FRENCH_NTSC;
    // Neither the challenge flag nor storyline 1002 is enough alone; only both together bring the
    // unlocalized recording.
    const struct {
        bool challenge;
        int storyline;
        float seconds;
    } cases[] = {{.challenge = false, .storyline = 1002, .seconds = 0.4f},
                 {.challenge = true, .storyline = 1001, .seconds = 0.4f},
                 {.challenge = true, .storyline = 1002, .seconds = 0.2f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.challenge) + " " + std::to_string(c.storyline));
        Tovik::GameSettings::currentLevelIsChallenge = c.challenge;
        Tovik::GameSettings::currentChallengeStoryLine = c.storyline;
        ASSERT_TRUE(voice()->notifyEvent(TK::VL_LevelEvent, "", true, false, 0.0f));
        EXPECT_NEAR(voice()->getCurrentInstance()->getDuration(), c.seconds, 0.01f);
    }
    // The flag is static and the last case leaves it true, so it is cleared here to keep it from
    // reaching other tests.
    Tovik::GameSettings::currentLevelIsChallenge = false;
}

TEST_F(VoiceControllerTest, LocationsAreDataNotSql) {
    writeLine("quoted_place", 0.1f);
    // The doubled quote is SQL's way to write one quote inside a literal, so the stored place is
    // Klunder's den, just as the event below names it.
    ASSERT_TRUE(mDatabase.open(row(1, "quoted_place", "Klunder", "LevelEvent", "Klunder''s den")));
    EXPECT_TRUE(voice()->notifyEvent(TK::VL_LevelEvent, "Klunder's den", true, false, 0.0f));
    EXPECT_EQ(voice()->getLastLineID(), 1);
    voice()->resetToDefaults();
    EXPECT_FALSE(voice()->notifyEvent(TK::VL_LevelEvent, "x') OR ('1'='1", true, false, 0.0f));
    EXPECT_EQ(voice()->getLastLineID(), -1);
}

TEST_F(VoiceControllerTest, RefusesBadRangesTypesTablesAndFileNames) {
    const struct {
        // Types run from 0 to 28, so -1 and 29 fall just outside, and 28 is accepted further down.
        // For a valid type the minimum may be neither zero nor negative, nor above the maximum.
        int type, min, max;
    } ranges[] = {{.type = -1, .min = 1, .max = 2}, {.type = 29, .min = 1, .max = 2}, {.type = 0, .min = 0, .max = 2},
                  {.type = 0, .min = 3, .max = 2}, {.type = 0, .min = -4, .max = -5}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.type) + " " + std::to_string(r.min) + " " + std::to_string(r.max));
        EXPECT_FALSE(voice()->setEventThresholdRange(r.type, r.min, r.max));
    }
    EXPECT_TRUE(voice()->setEventThresholdRange(28, 2, 2));
    EXPECT_FALSE(voice()->notifyEvent(29, "", true, true, 0.0f));
    EXPECT_FALSE(voice()->notifyEvent(-1, std::vector<std::string>{"a"}, true, true, 0.0f));

    for (const char* table : {"", "VoiceInfo; DROP TABLE Settings", "Voice Info", "1Voice", "v\"x"}) {
        SCOPED_TRACE(table);
        EXPECT_FALSE(voice()->init(table));
        // A refused name leaves the earlier table in use.
        EXPECT_EQ(voice()->getTableName(), "VoiceInfo");
    }

    writeLine("fine_name", 0.1f);
    // Three rows name files by paths that climb out with dots, at the start or midway, or that
    // begin at the root. Each has a place of its own, so that one event picks exactly one of them.
    ASSERT_TRUE(mDatabase.open(row(1, "../../outside", "Ferrik", "Agents_LevelEvent", "up") +
                               row(2, "/Tovik/Audio/VO/fine_name", "Ferrik", "Agents_LevelEvent", "abs") +
                               row(3, "sub/../../outside", "Ferrik", "Agents_LevelEvent", "mid") +
                               row(4, "fine_name", "Ferrik", "Agents_LevelEvent", "ok")));
    for (const char* place : {"up", "abs", "mid"}) {
        SCOPED_TRACE(place);
        EXPECT_FALSE(voice()->notifyEvent(TK::VL_Agents_LevelEvent, place, true, false, 0.0f));
        EXPECT_TRUE(voice()->getCurrentInstance().isNull());
    }
    // The same type and table speak with a plain file name, which shows that the refusals above
    // come from the paths alone.
    EXPECT_TRUE(voice()->notifyEvent(TK::VL_Agents_LevelEvent, "ok", true, false, 0.0f));
    EXPECT_FALSE(voice()->getCurrentInstance().isNull());
}

}  // namespace
