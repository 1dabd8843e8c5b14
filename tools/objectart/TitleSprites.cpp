// The title menu's decorations: the gnome that pops out of hiding (a garden
// one and a party-hat one for the spring festival), the pop balloons that
// grow, idle and burst, the swaying balloons and the banner's gleam. Each
// family has its sheet of 64-pixel frames and its .sprite file under
// /Tovik/Sprites.
//
// The gnome: "gnome" and "up" show him standing, "down" sinks him, the tree
// pair "treegnenter"/"treegnexit" slides him in and out sideways.

#include "objectart/ObjectArt.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace ObjectArt {

// Paints the title decorations and saves each family as an atlas plus an XML sprite file. Each
// family painter adds named frames to one Sheet, collects those names in playing order, writes the
// atlas and then hands the lists to writeSpriteFile. A name may stand in several lists, so one
// picture can serve several animations. The two files are tied by the frame names and the atlas
// stem, which must agree. A failed atlas ends its family before the sprite file is begun, while
// paintTitleSprites still tries the other families.
bool writeSpriteFile(const std::string& folder, const std::string& file, const std::string& atlasStem,
                     const std::string& comment, const std::vector<AnimationRow>& animations) {
    std::ofstream out(folder + "/" + file);
    // An output stream creates the file but no folders, so a missing folder ends here.
    if (!out) return false;
    // Text goes in unescaped, here and below: the comment must not hold a double hyphen, and names
    // must not hold quotes, ampersands or angle brackets.
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- " << comment << " -->\n<Sprite>\n";
    for (const AnimationRow& a : animations) {
        // Turning the mode into a string compares its text rather than a pointer. Looping rows get
        // loopCount -1, the rest 0.
        const bool loop = std::string(a.mode) == "loop";
        out << "  <Animation name=\"" << a.name << "\" playbackMode=\"" << a.mode << "\" fps=\"" << a.fps
            << "\" loopCount=\"" << (loop ? -1 : 0) << "\" textureBasePath=\"/Tovik/Sprites/" << atlasStem
            << "/\" atlas=\"/Tovik/Sprites/" << atlasStem << ".xml\">\n";
        for (const std::string& f : a.frames) out << "    <Frame name=\"" << f << "\"/>\n";
        out << "  </Animation>\n";
    }
    out << "</Sprite>\n";
    return static_cast<bool>(out);
}

namespace {

const int kTitleFrame = 64;


struct GnomeColours {
    Rgba hat, band, face, beard, coat;
};

const GnomeColours kGardenGnome = {.hat = {200, 40, 40, 255}, .band = {150, 25, 25, 255},
                                   .face = {245, 200, 170, 255}, .beard = {240, 240, 235, 255},
                                   .coat = {50, 90, 170, 255}};
// Differs from the garden gnome in hat, band and coat only.
const GnomeColours kPartyGnome = {.hat = {230, 120, 200, 255}, .band = {250, 220, 70, 255},
                                  .face = {245, 200, 170, 255}, .beard = {240, 240, 235, 255},
                                  .coat = {90, 170, 90, 255}};

// rise: 1 standing, 0 sunk below the frame; shift moves him sideways.
void paintGnome(const Sheet::Frame& f, const GnomeColours& c, float rise, float shift) {
    // Sinking is a plain downward offset: rise 0.75 gives 14 pixels, rise 0 the full 56.
    const float dy = (1.0f - rise) * 56.0f;
    const float dx = shift;
    auto y = [dy](float v) { return v + dy; };
    // 8 is the height of the hat's tip. At rise 0 it lands on 64, below the last row, so the frame
    // stays blank.
    if (y(8) > 63) return;
    // Later shapes cover earlier ones: the beard overlaps coat and face, the band hides the foot
    // of the hat, and the eyes must follow the face.
    f.box(20 + dx, y(40), 44 + dx, y(62), c.coat);
    f.disc(32 + dx, y(34), 10, c.face);
    f.disc(32 + dx, y(44), 9, c.beard);
    // Ten discs make the cone, from radius 11 at height 26 to radius 2 at height 8. Their centres
    // are 2 pixels apart, so no gaps show.
    for (int i = 0; i < 10; ++i) {
        const float t = float(i) / 9.0f;
        f.disc(32 + dx, y(26 - 18 * t), 11 - 9 * t, c.hat);
    }
    f.box(21 + dx, y(24), 43 + dx, y(28), c.band);
    f.disc(28 + dx, y(33), 1.5f, {40, 30, 30, 255});
    f.disc(36 + dx, y(33), 1.5f, {40, 30, 30, 255});
}

bool paintGnomeSprite(const std::string& folder, const std::string& stem, const GnomeColours& c) {
    Sheet sheet(kTitleFrame, 4, 4);
    std::vector<std::string> stand, up, down, enter, exit;
    stand.push_back(stem + "_stand");
    paintGnome(sheet.add(stand.back()), c, 1.0f, 0.0f);
    for (int i = 0; i < 4; ++i) {
        // Gives 0, 0.25, 0.5 and 0.75; the standing frame, added after the loop, supplies the
        // final 1.
        const float rise = float(i) / 4.0f;
        up.push_back(stem + "_rise_" + std::to_string(i));
        paintGnome(sheet.add(up.back()), c, rise, 0.0f);
    }
    up.push_back(stand.back());
    // Sinking replays the same pictures backwards, so it starts standing and ends on the blank
    // frame.
    down.assign(up.rbegin(), up.rend());
    for (int i = 0; i < 4; ++i) {
        // Shifts of 36, 27, 18 and 9 pixels bring him in from the right, and the standing frame
        // ends the slide at 0.
        const float shift = 36.0f * (1.0f - float(i) / 4.0f);
        enter.push_back(stem + "_slide_" + std::to_string(i));
        paintGnome(sheet.add(enter.back()), c, 1.0f, shift);
    }
    enter.push_back(stand.back());
    exit.assign(enter.rbegin(), enter.rend());
    if (!sheet.write(folder, stem + "_atlas", "/Tovik/Sprites")) return false;
    return writeSpriteFile(folder, stem + ".sprite", stem + "_atlas",
                           "The menu gnome: standing, popping up, sinking away and the sideways tree pair.",
                           {{"gnome", "loop", 2, stand},
                            {"up", "once", 10, up},
                            {"down", "once", 10, down},
                            {"treegnenter", "once", 10, enter},
                            {"treegnexit", "once", 10, exit}});
}

// size: 0..1 of a full balloon; burst scatters it.
void paintBalloon(const Sheet::Frame& f, const Rgba& c, float size, float burst, float sway) {
    const float cx = 32 + sway;
    const float r = 4 + 16 * size;
    const Rgba shade = {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, c.a};
    if (burst <= 0.0f) {
        // The string's lower end stays at (32, 63) whatever the sway, so the balloon looks
        // tethered. It starts at the balloon's lower edge, 24 + r.
        f.line(cx, 24 + r, 32, 63, 1.2f, {90, 90, 90, 255});
        // The darker disc is 1.2 pixels larger, which leaves a thin outline once the balloon
        // covers it.
        f.disc(cx, 24, r + 1.2f, shade);
        f.disc(cx, 24, r, c);
        f.disc(cx - r * 0.35f, 24 - r * 0.4f, r * 0.22f, {255, 255, 255, 170});
        return;
    }
    // Eight fragments, 45 degrees apart, fly out and shrink: burst 1/3 puts them about 13 pixels
    // out with radius 3, burst 1 puts them 28 out with radius 1.
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * 0.785398f;
        const float d = 6 + 22 * burst;
        f.disc(32 + std::cos(a) * d, 24 + std::sin(a) * d, 3.0f * (1.0f - burst) + 1.0f, c);
    }
}

bool paintPopBalloon(const std::string& folder, const std::string& letter, const Rgba& c) {
    const std::string stem = "balloon_" + letter + "_pop";
    Sheet sheet(kTitleFrame, 4, 4);
    std::vector<std::string> blowup, idle, pop;
    for (int i = 0; i < 4; ++i) {
        blowup.push_back(stem + "_grow_" + std::to_string(i));
        // Sizes run from 0.25 to 1, radius 8 to 20, so growth ends at the size the idle frames
        // use.
        paintBalloon(sheet.add(blowup.back()), c, float(i + 1) / 4.0f, 0.0f, 0.0f);
    }
    for (int i = 0; i < 2; ++i) {
        idle.push_back(stem + "_idle_" + std::to_string(i));
        paintBalloon(sheet.add(idle.back()), c, 1.0f, 0.0f, i == 0 ? -1.5f : 1.5f);
    }
    for (int i = 0; i < 3; ++i) {
        pop.push_back(stem + "_pop_" + std::to_string(i));
        // Starts at 1/3, because a burst of 0 would draw the whole balloon again.
        paintBalloon(sheet.add(pop.back()), c, 1.0f, float(i + 1) / 3.0f, 0.0f);
    }
    if (!sheet.write(folder, stem + "_atlas", "/Tovik/Sprites")) return false;
    return writeSpriteFile(folder, stem + ".sprite", stem + "_atlas",
                           "A pop balloon: it grows, bobs until tapped, and bursts.",
                           {{"blowup", "once", 8, blowup}, {"regular_idle", "loop", 3, idle}, {"pop", "once", 12, pop}});
}

bool paintSwayBalloon(const std::string& folder, const std::string& letter, const Rgba& c) {
    const std::string stem = "balloon_sway_" + letter;
    Sheet sheet(kTitleFrame, 4, 2);
    std::vector<std::string> sway;
    for (int i = 0; i < 6; ++i) {
        sway.push_back(stem + "_" + std::to_string(i));
        // 1.047 is about a sixth of a turn, so six frames make one full swing and the loop closes
        // smoothly. The offsets are roughly 0, 3.5, 3.5, 0, -3.5 and -3.5.
        paintBalloon(sheet.add(sway.back()), c, 0.85f, 0.0f, 4.0f * std::sin(float(i) * 1.047f));
    }
    if (!sheet.write(folder, stem + "_atlas", "/Tovik/Sprites")) return false;
    return writeSpriteFile(folder, stem + ".sprite", stem + "_atlas", "A balloon tied to the banner, swaying.",
                           {{"balloon_sway", "loop", 6, sway}});
}

bool paintLight(const std::string& folder) {
    const std::string stem = "lightanimation";
    Sheet sheet(kTitleFrame, 4, 2);
    std::vector<std::string> gleam;
    for (int i = 0; i < 6; ++i) {
        gleam.push_back(stem + "_" + std::to_string(i));
        // Half a sine wave: t is about 0, 0.59, 0.95, 0.95, 0.59 and 0, so the gleam swells and
        // fades back to a faint disc of radius 4.
        const float t = std::sin(float(i) / 5.0f * 3.14159f);
        const Sheet::Frame f = sheet.add(gleam.back());
        f.disc(32, 32, 4 + 14 * t, {255, 250, 210, 120 * t + 20});
        f.line(32 - 26 * t, 32, 32 + 26 * t, 32, 2.0f, {255, 255, 240, 220});
        f.line(32, 32 - 26 * t, 32, 32 + 26 * t, 2.0f, {255, 255, 240, 220});
    }
    if (!sheet.write(folder, stem + "_atlas", "/Tovik/Sprites")) return false;
    return writeSpriteFile(folder, stem + ".sprite", stem + "_atlas", "The banner's gleam, played once every few seconds.",
                           {{"gleam", "once", 10, gleam}});
}

}  // namespace

bool paintTitleSprites(const std::string& contentFolder) {
    const std::string folder = contentFolder + "/Sprites";
    bool ok = paintGnomeSprite(folder, "gnomeanim", kGardenGnome);
    // The &= does not short-circuit, so this and the later calls run even after a failure, and one
    // failure is enough to make the result false.
    ok &= paintGnomeSprite(folder, "gnomeanim_pd", kPartyGnome);
    ok &= paintPopBalloon(folder, "p", {160, 70, 200, 255});
    ok &= paintPopBalloon(folder, "b", {60, 120, 230, 255});
    ok &= paintPopBalloon(folder, "g", {70, 190, 90, 255});
    ok &= paintSwayBalloon(folder, "p", {160, 70, 200, 255});
    ok &= paintSwayBalloon(folder, "b", {60, 120, 230, 255});
    ok &= paintSwayBalloon(folder, "o", {240, 150, 50, 255});
    ok &= paintLight(folder);
    return ok;
}

}  // namespace ObjectArt
