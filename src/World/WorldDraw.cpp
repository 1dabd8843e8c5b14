// Drawing a level: the terrain from the per-block buffers with the texture
// combiners of both units (dirt and rock also sample a white mask of the rock,
// redrawn only when the rock changes), the scrolling backdrop, the object
// backgrounds, the fluid, the algae and coal dots, the effect particles, the
// objects on three layers and the top particles, each pass at its own depth.
// Also the GPU side of the terrain: its buffers, the two render targets and
// their re-creation after the GL context was lost.

#include "World/World.h"

#include "Graphics/Particles/ParticleEmitter.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/TemperatureRay.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/WorldCharacter.h"

#include <algorithm>
#include <cstddef>

namespace Tovik {

using Quendal::Color;
using Quendal::GraphicsGL;
using Quendal::Logger;
using Quendal::PositionTwoTextureColorVert;
using Quendal::Rect;
using Quendal::SharedPtr;
using Quendal::SpriteBatch;
using Quendal::Texture;
using Quendal::Vector2;

namespace {

const char* const kWorldDrawTag = "SVK";
const char* const kCoalGlowTexture = "/Tovik/Textures/world_coal_glow.png";
// The distance between vertices in the terrain buffers; it sizes them and steps their array
// pointers, so both follow any change to the vertex struct.
const GLsizei kStride = sizeof(PositionTwoTextureColorVert);
const int kObjectLayers = 3;
const float kObjectLineWidth = 0.2f;

// Depth steps of the passes (the modelview's z, added up).
const float kTerrainDepth = -0.6f;
// The steps add up from the terrain's -0.6: backdrop -0.8, object backgrounds -0.75, fluid -0.7,
// dots -0.6, effect particles -0.59, then -0.54 before the object layers at -0.44, -0.34 and
// -0.24, and the top particles at -0.19. Nearer to zero is nearer to the viewer. Changing one step
// moves all later passes with it.
const float kBackdropStep = -0.2f;
const float kObjectBackgroundStep = 0.05f;
const float kFluidStep = 0.05f;
const float kDotsStep = 0.1f;
const float kParticlesStep = 0.01f;
const float kObjectsStep = 0.05f;
const float kLayerStep = 0.1f;
// Added for one object after another within a layer, so later objects lie in front. About 10000 of
// these steps make up one kLayerStep; beyond that an object would reach the depth of the next
// layer.
const float kObjectStep = 1e-5f;
const float kTopParticlesStep = 0.05f;

// With a buffer bound to GL_ARRAY_BUFFER, GL takes the pointer argument of the array calls as a
// byte offset into that buffer.
const void* byteOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

// Name 0 stands for no texture in GL, so a missing texture can be passed straight to a bind.
unsigned glNameOf(const Texture* texture) {
    if (texture == nullptr || texture->name_ == Texture::NO_TEXTURE) return 0;
    return texture->name_;
}

void translateZ(float z) { glTranslatef(0.0f, 0.0f, z); }

// One texture unit's combiner: function of two (source, operand) pairs for
// colour, and of one for alpha.
void combineRgb(GLint function, GLint source0, GLint operand0, GLint source1, GLint operand1) {
    // GL_COMBINE has to be the environment mode for the settings below to count. They go to the
    // active unit only, so the caller selects the unit first.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, function);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, source0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, operand0);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, source1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, operand1);
}

// Takes effect only while the unit is in GL_COMBINE mode, which combineRgb sets; the callers
// therefore set the colour part first.
void replaceAlpha(GLint source, GLint operand) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, source);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, operand);
}

// The constant belongs to the active unit; it is what GL_CONSTANT reads in that unit's combiner.
void constantColor(float r, float g, float b, float a) {
    const GLfloat colour[4] = {r, g, b, a};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
}

// Leaves GL_COMBINE mode. The combiner's sources and operands stay stored in the unit but are
// ignored until the mode is set again.
void modulate() { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); }

// ParticleSet::drawParticles indexes the texture list by each particle's
// texture index without a check.
bool texturesCover(const Quendal::ParticleSet& set, const std::vector<SharedPtr<Texture>>& textures) {
    // mHighestIndex is itself a valid slot, hence the inclusive bound; at -1 nothing is checked
    // and the set passes. The capacity also limits the walk.
    for (int i = 0; i <= set.mHighestIndex && i < set.mCapacity; ++i) {
        const Quendal::Particle& p = set.mParticles[size_t(i)];
        // Dead slots may hold any texture index without failing the set.
        if (!p.mAlive) continue;
        if (p.mTextureIndex < 0 || size_t(p.mTextureIndex) >= textures.size() || !textures[size_t(p.mTextureIndex)]) {
            return false;
        }
    }
    return true;
}

uint8_t clampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

// ---------------------------------------------------------------------------
// GPU resources

void World::_initializeMaterialVBOs() {
    if (mFillVBOs == nullptr || mEdgeVBOs == nullptr) return;
    // The block count comes from the fill grid and also indexes the edge grid, so the two must
    // have the same dimensions.
    const int blocks = mFillVBOs->mWidth * mFillVBOs->mHeight;
    for (int block = 0; block < blocks; ++block) {
        for (int material = TK::MT_Dirt; material <= TK::MT_Ice; ++material) {
            // Overwrites the map entry without deleting GL names it held. In a living context
            // _cleanupVboVao has to run first; after a context loss the old names are gone anyway.
            mFillVBOs->mData[block][material] = _createTerrainBuffer(TK::MATERIAL_FILL_MAX_VERTS);
            mEdgeVBOs->mData[block][material] = _createTerrainBuffer(TK::MATERIAL_EDGE_MAX_VERTS);
        }
    }
}

// Allocates room for capacity vertices and, where the extension works, records the array layout in
// a vertex array object. An mVAO of 0 in the result tells _bindTerrainBuffer and
// _unbindTerrainBuffer to set up the arrays by hand.
World::VBOData World::_createTerrainBuffer(int capacity) {
    const GraphicsGL::Procs& procs = GraphicsGL::getProcs();
    VBOData data;
    glGenBuffers(1, &data.mVBO);
    glBindBuffer(GL_ARRAY_BUFFER, data.mVBO);
    // Storage is reserved without contents; the vertex count of 0 set below keeps
    // _drawBlockBuffers from drawing it before it is filled. The capacity is widened before the
    // multiplication so that the byte size is not computed in int.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity) * kStride, nullptr, GL_DYNAMIC_DRAW);
    if (procs.glGenVertexArraysOES != nullptr && procs.glBindVertexArrayOES != nullptr) {
        // GL keeps an error flag until it is read, so an older one still pending would be taken
        // for a refusal of the extension by the glGetError below.
        GraphicsGL::checkForError();
        procs.glGenVertexArraysOES(1, &data.mVAO);
        // Some drivers list the extension but refuse it in an ES 1 context;
        // the buffer is then bound and described at every draw instead.
        if (glGetError() != GL_NO_ERROR) data.mVAO = 0;
    }
    if (data.mVAO != 0) {
        // The vertex array object records the client arrays of both units;
        // those belong to it, not to the default arrays the state cache
        // tracks, so they are enabled directly.
        procs.glBindVertexArrayOES(data.mVAO);
        // The array buffer binding is not part of the vertex array object, but each pointer call
        // below stores the buffer bound at that moment, so it must be bound before them.
        glBindBuffer(GL_ARRAY_BUFFER, data.mVBO);
        glVertexPointer(2, GL_FLOAT, kStride, byteOffset(offsetof(PositionTwoTextureColorVert, x)));
        glEnableClientState(GL_VERTEX_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, kStride, byteOffset(offsetof(PositionTwoTextureColorVert, u0)));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Texture coordinate arrays exist once per client unit, so the second pair needs unit 1
        // selected. Unit 0 is selected again right after, as the rest of the code expects it.
        GraphicsGL::setActiveTexture(1);
        glTexCoordPointer(2, GL_FLOAT, kStride, byteOffset(offsetof(PositionTwoTextureColorVert, u1)));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        GraphicsGL::setActiveTexture(0);
        glColorPointer(4, GL_UNSIGNED_BYTE, kStride, byteOffset(offsetof(PositionTwoTextureColorVert, r)));
        glEnableClientState(GL_COLOR_ARRAY);
        // Unbinding here does no harm to the recorded arrays: they already hold the buffer's name.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        procs.glBindVertexArrayOES(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    data.mVertexCount = 0;
    return data;
}

// Makes the block's vertices the source for glDrawArrays, either through the vertex array object
// or by describing the arrays again. Must be paired with _unbindTerrainBuffer for the same data.
void World::_bindTerrainBuffer(const VBOData& data) {
    if (data.mVAO != 0) {
        GraphicsGL::getProcs().glBindVertexArrayOES(data.mVAO);
        return;
    }
    // _setupFillTextures and _setupOutlineTextures may leave either unit active, and
    // _drawBlockBuffers still relies on that after the draw, so the unit is put back at the end.
    const int active = GraphicsGL::getState().activeTexture;
    glBindBuffer(GL_ARRAY_BUFFER, data.mVBO);
    glVertexPointer(2, GL_FLOAT, kStride, byteOffset(offsetof(PositionTwoTextureColorVert, x)));
    // These are the default arrays, so they are enabled through the state cache, unlike the ones
    // recorded in a vertex array object.
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, kStride, byteOffset(offsetof(PositionTwoTextureColorVert, r)));
    GraphicsGL::enableColorClientState();
    GraphicsGL::setActiveTexture(0);
    glTexCoordPointer(2, GL_FLOAT, kStride, byteOffset(offsetof(PositionTwoTextureColorVert, u0)));
    GraphicsGL::enableTextureClientState();
    GraphicsGL::setActiveTexture(1);
    glTexCoordPointer(2, GL_FLOAT, kStride, byteOffset(offsetof(PositionTwoTextureColorVert, u1)));
    GraphicsGL::enableTextureClientState();
    GraphicsGL::setActiveTexture(active);
}

// The arrays point into the buffer: nobody may read them once it is unbound.
void World::_unbindTerrainBuffer(const VBOData& data) {
    if (data.mVAO != 0) {
        GraphicsGL::getProcs().glBindVertexArrayOES(0);
        return;
    }
    const int active = GraphicsGL::getState().activeTexture;
    // Undoes the fallback path of _bindTerrainBuffer: the coordinate arrays of both units, then
    // colour and position, and the active unit as it was found.
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::disableTextureClientState();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::disableTextureClientState();
    GraphicsGL::disableColorClientState();
    GraphicsGL::disableVertexClientState();
    GraphicsGL::setActiveTexture(active);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Deletes the GL objects of all blocks and empties their maps, but keeps the two grids, so that
// _initializeMaterialVBOs can fill them again. Until then _drawBlockBuffers finds no entry and
// draws nothing.
void World::_cleanupVboVao() {
    if (mFillVBOs == nullptr || mEdgeVBOs == nullptr) return;
    const GraphicsGL::Procs& procs = GraphicsGL::getProcs();
    const int blocks = mFillVBOs->mWidth * mFillVBOs->mHeight;
    for (int block = 0; block < blocks; ++block) {
        for (std::map<int, VBOData>* entries : {&mFillVBOs->mData[block], &mEdgeVBOs->mData[block]}) {
            for (auto& entry : *entries) {
                VBOData& data = entry.second;
                // The vertex array object goes before the buffer it refers to.
                if (data.mVAO != 0 && procs.glDeleteVertexArraysOES != nullptr) {
                    procs.glDeleteVertexArraysOES(1, &data.mVAO);
                    data.mVAO = 0;
                }
                if (data.mVBO != 0) glDeleteBuffers(1, &data.mVBO);
            }
            entries->clear();
        }
    }
}

void World::_screenTargetSize(unsigned& width, unsigned& height) {
    const float scale = Quendal::PlatformManager::getInstancePtr()->screenScale;
    // Half the screen's width and two fifths of its height, in pixels, rounded down. A screen of
    // 480 x 320 at scale 2 gives 480 x 256.
    width = unsigned(Quendal::ScreenCoord::sScreenSize.X * 0.5f * scale);
    height = unsigned(Quendal::ScreenCoord::sScreenSize.Y * 0.4f * scale);
}

void World::_setupRenderTextureBuffer() {
    // The size of the rock mask follows from the grid's columns and rows, so without a grid
    // neither target is made.
    if (mGrid == nullptr) return;
    mRockTarget = Quendal::createRenderTexture2D(_rockTargetSize(mGrid->mColumns), _rockTargetSize(mGrid->mRows),
                                                 Quendal::TIMC_R4G4B4A4);
    unsigned width = 0, height = 0;
    _screenTargetSize(width, height);
    mScreenTarget = Quendal::createRenderTexture2D(width, height, Quendal::TIMC_R4G4B4A4);
    // Only the rock mask gets these settings. Linear filtering softens the border between white
    // and black, and clamping keeps rock at one edge of the level from bleeding in at the opposite
    // edge.
    Quendal::TextureSettings settings(Quendal::TextureSettings::TSF_LINEAR_FILTER |
                                      Quendal::TextureSettings::TSF_CLAMP_TO_EDGE);
    settings.parametersChanged = true;
    settings.wrapU = GL_CLAMP_TO_EDGE;
    settings.wrapV = GL_CLAMP_TO_EDGE;
    mRockTarget->setSettings(settings);
    mRockTarget->_applySettings();
}

void World::recreateGraphicsContext() {
    Logger::printf(kWorldDrawTag, Logger::SEV_DEBUG, "World::recreateGraphicsContext()");
    // The old targets are invalidated while they are still held; _setupRenderTextureBuffer then
    // replaces both pointers.
    if (mRockTarget) mRockTarget->invalidate();
    if (mScreenTarget) mScreenTarget->invalidate();
    // The new buffers start with a vertex count of 0, so they have to exist before
    // rebuildPolygonsForGrid runs, and the terrain has to be rebuilt after them.
    _initializeMaterialVBOs();
    _setupRenderTextureBuffer();
    rebuildPolygonsForGrid();
    if (mFluids != nullptr) mFluids->recreateGraphicsContext();
    // The new mask has no picture yet; the next draw() renders it before the terrain samples it.
    mRockTargetDirty = true;
}

// Hands the fluid three callbacks into this world. draw() calls it when the background callback is
// still missing, so no separate setup step is needed.
void World::_attachFluidDrawing() {
    if (mFluids == nullptr) return;
    mFluids->mDrawBackgroundCallback = Quendal::makeCallback(this, &World::_drawWaterBG);
    mFluids->mDrawRefractionColorCallback = Quendal::makeCallback(this, &World::_drawFluidRefractionColor);
    mFluids->mDrawRefractionAlphaCallback = Quendal::makeCallback(this, &World::_drawFluidRefractionAlpha);
}

// ---------------------------------------------------------------------------
// The frame

void World::draw(SpriteBatch* batch, Vector2 cameraPos, Vector2 cameraSize, int partMask) {
    // The mask is rendered before anything else of the frame because the terrain pass samples it.
    // That rendering loads its own projection over the level's bounds, so the camera's has to be
    // set again.
    if (mRockTargetDirty) {
        _renderRockRTT();
        mRockTargetDirty = false;
        SpriteBatch::setCameraProjectionMatrix(cameraPos, cameraSize);
    }
    // Quads queued by the caller are drawn now, before the matrix and the depth test change under
    // them.
    batch->flush();
    glPushMatrix();
    glEnable(GL_DEPTH_TEST);
    // Equal depth has to pass: the terrain's vertices carry no z, so outlines and fills of all
    // materials lie at the same depth and the later one must still be able to cover the earlier.
    glDepthFunc(GL_LEQUAL);
    translateZ(kTerrainDepth);

    // The part mask governs terrain, objects and fluid. The backdrop, the dots and the particles
    // are drawn whatever it says.
    if (partMask & DP_TERRAIN) {
        batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
        _drawGrid(batch, cameraPos, cameraSize);
        batch->flush();
    }

    GraphicsGL::checkForError();
    // The backdrop comes after the terrain but lies behind it, so the depth test drops its pixels
    // wherever the terrain has already been drawn.
    translateZ(kBackdropStep);
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    if (mBackdropTexture) {
        batch->drawQuad(0, mBackdropTexture, cameraPos, 0.0f, cameraSize,
                        _backdropUVRect(*mBackdropTexture, cameraPos, cameraSize), Color::White,
                        Quendal::VCBM_MODULATE);
    }
    batch->flush();

    translateZ(kObjectBackgroundStep);
    if (partMask & DP_OBJECTS) {
        for (int layer = 0; layer < kObjectLayers; ++layer) {
            batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
            for (InteractiveObject* object : mObjects) {
                object->drawBackground(batch, InteractiveObject::DrawLayer(layer), false, kObjectLineWidth);
            }
            batch->flush();
        }
    }

    translateZ(kFluidStep);
    if ((partMask & DP_FLUID) && mFluids != nullptr) {
        if (!mFluids->mDrawBackgroundCallback) _attachFluidDrawing();
        mFluids->draw(*batch, cameraPos, cameraSize);
    }

    translateZ(kDotsStep);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    _drawGridSprites(batch);
    batch->flush();

    translateZ(kParticlesStep);
    // Both particle layers draw from the list and the images past it; the
    // list is refilled in place, so a frame allocates nothing for it.
    mDrawnParticleTextures.assign(mParticleTextures.begin(), mParticleTextures.end());
    mDrawnParticleTextures.insert(mDrawnParticleTextures.end(), mExtraParticleTextures.begin(),
                                  mExtraParticleTextures.end());
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    _drawParticleLayer(batch, mEffectParticles, mSuckRibbons, TK::WORLD_LAYER_PARTICLES);
    batch->flush();

    translateZ(kObjectsStep);
    if (partMask & DP_OBJECTS) {
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (int layer = 0; layer < kObjectLayers; ++layer) {
            // Moved before the push, so that the step survives the pop and the layers climb; the
            // small steps per object are inside and are dropped at the end of the layer.
            translateZ(kLayerStep);
            glPushMatrix();
            batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
            // Apart from choosing whether the characters appear, a non-empty goal list is what
            // lets _drawVillainInGoal read the first goal.
            const bool storyShown = !mGoals.empty();
            for (InteractiveObject* object : mObjects) {
                translateZ(kObjectStep);
                // The evil agent peers out of the portal in front of its object.
                if (object->mObjectType == InteractiveObject::OT_EVIL_OBJECT && storyShown &&
                    mPortalDoorActor != nullptr)
                    mPortalDoorActor->draw(batch, true, false);
                object->draw(batch, InteractiveObject::DrawLayer(layer), false, kObjectLineWidth);
            }
            // A second walk after all objects of the layer, with z still rising, puts the impact
            // sprites in front of any object of the same layer.
            for (InteractiveObject* object : mObjects) {
                if (object->mObjectType != InteractiveObject::OT_TEMPERATURE_RAY) continue;
                translateZ(kObjectStep);
                _rayOf(object)->drawImpactSprites(batch, InteractiveObject::DrawLayer(layer));
            }
            if (storyShown) _drawCharacters(batch, layer);
            batch->flush();
            glPopMatrix();
        }
    }

    translateZ(kTopParticlesStep);
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    _drawParticleLayer(batch, mTopParticles, mBlowRibbons, TK::WORLD_LAYER_TOP_PARTICLES);
    if (mPortalDoorEmitter != nullptr && mPortalDoorEmitter->mActive) mPortalDoorEmitter->draw(batch);
    batch->flush();

    glDisable(GL_DEPTH_TEST);
    glPopMatrix();
    // Leaves a batch open for whatever the caller draws next.
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
}

// The story characters of one object layer. Each is drawn in a batch of its
// own so that its sprites keep their order against the objects'.
void World::_drawCharacters(SpriteBatch* batch, int layer) {
    if (mHeroActor != nullptr && mHeroDrawLayer == layer) {
        batch->flush();
        batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
        mHeroActor->draw(batch, true, false);
    }
    if (mAgentActor != nullptr && mAgentDrawLayer == layer) {
        batch->flush();
        batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
        mAgentActor->draw(batch, true, false);
    }
    if (mVillainActor != nullptr) {
        // Once the level is over the villain comes to the front.
        const bool over = mGameState->isGameOver();
        // In play the villain has his own layer; after the end he is drawn in layer 2, the last
        // and nearest one, whatever mVillainDrawLayer says.
        if ((!over && mVillainDrawLayer == layer) || (over && layer == 2)) _drawVillainInGoal(batch);
    }
}

// The villain stands inside the first goal: it is drawn into the screen
// target through the goal's box, so that nothing of it shows outside, and the
// picture is laid over the goal a little smaller than the box.
void World::_drawVillainInGoal(SpriteBatch* batch) {
    // Quads waiting in the batch belong to the screen and must be drawn before the target is
    // bound, or they would land in it.
    batch->flush();
    if (!mScreenTarget) return;
    InteractiveObject* goal = _objectOf(mGoals[0]);
    const Quendal::AABB& box = goal->mBoundingBox;
    // A goal without an area has no box to show the villain through.
    if (!box.Valid || !(box.Max.X > box.Min.X) || !(box.Max.Y > box.Min.Y)) return;
    mScreenTarget->bind();
    mScreenTarget->setViewport();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection maps the box onto the whole target, so the villain keeps his world
    // coordinates and whatever lies outside the box is clipped. The modelview is left alone; its
    // object layer depths, -0.44 to -0.24, fall between the planes at 0.1 and 1.0.
    glOrthof(box.Min.X, box.Max.X, box.Min.Y, box.Max.Y, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    // Cleared to zero alpha, so the parts of the picture the villain does not cover stay
    // transparent over the goal.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mVillainActor->draw(batch, true, false);
    batch->flush();
    mScreenTarget->unbind();
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    const Vector2 size = box.Max - box.Min;
    const Quendal::SharedPtr<Texture> target = Quendal::static_pointer_cast<Texture>(mScreenTarget);
    // The picture is shrunk, not cropped: a box of 10 x 8 is shown at 8 x 6, around the goal's
    // world position.
    batch->drawQuad(10, target, goal->getWorldPosition(), 0.0f, Vector2(size.X - 2.0f, size.Y - 2.0f),
                    mScreenTarget->getUVRect(), Color::White, Quendal::VCBM_MODULATE);
}

// Draws one set of particles and one of ribbons; either may be null. mDrawnParticleTextures must
// have been refilled for this frame before the call.
void World::_drawParticleLayer(SpriteBatch* batch, Quendal::ParticleSet* particles,
                               Quendal::RibbonParticleSet<10>* ribbons, int layer) {
    if (particles != nullptr) {
        // A texture number past every list would be read out of bounds by
        // the set: such a set is left undrawn, with one line in the log.
        if (texturesCover(*particles, mDrawnParticleTextures)) {
            particles->drawParticles(*batch, mDrawnParticleTextures, Color::White, layer);
        } else if (!mReportedParticleTextures) {
            Logger::printf(kWorldDrawTag, Logger::SEV_ERROR,
                           "World::draw() - a particle names a texture past the list\n");
            // Both particle layers share this flag, so a second faulty set is left out without a
            // line of its own.
            mReportedParticleTextures = true;
        }
    }
    if (ribbons != nullptr && mWindRibbonTexture) {
        ribbons->drawParticles(*batch, mWindRibbonTexture, Color::White, layer);
    }
}

// The backdrop window: centred on the middle of the texture, moving with 0.7
// of the camera, s x du of the texture per world unit on both axes, running
// up the texture because world y points up.
Rect World::_backdropUVRect(const Texture& texture, const Vector2& cameraPos, const Vector2& cameraSize) const {
    const Vector2& minUV = texture.getMinUV();
    const Vector2& maxUV = texture.getMaxUV();
    const float du = maxUV.X - minUV.X, dv = maxUV.Y - minUV.Y;
    const float s = mBackdropTexScale;
    // With a texture from 0 to 1, s = 0.01 and a camera of 40 x 20 at the origin, x is 0.5 - 0.2 =
    // 0.3 and the width 0.4. Moving the camera 10 units right adds 0.07, where a backdrop fixed in
    // the world would shift by 0.1.
    const float x = minUV.X + du * 0.5f - du * s * cameraSize.X * 0.5f + du * 0.7f * s * cameraPos.X;
    // In the same example y is 0.5 + 0.1 = 0.6 and the height -0.2, so the window runs from 0.6 to
    // 0.4. A camera moving up lowers y. The scale uses du here too, which keeps it the same on
    // both axes.
    const float y = minUV.Y + dv * 0.5f + du * s * cameraSize.Y * 0.5f - du * 0.7f * s * cameraPos.Y;
    return Rect(Vector2(x, y), Vector2(du * s * cameraSize.X, -(du * s * cameraSize.Y)));
}

// Called by the fluid for what is seen through it: the bright backdrop, placed by the same formula
// as the normal one, and the object backgrounds of the three layers. The argument must point to
// Fluids::DrawBackgroundParameters, since the cast checks nothing.
void World::_drawWaterBG(void* params) {
    const Fluids::DrawBackgroundParameters& p = *static_cast<Fluids::DrawBackgroundParameters*>(params);
    if (mBackdropBrightTexture) {
        p.batch->drawQuad(0, mBackdropBrightTexture, p.cameraPos, 0.0f, p.cameraSize,
                          _backdropUVRect(*mBackdropBrightTexture, p.cameraPos, p.cameraSize), Color::White,
                          Quendal::VCBM_MODULATE);
    }
    for (int layer = 0; layer < kObjectLayers; ++layer) {
        for (InteractiveObject* object : mObjects) {
            object->drawBackground(p.batch, InteractiveObject::DrawLayer(layer), false, kObjectLineWidth);
        }
    }
}

void World::_drawFluidRefractionColor(void*) {}

void World::_drawFluidRefractionAlpha(void*) {}

// ---------------------------------------------------------------------------
// Terrain

void World::_drawGrid(SpriteBatch*, const Vector2& cameraPos, const Vector2& cameraSize) {
    // The terrain is drawn opaque: where pieces overlap, the one drawn later simply replaces the
    // earlier.
    GraphicsGL::setBlending(false);
    if (mVisBlockGrid != nullptr) {
        const Vector2 half = cameraSize * 0.5f;
        // Block rows count downwards while world y points up, so the view's top left corner gives
        // the first block and its bottom right corner the last. Cells beyond the grid are clamped
        // in _drawBlockBuffers.
        GridCell first = mVisBlockGrid->getCellForPos(Vector2(cameraPos.X - half.X, cameraPos.Y + half.Y));
        GridCell last = mVisBlockGrid->getCellForPos(Vector2(cameraPos.X + half.X, cameraPos.Y - half.Y));
        for (int material = TK::MT_Dirt; material <= TK::MT_Ice; ++material) {
            // A material's fill texture sits at index material - 1, so the list needs at least
            // that many entries.
            if (mFillTextures.size() < size_t(material)) continue;
            GraphicsGL::setTextureEnabled(true);
            _drawGridMaterialOutline(material, first, last, true);
            GraphicsGL::setTextureEnabled(true);
            _drawGridMaterialFill(material, first, last, true);
        }
    }
    // A buffer left bound would make GL read later client memory pointers as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Leave unit 1 as the state cache believes it: modulating.
    GraphicsGL::setActiveTexture(1);
    modulate();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Draws one material in a rectangle of blocks, both corners included. With setupTextures false the
// caller's combiners stay in force, which is how the rock mask gets its plain white.
void World::_drawBlockBuffers(IndexGrid<std::map<int, VBOData>>& buffers, int material, const GridCell& firstBlock,
                              const GridCell& lastBlock, int capacity, bool fill, bool setupTextures) {
    for (int by = std::max(0, firstBlock.Y); by <= std::min(lastBlock.Y, buffers.mHeight - 1); ++by) {
        for (int bx = std::max(0, firstBlock.X); bx <= std::min(lastBlock.X, buffers.mWidth - 1); ++bx) {
            const std::map<int, VBOData>& entries = buffers.mData[bx + by * buffers.mWidth];
            auto it = entries.find(material);
            // Blocks without this material, with nothing filled in, or without a buffer are
            // skipped before any texture state is touched.
            if (it == entries.end() || it->second.mVertexCount == 0 || it->second.mVBO == 0) continue;
            if (fill) {
                GraphicsGL::setActiveTexture(0);
                GraphicsGL::setTextureEnabled(true);
                // Repeated for each block, because the end of the previous one has switched off a
                // texture unit.
                _setupFillTextures(material, setupTextures);
            } else if (setupTextures) {
                _setupOutlineTextures(material);
            }
            _bindTerrainBuffer(it->second);
            // The count is held to the allocated capacity, so the draw cannot read past the end of
            // the buffer.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, std::min(it->second.mVertexCount, capacity));
            if (fill) {
                // Acts on the unit _setupFillTextures left active: unit 1 for dirt and rock, unit
                // 0 for ice.
                GraphicsGL::setTextureEnabled(false);
                GraphicsGL::setActiveTexture(0);
            }
            _unbindTerrainBuffer(it->second);
        }
    }
}

void World::_drawGridMaterialOutline(int material, GridCell& firstBlock, GridCell& lastBlock, bool setupTextures) {
    if (mEdgeVBOs == nullptr) return;
    _drawBlockBuffers(*mEdgeVBOs, material, firstBlock, lastBlock, TK::MATERIAL_EDGE_MAX_VERTS, false,
                      setupTextures);
}

void World::_drawGridMaterialFill(int material, GridCell& firstBlock, GridCell& lastBlock, bool setupTextures) {
    if (mFillVBOs == nullptr) return;
    _drawBlockBuffers(*mFillVBOs, material, firstBlock, lastBlock, TK::MATERIAL_FILL_MAX_VERTS, true,
                      setupTextures);
    // Leaves unit 1 off and unit 0 modulating. This also ends any combiner the caller had put on
    // unit 0, so a caller with its own combiner must draw the outlines first.
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::setTextureEnabled(false);
    GraphicsGL::setActiveTexture(0);
    modulate();
}

// Dirt outlines darken over the rock mask towards the dirt colour; rock and
// ice outlines are their outline texture alone. The band's second texture
// coordinate is the texture's centre.
void World::_setupOutlineTextures(int material) {
    GraphicsGL::setActiveTexture(0);
    if (material == TK::MT_Dirt) {
        const Color& c = mMaterialColors[TK::MT_Dirt];
        GraphicsGL::setTextureEnabled(true);
        GraphicsGL::bindTexture(glNameOf(mRockTarget.get()));
        // Adds the inverted mask to the dirt colour, clamped at 1. With a colour channel of 0.5, a
        // white mask gives 0 + 0.5 = 0.5 and a black one 1 + 0.5, cut to 1; unit 1 then multiplies
        // the outline texture by that.
        combineRgb(GL_ADD, GL_TEXTURE, GL_ONE_MINUS_SRC_COLOR, GL_CONSTANT, GL_SRC_COLOR);
        constantColor(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, 1.0f);
        // On unit 0 GL_PREVIOUS is the vertex colour, so the vertex alpha passes through both
        // units unchanged.
        replaceAlpha(GL_PREVIOUS, GL_SRC_ALPHA);
        GraphicsGL::setActiveTexture(1);
        GraphicsGL::setTextureEnabled(true);
        GraphicsGL::bindTexture(glNameOf(mOutlineTextures[TK::MT_Dirt].get()));
        combineRgb(GL_MODULATE, GL_PREVIOUS, GL_SRC_COLOR, GL_TEXTURE, GL_SRC_COLOR);
        replaceAlpha(GL_PREVIOUS, GL_SRC_ALPHA);
        return;
    }
    // Unit 0 is switched off, so the mask has no part here, and unit 1 replaces the incoming
    // colour, which leaves the vertex colour out as well.
    GraphicsGL::setTextureEnabled(false);
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(glNameOf(mOutlineTextures[std::clamp(material, 0, 3)].get()));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    replaceAlpha(GL_TEXTURE, GL_SRC_ALPHA);
}

// Dirt: its texture where the mask is black, times the dirt colour where it
// is white. Rock: the stone texture where the mask is white, times the rock
// colour elsewhere. Ice: its texture times the vertex colour.
void World::_setupFillTextures(int material, bool setupTextures) {
    if (material == TK::MT_Ice) {
        GraphicsGL::bindTexture(glNameOf(mFillTextures[2].get()));
        modulate();
        // Dirt or rock may have used unit 1 before. This branch returns with unit 0 active, the
        // other one with unit 1.
        GraphicsGL::setActiveTexture(1);
        GraphicsGL::setTextureEnabled(false);
        GraphicsGL::setActiveTexture(0);
        return;
    }
    // Without setup unit 0 keeps its texture. That matters while the mask is being rendered:
    // binding the mask here would have it sampled while it is drawn into, which GL leaves
    // undefined.
    if (setupTextures) {
        GraphicsGL::bindTexture(glNameOf(mRockTarget.get()));
        // Adds the mask, inverted for dirt, to the vertex colour and clamps at 1. With a vertex
        // channel of 0.4, dirt gets 1 where the mask is black and 0.4 where it is white; rock gets
        // the reverse. Unit 1 multiplies the fill texture by the result.
        combineRgb(GL_ADD, GL_PREVIOUS, GL_SRC_COLOR, GL_TEXTURE,
                   material == TK::MT_Dirt ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
        replaceAlpha(GL_PREVIOUS, GL_SRC_ALPHA);
    }
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(glNameOf(mFillTextures[size_t(material) - 1].get()));
    if (setupTextures) modulate();
}

// Every rock triangle, fill and outline, lands as pure white on black: both
// units replace the colour by a white constant.
void World::_renderRockRTT() {
    if (!mRockTarget || mVisBlockGrid == nullptr) return;
    mRockTarget->bind();
    mRockTarget->setViewport();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // One and zero as factors mean the new colour replaces the old, so overlapping rock stays
    // plain white.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ZERO);
    GraphicsGL::setTextureEnabled(true);
    const Vector2 centre = (mBounds.Min + mBounds.Max) * 0.5f;
    const Vector2 half = (mBounds.Max - mBounds.Min) * 0.5f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection spans the level's bounds, so the whole level fills the mask whatever the
    // camera shows. Centre plus half the size is the maximum: bounds from 0 to 100 give 50 + 50.
    glOrthof(mBounds.Min.X, centre.X + half.X, mBounds.Min.Y, centre.Y + half.Y, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Just behind the near plane at 0.1, so the flat terrain is not clipped.
    translateZ(-0.11f);
    // A texture must be bound for a unit's combiner to run at all; the rock
    // fill is at hand, and anything but the target being drawn will do.
    const unsigned bound = mFillTextures.size() >= 2 ? glNameOf(mFillTextures[1].get()) : 0;
    for (int unit = 0; unit < 2; ++unit) {
        GraphicsGL::setActiveTexture(unit);
        GraphicsGL::bindTexture(bound);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        constantColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    GraphicsGL::setActiveTexture(0);
    // With fewer than two fill textures the rock is left out and the mask stays black from the
    // clear.
    if (mFillTextures.size() >= 2) {
        GridCell first(0, 0);
        GridCell last(mVisBlockGrid->mColumns - 1, mVisBlockGrid->mRows - 1);
        // The outline has to come first: _drawGridMaterialFill ends by setting unit 0 back to
        // modulate, which would take the white constant away from anything drawn after it.
        _drawGridMaterialOutline(TK::MT_Rock, first, last, false);
        _drawGridMaterialFill(TK::MT_Rock, first, last, false);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    modulate();
    mRockTarget->unbind();
    // Unit 1 is left disabled and modulating, and unit 0 active, so the white combiner does not
    // reach the passes that follow.
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::setTextureEnabled(false);
    modulate();
    GraphicsGL::setActiveTexture(0);
}

// ---------------------------------------------------------------------------
// Dots

void World::_drawGridSprites(SpriteBatch* batch) {
    const int layer = TK::WORLD_LAYER_TOP_PARTICLES;
    for (const auto& entry : mAlgaeDots) {
        const AlgaeDot& dot = entry.second;
        // A dot whose index is out of range or whose image is missing is skipped alone; the others
        // are still drawn.
        if (dot.textureIndex < 0 || size_t(dot.textureIndex) >= mAlgaeTextures.size()) continue;
        const SharedPtr<Texture>& texture = mAlgaeTextures[size_t(dot.textureIndex)];
        if (!texture) continue;
        batch->drawQuad(layer, texture, dot.position, dot.angle2, Vector2(dot.scale[2], dot.scale[3]),
                        texture->getUVRect(), Color::White, Quendal::VCBM_MODULATE);
    }
    for (const auto& entry : mCoalDots) {
        const CoalDot& dot = entry.second;
        if (dot.textureIndex < 0 || size_t(dot.textureIndex) >= mCoalTextures.size()) continue;
        const SharedPtr<Texture>& texture = mCoalTextures[size_t(dot.textureIndex)];
        if (!texture) continue;
        batch->drawQuad(layer, texture, dot.position, dot.angle, Vector2(dot.scale[0], dot.scale[1]),
                        texture->getUVRect(), dot.color, Quendal::VCBM_MODULATE);
    }
    bool anyGlowing = false;
    // A first pass over the coal keeps the glow texture from being fetched until some dot glows
    // for the first time.
    for (const auto& entry : mCoalDots) anyGlowing = anyGlowing || entry.second.glowing;
    if (!anyGlowing) return;
    if (!mCoalGlowTexture) mCoalGlowTexture = Quendal::TextureManager::getManager()->getTexture(kCoalGlowTexture);
    for (const auto& entry : mCoalDots) {
        const CoalDot& dot = entry.second;
        if (!dot.glowing) continue;
        // The glow is three times the dot's size and sits lower by three quarters of its height
        // scale. For a scale of 2 that is a 6 x 6 quad centred 1.5 below the dot.
        const Vector2 pos(dot.position.X, dot.position.Y - 0.75f * dot.scale[1]);
        batch->drawQuad(layer, mCoalGlowTexture, pos, dot.angle, Vector2(3.0f * dot.scale[0], 3.0f * dot.scale[1]),
                        mCoalGlowTexture->getUVRect(), coalGlowColor(dot.phase), Quendal::VCBM_MODULATE);
    }
}

// Turns the phase into a brightness v and fades towards it from an orange. Phase 0 gives f = 217
// and v = 39, so red 255 - 194 = 61, green 167 - 115 = 52, blue 35 and alpha 39. A rising phase
// dims it.
Color World::coalGlowColor(float phase) {
    const int f = int(phase * 10.239997f + 217.6f);
    // From f = 256 on, v stays at 0, as at phase 4, where f is 258: alpha and blue are then 0,
    // while red stays at 26 and green at 17.
    const int v = std::clamp(256 - f, 0, 255);
    return Color(clampByte(255 + int(0.9f * float(v - 255))), clampByte(167 + int(0.9f * float(v - 167))),
                 clampByte(int(0.9f * float(v))), clampByte(v));
}

}  // namespace Tovik
