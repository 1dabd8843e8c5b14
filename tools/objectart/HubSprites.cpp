// The story hub's little machines: the lamps along a story's frame (two
// blink rhythms), the small monitor's lamp and its scrolling wave, and the
// desk console's handle, which stands up while the steam runs and lies down
// otherwise. Each has a sheet of 32-pixel frames and its .sprite file under
// /Tovik/Sprites.

#include "objectart/ObjectArt.h"

#include <cmath>
#include <string>
#include <vector>

namespace ObjectArt {

namespace {

// Draws small animated sprites for the hub and writes, for each, an atlas and a sprite file with
// its named sequences. The paint functions share one path: add named frames to a sheet, write the
// sheet, then write a sprite file whose sequences use those same frame names. A function gives up
// before the sprite file if its sheet cannot be written. paintHubSprites runs them all on one
// folder and merges their results.
const int kHubFrame = 32;
const Rgba kHubLampOn = {255, 214, 90, 255};
const Rgba kHubLampOff = {110, 80, 40, 255};
const Rgba kRim = {60, 60, 70, 255};

void paintLamp(const Sheet::Frame& f, bool lit) {
    f.disc(16, 16, 11, kRim);
    f.disc(16, 16, 9, lit ? kHubLampOn : kHubLampOff);
    // Only a lit lamp gets the pale highlight, set up and to the left of the centre.
    if (lit) f.disc(13, 13, 3, {255, 250, 220, 230});
}

// Frames named stem_on and stem_off; a rhythm is a run of them.
std::vector<std::string> rhythm(const std::string& stem, const std::string& pattern) {
    std::vector<std::string> frames;
    // A '1' is a lit step and any other character a dark one: "1100" gives on, on, off, off.
    // Repeated steps reuse the same two images.
    for (char c : pattern) frames.push_back(stem + (c == '1' ? "_on" : "_off"));
    return frames;
}

bool paintFrameLight(const std::string& folder) {
    const std::string stem = "story_frame_light";
    Sheet sheet(kHubFrame, 2, 1);
    // The endings must match the ones rhythm adds, or the sequences would name frames the sheet
    // lacks.
    paintLamp(sheet.add(stem + "_on"), true);
    paintLamp(sheet.add(stem + "_off"), false);
    if (!sheet.write(folder, stem + "_atlas", "/Tovik/Sprites")) return false;
    return writeSpriteFile(folder, stem + ".sprite", stem + "_atlas",
                           "A lamp on a story's frame, blinking in one of two slow rhythms.",
                           {{"blink_cycle1_slow", "loop", 4, rhythm(stem, "11110000")},
                            {"blink_cycle2_slow", "loop", 4, rhythm(stem, "11001100")}});
}

bool paintMonitorLight(const std::string& folder) {
    const std::string stem = "ui_small_monitor_light";
    Sheet sheet(kHubFrame, 2, 1);
    const Sheet::Frame on = sheet.add(stem + "_on");
    on.disc(16, 16, 7, {120, 255, 140, 255});
    // A wider, mostly transparent disc of the same green makes the glow; the dark frame has none.
    on.disc(16, 16, 12, {120, 255, 140, 70});
    sheet.add(stem + "_off").disc(16, 16, 7, {40, 90, 50, 255});
    if (!sheet.write(folder, stem + "_atlas", "/Tovik/Sprites")) return false;
    return writeSpriteFile(folder, stem + ".sprite", stem + "_atlas", "The small monitor's lamp.",
                           {{"blink_cycle_slow", "loop", 3, rhythm(stem, "1100")}});
}

bool paintMonitorWave(const std::string& folder) {
    const std::string stem = "ui_small_monitor_wave";
    // Four by two cells hold exactly the eight frames of the loop below, so a longer wave needs a
    // larger grid.
    Sheet sheet(kHubFrame, 4, 2);
    std::vector<std::string> wave;
    for (int i = 0; i < 8; ++i) {
        wave.push_back(stem + "_" + std::to_string(i));
        const Sheet::Frame f = sheet.add(wave.back());
        // Each frame moves on by an eighth of a full turn. A ninth would equal the first, so the
        // loop closes without a jump.
        const float phase = float(i) / 8.0f * 6.2832f;
        for (int x = 2; x < 30; x += 2) {
            // The piece's start uses the same formula as the end of the piece before it, so the
            // line has no breaks. It swings 8 pixels round the middle, from 8 to 24.
            const float y0 = 16 + 8 * std::sin(phase + float(x) * 0.4f);
            const float y1 = 16 + 8 * std::sin(phase + float(x + 2) * 0.4f);
            f.line(float(x), y0, float(x + 2), y1, 1.5f, {120, 255, 140, 255});
        }
    }
    if (!sheet.write(folder, stem + "_atlas", "/Tovik/Sprites")) return false;
    return writeSpriteFile(folder, stem + ".sprite", stem + "_atlas", "The small monitor's wave, scrolling.",
                           {{"wave_normal", "loop", 12, wave}});
}

// angle: 0 lying down to the right, 1 standing up.
void paintHandle(const Sheet::Frame& f, float angle) {
    // Turns 0 to 1 into a quarter turn. The tip moves from (26, 26) lying down to (8, 8) standing,
    // passing about (20.7, 13.3) at 0.5; the sine is subtracted because y grows downwards.
    const float a = angle * 1.5708f;
    const float tipX = 8 + 18 * std::cos(a), tipY = 26 - 18 * std::sin(a);
    f.box(4, 24, 14, 30, kRim);
    f.line(8, 26, tipX, tipY, 3.0f, {170, 170, 180, 255});
    f.disc(tipX, tipY, 4, {200, 40, 40, 255});
}

bool paintConsoleHandle(const std::string& folder) {
    const std::string stem = "desk_console_handle";
    Sheet sheet(kHubFrame, 4, 2);
    std::vector<std::string> up, down;
    for (int i = 0; i < 5; ++i) {
        up.push_back(stem + "_" + std::to_string(i));
        // Five poses at 0, 0.25, 0.5, 0.75 and 1, so both end positions are drawn exactly.
        paintHandle(sheet.add(up.back()), float(i) / 4.0f);
    }
    // Lowering is the same frames in reverse order, so nothing more is drawn for it.
    down.assign(up.rbegin(), up.rend());
    if (!sheet.write(folder, stem + "_atlas", "/Tovik/Sprites")) return false;
    return writeSpriteFile(folder, stem + ".sprite", stem + "_atlas",
                           "The desk console's handle: up while the steam runs, down otherwise.",
                           {{"up", "once", 15, up}, {"down", "once", 15, down}});
}

}  // namespace

bool paintHubSprites(const std::string& contentFolder) {
    const std::string folder = contentFolder + "/Sprites";
    bool ok = paintFrameLight(folder);
    // Unlike a chain of &&, this still calls the function after an earlier failure, so one bad
    // sheet does not hold back the others; the result is true only if all succeeded.
    ok &= paintMonitorLight(folder);
    ok &= paintMonitorWave(folder);
    ok &= paintConsoleHandle(folder);
    return ok;
}

}  // namespace ObjectArt
