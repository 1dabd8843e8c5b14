#pragma once

#include "Flow/ScreenTypes.h"
#include "Flow/ZQScreen.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Vector2.h"
#include "Messaging/MessageReceiver.h"

#include <map>
#include <string>

namespace Tovik {

// The tiled backdrop that lies under the menu screens (hub, world and level
// select, the list screens, settings). It stays on the stack while the menus
// above it change; the navigation rules tell it which menu is shown
// (setScreenType) and start a scroll of its tiles in the direction the menus
// slide (animate). It draws in every layer pass but 1, so the menus'
// interface is always above it, and it updates whether or not it is on top,
// so it scrolls beneath them.
//
// The layout is loaded on the first enter and again only when the hub's own
// layout has to come in or go out. Tile offsets are never reset: a scroll
// carries on from wherever the last one stopped.
class Screen_MenuBackground : public ZQScreen, public Quendal::MessageReceiver {
public:
    // One per widget of the layout.
    struct AnimationInfo {
        int mode = 1;           // 0: a tiled label whose tile offset scrolls; 1: kept still
        float timeLeft = 0.0f;  // seconds of the current scroll; 0 when idle
        float speed = 0.0f;     // multiplier of the scroll for this widget
    };

    static constexpr const char* kLayout = "/Tovik/Data/SN_MenuBackground.xml";
    static constexpr const char* kLayoutZorb = "/Tovik/Data/SN_MenuBackground_zorb.xml";
    static constexpr const char* kLayoutHub = "/Tovik/Data/SN_MenuBackground_Hub.xml";

    Screen_MenuBackground();
    ~Screen_MenuBackground() override;

    // Starts the storyline's menu music unless some music plays, then builds
    // the layout when one is due.
    void enter() override;
    void exit() override;
    // Widgets, then the scroll; also while covered.
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    // "AnimateDirection" (Vector2) with "AnimateDuration" (float) start a
    // scroll that eases out only, unless one is already waiting for the layout.
    void loadPropertyList(const Quendal::PropertyList& props) override;
    // Only the one-shot back-key flag: the menu above handles the key.
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;

    // Every tile scrolls along direction (made unit length unless it is
    // about zero) for duration seconds: speeding up over the first half and
    // slowing over the second, or with easeOutOnly starting at full speed and
    // slowing to a stop. Called before the layout is there, the scroll starts
    // when it arrives, with the values of the last call.
    void animate(const Quendal::Vector2& direction, float duration, bool easeOutOnly);
    // Which menu is shown now. The layout is due again when the hub comes
    // after another menu, or world select after the hub.
    void setScreenType(ScreenTypes type);

    // The layout the next build would load.
    std::string _layoutPath() const;
    void _buildUI();
    // Layout callback: gets the loader's int result.
    void _finishedLoadingWidgets(void* result);
    // 0..1, the share of full speed with timeLeft of duration seconds to go.
    static float _speedFactor(float timeLeft, float duration, bool easeOutOnly);

    std::map<Quendal::Widget*, AnimationInfo> mAnimations;
    int mScreenType = 0;
    bool mNeedsLayout = true;
    Quendal::Vector2 mDirection;
    float mDuration = 0.0f;
    bool mEaseOutOnly = false;
    bool mAnimationPending = false;
};

}  // namespace Tovik
