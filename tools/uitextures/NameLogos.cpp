#include "NameLogos.h"

#include "Text/TextManager.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

// ---- the title: chunky letters of our own, each a 5 x 7 grid of cells ----

struct ChunkyLetter {
    char letter;
    const char* rows[7];
};

const ChunkyLetter kChunkyLetters[] = {
    {'T', {"#####", "#####", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
};

const ChunkyLetter* chunkyLetter(unsigned code) {
    for (const ChunkyLetter& letter : kChunkyLetters) {
        if (unsigned(static_cast<unsigned char>(letter.letter)) == code) return &letter;
    }
    return nullptr;
}

// Opaque cells on an opaque plate: every pixel the box touches takes the colour.
int fillCell(Image& image, float x0, float y0, float x1, float y1, const Rgba& c) {
    int inked = 0;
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
    const float left = (128.0f - width) / 2.0f, top = (64.0f - 7.0f * cell) / 2.0f;
    logo.letterPixels = int(7.0f * cell);
    const Rgba shadow = mix(plate, Rgba{0, 0, 0, 255}, 0.55f);
    for (const Rgba* colour : {&shadow, &letters}) {
        const float offset = colour == &shadow ? 1.5f : 0.0f;
        for (size_t g = 0; g < codes.size(); ++g) {
            const float x0 = left + float(g) * (5.0f * cell + gap) + offset;
            const ChunkyLetter* letter = chunkyLetter(codes[g]);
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
    std::vector<std::vector<std::string>> out = {{name}};
    for (size_t at = name.find(' '); at != std::string::npos; at = name.find(' ', at + 1)) {
        out.push_back({name.substr(0, at), name.substr(at + 1)});
    }
    return out;
}

// The arrangement that gives the largest letters; the fewer lines on a tie.
Coverage largestName(const std::string& name, const TextBox& box) {
    const char* font = fontFor(name);
    Coverage best;
    for (const std::vector<std::string>& lines : arrangements(name)) {
        Coverage candidate = coverLines(lines, font, box);
        if (candidate.pixelSize > best.pixelSize) best = std::move(candidate);
    }
    return best;
}

NamedLogo storyLogo(const std::string& name, const StoryPlate& plate) {
    NamedLogo logo;
    logo.image = Image(384, 128);
    Image& image = logo.image;
    paintSlab(image, Slab{.top = plate.band, .bottom = mix(plate.band, Rgba{0, 0, 0, 255}, 0.35f),
                          .border = plate.edge, .radius = 27, .borderWidth = 6});
    const Coverage lettering =
        largestName(name, TextBox{.width = image.width, .height = image.height, .maxSize = 48, .sideMargin = 56,
                                  .endMargin = 28});
    logo.letterPixels = lettering.pixelSize;
    logo.glyphs = lettering.glyphs;
    // Light letters with a dark shadow two pixels below and right.
    const Rgba ink = mix(plate.edge, Rgba{255, 255, 255, 255}, 0.55f);
    const Rgba shadow = mix(plate.band, Rgba{0, 0, 0, 255}, 0.7f);
    const auto at = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0.0f;
        return float(lettering.cells[size_t(y) * size_t(image.width) + size_t(x)]) / 255.0f;
    };
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float fill = at(x, y), shade = at(x - 2, y - 2);
            if (fill <= 0.0f && shade <= 0.0f) continue;
            const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
            Rgba c{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
            c = mix(c, Rgba{shadow.r, shadow.g, shadow.b, c.a}, shade);
            c = mix(c, Rgba{ink.r, ink.g, ink.b, c.a}, fill);
            image.set(x, y, c);
        }
    }
    return logo;
}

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

std::string isoFile(const char* stem, Quendal::Language language) {
    return std::string(stem) + "_" + Quendal::TextManager::getISOCodeForLanguage(language) + ".webp";
}

}  // namespace

std::vector<NamedLogoFile> namedLogoFiles(const std::vector<Quendal::Language>& languages) {
    std::vector<NamedLogoFile> files = {
        {.file = "ui_logo.webp", .key = "TITLE", .language = Quendal::ENGLISH_NTSC, .paint = paintTitleEnglish},
        {.file = "ui_logo_en.webp", .key = "TITLE", .language = Quendal::ENGLISH_NTSC, .paint = paintTitleEnglish},
        {.file = "ui_logo_fr.webp", .key = "TITLE", .language = Quendal::FRENCH_NTSC, .paint = paintTitleFrench},
    };
    for (Quendal::Language language : languages) {
        files.push_back({.file = isoFile("ui_logo_zorb", language), .key = "zorb01_NAME", .language = language,
                         .paint = paintVillainStory});
        files.push_back({.file = isoFile("ui_logo_agents", language), .key = "agents01_NAME", .language = language,
                         .paint = paintAgentsStory});
    }
    return files;
}

bool showsWholeName(const NamedLogo& logo, const std::string& name) {
    // A line break takes the place of the blank it breaks at.
    std::vector<unsigned> codes, drawn;
    for (unsigned code : codePoints(name)) {
        if (code != ' ') codes.push_back(code);
    }
    for (const GlyphBox& glyph : logo.glyphs) {
        if (glyph.code == ' ') continue;
        if (!glyph.found || glyph.inked == 0) return false;
        drawn.push_back(glyph.code);
    }
    return drawn == codes;
}

}  // namespace UiTextures
