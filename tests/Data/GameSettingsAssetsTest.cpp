/*
 * Tests the GameSettings calls that reach past the database: the language switch and its
 * announcement, the sound manager restarted from the stored settings, and the loading of minion
 * atlases. Each fixture test works on its own copy of the built database with the shipped content
 * added, and sound goes to a loopback output whose rendered samples are measured instead of heard.
 * The settings, the current language and the sound manager are static state, so TearDown puts them
 * back for the next test. A receiver held by the fixture collects the announced message IDs, and
 * the tests compare the whole list, so an extra message fails as surely as a missing one.
 */
#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "IO/FH_StandardFileSystem.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Messaging/MessageReceiver.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "Sound/SoundTestSupport.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Quendal::DatabaseIterator;
using Quendal::DatabaseManager;
using Quendal::MAIN_DATABASE_ID;
using Quendal::SoundManager;
using Quendal::TextManager;
using Tovik::GameSettings;

namespace {

// Keeps message IDs in order of arrival. Loops over several cases clear the list before the call
// under test, so that each case compares its own messages alone.
class Messages : public Quendal::MessageReceiver {
public:
    Messages() : MessageReceiver(Quendal::MC_GENERAL) {}
    bool messageRx(const Quendal::Message& message) override {
        ids.push_back(message.mID);
        return false;
    }
    std::vector<int> ids;
};

// Frames per second as level() counts them: a fifth of a second is 3200 frames, a twelfth is 1333.
const int kMixRate = 16000;

// The built database, the game's content folder, the loopback sound output.
class GameSettingsAssetsTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs. The sound manager is
    // torn down before the default output changes, so the one a test starts next is made with the
    // loopback output in force.
    void SetUp() override {
        ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(mDir / "tovik.db", ""));
        TestSupport::addShippedContent(1);
        SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
    }
    // Goes in the reverse direction: the manager goes first, then the output returns to automatic
    // choice. Without the resets a later test in the same process would inherit this test's
    // language and switches.
    void TearDown() override {
        SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
        TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    }

    // Joins both columns into one text such as "0 FRENCH_NTSC", so a single comparison checks the
    // number and the name; "(none)" tells a missing row from an empty one.
    static std::string preferredLanguage() {
        DatabaseIterator row(MAIN_DATABASE_ID, "EventValue, EventStringValue", "PlayerData",
                             "EventName = 'PreferredLanguage'");
        return row.next() ? std::to_string(row.getIntAtIndex(0)) + " " + row.getStringAtIndex(1) : "(none)";
    }

    // The loudness of the next tenth of a second once gain ramps settled.
    static double level() {
        // Two floats per frame, as the output is stereo: 3200 frames need 6400 floats, and half
        // the vector's size is passed on as the frame count.
        std::vector<float> out(size_t(kMixRate / 5) * 2);
        SoundManager::getInstancePtr()->getSystem()->renderSamples(out.data(), int(out.size() / 2));
        return SoundTestSupport::rms(out, 0, kMixRate / 12);
    }

    TestSupport::TempDir mDir;
    // Built along with the fixture, before SetUp, so it exists ahead of the first call a test
    // makes.
    Messages mMessages;
};

TEST_F(GameSettingsAssetsTest, LanguagesAreSwitchedStoredAndAnnounced) {
    // Plants a number other than 0, so the "0 FRENCH_NTSC" expected below shows that the switch
    // rewrites EventValue as well as the string.
    ASSERT_TRUE(DatabaseManager::queryDatabase(
        MAIN_DATABASE_ID, "UPDATE PlayerData SET EventValue = 7 WHERE EventName = 'PreferredLanguage'"));
    GameSettings::setCurrentLanguage(Quendal::FRENCH_NTSC);
    EXPECT_EQ(Quendal::FRENCH_NTSC, TextManager::mCurrentLanguage);
    EXPECT_EQ("0 FRENCH_NTSC", preferredLanguage());
    EXPECT_EQ(std::vector<int>{Tovik::MID_LanguageChanged}, mMessages.ids);

    // Pairs of a language and the one that follows it. Brazilian Portuguese wraps round to
    // English, and a current language outside the supported list, such as ENGLISH_PAL, also leads
    // to English.
    const struct {
        Quendal::Language from, to;
    } steps[] = {
        {.from = Quendal::ENGLISH_NTSC, .to = Quendal::FRENCH_NTSC},
        {.from = Quendal::DUTCH, .to = Quendal::SPANISH_NTSC},
        {.from = Quendal::KOREAN, .to = Quendal::CZECH},
        {.from = Quendal::PORTUGUESE_BRAZILIAN, .to = Quendal::ENGLISH_NTSC},
        {.from = Quendal::ENGLISH_PAL, .to = Quendal::ENGLISH_NTSC},
        {.from = Quendal::UNKNOWN_LANGUAGE, .to = Quendal::ENGLISH_NTSC},
    };
    for (const auto& step : steps) {
        // Assigned directly, which stores and announces nothing, so the row and the message
        // checked below come from nextLanguage() alone.
        TextManager::mCurrentLanguage = step.from;
        mMessages.ids.clear();
        GameSettings::nextLanguage();
        EXPECT_EQ(step.to, TextManager::mCurrentLanguage) << TextManager::languageToString(step.from);
        EXPECT_EQ("0 " + TextManager::languageToString(step.to), preferredLanguage());
        EXPECT_EQ(std::vector<int>{Tovik::MID_LanguageChanged}, mMessages.ids);
    }

    for (Quendal::Language language : GameSettings::mLanguageList) EXPECT_TRUE(GameSettings::languageIsSupported(language));
    // These are valid enum values but not offered to the player; the PAL variants are refused
    // although their NTSC counterparts are in use.
    for (Quendal::Language language : {Quendal::ENGLISH_PAL, Quendal::FRENCH_PAL, Quendal::AMERICAN,
                                       Quendal::UNKNOWN_LANGUAGE}) {
        EXPECT_FALSE(GameSettings::languageIsSupported(language)) << TextManager::languageToString(language);
    }
}

TEST_F(GameSettingsAssetsTest, SoundRestartsWithTheStoredSwitchesAndVolumes) {
    // Switches whose rows are missing count as on. Each case states what the three flags must read
    // after the restart and, through them, which channels must be audible.
    const struct {
        const char* name;
        const char* sql;
        bool soundOn, musicOn, voiceOn;
    } cases[] = {
        {.name = "rows missing", .sql = "DELETE FROM Settings WHERE Name IN ('AudioOn', 'MusicOn', 'VoiceOn')",
         .soundOn = true, .musicOn = true, .voiceOn = true},
        {.name = "all off", .sql = "UPDATE Settings SET Value = 0 WHERE Name IN ('AudioOn', 'MusicOn', 'VoiceOn')",
         .soundOn = false, .musicOn = false, .voiceOn = false},
        {.name = "music off", .sql = "UPDATE Settings SET Value = 0 WHERE Name = 'MusicOn'", .soundOn = true,
         .musicOn = false, .voiceOn = true},
        {.name = "as shipped", .sql = "", .soundOn = true, .musicOn = true, .voiceOn = true},
    };
    const std::string tap = std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Audio/dig_loop.wav";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the previous copy, so the edits of one case do not reach the next; "as
        // shipped" relies on this, since it follows a case that turned music off.
        ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(mDir / "tovik.db", c.sql));
        SoundManager::teardown();
        GameSettings::resetToDefaults();
        // Has to reach the sound manager unchanged; the tap sound is played by its full path and
        // does not depend on it.
        GameSettings::ContentBasePath = "/game/content";
        mMessages.ids.clear();

        GameSettings::reinitializeSoundManager();
        SoundManager* sound = SoundManager::getInstancePtr();
        ASSERT_TRUE(sound->mIsInitialized);
        EXPECT_EQ("/game/content", sound->mContentBasePath);
        EXPECT_EQ(std::vector<int>{Tovik::MID_SetupLocalizedVoice}, mMessages.ids);
        EXPECT_EQ(c.soundOn, GameSettings::soundOn);
        EXPECT_EQ(c.musicOn, GameSettings::musicOn);
        EXPECT_EQ(c.voiceOn, GameSettings::voiceOn);
        EXPECT_EQ(c.musicOn, sound->isMusicPlaying());
        // Music group 0 starts with the manager when music is on; -1 means that no group is
        // current.
        EXPECT_EQ(c.musicOn ? 0 : -1, sound->mCurrentMusicGroup);
        if (c.musicOn) {
            EXPECT_GT(level(), 0.01) << "music group 0 is heard";
        }
        // Music has to stop before the taps are measured, or it would make a muted channel look
        // audible.
        sound->stopMusic();
        sound->setMusicVolume(1.0f);  // only the sound and voice channels are left to hear

        sound->playSoundFile(tap, 1.0f, 1.0f, false);
        EXPECT_EQ(c.soundOn, level() > 0.01) << "sound volume";
        // Unloading and then checking for silence makes sure the first tap is not still sounding
        // when the second is measured. The last argument of playSoundFile picks the volume: false
        // for sound, true for voice.
        sound->unloadAllSounds();
        EXPECT_LT(level(), 1e-3);
        sound->playSoundFile(tap, 1.0f, 1.0f, true);
        EXPECT_EQ(c.voiceOn, level() > 0.01) << "voice volume";
    }
}

// What a failed start must leave: the switches as they were, no message.
// Exits 0 when so; runs in a process of its own (see below).
void startSoundThatCannotStart() {
    // The shipped rows have all three switches on, so a start that read them before failing would
    // turn sound and music to true and be noticed.
    GameSettings::soundOn = false;
    GameSettings::musicOn = false;
    GameSettings::voiceOn = true;
    Messages messages;
    GameSettings::reinitializeSoundManager();
    const bool unchanged = !SoundManager::getInstancePtr()->mIsInitialized && messages.ids.empty() &&
                           !GameSettings::soundOn && !GameSettings::musicOn && GameSettings::voiceOn &&
                           !SoundManager::getInstancePtr()->isMusicPlaying();
    // Leaves at once, without static destructors or exit handlers, so the exit code carries just
    // this verdict back to the parent.
    std::_Exit(unchanged ? 0 : 1);
}

TEST_F(GameSettingsAssetsTest, AFailedSoundStartChangesNothing) {
    // An audio library allowed fewer voices than the sound manager asks for
    // cannot start. It reads that setting once per process, so the start is
    // tried in a fresh one.
    const std::string config = mDir.write("few-voices.conf", "[general]\nsources = 16\n");
    // Set before the child process is started, because the child takes its environment from this
    // one.
    ASSERT_EQ(0, setenv("ALSOFT_CONF", config.c_str(), 1));
    // The threadsafe style runs the test binary anew instead of only forking, so the child does
    // not inherit an audio library that has already read its settings.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startSoundThatCannotStart(), testing::ExitedWithCode(0), "");
    unsetenv("ALSOFT_CONF");
}

TEST_F(GameSettingsAssetsTest, MinionAtlasesAreReloadedWhenTheyExistAndNamesArePathsOnlyWhenSafe) {
    // Loading an atlas creates textures, which needs a current GL context.
    ASSERT_TRUE(TestSupport::GLTestContext::get().makeCurrent());
    std::filesystem::create_directories(mDir / "Tovik/Textures");
    // The file name carries the lower-case form of the Basename 'Kettle' used in the rows below.
    mDir.write("Tovik/Textures/zorb_minion_kettle.imagelist",
               "<ImageList file=\"/Tovik/Fonts/circle-c.png\" imgSize=\"29 28\" textureBasePath=\"/Tovik/Minions/\">"
               "<Image name=\"kettle\" rect=\"0 0 29 28\" offset=\"0 0\"/></ImageList>");
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mDir.path(), 2);
    const std::string atlas = "/Tovik/Textures/zorb_minion_kettle.imagelist";
    // The flag reports the last name asked about: Clock then Kettle ends on an existing atlas and
    // gives true, the other order gives false.
    const struct {
        const char* rows;
        bool didExist;
    } cases[] = {
        {.rows = "(1, 'Clock'), (2, 'Kettle')", .didExist = true},
        {.rows = "(1, 'Kettle'), (2, 'Clock')", .didExist = false},
        // Were the unsafe names asked, the last answer would be "missing".
        {.rows = "(1, 'Kettle'), (2, '../Textures/zorb_minion_kettle'), (3, '/abs'), (4, 'a/../../b')",
         .didExist = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(
            mDir / "tovik.db", std::string("DELETE FROM EvilObjectInfo; INSERT INTO EvilObjectInfo (ID, Basename) VALUES ") +
                                   c.rows + ";"));
        // Starts from the opposite of the expected value, so the load itself has to write the
        // flag.
        GameSettings::minionAtlasDidExist = !c.didExist;
        GameSettings::loadEvilMinionAtlases();
        EXPECT_EQ(c.didExist, GameSettings::minionAtlasDidExist);
        // Succeeds only for a loaded atlas and also drops it, so the next case must load it again
        // rather than find it left over.
        EXPECT_TRUE(Quendal::TextureManager::getManager()->unloadTextureAtlas(atlas)) << "the kettle's atlas was loaded";
    }
}

}  // namespace
