#pragma once

#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"

#include <string>

namespace Quendal {
class Widget_Label;
}

namespace Tovik {

// The credits (504): two banners whose tiled backgrounds sway, the
// application's version, a secret level to play and three links the shell
// opens (terms 6, privacy 7, help 8), disabled while the device is in guided
// access. The back key returns to the settings page.
class Screen_Credits : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum WidgetId {
        W_BANNER_A = 20,
        W_BANNER_B = 21,
        W_PLAY_LEVEL = 30,
        W_BACK = 50,
        W_VERSION = 200,
        W_TERMS = 300,
        W_PRIVACY = 301,
        W_HELP = 402,
        W_FITTED_FIRST = 400,
        W_FITTED_LAST = 403,
    };

    static constexpr const char* kSecretLevel = "/Tovik/Levels/s1_water_level";

    Screen_Credits();
    ~Screen_Credits() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    // Hears the guided-access state and the version; consumes nothing.
    bool messageRx(const Quendal::Message& message) override;

    // The version label's text: the layout's text with its first "%s"
    // replaced by the version, cut to 127 bytes. The layout's text is never
    // used as a format, so any other "%" shows as it is.
    static std::string versionText(const std::string& layoutText, const std::string& version);

    void _buildUI();
    void _finishedLoadingWidgets(void* result);

    Quendal::Widget_Label* mBannerA = nullptr;
    Quendal::Widget_Label* mBannerB = nullptr;
    float mSwayTime = -1.0f;
    bool mBackKeyUsed = false;
};

}  // namespace Tovik
