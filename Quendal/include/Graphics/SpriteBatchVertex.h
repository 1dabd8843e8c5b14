#pragma once

#include "Math/Color.h"

#include <cstddef>

namespace Quendal {

// The vertex every batched draw, the particle and fluid renderers and the
// terrain meshes fill. 20 bytes, interleaved, so one client-side array with a
// stride of 20 feeds position, texture coordinates and colour: GL reads
// (x, y) at 0, (u, v) at 8 and four colour bytes at 16.
struct PositionTextureColorVert {
    float x;
    float y;
    float u;
    float v;
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

static_assert(sizeof(PositionTextureColorVert) == 20, "GL reads this vertex with a stride of 20");
static_assert(offsetof(PositionTextureColorVert, u) == 8, "texture coordinates at byte 8");
static_assert(offsetof(PositionTextureColorVert, r) == 16, "colour at byte 16");

// The same with a second pair of texture coordinates for texture unit 1.
// 28 bytes: position at 0, unit 0 at 8, unit 1 at 16, colour at 24.
struct PositionTwoTextureColorVert {
    float x;
    float y;
    float u0;
    float v0;
    float u1;
    float v1;
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

static_assert(sizeof(PositionTwoTextureColorVert) == 28, "GL reads this vertex with a stride of 28");
static_assert(offsetof(PositionTwoTextureColorVert, u1) == 16, "unit 1 coordinates at byte 16");
static_assert(offsetof(PositionTwoTextureColorVert, r) == 24, "colour at byte 24");

}  // namespace Quendal
