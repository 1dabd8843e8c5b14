#pragma once

// Checks that draw one screen in each offered language: the game's fonts are
// baked again for each language (each has its own faces), and the language
// and fonts the test found are put back however the check ends.

#include "Data/GameSettings.h"
#include "Graphics/Fonts/FontManager.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace TestSupport {

// Sizes that measure(language) reads off a screen drawn in that language
// (a counter's digit height, a caption's line height, ...), each within
// tolerance of English's: one size for one kind of text in every language.
// measure returns no sizes when the screen could not be drawn.
inline void expectEnglishSizesInEveryLanguage(const std::function<std::vector<float>(Quendal::Language)>& measure,
                                              const char* what, float tolerance = 0.15f) {
    struct Restore {
        Quendal::Language language = Quendal::TextManager::mCurrentLanguage;
        ~Restore() {
            Quendal::FontManager::getInstancePtr()->removeAllFonts();
            Quendal::TextManager::mCurrentLanguage = language;
        }
    } restore;
    auto sizesIn = [&measure](Quendal::Language language) {
        Quendal::TextManager::mCurrentLanguage = language;
        Quendal::FontManager::getInstancePtr()->removeAllFonts();
        Tovik::GameSettings::reloadGameFonts();
        return measure(language);
    };
    const std::vector<float> english = sizesIn(Quendal::ENGLISH_NTSC);
    ASSERT_FALSE(english.empty()) << "nothing measured in English";
    for (int i = 0; i < Tovik::GameSettings::mLanguageCount; ++i) {
        const Quendal::Language language = Tovik::GameSettings::mLanguageList[i];
        SCOPED_TRACE(Quendal::TextManager::languageToString(language));
        const std::vector<float> sizes = sizesIn(language);
        ASSERT_EQ(sizes.size(), english.size());
        for (size_t k = 0; k < sizes.size(); ++k) EXPECT_NEAR(sizes[k] / english[k], 1.0f, tolerance) << what << " " << k;
    }
}

}  // namespace TestSupport
