// The names the shipped game gives to its texts and pictures, checked against
// what it ships. Everything is read as the program's bundle holds it: the
// content folder it links (the text table parsed by the game's own reader,
// the layouts, the pictures) and the database the build made. The keys the
// code names come from the game's sources: the calls that take a text key,
// their arguments read at the top level as the compiler sees them.

#include "IO/FileManager.h"
#include "IO/XMLDocument.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Data/GameSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Named rather than anonymous: test sources compile ten to a unit.
namespace ShippedContentCheck {

using Quendal::Language;
using Quendal::TextManager;

namespace fs = std::filesystem;

// A virtual path ("/Tovik/...") in the content folder the bundle links to.
std::string inBundle(const std::string& virtualPath) { return std::string(TOVIK_SOURCE_DIR) + "/content" + virtualPath; }

// Where a name was found, for a failure message.
struct Named {
    std::string name;
    std::string where;
};

std::string listOf(const std::vector<Named>& items) {
    std::string text = std::to_string(items.size()) + ":";
    for (const Named& item : items) text += "\n  " + item.name + "  (" + item.where + ")";
    return text;
}

// ---------------------------------------------------------------------------
// The layouts: every widget and prototype of every layout file under Data/.

struct LayoutWidget {
    std::string file;  // relative to Data/, "Notifications/..." included
    std::string texturePath;
    std::string id;
    std::map<std::string, std::string> attributes;
};

void collectWidgets(xmlNodePtr node, const std::string& file, const std::string& texturePath,
                    std::vector<LayoutWidget>& out) {
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        LayoutWidget widget{file, texturePath, "?", {}};
        for (Quendal::XMLDocument::AttributeIterator a(child); a.isValid(); ++a)
            widget.attributes[a.getName()] = a.getValue().asString();
        // A prototype goes by its name.
        for (const char* key : {"name", "id"}) {
            if (widget.attributes.count(key)) widget.id = widget.attributes[key];
        }
        out.push_back(widget);
        collectWidgets(child, file, texturePath, out);
    }
}

std::vector<LayoutWidget> shippedLayouts(int& files) {
    std::vector<LayoutWidget> widgets;
    files = 0;
    const fs::path data = inBundle("/Tovik/Data");
    for (auto it = fs::recursive_directory_iterator(data, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().extension() != ".xml") continue;
        const std::string xml = TestSupport::readText(it->path().string());
        if (xml.find("<Widgets") == std::string::npos) continue;
        Quendal::XMLDocument document(xml.data(), xml.size(), "Widgets");
        EXPECT_NE(document.mRootNode, nullptr) << it->path();
        if (document.mRootNode == nullptr) continue;
        std::string texturePath;
        for (Quendal::XMLDocument::AttributeIterator a(document.mRootNode); a.isValid(); ++a) {
            if (a.getName() == "texturePath") texturePath = a.getValue().asString();
        }
        ++files;
        collectWidgets(document.mRootNode, fs::relative(it->path(), data).string(), texturePath, widgets);
    }
    return widgets;
}

// ---------------------------------------------------------------------------
// The shipped database, read-only.

class ShippedDatabase {
public:
    ShippedDatabase() {
        const std::string path = TOVIK_BUILT_DATABASE;
        if (sqlite3_open_v2(path.c_str(), &mDatabase, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(mDatabase);
            mDatabase = nullptr;
        }
    }
    ~ShippedDatabase() { sqlite3_close(mDatabase); }
    bool isOpen() const { return mDatabase != nullptr; }

    // Each row's columns as texts; a statement that does not prepare fails the test.
    std::vector<std::vector<std::string>> rows(const std::string& sql) const {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(mDatabase, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            }
            out.push_back(row);
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    sqlite3* mDatabase = nullptr;
};

// ---------------------------------------------------------------------------
// The keys the code names.

// A call that takes a text key, and where it is made. The test asks each to
// find a key, so a renamed call shows up here rather than as a silent gap.
struct KeyCall {
    const char* callee;  // the text before "(", a whole word
    const char* file;    // a source path relative to the tree, or "" for every source
    const char* why;
};

const KeyCall kKeyCalls[] = {
    {.callee = "TextManager::getString", .file = "", .why = "the lookup itself"},
    {.callee = "pushErrorDialogue", .file = "", .why = "its argument is the dialogue body's key"},
    {.callee = "text", .file = "src/Screens/Screen_Dialogue.cpp", .why = "the dialogue's button captions"},
    {.callee = "button", .file = "src/Screens/Screen_Hub.cpp", .why = "a hub page button's caption"},
};

const char* const kSourceFolders[] = {"src", "platforms", "services", "Quendal/src"};

// The text of a call's arguments at the top level: nested calls, subscripts
// and string contents kept out, so a literal given to an inner call (a
// property name) is not taken for a key. Literals come back in literals, each
// with whether it is glued to a "+" (a key's prefix or suffix, built from a
// row the database rules check).
struct Arguments {
    std::vector<std::pair<std::string, bool>> literals;
    std::vector<std::string> identifiers;
};

Arguments topLevelArguments(const std::string& source, size_t open) {
    Arguments out;
    int depth = 0;
    bool lastWasPlus = false;
    for (size_t i = open; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '"') {
            size_t end = i + 1;
            while (end < source.size() && source[end] != '"') end += source[end] == '\\' ? 2 : 1;
            if (depth == 1) {
                size_t next = end + 1;
                while (next < source.size() && std::isspace(static_cast<unsigned char>(source[next]))) ++next;
                const bool glued = lastWasPlus || (next < source.size() && source[next] == '+');
                out.literals.emplace_back(source.substr(i + 1, end - i - 1), glued);
            }
            i = end;
            lastWasPlus = false;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) break;
        }
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        lastWasPlus = c == '+';
        if (depth == 1 && c == 'k' && i + 1 < source.size() && std::isupper(static_cast<unsigned char>(source[i + 1])) &&
            !std::isalnum(static_cast<unsigned char>(source[i - 1])) && source[i - 1] != '_') {
            size_t end = i;
            while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_'))
                ++end;
            out.identifiers.push_back(source.substr(i, end - i));
            i = end - 1;
        }
    }
    return out;
}

// The literals of a file's constant named name: "kName = \"...\"" or an array
// "kName[...] = {...}".
std::vector<std::string> constantLiterals(const std::string& source, const std::string& name) {
    std::vector<std::string> out;
    for (size_t at = source.find(name); at != std::string::npos; at = source.find(name, at + 1)) {
        size_t i = at + name.size();
        if (i < source.size() && source[i] == '[') i = source.find(']', i) + 1;
        while (i < source.size() && source[i] == ' ') ++i;
        if (i >= source.size() || source[i] != '=') continue;
        const size_t end = source.find(';', i);
        for (size_t q = source.find('"', i); q < end; q = source.find('"', q + 1)) {
            const size_t close = source.find('"', q + 1);
            out.push_back(source.substr(q + 1, close - q - 1));
            q = close;
        }
        break;
    }
    return out;
}

// A callee's name is a whole word: "Quendal::TextManager::getString" is a
// call of TextManager::getString, "mText(" is not one of text.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Every key literal of every key-taking call in the sources, by call.
std::map<std::string, std::vector<Named>> keysTheCodeNames() {
    std::map<std::string, std::vector<Named>> found;
    const std::string root = TOVIK_SOURCE_DIR;
    for (const char* folder : kSourceFolders) {
        for (const auto& entry : fs::recursive_directory_iterator(root + "/" + folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h" && ext != ".mm") continue;
            const std::string relative = fs::relative(entry.path(), root).string();
            const std::string source = TestSupport::readText(entry.path().string());
            for (const KeyCall& call : kKeyCalls) {
                if (call.file[0] != '\0' && relative != call.file) continue;
                const std::string callee = call.callee;
                for (size_t at = source.find(callee + "("); at != std::string::npos;
                     at = source.find(callee + "(", at + 1)) {
                    if (at > 0 && isWordChar(source[at - 1])) continue;
                    const Arguments arguments = topLevelArguments(source, at + callee.size());
                    std::vector<std::string> keys;
                    for (const auto& [literal, glued] : arguments.literals) {
                        if (!glued) keys.push_back(literal);
                    }
                    for (const std::string& name : arguments.identifiers) {
                        for (const std::string& literal : constantLiterals(source, name)) keys.push_back(literal);
                    }
                    const size_t line = size_t(std::count(source.begin(), source.begin() + long(at), '\n')) + 1;
                    for (const std::string& key : keys) {
                        if (!key.empty()) found[callee].push_back({key, relative + ":" + std::to_string(line)});
                    }
                }
            }
        }
    }
    return found;
}

// ---------------------------------------------------------------------------
// The keys a database row names, by the rules the screens build them with.

struct RowKeys {
    const char* sql;  // one column: the key
    const char* shownBy;
};

const RowKeys kRowKeys[] = {
    {.sql = "SELECT Name FROM LevelInfo", .shownBy = "the level's banner and lists"},
    {.sql = "SELECT TitleText FROM LevelPackInfo", .shownBy = "world select's pack title"},
    {.sql = "SELECT SubtitleText FROM LevelPackInfo", .shownBy = "world select's pack subtitle"},
    {.sql = "SELECT LockedText FROM LevelPackInfo", .shownBy = "a locked pack"},
    {.sql = "SELECT PackName || '_TITLE' FROM LevelPackInfo", .shownBy = "level select's title"},
    {.sql = "SELECT 'NAME_' || BaseName FROM CollectibleInfo", .shownBy = "the gallery's card title"},
    {.sql = "SELECT 'PERSONALITY_' || BaseName FROM CollectibleInfo WHERE Type = 0", .shownBy = "a card of tab 0"},
    {.sql = "SELECT 'PURPOSE_' || BaseName FROM CollectibleInfo WHERE Type = 1", .shownBy = "a card of tab 1"},
    {.sql = "SELECT 'NAME_' || BaseName FROM AgentsCollectibleInfo", .shownBy = "the agents gallery's card title"},
    {.sql = "SELECT 'PERSONALITY_' || BaseName FROM AgentsCollectibleInfo WHERE Type = 0", .shownBy = "tab 0"},
    {.sql = "SELECT 'PURPOSE_' || BaseName FROM AgentsCollectibleInfo WHERE Type = 1", .shownBy = "tab 1"},
    {.sql = "SELECT 'NAME_' || Basename FROM EvilObjectInfo", .shownBy = "the minions' card title"},
    {.sql = "SELECT 'PERSONALITY_' || Basename FROM EvilObjectInfo", .shownBy = "the minions' card"},
    {.sql = "SELECT GroupName FROM EvilObjectInfo", .shownBy = "the minions' line title"},
    {.sql = "SELECT TextLine1 FROM HubInfo", .shownBy = "a hub page"},
    {.sql = "SELECT TextLine2 FROM HubInfo", .shownBy = "a hub page"},
    {.sql = "SELECT TextButton FROM HubInfo", .shownBy = "a hub page's button"},
    {.sql = "SELECT StarCharacter FROM HubInfo", .shownBy = "a hub page's star counter, before its count"},
    {.sql = "SELECT ItemCharacter FROM HubInfo", .shownBy = "a hub page's finds counter, before its count"},
    {.sql = "SELECT AlertText FROM HubInfo", .shownBy = "a hub page's alert"},
    {.sql = "SELECT Desc FROM ZorbChallengeInfo", .shownBy = "the challenges list"},
    {.sql = "SELECT Desc FROM AgentsChallengeInfo", .shownBy = "the challenges list"},
    {.sql = "SELECT ID FROM Achievements", .shownBy = "the awards list and notice"},
    {.sql = "SELECT PreEarnedDescription FROM Achievements", .shownBy = "the awards list"},
    {.sql = "SELECT EarnedDescription FROM Achievements", .shownBy = "the awards list"},
};

// ---------------------------------------------------------------------------

class ShippedContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        TextManager::clearTables();
        // The table as the game reads it: its bytes handed to the reader's
        // own callback, every column kept.
        const std::string table = TestSupport::readText(inBundle("/Tovik/Script/ZQ.txt"));
        ASSERT_FALSE(table.empty());
        char* buffer = new char[table.size()];
        std::memcpy(buffer, table.data(), table.size());
        Quendal::FileManager::ReadFileCallbackParameters read("/Tovik/Script/ZQ.txt", buffer, table.size(),
                                                              inBundle("/Tovik/Script/ZQ.txt"), "test", nullptr);
        TextManager::mLanguagesToLoad.clear();
        TextManager::loadedScriptFile(&read);
        ASSERT_GT(TextManager::mDictionary[Quendal::ENGLISH_NTSC].size(), 400u);
    }
    void TearDown() override {
        TextManager::clearTables();
        TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }
    int mSavedSeverity = 0;

    // The names among keys that some offered language lacks or leaves empty,
    // each with the languages that lack it.
    static std::vector<Named> withoutText(const std::vector<Named>& keys) {
        std::vector<Named> missing;
        for (const Named& key : keys) {
            std::string languages;
            for (int i = 0; i < Tovik::GameSettings::mLanguageCount; ++i) {
                const Language language = Tovik::GameSettings::mLanguageList[i];
                const auto& texts = TextManager::mDictionary[language];
                const auto found = texts.find(key.name);
                if (found == texts.end() || found->second.empty())
                    languages += " " + TextManager::getISOCodeForLanguage(language);
            }
            if (!languages.empty()) missing.push_back({key.name, key.where + "; lacks" + languages});
        }
        return missing;
    }
};

TEST_F(ShippedContentTest, EveryKeyTheCodeNamesHasATextInEveryLanguage) {
    ASSERT_EQ(Tovik::GameSettings::mLanguageCount, 15);
    const std::map<std::string, std::vector<Named>> found = keysTheCodeNames();
    std::vector<Named> keys;
    for (const KeyCall& call : kKeyCalls) {
        const auto it = found.find(call.callee);
        EXPECT_TRUE(it != found.end() && !it->second.empty())
            << call.callee << " (" << call.why << ") names no key any more: the list of calls is out of date";
        if (it != found.end()) keys.insert(keys.end(), it->second.begin(), it->second.end());
    }
    EXPECT_GT(keys.size(), 80u);
    const std::vector<Named> missing = withoutText(keys);
    EXPECT_TRUE(missing.empty()) << "keys the code names without a text, " << listOf(missing);
}

TEST_F(ShippedContentTest, EveryTextIdOfALayoutHasATextInEveryLanguage) {
    int files = 0;
    std::vector<Named> keys;
    for (const LayoutWidget& widget : shippedLayouts(files)) {
        const auto text = widget.attributes.find("text");
        if (text != widget.attributes.end() && !text->second.empty())
            keys.push_back({text->second, widget.file + " widget " + widget.id});
    }
    EXPECT_GT(files, 50);
    EXPECT_GT(keys.size(), 40u);
    const std::vector<Named> missing = withoutText(keys);
    EXPECT_TRUE(missing.empty()) << "layout text ids without a text, " << listOf(missing);
}

TEST_F(ShippedContentTest, EveryTextKeyADatabaseRowNamesHasATextInEveryLanguage) {
    ShippedDatabase database;
    ASSERT_TRUE(database.isOpen());
    std::vector<Named> keys;
    for (const RowKeys& rule : kRowKeys) {
        const auto rows = database.rows(rule.sql);
        EXPECT_FALSE(rows.empty()) << rule.sql << ": no rows";
        for (const auto& row : rows) {
            if (!row[0].empty()) keys.push_back({row[0], std::string(rule.sql) + ", " + rule.shownBy});
        }
    }
    const std::vector<Named> missing = withoutText(keys);
    EXPECT_TRUE(missing.empty()) << "database keys without a text, " << listOf(missing);
}

// Captions a player reads come from the text table ("text"), so they follow
// the language; a fixed caption ("textNT") is kept only where it reads the
// same in every language or where no player can see it.
TEST_F(ShippedContentTest, EveryCaptionAPlayerReadsIsATextIdOfTheTable) {
    // Marks and names, the same in every language: the close cross, the pause
    // and retry marks, the social links' initials, the high-resolution
    // offer's "HD", the game's name and the version's format.
    const std::set<std::string> kSameInEveryLanguage = {"X", "x", "II", "R", "f", "t", "HD", "Tovik", "v%s"};
    // Developer screens and buttons, reached or shown only with --dev (or never).
    const std::set<std::string> kDeveloperLayouts = {
        "SN_AchievementTest.xml",  "SN_AnimationTest.xml",        "SN_DebugMenu.xml",
        "SN_DebugMenu_Version.xml", "SN_Editor.xml",               "SN_EditorLevelSelect.xml",
        "SN_EditorObjectEditor.xml", "SN_EditorObjectSelect.xml",  "SN_LayoutDemo.xml",
        "SN_LayoutDemoBase.xml",    "SN_AllKinds.xml",
    };
    const std::set<std::pair<std::string, std::string>> kDeveloperWidgets = {
        {"SN_MainMenu.xml", "220"},     {"SN_MainMenu.xml", "221"},         {"SN_Hub.xml", "70"},
        {"SN_WorldSelect.xml", "220"},  {"SN_WorldSelect_Agents.xml", "220"}, {"SN_WorldSelect_Zorb.xml", "220"},
        {"SN_SettingsProfile.xml", "1000"},
    };
    int files = 0;
    std::vector<Named> fixed;
    for (const LayoutWidget& widget : shippedLayouts(files)) {
        const auto caption = widget.attributes.find("textNT");
        if (caption == widget.attributes.end()) continue;
        const std::string& text = caption->second;
        const bool hasLetters =
            std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
        if (!hasLetters || kSameInEveryLanguage.count(text)) continue;
        if (kDeveloperLayouts.count(widget.file) || kDeveloperWidgets.count({widget.file, widget.id})) continue;
        fixed.push_back({"\"" + text + "\"", widget.file + " widget " + widget.id});
    }
    EXPECT_GT(files, 50);
    EXPECT_TRUE(fixed.empty()) << "fixed captions a player reads, in one language only, " << listOf(fixed);
}

// Pictures are looked up where the texture manager looks: a layout's name
// under its texture path (or as given when absolute), a row's under the
// textures folder.
TEST(ShippedPicturesTest, EveryPictureALayoutOrADatabaseRowNamesExists) {
    auto isPicture = [](const std::string& name) {
        for (const char* ending : {".png", ".webp", ".jpg"}) {
            const size_t n = std::strlen(ending);
            if (name.size() > n && name.compare(name.size() - n, n, ending) == 0) return true;
        }
        return false;
    };
    std::vector<Named> missing;
    int files = 0;
    int named = 0;
    for (const LayoutWidget& widget : shippedLayouts(files)) {
        for (const auto& [attribute, value] : widget.attributes) {
            if (!isPicture(value)) continue;
            ++named;
            const std::string path = value[0] == '/' ? value : widget.texturePath + value;
            if (!fs::exists(inBundle(path))) missing.push_back({path, widget.file + " widget " + widget.id + " " + attribute});
        }
    }
    EXPECT_GT(named, 300);

    ShippedDatabase database;
    ASSERT_TRUE(database.isOpen());
    // The hub's title is its name with the language's code and ".webp"; the
    // English one is what every language falls back to.
    const char* const kRowPictures[] = {
        "SELECT IconTexture FROM CollectibleInfo",   "SELECT FullTexture FROM CollectibleInfo",
        "SELECT IconTexture FROM AgentsCollectibleInfo", "SELECT FullTexture FROM AgentsCollectibleInfo",
        "SELECT MainTexture FROM LevelPackInfo",     "SELECT FrameTexture FROM LevelPackInfo",
        "SELECT LockedTexture FROM LevelPackInfo",   "SELECT MainTexture FROM HubInfo",
        "SELECT FrameTexture FROM HubInfo",          "SELECT TitleTexture || '_en.webp' FROM HubInfo",
        "SELECT Image FROM Achievements",
    };
    for (const char* sql : kRowPictures) {
        const auto rows = database.rows(sql);
        EXPECT_FALSE(rows.empty()) << sql;
        for (const auto& row : rows) {
            if (row[0].empty()) continue;
            const std::string path = "/Tovik/Textures/" + row[0];
            if (!fs::exists(inBundle(path))) missing.push_back({path, sql});
        }
    }
    EXPECT_TRUE(missing.empty()) << "pictures named but not shipped, " << listOf(missing);
}

}  // namespace ShippedContentCheck
