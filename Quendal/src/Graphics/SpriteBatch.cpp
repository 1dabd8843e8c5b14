/*
 * Gathers quads, lines, circles and free vertex strips between start and flush, then draws them as
 * triangle strips from client memory. A draw call settles its layer, gets a DrawAction for its
 * texture there, appends vertices and records in sections which blend mode covers how many of
 * them. Flush walks the layers in ascending order, hands the strips to _flushToGL and lets _reset
 * recycle the actions. The optimal modes gather by texture at draw time, while the immediate modes
 * keep call order within a layer and join neighbours at flush. The shared flag sOnlyTexts limits
 * drawing to actions made between beginText and endText.
 */
#include "Graphics/SpriteBatch.h"

#include "Graphics/Fonts/TextRenderer.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace Quendal {

// The angles alternate between the two sides (0, 45, -45, 90, -90, 135, -135, 180 degrees), so
// points taken in this order already form a triangle strip that fills the octagon. Sorting them
// would break the shape.
const float SpriteBatch::mTeardropAngles[8] = {
    0.0f, float(M_PI / 4), float(-M_PI / 4), float(M_PI / 2), float(-M_PI / 2), float(3 * M_PI / 4),
    float(-3 * M_PI / 4), float(M_PI),
};

namespace {

inline void setVert(PositionTextureColorVert& v, float x, float y, float u, float tv, const Color& c) {
    v.x = x;
    v.y = y;
    v.u = u;
    v.v = tv;
    v.r = c.r;
    v.g = c.g;
    v.b = c.b;
    v.a = c.a;
}

}  // namespace

// Static, so it applies to every batch; _flushToGL reads it at draw time, not when the sprites are
// added.
bool SpriteBatch::sOnlyTexts = false;

SpriteBatch::SpriteBatch() = default;

// The free and used lists together own the actions, and an action sits in just one of them. The
// layer lists only borrow the pointers, so they must not be deleted from there as well.
SpriteBatch::~SpriteBatch() {
    for (DrawAction* action : mFreeActions) delete action;
    for (DrawAction* action : mUsedActions) delete action;
}

// ---------------------------------------------------------------------------
// Batch control

void SpriteBatch::start(BatchMode mode) {
    // A second start leaves the running batch and its mode as they were; with asserts compiled out
    // it just returns.
    if (mMode != BM_NOT_STARTED) {
        std::printf("ERROR: start has been called before calling flush after the last call to start\n");
        assert(0);
        return;
    }
    mMode = mode;
    mLayerCounter = 0;
}

void SpriteBatch::flush() {
    switch (mMode) {
    case BM_OPTIMAL_LAYERED:
    case BM_OPTIMAL:
        _flushOptimal();
        break;
    case BM_IMMEDIATE:
    case BM_IMMEDIATE_LAYERED:
        _flushImmediate();
        break;
    // Even without a start, control goes on to _reset, which leaves the batch empty and ready for
    // start.
    default:
        std::printf("ERROR: flush has been called before a call to start\n");
        assert(0);
        break;
    }
    _reset();
}

// The cached action is looked up by layer and texture only, not by the text flag. Dropping it on
// both switches forces a fresh search, or glyphs could land in a non-text action that uses the
// same texture.
void SpriteBatch::beginText() {
    mText = true;
    mCachedAction = nullptr;
}

void SpriteBatch::endText() {
    mText = false;
    mCachedAction = nullptr;
}

// Returns the batch to its state before start. Actions go back to the free list with their vectors
// cleared but not freed, so the next batch can refill them with few allocations.
void SpriteBatch::_reset() {
    mMode = BM_NOT_STARTED;
    mText = false;
    mLayerCounter = 0;
    mCurrentLayer = 0;
    for (DrawAction* action : mUsedActions) {
        action->verts.clear();
        action->sections.clear();
        mFreeActions.push_back(action);
    }
    mUsedActions.clear();
    // A layer used in this batch keeps its map entry with an empty list for the next one; a layer
    // that is already empty here went unused and is erased. Layer numbers that are no longer drawn
    // to thus vanish one batch later.
    for (auto it = mLayers.begin(); it != mLayers.end();) {
        if (it->second.empty()) {
            it = mLayers.erase(it);
        } else {
            it->second.clear();
            ++it;
        }
    }
    // This may point into an entry erased just above, so it has to be cleared with the rest.
    mLastLayerList = nullptr;
    mCachedLayer = -1;
    mCachedTexture = 0;
    mCachedAction = nullptr;
}

bool SpriteBatch::_checkStarted() const {
    if (mMode != BM_NOT_STARTED) return true;
    std::printf("ERROR: draw has been called before a call to start\n");
    assert(0);
    return false;
}

// Emptied layers can linger in the map after _reset, so an empty list is reported as nullptr just
// like a missing one. The pointer is of use only until the batch changes or is flushed.
const std::vector<SpriteBatch::DrawAction*>* SpriteBatch::getLayerActions(int layer) const {
    auto it = mLayers.find(layer);
    if (it == mLayers.end() || it->second.empty()) return nullptr;
    return &it->second;
}

// ---------------------------------------------------------------------------
// Layers and actions

int SpriteBatch::_layerForCall() {
    // In the layered modes each call takes the next number, so three calls after start land on
    // layers 0, 1 and 2 and draw in that order. The other modes stay on the current layer, which
    // _reset puts at 0.
    if (mMode == BM_IMMEDIATE_LAYERED || mMode == BM_OPTIMAL_LAYERED) mCurrentLayer = mLayerCounter++;
    return mCurrentLayer;
}

// The counter is moved past an explicit layer so that later unnumbered calls draw above it: with
// the counter at 2, layer 5 makes it 6, and a following layer 1 leaves it at 6. In the unlayered
// modes the argument is ignored.
int SpriteBatch::_layerForCall(int layer) {
    if (mMode == BM_IMMEDIATE_LAYERED || mMode == BM_OPTIMAL_LAYERED) {
        mCurrentLayer = layer;
        if (mLayerCounter <= layer) mLayerCounter = layer + 1;
    }
    return mCurrentLayer;
}

std::vector<SpriteBatch::DrawAction*>& SpriteBatch::_layer(int layer) {
    // Successive calls often hit the same layer, so the last list is remembered. Inserting other
    // map entries does not move it; only the erasing in _reset can invalidate the pointer.
    if (mLastLayerList != nullptr && mLastLayerKey == layer) return *mLastLayerList;
    // Unlayered calls of the layered modes always open the highest layer, so
    // the end is the usual insertion point.
    auto it = mLayers.lower_bound(layer);
    if (it == mLayers.end() || it->first != layer) it = mLayers.emplace_hint(it, layer, std::vector<DrawAction*>());
    mLastLayerKey = layer;
    mLastLayerList = &it->second;
    return it->second;
}

// A recycled action arrives with empty verts and sections from _reset, so only the texture and
// text flag need setting. It is entered twice: in mUsedActions, which owns it, and in the layer,
// which fixes its drawing order.
SpriteBatch::DrawAction* SpriteBatch::_newAction(int layer, unsigned texture) {
    DrawAction* action;
    if (!mFreeActions.empty()) {
        action = mFreeActions.back();
        mFreeActions.pop_back();
    } else {
        action = new DrawAction();
    }
    action->texture = texture;
    action->text = mText;
    mUsedActions.push_back(action);
    _layer(layer).push_back(action);
    return action;
}

// Reusing an earlier action changes the drawing order within a layer: sprites with textures A, B,
// A become two actions, and both A sprites are drawn before B. Callers that need overlap in a set
// order have to use separate layers or an immediate mode.
SpriteBatch::DrawAction* SpriteBatch::_findOrCreateAction(int layer, unsigned texture) {
    for (DrawAction* action : _layer(layer)) {
        if (action->texture == texture && action->text == mText) return action;
    }
    return _newAction(layer, texture);
}

// The immediate modes open an action per call to keep call order, leaving the joining to
// _flushImmediate. The optimal modes try a one-entry cache first, which spares the search for runs
// of sprites with one texture.
SpriteBatch::DrawAction* SpriteBatch::_actionForTexture(int layer, unsigned texture) {
    if (mMode == BM_IMMEDIATE || mMode == BM_IMMEDIATE_LAYERED) return _newAction(layer, texture);
    if (mCachedAction != nullptr && mCachedLayer == layer && mCachedTexture == texture) return mCachedAction;
    mCachedAction = _findOrCreateAction(layer, texture);
    mCachedLayer = layer;
    mCachedTexture = texture;
    return mCachedAction;
}

// Texture 0 stands for untextured shapes. The cache is neither read nor written here, so a
// coloured shape between two sprites leaves the cached textured action in place.
SpriteBatch::DrawAction* SpriteBatch::_actionForColored(int layer) {
    if (mMode == BM_IMMEDIATE || mMode == BM_IMMEDIATE_LAYERED) return _newAction(layer, 0);
    return _findOrCreateAction(layer, 0);
}

// Sections are run lengths over the strip: two modulate quads and an additive one give {modulate,
// 12} and {additive, 6}. The counts must add up to the number of vertices, because _flushToGL
// finds each section's start by summing them.
void SpriteBatch::_addSection(DrawAction* action, VertexColorBlendMode mode, int count) {
    if (!action->sections.empty() && action->sections.back().mode == mode) {
        action->sections.back().vertexCount += count;
    } else {
        action->sections.push_back({mode, count});
    }
}

// ---------------------------------------------------------------------------
// Geometry

void SpriteBatch::_addQuadToBatchUVRect(DrawAction* action, const Vector2& pos, float angle, const Vector2& size,
                                        const Rect& uv, const Color& color, VertexColorBlendMode mode) {
    const Color colors[4] = {color, color, color, color};
    _addQuadToBatchUVRect(action, pos, angle, size, uv, colors, mode);
}

// Appends six vertices for four corners, the first and last doubled. Where two quads meet in one
// strip, the doubled points make only triangles without area, so nothing shows between them. The
// four colours belong to the corners (-x, +y), (+x, +y), (-x, -y) and (+x, -y), taken before
// rotation.
void SpriteBatch::_addQuadToBatchUVRect(DrawAction* action, const Vector2& pos, float angle, const Vector2& size,
                                        const Rect& uv, const Color* colors, VertexColorBlendMode mode) {
    _addSection(action, mode, 6);
    const float hx = size.X * 0.5f;
    const float hy = size.Y * 0.5f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Rotated half extents: corner (x, y) lands at pos + (x c - y s, x s + y c).
    const float xc = hx * c, xs = hx * s, yc = hy * c, ys = hy * s;
    const float u0 = uv.UpperLeft.X, v0 = uv.UpperLeft.Y;
    const float u1 = u0 + uv.Size.X, v1 = v0 + uv.Size.Y;

    const size_t first = action->verts.size();
    action->verts.resize(first + 6);
    // Taken only after the resize, which may move the storage.
    PositionTextureColorVert* v = action->verts.data() + first;
    setVert(v[0], pos.X - xc - ys, pos.Y - xs + yc, u0, v1, colors[0]);
    v[1] = v[0];
    setVert(v[2], pos.X + xc - ys, pos.Y + xs + yc, u1, v1, colors[1]);
    setVert(v[3], pos.X - xc + ys, pos.Y - xs - yc, u0, v0, colors[2]);
    setVert(v[4], pos.X + xc + ys, pos.Y + xs - yc, u1, v0, colors[3]);
    v[5] = v[4];
}

void SpriteBatch::_addVerts(DrawAction* action, unsigned count, bool joinable, const Vector2* positions,
                            const Vector2* uvs, const Color* colors, VertexColorBlendMode mode) {
    // A joinable strip gets its first and last vertex doubled so that it can follow or precede
    // others: 4 points take 6 slots. Without joinable, the caller's points must already carry such
    // doubled ends, or visible triangles can link them to their neighbours.
    const unsigned total = joinable ? count + 2 : count;
    _addSection(action, mode, int(total));
    const size_t first = action->verts.size();
    action->verts.resize(first + total);
    PositionTextureColorVert* v = action->verts.data() + first;
    // Stepping past the leading slot lets the loop use the caller's indices; v[-1] and v[count]
    // are then the two spare slots. Filling them reads v[0] and v[count - 1], so count must be at
    // least 1, which both drawVerts overloads see to.
    if (joinable) ++v;
    for (unsigned i = 0; i < count; ++i) {
        const Vector2 uv = uvs != nullptr ? uvs[i] : Vector2::Zero;
        setVert(v[i], positions[i].X, positions[i].Y, uv.X, uv.Y, colors != nullptr ? colors[i] : Color::White);
    }
    if (joinable) {
        v[-1] = v[0];
        v[count] = v[count - 1];
    }
}

// ---------------------------------------------------------------------------
// Draw calls

void SpriteBatch::drawQuad(const SharedPtr<Texture>& texture, const Vector2& pos, float angle, const Vector2& size,
                           const Color& color, VertexColorBlendMode mode) {
    if (!_checkStarted()) return;
    const int layer = _layerForCall();
    // The quad calls read the texture's name directly and so need a non-null texture; only
    // drawVerts accepts a null one.
    _addQuadToBatchUVRect(_actionForTexture(layer, texture->name_), pos, angle, size, texture->getUVRect(), color,
                          mode);
}

void SpriteBatch::drawQuad(int layer, const SharedPtr<Texture>& texture, const Vector2& pos, float angle,
                           const Vector2& size, const Color& color, VertexColorBlendMode mode) {
    if (!_checkStarted()) return;
    layer = _layerForCall(layer);
    _addQuadToBatchUVRect(_actionForTexture(layer, texture->name_), pos, angle, size, texture->getUVRect(), color,
                          mode);
}

void SpriteBatch::drawQuad(int layer, const SharedPtr<Texture>& texture, const Vector2& pos, float angle,
                           const Vector2& size, const Rect& uv, const Color& color, VertexColorBlendMode mode) {
    if (!_checkStarted()) return;
    layer = _layerForCall(layer);
    _addQuadToBatchUVRect(_actionForTexture(layer, texture->name_), pos, angle, size, uv, color, mode);
}

void SpriteBatch::drawQuad(const SharedPtr<Texture>& texture, const Vector2& pos, float angle, const Vector2& size,
                           const Rect& uv, const Color* colors, VertexColorBlendMode mode) {
    if (!_checkStarted()) return;
    const int layer = _layerForCall();
    _addQuadToBatchUVRect(_actionForTexture(layer, texture->name_), pos, angle, size, uv, colors, mode);
}

// The unit rectangle merely fills the texture coordinates, since actions with texture 0 are drawn
// with texturing off.
void SpriteBatch::drawQuadColored(const Vector2& pos, float angle, const Vector2& size, const Color& color) {
    if (!_checkStarted()) return;
    const int layer = _layerForCall();
    _addQuadToBatchUVRect(_actionForColored(layer), pos, angle, size, Rect::UnitRect, color, VCBM_MODULATE);
}

void SpriteBatch::drawQuadColored(int layer, const Vector2& pos, float angle, const Vector2& size,
                                  const Color& color) {
    if (!_checkStarted()) return;
    layer = _layerForCall(layer);
    _addQuadToBatchUVRect(_actionForColored(layer), pos, angle, size, Rect::UnitRect, color, VCBM_MODULATE);
}

// A line is a quad centred on the midpoint and turned along the direction. From (0, 0) to (3, 4)
// with thickness 2, the centre is (1.5, 2), the size (5, 2) and the angle about 0.93 radians.
void SpriteBatch::drawLineColored(const Vector2& from, const Vector2& to, float thickness, const Color& color) {
    const Vector2 d = to - from;
    drawQuadColored(from + d * 0.5f, std::atan2(d.Y, d.X), Vector2(d.length(), thickness), color);
}

void SpriteBatch::drawCircleColored(const Vector2& centre, float radius, const Color& color) {
    if (!_checkStarted()) return;
    const int layer = _layerForCall();
    DrawAction* action = _actionForColored(layer);
    // Eight rim points plus a doubled first and last one make ten vertices; the circle is really
    // an octagon whose corners lie on the radius.
    _addSection(action, VCBM_MODULATE, 10);
    const size_t first = action->verts.size();
    action->verts.resize(first + 10);
    PositionTextureColorVert* v = action->verts.data() + first + 1;
    for (int i = 0; i < 8; ++i) {
        const double a = mTeardropAngles[i];
        // Angle 0 gives (0, 1), a point straight along +y. The same direction, halved and shifted
        // by 0.5, maps the rim into the 0 to 1 texture range.
        const Vector2 d(float(-std::sin(a)), float(std::cos(a)));
        setVert(v[i], centre.X + radius * d.X, centre.Y + radius * d.Y, 0.5f * d.X + 0.5f, 0.5f * d.Y + 0.5f,
                color);
    }
    v[-1] = v[0];
    v[8] = v[7];
}

void SpriteBatch::drawVerts(const SharedPtr<Texture>& texture, unsigned count, bool joinable,
                            const Vector2* positions, const Vector2* uvs, const Color* colors,
                            VertexColorBlendMode mode) {
    if (!_checkStarted()) return;
    const int layer = _layerForCall();
    // Tested after the layer is taken, so in the layered modes an empty call still uses up a layer
    // number. It adds no action.
    if (count == 0) return;
    const unsigned glName = texture ? texture->name_ : 0;
    _addVerts(_actionForTexture(layer, glName), count, joinable, positions, uvs, colors, mode);
}

void SpriteBatch::drawVerts(int layer, const SharedPtr<Texture>& texture, unsigned count, bool joinable,
                            const Vector2* positions, const Vector2* uvs, const Color* colors,
                            VertexColorBlendMode mode) {
    if (!_checkStarted()) return;
    layer = _layerForCall(layer);
    if (count == 0) return;
    const unsigned glName = texture ? texture->name_ : 0;
    _addVerts(_actionForTexture(layer, glName), count, joinable, positions, uvs, colors, mode);
}

// ---------------------------------------------------------------------------
// Flush

void SpriteBatch::_flushOptimal() {
    for (auto& layer : mLayers) {
        for (DrawAction* action : layer.second) {
            _flushToGL(action->texture, action->text, action->verts, action->sections);
        }
    }
}

void SpriteBatch::_flushImmediate() {
    // Only neighbours with equal texture and text flag are joined, so textures A, A, B, A give
    // three draws and the order is kept. Runs end at the layer boundary, even when the next layer
    // starts with the same texture.
    for (auto& layer : mLayers) {
        const std::vector<DrawAction*>& actions = layer.second;
        size_t i = 0;
        while (i < actions.size()) {
            DrawAction* first = actions[i];
            size_t end = i + 1;
            while (end < actions.size() && actions[end]->texture == first->texture &&
                   actions[end]->text == first->text) {
                ++end;
            }
            if (end == i + 1) {
                _flushToGL(first->texture, first->text, first->verts, first->sections);
            } else {
                // Gather the run into one strip; the scratch action keeps its
                // storage across frames.
                mMergeAction.verts.assign(first->verts.begin(), first->verts.end());
                mMergeAction.sections.assign(first->sections.begin(), first->sections.end());
                for (size_t k = i + 1; k < end; ++k) {
                    const DrawAction* next = actions[k];
                    mMergeAction.verts.insert(mMergeAction.verts.end(), next->verts.begin(), next->verts.end());
                    for (const BlendSection& section : next->sections) {
                        // Equal modes on both sides of a seam fuse into one section, which saves a
                        // draw call; the doubled end vertices keep the joined shapes apart.
                        _addSection(&mMergeAction, section.mode, section.vertexCount);
                    }
                }
                _flushToGL(first->texture, first->text, mMergeAction.verts, mMergeAction.sections);
            }
            i = end;
        }
    }
}

void SpriteBatch::_flushToGL(unsigned texture, bool text, const std::vector<PositionTextureColorVert>& verts,
                             const std::vector<BlendSection>& sections) {
    if (verts.empty()) return;
    if (sOnlyTexts && !text) return;
    // In text-only mode colour writes are opened just for this draw and closed again at the end,
    // so the mask is left off between text draws.
    if (sOnlyTexts) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GraphicsGL::setBlending(true);
    const GraphicsGL::State& state = GraphicsGL::getState();
    // Copied out because state is a reference and the loop below changes the blending; the copies
    // let later sections and the code after the flush get back the factors set on entry.
    const unsigned blendSrc = state.blendSrc;
    const unsigned blendDst = state.blendDst;

    // The GL pointers refer straight into verts, which GL reads during glDrawArrays. The vector
    // must therefore not change until the loop is done.
    const char* base = reinterpret_cast<const char*>(verts.data());
    const GLsizei stride = sizeof(PositionTextureColorVert);
    if (texture != 0) {
        GraphicsGL::setTextureEnabled(true);
        GraphicsGL::bindTexture(texture);
        glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(PositionTextureColorVert, u));
        GraphicsGL::enableTextureClientState();
    } else {
        GraphicsGL::setTextureEnabled(false);
        GraphicsGL::bindTexture(0);
        GraphicsGL::disableTextureClientState();
    }
    glVertexPointer(2, GL_FLOAT, stride, base + offsetof(PositionTextureColorVert, x));
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(PositionTextureColorVert, r));
    GraphicsGL::enableColorClientState();

    GLint first = 0;
    for (const BlendSection& section : sections) {
        GraphicsGL::setTextureEnvironmentMode(section.mode);
        // This mode needs plain alpha blending whatever the caller has set; the other modes use
        // the factors found on entry.
        if (section.mode == VCBM_ADDITIVE_COLOR) {
            GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            GraphicsGL::setAlphaBlending(true, blendSrc, blendDst);
        }
        if (section.vertexCount > 0) glDrawArrays(GL_TRIANGLE_STRIP, first, section.vertexCount);
        // Advances even when nothing is drawn, so the next section starts at its own vertices.
        first += section.vertexCount;
    }
    GraphicsGL::setTextureEnvironmentMode(VCBM_MODULATE);
    GraphicsGL::setAlphaBlending(true, blendSrc, blendDst);
    if (sOnlyTexts) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

// ---------------------------------------------------------------------------
// Projections

void SpriteBatch::setDefaultProjectionMatrix() {
    // Depth -1..1 rather than a near plane in front of the vertices: they all
    // sit at z = 0 and a strict GL clips anything in front of the near plane.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the screen height and top is 0, so the origin is the upper left corner and y grows
    // downwards, in the units of sScreenSize.
    glOrthof(0.0f, ScreenCoord::sScreenSize.X, ScreenCoord::sScreenSize.Y, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Shows the rectangle of the given size around centre, with y growing upwards, unlike the default
// projection. A centre of (100, 50) and a size of (40, 20) show x from 80 to 120 and y from 40 to
// 60.
void SpriteBatch::setCameraProjectionMatrix(Vector2& centre, Vector2& size) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(centre.X - size.X / 2, centre.X + size.X / 2, centre.Y - size.Y / 2, centre.Y + size.Y / 2, -1.0f,
             1.0f);
    // Both projection setters leave the modelview matrix selected and reset, so any earlier
    // modelview transform is lost.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SpriteBatch::drawString(BitmapFont* font, const std::string& text, const Vector2& pos, float angle, float scale,
                             const Color& color, Justification justification) {
    TextRenderer::drawString(*this, font, text, pos, angle, scale, color, justification);
}

void SpriteBatch::drawString(int layer, BitmapFont* font, const std::string& text, const Vector2& pos, float angle,
                             float scale, const Color& color, Justification justification) {
    TextRenderer::drawString(*this, layer, font, text, pos, angle, scale, color, justification);
}

void SpriteBatch::drawStringClipped(int layer, BitmapFont* font, const std::string& text, const Vector2& pos,
                                    const Rect& clip, float angle, float scale, const Color& color,
                                    Justification justification) {
    TextRenderer::drawStringClipped(*this, layer, font, text, pos, clip, angle, scale, color, justification);
}

}  // namespace Quendal
