#pragma once

#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"
#include "Text/Language.h"

#include <string>

namespace Tovik {

// The language picker (518): one button per offered language
// (GameSettings::mLanguageList, entry i as button 101 + i with the picture
// of the language's name as label 201 + i), the current one highlighted. A
// tap only marks the choice; "done" (1) switches over three frames: the busy
// indicator shows, then the language and fonts change behind it, then the
// page goes back to the settings. Leaving by the back key keeps the old
// language. Touches also reach the screens below.
class Screen_Languages : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum WidgetId {
        W_DONE = 1,
        W_BUSY = 2,
        W_BUTTON_TEMPLATE = 100,
        W_FIRST_BUTTON = 101,
        W_LAST_BUTTON = 300,
        W_LABEL_TEMPLATE = 200,
        W_FIRST_LABEL = 201,
    };

    static constexpr const char* kChosenTexture = "/Tovik/Textures/ui_button_blue.png";
    static constexpr const char* kOtherTexture = "/Tovik/Textures/ui_button.png";

    Screen_Languages();
    ~Screen_Languages() override;

    void enter() override;
    void exit() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    bool consumesInput() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    // The file name of the picture of a language's name.
    static std::string _getTextureNameForLanguage(Quendal::Language language);

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _setUpLanguages();
    void _handleLanguageButtonTap(int widgetId);
    void _setButtonTexture(int widgetId, const char* texture);

    Quendal::Language mBuiltLanguage = Quendal::ENGLISH_NTSC;
    Quendal::Language mChosenLanguage = Quendal::ENGLISH_NTSC;
    int mChosenButtonId = 0;  // 0: none
    bool mSwitching = false;
    int mSwitchStep = 0;
    bool mBackKeyUsed = false;
    int mButtonCount = 0;
};

}  // namespace Tovik
