#pragma once

#include "Containers/SharedPtr.h"
#include "Flow/ZQScreen.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Color.h"
#include "Screens/ModalSlide.h"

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

    std::string mText;
    Quendal::Widget_Label* mTextLabel = nullptr;
    Quendal::Color mBaseTextColor = Quendal::Color::White;
    float mRestingAngle = 0.0f;
    float mFullTextScale = 1.0f;
    // The swing in and out; its mLeaving is the leaving flag.
    ModalSlide mSlide;
};

}  // namespace Tovik
