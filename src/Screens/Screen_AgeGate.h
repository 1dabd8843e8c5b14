#pragma once

#include "Containers/SharedPtr.h"
#include "Flow/ZQScreen.h"
#include "Math/Curve.h"
#include "Messaging/MessageReceiver.h"

namespace Quendal {
class Widget_Label;
class Widget_NumberSpinner;
}  // namespace Quendal

namespace Tovik {

// Asks the player's age once (537) and keeps it as the PlayerData value
// "EDOB"; the shell derives its age-dependent settings from that row when
// it hears MID_AgeChanged. The gate decides nothing about the age itself.
//
// One gate object per page. The boot pushes a backdrop gate (mode 0) and
// over it a mode-3 gate, which on its first update once no transition runs
// replaces itself by the drum gate (mode 1) under a one-second widget slide:
// the drum's page slides in over a backdrop that stays put.
//
// Mode 1 builds the number drum in code (the layout only marks its place,
// widget 220) with the digits of the "normal" font, each from the page that
// holds it, so the drum reads in the same letters as the rest of the menus;
// they are inked dark to stand out on the pale cells.
class Screen_AgeGate : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum Mode { M_BACKDROP = 0, M_DRUM = 1, M_REPLACE = 3 };
    enum WidgetId {
        W_INTRO_1 = 0,
        W_INTRO_2 = 1,
        W_BACK = 10,
        W_DRUM = 21,
        W_AGE_LABEL = 22,
        W_CONFIRM = 23,
        W_SPARE_1 = 24,
        W_SPARE_2 = 25,
        W_DRUM_PLACE = 220,
    };

    static constexpr const char* kLayout = "/Tovik/Data/SN_AgeGate.xml";
    static constexpr const char* kFrameTexture = "/Tovik/Textures/spinner_frame.webp";
    static constexpr const char* kCellTexture = "/Tovik/Textures/spinner_cell.webp";
    static const int kDrumSoundGroup = 142;

    Screen_AgeGate();
    ~Screen_AgeGate() override;

    void enter() override;
    void exit() override;
    void regainedTop() override;
    // Replaces a gate that asked for another page once no transition runs;
    // widgets react only while the gate is on top.
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    // Once per gate: in the boot it tells the shell (1171) and stays; outside
    // it, nothing.
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _onAgeChange(int age);
    void _createDrum();
    void _confirm();
    // The stored age; 0 without a row.
    static int _storedAge();

    bool mBootSet = false;
    int mMode = M_BACKDROP;
    int mNextMode = -1;  // -1: none
    int mSelectedAge = -1;
    Quendal::Widget_NumberSpinner* mDrum = nullptr;  // owned by the widget manager
    Quendal::Widget_Label* mAgeLabel = nullptr;
    bool mBackKeyUsed = false;
    Quendal::SharedPtr<Quendal::Curve> mEaseCurve;
    float mTime = 0.0f;
};

}  // namespace Tovik
