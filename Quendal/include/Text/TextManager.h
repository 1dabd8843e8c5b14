#pragma once

#include "Text/Language.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Quendal {

// Every text the game shows, by key and language, from tab-separated tables
// read through the file manager. Lookups never fail: a missing language or
// key comes back as the key with "*L*" or "*S*" appended, so the gap shows on
// screen instead of an empty label; each gap is also logged as an error once
// (per language, and per key in it), so a scripted walk finds it in its log.
//
// Table layout: a header line (optionally after a UTF-8 byte-order mark)
// whose first cell is the key column's name and whose other cells name the
// language of their column. In the body every cell, the last of a row
// included, ends with a TAB; line breaks only separate rows visually, so a
// text may span several lines. Carriage returns are dropped everywhere.
class TextManager {
public:
    struct SubtitleInfo {
        std::string text;
        std::string speaker;
    };

    // Reads a string table ("TEXT_ID" header). With languages empty every
    // column is kept; with exactly one language only that column is kept and
    // it becomes the current language.
    static void loadScriptFromTSV(const std::string& path, const std::vector<Language>& languages);
    // Reads a subtitle table ("SOUND_FILE_REFERENCE" header, one
    // "character_name" column naming the speaker).
    static void loadSubtitlesFromTSV(const std::string& path, const std::vector<Language>& languages);

    static std::string getString(const std::string& key, Language language);
    static std::string getString(const std::string& key);
    static SubtitleInfo getSubtitle(const std::string& key, Language language);
    static SubtitleInfo getSubtitle(const std::string& key);
    static bool subtitleExists(const std::string& key, Language language);
    static bool subtitleExists(const std::string& key);

    // Case is ignored. An unknown name gives UNKNOWN_LANGUAGE and false.
    static bool stringToLanguage(const std::string& name, Language& out);
    static std::string languageToString(Language language);
    static std::string getISOCodeForLanguage(Language language);
    static std::string getISOLanguageCountryCodeForLanguage(Language language);
    static std::string getISOCodeForCurrentLanguage();
    static std::string getISOLanguageCountryCodeForCurrentLanguage();
    // A device language code ("fr", "zh-Hant"); anything unknown is English.
    static Language CountryInfoToLanguage(const std::string& code);

    // Read callbacks (FileManager::ReadFileCallbackParameters).
    static void loadedScriptFile(void* data);
    static void loadedSubtitleFile(void* data);

    // Empties both tables and forgets which gaps the log has named, so a
    // table loaded afresh has its gaps named again.
    static void clearTables();

    static std::map<Language, std::map<std::string, std::string>> mDictionary;
    static std::map<Language, std::map<std::string, SubtitleInfo>> mSubtitles;
    static Language mCurrentLanguage;
    static std::vector<Language> mLanguagesToLoad;

private:
    // Column roles of a parsed header.
    struct Columns {
        std::vector<Language> languages;  // by column index; index 0 is the key
        int speakerColumn = -1;
        int cycle = 0;
    };

    static bool _parseHeader(const char* data, unsigned long length, const char* keyName, bool subtitles,
                             Columns& columns, unsigned long& bodyStart);
    static void _parseBody(const char* body, unsigned long length, const Columns& columns, bool subtitles);
    static bool _wantsLanguage(Language language);
    static void _loadedTable(void* data, bool subtitles);
    // Whether the log has yet to name this gap of the language's tables;
    // records it as named.
    static bool _firstReport(Language language, std::string_view gap);
    static void _reportMissingLanguage(Language language, const char* kind, const std::string& key);
    static void _reportMissingKey(Language language, const std::string& key);

    // The gaps already named in the log, by language: missing keys, and
    // missing tables by kind.
    static std::map<Language, std::set<std::string, std::less<>>> mReportedGaps;
};

}  // namespace Quendal
