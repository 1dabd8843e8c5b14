// particletextures: paints the small images the level effects throw around
// (dirt crumbs, rock chips, pipe bits, drops, flashes, puffs, rings, frost,
// shards, sparkles and the fallen figure) and the fans' wind streak, from
// procedural recipes, and writes them into a content folder.
//
//   particletextures <folder>    e.g. particletextures content/Tovik/Textures
//
// Everything is deterministic: the same program writes the same bytes. The
// effects are drawn with (one, one minus source alpha) blending, so every
// image is stored with its colours already multiplied by their alpha.

#include "common/ImageFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const float kPi = 3.14159265f;

struct Rgb {
    float r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb shade(const Rgb& c, float f) { return {c.r * f, c.g * f, c.b * f}; }

struct Image {
    int width;
    int height;
    std::vector<uint8_t> rgba;

    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}

    // Stored premultiplied: a fully transparent pixel is all zero.
    void set(int x, int y, const Rgb& c, float alpha) {
        const float a = std::clamp(alpha, 0.0f, 1.0f);
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = to8(c.r * a);
        p[1] = to8(c.g * a);
        p[2] = to8(c.b * a);
        p[3] = to8(a * 255.0f);
    }

    static uint8_t to8(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); }
};

// Small deterministic generator: each image gets its own seed.
struct Random {
    uint32_t state;

    explicit Random(uint32_t seed) : state(seed * 2654435761u + 12345u) {}

    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state & 0xffffffu) / float(0xffffff);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

float lattice(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffffu) / 65535.0f;
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise in 0..1 over a lattice of the given cell count per unit.
float noise(float x, float y, float cells, uint32_t seed) {
    x *= cells;
    y *= cells;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = smooth(x - float(x0)), fy = smooth(y - float(y0));
    const float a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const float c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

float cloud(float x, float y, float cells, uint32_t seed) {
    return (noise(x, y, cells, seed) * 4.0f + noise(x, y, cells * 2.0f, seed + 1u) * 2.0f +
            noise(x, y, cells * 4.0f, seed + 2u)) /
           7.0f;
}

// Coverage of a shape at signed distance d (negative inside), with an edge
// soft over about one and a half pixels of an image size pixels wide.
float cover(float d, int size) { return std::clamp(0.5f - d * float(size) / 3.0f, 0.0f, 1.0f); }

float gauss(float x, float width) { return std::exp(-(x * x) / (width * width)); }

void rotate(float& x, float& y, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float rx = x * c - y * s;
    y = x * s + y * c;
    x = rx;
}

// Points run from -1 to 1 across the image, y growing downwards.
template <typename Paint>
Image paint(int w, int h, Paint paintPixel) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float alpha = 0.0f;
            const float px = (float(x) + 0.5f) / float(w) * 2.0f - 1.0f;
            const float py = (float(y) + 0.5f) / float(h) * 2.0f - 1.0f;
            const Rgb c = paintPixel(px, py, alpha);
            image.set(x, y, c, alpha);
        }
    }
    return image;
}

// ---------------------------------------------------------------------------
// Shapes as signed distances

float segmentDistance(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// A convex polygon, its points in either winding. Outside the corners the
// distance is a little short, which only rounds them.
struct Polygon {
    std::vector<float> xs, ys;

    float distance(float x, float y) const {
        const size_t n = xs.size();
        float cx = 0.0f, cy = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            cx += xs[i] / float(n);
            cy += ys[i] / float(n);
        }
        float d = -1e9f;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            float nx = ys[j] - ys[i], ny = xs[i] - xs[j];
            const float len = std::hypot(nx, ny);
            nx /= len;
            ny /= len;
            if ((cx - xs[i]) * nx + (cy - ys[i]) * ny > 0.0f) {
                nx = -nx;
                ny = -ny;
            }
            d = std::max(d, (x - xs[i]) * nx + (y - ys[i]) * ny);
        }
        return d;
    }

    // Brightness of the facet from the centre to the nearest edge, lit from
    // the top left.
    float facetLight(float x, float y) const {
        const size_t n = xs.size();
        size_t best = 0;
        float bestD = 1e9f;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            const float d = segmentDistance(x, y, xs[i], ys[i], xs[j], ys[j]);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        const size_t j = (best + 1) % n;
        const float mx = (xs[best] + xs[j]) * 0.5f, my = (ys[best] + ys[j]) * 0.5f;
        const float len = std::max(1e-4f, std::hypot(mx, my));
        return 0.8f + 0.3f * (-(mx * 0.6f + my * 0.8f) / len);
    }
};

Polygon randomPolygon(Random& rng, int corners, float rMin, float rMax, float stretch) {
    Polygon poly;
    const float turn = rng.range(0.0f, 2.0f * kPi);
    for (int i = 0; i < corners; ++i) {
        const float a = (float(i) + rng.range(-0.3f, 0.3f)) * 2.0f * kPi / float(corners);
        const float r = rng.range(rMin, rMax);
        float x = std::cos(a) * r * stretch, y = std::sin(a) * r;
        rotate(x, y, turn);
        poly.xs.push_back(x);
        poly.ys.push_back(y);
    }
    return poly;
}

// A lumpy round piece: a circle whose radius wobbles with the angle.
struct Lump {
    float cx, cy, radius, stretch, turn;
    float amp[3], phase[3];

    static Lump random(Random& rng, float cx, float cy, float radius) {
        Lump l{cx, cy, radius, rng.range(0.75f, 1.0f), rng.range(0.0f, 2.0f * kPi), {}, {}};
        for (int i = 0; i < 3; ++i) {
            l.amp[i] = rng.range(0.03f, 0.14f) / float(i + 1);
            l.phase[i] = rng.range(0.0f, 2.0f * kPi);
        }
        return l;
    }

    float distance(float x, float y) const {
        x -= cx;
        y -= cy;
        rotate(x, y, turn);
        x /= stretch;
        const float a = std::atan2(y, x);
        const float wobble = 1.0f + amp[0] * std::cos(2.0f * a + phase[0]) + amp[1] * std::cos(3.0f * a + phase[1]) +
                             amp[2] * std::cos(5.0f * a + phase[2]);
        return (std::hypot(x, y) - radius * wobble) * stretch;
    }
};

// Two circles joined by their common tangents: radius r1 round (x1, y1),
// r2 round (x2, y2). A drop when one end is small.
float taperedDistance(float x, float y, float x1, float y1, float r1, float x2, float y2, float r2) {
    const float dx = x2 - x1, dy = y2 - y1, h = std::hypot(dx, dy);
    const float ux = dx / h, uy = dy / h;
    const float along = (x - x1) * ux + (y - y1) * uy;
    const float across = std::fabs((x - x1) * -uy + (y - y1) * ux);
    const float b = (r1 - r2) / h, a = std::sqrt(1.0f - b * b);
    const float k = -b * across + a * along;
    if (k < 0.0f) return std::hypot(across, along) - r1;
    if (k > a * h) return std::hypot(across, along - h) - r2;
    return across * a + along * b - r1;
}

// Light from the top left over a round piece of radius r at (cx, cy).
float roundLight(float x, float y, float cx, float cy, float r) {
    return 0.85f - 0.3f * ((x - cx) * 0.6f + (y - cy) * 0.8f) / r;
}

// ---------------------------------------------------------------------------
// Recipes

const int kSmall = 32;
const int kLarge = 64;

// Dirt crumbs: single lumps, stretched ones and little clusters in browns.
Image crumb(int n) {
    Random rng(100u + uint32_t(n));
    const Rgb dark{86, 56, 30}, light{152, 110, 66};
    const Rgb base = mix(dark, light, rng.range(0.2f, 0.9f));
    std::vector<Lump> lumps;
    if (n % 4 == 0) {
        lumps.push_back(Lump::random(rng, -0.3f, 0.25f, 0.34f));
        lumps.push_back(Lump::random(rng, 0.35f, 0.15f, 0.28f));
        lumps.push_back(Lump::random(rng, 0.0f, -0.35f, 0.3f));
    } else {
        lumps.push_back(Lump::random(rng, 0.0f, 0.0f, rng.range(0.55f, 0.8f)));
        if (n % 3 == 0) lumps.back().stretch = 0.55f;
    }
    const uint32_t seed = 300u + uint32_t(n);
    return paint(kSmall, kSmall, [&](float x, float y, float& alpha) {
        float d = 1e9f;
        const Lump* nearest = &lumps[0];
        for (const Lump& l : lumps) {
            const float ld = l.distance(x, y);
            if (ld < d) {
                d = ld;
                nearest = &l;
            }
        }
        alpha = cover(d, kSmall);
        const float light = roundLight(x, y, nearest->cx, nearest->cy, nearest->radius);
        const float grit = 0.8f + 0.4f * noise(x, y, 6.0f, seed);
        return shade(base, light * grit);
    });
}

// Rock chips: faceted grey polygons.
Image rockChip(int n) {
    Random rng(200u + uint32_t(n));
    const Polygon poly = randomPolygon(rng, 5 + n % 3, 0.5f, 0.9f, rng.range(0.7f, 1.0f));
    const Rgb base = mix(Rgb{104, 104, 110}, Rgb{150, 148, 144}, rng.next());
    const uint32_t seed = 400u + uint32_t(n);
    return paint(kSmall, kSmall, [&](float x, float y, float& alpha) {
        const float d = poly.distance(x, y);
        alpha = cover(d, kSmall);
        const float rim = d > -0.12f ? 0.82f : 1.0f;
        return shade(base, poly.facetLight(x, y) * rim * (0.9f + 0.2f * noise(x, y, 5.0f, seed)));
    });
}

// Pipe bits: curved pieces of pipe wall, dark drops and flat metal flakes.
Image pipeBit(int n) {
    Random rng(500u + uint32_t(n));
    const Rgb metal{78, 82, 90}, oil{38, 40, 46};
    const float turn = rng.range(0.0f, 2.0f * kPi);
    if (n % 3 == 1) {
        const float span = rng.range(0.3f, 0.4f), thick = rng.range(0.4f, 0.5f);
        return paint(kSmall, kSmall, [&](float x, float y, float& alpha) {
            rotate(x, y, turn);
            // A band of a ring whose centre sits below the image.
            const float rx = x, ry = y - 1.3f;
            const float r = std::hypot(rx, ry), a = std::atan2(rx, -ry);
            const float radial = std::fabs(r - 1.3f) - thick * 0.5f;
            const float angular = (std::fabs(a) - span) * r + 0.05f * std::sin(a * 23.0f + r * 9.0f);
            alpha = cover(std::max(radial, angular), kSmall);
            const float t = (r - 1.3f) / thick + 0.5f;
            return shade(metal, 0.7f + 0.6f * gauss(t - 0.7f, 0.18f));
        });
    }
    if (n % 3 == 2) {
        const float r1 = rng.range(0.3f, 0.38f), tip = rng.range(0.08f, 0.14f);
        return paint(kSmall, kSmall, [&](float x, float y, float& alpha) {
            rotate(x, y, turn);
            alpha = cover(taperedDistance(x, y, 0.0f, 0.25f, r1, 0.0f, -0.6f, tip), kSmall);
            const float glint = gauss(std::hypot(x + 0.12f, y - 0.12f), 0.1f);
            return mix(oil, Rgb{150, 156, 170}, glint * 0.8f);
        });
    }
    const Polygon poly = randomPolygon(rng, 4, 0.45f, 0.85f, 0.55f);
    return paint(kSmall, kSmall, [&](float x, float y, float& alpha) {
        alpha = cover(poly.distance(x, y), kSmall);
        return shade(metal, poly.facetLight(x, y));
    });
}

// Drops of spray: round drops, falling drops and little groups, with a glint.
Image drop(int n, const Rgb& colour, const Rgb& glint, float body) {
    Random rng(600u + uint32_t(n));
    const float turn = rng.range(-0.4f, 0.4f);
    const int kind = n % 3;
    struct Dot {
        float x, y, r;
    };
    std::vector<Dot> dots;
    if (kind == 0) {
        for (int i = 0; i < 3; ++i) {
            dots.push_back({rng.range(-0.45f, 0.45f), rng.range(-0.45f, 0.45f), rng.range(0.15f, 0.26f)});
        }
    } else {
        dots.push_back({0.0f, kind == 1 ? 0.0f : 0.3f, kind == 1 ? rng.range(0.5f, 0.75f) : rng.range(0.38f, 0.48f)});
    }
    return paint(kSmall, kSmall, [&](float x, float y, float& alpha) {
        rotate(x, y, turn);
        float d = 1e9f;
        Dot near = dots[0];
        for (const Dot& dot : dots) {
            const float dd = kind == 2 ? taperedDistance(x, y, dot.x, dot.y, dot.r, 0.0f, -0.75f, 0.06f)
                                       : std::hypot(x - dot.x, y - dot.y) - dot.r;
            if (dd < d) {
                d = dd;
                near = dot;
            }
        }
        const float edge = std::clamp(1.0f + d / (near.r * 0.5f), 0.0f, 1.0f);
        const float spot = gauss(std::hypot(x - near.x + near.r * 0.35f, y - near.y + near.r * 0.35f), near.r * 0.3f);
        alpha = cover(d, kSmall) * std::max(body + (1.0f - body) * edge, spot);
        return mix(shade(colour, 1.0f - 0.25f * edge), glint, spot);
    });
}

// An explosion flash: a lumpy blob from white-hot in the middle to orange.
Image flash(int n) {
    Random rng(700u + uint32_t(n));
    const Lump lump = Lump::random(rng, 0.0f, 0.0f, rng.range(0.62f, 0.72f));
    const uint32_t seed = 710u + uint32_t(n);
    return paint(kLarge, kLarge, [&](float x, float y, float& alpha) {
        const float flicker = 0.12f * (noise(x, y, 3.0f, seed) - 0.5f);
        const float d = lump.distance(x, y) + flicker;
        const float t = std::clamp(1.0f + d / lump.radius, 0.0f, 1.0f);
        alpha = std::clamp(-d / 0.25f, 0.0f, 1.0f);
        const Rgb hot{255, 250, 205}, yellow{255, 206, 60}, orange{246, 112, 18};
        return t < 0.5f ? mix(hot, yellow, t * 2.0f) : mix(yellow, orange, (t - 0.5f) * 2.0f);
    });
}

// A puff of smoke: a few overlapping soft balls with a cloudy inside.
Image puff(uint32_t seed, const Rgb& colour) {
    Random rng(seed);
    struct Ball {
        float x, y, r;
    };
    std::vector<Ball> balls;
    for (int i = 0; i < 6; ++i) {
        balls.push_back({rng.range(-0.3f, 0.3f), rng.range(-0.3f, 0.3f), rng.range(0.35f, 0.55f)});
    }
    return paint(kLarge, kLarge, [&](float x, float y, float& alpha) {
        float density = 0.0f;
        for (const Ball& b : balls) density += std::max(0.0f, 1.0f - std::hypot(x - b.x, y - b.y) / b.r);
        const float fade = std::clamp((1.0f - std::hypot(x, y)) * 3.0f, 0.0f, 1.0f);
        alpha = std::clamp(density, 0.0f, 1.0f) * fade * (0.55f + 0.45f * cloud(x, y, 3.0f, seed));
        return shade(colour, 0.9f + 0.15f * (-y));
    });
}

// A ring: radius and width, with an optional glow inside.
Image ring(float radius, float width, float inside) {
    return paint(kLarge, kLarge, [&](float x, float y, float& alpha) {
        const float r = std::hypot(x, y);
        const float band = cover(std::fabs(r - radius) - width, kLarge);
        const float glow = inside * std::clamp(r / radius, 0.0f, 1.0f) * std::clamp(r / radius, 0.0f, 1.0f);
        alpha = std::max(band, r < radius ? glow : 0.0f);
        return Rgb{255, 255, 255};
    });
}

// The exit's glow: a soft ring with a faint halo in the middle.
Image exitGlow() {
    return paint(kLarge, kLarge, [&](float x, float y, float& alpha) {
        const float r = std::hypot(x, y);
        const float rim = std::clamp((1.0f - r) * 6.0f, 0.0f, 1.0f);
        alpha = std::min(1.0f, gauss(r - 0.62f, 0.16f) + 0.3f * gauss(r, 0.45f)) * rim;
        return Rgb{255, 255, 255};
    });
}

// A spiral of two and a half turns from near the middle outwards.
Image spiral() {
    const float start = 0.08f, turns = 2.5f, end = 0.82f;
    const float step = (end - start) / (turns * 2.0f * kPi);
    const float endX = end * std::cos(turns * 2.0f * kPi), endY = end * std::sin(turns * 2.0f * kPi);
    return paint(kLarge, kLarge, [&](float x, float y, float& alpha) {
        const float r = std::hypot(x, y);
        float a = std::atan2(y, x);
        if (a < 0.0f) a += 2.0f * kPi;
        float d = 1e9f;
        for (int k = 0; k < 3; ++k) {
            const float t = a + 2.0f * kPi * float(k);
            const float onCurve = start + step * t;
            if (t <= turns * 2.0f * kPi) d = std::min(d, std::fabs(r - onCurve));
        }
        d = std::min(d, std::hypot(x - endX, y - endY));  // the outer end is round
        alpha = cover(d - 0.06f, kLarge) * (0.5f + 0.5f * std::clamp(r / end, 0.0f, 1.0f));
        return Rgb{255, 255, 255};
    });
}

// A little figure lying flat on its back: head, pointed hat, body, limbs.
Image fallenFigure(const Rgb& fill, const Rgb& outline) {
    const Polygon hat{{-0.62f, -0.66f, -0.98f}, {-0.02f, 0.3f, 0.02f}};
    return paint(kLarge, kLarge, [&](float x, float y, float& alpha) {
        float d = std::hypot((x - 0.05f) / 0.42f, (y - 0.2f) / 0.22f) * 0.22f - 0.22f;
        d = std::min(d, std::hypot(x + 0.45f, y - 0.14f) - 0.2f);
        d = std::min(d, hat.distance(x, y));
        d = std::min(d, segmentDistance(x, y, 0.35f, 0.14f, 0.8f, 0.02f) - 0.09f);
        d = std::min(d, segmentDistance(x, y, 0.35f, 0.28f, 0.8f, 0.38f) - 0.09f);
        d = std::min(d, segmentDistance(x, y, 0.0f, 0.05f, 0.12f, -0.32f) - 0.08f);
        alpha = cover(d, kLarge);
        return mix(outline, fill, cover(d + 0.05f, kLarge));
    });
}

// A frost flake: six arms, some with side twigs, some round a small plate.
Image frost(int n) {
    const float twigAt[] = {0.0f, 0.55f, 0.0f, 0.4f, 0.65f};
    const float plate[] = {0.0f, 0.0f, 0.32f, 0.0f, 0.2f};
    const int i = (n - 1) % 5;
    const float arm = 0.8f - 0.05f * float(i), turn = 0.15f * float(i);
    return paint(kSmall, kSmall, [&](float x, float y, float& alpha) {
        rotate(x, y, turn);
        float d = 1e9f;
        for (int k = 0; k < 6; ++k) {
            const float a = float(k) * kPi / 3.0f, c = std::cos(a), s = std::sin(a);
            d = std::min(d, segmentDistance(x, y, 0.0f, 0.0f, c * arm, s * arm));
            for (float at : {twigAt[i], i == 3 ? 0.7f : 0.0f}) {
                if (at <= 0.0f) continue;
                const float bx = c * arm * at, by = s * arm * at, len = arm * 0.3f;
                for (float side : {-1.0f, 1.0f}) {
                    const float ta = a + side * kPi / 4.0f;
                    d = std::min(d, segmentDistance(x, y, bx, by, bx + std::cos(ta) * len, by + std::sin(ta) * len));
                }
            }
        }
        d -= 0.06f;
        if (plate[i] > 0.0f) {
            const float a = std::fmod(std::atan2(y, x) + 2.0f * kPi, kPi / 3.0f) - kPi / 6.0f;
            d = std::min(d, std::hypot(x, y) * std::cos(a) - plate[i]);
        }
        const float glow = 0.3f * gauss(std::hypot(x, y), 0.5f);
        alpha = std::max(cover(d, kSmall), glow);
        return mix(Rgb{190, 224, 255}, Rgb{246, 252, 255}, cover(d + 0.03f, kSmall));
    });
}

// A shard of ice: a long thin faceted splinter.
Image iceShard(int n) {
    Random rng(800u + uint32_t(n));
    const Polygon poly = n == 1 ? Polygon{{-0.15f, 0.2f, 0.1f, -0.25f}, {-0.82f, -0.45f, 0.8f, 0.35f}}
                                : Polygon{{-0.28f, 0.32f, 0.04f}, {-0.65f, -0.35f, 0.82f}};
    const float turn = rng.range(-0.8f, 0.8f);
    return paint(kSmall, kSmall, [&](float x, float y, float& alpha) {
        rotate(x, y, turn);
        const float d = poly.distance(x, y);
        alpha = cover(d, kSmall) * 0.92f;
        const float edge = d > -0.08f ? 1.0f : 0.0f;
        return mix(shade(Rgb{176, 216, 242}, poly.facetLight(x, y)), Rgb{240, 250, 255}, edge * 0.7f);
    });
}

// A sparkle: a four-pointed star with a glowing core.
// Leaves for the title menu's finger trail: a pointed lens with a midrib,
// green to autumn orange by n, each turned its own way.
Image leaf(int n) {
    const Rgb colours[] = {{96, 160, 60}, {210, 150, 40}, {190, 80, 30}};
    const Rgb base = colours[(n - 1) % 3];
    const float turn = 0.6f + 0.9f * float(n);
    return paint(kSmall, kSmall, [&](float x, float y, float& alpha) {
        rotate(x, y, turn);
        // Two overlapping discs make the lens; the midrib runs along x.
        const float d = std::max(std::hypot(x, y - 0.75f) - 1.15f, std::hypot(x, y + 0.75f) - 1.15f);
        alpha = cover(d, kSmall);
        const float rib = std::fabs(y) < 0.06f && std::fabs(x) < 0.8f ? 0.7f : 1.0f;
        return shade(base, rib * (0.85f + 0.25f * (1.0f - std::fabs(y))));
    });
}

Image sparkle(int n) {
    const float reach[] = {0.95f, 0.8f, 0.9f};
    const float sharp[] = {0.6667f, 0.6f, 0.5f};
    const float glow[] = {0.28f, 0.22f, 0.2f};
    const int i = (n - 1) % 3;
    return paint(kSmall, kSmall, [&](float x, float y, float& alpha) {
        const float p = sharp[i];
        const float star = std::pow(std::pow(std::fabs(x), p) + std::pow(std::fabs(y), p), 1.0f / p);
        const float body = std::clamp((reach[i] - star) / (reach[i] * 0.5f), 0.0f, 1.0f);
        const float core = gauss(std::hypot(x, y), glow[i]);
        alpha = std::max(body, core);
        return mix(Rgb{255, 255, 255}, Rgb{255, 246, 200}, core);
    });
}

// The fans' wind streak. A ribbon lays u across its width and v along its
// length, so the streak runs down the image: full across the middle,
// fading at both ends.
Image windStreak() {
    return paint(32, 128, [&](float x, float y, float& alpha) {
        const float along = std::pow(std::cos(y * kPi * 0.5f), 0.7f);
        alpha = 0.85f * along * gauss(x, 0.55f);
        return Rgb{255, 255, 255};
    });
}

// A temperature ray's beam: tiles along its length (x), bright along the
// middle across it (y); pattern picks the kind's texture: 0 frost flakes,
// 1 heat ripples, 2 solid bands, 3 murky blobs, 4 grains of earth.
Image beamTexture(int pattern, const Rgb& core, const Rgb& edge) {
    return paint(64, 32, [&](float x, float y, float& alpha) {
        const float u = (x + 1.0f) * 0.5f;  // 0..1 along, repeating
        const float across = gauss(y, 0.6f);
        float texture = 0.0f;
        switch (pattern) {
            case 0: texture = std::pow(std::fabs(std::sin(kPi * (4.0f * u + y))), 8.0f); break;
            case 1: texture = 0.5f + 0.5f * std::sin(2.0f * kPi * (3.0f * u) + 2.5f * y); break;
            case 2: texture = std::fabs(y) < 0.55f ? 0.8f + 0.2f * std::cos(2.0f * kPi * u) : 0.2f; break;
            case 3: texture = 0.5f + 0.5f * std::sin(2.0f * kPi * 2.0f * u) * std::cos(3.0f * y); break;
            default: texture = std::fabs(std::sin(2.0f * kPi * 8.0f * u) * std::sin(5.0f * y)); break;
        }
        alpha = std::clamp(across * (0.7f + 0.3f * texture), 0.0f, 1.0f);
        return mix(edge, core, across * (0.6f + 0.4f * texture));
    });
}

// The glow at a ray's mouth while it shoots.
Image rayGlow() {
    return paint(32, 32, [&](float x, float y, float& alpha) {
        alpha = gauss(std::hypot(x, y), 0.55f);
        return Rgb{255, 240, 200};
    });
}

// ---------------------------------------------------------------------------
// Writers

bool writeLosslessWebp(const std::string& path, const Image& image) {
    return ToolImages::writeWebp(path, image.rgba.data(), image.width, image.height, true);
}

bool writePng(const std::string& path, const Image& image) {
    return ToolImages::writePng(path, image.rgba.data(), image.width, image.height);
}

// Writes stem1.png .. stemN.png from one recipe.
template <typename Recipe>
bool writeRun(const std::string& dir, const std::string& stem, int count, Recipe recipe) {
    bool ok = true;
    for (int n = 1; n <= count; ++n) ok &= writePng(dir + "/" + stem + std::to_string(n) + ".png", recipe(n));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: particletextures <content texture folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Rgb water{86, 168, 236}, waterGlint{236, 248, 255};
    const Rgb sludge{30, 50, 28}, sludgeGlint{112, 150, 88};
    bool ok = true;
    ok &= writeRun(dir, "part_dig_", 13, crumb);
    ok &= writeRun(dir, "part_rock_", 10, rockChip);
    ok &= writeRun(dir, "part_pipe_", 9, pipeBit);
    ok &= writeRun(dir, "part_explode_", 3, flash);
    ok &= writeRun(dir, "part_spray_", 10, [&](int n) { return drop(n, water, waterGlint, 0.6f); });
    ok &= writeRun(dir, "part_spray_sludge_", 10, [&](int n) { return drop(n, sludge, sludgeGlint, 0.9f); });
    ok &= writeRun(dir, "part_frost_", 5, frost);
    ok &= writeRun(dir, "part_ice_shard_", 2, iceShard);
    ok &= writeRun(dir, "part_sparkle_", 3, sparkle);
    ok &= writeRun(dir, "part_leaf_", 3, leaf);
    ok &= writePng(dir + "/part_exit.png", exitGlow());
    ok &= writePng(dir + "/part_smoke_white.png", puff(900u, Rgb{248, 248, 250}));
    ok &= writePng(dir + "/part_smoke.png", puff(910u, Rgb{150, 150, 154}));
    ok &= writePng(dir + "/part_smoke_2.png", puff(920u, Rgb{196, 196, 200}));
    ok &= writePng(dir + "/part_gnome_dead.png", fallenFigure(Rgb{228, 232, 242}, Rgb{118, 124, 142}));
    ok &= writePng(dir + "/part_sludge_gnome_dead.png", fallenFigure(Rgb{52, 84, 44}, Rgb{16, 28, 14}));
    ok &= writePng(dir + "/part_gnome_dead_circle.png", ring(0.7f, 0.07f, 0.0f));
    ok &= writePng(dir + "/part_gnome_dead_spiral.png", spiral());
    ok &= writePng(dir + "/obj_pulse.png", ring(0.84f, 0.08f, 0.45f));
    ok &= writeLosslessWebp(dir + "/particle_wind_ribbon_4.webp", windStreak());
    ok &= writeLosslessWebp(dir + "/part_freeze_texture.webp", beamTexture(0, Rgb{236, 250, 255}, Rgb{90, 170, 240}));
    ok &= writeLosslessWebp(dir + "/part_heat_texture.webp", beamTexture(1, Rgb{255, 236, 160}, Rgb{230, 80, 30}));
    ok &= writeLosslessWebp(dir + "/part_matter_texture.webp", beamTexture(2, Rgb{230, 220, 255}, Rgb{120, 90, 200}));
    ok &= writeLosslessWebp(dir + "/part_sludge_texture.webp", beamTexture(3, Rgb{110, 150, 80}, Rgb{30, 44, 24}));
    ok &= writeLosslessWebp(dir + "/part_turf_texture.webp", beamTexture(4, Rgb{196, 150, 96}, Rgb{96, 64, 36}));
    ok &= writePng(dir + "/part_ray_glow.png", rayGlow());
    if (!ok) {
        std::fprintf(stderr, "particletextures: could not write every texture into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
