/*
 * Paints plates that carry a name and lists the files they are saved as. A table row pairs a file
 * name and text key with a painter, and each painter passes its colours to one of three layouts:
 * the title, the hub plate or the pop-up. A layout paints the slab first, then the letters over
 * it, and records a glyph box per character. The title's letters come from a small built-in cell
 * alphabet, the others from font coverage fitted to a box. The name check then compares those
 * boxes with the name's characters.
 */
#include "NameLogos.h"

#include "Text/TextManager.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

// ---- the title: chunky letters of our own, each a 5 x 7 grid of cells ----

struct ChunkyLetter {
    char letter;
    // Seven strings of five characters each: the title painter reads columns 0 to 4 of every row
    // without checking the length.
    const char* rows[7];
};

// Only these letters can be drawn in a title, and case counts: a 't' finds nothing although 'T' is
// here. Lower-case letters leave their top rows empty so that all stand on the same base line.
const ChunkyLetter kChunkyLetters[] = {
    {'T', {"#####", "#####", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
};

const ChunkyLetter* chunkyLetter(unsigned code) {
    for (const ChunkyLetter& letter : kChunkyLetters) {
        // The step through unsigned char keeps a signed char from turning into a huge unsigned
        // value.
        if (unsigned(static_cast<unsigned char>(letter.letter)) == code) return &letter;
    }
    return nullptr;
}

// Opaque cells on an opaque plate: every pixel the box touches takes the colour.
int fillCell(Image& image, float x0, float y0, float x1, float y1, const Rgba& c) {
    int inked = 0;
    // The near edge is rounded down and the far edge up, then both are clipped to the picture. A
    // cell from 10.5 to 14.5 therefore fills pixels 10 to 14, five instead of four.
    for (int y = std::max(0, int(y0)); y < std::min(image.height, int(std::ceil(y1))); ++y) {
        for (int x = std::max(0, int(x0)); x < std::min(image.width, int(std::ceil(x1))); ++x) {
            image.set(x, y, c);
            ++inked;
        }
    }
    return inked;
}

// The title lettering on a rounded plate, each letter with a shadow below and
// right so it reads on the plate's light top and dark bottom.
NamedLogo titleLogo(const std::string& name, const Rgba& plate, const Rgba& letters) {
    NamedLogo logo;
    logo.image = Image(128, 64);
    Image& image = logo.image;
    paintSlab(image, Slab{.top = mix(plate, Rgba{255, 255, 255, 255}, 0.25f), .bottom = plate,
                          .border = mix(plate, Rgba{0, 0, 0, 255}, 0.5f), .radius = 16, .borderWidth = 3});
    const std::vector<unsigned> codes = codePoints(name);
    const float cell = 4.0f, gap = 3.0f;
    const float count = float(codes.size());
    const float width = count * (5.0f * cell) + (count - 1.0f) * gap;
    // Five letters take 5 * 20 + 4 * 3 = 112 pixels, so they start at column 8; the 28 rows of a
    // letter start at row 18. The cell size is fixed, so a sixth letter would need 135 of the 128
    // columns.
    const float left = (128.0f - width) / 2.0f, top = (64.0f - 7.0f * cell) / 2.0f;
    logo.letterPixels = int(7.0f * cell);
    const Rgba shadow = mix(plate, Rgba{0, 0, 0, 255}, 0.55f);
    // The whole shadow pass runs first, so the letters overwrite it wherever the two overlap.
    for (const Rgba* colour : {&shadow, &letters}) {
        const float offset = colour == &shadow ? 1.5f : 0.0f;
        for (size_t g = 0; g < codes.size(); ++g) {
            const float x0 = left + float(g) * (5.0f * cell + gap) + offset;
            const ChunkyLetter* letter = chunkyLetter(codes[g]);
            // A character without a letter still gets its box, with found false and no ink, which
            // is how the name check learns of it.
            GlyphBox box{.code = codes[g], .found = letter != nullptr, .left = int(x0), .top = int(top + offset),
                         .right = int(std::ceil(x0 + 5.0f * cell)), .bottom = int(std::ceil(top + offset + 7.0f * cell)),
                         .inked = 0};
            for (int row = 0; letter != nullptr && row < 7; ++row) {
                for (int column = 0; column < 5; ++column) {
                    if (letter->rows[row][column] != '#') continue;
                    const float x = x0 + float(column) * cell, y = top + float(row) * cell + offset;
                    box.inked += fillCell(image, x, y, x + cell, y + cell, *colour);
                }
            }
            // Only the second pass is recorded, giving one box per character, without the shadow's
            // offset or its pixels.
            if (colour == &letters) logo.glyphs.push_back(box);
        }
    }
    return logo;
}

// ---- a story: its name in a font's letters on a plate in its colours ----

struct StoryPlate {
    Rgba band;
    Rgba edge;
};

// The ways to lay the name out: on one line, or broken at one of its blanks.
std::vector<std::vector<std::string>> arrangements(const std::string& name) {
    // At most two lines come out, and the blank at the break is dropped: "a b c" gives "a b c",
    // then "a" over "b c", then "a b" over "c".
    std::vector<std::vector<std::string>> out = {{name}};
    for (size_t at = name.find(' '); at != std::string::npos; at = name.find(' ', at + 1)) {
        out.push_back({name.substr(0, at), name.substr(at + 1)});
    }
    return out;
}

// The arrangement that gives the largest letters; the fewer lines on a tie.
Coverage largestName(const std::string& name, const TextBox& box) {
    // The font is picked from the whole name, so both lines of a broken name share it.
    const char* font = fontFor(name);
    Coverage best;
    for (const std::vector<std::string>& lines : arrangements(name)) {
        Coverage candidate = coverLines(lines, font, box);
        // The comparison is strict and the one-line form comes first, so an equal size never
        // replaces it.
        if (candidate.pixelSize > best.pixelSize) best = std::move(candidate);
    }
    return best;
}

// Light letters with a dark shadow two pixels below and right, the
// lettering's grid laid on the picture from row top down.
void inkLettering(Image& image, const Coverage& lettering, int top, const Rgba& ink, const Rgba& shadow) {
    // Reads as empty outside the grid, which the shadow's lookup two pixels up and left relies on
    // in the first rows and columns.
    const auto at = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= lettering.width || y >= lettering.height) return 0.0f;
        return float(lettering.cells[size_t(y) * size_t(lettering.width) + size_t(x)]) / 255.0f;
    };
    for (int y = 0; y < lettering.height && y + top < image.height; ++y) {
        for (int x = 0; x < lettering.width && x < image.width; ++x) {
            const float fill = at(x, y), shade = at(x - 2, y - 2);
            if (fill <= 0.0f && shade <= 0.0f) continue;
            // Top must not be negative, since this index is only bounded at the lower end of the
            // picture.
            const uint8_t* p = &image.rgba[(size_t(y + top) * size_t(image.width) + size_t(x)) * 4];
            Rgba c{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
            // Shadow goes on before ink, and both take the plate's own alpha so that it stays
            // unchanged. With a plate value of 200, half shade towards 0 gives 100, and half fill
            // towards 250 then gives 175.
            c = mix(c, Rgba{shadow.r, shadow.g, shadow.b, c.a}, shade);
            c = mix(c, Rgba{ink.r, ink.g, ink.b, c.a}, fill);
            image.set(x, y + top, c);
        }
    }
}

// The lettering's glyph boxes moved down to where it lies on the picture.
std::vector<GlyphBox> placed(std::vector<GlyphBox> glyphs, int top) {
    // Only rows move, because the lettering is laid on from the picture's column 0.
    for (GlyphBox& glyph : glyphs) {
        glyph.top += top;
        glyph.bottom += top;
    }
    return glyphs;
}

// The hub's title plate: the name fills a band in the story's colours.
NamedLogo storyLogo(const std::string& name, const StoryPlate& plate) {
    NamedLogo logo;
    logo.image = Image(384, 128);
    paintSlab(logo.image, Slab{.top = plate.band, .bottom = mix(plate.band, Rgba{0, 0, 0, 255}, 0.35f),
                               .border = plate.edge, .radius = 27, .borderWidth = 6});
    // The text box is the full picture, so the lettering goes on at row 0 and its glyph boxes need
    // no shifting.
    const Coverage lettering =
        largestName(name, TextBox{.width = 384, .height = 128, .maxSize = 48, .sideMargin = 56, .endMargin = 28});
    logo.letterPixels = lettering.pixelSize;
    logo.glyphs = lettering.glyphs;
    inkLettering(logo.image, lettering, 0, mix(plate.edge, Rgba{255, 255, 255, 255}, 0.55f),
                 mix(plate.band, Rgba{0, 0, 0, 255}, 0.7f));
    return logo;
}

// The download pop-up's logo: a slab in the pack's colours, an emblem ring
// at the top and the name below it.
NamedLogo popUpLogo(const std::string& name, const Slab& slab, const Rgba& emblem) {
    NamedLogo logo;
    logo.image = Image(256, 128);
    Image& image = logo.image;
    paintSlab(image, slab);
    // This window just holds the ring: centre (128, 26) and outer radius 17 reach rows 9 to 43,
    // which ends above the name's box at row 46.
    for (int y = 8; y < 44; ++y) {
        for (int x = 104; x < 152; ++x) {
            const float d = std::hypot(x + 0.5f - 128.0f, y + 0.5f - 26.0f);
            if (d > 11.0f && d < 17.0f) image.set(x, y, emblem);
        }
    }
    const int top = 46;
    // The box's 76 rows run from 46 to 122, clear of the slab's 5-pixel border at the bottom.
    const Coverage lettering =
        largestName(name, TextBox{.width = 256, .height = 76, .maxSize = 34, .sideMargin = 36, .endMargin = 4});
    logo.letterPixels = lettering.pixelSize;
    logo.glyphs = placed(lettering.glyphs, top);
    inkLettering(image, lettering, top, Rgba{255, 252, 240, 255}, slab.border);
    return logo;
}

// The border colour of a pop-up slab is also the shadow of its name.
const Slab kVillainPopUp{.top = {150, 90, 210, 255}, .bottom = {70, 30, 120, 255}, .border = {30, 10, 50, 255},
                         .radius = 22, .borderWidth = 5};
const Slab kAgentsPopUp{.top = {60, 160, 145, 255}, .bottom = {15, 80, 72, 255}, .border = {5, 30, 30, 255},
                        .radius = 22, .borderWidth = 5};

NamedLogo paintTitleEnglish(const std::string& name) {
    return titleLogo(name, Rgba{240, 150, 40, 255}, Rgba{255, 250, 230, 255});
}
NamedLogo paintTitleFrench(const std::string& name) {
    return titleLogo(name, Rgba{40, 90, 170, 255}, Rgba{255, 250, 230, 255});
}
NamedLogo paintVillainStory(const std::string& name) {
    return storyLogo(name, StoryPlate{.band = {90, 50, 120, 255}, .edge = {140, 220, 100, 255}});
}
NamedLogo paintAgentsStory(const std::string& name) {
    return storyLogo(name, StoryPlate{.band = {40, 50, 70, 255}, .edge = {200, 210, 230, 255}});
}
NamedLogo paintVillainPopUp(const std::string& name) { return popUpLogo(name, kVillainPopUp, {255, 220, 80, 255}); }
NamedLogo paintAgentsPopUp(const std::string& name) { return popUpLogo(name, kAgentsPopUp, {255, 220, 80, 255}); }

std::string isoFile(const char* stem, Quendal::Language language, const char* extension) {
    // The underscore is added here, so a stem is passed without one.
    return std::string(stem) + "_" + Quendal::TextManager::getISOCodeForLanguage(language) + extension;
}

}  // namespace

std::vector<NamedLogoFile> namedLogoFiles(const std::vector<Quendal::Language>& languages) {
    // The title rows are fixed and do not depend on the languages passed in. Each language then
    // adds four rows, so five languages give 3 + 4 * 5 = 23.
    std::vector<NamedLogoFile> files = {
        {.file = "ui_logo.webp", .key = "TITLE", .language = Quendal::ENGLISH_NTSC, .paint = paintTitleEnglish},
        {.file = "ui_logo_en.webp", .key = "TITLE", .language = Quendal::ENGLISH_NTSC, .paint = paintTitleEnglish},
        {.file = "ui_logo_fr.webp", .key = "TITLE", .language = Quendal::FRENCH_NTSC, .paint = paintTitleFrench},
    };
    for (Quendal::Language language : languages) {
        files.push_back({.file = isoFile("ui_logo_zorb", language, ".webp"), .key = "zorb01_NAME",
                         .language = language, .paint = paintVillainStory});
        files.push_back({.file = isoFile("ui_logo_agents", language, ".webp"), .key = "agents01_NAME",
                         .language = language, .paint = paintAgentsStory});
        files.push_back({.file = isoFile("QMT_logo", language, ".png"), .key = "zorb01_NAME", .language = language,
                         .paint = paintVillainPopUp});
        files.push_back({.file = isoFile("JPW_logo", language, ".png"), .key = "agents01_NAME",
                         .language = language, .paint = paintAgentsPopUp});
    }
    return files;
}

bool showsWholeName(const NamedLogo& logo, const std::string& name) {
    // A line break takes the place of the blank it breaks at.
    std::vector<unsigned> codes, drawn;
    // Blanks are left out on both sides, so a name matches whether it was laid out on one line or
    // two.
    for (unsigned code : codePoints(name)) {
        if (code != ' ') codes.push_back(code);
    }
    for (const GlyphBox& glyph : logo.glyphs) {
        if (glyph.code == ' ') continue;
        if (!glyph.found || glyph.inked == 0) return false;
        drawn.push_back(glyph.code);
    }
    // Comparing the sequences also catches characters that were dropped, added or put in another
    // order.
    return drawn == codes;
}

}  // namespace UiTextures
