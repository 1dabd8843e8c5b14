// The achievements' pictures and the icon of one not yet earned, and the
// challenge lists' looks: group panels (a second look for every other
// group), start buttons and the finished look, bonus-level icons finished or
// not, the lock over a group that needs its story pack, decorations and the
// art of a completed group. Villain looks are violet, the agents' teal.

#include "UiTextures.h"

#include <algorithm>
#include <cmath>

namespace UiTextures {

namespace {

const float kProgressPi = 3.14159265f;
const Rgba kProgressInk{30, 30, 36, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kViolet{150, 100, 200, 255};
const Rgba kTeal{40, 160, 160, 255};

Image progressSlab(int w, int h, const Rgba& top, const Rgba& bottom, const Rgba& border, float radius, float borderWidth) {
    Image image(w, h);
    paintSlab(image, Slab{.top = top, .bottom = bottom, .border = border, .radius = radius, .borderWidth = borderWidth});
    return image;
}

// A star of points tips (a disc for 0), blended over what is there.
void progressStar(Image& image, int points, float radius, const Rgba& colour, float cx, float cy) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float px = x + 0.5f - cx, py = y + 0.5f - cy;
            float reach = radius;
            if (points > 0) {
                const float a = std::atan2(py, px) * points;
                reach = radius * (0.7f + 0.3f * std::cos(a));
            }
            const float cover = std::clamp(reach - std::hypot(px, py) + 0.5f, 0.0f, 1.0f);
            if (cover <= 0.0f) continue;
            const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
            const Rgba under{float(image.rgba[i]), float(image.rgba[i + 1]), float(image.rgba[i + 2]),
                             float(image.rgba[i + 3])};
            image.set(x, y, mix(under, colour, cover));
        }
    }
}

// An achievement's picture: a medal of its own colour and number of points.
Image medal(float hue, int points) {
    const Rgba colour{127.5f + 127.5f * std::cos(hue), 127.5f + 127.5f * std::cos(hue - 2.1f),
                      127.5f + 127.5f * std::cos(hue + 2.1f), 255};
    Image image = progressSlab(64, 64, mix(colour, kWhite, 0.55f), mix(colour, kProgressInk, 0.25f), kProgressInk, 10, 2);
    progressStar(image, points, 20.0f, colour, 32, 32);
    progressStar(image, 0, 9.0f, mix(colour, kWhite, 0.7f), 32, 32);
    return image;
}

// The bonus level's number is written over the middle in white: the slab
// is deep enough for it, and the finished look's gold star is an outline
// around a middle of the slab's own colour.
Image bonusIcon(const Rgba& tint, bool finished) {
    const Rgba top = mix(tint, kProgressInk, 0.2f), bottom = mix(tint, kProgressInk, 0.6f);
    Image image = progressSlab(40, 30, top, bottom, kProgressInk, 8, 2);
    progressStar(image, 5, 10.0f, finished ? Rgba{255, 220, 80, 255} : Rgba{90, 90, 100, 255}, 20, 15);
    if (finished) progressStar(image, 5, 7.5f, mix(top, bottom, 0.5f), 20, 15);
    return image;
}

Image art(const Rgba& tint, bool unlocked) {
    Image image = progressSlab(36, 26, unlocked ? mix(tint, kWhite, 0.4f) : Rgba{90, 90, 100, 255},
                       unlocked ? tint : Rgba{60, 60, 70, 255}, kProgressInk, 6, 2);
    progressStar(image, unlocked ? 6 : 0, 8.0f, unlocked ? Rgba{255, 230, 90, 255} : Rgba{40, 40, 48, 255}, 18, 13);
    return image;
}

}  // namespace

// The twenty-eight achievements, each its own medal.
Image paintAchievement(int index) { return medal(0.7f * float(index), 3 + index % 5); }

Image paintAchLocked() {
    Image image = progressSlab(64, 64, {120, 120, 130, 255}, {60, 60, 70, 255}, kProgressInk, 10, 2);
    progressStar(image, 0, 12.0f, {30, 30, 36, 255}, 32, 28);
    progressStar(image, 0, 5.0f, {160, 160, 170, 255}, 32, 28);
    return image;
}

Image paintChalPanel() { return progressSlab(64, 48, {240, 230, 250, 235}, {210, 190, 235, 235}, {90, 50, 130, 255}, 10, 2); }
Image paintChalPanelAgents() {
    return progressSlab(64, 48, {225, 245, 245, 235}, {185, 225, 225, 235}, {20, 90, 96, 255}, 10, 2);
}
Image paintZorbChallengePanel() {
    return progressSlab(64, 48, {225, 210, 245, 235}, {190, 165, 225, 235}, {90, 50, 130, 255}, 10, 2);
}
Image paintAgentsChallengeFrame() {
    return progressSlab(64, 48, {205, 235, 235, 235}, {165, 210, 210, 235}, {20, 90, 96, 255}, 10, 2);
}
// Deep enough at its top for its white caption to read.
Image paintChalButton() { return progressSlab(64, 30, {50, 110, 175, 255}, {25, 70, 130, 255}, kProgressInk, 8, 2); }
// Held, the button sinks into a deeper blue rather than lighting up: the
// outlined caption keeps its white fill whatever ink the look gives it, and
// white would not read on a pale slab.
Image paintChalButtonLit() { return progressSlab(64, 30, {35, 85, 150, 255}, {15, 50, 105, 255}, kProgressInk, 8, 2); }
// Gold is too light for a white caption: the layouts give this look a dark
// ink of its own.
Image paintChalButtonDone() {
    Image image = progressSlab(64, 30, {250, 210, 90, 255}, {200, 150, 40, 255}, kProgressInk, 8, 2);
    // The tick keeps to the button's right fifth: the caption, centred,
    // stays left of it.
    progressStar(image, 5, 5.5f, kWhite, 57.5f, 15);
    return image;
}
Image paintChalBonusLocked() { return bonusIcon({110, 110, 118, 255}, false); }
Image paintBonusIconOpen() { return bonusIcon(kTeal, false); }
Image paintBonusIconFinished() { return bonusIcon(kTeal, true); }
Image paintZorbBonusIconOpen() { return bonusIcon(kViolet, false); }
Image paintZorbBonusIconFinished() { return bonusIcon(kViolet, true); }
Image paintChalLock() { return progressSlab(32, 32, {20, 20, 30, 210}, {10, 10, 20, 230}, {10, 10, 20, 230}, 10, 0); }
Image paintChalLockText() { return progressSlab(32, 24, {255, 255, 255, 40}, {255, 255, 255, 20}, {255, 255, 255, 90}, 8, 1); }
Image paintChalDeco() {
    Image image(12, 12);
    progressStar(image, 4, 6.0f, kWhite, 6, 6);
    return image;
}
Image paintChalArtLocked() { return art(kViolet, false); }
Image paintZorbChallengeArt() { return art(kViolet, true); }
Image paintAgentsChallengeArt() { return art(kTeal, true); }
// Deep enough for its white caption to read.
Image paintZorbUiButton() { return progressSlab(90, 34, {160, 105, 205, 255}, {95, 45, 145, 255}, kProgressInk, 10, 2); }

}  // namespace UiTextures
