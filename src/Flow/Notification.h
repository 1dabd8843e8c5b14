#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Math/Color.h"
#include "Math/Curve.h"
#include "Math/Vector2.h"

#include <memory>
#include <string>

namespace Quendal {
class SpriteBatch;
class WidgetManager;
class Widget_Group;
class Widget_Label;
}  // namespace Quendal

namespace Tovik {

// One kind of pop-up notice shown by the notification layer: a small widget
// layout that enters along curves, stays for its duration (or until
// dismissed) and leaves. This class is the "standard" kind, used for
// achievement notices; HDAssetsNotification adds the download offer.
//
// States: idle (3) -> entering (0, goNotify) -> shown (2) -> leaving (1) ->
// idle. The layer cleans the notice up once it is idle again, so every
// showing builds the layout afresh.
class Notification : public Quendal::WidgetManagerEventHandler {
public:
    enum State {
        NS_ENTERING = 0,
        NS_LEAVING = 1,
        NS_SHOWN = 2,
        NS_IDLE = 3,
    };

    // How the notice moves while it enters (or leaves): every curve is
    // optional and runs over the behaviour's length in seconds.
    struct NotificationTransitionBehavior {
        Quendal::SharedPtr<Quendal::Curve> mPositionX;  // in widths of the layout
        Quendal::SharedPtr<Quendal::Curve> mPositionY;  // in heights of the layout
        Quendal::SharedPtr<Quendal::Curve> mAngle;
        Quendal::SharedPtr<Quendal::Curve> mScaleX;
        Quendal::SharedPtr<Quendal::Curve> mScaleY;
        Quendal::SharedPtr<Quendal::Curve> mColorFactor;
        Quendal::Vector2 mStartPosition;
        Quendal::Vector2 mBaseScale = Quendal::Vector2(1.0f, 1.0f);
        Quendal::Color mBackgroundColor = Quendal::Color::White;
        Quendal::Color mTextColor = Quendal::Color::White;
        float mLength = 0.0f;

        // The latest last-key time over the curves that are set; 0 with none.
        void calcTransitionLength();
    };

    Notification();
    ~Notification() override;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    // Advances the notice; returns its state.
    virtual int update(float dt);
    // Builds the layout when needed, then adds its widgets to the batch.
    virtual void draw(Quendal::SpriteBatch& batch);
    // Starts entering with this text; a negative duration stays until dismissed.
    virtual void goNotify(const std::string& text, float duration);
    virtual void goToNextState();
    // Sends a notice that is entering or shown out at once (the layer does
    // it when a more urgent notice arrives); one already leaving goes on.
    void leaveNow();
    virtual void reloadFonts();
    virtual void reloadWidgets();
    virtual bool touchDown(int touchId, const Quendal::Vector2& position);
    virtual bool touchMoved(int touchId, const Quendal::Vector2& position, const Quendal::Vector2& previous);
    virtual bool touchUp(int touchId, const Quendal::Vector2& position);
    // Called once the layout is built and label and group are known.
    virtual void widgetsLoaded();

    void prepare();
    void cleanup();
    // Every channel times factor, clamped to 0..255.
    static Quendal::Color scaleColor(const Quendal::Color& color, float factor);
    int getState() const { return mState; }
    float getStateClock() const { return mStateClock; }
    Quendal::WidgetManager& getWidgetManager() { return *mWidgetManager; }
    Quendal::Widget_Label* getLabel() const { return mLabel; }
    Quendal::Widget_Group* getGroup() const { return mGroup; }
    bool isBuilt() const { return mBuilt; }

    // Configuration, set by whoever registers the kind.
    NotificationTransitionBehavior mInBehavior;
    NotificationTransitionBehavior mOutBehavior;
    float mClockSpeed = 1.0f;
    std::string mLayoutPath;
    int mLabelWidgetId = -1;
    int mGroupWidgetId = -1;

protected:
    void _buildUI();
    void _finishedLoadingWidgets(void* data);
    void _applyTransitionBehavior(const NotificationTransitionBehavior& behavior, float t);
    // Wraps and scales the text into the label; false (logged) without a usable font.
    bool _fitText(const std::string& text);
    void _startEntering(float duration);

    std::unique_ptr<Quendal::WidgetManager> mWidgetManager;
    Quendal::Vector2 mCurrentStartPosition;
    Quendal::Vector2 mCurrentBaseScale = Quendal::Vector2(1.0f, 1.0f);
    Quendal::Color mCurrentBackgroundColor = Quendal::Color::White;
    Quendal::Color mCurrentTextColor = Quendal::Color::White;
    float mStateClock = 0.0f;
    float mDisplayDuration = 0.0f;
    int mState = NS_IDLE;
    bool mBuilt = false;
    Quendal::Widget_Label* mLabel = nullptr;
    Quendal::Widget_Group* mGroup = nullptr;
};

}  // namespace Tovik
