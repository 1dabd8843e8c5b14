// Drawing the star seed: the sprites behind the gnome, the vortex before a
// jump, and in the front layer the fill, drawn straight with GL because it
// needs a second texture unit the sprite batch does not use.

#include "Interactive/StarSeed.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

using namespace Quendal;

namespace Tovik {

void StarSeed::draw(SpriteBatch* batch, DrawLayer layer, bool, float) {
    if (!mVisible || batch == nullptr) return;
    const int firstGnome = _hasGnome() ? mGnomeSprites[0] : int(mBackgroundSprites.size());
    for (int i = 0; i < firstGnome && i < int(mBackgroundSprites.size()); ++i) {
        mBackgroundSprites[size_t(i)].sprite->draw(batch);
    }
    _drawVortex(batch);
    batch->flush();
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == DL_FRONT && _hasGnome()) _drawFill();
}

// The vortex opens over the last 2.5 s before a jump, at the waypoint ahead.
void StarSeed::_drawVortex(SpriteBatch* batch) {
    Sprite* vortex = _background(mVortexSprite);
    if (vortex == nullptr || mWaypoints.empty()) return;
    const size_t next = (size_t(mWaypointIndex) + 1) % mWaypoints.size();
    if (mWaypoints[next].moveTime != 0.0f) return;
    const float m = std::min(2.5f, mWaypoints[size_t(mWaypointIndex)].waitTime);
    if (!(mTeleportTimer >= 0.0f && mTeleportTimer < m)) return;
    const float k = 1.0f - mTeleportTimer / m;
    vortex->setLocalScale(mVortexScale * k);
    const Vector2& scale = getWorldScale();
    const Vector2 offset = mWaypoints[next].position - getLocalPosition();
    vortex->setLocalPosition(Vector2(offset.X / scale.X, offset.Y / scale.Y));
    vortex->setLocalAngle(-12.566371f * mTeleportTimer / m);
    vortex->draw(batch);
}

void StarSeed::_drawFill() {
    const float fraction = float(mAbsorbedCount) / float(mNumParticlesToHatch);
    float target = mFillDown ? 1.0f - fraction : fraction - 1.0f;
    if (mState == SS_FULL) target = mFillDown ? 2.0f : -2.0f;
    mFillLevel += (target - mFillLevel) * 0.5f;
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    _drawGnomeFrame(_background(mGnomeSprites[0]), true);
    if (mState <= SS_APPEARING) _drawGnomeFrame(_background(mGnomeSprites[1]), false);
}

// The frame as a strip over its rectangle: unit 0 the frame, unit 1 the fill
// texture mixed over it by the fill's alpha, keeping the frame's alpha.
void StarSeed::_drawGnomeFrame(Sprite* sprite, bool withFill) {
    if (sprite == nullptr || !sprite->getCurrentAnimation()) return;
    const SpriteAnimation& animation = *sprite->getCurrentAnimation();
    const int frameIndex = animation.getCurrentFrameIndex();
    if (frameIndex < 0 || frameIndex >= animation.getFrameCount()) return;
    const SharedPtr<Texture>& frame = animation.getFrames()[size_t(frameIndex)].texture;
    if (!frame || frame->name_ == Texture::NO_TEXTURE) return;
    const bool fill = withFill && mFillTexture && mFillTexture->name_ != Texture::NO_TEXTURE;

    Vector2 centre;
    float angle = 0.0f;
    Vector2 size;
    Rect uv;
    animation.projectCurrentFrame(sprite->getWorldPosition(), sprite->getWorldAngle(), sprite->getWorldScale(), centre,
                                  angle, size, uv, false);
    const Vector2 ax(std::cos(angle) * size.X * 0.5f, std::sin(angle) * size.X * 0.5f);
    const Vector2 ay(-std::sin(angle) * size.Y * 0.5f, std::cos(angle) * size.Y * 0.5f);
    // Bottom left, bottom right, top left, top right; the frame's v grows
    // downwards in the atlas, the fill's v from the level at the top.
    const GLfloat positions[] = {centre.X - ax.X - ay.X, centre.Y - ax.Y - ay.Y, centre.X + ax.X - ay.X,
                                 centre.Y + ax.Y - ay.Y, centre.X - ax.X + ay.X, centre.Y - ax.Y + ay.Y,
                                 centre.X + ax.X + ay.X, centre.Y + ax.Y + ay.Y};
    const float u0 = uv.UpperLeft.X, u1 = uv.UpperLeft.X + uv.Size.X, v0 = uv.UpperLeft.Y, v1 = uv.UpperLeft.Y + uv.Size.Y;
    const GLfloat frameUV[] = {u0, v1, u1, v1, u0, v0, u1, v0};
    const float s0 = fill ? mFillScroll : 0.0f, s1 = fill ? mFillScroll + 1.0f : 0.0f;
    const float t0 = fill ? mFillLevel : 0.0f, t1 = fill ? mFillLevel + 1.0f : 0.0f;
    const GLfloat fillUV[] = {s0, t1, s1, t1, s0, t0, s1, t0};
    GLubyte colors[16];
    for (int i = 0; i < 4; ++i) {
        colors[i * 4 + 0] = mColor.r;
        colors[i * 4 + 1] = mColor.g;
        colors[i * 4 + 2] = mColor.b;
        colors[i * 4 + 3] = mColor.a;
    }

    GraphicsGL::enableVertexClientState();
    GraphicsGL::enableColorClientState();
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::enableTextureClientState();
    GraphicsGL::bindTexture(frame->name_);
    GraphicsGL::setTextureEnvironmentMode(VCBM_MODULATE);
    glTexCoordPointer(2, GL_FLOAT, 0, frameUV);
    if (fill) _setupFillUnit(fillUV);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (fill) _restoreFillUnit();
}

// Unit 1: colour = fill x fill alpha + previous x (1 - fill alpha), alpha
// the previous unit's.
void StarSeed::_setupFillUnit(const float* fillUV) {
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::enableTextureClientState();
    GraphicsGL::bindTexture(mFillTexture->name_);
    // The fluid scrolls sideways round the tile; above and below it the
    // tile's edge rows hold, so the level alone decides how high it shows.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexCoordPointer(2, GL_FLOAT, 0, fillUV);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
}

// The combine setting above bypassed the engine's copy of the unit's state;
// making the copy differ forces the setter to write the mode back.
void StarSeed::_restoreFillUnit() {
    GraphicsGL::State::Texture& unit = GraphicsGL::getState().textures[1];
    const VertexColorBlendMode mode = unit.envMode;
    unit.envMode = mode == VCBM_MODULATE ? VCBM_ADDITIVE_COLOR : VCBM_MODULATE;
    GraphicsGL::setTextureEnvironmentMode(mode);
    GraphicsGL::disableTextureClientState();
    GraphicsGL::setTextureEnabled(false);
    GraphicsGL::setActiveTexture(0);
}

}  // namespace Tovik
