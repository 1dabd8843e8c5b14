#pragma once

// Reads the quads a widget put into a sprite batch back out of it, before
// the flush: centre, size and texture rectangle of each unrotated quad on a
// layer, in drawing order, so drawing tests can compare geometry and texture
// coordinates without reading pixels.

#include "Graphics/SpriteBatch.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <vector>

namespace GuiTest {

struct DrawnQuad {
    Quendal::Vector2 centre;
    Quendal::Vector2 size;
    Quendal::Rect uv;
    Quendal::Color color;
    unsigned texture = 0;
};

// Quads are six vertices: the first repeated, then the corners (-x, +y),
// (+x, +y), (-x, -y), (+x, -y) in screen terms bottom-left, bottom-right,
// top-left, top-right, the last repeated.
inline std::vector<DrawnQuad> quadsOnLayer(const Quendal::SpriteBatch& batch, int layer) {
    std::vector<DrawnQuad> quads;
    const std::vector<Quendal::SpriteBatch::DrawAction*>* actions = batch.getLayerActions(layer);
    if (actions == nullptr) return quads;
    for (const Quendal::SpriteBatch::DrawAction* action : *actions) {
        for (size_t i = 0; i + 6 <= action->verts.size(); i += 6) {
            const auto& bottomRight = action->verts[i + 2];
            const auto& topLeft = action->verts[i + 3];
            DrawnQuad quad;
            quad.centre = Quendal::Vector2((topLeft.x + bottomRight.x) / 2, (topLeft.y + bottomRight.y) / 2);
            quad.size = Quendal::Vector2(bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
            quad.uv = Quendal::Rect(topLeft.u, topLeft.v, bottomRight.u - topLeft.u, bottomRight.v - topLeft.v);
            quad.color = Quendal::Color(int(topLeft.r), int(topLeft.g), int(topLeft.b), int(topLeft.a));
            quad.texture = action->texture;
            quads.push_back(quad);
        }
    }
    return quads;
}

}  // namespace GuiTest
