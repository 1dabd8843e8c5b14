// The language picker: the two button slabs (chosen in blue, the others in
// grey) and one picture per language with the language's own name, written in
// Latin capitals (a transliteration where the language has another script)
// with a small 5 x 7 pixel alphabet of our own, so no font file is needed.

#include "UiTextures.h"

#include <cstring>

namespace UiTextures {

namespace {

// Rows top down, bit 4 the leftmost column.
struct Glyph {
    char letter;
    unsigned char rows[7];
};

const Glyph kAlphabet[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
};

const Glyph* glyphOf(char letter) {
    for (const Glyph& glyph : kAlphabet) {
        if (glyph.letter == letter) return &glyph;
    }
    return nullptr;  // a blank
}

// The word centred on a 128 x 32 transparent picture, each font pixel 2 x 2,
// with a one-pixel dark shadow so it reads on either button.
Image nameOf(const char* word, Rgba ink) {
    Image image(128, 32);
    const int scale = 2, advance = 6 * scale;
    const int length = int(std::strlen(word));
    const int left = (image.width - (length * advance - scale)) / 2;
    const int top = (image.height - 7 * scale) / 2;
    const Rgba shadow{20, 20, 40, 200};
    for (int pass = 0; pass < 2; ++pass) {
        const int shift = pass == 0 ? 1 : 0;
        const Rgba colour = pass == 0 ? shadow : ink;
        for (int i = 0; i < length; ++i) {
            const Glyph* glyph = glyphOf(word[i]);
            if (glyph == nullptr) continue;
            for (int row = 0; row < 7; ++row) {
                for (int column = 0; column < 5; ++column) {
                    if ((glyph->rows[row] & (0x10 >> column)) == 0) continue;
                    for (int dy = 0; dy < scale; ++dy) {
                        for (int dx = 0; dx < scale; ++dx) {
                            const int x = left + i * advance + column * scale + dx + shift;
                            const int y = top + row * scale + dy + shift;
                            if (x < image.width && y < image.height) image.set(x, y, colour);
                        }
                    }
                }
            }
        }
    }
    return image;
}

const Rgba kInk{255, 255, 255, 255};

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

Image paintLanguageEnglish() { return nameOf("ENGLISH", kInk); }
Image paintLanguageFrench() { return nameOf("FRANCAIS", kInk); }
Image paintLanguageItalian() { return nameOf("ITALIANO", kInk); }
Image paintLanguageGerman() { return nameOf("DEUTSCH", kInk); }
Image paintLanguageSpanish() { return nameOf("ESPANOL", kInk); }
Image paintLanguageCastilian() { return nameOf("CASTELLANO", kInk); }
Image paintLanguageJapanese() { return nameOf("NIHONGO", kInk); }
Image paintLanguageKorean() { return nameOf("HANGUGEO", kInk); }
Image paintLanguageChineseSimple() { return nameOf("JIANTI", kInk); }
Image paintLanguageChineseTraditional() { return nameOf("FANTI", kInk); }
Image paintLanguageRussian() { return nameOf("RUSSKIY", kInk); }
Image paintLanguageDutch() { return nameOf("NEDERLANDS", kInk); }
Image paintLanguageCzech() { return nameOf("CESTINA", kInk); }
Image paintLanguagePolish() { return nameOf("POLSKI", kInk); }
Image paintLanguagePortuguese() { return nameOf("PORTUGUES", kInk); }
// The picture of a language the picker does not know: English, in amber.
Image paintLanguageFallback() { return nameOf("ENGLISH", Rgba{255, 200, 80, 255}); }

}  // namespace UiTextures
