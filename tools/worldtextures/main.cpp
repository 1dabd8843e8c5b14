// worldtextures: paints the textures the level drawing uses (terrain fills
// and outlines, the rock backdrop, the fluid sprite and the fluid bubbles)
// from small procedural recipes and writes them into a content folder.
//
//   worldtextures <folder>       e.g. worldtextures content/Tovik/Textures
//
// Everything is deterministic: the same program writes the same files, so the
// committed images can be checked against a fresh run. The fills and the
// backdrop tile seamlessly (their noise wraps at the image edge).

#include "common/ImageFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    float r, g, b;
};

struct Image {
    int width;
    int height;
    std::vector<uint8_t> rgba;

    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}

    void set(int x, int y, const Rgb& c, float alpha) {
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = to8(c.r);
        p[1] = to8(c.g);
        p[2] = to8(c.b);
        p[3] = to8(alpha * 255.0f);
    }

    static uint8_t to8(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); }
};

// Integer hash of a lattice point, wrapped to the period so noise tiles.
float lattice(int x, int y, int period, uint32_t seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffffu) / 65535.0f;
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise with period cells across the image, in 0..1.
float valueNoise(float u, float v, int period, uint32_t seed) {
    const float x = u * float(period), y = v * float(period);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = smooth(x - float(x0)), fy = smooth(y - float(y0));
    const float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
    const float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float fractalNoise(float u, float v, int period, uint32_t seed) {
    float sum = 0.0f, weight = 0.5f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += weight * valueNoise(u, v, period << octave, seed + uint32_t(octave));
        weight *= 0.5f;
    }
    return sum / 0.9375f;
}

// Distance to the nearest of a tiling set of random points: pebbles and stones.
float cellDistance(float u, float v, int period, uint32_t seed) {
    const float x = u * float(period), y = v * float(period);
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    float best = 2.0f;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const float px = float(cx + dx) + lattice(cx + dx, cy + dy, period, seed);
            const float py = float(cy + dy) + lattice(cx + dx, cy + dy, period, seed + 7u);
            best = std::min(best, std::hypot(px - x, py - y));
        }
    }
    return best;
}

Rgb shade(const Rgb& c, float f) { return {c.r * f, c.g * f, c.b * f}; }

Rgb mix(const Rgb& a, const Rgb& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

template <typename Paint>
Image paint(int w, int h, Paint paintPixel) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float alpha = 1.0f;
            const Rgb c = paintPixel((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h), alpha);
            image.set(x, y, c, alpha);
        }
    }
    return image;
}

// ---------------------------------------------------------------------------
// Writers

// The bubbles and the coal glow are drawn with (one, one minus source alpha)
// blending, which takes colours already multiplied by their alpha.
Image premultiplied(Image image) {
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            image.rgba[i + c] = uint8_t((image.rgba[i + c] * image.rgba[i + 3] + 127) / 255);
        }
    }
    return image;
}

bool writePng(const std::string& path, const Image& image) {
    return ToolImages::writePng(path, image.rgba.data(), image.width, image.height);
}

bool writeWebp(const std::string& path, const Image& image, bool lossless) {
    return ToolImages::writeWebp(path, image.rgba.data(), image.width, image.height, lossless);
}

// ---------------------------------------------------------------------------
// Recipes

const int kFillSize = 128;

Image dirtFill() {
    const Rgb soil{128, 90, 54}, dark{92, 62, 36}, pebble{150, 118, 84};
    return paint(kFillSize, kFillSize, [&](float u, float v, float&) {
        Rgb c = mix(dark, soil, fractalNoise(u, v, 4, 11u));
        const float d = cellDistance(u, v, 12, 23u);
        if (d < 0.22f) c = mix(pebble, c, d / 0.22f);
        return c;
    });
}

Image stoneFill() {
    const Rgb stone{142, 140, 136}, grout{96, 95, 94};
    return paint(kFillSize, kFillSize, [&](float u, float v, float&) {
        const float d = cellDistance(u, v, 6, 31u);
        const float n = fractalNoise(u, v, 8, 37u);
        Rgb c = shade(stone, 0.9f + 0.2f * n);
        if (d > 0.55f) c = mix(c, grout, std::min(1.0f, (d - 0.55f) * 5.0f));
        return c;
    });
}

Image iceFill() {
    const Rgb ice{170, 220, 240}, glint{226, 246, 255};
    return paint(kFillSize, kFillSize, [&](float u, float v, float&) {
        const float streak = 0.5f + 0.5f * std::sin((u + v) * 6.2831853f * 3.0f + 4.0f * fractalNoise(u, v, 4, 41u));
        return mix(ice, glint, 0.35f * streak * streak);
    });
}

Image backdrop(float brightness) {
    const Rgb wall{62, 50, 74}, crack{40, 32, 50};
    return paint(kFillSize, kFillSize, [&](float u, float v, float&) {
        const float n = fractalNoise(u, v, 4, 53u);
        const float d = cellDistance(u, v, 5, 59u);
        Rgb c = shade(wall, 0.85f + 0.3f * n);
        if (d > 0.6f) c = mix(c, crack, std::min(1.0f, (d - 0.6f) * 4.0f));
        return shade(c, brightness);
    });
}

Image solid(int size, const Rgb& c) {
    return paint(size, size, [&](float, float, float&) { return c; });
}

// A soft disc: opaque core, alpha falling to zero at the rim.
Image softDisc(int size, const Rgb& c, float core) {
    return paint(size, size, [&](float u, float v, float& alpha) {
        const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
        alpha = std::clamp((1.0f - r) / (1.0f - core), 0.0f, 1.0f);
        return c;
    });
}

// A bubble: a thin bright rim, a faint inside and a highlight at the top left.
Image bubble(int size, const Rgb& c, float rim) {
    return paint(size, size, [&](float u, float v, float& alpha) {
        const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
        const float ring = std::clamp(1.0f - std::fabs(r - (1.0f - rim)) / rim, 0.0f, 1.0f);
        const float highlight = std::clamp(1.0f - std::hypot(u - 0.35f, v - 0.35f) * 8.0f, 0.0f, 1.0f);
        alpha = r > 1.0f ? 0.0f : std::max({ring, 0.25f, highlight});
        return mix(c, Rgb{255, 255, 255}, highlight);
    });
}

// A puff of steam: a cloud of noise inside a soft disc.
Image puff(int size, uint32_t seed) {
    return paint(size, size, [&](float u, float v, float& alpha) {
        const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
        alpha = std::clamp((1.0f - r) * 1.5f, 0.0f, 1.0f) * (0.55f + 0.45f * fractalNoise(u, v, 2, seed));
        return Rgb{236, 240, 244};
    });
}

// Pipes: v runs across the pipe, u along it. The shading of a lit cylinder,
// a dark rim at both walls and a seam every repeat of the texture.
Rgb pipeShade(float v, const Rgb& metal) {
    const float across = std::fabs(v - 0.5f) * 2.0f;
    const float light = 0.45f + 0.55f * std::sqrt(std::max(0.0f, 1.0f - across * across));
    const float highlight = std::clamp(1.0f - std::fabs(v - 0.32f) * 9.0f, 0.0f, 1.0f);
    return mix(shade(metal, light), Rgb{235, 240, 245}, 0.6f * highlight);
}

Image straightPipe(const Rgb& metal, int seams) {
    return paint(64, 32, [&](float u, float v, float&) {
        Rgb c = pipeShade(v, metal);
        const float seam = std::fabs(std::fmod(u * float(seams), 1.0f) - 0.5f);
        if (seam > 0.44f) c = shade(c, 0.7f);
        return c;
    });
}

// An elbow sprite is pipe width x 3.5 across: a bolted collar about the
// corner covers the joint of the two straight pieces at any angle.
Image pipeCollar(const Rgb& metal, int bolts) {
    const float outer = 0.5f / 3.5f * 1.35f, inner = 0.5f / 3.5f * 0.6f;
    return paint(64, 64, [&](float u, float v, float& alpha) {
        const float dx = u - 0.5f, dy = v - 0.5f;
        const float r = std::hypot(dx, dy);
        alpha = std::clamp((outer - r) * 256.0f, 0.0f, 1.0f);
        Rgb c = shade(metal, 0.75f + 0.5f * std::clamp((inner - r) / inner + 0.5f - dy * 4.0f, 0.0f, 1.0f));
        for (int b = 0; b < bolts; ++b) {
            const float a = 6.2831853f * float(b) / float(bolts);
            const float d = std::hypot(dx - std::cos(a) * outer * 0.75f, dy - std::sin(a) * outer * 0.75f);
            if (d < outer * 0.14f) c = Rgb{60, 62, 66};
        }
        return c;
    });
}

struct Bubbles {
    const char* name;
    Rgb colour;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: worldtextures <content texture folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    ok &= writeWebp(dir + "/materials_dirt.webp", dirtFill(), false);
    ok &= writeWebp(dir + "/materials_stone_small.webp", stoneFill(), false);
    ok &= writeWebp(dir + "/materials_ice.webp", iceFill(), false);
    ok &= writeWebp(dir + "/materials_rock_backdrop.webp", backdrop(1.0f), false);
    ok &= writeWebp(dir + "/materials_rock_backdrop-bright.webp", backdrop(1.6f), false);
    // The outline band samples its texture at the centre only, so an outline
    // texture is one colour.
    ok &= writeWebp(dir + "/material_outline_dirt.webp", solid(8, Rgb{70, 46, 26}), true);
    ok &= writeWebp(dir + "/material_outline_rock.webp", solid(8, Rgb{58, 58, 62}), true);
    ok &= writeWebp(dir + "/material_outline_ice.webp", solid(8, Rgb{232, 248, 255}), true);
    ok &= writeWebp(dir + "/water_color.webp", softDisc(32, Rgb{255, 255, 255}, 0.55f), true);
    ok &= writeWebp(dir + "/water_alpha.webp", softDisc(32, Rgb{255, 255, 255}, 0.3f), true);
    // The glow under a burning coal dot, tinted by the dot's glow colour.
    ok &= writePng(dir + "/world_coal_glow.png", premultiplied(softDisc(16, Rgb{255, 255, 255}, 0.0f)));

    // Pipes: the straight piece, two elbow collars and the smooth tube.
    const Rgb steel{118, 128, 140}, copper{176, 110, 70};
    ok &= writePng(dir + "/pipes_texture.png", premultiplied(straightPipe(steel, 1)));
    ok &= writePng(dir + "/pipe_elbow_90.png", premultiplied(pipeCollar(steel, 6)));
    ok &= writePng(dir + "/pipe_elbow_45.png", premultiplied(pipeCollar(steel, 4)));
    ok &= writePng(dir + "/pipe_tube.png", premultiplied(straightPipe(copper, 2)));

    const Bubbles rings[] = {
        {"part_water_bubble_1", {150, 220, 235}}, {"part_water_bubble_2", {130, 205, 228}},
        {"part_water_bubble_3", {170, 230, 240}}, {"part_sludge_bubble_1", {120, 80, 170}},
        {"part_sludge_bubble_2", {100, 64, 150}}, {"part_sludge_bubble_4", {140, 96, 190}},
        {"part_sludge_bubble_5", {90, 56, 130}},  {"part_sludge_bubble_6", {150, 110, 200}},
        {"part_cold_bubble_1", {90, 150, 255}},   {"part_cold_bubble_2", {70, 170, 255}},
        {"part_cold_bubble_3", {110, 190, 255}},  {"part_cold_bubble_4", {60, 130, 240}},
        {"part_cold_bubble_5", {130, 200, 255}},  {"part_hot_bubble_1", {255, 140, 30}},
        {"part_hot_bubble_2", {255, 180, 40}},    {"part_hot_bubble_3", {250, 120, 10}},
        {"part_hot_bubble_4", {255, 200, 60}},    {"part_hot_bubble_5", {240, 100, 0}},
    };
    int index = 0;
    for (const Bubbles& b : rings) {
        ok &= writePng(dir + "/" + b.name + ".png",
                       premultiplied(bubble(16, b.colour, 0.18f + 0.04f * float(index % 3))));
        ++index;
    }
    for (int i = 1; i <= 4; ++i) {
        ok &= writePng(dir + "/part_steam_" + std::to_string(i) + ".png", premultiplied(puff(16, 60u + uint32_t(i))));
    }
    if (!ok) {
        std::fprintf(stderr, "worldtextures: could not write every texture into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
