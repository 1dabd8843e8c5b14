/*
 * Reads tab-separated text and subtitle tables into maps held by language and then by key, and
 * answers lookups from them. A load call notes the wanted languages and asks the file manager for
 * the file; the callback checks the header line, then walks the body cell by cell and stores the
 * wanted columns. All state is static, so loads add to the same tables until they are cleared.
 * Lookups do not fail: a missing text comes back as its key with a marker, *L* for a missing
 * language and *S* for a missing key.
 */
#include "Text/TextManager.h"

#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace Quendal {

// A language gets its entry here when its first cell is stored, so a language that is absent has
// no table at all. The lookups rely on this to tell *L* from *S*.
std::map<Language, std::map<std::string, std::string>> TextManager::mDictionary;
std::map<Language, std::map<std::string, TextManager::SubtitleInfo>> TextManager::mSubtitles;
// Holds the gaps already logged. The std::less<> comparator lets a string_view be looked up
// without building a string first.
std::map<Language, std::set<std::string, std::less<>>> TextManager::mReportedGaps;
Language TextManager::mCurrentLanguage = ENGLISH_NTSC;
// Carries the filter from the load call to the callback, which is handed just the file's data.
// Empty means no filter.
std::vector<Language> TextManager::mLanguagesToLoad;

namespace {

// The strings given out for one language. Regional variants share codes (both French rows give
// "fr"), so a code does not lead back to a single row.
struct LanguageInfo {
    const char* name;
    const char* isoCode;
    const char* isoLanguageCountryCode;
};

// Indexed by Language.
const LanguageInfo kLanguages[] = {
    {"ENGLISH_NTSC", "en", "en_US"},
    {"ENGLISH_PAL", "en", "en_US"},
    {"FRENCH_NTSC", "fr", "fr_FR"},
    {"FRENCH_PAL", "fr", "fr_FR"},
    {"ITALIAN", "it", "it_IT"},
    {"GERMAN", "de", "de_DE"},
    {"SPANISH_NTSC", "es", "es_ES"},
    {"CASTILIANSPANISH", "es-sp", "es_ES"},
    {"AMERICAN", "en", "en_US"},
    {"JAPANESE", "ja", "ja_JP"},
    {"KOREAN", "ko", "ko_KR"},
    {"CHINESE - SIMPLIFIED", "zh-Hans", "zh_CN"},
    {"CHINESE - TRADITIONAL", "zh-Hant", "zh_TW"},
    {"RUSSIAN", "ru", "ru_RU"},
    {"DUTCH", "nl", "nl_NL"},
    {"CZECH", "cs", "cs_CZ"},
    {"POLISH", "pl", "pl_PL"},
    {"PORTUGUESE_BRAZILIAN", "pt", "pt_BR"},
};
// Follows the table's size: 18 rows make 0 to 17 the valid indexes. A new row must sit at the
// position of its enum value, or the names and codes of those after it shift.
const int kLanguageCount = sizeof(kLanguages) / sizeof(kLanguages[0]);

// Header names, lower case. The first English names are what the oldest
// tables called their only column.
const std::pair<const char*, Language> kLanguageNames[] = {
    {"text_string", ENGLISH_NTSC},
    {"dialogue", ENGLISH_NTSC},
    {"english_ntsc", ENGLISH_NTSC},
    {"english", ENGLISH_NTSC},
    {"english_pal", ENGLISH_PAL},
    {"french_ntsc", FRENCH_NTSC},
    {"french", FRENCH_NTSC},
    {"french_pal", FRENCH_PAL},
    {"italian", ITALIAN},
    {"german", GERMAN},
    {"spanish_ntsc", SPANISH_NTSC},
    {"spanish", SPANISH_NTSC},
    {"spanish_pal", CASTILIANSPANISH},
    {"castilianspanish", CASTILIANSPANISH},
    {"american", AMERICAN},
    {"japanese", JAPANESE},
    {"korean", KOREAN},
    {"chinesesimple", CHINESE_SIMPLIFIED},
    {"chinese - simplified", CHINESE_SIMPLIFIED},
    {"chinesetraditional", CHINESE_TRADITIONAL},
    {"chinese - traditional", CHINESE_TRADITIONAL},
    {"russian", RUSSIAN},
    {"dutch", DUTCH},
    {"czech", CZECH},
    {"polish", POLISH},
    {"brazilianportuguese", PORTUGUESE_BRAZILIAN},
    {"portuguese_brazilian", PORTUGUESE_BRAZILIAN},
};

// Device language codes, lower case.
const std::pair<const char*, Language> kDeviceCodes[] = {
    {"fr", FRENCH_NTSC},      {"it", ITALIAN},          {"de", GERMAN},
    {"es", SPANISH_NTSC},     {"es-sp", CASTILIANSPANISH}, {"ja", JAPANESE},
    {"ko", KOREAN},           {"zh-hans", CHINESE_SIMPLIFIED}, {"zh-hant", CHINESE_TRADITIONAL},
    {"ru", RUSSIAN},          {"nl", DUTCH},            {"cs", CZECH},
    {"pl", POLISH},           {"pt", PORTUGUESE_BRAZILIAN},
};

// The two key headers are compared exactly, case included, and must be the first cell of their
// table.
const char* const kStringKeyHeader = "TEXT_ID";
const char* const kSubtitleKeyHeader = "SOUND_FILE_REFERENCE";
// Compared with a header cell already put in lower case, so this must stay lower case to match.
const char* const kSpeakerHeader = "character_name";

// Guards the indexing of kLanguages; values outside it get the callers' fallback strings.
bool isListedLanguage(Language language) { return language >= 0 && language < kLanguageCount; }

// Rows are split on TABs alone, so the line break that ends a row arrives at the front of the next
// key: "\nKEY2" becomes "KEY2". Line feeds further in are kept, which lets a text span several
// lines. A cell of nothing but line feeds becomes empty.
std::string withoutLeadingLineFeeds(const std::string& cell) {
    const size_t first = cell.find_first_not_of('\n');
    return first == std::string::npos ? std::string() : cell.substr(first);
}

}  // namespace

// The language list is set before the read is requested, so it is in place whenever the callback
// runs. Naming exactly one language also makes it the current one once a body has been parsed.
void TextManager::loadScriptFromTSV(const std::string& path, const std::vector<Language>& languages) {
    mLanguagesToLoad = languages;
    FileManager::getInstancePtr()->readFile(path, SharedPtr<Callback>(new Callback(&TextManager::loadedScriptFile)),
                                            PropertyList(), FileManager::PP_PLATFORM_TAGS);
}

void TextManager::loadSubtitlesFromTSV(const std::string& path, const std::vector<Language>& languages) {
    mLanguagesToLoad = languages;
    FileManager::getInstancePtr()->readFile(path,
                                            SharedPtr<Callback>(new Callback(&TextManager::loadedSubtitleFile)),
                                            PropertyList(), FileManager::PP_PLATFORM_TAGS);
}

// The reported gaps go with the tables, so a key still missing after a reload is logged again. The
// current language stays as it was.
void TextManager::clearTables() {
    mDictionary.clear();
    mSubtitles.clear();
    mReportedGaps.clear();
}

// Returns true the first time a gap is seen for a language and records it, so the callers log just
// when this is true.
bool TextManager::_firstReport(Language language, std::string_view gap) {
    std::set<std::string, std::less<>>& said = mReportedGaps[language];
    if (said.find(gap) != said.end()) return false;
    said.emplace(gap);
    return true;
}

// A language without a table shows every text as its key: said once per
// language and kind of table, so the log names the gap without repeating it
// for every label drawn. A kind is kept beside the keys under a name no key
// can have (a cell never holds a TAB).
void TextManager::_reportMissingLanguage(Language language, const char* kind, const std::string& key) {
    if (!_firstReport(language, std::string("\t") + kind)) return;
    Logger::printf("Quendal", Logger::SEV_ERROR, "No %s table for %s: \"%s\" shows as %s*L*\n", kind,
                   languageToString(language).c_str(), key.c_str(), key.c_str());
}

// A key the table lacks shows on screen as the key itself: said once per key
// and language, so a walk through the screens finds every gap in its log while
// a label redrawn every frame adds no further lines.
void TextManager::_reportMissingKey(Language language, const std::string& key) {
    if (!_firstReport(language, key)) return;
    Logger::printf("Quendal", Logger::SEV_ERROR, "No %s text for \"%s\": shows as %s*S*\n",
                   languageToString(language).c_str(), key.c_str(), key.c_str());
}

// An empty key gives an empty text with no marker and no log line.
std::string TextManager::getString(const std::string& key, Language language) {
    if (key.empty()) return std::string();
    // Uses find() rather than operator[], which would create an empty table for the language and
    // turn later *L* answers into *S*.
    auto table = mDictionary.find(language);
    if (table == mDictionary.end()) {
        _reportMissingLanguage(language, "text", key);
        return key + "*L*";
    }
    auto text = table->second.find(key);
    if (text == table->second.end()) {
        _reportMissingKey(language, key);
        return key + "*S*";
    }
    return text->second;
}

std::string TextManager::getString(const std::string& key) { return getString(key, mCurrentLanguage); }

// The marker goes into both the text and the speaker. Unlike getString, a key missing from an
// existing table is not logged: "x" gives "x*S*" spoken by "ERR *S*".
TextManager::SubtitleInfo TextManager::getSubtitle(const std::string& key, Language language) {
    if (key.empty()) return SubtitleInfo();
    auto table = mSubtitles.find(language);
    if (table == mSubtitles.end()) {
        _reportMissingLanguage(language, "subtitle", key);
        return SubtitleInfo{key + "*L*", "ERR *L*"};
    }
    auto subtitle = table->second.find(key);
    if (subtitle == table->second.end()) return SubtitleInfo{key + "*S*", "ERR *S*"};
    return subtitle->second;
}

TextManager::SubtitleInfo TextManager::getSubtitle(const std::string& key) { return getSubtitle(key, mCurrentLanguage); }

// Tests for a subtitle without logging a gap or making a marker text.
bool TextManager::subtitleExists(const std::string& key, Language language) {
    if (key.empty()) return false;
    auto table = mSubtitles.find(language);
    return table != mSubtitles.end() && table->second.count(key) != 0;
}

bool TextManager::subtitleExists(const std::string& key) { return subtitleExists(key, mCurrentLanguage); }

// Ignores case: "French" is compared as "french" and gives FRENCH_NTSC. On failure out is
// overwritten with UNKNOWN_LANGUAGE, so a caller's earlier value does not survive.
bool TextManager::stringToLanguage(const std::string& name, Language& out) {
    const std::string lower = StringHelper::toLower(name);
    for (const auto& entry : kLanguageNames) {
        if (lower == entry.first) {
            out = entry.second;
            return true;
        }
    }
    out = UNKNOWN_LANGUAGE;
    return false;
}

std::string TextManager::languageToString(Language language) {
    return isListedLanguage(language) ? kLanguages[language].name : "UNKNOWN LANGUAGE";
}

std::string TextManager::getISOCodeForLanguage(Language language) {
    return isListedLanguage(language) ? kLanguages[language].isoCode : "en";
}

std::string TextManager::getISOLanguageCountryCodeForLanguage(Language language) {
    // The unknown value is written with a hyphen, unlike every listed one.
    return isListedLanguage(language) ? kLanguages[language].isoLanguageCountryCode : "en-US";
}

std::string TextManager::getISOCodeForCurrentLanguage() { return getISOCodeForLanguage(mCurrentLanguage); }

std::string TextManager::getISOLanguageCountryCodeForCurrentLanguage() {
    return getISOLanguageCountryCodeForLanguage(mCurrentLanguage);
}

// Compares the whole code, not a prefix: "zh-Hans" matches as "zh-hans". Codes not in the list,
// "en" among them, give ENGLISH_NTSC.
Language TextManager::CountryInfoToLanguage(const std::string& code) {
    const std::string lower = StringHelper::toLower(code);
    for (const auto& entry : kDeviceCodes) {
        if (lower == entry.first) return entry.second;
    }
    return ENGLISH_NTSC;
}

void TextManager::loadedScriptFile(void* data) { _loadedTable(data, false); }

void TextManager::loadedSubtitleFile(void* data) { _loadedTable(data, true); }

// Shared end of both loads; subtitles picks the key header and the map to fill. data must point to
// the file manager's read parameters, as the cast is unchecked.
void TextManager::_loadedTable(void* data, bool subtitles) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // The file manager has already said why a read failed.
    if (read->buffer == nullptr) return;
    // Takes over the buffer, so it is freed on the refused path too; nulling the parameter's
    // pointer leaves it a single owner.
    std::unique_ptr<char[]> buffer(read->buffer);
    read->buffer = nullptr;

    Columns columns;
    unsigned long bodyStart = 0;
    const char* keyName = subtitles ? kSubtitleKeyHeader : kStringKeyHeader;
    if (_parseHeader(buffer.get(), read->length, keyName, subtitles, columns, bodyStart)) {
        _parseBody(buffer.get() + bodyStart, read->length - bodyStart, columns, subtitles);
    } else {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Text table %s refused: nothing was stored\n",
                       read->actualPath.c_str());
    }
    // Cleared last, because _parseBody reads the list both to filter columns and to choose the
    // current language.
    mLanguagesToLoad.clear();
}

// Fills columns and bodyStart from the first line. For "TEXT_ID\tenglish\tfrench\n" the line break
// is at 22, bodyStart is 23 and the cycle is 3. It returns false before any text is stored, so a
// refused table leaves the maps untouched.
bool TextManager::_parseHeader(const char* data, unsigned long length, const char* keyName, bool subtitles,
                               Columns& columns, unsigned long& bodyStart) {
    unsigned long headerEnd = 0;
    while (headerEnd < length && data[headerEnd] != '\n' && data[headerEnd] != '\r') ++headerEnd;
    // The body starts after the one line-break byte; a CR LF pair leaves an LF
    // that the first key sheds like any leading line feed.
    bodyStart = headerEnd < length ? headerEnd + 1 : length;

    std::string header(data, headerEnd);
    // The byte-order mark is removed from this copy alone; bodyStart still counts bytes in the raw
    // buffer. Left in, it would make the first cell differ from keyName.
    if (header.compare(0, 3, "\xEF\xBB\xBF") == 0) header.erase(0, 3);
    const std::vector<std::string> cells = StringHelper::split(header, '\t');
    if (cells.empty() || cells[0] != keyName) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Text table header must start with %s\n", keyName);
        return false;
    }

    // One entry per header cell, the key column included, so _parseBody can index by column number
    // directly.
    columns.languages.assign(cells.size(), UNKNOWN_LANGUAGE);
    for (size_t i = 1; i < cells.size(); ++i) {
        Language language = UNKNOWN_LANGUAGE;
        const bool named = stringToLanguage(cells[i], language);
        if (subtitles && !named && StringHelper::toLower(cells[i]) == kSpeakerHeader) {
            // A negative speakerColumn means none has been found yet.
            if (columns.speakerColumn >= 0) {
                Logger::printf("Quendal", Logger::SEV_ERROR, "Subtitle table has more than one %s column\n",
                               kSpeakerHeader);
                return false;
            }
            columns.speakerColumn = static_cast<int>(i);
        }
        columns.languages[i] = language;
    }
    // Without a speaker column the rows of a subtitle table cannot be lined up
    // with its header, so such a table is refused rather than misread.
    if (subtitles && columns.speakerColumn < 0) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Subtitle table has no %s column\n", kSpeakerHeader);
        return false;
    }
    // The body has no other row marker: a row is this many cells.
    columns.cycle = static_cast<int>(cells.size());

    Logger::printf("Quendal", Logger::SEV_DEBUG, "===PARSED COLUMNS===\n");
    for (size_t i = 1; i < cells.size(); ++i) {
        if (static_cast<int>(i) == columns.speakerColumn) continue;
        Logger::printf("Quendal", Logger::SEV_DEBUG, "column [%d] is %s\n", static_cast<int>(i),
                       languageToString(columns.languages[i]).c_str());
        Logger::printf("Quendal", Logger::SEV_DEBUG, "====================\n");
    }
    return true;
}

// A cell is stored when its closing TAB is reached, so the last cell of a row needs one too, and
// bytes after the final TAB are not stored. With a cycle of 2, "A\tHi\t\nB\tYo\t" stores Hi under
// A and Yo under B.
void TextManager::_parseBody(const char* body, unsigned long length, const Columns& columns, bool subtitles) {
    std::string key = "ERROR";
    std::string speaker;
    std::string cell;
    int column = 0;
    for (unsigned long i = 0; i < length; ++i) {
        const char byte = body[i];
        // Dropped wherever it stands, so CR LF and LF files give the same cells.
        if (byte == '\r') continue;
        if (byte != '\t') {
            cell.push_back(byte);
            continue;
        }
        const std::string value = withoutLeadingLineFeeds(cell);
        cell.clear();
        // column stays below cycle, which equals the size of languages, so the index is in range.
        const Language language = columns.languages[column];
        if (column == 0) {
            key = value;
        } else if (column == columns.speakerColumn) {
            // Kept for the language cells that follow it in the row, which are stored with this
            // speaker.
            speaker = value;
        } else if (_wantsLanguage(language)) {
            if (subtitles) {
                // Assignment through operator[] means a repeated key takes the later text, within
                // one table or across loads.
                mSubtitles[language][key] = SubtitleInfo{value, speaker};
                Logger::printf("Quendal", Logger::SEV_DEBUG, "Got subtitle for %s ['%s'] spoken by %s\n",
                               key.c_str(), value.c_str(), speaker.c_str());
            } else {
                mDictionary[language][key] = value;
                Logger::printf("Quendal", Logger::SEV_DEBUG, "Inserted \"%s\" into %s at key %s\n", value.c_str(),
                               languageToString(language).c_str(), key.c_str());
            }
        }
        // Wraps by count, not at line breaks: with a cycle of 3 the columns run 0, 1, 2, 0. One
        // cell too few or too many in a row shifts all that follow.
        column = column + 1 < columns.cycle ? column + 1 : 0;
    }
    // A load of one language switches to it, but only when the table had a body.
    if (length > 0 && mLanguagesToLoad.size() == 1) mCurrentLanguage = mLanguagesToLoad[0];
}

// With an empty list this also accepts columns whose header was not recognised; their cells are
// stored under UNKNOWN_LANGUAGE.
bool TextManager::_wantsLanguage(Language language) {
    return mLanguagesToLoad.empty() ||
           std::find(mLanguagesToLoad.begin(), mLanguagesToLoad.end(), language) != mLanguagesToLoad.end();
}

}  // namespace Quendal
