#pragma once

// What a player reads in a picture of a scripted run: every label with text
// and every captioned button the program lists after the picture (the
// "widgets" command, App::printWidgets), read against the picture's pixels
// for the height of its lines, against the picture's twin drawn without the
// texts for the contrast of its drawn ink with what is behind it, and against
// that twin with the texts drawn over it for anything drawn over a text.

#include "ProgramRuns.h"

#include "System/App.h"

#include "Graphics/GUI/Widget.h"
#include "support/PngFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ReadableText {

// The smallest line a text may be drawn with at one pixel a point, in every
// language (the layouts' own check, TextFitTest, asks the same of captions).
const float kLeastLinePixels = 11.0f;

// The least contrast between a text and what lies behind it, as the web's
// accessibility guidelines ask of body text: (lighter + 0.05) / (darker + 0.05)
// of the two colours' relative luminances.
const double kLeastContrast = 4.5;

struct Colour {
    double r = 0, g = 0, b = 0;
};

inline double channel(double value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double luminance(const Colour& c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }

inline double contrast(const Colour& a, const Colour& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A label with text as the program lists it after a picture (App::printWidgets).
struct ShownText {
    int screen = 0, id = 0, kind = 0;
    int r = 0, g = 0, b = 0, a = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    float line = 0;  // one line's height, in points
    int scrolls = 0;  // held by a scrolling list
};

// Where a scrolling list shows what it holds: what scrolls past it runs on
// under the covers around it, and is not drawn for a reader.
struct ListWindow {
    int screen = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    bool holds(const ShownText& text) const {
        return text.screen == screen && text.left > left - 0.5f && text.top > top - 0.5f &&
               text.right < right + 0.5f && text.bottom < bottom + 0.5f;
    }
};

// Any shown widget's box, in points: what a cover found over a text is named by.
struct ShownBox {
    int screen = 0, id = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
};

struct Picture {
    int top = -1;
    int copies = 0;  // of the top screen in the stack, the one on top the last listed
    std::vector<ShownText> texts;
    std::vector<ListWindow> windows;
    std::vector<ShownBox> boxes;
    // Every text's rectangle, whichever a check leaves unread: the glyphs
    // there are that text's, not a neighbour's.
    std::vector<ShownBox> textBoxes;
};

// How often a screen stands in a picture's stack ("dump NAME: stack: [A B C]").
inline int copiesInStack(const std::string& line, int screen) {
    const size_t open = line.find(": stack: [");
    if (open == std::string::npos) return 0;
    std::istringstream stack(line.substr(open + 10, line.find(']', open) - open - 10));
    int copies = 0;
    for (int id = 0; stack >> id;) copies += id == screen ? 1 : 0;
    return copies;
}

// The program lists the widgets screen by screen up the stack. A screen
// may stand in it twice (a page over its own backdrop): the top one's
// texts are those listed after its first widget's id comes round again.
inline std::map<std::string, Picture> picturesOf(const std::string& out) {
    std::map<std::string, Picture> pictures;
    std::istringstream lines(out);
    std::string picture;
    int firstOfTop = -1;
    bool listing = false;
    for (std::string line; std::getline(lines, line);) {
        int top = -1;
        if (ProgramRuns::dumpedPicture(line, picture, top)) {
            pictures[picture].top = top;
            pictures[picture].copies = copiesInStack(line, top);
            listing = false;
        }
        ShownText text;
        int captioned = 0;
        float box[4];
        const int read = std::sscanf(line.c_str(), "widget %d %d %d %f %f %f %f %d %d text %d %d %d %d %f %f %f %f %f",
                                     &text.screen, &text.id, &text.kind, &box[0], &box[1], &box[2], &box[3],
                                     &captioned, &text.scrolls, &text.r, &text.g, &text.b, &text.a, &text.left, &text.top,
                                     &text.right, &text.bottom, &text.line);
        if (read < 9) continue;
        Picture& shown = pictures[picture];
        if (text.screen == shown.top && shown.copies > 1) {
            if (!listing) {
                listing = true;
                firstOfTop = text.id;
            } else if (text.id == firstOfTop) {
                std::erase_if(shown.texts, [&shown](const ShownText& t) { return t.screen == shown.top; });
                std::erase_if(shown.windows, [&shown](const ListWindow& w) { return w.screen == shown.top; });
                std::erase_if(shown.boxes, [&shown](const ShownBox& b) { return b.screen == shown.top; });
                std::erase_if(shown.textBoxes, [&shown](const ShownBox& b) { return b.screen == shown.top; });
            }
        }
        if (text.kind == Quendal::WT_SCROLLABLE_GROUP || text.kind == Quendal::WT_SCROLLABLE_SET ||
            text.kind == Quendal::WT_SCROLLABLE_CAMERA) {
            shown.windows.push_back(
                {.screen = text.screen, .left = box[0], .top = box[1], .right = box[2], .bottom = box[3]});
        }
        shown.boxes.push_back(
            {.screen = text.screen, .id = text.id, .left = box[0], .top = box[1], .right = box[2], .bottom = box[3]});
        if (read != 18) continue;
        shown.texts.push_back(text);
        shown.textBoxes.push_back(
            {.screen = text.screen, .id = text.id, .left = text.left, .top = text.top, .right = text.right, .bottom = text.bottom});
    }
    return pictures;
}

class Frame {
public:
    bool read(const std::string& path) { return TestSupport::readPngRgba(path, mWidth, mHeight, mRgba); }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    Colour at(int x, int y) const {
        const uint8_t* p = &mRgba[4 * (size_t(y) * size_t(mWidth) + size_t(x))];
        return {double(p[0]), double(p[1]), double(p[2])};
    }

private:
    int mWidth = 0, mHeight = 0;
    std::vector<uint8_t> mRgba;
};

// What a reader of one text meets in a picture.
struct Reading {
    double contrast = 0;  // of the text's drawn ink with what is drawn behind it
    size_t inked = 0;     // pixels of the text's box that its text changes
    double covered = 0;   // share of the text's pixels that are neither text nor what is behind it
    bool plain = false;   // what is behind is one colour, so a cover can be told from it
};

inline double distance(const Colour& a, const Colour& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// How far c lies from every blend of the two colours, as a glyph's edge
// blends its colour into what is behind it.
inline double offBlend(const Colour& c, const Colour& from, const Colour& to) {
    const Colour d{to.r - from.r, to.g - from.g, to.b - from.b};
    const double length = d.r * d.r + d.g * d.g + d.b * d.b;
    double t = length > 0 ? ((c.r - from.r) * d.r + (c.g - from.g) * d.g + (c.b - from.b) * d.b) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return distance(c, {from.r + t * d.r, from.g + t * d.g, from.b + t * d.b});
}

// Behind a text: a band of three pixels around the rectangle its lines
// cover, a pixel clear of it, channel by channel its middle colour (a rule
// or a neighbour's letters the band crosses do not count). On the text:
// the rectangle itself, where every pixel is a blend of the text's colour
// and that colour unless something else is drawn there.
inline std::vector<Colour> behindOf(const Frame& frame, const ShownText& text) {
    const int left = int(std::floor(text.left)), top = int(std::floor(text.top));
    const int right = int(std::ceil(text.right)), bottom = int(std::ceil(text.bottom));
    std::vector<Colour> behind;
    for (int y = top - 4; y < bottom + 4; ++y) {
        for (int x = left - 4; x < right + 4; ++x) {
            if (x < 0 || y < 0 || x >= frame.width() || y >= frame.height()) continue;
            if (x >= left - 1 && x < right + 1 && y >= top - 1 && y < bottom + 1) continue;
            behind.push_back(frame.at(x, y));
        }
    }
    return behind;
}

inline Colour middleOf(const std::vector<Colour>& colours) {
    auto middle = [&colours](double Colour::* member) {
        std::vector<double> values;
        for (const Colour& c : colours) values.push_back(c.*member);
        std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    return {middle(&Colour::r), middle(&Colour::g), middle(&Colour::b)};
}

// A pixel the text changes by less than this (of 441, black to white) is
// left as it was: the faintest fringe of a glyph's smoothing.
const double kInkStep = 12.0;

// The text's contrast, read from its ink as drawn: the picture beside the
// frame that the program draws without the texts (App::behindTextPath) gives,
// pixel by pixel, what lies behind each glyph, however a button's picture or a
// backdrop varies under it, and the pixels of the text's box that the text
// changes are its ink. A plain glyph moves every pixel it touches the same
// way, lighter or darker, by as much as it covers it; an outlined glyph may
// draw a fill one way and its rim the other (the outlined font fills its
// letters white whatever colour the rim takes). The fill is the letter a
// reader follows, and it lies inside the rim: of the two ways a text's pixels
// move (each counted when it holds a fifth of them), the one whose pixels lie
// deeper inside the strokes (in steps across and down from any pixel the
// text leaves as it was) is the text's ink. Its tenth most changed pixels
// give the ink's colour (their middle, channel by channel); the pixels drawn
// in that colour are those the glyphs cover whole, not their smoothed edges,
// and they lie all over the glyphs, so a ground that shades from light to
// dark under them counts as a reader meets it: the middle of their contrasts
// with the same pixels behind the text is the text's contrast. A text that
// changes no pixel cannot be read: contrast 1.
inline double inkContrast(const Frame& frame, const Frame& behindText, const ShownText& text, size_t* inked) {
    const int left = std::max(int(std::floor(text.left)) - 1, 0), top = std::max(int(std::floor(text.top)) - 1, 0);
    const int right = std::min(int(std::ceil(text.right)) + 1, frame.width());
    const int bottom = std::min(int(std::ceil(text.bottom)) + 1, frame.height());
    *inked = 0;
    if (right <= left || bottom <= top) return 1.0;
    const int w = right - left, h = bottom - top;
    std::vector<int> depth(size_t(w) * size_t(h), 0);
    const auto at = [&](int x, int y) -> int& { return depth[size_t(y) * size_t(w) + size_t(x)]; };
    const int far = w + h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            at(x, y) = distance(frame.at(left + x, top + y), behindText.at(left + x, top + y)) > kInkStep ? far : 0;
        }
    }
    // Two passes of the steps-across-and-down distance to the nearest pixel
    // left as it was; the box's edge counts as one.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (at(x, y) == 0) continue;
            const int up = y > 0 ? at(x, y - 1) : 0, before = x > 0 ? at(x - 1, y) : 0;
            at(x, y) = std::min(at(x, y), std::min(up, before) + 1);
        }
    }
    struct Ink {
        double change, contrast;
        Colour drawn;
    };
    struct Way {
        std::vector<Ink> inks;
        double depths = 0;
    } lighter, darker;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            if (at(x, y) == 0) continue;
            const int down = y + 1 < h ? at(x, y + 1) : 0, after = x + 1 < w ? at(x + 1, y) : 0;
            at(x, y) = std::min(at(x, y), std::min(down, after) + 1);
            const Colour drawn = frame.at(left + x, top + y), behind = behindText.at(left + x, top + y);
            Way& way = luminance(drawn) > luminance(behind) ? lighter : darker;
            way.inks.push_back({distance(drawn, behind), contrast(drawn, behind), drawn});
            way.depths += at(x, y);
        }
    }
    *inked = lighter.inks.size() + darker.inks.size();
    const Way* ink = nullptr;
    for (const Way* way : {&lighter, &darker}) {
        if (way->inks.empty() || way->inks.size() * 5 < *inked) continue;
        if (ink == nullptr || way->depths / double(way->inks.size()) > ink->depths / double(ink->inks.size())) ink = way;
    }
    if (ink == nullptr) return 1.0;
    std::vector<Ink> inks = ink->inks;
    std::sort(inks.begin(), inks.end(), [](const Ink& a, const Ink& b) { return a.change > b.change; });
    std::vector<Colour> most;
    for (size_t i = 0; i < std::max<size_t>(inks.size() / 10, 1); ++i) most.push_back(inks[i].drawn);
    const Colour colour = middleOf(most);
    std::vector<double> whole;
    for (const Ink& i : inks) {
        if (distance(i.drawn, colour) < 24.0) whole.push_back(i.contrast);
    }
    if (whole.empty()) return 1.0;
    std::nth_element(whole.begin(), whole.begin() + long(whole.size() / 2), whole.end());
    return whole[whole.size() / 2];
}

// A pixel of a text keeps less than this share of the text's change to it
// when something drawn after the text hides it.
const double kHiddenShare = 0.4;

// The pixels of a text's box (and a pixel around it) that the text draws on,
// and those of them where the frame keeps little of it: the picture of the
// texts drawn over the frame's twin without them (App::textsOverPath) holds
// each glyph as it shows when nothing is drawn after it, so, whatever the
// ground, the text's change to a pixel there against its change in the frame
// tells whether something drawn after the text hides it. A share, not an
// equality: a screen that draws a widget twice over (the level select's
// tiles) covers the first draw of the text with the widget's own picture,
// then draws the text again; over the twin, both draws of the text blend
// into each other, and a glyph's smoothed edge shows at most twice as
// strongly there as in the frame. A text's own shadow or rim is text in
// both pictures and never counts. Where another text's rectangle (a pixel
// round it) reaches into this one's, the glyphs may be either's (a veiled
// list's entries under a prompt), and are left out.
inline void hiddenOf(const Frame& frame, const Frame& behindText, const Frame& textsOver, const Picture& picture,
                     float scale, const ShownText& text, std::vector<std::pair<int, int>>* hidden, size_t* glyphs) {
    const int left = std::max(int(std::floor(text.left)) - 1, 0), top = std::max(int(std::floor(text.top)) - 1, 0);
    const int right = std::min(int(std::ceil(text.right)) + 1, frame.width());
    const int bottom = std::min(int(std::ceil(text.bottom)) + 1, frame.height());
    std::vector<ShownBox> others;
    for (const ShownBox& box : picture.textBoxes) {
        if (box.screen == text.screen && box.id == text.id) continue;
        others.push_back({.left = std::floor(box.left * scale) - 1.0f, .top = std::floor(box.top * scale) - 1.0f,
                          .right = std::ceil(box.right * scale) + 1.0f, .bottom = std::ceil(box.bottom * scale) + 1.0f});
    }
    const auto shared = [&others](int x, int y) {
        return std::any_of(others.begin(), others.end(), [x, y](const ShownBox& o) {
            return x >= o.left && x < o.right && y >= o.top && y < o.bottom;
        });
    };
    *glyphs = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (shared(x, y)) continue;
            const double drawn = distance(textsOver.at(x, y), behindText.at(x, y));
            if (drawn <= kInkStep) continue;
            ++*glyphs;
            if (distance(frame.at(x, y), behindText.at(x, y)) < kHiddenShare * drawn) hidden->push_back({x, y});
        }
    }
}

// What covers a text, for a failure's message: the shown widgets whose boxes
// hold its hidden pixels, with how many each holds, smallest box first;
// but the text's own widget and those around the whole text (the panels and
// groups it is drawn on), which a cover over the whole text leaves unnamed.
inline std::string coversOf(const Picture& picture, const ShownText& text, float scale,
                            const std::vector<std::pair<int, int>>& hidden) {
    std::vector<std::pair<ShownBox, size_t>> covers;
    for (const ShownBox& box : picture.boxes) {
        const float l = box.left * scale, t = box.top * scale, r = box.right * scale, b = box.bottom * scale;
        if (box.screen == text.screen && box.id == text.id) continue;
        if (l <= text.left && t <= text.top && r >= text.right && b >= text.bottom) continue;
        size_t held = 0;
        for (const auto& [x, y] : hidden) held += x + 0.5f > l && x + 0.5f < r && y + 0.5f > t && y + 0.5f < b ? 1 : 0;
        if (held > 0) covers.push_back({box, held});
    }
    std::sort(covers.begin(), covers.end(), [](const auto& a, const auto& b) {
        return (a.first.right - a.first.left) * (a.first.bottom - a.first.top) <
               (b.first.right - b.first.left) * (b.first.bottom - b.first.top);
    });
    if (covers.empty()) return "something drawn over the whole text";
    std::ostringstream named;
    named << "the widgets whose boxes hold them:";
    for (const auto& [box, held] : covers) named << " " << box.id << " (" << held << ")";
    return named.str();
}

inline Reading read(const Frame& frame, const Frame& behindText, const ShownText& text) {
    Reading reading;
    reading.contrast = inkContrast(frame, behindText, text, &reading.inked);
    // Anything in the text's box but the text and a plain ground (on a
    // plain ground it is told by the pixels of the box that are neither a
    // blend of the text's colour with that ground nor the ground itself).
    const std::vector<Colour> behind = behindOf(frame, text);
    if (behind.empty()) return reading;
    const Colour ground = middleOf(behind);
    const double a = text.a / 255.0;
    const Colour ink{text.r * a + ground.r * (1 - a), text.g * a + ground.g * (1 - a), text.b * a + ground.b * (1 - a)};
    size_t near = 0;
    for (const Colour& c : behind) near += distance(c, ground) < 24.0 ? 1 : 0;
    reading.plain = near * 10 >= behind.size() * 9;
    const int left = int(std::floor(text.left)), top = int(std::floor(text.top));
    const int right = int(std::ceil(text.right)), bottom = int(std::ceil(text.bottom));
    size_t inside = 0, foreign = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, frame.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, frame.width()); ++x) {
            ++inside;
            foreign += offBlend(frame.at(x, y), ground, ink) > 48.0 ? 1 : 0;
        }
    }
    reading.covered = inside > 0 ? double(foreign) / double(inside) : 0.0;
    return reading;
}

// A label whose text is one picture glyph (an icon) is drawn in the
// picture's own colours, so neither its tint nor a blend with it tells how it
// stands out: its middle drawn pixel (by luminance) against what is behind it
// does. Its rectangle holds the glyph, so every pixel clear of that colour is
// the picture's.
inline double pictureContrast(const Frame& frame, const ShownText& text) {
    const std::vector<Colour> behind = behindOf(frame, text);
    if (behind.empty()) return 0;
    const Colour ground = middleOf(behind);
    const int left = int(std::floor(text.left)), top = int(std::floor(text.top));
    const int right = int(std::ceil(text.right)), bottom = int(std::ceil(text.bottom));
    std::vector<Colour> drawn;
    for (int y = std::max(top, 0); y < std::min(bottom, frame.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, frame.width()); ++x) {
            if (distance(frame.at(x, y), ground) > 24.0) drawn.push_back(frame.at(x, y));
        }
    }
    if (drawn.empty()) return 1;
    std::nth_element(drawn.begin(), drawn.begin() + long(drawn.size() / 2), drawn.end(),
                     [](const Colour& a, const Colour& b) { return luminance(a) < luminance(b); });
    return contrast(drawn[drawn.size() / 2], ground);
}

// What a picture's check reads: every caption's line height, the labels'
// too unless they are left to the checks of their own screens, and the
// contrasts asked; the labels that show an icon are read as pictures.
struct Checks {
    bool labels = true;
    bool labelContrasts = false;
    bool captionContrasts = false;
    std::vector<int> icons = {};  // labels that show a picture glyph
    // The screen in points: the program lists the widgets' and texts' boxes
    // in points, and draws the picture at as many pixels a point as it is
    // wider than this.
    float pointsWide = 320.0f, pointsHigh = 480.0f;
    // The least line asked of every text read, in points.
    float leastLine = kLeastLinePixels;
};

// A text's boxes moved from the points the program lists them in to the
// picture's pixels; its line stays in points, as the least line is asked.
inline ShownText inPixels(const ShownText& text, float scale) {
    ShownText drawn = text;
    drawn.left = text.left * scale;
    drawn.top = text.top * scale;
    drawn.right = text.right * scale;
    drawn.bottom = text.bottom * scale;
    return drawn;
}

// Every text of the picture's top screen that is wholly on the screen (and,
// in a scrolling list, wholly where the list shows it) and has (nearly)
// faded in: each line at least checks.leastLine points high,
// and, of the texts whose contrasts are asked, each at least kLeastContrast
// against what is behind it, with nothing drawn over it and, where what is
// behind is one colour, nothing else in its box, read at the picture's own
// pixels a point. Returns how many texts were read.
inline size_t expectReadable(const std::string& path, const Picture& picture, const Checks& checks) {
    Frame frame, behindText, textsOver;
    EXPECT_TRUE(frame.read(path)) << path;
    EXPECT_TRUE(behindText.read(Tovik::App::behindTextPath(path))) << "no picture without the texts beside " << path;
    EXPECT_TRUE(textsOver.read(Tovik::App::textsOverPath(path))) << "no picture of the texts drawn over beside " << path;
    const float scale = float(frame.width()) / checks.pointsWide;
    EXPECT_TRUE(frame.width() > 0 && std::lround(checks.pointsHigh * scale) == frame.height())
        << "a picture of " << frame.width() << " x " << frame.height() << " pixels for a screen of "
        << checks.pointsWide << " x " << checks.pointsHigh << " points";
    if (frame.width() <= 0 || std::lround(checks.pointsHigh * scale) != frame.height()) return 0;
    if (behindText.width() != frame.width() || behindText.height() != frame.height()) return 0;
    if (textsOver.width() != frame.width() || textsOver.height() != frame.height()) return 0;
    size_t read = 0;
    for (const ShownText& listed : picture.texts) {
        if (listed.screen != picture.top || listed.a < 230) continue;
        if (listed.left < 0 || listed.top < 0 || listed.right > checks.pointsWide || listed.bottom > checks.pointsHigh)
            continue;
        const auto inWindow = [&listed](const ListWindow& window) { return window.holds(listed); };
        if (listed.scrolls != 0 && std::none_of(picture.windows.begin(), picture.windows.end(), inWindow)) continue;
        const ShownText text = inPixels(listed, scale);
        const bool label = text.kind == Quendal::WT_LABEL;
        if (label && !checks.labels) continue;
        ++read;
        EXPECT_GE(text.line, checks.leastLine) << "widget " << text.id << ": a line of " << text.line << " points";
        if (!(label ? checks.labelContrasts : checks.captionContrasts)) continue;
        const char* what = label ? "label " : "caption of ";
        std::vector<std::pair<int, int>> hidden;
        size_t glyphs = 0;
        hiddenOf(frame, behindText, textsOver, picture, scale, text, &hidden, &glyphs);
        EXPECT_EQ(hidden.size(), 0u) << what << text.id << " at [" << text.left << ", " << text.top << " .. "
                                     << text.right << ", " << text.bottom << "]: something is drawn over "
                                     << hidden.size() << " of the " << glyphs << " pixels its text draws on, "
                                     << coversOf(picture, text, scale, hidden);
        if (std::find(checks.icons.begin(), checks.icons.end(), text.id) != checks.icons.end()) {
            EXPECT_GE(pictureContrast(frame, text), kLeastContrast)
                << "icon " << text.id << " at [" << text.left << ", " << text.top << " .. " << text.right << ", "
                << text.bottom << "]";
            continue;
        }
        const Reading reading = ReadableText::read(frame, behindText, text);
        EXPECT_GE(reading.contrast, kLeastContrast)
            << what << text.id << " drawn (" << reading.inked << " pixels inked) at [" << text.left << ", "
            << text.top << " .. " << text.right << ", " << text.bottom << "]";
        if (reading.plain) {
            EXPECT_LT(reading.covered, 0.01) << what << text.id << ": something else is drawn in its box";
        }
    }
    return read;
}

}  // namespace ReadableText
