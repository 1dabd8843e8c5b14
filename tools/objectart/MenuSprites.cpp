// The tube screens' animated sprites: the tube door and its frame (plain and
// in the spring festival's colours) and the three calendar gifts of level
// select. Each sprite has a sheet of 64-pixel frames under /Tovik/Sprites.
//
// The door slides its two leaves apart over four frames ("OPEN" plays once);
// a gift bobs in two frames ("idle") and bursts open in four ("open").

#include "objectart/ObjectArt.h"

#include <cmath>
#include <string>

namespace ObjectArt {

namespace {

const int kMenuFrame = 64;

struct DoorColours {
    Rgba leaf, edge, rivet, frame, frameEdge;
};

const DoorColours kPlainDoor = {
    .leaf = {120, 130, 140, 255}, .edge = {60, 66, 74, 255}, .rivet = {210, 210, 200, 255},
    .frame = {80, 90, 100, 255}, .frameEdge = {30, 34, 40, 255}};
const DoorColours kFeskelDoor = {
    .leaf = {90, 170, 90, 255}, .edge = {40, 90, 40, 255}, .rivet = {250, 220, 90, 255},
    .frame = {200, 120, 60, 255}, .frameEdge = {110, 60, 20, 255}};

// opened: 0 closed .. 1 fully apart.
void paintDoorLeaves(const Sheet::Frame& f, const DoorColours& c, float opened) {
    const float half = 24.0f * (1.0f - opened);
    if (half < 0.5f) return;
    f.box(32 - 4 - half, 10, 32 - 4, 58, c.edge);
    f.box(32 - 4 - half + 1.5f, 11.5f, 32 - 4 - 1.5f, 56.5f, c.leaf);
    f.box(32 + 4, 10, 32 + 4 + half, 58, c.edge);
    f.box(32 + 4 + 1.5f, 11.5f, 32 + 4 + half - 1.5f, 56.5f, c.leaf);
    for (float y : {18.0f, 34.0f, 50.0f}) {
        f.disc(32 - 4 - half * 0.5f, y, 1.6f, c.rivet);
        f.disc(32 + 4 + half * 0.5f, y, 1.6f, c.rivet);
    }
}

bool paintDoor(const std::string& folder, const std::string& stem, const std::string& frameStem,
               const DoorColours& c) {
    Sheet door(kMenuFrame, 4, 2);
    const char* names[] = {"door_closed", "door_open_1", "door_open_2", "door_open_3", "door_open_4"};
    for (int i = 0; i < 5; ++i) paintDoorLeaves(door.add(stem + "_" + names[i]), c, float(i) / 4.0f);
    if (!door.write(folder, stem + "_atlas", "/Tovik/Sprites")) return false;
    Sheet frame(kMenuFrame, 1, 1);
    Sheet::Frame f = frame.add(frameStem);
    // The frame: two posts and a lintel round an open middle.
    f.box(2, 4, 10, 63, c.frameEdge);
    f.box(3.5f, 5.5f, 8.5f, 63, c.frame);
    f.box(54, 4, 62, 63, c.frameEdge);
    f.box(55.5f, 5.5f, 60.5f, 63, c.frame);
    f.box(2, 2, 62, 10, c.frameEdge);
    f.box(3.5f, 3.5f, 60.5f, 8.5f, c.frame);
    return frame.write(folder, frameStem + "_atlas", "/Tovik/Sprites");
}

struct GiftColours {
    Rgba paper, ribbon, shade;
};

const GiftColours kGifts[3] = {
    {.paper = {200, 50, 60, 255}, .ribbon = {250, 215, 80, 255}, .shade = {130, 25, 35, 255}},
    {.paper = {50, 130, 200, 255}, .ribbon = {240, 240, 250, 255}, .shade = {25, 70, 130, 255}},
    {.paper = {70, 160, 80, 255}, .ribbon = {210, 60, 170, 255}, .shade = {35, 95, 45, 255}},
};

// lift: how far the lid has risen; burst 0..1 scatters the paper.
void paintGift(const Sheet::Frame& f, const GiftColours& c, float lift, float burst) {
    const float fade = 1.0f - burst;
    auto faded = [fade](Rgba colour) { return Rgba{colour.r, colour.g, colour.b, colour.a * fade}; };
    f.box(12, 26, 52, 58, faded(c.shade));
    f.box(13.5f, 27.5f, 50.5f, 56.5f, faded(c.paper));
    f.box(29, 27, 35, 57, faded(c.ribbon));
    const float lidY = 18 - lift;
    f.box(9, lidY, 55, lidY + 9, faded(c.shade));
    f.box(10.5f, lidY + 1.5f, 53.5f, lidY + 7.5f, faded(c.paper));
    f.box(29, lidY, 35, lidY + 9, faded(c.ribbon));
    f.ring(26, lidY - 3, 4, 2, faded(c.ribbon));
    f.ring(38, lidY - 3, 4, 2, faded(c.ribbon));
    if (burst > 0.0f) {
        for (int k = 0; k < 8; ++k) {
            const float a = float(k) * 0.785398f;
            const float r = 8.0f + 22.0f * burst;
            f.disc(32 + std::cos(a) * r, 36 + std::sin(a) * r, 2.5f, k % 2 ? c.ribbon : c.paper);
        }
    }
}

bool paintCalendarGift(const std::string& folder, int index) {
    const std::string stem = "calendar_0" + std::to_string(index + 1);
    // Four columns: the sheet stays 256 wide, a power of two.
    Sheet sheet(kMenuFrame, 4, 2);
    const GiftColours& c = kGifts[index];
    paintGift(sheet.add(stem + "_idle_1"), c, 0.0f, 0.0f);
    paintGift(sheet.add(stem + "_idle_2"), c, 2.0f, 0.0f);
    paintGift(sheet.add(stem + "_open_1"), c, 5.0f, 0.0f);
    paintGift(sheet.add(stem + "_open_2"), c, 10.0f, 0.3f);
    paintGift(sheet.add(stem + "_open_3"), c, 14.0f, 0.7f);
    paintGift(sheet.add(stem + "_open_4"), c, 16.0f, 1.0f);
    return sheet.write(folder, stem + "_atlas", "/Tovik/Sprites");
}

}  // namespace

bool paintMenuSprites(const std::string& contentFolder) {
    const std::string folder = contentFolder + "/Sprites";
    bool ok = paintDoor(folder, "ui_door", "ui_door_frame", kPlainDoor);
    ok &= paintDoor(folder, "ui_door_feskel", "ui_door_frame_feskel", kFeskelDoor);
    for (int i = 0; i < 3; ++i) ok &= paintCalendarGift(folder, i);
    return ok;
}

}  // namespace ObjectArt
