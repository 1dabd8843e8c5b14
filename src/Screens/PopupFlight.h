#pragma once

#include "Math/Color.h"
#include "Math/Vector2.h"

#include "Containers/SharedPtr.h"

#include <list>
#include <map>
#include <string>

namespace Quendal {
class Callback;
class GameScreen;
class SpriteBatch;
class Widget;
class WidgetManager;
}  // namespace Quendal

namespace Tovik {

// The fly-in and fly-out of the download pop-ups: every widget of the layout
// either fades (ids 0, 2 and 7; 7 also shrinks to half) or slides off the
// nearest screen edge, over half a second. Flying in runs from the off-screen
// (or faded) state to the layout; flying out runs back.
class PopupFlight {
public:
    enum TransitionType { TT_Fade = 0, TT_Slide = 1, TT_Shrink = 2 };

    struct TransitionInfo {
        float time = 0.5f;  // seconds left
        float duration = 0.5f;
        bool entering = true;
        Quendal::Vector2 startPosition;  // where the layout put it
        Quendal::Vector2 endPosition;    // off screen
        Quendal::Color backColor = Quendal::Color(0, 0, 0, 255);
        Quendal::Color textColor = Quendal::Color(0, 0, 0, 255);
        std::list<TransitionType> types;
    };

    // One flying-in entry for every id from 0 to the manager's highest that
    // has a widget; whatever was there before is dropped.
    void build(Quendal::WidgetManager* widgets, const Quendal::Vector2& screenSize);
    // Every entry starts over, flying out.
    void flyOut();
    // Moves every running entry on by dt. True when no entry is running any
    // more (also true when there are none).
    bool update(float dt);
    void clear() { mTransitions.clear(); }
    // A frame of a running flight; at the end of a closing fly-out the pop-up
    // pops itself as popAtEndOfFlight says. Nothing without a flight.
    void step(float dt, bool closing, Quendal::GameScreen* screen, bool& removalQueued);

    const std::map<Quendal::Widget*, TransitionInfo>& transitions() const { return mTransitions; }

    static const float kDuration;

    // What the two pop-ups share besides the flight.
    //
    // Shows or hides a widget when the layout has it.
    static void setShown(Quendal::WidgetManager* widgets, int id, bool shown);
    // Asks whether the localised logo exists; done gets the answer with the
    // user data {"loc_texture" 1}.
    static void askForLogo(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done);
    // On an answer of askForLogo that found the file: the label (id) takes it
    // as its background.
    static void applyLogo(Quendal::WidgetManager* widgets, int id, void* fileExistsParams);
    // The widgets in two passes, layers up to 3, then 4 and above, with
    // straight alpha: our textures and fonts carry straight alpha.
    static void drawWidgets(Quendal::WidgetManager* widgets, Quendal::SpriteBatch& batch);
    // The "WHOOPS" dialogue with that body, with the error sound, pushed and
    // committed at once.
    static void pushErrorDialogue(const char* bodyKey);
    // One message of category MC_GENERAL.
    static void broadcast(int id);
    // Commits the queued screen changes under the menus' fade.
    static void commitFade();
    // At the end of a closing fly-out: the pop-up pops itself, unless
    // something it queued already removes it (removalQueued) or another
    // screen has come over it. Popping then would take away a screen that is
    // not the pop-up.
    static void popAtEndOfFlight(Quendal::GameScreen* screen, bool& removalQueued);

private:
    static void _apply(Quendal::Widget* widget, const TransitionInfo& info, float r);

    std::map<Quendal::Widget*, TransitionInfo> mTransitions;
};

}  // namespace Tovik
