#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatchVertex.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <map>
#include <string>
#include <vector>

namespace Quendal {

class BitmapFont;
class Texture;

// The draw target of every draw call of the engine and the game. Between
// start and flush it collects quads, lines, circles and vertex strips into
// per-layer lists of draw actions, each one vertex array for one GL texture;
// flush sends them as triangle strips from client-side arrays, layer by layer
// in ascending order.
//
// The batch is the hot path of every frame. Consecutive quads of one action
// form a single strip (each quad repeats its first and last vertex so the
// joins are degenerate triangles), so an action costs one glDrawArrays per
// blend section however many quads it holds. Actions, their vertex arrays and
// the per-layer lists are pooled across frames: once the batch has seen a
// frame's worth of drawing, later frames allocate nothing.
//
// Two families of modes. Immediate modes keep one action per draw call in call
// order, so overlapping sprites keep their order; flush merges neighbours that
// share a texture. Optimal modes keep one action per (layer, texture) and
// append every draw of that pair to it: fewer draws, but the order of
// different textures within a layer is lost.
class SpriteBatch {
public:
    enum BatchMode {
        BM_NOT_STARTED = 0,
        BM_IMMEDIATE = 1,          // one action per call, everything on the current layer
        BM_IMMEDIATE_LAYERED = 2,  // one action per call, layers honoured
        BM_OPTIMAL_LAYERED = 3,    // one action per (layer, texture), layers honoured
        BM_OPTIMAL = 4,            // one action per texture, everything on the current layer
    };

    // Text alignment; any value other than centre and right aligns left.
    enum Justification {
        JUSTIFY_CENTER = 0,
        JUSTIFY_RIGHT = 1,
        JUSTIFY_LEFT = 2,
    };

    // A run of consecutive vertices of one action drawn with one blend mode.
    struct BlendSection {
        VertexColorBlendMode mode;
        int vertexCount;
    };

    struct DrawAction {
        unsigned texture = 0;  // GL name; 0 draws untextured
        bool text = false;     // holds only what was added between beginText and endText
        std::vector<PositionTextureColorVert> verts;
        std::vector<BlendSection> sections;
    };

    // Vertex angles of drawn circles, in strip order: the zigzag makes one
    // triangle strip fill the octagon.
    static const float mTeardropAngles[8];

    SpriteBatch();
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    void start(BatchMode mode);
    void flush();
    BatchMode getMode() const { return mMode; }

    // The texts a widget hides with Widget::sHideText are drawn between these:
    // their quads go to actions of their own, never shared with other draws
    // of the same texture, in every frame, so a frame drawn with only those
    // actions' colour written lays the texts in the very order of a whole one.
    void beginText();
    void endText();
    // While set, flush writes colour for the text actions only and leaves the
    // colour writes off after each: the caller turns them off before the
    // frame, for every draw of the engine and the game, and on after it.
    // This draws a frame's texts over its twin drawn without them, which a
    // scripted run compares with the frame itself to find what is drawn over
    // a text (App::drawBehindText_internal).
    static bool sOnlyTexts;

    // Textured quads: pos is the centre, size the full width and height, angle
    // in radians. The texture must be set and must stay alive until the flush.
    void drawQuad(const SharedPtr<Texture>& texture, const Vector2& pos, float angle, const Vector2& size,
                  const Color& color, VertexColorBlendMode mode = VCBM_MODULATE);
    void drawQuad(int layer, const SharedPtr<Texture>& texture, const Vector2& pos, float angle,
                  const Vector2& size, const Color& color, VertexColorBlendMode mode = VCBM_MODULATE);
    void drawQuad(int layer, const SharedPtr<Texture>& texture, const Vector2& pos, float angle,
                  const Vector2& size, const Rect& uv, const Color& color,
                  VertexColorBlendMode mode = VCBM_MODULATE);
    // colors[0..3] go to the corners (-x, +y), (+x, +y), (-x, -y), (+x, -y).
    void drawQuad(const SharedPtr<Texture>& texture, const Vector2& pos, float angle, const Vector2& size,
                  const Rect& uv, const Color* colors, VertexColorBlendMode mode = VCBM_MODULATE);

    // Untextured shapes.
    void drawQuadColored(const Vector2& pos, float angle, const Vector2& size, const Color& color);
    void drawQuadColored(int layer, const Vector2& pos, float angle, const Vector2& size, const Color& color);
    void drawLineColored(const Vector2& from, const Vector2& to, float thickness, const Color& color);

    // Text: thin forwards to TextRenderer, which lays the glyphs out, so there
    // is one text path. One line is drawn from its top.
    void drawString(BitmapFont* font, const std::string& text, const Vector2& pos, float angle, float scale,
                    const Color& color, Justification justification);
    void drawString(int layer, BitmapFont* font, const std::string& text, const Vector2& pos, float angle,
                    float scale, const Color& color, Justification justification);
    void drawStringClipped(int layer, BitmapFont* font, const std::string& text, const Vector2& pos,
                           const Rect& clip, float angle, float scale, const Color& color,
                           Justification justification);
    // An octagon of exactly 10 strip vertices, whatever the radius.
    void drawCircleColored(const Vector2& centre, float radius, const Color& color);

    // count vertices of one triangle strip. colors may be null (opaque white),
    // uvs too (all zero, for untextured strips).
    // joinable repeats the first and last vertex so consecutive strips of one
    // action join through degenerate triangles. An empty texture draws
    // untextured.
    void drawVerts(const SharedPtr<Texture>& texture, unsigned count, bool joinable, const Vector2* positions,
                   const Vector2* uvs, const Color* colors, VertexColorBlendMode mode = VCBM_MODULATE);
    void drawVerts(int layer, const SharedPtr<Texture>& texture, unsigned count, bool joinable,
                   const Vector2* positions, const Vector2* uvs, const Color* colors,
                   VertexColorBlendMode mode = VCBM_MODULATE);

    // Points of the screen (ScreenCoord::sScreenSize), origin top-left, y down.
    static void setDefaultProjectionMatrix();
    // World units around centre, y up.
    static void setCameraProjectionMatrix(Vector2& centre, Vector2& size);

    // Read access for drawing code that inspects a batch before flushing it.
    const std::vector<DrawAction*>* getLayerActions(int layer) const;
    int getLayerCounter() const { return mLayerCounter; }
    int getCurrentLayer() const { return mCurrentLayer; }

    // Building blocks shared with the text drawing: the layer rules of one
    // call, the action of a texture on a layer, and the quad geometry.
    bool _checkStarted() const;
    int _layerForCall();
    int _layerForCall(int layer);
    DrawAction* _findOrCreateAction(int layer, unsigned texture);
    void _addQuadToBatchUVRect(DrawAction* action, const Vector2& pos, float angle, const Vector2& size,
                               const Rect& uv, const Color& color, VertexColorBlendMode mode);
    void _addQuadToBatchUVRect(DrawAction* action, const Vector2& pos, float angle, const Vector2& size,
                               const Rect& uv, const Color* colors, VertexColorBlendMode mode);

private:
    DrawAction* _actionForTexture(int layer, unsigned texture);
    DrawAction* _actionForColored(int layer);
    DrawAction* _newAction(int layer, unsigned texture);
    std::vector<DrawAction*>& _layer(int layer);
    static void _addSection(DrawAction* action, VertexColorBlendMode mode, int count);
    void _addVerts(DrawAction* action, unsigned count, bool joinable, const Vector2* positions,
                   const Vector2* uvs, const Color* colors, VertexColorBlendMode mode);
    void _flushOptimal();
    void _flushImmediate();
    static void _flushToGL(unsigned texture, bool text, const std::vector<PositionTextureColorVert>& verts,
                           const std::vector<BlendSection>& sections);
    void _reset();

    // Layer lists survive a flush (emptied, storage kept) so frames that draw
    // on the same layers allocate no map nodes; a layer left empty for a whole
    // batch is dropped at its flush.
    std::map<int, std::vector<DrawAction*>> mLayers;
    BatchMode mMode = BM_NOT_STARTED;
    bool mText = false;  // between beginText and endText
    int mLayerCounter = 0;
    int mCurrentLayer = 0;
    // One-entry memory of the optimal modes; empty while mCachedAction is null.
    int mCachedLayer = -1;
    unsigned mCachedTexture = 0;
    DrawAction* mCachedAction = nullptr;
    // The list of the most recently used layer, which consecutive calls mostly hit.
    int mLastLayerKey = 0;
    std::vector<DrawAction*>* mLastLayerList = nullptr;
    std::vector<DrawAction*> mFreeActions;
    std::vector<DrawAction*> mUsedActions;
    // Scratch action into which an immediate flush merges a run of one texture.
    DrawAction mMergeAction;
};

}  // namespace Quendal
