#pragma once

#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"
#include "Screens/PopupFlight.h"

namespace Tovik {

// The pop-up that downloads a story pack (535): the villain's pack, or with
// the property "Agents" the agents' pack. Its download button checks the
// network, asks the shell for the pack and shows the bar and the spinner;
// the shell's "downloaded" records the pack installed, runs the pack's update
// script and carries the player on. Closing at any time cancels.
//
// Only the messages of the pack it serves are acted on: the other pack's
// progress, end and failure are left for whoever listens to them.
class Screen_ZorbDownload : public ZQScreen, public Quendal::MessageReceiver {
public:
    using TransitionType = PopupFlight::TransitionType;
    using TransitionInfo = PopupFlight::TransitionInfo;

    Screen_ZorbDownload();
    ~Screen_ZorbDownload() override = default;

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
    void _checkNetworkConnection();
    void _downloadButtonPressed();
    void _closeButtonPressed();
    void _finishedDownload();
    // The pack's script has ended: the pop-up flies out, or says the download was damaged.
    void _scriptEnded();
    // The download button back, the bar and spinner gone, and a dialogue
    // with body (a text key); any answer to it closes the pop-up.
    void _showFailure(const char* body);

    // The messages of one pack.
    struct PackMessages {
        int start, progress, downloaded, failed, cancel, updateScript;
    };
    static const PackMessages kZorbMessages;
    static const PackMessages kAgentsMessages;
    // Radians per frame.
    static const float kSpinnerStep;

    bool agents() const { return mAgents; }
    bool downloadStarted() const { return mDownloadStarted; }
    bool spinning() const { return mSpinning; }
    bool closing() const { return mClosing; }
    bool failureShown() const { return mFailureShown; }
    const PopupFlight& flight() const { return mFlight; }

private:
    const PackMessages& _messages() const { return mAgents ? kAgentsMessages : kZorbMessages; }
    void _showWidget(int id, bool shown);
    void _navigateAfterInstall();

    bool mAgents = false;
    bool mBuilt = false;
    bool mDownloadStarted = false;
    bool mSpinning = false;
    bool mClosing = false;
    // The pack's script is running in its own process.
    bool mAwaitingScript = false;
    bool mFailureShown = false;
    bool mCloseRequested = false;
    // Set once something this screen queued takes it off the stack (its
    // close, or the navigation after an install), so the end of the fly-out
    // does not pop a second screen.
    bool mRemovalQueued = false;
    PopupFlight mFlight;
};

}  // namespace Tovik
