// The text and subtitle tables as the game reads them, and the fonts the
// build bakes from them: every language the languages page offers has a text
// for every key, and every character of its texts is in both fonts of its face.

#include "Data/GameSettings.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Text/TextManager.h"
#include "Utilities/StringHelper.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using Quendal::BitmapFont;
using Quendal::FontManager;
using Quendal::Language;
using Quendal::TextManager;
using Tovik::GameSettings;

namespace {

// Drawn beside the tables' texts: the airplane the settings page puts before
// the language button's caption, and "?", which stands for a missing glyph.
const unsigned kDrawnBesideTheTexts[] = {0x2708, '?'};

// Both tests work on static tables in TextManager, so the fixture fills them anew from the shipped
// content before each test and empties them afterwards. A GL context comes from the base class, as
// the second test loads real fonts.
class ShippedTextsTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        TestSupport::addShippedContent(1);
        // Cleared before loading, so that a text left by an earlier test cannot stand in for one
        // the shipped files lack.
        TextManager::clearTables();
        TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {});
        TextManager::loadSubtitlesFromTSV("/Tovik/Script/VO.txt", {});
    }
    // The tables, the fonts and the current language outlive the fixture, and the font test leaves
    // the last offered language's set behind. Without this, later tests would run in that
    // language.
    void TearDown() override {
        TextManager::clearTables();
        FontManager::getInstancePtr()->removeAllFonts();
        TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    }

    static std::vector<Language> offered() {
        const Language* list = GameSettings::mLanguageList;
        return std::vector<Language>(list, list + GameSettings::mLanguageCount);
    }

    // Keys with a text in any language.
    template <typename Table>
    static std::set<std::string> allKeys(const Table& tables) {
        std::set<std::string> keys;
        // The union over the languages is what shows a gap: a key found in just one of them is
        // still demanded of the others. Only the keys are used, so the same code serves texts and
        // subtitles, whose values differ in type.
        for (const auto& [language, table] : tables) {
            for (const auto& entry : table) keys.insert(entry.first);
        }
        return keys;
    }

    // Adds to the set it is given, so calls for many texts gather into one. A failed check leaves
    // this function alone, not the test that called it.
    static void addCodePoints(const std::string& text, std::set<unsigned>& codes) {
        unsigned char bytes[4];
        for (size_t i = 0; i < text.size();) {
            const int count = Quendal::UTF8Helper::getNumCodeBytes(static_cast<unsigned char>(text[i]));
            // Checked before the copy: a two-byte lead as the last byte would read past the text,
            // and a count of zero would keep the loop from moving on.
            ASSERT_TRUE(count > 0 && i + size_t(count) <= text.size()) << "not UTF-8: " << text;
            for (int b = 0; b < count; ++b) bytes[b] = static_cast<unsigned char>(text[i + size_t(b)]);
            const unsigned code = unsigned(Quendal::UTF8Helper::decimalForUTF8Bytes(bytes, count));
            // Line breaks, with the Unicode line separator among them, need no glyph.
            if (code != '\n' && code != '\r' && code != 0x2028) codes.insert(code);
            i += size_t(count);
        }
    }

    // The first few of a list, for a failure message.
    static std::string some(const std::vector<std::string>& items) {
        // The count is that of the whole list although at most twelve items follow: twenty missing
        // keys give "20:" and twelve names.
        std::string text = std::to_string(items.size()) + ":";
        for (size_t i = 0; i < items.size() && i < 12; ++i) text += " " + items[i];
        return text;
    }
};

TEST_F(ShippedTextsTest, EveryKeyHasATextInEveryOfferedLanguage) {
    ASSERT_EQ(offered().size(), 15u);
    const std::set<std::string> keys = allKeys(TextManager::mDictionary);
    const std::set<std::string> lines = allKeys(TextManager::mSubtitles);
    // A file that failed to load would give no keys, and with no keys nothing could be missing.
    ASSERT_GT(keys.size(), 400u) << "ZQ.txt was not read";
    ASSERT_GT(lines.size(), 40u) << "VO.txt was not read";
    for (Language language : offered()) {
        SCOPED_TRACE(TextManager::languageToString(language));
        std::vector<std::string> missing;
        // Indexing gives a language without a table an empty one, so each of its keys is reported
        // missing.
        const auto& texts = TextManager::mDictionary[language];
        for (const std::string& key : keys) {
            const auto found = texts.find(key);
            if (found == texts.end() || found->second.empty()) missing.push_back(key);
        }
        EXPECT_TRUE(missing.empty()) << "ZQ.txt keys without a text, " << some(missing);
        missing.clear();
        const auto& subtitles = TextManager::mSubtitles[language];
        for (const std::string& key : lines) {
            const auto found = subtitles.find(key);
            if (found == subtitles.end() || found->second.text.empty()) missing.push_back(key);
        }
        EXPECT_TRUE(missing.empty()) << "VO.txt lines without a subtitle, " << some(missing);
    }
}

TEST_F(ShippedTextsTest, EveryCharacterOfALanguagesTextsIsInBothFontsOfItsFace) {
    for (Language language : offered()) {
        SCOPED_TRACE(TextManager::languageToString(language));
        // Set before the reload, so that the fonts fetched below belong to this language. The
        // pointers are fetched anew on each pass because the reload replaces the fonts.
        TextManager::mCurrentLanguage = language;
        GameSettings::reloadGameFonts();
        const BitmapFont* normal = FontManager::getInstancePtr()->getFont("normal");
        const BitmapFont* outlined = FontManager::getInstancePtr()->getFont("outlined");
        ASSERT_NE(normal, nullptr);
        ASSERT_NE(outlined, nullptr);
        std::set<unsigned> codes(std::begin(kDrawnBesideTheTexts), std::end(kDrawnBesideTheTexts));
        for (const auto& entry : TextManager::mDictionary[language]) addCodePoints(entry.second, codes);
        for (const auto& entry : TextManager::mSubtitles[language]) {
            addCodePoints(entry.second.text, codes);
            addCodePoints(entry.second.speaker, codes);
        }
        ASSERT_GT(codes.size(), 30u) << "no texts";
        std::vector<std::string> missing;
        for (unsigned code : codes) {
            // A character lacking in either font counts as missing, once, since the codes are a
            // set.
            if (normal->hasGlyph(code) && outlined->hasGlyph(code)) continue;
            char name[16];
            std::snprintf(name, sizeof(name), "U+%04X", code);
            missing.push_back(name);
        }
        EXPECT_TRUE(missing.empty()) << normal->getFace() << " lacks " << some(missing);
    }
}

}  // namespace
