/*
 * Draws the fluids and then their bubbles, creating the GL objects on the first draw. Each pass
 * refills one fluid's part of a shared vertex array, uploads it and draws it at once. With enough
 * memory, the background goes into a small target, and steam, water, a wobbling copy of that
 * background and ooze are composed in a large one that is laid over the camera; otherwise the
 * passes go straight to the screen. After a context loss recreateGraphicsContext has to run before
 * the next draw, because mGraphicsReady keeps draw from rebuilding anything.
 */
#include "World/Fluids.h"

#include "Data/GameSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/QuadHelper.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include <cmath>
#include <cstddef>

namespace Tovik {

using Quendal::Color;
using Quendal::FluidParticleSet;
using Quendal::GraphicsGL;
using Quendal::Logger;
using Quendal::PositionTextureColorVert;
using Quendal::SharedPtr;
using Quendal::SpriteBatch;
using Quendal::Texture;
using Quendal::Vector2;

namespace {

const char* const kFluidsRenderTag = "JDQ";

// The room reserved per particle in mVertices. If drawIntoVertBuffer ever writes more than this
// for one particle, a full fluid runs into the next fluid's part, or past the end for the last
// one.
const int kVertsPerParticle = 10;
const GLsizei kStride = sizeof(PositionTextureColorVert);

// Refraction grid: 15 x 24 cells over the camera, so 16 x 25 points.
const int kRefractionColumns = 15;
const int kRefractionRows = 24;
const unsigned char kRefractionStrength = 150;
// In texture coordinates, so the largest shift is 0.005 of the texture's full width or height.
const float kRefractionWobble = 0.005f;
const float kRefractionPhaseStep = 0.1f;

// A file's position here is the texture index a bubble carries, and mBubbleTextureGroup is looked
// up by the same index. Entries 0 to 2 are water, 3 to 6 steam, 7 to 11 sludge, 12 to 16 cold and
// 17 to 21 hot; moving one changes both the picture and the fluid the bubble is matched with.
const char* const kBubbleTextureFiles[Fluids::kNumBubbleTextures] = {
    "/Tovik/Textures/part_water_bubble_1.png",  "/Tovik/Textures/part_water_bubble_2.png",
    "/Tovik/Textures/part_water_bubble_3.png",  "/Tovik/Textures/part_steam_1.png",
    "/Tovik/Textures/part_steam_2.png",         "/Tovik/Textures/part_steam_3.png",
    "/Tovik/Textures/part_steam_4.png",         "/Tovik/Textures/part_sludge_bubble_1.png",
    "/Tovik/Textures/part_sludge_bubble_2.png", "/Tovik/Textures/part_sludge_bubble_4.png",
    "/Tovik/Textures/part_sludge_bubble_5.png", "/Tovik/Textures/part_sludge_bubble_6.png",
    "/Tovik/Textures/part_cold_bubble_1.png",   "/Tovik/Textures/part_cold_bubble_2.png",
    "/Tovik/Textures/part_cold_bubble_3.png",   "/Tovik/Textures/part_cold_bubble_4.png",
    "/Tovik/Textures/part_cold_bubble_5.png",   "/Tovik/Textures/part_hot_bubble_1.png",
    "/Tovik/Textures/part_hot_bubble_2.png",    "/Tovik/Textures/part_hot_bubble_3.png",
    "/Tovik/Textures/part_hot_bubble_4.png",    "/Tovik/Textures/part_hot_bubble_5.png",
};

int memoryClass() { return Quendal::PlatformManager::getInstancePtr()->memoryClass; }

void blend(unsigned source, unsigned destination) { GraphicsGL::setAlphaBlending(true, source, destination); }

// A texture that was never loaded, or is gone, draws untextured.
unsigned glNameOf(const Texture* texture) {
    if (texture == nullptr || texture->name_ == Texture::NO_TEXTURE) return 0;
    return texture->name_;
}

// While a buffer is bound to GL_ARRAY_BUFFER, the gl*Pointer calls read their pointer argument as
// a byte offset into that buffer.
const void* byteOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace

// Static, so every Fluids shares one phase and each grid built by any of them moves it on.
float Fluids::sRefractionPhase = 0.0f;

// Needs the GL context that made the objects to be current, unless nothing was ever made. The
// names are zeroed afterwards, so that nothing can release or draw with them again.
Fluids::GLObjectReleaser::~GLObjectReleaser() {
    // A Fluids that never drew made nothing to release, and may have lived
    // without a GL context.
    if (owner->mVertexArray == 0 && owner->mVertexBuffer == 0) return;
    const GraphicsGL::Procs& procs = GraphicsGL::getProcs();
    if (owner->mVertexArray != 0 && procs.glDeleteVertexArraysOES != nullptr) {
        procs.glDeleteVertexArraysOES(1, &owner->mVertexArray);
    }
    if (owner->mVertexBuffer != 0) glDeleteBuffers(1, &owner->mVertexBuffer);
    owner->mVertexArray = 0;
    owner->mVertexBuffer = 0;
}

// Runs from inside draw, where a GL context is sure to be in use, rather than at construction.
void Fluids::_initGraphics() {
    _initVertexBuffer();
    _setupRenderTextureBuffer();
    if (mBubbleTextures.empty()) _loadBubbleTextures();
    mGraphicsReady = true;
}

// Makes the buffer, the CPU-side array behind it and, where the driver allows, a vertex array
// object that remembers the layout. The old names are overwritten without being deleted, which is
// right only on first use or after their context was lost.
void Fluids::_initVertexBuffer() {
    GraphicsGL::setActiveTexture(0);
    glGenBuffers(1, &mVertexBuffer);
    mVertexArray = 0;
    const GraphicsGL::Procs& procs = GraphicsGL::getProcs();
    if (procs.glGenVertexArraysOES != nullptr && procs.glBindVertexArrayOES != nullptr) {
        // Errors left by earlier calls have to be read out first, or the glGetError below would
        // blame them on glGenVertexArraysOES and give up the vertex array object for nothing.
        GraphicsGL::checkForError();
        procs.glGenVertexArraysOES(1, &mVertexArray);
        // Some drivers list the extension but refuse it in an ES 1 context;
        // the buffer is then bound and described at every draw instead.
        if (glGetError() != GL_NO_ERROR) mVertexArray = 0;
    }

    // Sized by the fluids' own capacity: a teardrop writer never runs past
    // its fluid's part, whatever capacity the Fluids was made with.
    mVertsPerFluid = mCapacity * kVertsPerParticle;
    // With a capacity of 1000, each fluid gets 10000 vertices: fluid 0 starts at vertex 0, fluid 1
    // at 10000 and fluid 2 at 20000.
    mVertexCount = mVertsPerFluid * TK::NumFluidTypes;
    mVertices.assign(size_t(mVertexCount), PositionTextureColorVert());
    for (int& count : mDrawCounts) count = 0;

    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mVertexCount) * kStride, nullptr, GL_DYNAMIC_DRAW);
    if (mVertexArray != 0) {
        procs.glBindVertexArrayOES(mVertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
        // Client states recorded in the vertex array object belong to it,
        // not to the default arrays the state cache keeps, so they are set
        // directly.
        _describeVertexBuffer();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // Unbinding the buffer here does not undo the layout: each gl*Pointer call has already
        // recorded which buffer it reads, and the GL_ARRAY_BUFFER binding itself is not part of a
        // vertex array object.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        procs.glBindVertexArrayOES(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The caller must have mVertexBuffer bound to GL_ARRAY_BUFFER; otherwise these offsets would be
// taken as addresses in client memory.
void Fluids::_describeVertexBuffer() {
    glVertexPointer(2, GL_FLOAT, kStride, byteOffset(offsetof(PositionTextureColorVert, x)));
    glTexCoordPointer(2, GL_FLOAT, kStride, byteOffset(offsetof(PositionTextureColorVert, u)));
    glColorPointer(4, GL_UNSIGNED_BYTE, kStride, byteOffset(offsetof(PositionTextureColorVert, r)));
}

// Picks the target sizes by memory class: none below 128, half the screen from 128 to 511, the
// full screen from 512. On a 1080 x 1920 screen, class 256 gives a large target of 540 x 960 and a
// small one of 270 x 480.
void Fluids::_setupRenderTextureBuffer() {
    const int m = memoryClass();
    if (m < 128) return;
    int w = int(Quendal::ScreenCoord::sScreenSize.X);
    int h = int(Quendal::ScreenCoord::sScreenSize.Y);
    if (m < 512) {
        w /= 2;
        h /= 2;
    }
    Logger::printf(kFluidsRenderTag, Logger::SEV_DEBUG, "Fluids::setupRenderTexture() - pre gl error check");
    GraphicsGL::checkForError();
    // Without a screen size there is nothing to render into; the fluid then
    // draws straight to the screen.
    if (w / 2 < 1 || h / 2 < 1) {
        Logger::printf(kFluidsRenderTag, Logger::SEV_ERROR, "Fluids: no render targets for a %d x %d screen\n", w, h);
        mTargetLarge = SharedPtr<Quendal::RenderTexture2D>();
        mTargetSmall = SharedPtr<Quendal::RenderTexture2D>();
        return;
    }
    // Composing depends on the alpha stored in the large target, so any other format chosen for it
    // needs an alpha channel as well.
    mTargetLarge = Quendal::createRenderTexture2D(unsigned(w), unsigned(h), Quendal::TIMC_R4G4B4A4);
    mTargetSmall = Quendal::createRenderTexture2D(unsigned(w / 2), unsigned(h / 2), Quendal::TIMC_R4G4B4A4);
    // The composed picture is drawn over the camera with its exact UV range;
    // clamping keeps the filter from pulling in the unused padding.
    for (Quendal::RenderTexture2D* target : {mTargetLarge.get(), mTargetSmall.get()}) {
        Quendal::TextureSettings& settings = target->getSettings();
        settings.wrapU = GL_CLAMP_TO_EDGE;
        settings.wrapV = GL_CLAMP_TO_EDGE;
        target->_applySettings();
    }
}

void Fluids::_loadBubbleTextures() {
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    mBubbleTextures.clear();
    for (const char* file : kBubbleTextureFiles) mBubbleTextures.push_back(textures->getTexture(file));
}

// For use after the GL context was lost. The targets are invalidated before
// _setupRenderTextureBuffer replaces them, because their names belonged to the old context. Bubble
// textures already in the list are kept, not requested again.
void Fluids::recreateGraphicsContext() {
    if (mTargetLarge) mTargetLarge->invalidate();
    if (mTargetSmall) mTargetSmall->invalidate();
    _setupRenderTextureBuffer();
    _initVertexBuffer();
    if (mBubbleTextures.empty()) _loadBubbleTextures();
    mGraphicsReady = true;
}

// ---------------------------------------------------------------------------
// Vertex upload

int Fluids::_fillVertBuffer(FluidParticleSet* set, int start, const Color& cold, const Color& neutral,
                            const Color& hot, float pad, int every, bool pick) {
    // Returning start unchanged makes the caller's end - start come out as 0, so nothing is drawn.
    if (set->mCount <= 0) return start;
    const int trailStep = (GameSettings::TargetFramerate != 0 || memoryClass() <= 128) ? 7 : 3;
    unsigned count = unsigned(start);
    set->drawIntoVertBuffer(mVertices.data(), count, cold, neutral, hot, every, pick, trailStep, pad, 0);
    return int(count);
}

int Fluids::_fillVertBuffer(FluidParticleSet* set, int start, const Color& a, const Color& b, float densityMin,
                            float densityMax, float pad, int every, bool pick) {
    if (set->mCount <= 0) return start;
    // The memory test differs from the overload above: with TargetFramerate 0, a class of 128
    // gives a step of 3 here but 7 there.
    const int trailStep = (GameSettings::TargetFramerate != 0 || memoryClass() == 64) ? 7 : 3;
    unsigned count = unsigned(start);
    set->drawIntoVertBuffer(mVertices.data(), count, a, b, densityMin, densityMax, every, pick, trailStep, pad,
                            Color::White, 0);
    return int(count);
}

// Refills one fluid's part for either its outline or its body. Both use the same vertices and the
// same mDrawCounts entry, so the draw has to follow before the next call for that fluid.
void Fluids::_updateDrawBufferSubData(int fluid, bool outline) {
    const Fluid& f = mFluids[size_t(fluid)];
    FluidParticleSet* set = f.mParticles.get();
    // Cleared first, so that a fluid with no particles left does not redraw the vertices of an
    // earlier frame.
    mDrawCounts[fluid] = 0;
    if (set != nullptr && set->mCount > 0 && mVertsPerFluid > 0) {
        const float pad = outline ? 0.5f : 0.0f;
        const int start = fluid * mVertsPerFluid;
        int end = start;
        if (f.mDrawMode == 1) {
            end = outline ? _fillVertBuffer(set, start, f.mColdOutlineColor, f.mOutlineColor, f.mHotOutlineColor, pad,
                                            1, true)
                          : _fillVertBuffer(set, start, f.mColdColor, f.mColor, f.mHotColor, pad, 1, true);
        } else {
            // Both ends of the density range get the same colour here; only draw mode 1 passes
            // separate cold, neutral and hot colours.
            const Color& c = outline ? f.mOutlineColor : f.mColor;
            end = _fillVertBuffer(set, start, c, c, f.mColorDensityMin, f.mColorDensityMax, pad, 1, true);
        }
        mDrawCounts[fluid] = end - start;
    }
    // Orphaning the buffer before the upload lets the driver hand out fresh
    // storage instead of waiting for the previous draw to finish with it.
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mVertexCount) * kStride, nullptr, GL_DYNAMIC_DRAW);
    // The fresh storage has undefined contents, so the whole array is sent, with the other fluids'
    // parts as their last pass left them.
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(mVertexCount) * kStride, mVertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------------------
// Drawing

void Fluids::renderOffscreenTargets(int fluid, SpriteBatch&, const Vector2&, const Vector2&) {
    // Binds no target itself: the fluid lands in whatever target is bound, with the blend factors
    // the caller has set.
    if (mVertexBuffer == 0) return;
    const GraphicsGL::Procs& procs = GraphicsGL::getProcs();
    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(true);
    // The vertex array object already holds the pointers and client states; without one they are
    // set for this draw and switched off again below.
    if (mVertexArray != 0) procs.glBindVertexArrayOES(mVertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    if (mVertexArray == 0) {
        GraphicsGL::setActiveTexture(0);
        _describeVertexBuffer();
        GraphicsGL::enableVertexClientState();
        GraphicsGL::enableTextureClientState();
        GraphicsGL::enableColorClientState();
    }
    if (mDrawCounts[fluid] != 0) {
        GraphicsGL::bindTexture(glNameOf(mFluids[size_t(fluid)].mTexture.get()));
        glDrawArrays(GL_TRIANGLE_STRIP, fluid * mVertsPerFluid, mDrawCounts[fluid]);
    }
    if (mVertexArray != 0) {
        procs.glBindVertexArrayOES(0);
    } else {
        // The arrays point into the buffer; nobody may read them once it is
        // unbound.
        GraphicsGL::disableVertexClientState();
        GraphicsGL::disableTextureClientState();
        GraphicsGL::disableColorClientState();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The order of the passes carries the result, since each blend relies on the colour and alpha left
// by the ones before it. cameraPos is the centre of the view, as the refraction grid's corners
// show.
void Fluids::draw(SpriteBatch& batch, Vector2 cameraPos, Vector2 cameraSize) {
    if (!mGraphicsReady) _initGraphics();
    auto outlinePass = [&](int fluid) {
        _updateDrawBufferSubData(fluid, true);
        renderOffscreenTargets(fluid, batch, cameraPos, cameraSize);
    };
    auto bodyPass = [&](int fluid) {
        _updateDrawBufferSubData(fluid, false);
        renderOffscreenTargets(fluid, batch, cameraPos, cameraSize);
    };
    const int steam = TK::FT_Steam, water = TK::FT_Water, ooze = TK::FT_BlackOoze;
    // Composing needs both targets; a device that has none draws straight to
    // the screen.
    const bool compose = memoryClass() >= 128 && mTargetLarge && mTargetSmall;

    if (!compose) {
        // Drawing straight to the screen, outlines come first and the bodies then cover their
        // inner parts. No background is refracted on this route.
        blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        outlinePass(steam);
        outlinePass(water);
    } else {
        // The background is finished before the large target is bound, because it is sampled as a
        // texture while that one is being drawn into. Without a callback the small target just
        // stays cleared.
        mTargetSmall->bind();
        mTargetSmall->setViewport();
        glClear(GL_COLOR_BUFFER_BIT);
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        if (mDrawBackgroundCallback) {
            DrawBackgroundParameters parameters = {&batch, cameraPos, cameraSize};
            mDrawBackgroundCallback->invoke(&parameters);
        }
        batch.flush();
        mTargetSmall->unbind();
        mTargetLarge->bind();
        mTargetLarge->setViewport();
        // Alpha has to start at 0: it later tells the outlines where no body was drawn, and keeps
        // empty areas invisible when the target is laid over the screen.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    bodyPass(steam);
    bodyPass(water);

    if (!compose) {
        blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        outlinePass(ooze);
        bodyPass(ooze);
    } else {
        // The background seen through steam and water, added to their colour
        // only: the alpha the bodies left decides where it shows.
        blend(GL_ONE, GL_ONE);
        // Within the colour writes the frame allows: a frame drawn with them
        // off (the texts drawn alone) stays so. The switch says so without
        // asking GL for its state in every frame.
        const GLboolean colour = Quendal::SpriteBatch::sOnlyTexts ? GL_FALSE : GL_TRUE;
        glColorMask(colour, colour, colour, GL_FALSE);
        _buildRefractionGrid(cameraPos, cameraSize, kRefractionStrength);
        GraphicsGL::setTextureEnabled(true);
        GraphicsGL::bindTexture(glNameOf(mTargetSmall.get()));
        const char* base = reinterpret_cast<const char*>(mRefractionVerts.data());
        // These are real addresses, which works only because renderOffscreenTargets leaves no
        // array buffer bound. mRefractionVerts must not change before the draw call below.
        glVertexPointer(2, GL_FLOAT, kStride, base + offsetof(PositionTextureColorVert, x));
        glTexCoordPointer(2, GL_FLOAT, kStride, base + offsetof(PositionTextureColorVert, u));
        glColorPointer(4, GL_UNSIGNED_BYTE, kStride, base + offsetof(PositionTextureColorVert, r));
        GraphicsGL::enableVertexClientState();
        GraphicsGL::enableTextureClientState();
        GraphicsGL::enableColorClientState();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(mRefractionVerts.size()));
        GraphicsGL::disableVertexClientState();
        GraphicsGL::disableTextureClientState();
        GraphicsGL::disableColorClientState();
        // Alpha writes come back on for the outlines: they need alpha of their own, or the last
        // blend, which weighs by source alpha, would hide them.
        glColorMask(colour, colour, colour, colour);

        // Outlines land only where the bodies left the target clear, so they
        // show behind the bodies.
        blend(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        outlinePass(steam);
        outlinePass(water);

        // Ooze goes over the finished steam and water with ordinary blending, outline before body,
        // so it shows no refracted background of its own.
        blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        outlinePass(ooze);
        bodyPass(ooze);

        // The target has to be released before it can serve as the texture of the quad. The quad's
        // height is negative because a rendered picture's V axis runs upwards.
        mTargetLarge->unbind();
        GraphicsGL::setTextureEnabled(true);
        blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const Vector2& minUV = mTargetLarge->getMinUV();
        const Vector2& maxUV = mTargetLarge->getMaxUV();
        Quendal::QuadHelper::drawQuad(glNameOf(mTargetLarge.get()), cameraPos, 0.0f,
                                      Vector2(cameraSize.X, -cameraSize.Y), Quendal::Rect(minUV, maxUV - minUV),
                                      Color::White);
    }

    // These factors expect colour already multiplied by alpha. Bubbles come last on both routes
    // and so lie over the fluids.
    blend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!mBubbleTextures.empty()) {
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        mBubbles.drawParticles(batch, mBubbleTextures, Color::White, 0);
        batch.flush();
    }
}

// Rebuilds the grid as one triangle strip, from the top row of the camera down. Each of the 24
// rows adds 2 x 16 points plus a repeated first and last one, 34 in all, so the strip has 816
// vertices.
void Fluids::_buildRefractionGrid(const Vector2& cameraPos, const Vector2& cameraSize, unsigned char a) {
    mRefractionVerts.clear();
    const Vector2 maxUV = mTargetSmall ? mTargetSmall->getMaxUV() : Vector2(1.0f, 1.0f);
    const float left = cameraPos.X - cameraSize.X * 0.5f;
    const float top = cameraPos.Y + cameraSize.Y * 0.5f;
    const float dx = cameraSize.X / float(kRefractionColumns);
    const float dy = -cameraSize.Y / float(kRefractionRows);
    const float du = maxUV.X / float(kRefractionColumns);
    // V falls from its maximum at the top of the camera to 0 at the bottom, because the target's
    // picture has its highest V at the top.
    const float dv = -maxUV.Y / float(kRefractionRows);
    const float c = std::cos(sRefractionPhase);
    const float s = std::sin(sRefractionPhase);

    auto point = [&](int r, int j) {
        // Points on the same diagonal shift together, in a pattern repeating every 9 diagonals. At
        // phase 0, c is 1 and s is 0: k from 0 to 3 shifts u by 0.005, k of 4 shifts nothing, and
        // k from 5 to 8 shifts v by 0.005.
        const int k = (r + j) % 9;
        const float p = k > 3 ? s : c;
        const float q = k > 4 ? c : s;
        PositionTextureColorVert v;
        v.x = left + dx * float(j);
        v.y = top + dy * float(r);
        v.u = du * float(j) + kRefractionWobble * p;
        v.v = maxUV.Y + dv * float(r) + kRefractionWobble * q;
        // The parameter a is a grey level, not an alpha: 150 of 255 gives the vertices a
        // brightness of about 0.59.
        v.r = a;
        v.g = a;
        v.b = a;
        v.a = 0;
        return v;
    };
    for (int i = 0; i < kRefractionRows; ++i) {
        // The repeated points at both ends of a row make triangles without area, which carry the
        // strip from the right edge back to the left without drawing anything across the picture.
        mRefractionVerts.push_back(point(i, 0));
        for (int j = 0; j <= kRefractionColumns; ++j) {
            mRefractionVerts.push_back(point(i, j));
            mRefractionVerts.push_back(point(i + 1, j));
        }
        mRefractionVerts.push_back(point(i + 1, kRefractionColumns));
    }
    // Moves on per grid built, not by elapsed time: a full turn of 2 pi takes about 63 builds, so
    // the wobble's speed follows the frame rate.
    sRefractionPhase += kRefractionPhaseStep;
}

}  // namespace Tovik
