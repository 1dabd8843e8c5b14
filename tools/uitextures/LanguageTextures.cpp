// The language picker: the two button slabs (chosen in blue, the others in
// grey) and one picture per language with the language's own name in its own
// script, drawn with FreeType (TextCoverage.h).

#include "TextCoverage.h"
#include "UiTextures.h"

#include <string>
#include <vector>

namespace UiTextures {

namespace {

// The name centred on a 128 x 32 transparent picture, with a one-pixel dark
// shadow so it reads on either button.
Image nameOf(const std::string& word, const char* fontPath, Rgba ink) {
    Image image(128, 32);
    const std::vector<uint8_t> cover =
        coverLines({word}, fontPath, TextBox{.width = image.width, .height = image.height, .maxSize = 20,
                                            .sideMargin = 8, .endMargin = 0})
            .cells;
    const Rgba shadow{20, 20, 40, 200};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float fill = float(cover[size_t(y) * size_t(image.width) + size_t(x)]) / 255.0f;
            const float shade =
                x > 0 && y > 0 ? float(cover[size_t(y - 1) * size_t(image.width) + size_t(x - 1)]) / 255.0f : 0.0f;
            const float shadeAlpha = shade * shadow.a / 255.0f;
            const float alpha = fill + shadeAlpha * (1.0f - fill);
            if (alpha <= 0.0f) continue;
            const float under = shadeAlpha * (1.0f - fill) / alpha;
            const float over = fill / alpha;
            image.set(x, y, Rgba{ink.r * over + shadow.r * under, ink.g * over + shadow.g * under,
                                 ink.b * over + shadow.b * under, alpha * 255.0f});
        }
    }
    return image;
}

const Rgba kLanguageInk{255, 255, 255, 255};

}  // namespace

Image paintLanguageButton() {
    Image image(128, 40);
    paintSlab(image, Slab{.top = {190, 195, 205, 255}, .bottom = {120, 125, 140, 255}, .border = {50, 55, 70, 255},
                          .radius = 10, .borderWidth = 3});
    return image;
}

Image paintLanguageButtonChosen() {
    Image image(128, 40);
    paintSlab(image, Slab{.top = {90, 160, 255, 255}, .bottom = {30, 80, 200, 255}, .border = {10, 30, 90, 255},
                          .radius = 10, .borderWidth = 3});
    return image;
}

Image paintLanguageEnglish() { return nameOf("English", kLatinFont, kLanguageInk); }
Image paintLanguageFrench() { return nameOf("Français", kLatinFont, kLanguageInk); }
Image paintLanguageItalian() { return nameOf("Italiano", kLatinFont, kLanguageInk); }
Image paintLanguageGerman() { return nameOf("Deutsch", kLatinFont, kLanguageInk); }
Image paintLanguageSpanish() { return nameOf("Español", kLatinFont, kLanguageInk); }
Image paintLanguageCastilian() { return nameOf("Castellano", kLatinFont, kLanguageInk); }
Image paintLanguageJapanese() { return nameOf("日本語", kCjkFont, kLanguageInk); }
Image paintLanguageKorean() { return nameOf("한국어", kCjkFont, kLanguageInk); }
Image paintLanguageChineseSimple() { return nameOf("简体中文", kCjkFont, kLanguageInk); }
Image paintLanguageChineseTraditional() { return nameOf("繁體中文", kCjkFont, kLanguageInk); }
Image paintLanguageRussian() { return nameOf("Русский", kLatinFont, kLanguageInk); }
Image paintLanguageDutch() { return nameOf("Nederlands", kLatinFont, kLanguageInk); }
Image paintLanguageCzech() { return nameOf("Čeština", kLatinFont, kLanguageInk); }
Image paintLanguagePolish() { return nameOf("Polski", kLatinFont, kLanguageInk); }
Image paintLanguagePortuguese() { return nameOf("Português", kLatinFont, kLanguageInk); }
// The picture of a language the picker does not know: English, in amber.
Image paintLanguageFallback() { return nameOf("English", kLatinFont, Rgba{255, 200, 80, 255}); }

}  // namespace UiTextures
