#pragma once

#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Graphics/SpriteBatch.h"
#include "ScreenManagement/GameScreen.h"

#include <string>

namespace Quendal {
class WidgetManager;
}

namespace Tovik {

// The base of every screen of the game. It owns the screen's widgets and the
// batch the screen draws with, hands the touches the screen manager gives it to
// the widgets, plays the interface clicks of push buttons and answers whether a
// dated event is running.
//
// A subclass:
//  - calls ZQScreen(id) with its own id (a ScreenTypes value); a screen that
//    listens to messages also derives Quendal::MessageReceiver with mask
//    MC_GENERAL (16);
//  - loads its layout into mWidgetMgr in enter() and acts on the widgets only
//    in the load's completion callback;
//  - calls mWidgetMgr->update(dt) from update() while it wants widget input:
//    the touch calls only record fingers, the widgets react (and handleEvent
//    and handleFocus arrive) inside that call;
//  - starts mSpriteBatch in draw(layer), draws the widget layers and flushes;
//  - overrides handleEvent for its widget ids.
//
// The widget manager is made here, sized to ScreenCoord::sScreenSize at the
// moment of construction, with this screen as its handler, and is the same
// pointer as GameScreen::mWidgetManager, through which the widget slide
// finds the screen's widgets. It lives exactly as long as the screen.
class ZQScreen : public Quendal::GameScreen, public Quendal::WidgetManagerEventHandler {
public:
    explicit ZQScreen(unsigned screenId);
    ~ZQScreen() override;
    ZQScreen(const ZQScreen&) = delete;
    ZQScreen& operator=(const ZQScreen&) = delete;

    void enter() override = 0;
    void exit() override = 0;
    // Drops the fingers held on this screen's widgets, so a finger that was
    // down when another screen came over does not fire a widget when it lifts.
    void beingStacked() override;
    void update(float dt, bool isTop) override = 0;
    void draw(int layer) override = 0;
    void touchDown(int touchId, Quendal::Vector2 position) override;
    void touchMoved(int touchId, Quendal::Vector2 position, Quendal::Vector2 lastPosition) override;
    void touchUp(int touchId, Quendal::Vector2 position) override;

    // The interface clicks: a push button that is enabled and does not react on
    // finger down plays group 140 when a finger goes down on it and group 141
    // when the finger lifts on it or it lets go of a finger that left it.
    void handleFocus(Quendal::Widget* widget, Quendal::FocusEvent event) override;

    // Whether the dated event of that name (one of TK::TimebasedEventTypes) is
    // running: its first TimebasedEventInfo row's StartDate <= now <= EndDate,
    // to the second, now being the local-shifted time of DateTime. False when
    // database 1000 holds no row for the name.
    virtual bool isTimebasedEvent(std::string eventName);

    // The sound groups of the interface clicks.
    static const int kClickDownSoundGroup = 140;
    static const int kClickUpSoundGroup = 141;

protected:
    // The whole draw of a screen that shows only its widgets: mSpriteBatch
    // started sorted by layer and texture (mode 3) under the screens' own
    // projection (screen points, y down, near 0.1 and far 1.0, the model
    // view 0.11 back so z = 0 lies between them) with straight-alpha
    // blending, every widget, flushed.
    void _drawWidgets();
    // The widgets of a screen over a darkened backdrop: layer 0 with straight
    // alpha, layer 1 multiplied into what lies below (its shade), then the
    // layers above with straight alpha again, which is also what the screens
    // drawn next expect.
    void _drawWidgetsOverShade();
    // The screens' own projection alone (screen points, y down, near 0.1 and
    // far 1.0, the model view 0.11 back), for a screen that draws more than
    // its widgets.
    void _setScreenProjection();
    // The same over an area of size points, for drawing into a render texture.
    static void _setProjectionOver(const Quendal::Vector2& size);
    // The same depth over a world view of size units centred on centre (y up),
    // for the editors that draw objects in world units.
    static void _setCameraProjection(const Quendal::Vector2& centre, const Quendal::Vector2& size);
    // The world point under a screen point of that view: the projection above
    // turned round, so a tap lands where it was drawn.
    static Quendal::Vector2 _cameraScreenToWorld(const Quendal::Vector2& screen, const Quendal::Vector2& centre,
                                                 const Quendal::Vector2& size);
    // The editors' world view begun: its projection, premultiplied blending
    // (object sprites carry premultiplied alpha) and the whole view filled
    // with backdrop, flushed.
    void _drawCameraBackdrop(const Quendal::Vector2& centre, const Quendal::Vector2& size,
                             const Quendal::Color& backdrop);

    // Owned; see the class comment.
    Quendal::WidgetManager* mWidgetMgr = nullptr;
    Quendal::SpriteBatch mSpriteBatch;
};

}  // namespace Tovik
