/*
 * Plays eight panels through the engine's strip viewer, drawing the pictures in the first pass and
 * the page's own widgets in the second. The constructor queues the panels and sets the strip
 * going, and enter then loads the layout. From there update moves the strip on by time and
 * handleEvent by touch, and both finish in endStrip, whose flag keeps the level select from being
 * requested twice. A play screen on the stack stays undrawn between enter and exit.
 */
#include "Flow/Screen_ComicStrip.h"

#include "Flow/ScreenSettings.h"
#include "Flow/Screen_Game.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/ComicStrip.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/PropertyList.h"

#include <vector>

namespace Tovik {

using Quendal::PropertyList;
using Quendal::Rect;
using Quendal::Vector2;

namespace {

// The panels in order: each picture with the viewer's keys it sets (W x H
// the screen); keys left out take the viewer's defaults.
struct Panel {
    const char* texture;
    PropertyList keys;
};

// Sizes and rects are fractions of the screen, so the list has to be built at run time from the
// actual w and h.
std::vector<Panel> panels(float w, float h) {
    // The eight here, the eight texture paths and the loop bound must agree, and the blocks below
    // address panels by index. A panel put in the middle shifts all the later ones.
    std::vector<Panel> list(8);
    const char* const textures[8] = {"/Tovik/Textures/Cutscene-0.png", "/Tovik/Textures/Cutscene-1.png",
                                     "/Tovik/Textures/Cutscene-2.png", "/Tovik/Textures/Cutscene-3.png",
                                     "/Tovik/Textures/Cutscene-4.png", "/Tovik/Textures/Cutscene-5.png",
                                     "/Tovik/Textures/Cutscene-5.png", "/Tovik/Textures/Cutscene-5.png"};
    for (int i = 0; i < 8; ++i) list[size_t(i)].texture = textures[i];

    PropertyList& first = list[0].keys;
    // The picture is twice as tall as the screen, and the rect's y travels one whole screen
    // height: with h = 800 it runs from 400 to -400.
    first.setValueForKey("Size", Vector2(w, 2.0f * h));
    first.setValueForKey("StartRect", Rect(0.0f, 0.5f * h, w, h));
    first.setValueForKey("EndRect", Rect(0.0f, -0.5f * h, w, h));
    first.setValueForKey("PrePause", 4.0f);
    first.setValueForKey("Duration", 5.0f);
    first.setValueForKey("PostPause", 3.0f);
    first.setValueForKey("Transition", 1);
    first.setValueForKey("TransitionLength", 1.5f);

    PropertyList& second = list[1].keys;
    // Starts on a rect 70% of the screen's size and ends on the full screen.
    second.setValueForKey("StartRect", Rect(0.0f, 0.1f * h, 0.7f * w, 0.7f * h));
    second.setValueForKey("EndRect", Rect(0.0f, 0.0f, w, h));
    second.setValueForKey("Duration", 4.0f);
    second.setValueForKey("PostPause", 2.0f);
    second.setValueForKey("Transition", 0);
    second.setValueForKey("TransitionLength", 0.5f);

    list[2].keys.setValueForKey("Duration", 3.0f);
    list[3].keys.setValueForKey("Duration", 2.0f);

    PropertyList& fall = list[4].keys;
    fall.setValueForKey("Duration", 3.0f);
    fall.setValueForKey("Transition", 1);
    fall.setValueForKey("TransitionLength", 1.5f);
    fall.setValueForKey("CameraShake", 2);
    fall.setValueForKey("CameraShakeDelay", 0.0f);

    // Panels 5 and 6 use the same rect for start and end, so each stands still. They and panel 7
    // share the last picture.
    const Rect left(-0.3f * w, -0.1f * h, 0.3f * w, 0.3f * h);
    list[5].keys.setValueForKey("Duration", 2.0f);
    list[5].keys.setValueForKey("StartRect", left);
    list[5].keys.setValueForKey("EndRect", left);
    const Rect right(-0.2f * w, 0.3f * h, 0.3f * w, 0.3f * h);
    list[6].keys.setValueForKey("Duration", 2.0f);
    list[6].keys.setValueForKey("StartRect", right);
    list[6].keys.setValueForKey("EndRect", right);

    list[7].keys.setValueForKey("Duration", 4.0f);
    // Only the start is given here, so the end rect is the viewer's default.
    list[7].keys.setValueForKey("StartRect", Rect(0.0f, 0.0f, 0.9f * w, 0.9f * h));
    return list;
}

}  // namespace

Screen_ComicStrip::Screen_ComicStrip() : ZQScreen(ST_ComicStrip), mStrip(new Quendal::ComicStrip()) {
    const float w = Quendal::ScreenCoord::sScreenSize.X;
    const float h = Quendal::ScreenCoord::sScreenSize.Y;
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    for (const Panel& panel : panels(w, h)) mStrip->addPanel(textures->getTexture(panel.texture), panel.keys);
    // Stands in for a first finger and must follow the loop, since the strip needs its panels
    // before it can move onto one.
    mStrip->handleTouch();
}

// The header only forward-declares ComicStrip, so the delete has to stand here, where the type is
// complete.
Screen_ComicStrip::~Screen_ComicStrip() { delete mStrip; }

void Screen_ComicStrip::enter() {
    // Every finger that lands advances the strip, however many land at once.
    mWidgetMgr->mMultiTouch = true;
    _drawLevelBelow(false);
    _buildUI();
}

void Screen_ComicStrip::exit() { _drawLevelBelow(true); }

// The strip's pictures lie in the first drawing pass, under every screen's
// interface: a level under the strip would draw its buttons over the
// pictures, its pause button beside the strip's own. The level waits undrawn
// until the strip is gone.
void Screen_ComicStrip::_drawLevelBelow(bool on) {
    // With no play screen on the stack the cast yields null and nothing happens. The flag passed
    // on has the opposite sense: true stops the level's drawing.
    if (auto* game = dynamic_cast<Screen_Game*>(Quendal::ScreenManager::getScreenWithName(ST_Game))) {
        game->setIsDrawPause(!on);
    }
}

// Takes nothing from the caller, because the panels are fixed in this code.
void Screen_ComicStrip::loadPropertyList(const PropertyList&) {}

void Screen_ComicStrip::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr, Quendal::SharedPtr<Quendal::Callback>());
}

void Screen_ComicStrip::update(float dt, bool) {
    mWidgetMgr->update(dt);
    if (mStrip->update(dt)) endStrip();
}

void Screen_ComicStrip::endStrip() {
    // Two fingers in one event, or a tap just before the strip runs out, can both arrive here; the
    // first one wins.
    if (mEnded) return;
    mEnded = true;
    ScreenSettings::goLevelSelect(false, PropertyList());
}

void Screen_ComicStrip::draw(int layer) {
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0) {
        mStrip->draw(mSpriteBatch);
        // Puts the modelview matrix back to identity, so that no transform left by the strip
        // reaches later drawing.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    } else if (layer == 1) {
        _setScreenProjection();
        mWidgetMgr->drawLayerRange(mSpriteBatch, 0, -1);
    }
    mSpriteBatch.flush();
}

void Screen_ComicStrip::handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret,
                                    Quendal::Widget* widget) {
    // The widget's type is checked before the static cast below, which checks nothing itself.
    if (widgetId == W_FINGERS && ret.valInt1 >= 1 && widget != nullptr &&
        widget->mWidgetType == Quendal::WT_FINGER_CATCHER) {
        auto* catcher = static_cast<Quendal::Widget_FingerCatcher*>(widget);
        // Two newly caught fingers call handleTouch twice in one event. If the first is refused
        // the loop still goes on, which is harmless because endStrip acts once.
        for (const auto& [fingerId, caught] : catcher->mCaughtFingers) {
            if (caught.first != 0) continue;
            if (!mStrip->handleTouch()) endStrip();
        }
    } else if (widgetId == W_RESTACK) {
        ScreenSettings::refreshStack(PropertyList(), 0, true);
    }
}

void Screen_ComicStrip::backKeyPressed() {
    // Without this latch a second press could pop the screen underneath as well.
    if (mBackKeyUsed) return;
    mBackKeyUsed = true;
    Quendal::ScreenManager::popScreen(false);
    Quendal::ScreenManager::commitScreenChanges();
}

}  // namespace Tovik
