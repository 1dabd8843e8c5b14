// The supply family: spouts (open, touch), drains, connectors, the spray
// device and the fluid converter; and the scrolling texture of vacuum zones.
//
// Sheet "supply_atlas" under /Tovik/Objects, 32-pixel frames. Spouts are
// drawn pointing down (their mouth at the bottom edge of the frame).

#include "objectart/ObjectArt.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ObjectArt {

namespace {

const Rgba kPipe{118, 132, 146, 255};
const Rgba kPipeDark{70, 80, 92, 255};
const Rgba kPipeLight{176, 190, 204, 255};
const Rgba kSupplyBrass{196, 150, 64, 255};
const Rgba kRed{204, 58, 46, 255};
const Rgba kSupplyShadow{24, 26, 30, 255};
const Rgba kSupplyGlass{210, 228, 240, 110};
const Rgba kFluids[3] = {{236, 240, 244, 235}, {60, 140, 226, 240}, {44, 30, 52, 245}};

void pipe(const Sheet::Frame& f) {
    f.box(10, 0, 22, 26, kPipeDark);
    f.box(11, 0, 21, 25, kPipe);
    f.box(13, 0, 15, 25, kPipeLight);
    f.box(7, 24, 25, 30, kPipeDark);  // the flange at the mouth
    f.box(8, 25, 24, 29, kPipe);
}

void valve(const Sheet::Frame& f) {
    f.ring(16, 16, 11, 3, kRed);
    for (int k = 0; k < 4; ++k) {
        const float a = float(k) * 0.7853982f * 2.0f;
        f.line(16, 16, 16 + 10 * std::cos(a), 16 + 10 * std::sin(a), 2, kRed);
    }
    f.disc(16, 16, 3, kSupplyBrass);
}

void touchSpout(const Sheet::Frame& f) {
    pipe(f);
    f.disc(16, 10, 6, kSupplyShadow);
    f.disc(16, 10, 5, kRed);
    f.disc(14.5f, 8.5f, 1.5f, Rgba{255, 190, 180, 200});
}

void drain(const Sheet::Frame& f) {
    f.disc(16, 16, 14, kPipeDark);
    f.disc(16, 16, 11, kSupplyShadow);
    for (int k = 0; k < 5; ++k) f.box(6.0f + 4.5f * float(k), 7, 7.5f + 4.5f * float(k), 25, kPipe);
}

void connector(const Sheet::Frame& f) {
    // A funnel opening upwards into a pipe.
    for (int y = 2; y < 18; ++y) {
        const float half = 14.0f - float(y - 2) * 0.55f;
        f.box(16 - half, float(y), 16 + half, float(y + 1), y < 4 ? kPipeLight : kPipe);
    }
    f.box(11, 17, 21, 32, kPipeDark);
    f.box(12, 17, 20, 32, kPipe);
}

void converterBody(const Sheet::Frame& f) {
    f.box(3, 3, 29, 29, kPipeDark);
    f.box(5, 5, 27, 27, kPipe);
    f.box(8, 8, 24, 24, kSupplyShadow);
}

// The window of the converter, the fluid filling it to level (0..1).
void glass(const Sheet::Frame& f, const Rgba& fluid, float level) {
    const float top = 24.0f - 16.0f * level;
    f.box(8, top, 24, 24, fluid);
    f.box(8, 8, 24, 24, kSupplyGlass);
}

void handle(const Sheet::Frame& f) {
    f.line(4, 16, 28, 16, 3, kPipeDark);
    f.disc(28, 16, 3.5f, kRed);
    f.disc(4, 16, 3, kSupplyBrass);
}

void particlotronBase(const Sheet::Frame& f) {
    f.box(4, 18, 28, 30, kPipeDark);
    f.box(6, 20, 26, 28, kPipe);
    f.disc(16, 14, 9, kPipeDark);
    f.disc(16, 14, 7, kSupplyBrass);
}

// The spray device's dish: idle, glowing while it shoots, cracking as it breaks.
void piece(const Sheet::Frame& f, int glow, int cracks) {
    f.disc(16, 16, 12, kPipeDark);
    f.disc(16, 16, 10, kPipeLight);
    if (glow > 0) f.disc(16, 16, 4.0f + 3.0f * float(glow), Rgba{120, 220, 255, 160.0f + 40.0f * float(glow)});
    for (int k = 0; k < cracks; ++k) {
        const float a = 0.9f + 2.1f * float(k);
        f.line(16, 16, 16 + 13 * std::cos(a), 16 + 13 * std::sin(a), 1.5f, kSupplyShadow);
    }
}

// Soft vertical streaks that tile: the zone's texture runs v from the mouth
// to the rim, so the streaks scroll along the pull.
std::vector<uint8_t> windZone(int size) {
    std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4, 255);
    const float twoPi = 6.2831853f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            float a = 0.0f;
            for (int k = 1; k <= 3; ++k) {
                const float phase = std::sin(twoPi * (v * float(k) + 0.37f * float(k * k)));
                a += 0.5f + 0.5f * std::sin(twoPi * (u * float(2 * k + 1) + 0.25f * phase));
            }
            a = std::pow(a / 3.0f, 3.0f);
            rgba[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3] = uint8_t(std::lround(a * 255.0f));
        }
    }
    return rgba;
}

}  // namespace

bool paintSupplyObjects(const std::string& contentFolder) {
    Sheet sheet(32, 8, 3);
    pipe(sheet.add("spout_body"));
    valve(sheet.add("spout_valve"));
    touchSpout(sheet.add("touch_spout"));
    drain(sheet.add("drain"));
    connector(sheet.add("connector"));
    converterBody(sheet.add("converter_body"));
    const char* fluidNames[3] = {"steam", "water", "ooze"};
    for (int fluid = 0; fluid < 3; ++fluid) {
        for (int level = 1; level <= 3; ++level) {
            glass(sheet.add(std::string("converter_") + fluidNames[fluid] + "_" + std::to_string(level)),
                  kFluids[fluid], float(level) / 3.0f);
        }
    }
    handle(sheet.add("converter_handle"));
    particlotronBase(sheet.add("particlotron_base"));
    piece(sheet.add("particlotron_idle"), 0, 0);
    piece(sheet.add("particlotron_shoot_1"), 1, 0);
    piece(sheet.add("particlotron_shoot_2"), 2, 0);
    for (int k = 1; k <= 3; ++k) piece(sheet.add("particlotron_break_" + std::to_string(k)), 0, k);
    bool ok = sheet.write(contentFolder + "/Objects", "supply_atlas", "/Tovik/Objects");
    const int zone = 64;
    const std::vector<uint8_t> wind = windZone(zone);
    ok &= ToolImages::writeWebp(contentFolder + "/Textures/pattern_wind_zone.webp", wind.data(), zone, zone, true);
    return ok;
}

}  // namespace ObjectArt
