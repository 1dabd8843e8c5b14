// The villain's first evil object, a radio: its normal look and its evil look.
//
// Sheet "evil_objects_atlas" under /Tovik/Objects, 64-pixel frames.

#include "objectart/ObjectArt.h"

#include <string>

namespace ObjectArt {

namespace {

const Rgba kCase{168, 120, 72, 255};
const Rgba kEvilCase{110, 36, 140, 255};
const Rgba kGrille{60, 52, 46, 255};
const Rgba kDial{236, 220, 170, 255};
const Rgba kAerial{150, 156, 166, 255};
const Rgba kKnob{40, 40, 44, 255};

// A box radio: a speaker grille on the left, a dial on the right, two knobs
// and an aerial. The evil look glows red in the dial.
void radio(const Sheet::Frame& f, const Rgba& body, const Rgba& dial) {
    f.line(44, 20, 56, 4, 2, kAerial);
    f.box(8, 20, 56, 54, body);
    f.box(12, 25, 32, 49, kGrille);
    for (int y = 27; y < 48; y += 4) f.line(13, float(y), 31, float(y), 1, Rgba{96, 86, 78, 255});
    f.disc(44, 32, 7, dial);
    f.line(44, 32, 48, 28, 1.5f, kKnob);
    f.disc(40, 46, 3, kKnob);
    f.disc(49, 46, 3, kKnob);
}

}  // namespace

bool paintEvilObjects(const std::string& contentFolder) {
    Sheet sheet(64, 2, 1);
    radio(sheet.add("radio"), kCase, kDial);
    radio(sheet.add("radio_evil"), kEvilCase, Rgba{255, 60, 40, 255});
    return sheet.write(contentFolder + "/Objects", "evil_objects_atlas", "/Tovik/Objects");
}

}  // namespace ObjectArt
