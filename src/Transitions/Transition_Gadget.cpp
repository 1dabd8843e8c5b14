/*
 * Builds a set of textured segments, slides them apart over the first half of the transition and
 * draws them in layers. The setup with properties resets the timing state and the path of a
 * guiding point, then builds the segments; the plain setup builds none. While covering, update()
 * turns the guiding point's steps into segment movement, and its return value tells the caller the
 * phase. draw() only reads the positions that update() left behind.
 */
#include "Transitions/Transition_Gadget.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/PropertyList.h"

#include <algorithm>

using Quendal::Color;
using Quendal::PropertyList;
using Quendal::ScreenCoord;
using Quendal::Vector2;

namespace Tovik {

const std::string Transition_Gadget::tk_open = "Open";

Transition_Gadget::~Transition_Gadget() {
    _deleteTextures();
}

void Transition_Gadget::_deleteTextures() {
    // The list holds raw pointers, so the segments are freed here; clearing it lets a later setup
    // or the destructor call this again without a double delete.
    for (auto& entry : mTextures) delete entry.first;
    mTextures.clear();
}

void Transition_Gadget::setup(float duration) {
    mElapsed = 0.0f;
    mDuration = duration;
    mPauseLength = 0.0f;
    mCoveredReported = false;
    mOpen = false;
    mColor = Color(0, 0, 0, 255);
    const Vector2 screen = ScreenCoord::sScreenSize;
    mStartPoint = Vector2(0.5f * screen.X, 1.5f * screen.Y);
    mEndPoint = Vector2(0.5f * screen.X, -1.5f * screen.Y);
    mCurrentPoint = mStartPoint;
}

void Transition_Gadget::setup(float duration, const PropertyList& properties) {
    // Comes first because it resets the colour, pause and open flag to defaults, which stay for
    // keys that are absent. The segments come last because their rows depend on mOpen.
    setup(duration);
    if (const Quendal::Property* color = properties.getValueForKey(tk_color)) mColor = color->asColor();
    if (const Quendal::Property* pause = properties.getValueForKey(tk_pauseLength)) mPauseLength = pause->asFloat();
    if (const Quendal::Property* open = properties.getValueForKey(tk_open)) mOpen = open->asInt() == 1;
    _setupTextures();
}

void Transition_Gadget::_addTexture(const char* name, Vector2 position, Vector2 size, bool direction,
                                    DrawLayer layer) {
    auto* segment = new TransitionTexture();
    segment->position = position;
    segment->size = size;
    segment->direction = direction;
    segment->texture = Quendal::TextureManager::getManager()->getTexture(name);
    mTextures.push_back({segment, layer});
}

void Transition_Gadget::_setupTextures() {
    _deleteTextures();
    const float w = ScreenCoord::sScreenSize.X;
    const float h = ScreenCoord::sScreenSize.Y;
    const float yT = mOpen ? 0.5f * h : 0.05f * h;
    const float yB = mOpen ? 0.5f * h : 0.95f * h;
    // Heights derive from the width, so the shapes keep their proportions on any screen. At w =
    // 1000 the short arm is 195 x 41.25 and the long one 300 x 41.25, equally thick.
    const Vector2 arm(0.195f * w, 0.195f * w * 0.21153846f);
    const Vector2 longArm(0.3f * w, 0.3f * w * 0.1375f);
    const Vector2 mirroredLongArm(-longArm.X, longArm.Y);
    _addTexture("/Tovik/Textures/ui_orb_icon_secret.png", {0.5f * w, yT}, {0.05f * w, 0.05f * w * 1.1904762f}, true,
                DL_4);
    _addTexture("/Tovik/Textures/ui_orb_top.png", {0.5f * w, yT}, {0.14f * w, 0.14f * w}, true, DL_3);
    _addTexture("/Tovik/Textures/ui_orb_bottom.png", {0.5f * w, yB}, {0.14f * w, 0.14f * w}, false, DL_2);
    _addTexture("/Tovik/Textures/ui_orb_arm.png", {0.35f * w, yT}, arm, true, DL_1);
    _addTexture("/Tovik/Textures/ui_orb_arm.png", {0.65f * w, yT}, arm, true, DL_1);
    _addTexture("/Tovik/Textures/ui_orb_arm.png", {0.35f * w, yB}, arm, false, DL_1);
    _addTexture("/Tovik/Textures/ui_orb_arm.png", {0.65f * w, yB}, arm, false, DL_1);
    _addTexture("/Tovik/Textures/ui_orb_arm_top_2_left.png", {0.15f * w, yT}, longArm, true, DL_0);
    _addTexture("/Tovik/Textures/ui_orb_arm_bottom_2_left.png", {0.15f * w, yB}, longArm, false, DL_0);
    _addTexture("/Tovik/Textures/ui_orb_arm_top_2_left.png", {0.85f * w, yT}, mirroredLongArm, true, DL_0);
    _addTexture("/Tovik/Textures/ui_orb_arm_bottom_2_left.png", {0.85f * w, yB}, mirroredLongArm, false, DL_0);
}

void Transition_Gadget::_moveSegment(TransitionTexture& segment, const Vector2& before, const Vector2& after) {
    const Vector2 change = after - before;
    segment.position = segment.direction ? segment.position - change : segment.position + change;
}

unsigned Transition_Gadget::update(float dt) {
    mElapsed += dt;
    const float half = mDuration / 2.0f;
    if (mElapsed < half) {
        if (mOpen) {
            const float t = half > 0.0f ? std::clamp(mElapsed / half, 0.0f, 1.0f) : 1.0f;
            const Vector2 before = mCurrentPoint;
            // The path is 3 screen heights long. With h = 800 and t = 0.05 the point goes from
            // 1200 to 1080, so a flagged segment moves from 400 to 520 and an unflagged one to
            // 280.
            mCurrentPoint = mStartPoint + (mEndPoint - mStartPoint) * t;
            for (auto& entry : mTextures) _moveSegment(*entry.first, before, mCurrentPoint);
        }
        return 1;
    }
    // Tested before the end, so even one huge step reports 2 before 4. With duration 2 and pause
    // 1, updates return 1 below 2 / 2 = 1, then 2 once, 3 until 3, then 4.
    if (!mCoveredReported) {
        mCoveredReported = true;
        return 2;
    }
    if (mElapsed >= mDuration + mPauseLength) {
        mCurrentPoint = mEndPoint;
        return 4;
    }
    return 3;
}

void Transition_Gadget::draw() {
    // The segments are painted with straight alpha, as the interface is.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    _beginCoverDraw(false);
    // One pass per layer, because the list is not sorted by layer: the icon is added first but
    // belongs to DL_4 and must be drawn last, on top.
    for (int layer = DL_0; layer <= DL_4; ++layer) {
        for (const auto& entry : mTextures) {
            if (entry.second != layer || !entry.first->texture) continue;
            const TransitionTexture& segment = *entry.first;
            mSpriteBatch.drawQuad(segment.texture, segment.position, 0.0f, segment.size, Color::White);
        }
    }
    mSpriteBatch.flush();
}

}  // namespace Tovik
