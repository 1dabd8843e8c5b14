#pragma once

#include "Containers/SharedPtr.h"
#include "Flow/ZQScreen.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Color.h"
#include "Math/Curve.h"

#include <string>

namespace Quendal {
class Widget_Label;
}

namespace Tovik {

// One text over the whole screen (512), shown as given in "Text" (the
// layout's own text stays when there is none). It swings and grows in over
// half a second, and swings out and pops itself on its close button (200) or
// the back key, whichever comes first; it never sends a message. It also
// leaves by the back key when its layout did not load.
class Screen_FullScreenAlert : public ZQScreen {
public:
    static constexpr float kAnimationLength = 0.5f;
    static constexpr const char* kCurvePath = "/Tovik/Curves/ease_in_out.xml";
    static constexpr const char* kLayout = "/Tovik/Data/SN_FullScreenAlert.xml";
    static const int kTextLabel = 100;
    static const int kCloseButton = 200;

    Screen_FullScreenAlert();
    ~Screen_FullScreenAlert() override;

    void enter() override;
    void exit() override;
    void regainedTop() override;
    // Widgets and the swing, only while the alert is the top screen.
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    // The first call starts the way out; later ones change nothing.
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;

    void _curveLoaded(void* params);
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    float _ease(float position) const;

    std::string mText;
    Quendal::Widget_Label* mTextLabel = nullptr;
    float mAnimationTimer = -1.0f;
    bool mLeaving = false;
    Quendal::Color mBaseTextColor = Quendal::Color::White;
    float mRestingAngle = 0.0f;
    float mFullTextScale = 1.0f;
    Quendal::SharedPtr<Quendal::Curve> mEaseCurve;
};

}  // namespace Tovik
