/*
 * Supplies what the game's screens share: a widget manager that receives their touches, the flat
 * projections they draw under, the widget passes with their blending, button clicks and the test
 * for a dated event. The drawing helpers follow one pattern: set the projection, set the blending,
 * start the batch, draw, flush. The order counts because projection and blending are OpenGL state
 * shared by whatever is drawn next. The camera projection and _cameraScreenToWorld() are inverses
 * and must change together.
 */
#include "Flow/ZQScreen.h"

#include "Data/SharedNames.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Sound/SoundManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/DateTime.h"

#include <GLES/gl.h>

using Quendal::FocusEvent;
using Quendal::Vector2;
using Quendal::Widget;

namespace Tovik {

ZQScreen::ZQScreen(unsigned screenId) : GameScreen(screenId) {
    mWidgetMgr = new Quendal::WidgetManager(this, Quendal::ScreenCoord::sScreenSize);
    // The base class gets the same pointer but not its ownership; the destructor here deletes the
    // manager once.
    mWidgetManager = mWidgetMgr;
}

ZQScreen::~ZQScreen() {
    // Cleared first because the base destructor runs after this one and would otherwise hold a
    // pointer to a deleted manager. The widgets go before the manager that destroys them.
    mWidgetManager = nullptr;
    mWidgetMgr->clearAndDestroyAllWidgets();
    delete mWidgetMgr;
    mWidgetMgr = nullptr;
}

void ZQScreen::beingStacked() {
    mWidgetMgr->_clearFingers();
}

void ZQScreen::touchDown(int touchId, Vector2 position) {
    mWidgetMgr->touchDown(touchId, position);
}

void ZQScreen::touchMoved(int touchId, Vector2 position, Vector2 lastPosition) {
    mWidgetMgr->touchMoved(touchId, position, lastPosition);
}

void ZQScreen::touchUp(int touchId, Vector2 position) {
    mWidgetMgr->touchUp(touchId, position);
}

void ZQScreen::_setScreenProjection() { _setProjectionOver(Quendal::ScreenCoord::sScreenSize); }

namespace {

// The screens' flat projection: the box given, its vertices at z = 0 moved
// just inside the depth range.
void setOrtho(float left, float right, float bottom, float top) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(left, right, bottom, top, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The view shows depths from -0.1 to -1.0, so a vertex at z = 0 would be clipped. Moved to
    // -0.11 it lies just inside the near plane.
    glTranslatef(0.0f, 0.0f, -0.11f);
}

}  // namespace

void ZQScreen::_setProjectionOver(const Vector2& size) {
    // Passing the height as bottom and 0 as top turns y downwards, with the origin in the upper
    // left corner.
    setOrtho(0.0f, size.X, size.Y, 0.0f);
}

void ZQScreen::_setCameraProjection(const Vector2& centre, const Vector2& size) {
    // A centre of (10, 5) with a size of (4, 2) shows x from 8 to 12 and y from 4 to 6.
    setOrtho(centre.X - size.X / 2.0f, centre.X + size.X / 2.0f, centre.Y - size.Y / 2.0f, centre.Y + size.Y / 2.0f);
}

Vector2 ZQScreen::_cameraScreenToWorld(const Vector2& screen, const Vector2& centre, const Vector2& size) {
    const Vector2 points = Quendal::ScreenCoord::sScreenSize;
    // Screen y grows downwards and world y upwards, so y is subtracted from the top edge. For that
    // same view on a 480 by 320 screen, the point (120, 0) gives x = 8 + 4 * 120 / 480 = 9 and y =
    // 6.
    return Vector2(centre.X - size.X / 2.0f + size.X * screen.X / points.X,
                   centre.Y + size.Y / 2.0f - size.Y * screen.Y / points.Y);
}

void ZQScreen::_drawCameraBackdrop(const Vector2& centre, const Vector2& size, const Quendal::Color& backdrop) {
    _setCameraProjection(centre, size);
    Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mSpriteBatch.drawQuadColored(centre, 0.0f, size, backdrop);
    mSpriteBatch.flush();
}

void ZQScreen::_drawWidgets() {
    _setScreenProjection();
    // Interface textures carry straight alpha.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void ZQScreen::_drawWidgetsOverShade() {
    _setScreenProjection();
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 0);
    // Each group is flushed before the blending changes, since batched quads are drawn with the
    // mode in force at the flush.
    mSpriteBatch.flush();
    // The result is source * destination + destination * (1 - alpha). Black at alpha 0.5 halves
    // what lies below, and a fully clear black texel leaves it unchanged.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 1, 1);
    mSpriteBatch.flush();
    // Straight alpha for the top layers: our glyphs and interface pictures
    // are not premultiplied, and under (ONE, ONE_MINUS_SRC_ALPHA) a glyph
    // shows as a block.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 2, -1);
    mSpriteBatch.flush();
}

void ZQScreen::handleFocus(Widget* widget, FocusEvent event) {
    // The type test must come before the cast below, which does no check of its own.
    if (widget == nullptr || widget->mWidgetType != Quendal::WT_PUSH_BUTTON || !widget->mEnabled) return;
    if (static_cast<Quendal::Widget_PushButton*>(widget)->mReactOnDown) return;
    if (event == Quendal::FE_UP || event == Quendal::FE_RELEASED_ON_LEAVE) {
        Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kClickUpSoundGroup, 1.0f, 1.0f);
    } else if (event == Quendal::FE_DOWN_ACCEPTED) {
        Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kClickDownSoundGroup, 1.0f, 1.0f);
    }
}

bool ZQScreen::isTimebasedEvent(std::string eventName) {
    // The name is bound, never pasted into the statement: it is a parameter
    // like any other, whoever passes it.
    const std::string select = "strftime('%s', " + TK::TimebasedEventInfoColumns[2] + "), strftime('%s', " +
                               TK::TimebasedEventInfoColumns[3] + ")";
    // The select order puts the start at index 0 and the end at index 1, both turned into Unix
    // seconds by strftime.
    Quendal::DatabaseIterator rows(Quendal::MAIN_DATABASE_ID, select, "TimebasedEventInfo",
                                   TK::TimebasedEventInfoColumns[1] + "=?", {Quendal::DatabaseValue(eventName)});
    if (!rows.next()) return false;
    const long long start = rows.getLongAtIndex(0);
    const long long end = rows.getLongAtIndex(1);
    // SQLite reads a date without a zone as UTC, and this clock is shifted to local time, so a
    // start stored as 09:00 begins at 09:00 local time.
    const long long now = Quendal::DateTime::getCurrentUnixLocalTime();
    // Both ends count: with a start of 100 and an end of 200, 200 is still inside and 201 is not.
    return start <= now && now <= end;
}

}  // namespace Tovik
