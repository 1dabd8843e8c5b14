/*
 * Checks how tab-separated tables are loaded into the text manager and what lookups then return. A
 * test passes raw bytes to a helper, which writes them to a numbered file and has the manager load
 * it, and the test then asks for texts by key and language. The manager keeps its tables, current
 * language and load filter in statics, so these are put back to a known start before each test. A
 * lookup that fails returns the key with a mark: *L* when the language has no table, *S* when the
 * table lacks the key.
 */
#include "Text/TextManager.h"

#include "Utilities/Logger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

// Tables are written byte for byte into a fresh folder per test; the text
// manager's statics are reset so tests do not see each other's tables.
class TextManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the assertion below, because googletest still runs TearDown after a fatal
        // failure in SetUp and would otherwise restore the wrong value.
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
        ASSERT_FALSE(mFolder.empty());
        resetTables();
    }

    // Static and apart from SetUp so that a test can also start afresh between the rounds of a
    // loop. ENGLISH_NTSC is the baseline against which the tests see whether a load switched the
    // language.
    static void resetTables() {
        TextManager::clearTables();
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
        TextManager::mLanguagesToLoad.clear();
    }

    void TearDown() override {
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    std::string write(const std::string& bytes) {
        // The counter gives each table of a test its own name, table0.tsv, table1.tsv and so on,
        // so a later load never overwrites an earlier file.
        const std::string path = mFolder + "/table" + std::to_string(mFileCount++) + ".tsv";
        // Binary mode keeps carriage returns and line feeds exactly as given. The stream is a
        // temporary, so it is closed at the end of this statement and the bytes are in the file
        // before the path is handed on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // An empty language list loads every column and leaves the current language alone; a list with
    // one language keeps that column and switches to it.
    void loadStrings(const std::string& bytes, std::vector<Language> languages = {}) {
        TextManager::loadScriptFromTSV(write(bytes), languages);
    }

    void loadSubtitles(const std::string& bytes, std::vector<Language> languages = {}) {
        TextManager::loadSubtitlesFromTSV(write(bytes), languages);
    }

    int mSavedSeverity = 0;
    int mFileCount = 0;
    TestSupport::TempDir mDir;
    // Must stay declared after mDir, since members are initialised in order of declaration and
    // this one reads the folder's path.
    const std::string mFolder = mDir.path();
};

// A tab closes every cell, the last of a row included. The line feed after it therefore becomes
// the first character of the next row's key, where the loader drops it.
const char* const kTwoRows = "TEXT_ID\tEnglish\tFrench\nHELLO\tHello\tBonjour\t\nBYE\tBye\tAu revoir\t\n";

TEST_F(TextManagerTest, TableWithAndWithoutByteOrderMarkReadsTheSame) {
    const std::string prefixes[] = {"", "\xEF\xBB\xBF"};
    for (const std::string& prefix : prefixes) {
        resetTables();
        loadStrings(prefix + kTwoRows);
        EXPECT_EQ("Hello", TextManager::getString("HELLO", ENGLISH_NTSC)) << prefix.size();
        EXPECT_EQ("Bonjour", TextManager::getString("HELLO", FRENCH_NTSC)) << prefix.size();
        EXPECT_EQ("Bye", TextManager::getString("BYE", ENGLISH_NTSC)) << "second key sheds its line feed";
        EXPECT_EQ("Au revoir", TextManager::getString("BYE", FRENCH_NTSC)) << prefix.size();
        EXPECT_EQ(ENGLISH_NTSC, TextManager::mCurrentLanguage) << "an unfiltered load keeps the language";
        EXPECT_TRUE(TextManager::mLanguagesToLoad.empty());
    }
}

TEST_F(TextManagerTest, MissingTabJoinsCellsAndShiftsTheRest) {
    // The HELLO row lacks its closing tab, so its French cell runs on to the next tab and swallows
    // the line feed and "BYE". The next cells are then read as key "Bye", English "Au revoir" and
    // French "LAST", the last again without its leading line feed.
    loadStrings("TEXT_ID\tEnglish\tFrench\nHELLO\tHello\tBonjour\nBYE\tBye\tAu revoir\t\nLAST\t");
    EXPECT_EQ("Bonjour\nBYE", TextManager::getString("HELLO", FRENCH_NTSC));
    // From here every cell sits one column later: "Bye" became a key.
    EXPECT_EQ("Au revoir", TextManager::getString("Bye", ENGLISH_NTSC));
    EXPECT_EQ("LAST", TextManager::getString("Bye", FRENCH_NTSC));
    EXPECT_EQ("BYE*S*", TextManager::getString("BYE", ENGLISH_NTSC));
}

TEST_F(TextManagerTest, LineFeedsInsideTextStayAndCarriageReturnsGo) {
    // The CR row's text is "ab", a carriage return and "c". In the MULTI row only the carriage
    // return of the inner line break goes, while the line feed remains part of the text.
    loadStrings("TEXT_ID\tEnglish\r\nMULTI\tfirst line\r\nsecond line\t\r\nCR\tab\rc\t\r\n");
    EXPECT_EQ("first line\nsecond line", TextManager::getString("MULTI", ENGLISH_NTSC));
    EXPECT_EQ("abc", TextManager::getString("CR", ENGLISH_NTSC));
}

TEST_F(TextManagerTest, SingleLanguageLoadKeepsOnlyThatColumnAndSwitchesToIt) {
    loadStrings(kTwoRows, {FRENCH_NTSC});
    EXPECT_EQ(FRENCH_NTSC, TextManager::mCurrentLanguage);
    EXPECT_EQ("Bonjour", TextManager::getString("HELLO"));
    // The English column was filtered out, so there is no English table at all and the mark is *L*
    // rather than *S*.
    EXPECT_EQ("HELLO*L*", TextManager::getString("HELLO", ENGLISH_NTSC));
    EXPECT_TRUE(TextManager::mLanguagesToLoad.empty());

    // A later table adds to what is stored; a key stored again takes the new text.
    loadStrings("TEXT_ID\tFrench\tKlingon\nHELLO\tSalut\tnuqneH\t\nNEW\tNouveau\tchu'\t\n");
    EXPECT_EQ("Salut", TextManager::getString("HELLO"));
    EXPECT_EQ("Au revoir", TextManager::getString("BYE"));
    // A column whose heading names no known language is still stored by an unfiltered load, under
    // UNKNOWN_LANGUAGE.
    EXPECT_EQ("nuqneH", TextManager::getString("HELLO", UNKNOWN_LANGUAGE));
    EXPECT_EQ(FRENCH_NTSC, TextManager::mCurrentLanguage);
}

TEST_F(TextManagerTest, TableWithoutBodyLeavesTheLanguage) {
    // One header ends in a line feed and the other at the end of the file; neither has a row.
    // Although German is asked for, the switch doesn't happen and no German table comes into
    // being, hence *L* below.
    const char* headers[] = {"TEXT_ID\tGerman\n", "TEXT_ID\tGerman"};
    for (const char* header : headers) {
        loadStrings(header, {GERMAN});
        EXPECT_EQ(ENGLISH_NTSC, TextManager::mCurrentLanguage) << header;
        EXPECT_EQ("K*L*", TextManager::getString("K", GERMAN)) << header;
    }
}

TEST_F(TextManagerTest, RefusedAndUnreadableTablesChangeNothing) {
    loadStrings(kTwoRows);
    // The first heading has to be TEXT_ID. With KEY in its place the whole table is refused, so
    // neither the new text nor the switch to German takes effect.
    loadStrings("KEY\tEnglish\nHELLO\tOverwritten\t\n", {GERMAN});
    EXPECT_EQ("Hello", TextManager::getString("HELLO", ENGLISH_NTSC));
    EXPECT_EQ(ENGLISH_NTSC, TextManager::mCurrentLanguage);

    TextManager::loadScriptFromTSV(mFolder + "/missing.tsv", {GERMAN});
    EXPECT_EQ(ENGLISH_NTSC, TextManager::mCurrentLanguage);
    EXPECT_EQ("Hello", TextManager::getString("HELLO", ENGLISH_NTSC));

    loadStrings("");
    // Two bytes of the three-byte mark: a file too short to hold a whole byte order mark.
    loadStrings("\xEF\xBB");
    EXPECT_EQ(2u, TextManager::mDictionary.size()) << "only the English and French tables";
}

TEST_F(TextManagerTest, LookupsMarkWhatIsMissing) {
    loadStrings(kTwoRows);
    // An empty key gives empty text, without any mark.
    EXPECT_EQ("", TextManager::getString("", ENGLISH_NTSC));
    EXPECT_EQ("HELLO*L*", TextManager::getString("HELLO", KOREAN));
    EXPECT_EQ("NOPE*S*", TextManager::getString("NOPE", ENGLISH_NTSC));
    EXPECT_EQ("Hello", TextManager::getString("HELLO"));
}

// The raw key on screen is also said in the log, once per key and language,
// however often the label asking for it is drawn. (The record of what was
// said lives for the process: this test's keys are its own.)
TEST_F(TextManagerTest, AMissingKeyIsLoggedOncePerLanguage) {
    loadStrings(kTwoRows);
    // Capture has to begin before the first lookup, because only that one writes a line.
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ("LOGGED_GAP*S*", TextManager::getString("LOGGED_GAP", ENGLISH_NTSC));
        EXPECT_EQ("Bonjour", TextManager::getString("HELLO", FRENCH_NTSC));
    }
    EXPECT_EQ("LOGGED_GAP*S*", TextManager::getString("LOGGED_GAP", FRENCH_NTSC));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("No ENGLISH_NTSC text for \"LOGGED_GAP\": shows as LOGGED_GAP*S*"), std::string::npos) << log;
    EXPECT_NE(log.find("No FRENCH_NTSC text for \"LOGGED_GAP\""), std::string::npos) << log;
    size_t lines = 0;
    // Counts the marked key in the log. Three English lookups and one French one must leave two
    // lines, one for each language.
    for (size_t at = log.find("LOGGED_GAP*S*"); at != std::string::npos; at = log.find("LOGGED_GAP*S*", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << log;
    EXPECT_EQ(log.find("HELLO"), std::string::npos) << log;
}

TEST_F(TextManagerTest, SubtitlesCarryTheirSpeaker) {
    // The speaker column stands between the languages on purpose. The loader goes through a row
    // from left to right and gives each text the speaker it read last, so English gets its own
    // row's speaker, French in row two gets Tovik from row one, and French in row one gets none.
    loadSubtitles(
        "SOUND_FILE_REFERENCE\tFrench\tCharacter_Name\tEnglish\n"
        "vo_01\tBonjour\tTovik\tHello\t\n"
        "vo_02\tSalut\tGnome\tHi\t\n");
    const TextManager::SubtitleInfo english = TextManager::getSubtitle("vo_02", ENGLISH_NTSC);
    EXPECT_EQ("Hi", english.text);
    EXPECT_EQ("Gnome", english.speaker);
    // A column before the speaker's still carries the previous row's speaker.
    EXPECT_EQ("Tovik", TextManager::getSubtitle("vo_02", FRENCH_NTSC).speaker);
    EXPECT_EQ("", TextManager::getSubtitle("vo_01", FRENCH_NTSC).speaker);
    EXPECT_TRUE(TextManager::subtitleExists("vo_01"));
    EXPECT_FALSE(TextManager::subtitleExists("vo_03"));
    EXPECT_FALSE(TextManager::subtitleExists("vo_01", GERMAN));
    EXPECT_FALSE(TextManager::subtitleExists(""));

    const TextManager::SubtitleInfo noLanguage = TextManager::getSubtitle("vo_01", GERMAN);
    // The marks are the same as for plain strings, and the speaker reads ERR with the same mark.
    EXPECT_EQ("vo_01*L*", noLanguage.text);
    EXPECT_EQ("ERR *L*", noLanguage.speaker);
    const TextManager::SubtitleInfo noKey = TextManager::getSubtitle("vo_09", ENGLISH_NTSC);
    EXPECT_EQ("vo_09*S*", noKey.text);
    EXPECT_EQ("ERR *S*", noKey.speaker);
    EXPECT_EQ("", TextManager::getSubtitle("").text);
}

TEST_F(TextManagerTest, SubtitleTableWithoutSpeakerColumnIsRefused) {
    loadSubtitles("SOUND_FILE_REFERENCE\tEnglish\nvo_01\tHello\t\n", {ENGLISH_NTSC});
    EXPECT_FALSE(TextManager::subtitleExists("vo_01", ENGLISH_NTSC));
    EXPECT_EQ(ENGLISH_NTSC, TextManager::mCurrentLanguage);
    // This table has a speaker column, in lower case, but opens with TEXT_ID instead of
    // SOUND_FILE_REFERENCE, and nothing of it is stored.
    loadSubtitles("TEXT_ID\tcharacter_name\tEnglish\nvo_01\tA\tHello\t\n");
    EXPECT_TRUE(TextManager::mSubtitles.empty());
}

TEST_F(TextManagerTest, LanguageNamesAndCodes) {
    struct Case {
        Language language;
        const char* name;
        const char* iso;
        const char* isoCountry;
    };
    // The last two rows pin the fallback: the value 40 is answered just like UNKNOWN_LANGUAGE. The
    // fallback country code is "en-US" with a hyphen, while the others have an underscore.
    const Case cases[] = {
        {ENGLISH_NTSC, "ENGLISH_NTSC", "en", "en_US"},
        {CASTILIANSPANISH, "CASTILIANSPANISH", "es-sp", "es_ES"},
        {CHINESE_SIMPLIFIED, "CHINESE - SIMPLIFIED", "zh-Hans", "zh_CN"},
        {CHINESE_TRADITIONAL, "CHINESE - TRADITIONAL", "zh-Hant", "zh_TW"},
        {PORTUGUESE_BRAZILIAN, "PORTUGUESE_BRAZILIAN", "pt", "pt_BR"},
        {UNKNOWN_LANGUAGE, "UNKNOWN LANGUAGE", "en", "en-US"},
        {static_cast<Language>(40), "UNKNOWN LANGUAGE", "en", "en-US"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.name, TextManager::languageToString(test.language));
        EXPECT_EQ(test.iso, TextManager::getISOCodeForLanguage(test.language));
        EXPECT_EQ(test.isoCountry, TextManager::getISOLanguageCountryCodeForLanguage(test.language));
    }

    struct Name {
        const char* text;
        Language expected;
        bool known;
    };
    // Names match whatever their case, and several spellings may lead to one language. "Dialogue"
    // counts as a heading for English.
    const Name names[] = {
        {"cHiNeSe - SiMpLiFiEd", CHINESE_SIMPLIFIED, true}, {"Dialogue", ENGLISH_NTSC, true},
        {"spanish_pal", CASTILIANSPANISH, true},           {"BrazilianPortuguese", PORTUGUESE_BRAZILIAN, true},
        {"Klingon", UNKNOWN_LANGUAGE, false},               {"", UNKNOWN_LANGUAGE, false},
    };
    for (const Name& name : names) {
        // Starts at a value that no case expects, which shows that the result is written even when
        // the name is unknown.
        Language out = ENGLISH_PAL;
        EXPECT_EQ(name.known, TextManager::stringToLanguage(name.text, out)) << name.text;
        EXPECT_EQ(name.expected, out) << name.text;
    }

    EXPECT_EQ(CHINESE_TRADITIONAL, TextManager::CountryInfoToLanguage("ZH-HANT"));
    EXPECT_EQ(CASTILIANSPANISH, TextManager::CountryInfoToLanguage("es-SP"));
    EXPECT_EQ(ENGLISH_NTSC, TextManager::CountryInfoToLanguage("en"));
    // A code without a match, such as "sv", falls back to ENGLISH_NTSC.
    EXPECT_EQ(ENGLISH_NTSC, TextManager::CountryInfoToLanguage("sv"));

    // Set directly, without a load; the next test's SetUp puts it back.
    TextManager::mCurrentLanguage = JAPANESE;
    EXPECT_EQ("ja", TextManager::getISOCodeForCurrentLanguage());
    EXPECT_EQ("ja_JP", TextManager::getISOLanguageCountryCodeForCurrentLanguage());
}

}  // namespace
