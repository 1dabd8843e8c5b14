#pragma once

#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"
#include "Screens/PopupFlight.h"
#include "Text/Language.h"

#include <string>

namespace Tovik {

// Set while the sibling demo's download runs; the demo pop-up's spinner turns
// while it is set.
extern bool downloading;

// The pop-up that downloads the sibling game's demo content (533). It flies in
// and out like the story pack pop-up. At a complete download every screen
// gives way to the game transition, which unloads the characters; closing
// cancels and returns to the story hub over the backdrop. Nothing opens it
// and the shell does not serve it yet, so in this game it stays idle.
class Screen_ValmoranDemo : public ZQScreen, public Quendal::MessageReceiver {
public:
    using TransitionType = PopupFlight::TransitionType;
    using TransitionInfo = PopupFlight::TransitionInfo;

    Screen_ValmoranDemo();
    ~Screen_ValmoranDemo() override = default;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    void _finishedLoadingWidgets(void* result);
    void _fileExistsCallback(void* params);
    void _downloadButtonPressed();
    void _closeButtonPressed();

    // The localised logo for a layout logo and a language: "" when the layout's
    // logo stays (English and Dutch), else the name with "-" + ISO code before
    // its extension; Castilian uses the Spanish code.
    static std::string localisedLogoPath(const std::string& present, Quendal::Language language);

    // A progress this close to 1 counts as complete: the shell's float may
    // never reach exactly 1.
    static const float kCompleteProgress;

    bool downloadStarted() const { return mDownloadStarted; }
    bool closing() const { return mClosing; }
    const PopupFlight& flight() const { return mFlight; }

private:
    void _showWidget(int id, bool shown);

    bool mBuilt = false;
    bool mDownloadStarted = false;
    bool mClosing = false;
    // Set once this screen queued its own removal.
    bool mRemovalQueued = false;
    PopupFlight mFlight;
};

}  // namespace Tovik
