// The goal objects' art: generators with their gear and meter, the goal
// doors of both stories with their frames, the portal with its beam, fans,
// grates and the balloon vacuum. Everything is painted into one atlas,
// "goal_objects_atlas.png" with its image list, whose images the objects'
// sprite files name. The images differ in size, so this family packs its
// own atlas in rows instead of using square frames.

#include "objectart/ObjectArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace ObjectArt {

namespace {

// Paints the goal objects' images in memory and saves them as one atlas picture with an XML list
// of where the images lie. The shape functions return closures that give a signed distance, and
// Image::paint turns such a distance into soft-edged colour, so an image is built back to front by
// the order of its paint calls. paintAll collects the finished images, pack gives them places, and
// paintGoalObjects copies the pixels over and writes both files. The placements point into the
// vector from paintAll, so that vector must stay alive and unchanged until the copying is done.
const float kGoalPi = 3.14159265f;

// Channels run from 0 to 1 and are not premultiplied; alpha is multiplied in only when the atlas
// bytes are written.
struct Colour {
    float r, g, b, a;
};

// A canvas that starts fully transparent, with its rows stored one after another and y growing
// downwards. The name goes into the image list as it stands.
struct Image {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;

    Image(const std::string& n, int w, int h) : name(n), width(w), height(h), pixels(size_t(w * h), Colour{0, 0, 0, 0}) {}
    // Paints every pixel the shape covers (coverage 0..1 from its signed
    // distance), over what is there.
    void paint(const std::function<float(float, float)>& distance, Colour colour) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The distance is sampled at the pixel's centre, hence the added half.
                const float d = distance(float(x) + 0.5f, float(y) + 0.5f);
                // The edge is a ramp one pixel wide: a distance of -0.5 or less covers the pixel
                // fully, 0 covers half of it, and 0.5 or more leaves it alone. The colour's own
                // alpha then scales the cover.
                const float cover = std::min(1.0f, std::max(0.0f, 0.5f - d)) * colour.a;
                if (cover <= 0.0f) continue;
                Colour& p = pixels[size_t(y * width + x)];
                p.r = p.r * (1.0f - cover) + colour.r * cover;
                p.g = p.g * (1.0f - cover) + colour.g * cover;
                p.b = p.b * (1.0f - cover) + colour.b * cover;
                // Alpha builds up towards 1 and cannot pass it: a cover of 0.5 over an alpha of
                // 0.5 gives 0.75.
                p.a = p.a + (1.0f - p.a) * cover;
            }
        }
    }
};

// The three colour channels are given as 0 to 255, but alpha as 0 to 1.
Colour rgb(int r, int g, int b, float a = 1.0f) { return Colour{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, a}; }

// Signed distances, negative inside.
std::function<float(float, float)> box(float x0, float y0, float x1, float y1, float round = 0.0f) {
    return [=](float x, float y) {
        const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
        // The half sizes shrink by the corner radius and the last step takes the radius off the
        // distance again, so rounding does not change the outer size. For box(1, 4, 63, 47, 5), hx
        // is 31 - 5 = 26; at x = 63, halfway down, dx is 5 and the result is 5 - 5 = 0, right on
        // the edge.
        const float hx = (x1 - x0) * 0.5f - round, hy = (y1 - y0) * 0.5f - round;
        const float dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
        const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
        // The first term measures from outside the inner box, the second is the negative depth
        // within it; one of them is zero at any point.
        return outside + std::min(std::max(dx, dy), 0.0f) - round;
    };
}

std::function<float(float, float)> disc(float cx, float cy, float radius) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

std::function<float(float, float)> segment(float ax, float ay, float bx, float by, float width) {
    return [=](float x, float y) {
        const float dx = bx - ax, dy = by - ay;
        // t is the nearest point along the line, held between the two ends, which gives the stroke
        // round caps. The ends must differ, because the squared length is the divisor.
        const float t = std::min(1.0f, std::max(0.0f, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)));
        return std::hypot(x - ax - t * dx, y - ay - t * dy) - width * 0.5f;
    };
}

// A gear of teeth teeth about (cx, cy).
std::function<float(float, float)> gear(float cx, float cy, float radius, int teeth) {
    return [=](float x, float y) {
        const float a = std::atan2(y - cy, x - cx);
        // The radius jumps between tip and root as the angle turns, with a tooth filling about 40
        // percent of its pitch. A radius of 15 gives roots at 11.7. Because of the jump the sides
        // of the teeth are hard steps, while tips and roots get the soft edge.
        const float tooth = std::cos(a * float(teeth)) > 0.3f ? radius : radius * 0.78f;
        return std::hypot(x - cx, y - cy) - tooth;
    };
}

const Colour kSteel = rgb(112, 124, 138), kSteelDark = rgb(62, 70, 82), kSteelLight = rgb(170, 182, 194);
const Colour kGoalBrass = rgb(196, 156, 72), kBrassDark = rgb(128, 96, 40);
// The shadow is half transparent and darkens what is already painted, so it has to come after the
// surface it lies on.
const Colour kGoalGlass = rgb(208, 232, 238), kGoalShadow = rgb(20, 24, 30, 0.5f);

Image generatorBody() {
    Image im("gen_body", 64, 48);
    // A dark box with a lighter one inset by two pixels leaves a dark rim; the frame, the fan
    // housing and the door halves are built in the same way.
    im.paint(box(1, 4, 63, 47, 5), kSteelDark);
    im.paint(box(3, 6, 61, 45, 4), kSteel);
    im.paint(box(6, 10, 30, 38, 3), kGoalShadow);   // the gear's bay
    im.paint(box(36, 10, 58, 34, 3), kSteelDark);  // the meter's window
    for (int i = 0; i < 4; ++i) im.paint(disc(8.0f + 16.0f * float(i), 42, 1.6f), kSteelLight);  // rivets
    im.paint(box(20, 0, 44, 5, 2), kSteelDark);  // the intake on top
    return im;
}

Image generatorGear() {
    Image im("gen_gear", 32, 32);
    im.paint(gear(16, 16, 15, 10), kBrassDark);
    // Same centre and tooth count as the dark gear below, so the teeth line up and a rim of about
    // 1.5 pixels shows.
    im.paint(gear(16, 16, 13.5f, 10), kGoalBrass);
    im.paint(disc(16, 16, 4), kBrassDark);
    return im;
}

// The meter's dial with its needle at a fraction of the scale; broken
// meters are splashed, scorched or frosted.
Image meter(const std::string& name, float needle, Colour face) {
    Image im(name, 24, 24);
    im.paint(disc(12, 12, 11.5f), kSteelDark);
    im.paint(disc(12, 12, 10), face);
    for (int k = 0; k <= 4; ++k) {
        // Five ticks sweep clockwise from 198 degrees at the lower left, through straight up at k
        // = 2, to -18 degrees at the lower right. The sine is subtracted because y grows downwards
        // here.
        const float a = kGoalPi * (1.1f - 1.2f * float(k) / 4.0f);
        im.paint(segment(12 + 8 * std::cos(a), 12 - 8 * std::sin(a), 12 + 9.5f * std::cos(a), 12 - 9.5f * std::sin(a), 1),
                 kSteelDark);
    }
    // Must stay the same formula as for the ticks, with needle in place of k / 4, or the needle no
    // longer agrees with the scale. A needle of 0.3 points to about 133 degrees, up and to the
    // left.
    const float a = kGoalPi * (1.1f - 1.2f * needle);
    im.paint(segment(12, 12, 12 + 8 * std::cos(a), 12 - 8 * std::sin(a), 1.5f), rgb(200, 40, 30));
    im.paint(disc(12, 12, 1.8f), kSteelDark);
    return im;
}

Image brokenMeter(const std::string& name, Colour stain, int seed) {
    // Starts from a meter at rest, so the stains and the crack lie over the needle and the hub.
    Image im = meter(name, 0.0f, kGoalGlass);
    for (int k = 0; k < 6; ++k) {
        // The angles come from the loop counter and the seed alone, so the same seed gives the
        // same splash on every run.
        const float a = float(k * 61 + seed * 17) * 0.37f;
        // Blobs sit 5 pixels from the centre with radii of 2.5 to 4.5, so they reach 9.5 at most
        // and stay within the face's radius of 10.
        im.paint(disc(12 + 5 * std::cos(a), 12 + 5 * std::sin(a), 2.5f + float((k + seed) % 3)), stain);
    }
    im.paint(segment(5, 6, 19, 18, 1), rgb(40, 40, 40, 0.8f));  // the crack
    return im;
}

// A frame round the lights: a border with a hollow middle, so that the
// lights and the door show through.
Image doorFrame() {
    Image im("door_frame", 80, 112);
    im.paint(box(0, 0, 80, 112, 8), kSteelDark);
    im.paint(box(2, 2, 78, 110, 7), kSteel);
    for (size_t i = 0; i < im.pixels.size(); ++i) {
        // The 80 here is the image's width and must change with it, since it turns the index back
        // into a column and a row.
        const float x = float(i % 80) + 0.5f, y = float(i / 80) + 0.5f;
        const float d = box(8, 8, 72, 104, 4)(x, y);
        // Painting can only add cover, so the hole is cut by scaling alpha down. This is the
        // reverse of the ramp in paint: 0 well inside the opening, 0.5 on its edge and 1 outside.
        const float keep = std::min(1.0f, std::max(0.0f, 0.5f + d));
        im.pixels[i].a *= keep;
    }
    // Painted after the cut, in the middle of the left border, which is 8 pixels wide.
    for (int i = 0; i < 5; ++i) im.paint(disc(4, 12.0f + 22.0f * float(i), 1.5f), kSteelLight);
    return im;
}

// The door's panel: two halves that slide apart as it opens (open is 0 to 1).
Image doorPanel(const std::string& name, float open, Colour colour, Colour edge) {
    Image im(name, 64, 96);
    // Each half draws back by up to 30 of its 32 pixels. At 0.5 the left half ends at x = 17 and
    // the right one starts at 47; at 1 a strip of edge colour two pixels wide remains on either
    // side.
    const float gap = 30.0f * open;
    im.paint(box(0, 0, 32 - gap, 96, 2), edge);
    im.paint(box(1, 1, 31 - gap, 95, 2), colour);
    im.paint(box(32 + gap, 0, 64, 96, 2), edge);
    im.paint(box(33 + gap, 1, 63, 95, 2), colour);
    // The seam belongs only to a shut door; in the other images the gap itself parts the halves.
    if (open < 0.01f) im.paint(segment(32, 4, 32, 92, 1.5f), edge);
    return im;
}

Image smudge(const std::string& name, int seed, Colour colour) {
    Image im(name, 64, 80);
    for (int k = 0; k < 9; ++k) {
        const float a = float(k * 47 + seed * 29) * 0.61f;
        // The remainder takes each value from 0 to 8 once over the nine discs, so a smudge has
        // radii from 10 to 18 whatever the seed, only in another order.
        const float r = 10.0f + float((k * 7 + seed) % 9);
        // Uses a fixed alpha of 0.35 in place of the given colour's own, so overlaps grow denser:
        // two discs give about 0.58. Centres stray at most 14 across and 20 down, which keeps even
        // the largest disc inside the image.
        im.paint(disc(32 + 14 * std::cos(a), 40 + 20 * std::sin(a * 1.3f), r), Colour{colour.r, colour.g, colour.b, 0.35f});
    }
    return im;
}

Image portalBody() {
    Image im("portal_body", 112, 144);
    const auto arch = [](float x, float y) {
        // A half circle above y = 56 and straight sides below it; the two meet without a step
        // because both are 54 from the centre line there.
        const float outer = y < 56 ? std::hypot(x - 56, y - 56) - 54 : std::fabs(x - 56) - 54;
        return std::max(outer, y - 142);
    };
    const auto inner = [](float x, float y) {
        const float d = y < 56 ? std::hypot(x - 56, y - 56) - 42 : std::fabs(x - 56) - 42;
        // The limit lies beyond the image's height of 144, so the opening runs out at the foot
        // without a sill.
        return std::max(d, y - 146);
    };
    im.paint(arch, rgb(84, 64, 120));
    im.paint(inner, rgb(36, 24, 56));
    for (int k = 0; k < 7; ++k) {
        const float a = kGoalPi * float(k) / 6.0f;
        // A radius of 48 is the middle of the band between 42 and 54. The seven lights stand 30
        // degrees apart from the right end of the arch to the left.
        im.paint(disc(56 + 48 * std::cos(a), 56 - 48 * std::sin(a), 3), rgb(250, 214, 96));
    }
    return im;
}

Image portalBeam(const std::string& name, float phase) {
    Image im(name, 48, 32);
    for (int k = 0; k < 3; ++k) {
        // The width swings between 2 and 10 pixels, and the offset per ray keeps the three from
        // swelling together. The phase is all that differs between the beam images.
        const float w = 6.0f + 4.0f * std::sin(phase + float(k) * 2.1f);
        im.paint(segment(24, 31, 24 + float(k - 1) * 10, 2, w), rgb(255, 236, 140, 0.45f));
    }
    im.paint(segment(24, 31, 24, 4, 3), rgb(255, 250, 220));
    return im;
}

Image fanHousing() {
    Image im("fan_housing", 48, 32);
    im.paint(box(0, 2, 48, 32, 4), kSteelDark);
    im.paint(box(2, 4, 46, 30, 3), kSteel);
    im.paint(box(5, 2, 43, 12, 2), kGoalShadow);  // the mouth
    for (int i = 0; i < 6; ++i) im.paint(segment(8 + 6.4f * float(i), 3, 8 + 6.4f * float(i), 11, 1.2f), kSteelDark);
    return im;
}

Image fanBlades(const std::string& name, float turn) {
    Image im(name, 40, 20);
    for (int k = 0; k < 3; ++k) {
        const float a = turn + 2.0f * kGoalPi * float(k) / 3.0f;
        // A turning blade seen from the side looks as wide as the cosine of its angle. The extra
        // pixel at both ends below keeps a blade that is edge-on visible.
        const float w = 18.0f * std::fabs(std::cos(a));
        im.paint(box(20 - w * 0.5f - 1, 4 + 4 * float(k), 20 + w * 0.5f + 1, 7 + 4 * float(k), 1.5f), kSteelLight);
    }
    return im;
}

Image grateBars() {
    Image im("grate", 64, 10);
    im.paint(box(0, 0, 64, 3, 1), kSteelDark);
    im.paint(box(0, 7, 64, 10, 1), kSteelDark);
    // With a step of 7.4 the ninth bar runs from 61.2 to 64.2, so the row ends at the image's
    // right edge.
    for (int i = 0; i < 9; ++i) im.paint(box(2 + 7.4f * float(i), 0, 5 + 7.4f * float(i), 10, 1), kSteel);
    return im;
}

Image vacuumTube() {
    Image im("vacuum_tube", 48, 74);
    im.paint(box(4, 0, 44, 62, 6), kSteelDark);
    im.paint(box(7, 0, 41, 60, 5), rgb(150, 186, 120));
    // Overlaps the tube's last rows, which hides the joint.
    im.paint(box(0, 58, 48, 74, 4), kSteelDark);  // the mouth
    im.paint(box(6, 64, 42, 74, 3), kGoalShadow);
    return im;
}

Image dot(const std::string& name, Colour colour) {
    Image im(name, 4, 4);
    im.paint(disc(2, 2, 2), colour);
    return im;
}

std::vector<Image> paintAll() {
    // The names given here end up in the image list, and the sprite files refer to them, so
    // renaming one means changing its users too.
    std::vector<Image> images;
    images.push_back(generatorBody());
    images.push_back(generatorGear());
    images.push_back(meter("meter_idle", 0.0f, kGoalGlass));
    images.push_back(meter("meter_low", 0.3f, kGoalGlass));
    images.push_back(meter("meter_mid", 0.6f, kGoalGlass));
    images.push_back(meter("meter_high", 0.9f, kGoalGlass));
    images.push_back(meter("meter_win", 1.0f, rgb(190, 240, 170)));
    images.push_back(brokenMeter("meter_goo", rgb(70, 24, 96, 0.9f), 1));
    images.push_back(brokenMeter("meter_heat", rgb(230, 110, 30, 0.85f), 2));
    images.push_back(brokenMeter("meter_cold", rgb(170, 220, 250, 0.9f), 3));
    images.push_back(doorFrame());
    const Colour panel = rgb(78, 96, 118), panelEdge = rgb(40, 50, 64);
    images.push_back(doorPanel("door_closed", 0.0f, panel, panelEdge));
    images.push_back(doorPanel("door_opening_1", 0.35f, panel, panelEdge));
    images.push_back(doorPanel("door_opening_2", 0.7f, panel, panelEdge));
    images.push_back(doorPanel("door_open", 1.0f, panel, panelEdge));
    const Colour zorb = rgb(96, 104, 70), zorbEdge = rgb(48, 54, 30);
    images.push_back(doorPanel("zorb_door_open", 1.0f, zorb, zorbEdge));
    images.push_back(doorPanel("zorb_door_half", 0.5f, zorb, zorbEdge));
    images.push_back(doorPanel("zorb_door_closed", 0.0f, zorb, zorbEdge));
    images.push_back(dot("door_corner", rgb(255, 0, 255)));
    images.push_back(dot("zorb_smoke", rgb(120, 120, 120, 0.5f)));
    for (int k = 1; k <= 3; ++k) images.push_back(smudge("zorb_purple_" + std::to_string(k), k, rgb(150, 60, 200)));
    images.push_back(portalBody());
    for (int k = 1; k <= 3; ++k) images.push_back(portalBeam("portal_beam_" + std::to_string(k), float(k) * 1.3f));
    images.push_back(fanHousing());
    Image fanGear("fan_gear", 16, 16);
    fanGear.paint(gear(8, 8, 7.5f, 8), kGoalBrass);
    fanGear.paint(disc(8, 8, 2), kBrassDark);
    images.push_back(fanGear);
    // The steps are 20 degrees. Three of them make 60, after which the same three blade widths
    // come back in other rows.
    for (int k = 1; k <= 3; ++k) images.push_back(fanBlades("fan_blades_" + std::to_string(k), float(k) * kGoalPi / 9.0f));
    images.push_back(grateBars());
    images.push_back(vacuumTube());
    return images;
}

// A borrowed image and the corner of its rectangle with the lowest x and y in the atlas.
struct Placed {
    const Image* image;
    int x, y;
};

// Rows of images, tallest first, in an atlas 512 pixels wide; one pixel of
// space round each keeps neighbours from bleeding into each other.
std::vector<Placed> pack(const std::vector<Image>& images, int width, int& height) {
    std::vector<const Image*> order;
    for (const Image& im : images) order.push_back(&im);
    // A stable sort keeps images of equal height in painting order, so the layout depends only on
    // the list.
    std::stable_sort(order.begin(), order.end(), [](const Image* a, const Image* b) { return a->height > b->height; });
    std::vector<Placed> placed;
    int x = 0, y = 0, row = 0;
    for (const Image* im : order) {
        // An image must fit the width together with its one-pixel gap. The portal, the door frame
        // and four door panels bring x to 454; the next panel would need 519, so it opens a row at
        // y = 144 + 1 = 145.
        if (x + im->width + 1 > width) {
            x = 0;
            y += row + 1;
            row = 0;
        }
        placed.push_back({im, x, y});
        x += im->width + 1;
        row = std::max(row, im->height);
    }
    // Doubles from 1 to the first power of two that holds the last row; the present images end at
    // 295, which gives 512. An empty list gives 1.
    height = 1;
    while (height < y + row) height *= 2;
    return placed;
}

}  // namespace

// Tries both files and returns true only if both were written.
bool paintGoalObjects(const std::string& contentFolder) {
    const std::string objectsDir = contentFolder + "/Objects";
    const std::vector<Image> images = paintAll();
    const int width = 512;
    int height = 0;
    const std::vector<Placed> placed = pack(images, width, height);
    // Starts as zeros, so the gaps and unused space stay transparent.
    std::vector<uint8_t> rgba(size_t(width * height) * 4, 0);
    std::string list = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<!-- Made by tools/objectart: the goal objects' images. -->\n"
                       "<ImageList file=\"/Tovik/Objects/goal_objects_atlas.png\" imgSize=\"" +
                       std::to_string(width) + " " + std::to_string(height) +
                       "\" textureBasePath=\"/Tovik/Objects/goal/\">\n";
    for (const Placed& p : placed) {
        // Rows are flipped within the image's own rectangle, which itself stays put. For gen_body,
        // 48 high and placed at y = 145, painted row 0 goes to atlas row 192 and row 47 to 145.
        for (int y = 0; y < p.image->height; ++y) {
            for (int x = 0; x < p.image->width; ++x) {
                const Colour& c = p.image->pixels[size_t(y * p.image->width + x)];
                // Painted with y down; sprites show their images with y up.
                const int row = p.y + p.image->height - 1 - y;
                uint8_t* out = &rgba[(size_t(row) * size_t(width) + size_t(p.x + x)) * 4];
                // Stored premultiplied, as the objects are drawn with GL_ONE.
                out[0] = uint8_t(std::lround(255.0f * c.r * c.a));
                // Channels stay within 0 to 1, so the rounded product fits a byte; full green at
                // half alpha is stored as 128.
                out[1] = uint8_t(std::lround(255.0f * c.g * c.a));
                out[2] = uint8_t(std::lround(255.0f * c.b * c.a));
                out[3] = uint8_t(std::lround(255.0f * c.a));
            }
        }
        // The name goes into the XML without escaping, so it must not hold quotes, ampersands or
        // angle brackets.
        list += "  <Image name=\"" + p.image->name + "\" rect=\"" + std::to_string(p.x) + " " + std::to_string(p.y) +
                " " + std::to_string(p.image->width) + " " + std::to_string(p.image->height) + "\" offset=\"0 0\"/>\n";
    }
    list += "</ImageList>\n";
    const std::string listPath = objectsDir + "/goal_objects_atlas.xml";
    const bool listWritten = ToolImages::writeFile(listPath, reinterpret_cast<const uint8_t*>(list.data()), list.size());
    // Not chained to the list's result, so a failed list does not keep the picture from being
    // tried.
    const bool pngWritten = ToolImages::writePng(objectsDir + "/goal_objects_atlas.png", rgba.data(), width, height);
    if (!listWritten || !pngWritten) std::fprintf(stderr, "objectart: could not write the goal objects' atlas\n");
    return listWritten && pngWritten;
}

}  // namespace ObjectArt
