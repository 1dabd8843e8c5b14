/*
 * Runs a download pop-up from button press to hand-over, driven mostly by broadcast messages.
 * enter() loads the layout, and the completion callback asks for a localised logo, hides the
 * progress widgets and builds the flight helper. The download button only requests a connection
 * test; the answer arrives in messageRx, which starts the download, feeds the progress bar and, at
 * full progress, replaces the whole screen stack. mClosing is shared by the close path and the
 * completion path, so whichever comes first shuts the other out, and update() hands it to the
 * flight helper together with mRemovalQueued.
 */
#include "Screens/Screen_ValmoranDemo.h"

#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

namespace Tovik {

bool downloading = false;

using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::TextManager;
using Quendal::Widget;

const float Screen_ValmoranDemo::kCompleteProgress = 1.0f - 1e-6f;

namespace {

const char* const kScreenValmoranDemoTag = "Screen_ValmoranDemo";
const int kLogoLabel = 1;
const int kDescriptionLabel = 2;
const int kDownloadButton = 4;
const int kCloseButton = 5;
const int kProgressBar = 6;
const int kSpinner = 8;
// Added once per update without dt, so the turning speed follows the update rate: 60 updates a
// second give about 2.09 radians a second.
const float kSpinnerStep = 0.034906585f;

}  // namespace

Screen_ValmoranDemo::Screen_ValmoranDemo() : ZQScreen(ST_ValmoranDemo), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

void Screen_ValmoranDemo::loadPropertyList(const PropertyList& /*properties*/) {}

void Screen_ValmoranDemo::enter() {
    mBuilt = true;
    Quendal::WidgetHelper::loadWidgetsXML("/Tovik/Data/SN_ValmoranDemo.xml", mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_ValmoranDemo::_finishedLoadingWidgets));
}

std::string Screen_ValmoranDemo::localisedLogoPath(const std::string& present, Quendal::Language language) {
    std::string code = TextManager::getISOCodeForLanguage(language);
    // ISO codes are compared, not enum values, so a language that shares its code with
    // ENGLISH_NTSC or DUTCH keeps the layout's logo too.
    if (code == TextManager::getISOCodeForLanguage(Quendal::ENGLISH_NTSC) ||
        code == TextManager::getISOCodeForLanguage(Quendal::DUTCH)) {
        return "";
    }
    if (language == Quendal::CASTILIANSPANISH) code = TextManager::getISOCodeForLanguage(Quendal::SPANISH_NTSC);
    const size_t dot = present.find_last_of('.');
    const size_t slash = present.find_last_of('/');
    // A dot counts only after the last slash. With the code "fr", "/a/logo.png" becomes
    // "/a/logo-fr.png", while "/a.b/logo" has no extension and becomes "/a.b/logo-fr".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? present.substr(0, dot) : present;
    const std::string extension = hasExtension ? present.substr(dot) : std::string();
    return stem + "-" + code + extension;
}

void Screen_ValmoranDemo::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Logger::printf(kScreenValmoranDemoTag, Logger::SEV_ERROR, "demo download layout did not load\n");
        return;
    }
    auto* logo = dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(kLogoLabel));
    if (logo != nullptr && logo->mBGTexture) {
        const std::string path = localisedLogoPath(logo->mBGTexture->getFileName(), TextManager::mCurrentLanguage);
        // An empty path means the present logo stays, so no file is asked for. Otherwise the
        // answer comes back through _fileExistsCallback.
        if (!path.empty()) {
            PopupFlight::askForLogo(path, Quendal::makeCallback(this, &Screen_ValmoranDemo::_fileExistsCallback));
        }
    }
    if (auto* description = dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(kDescriptionLabel))) {
        ScreenSettings::wrapTextInLabel(description, 1.0f);
    }
    _showWidget(kProgressBar, false);
    _showWidget(kSpinner, false);
    mFlight.build(mWidgetMgr, Quendal::ScreenCoord::sScreenSize);
}

void Screen_ValmoranDemo::_fileExistsCallback(void* params) { PopupFlight::applyLogo(mWidgetMgr, kLogoLabel, params); }

void Screen_ValmoranDemo::_showWidget(int id, bool shown) { PopupFlight::setShown(mWidgetMgr, id, shown); }

void Screen_ValmoranDemo::handleEvent(int widgetId, const Widget::WidgetActionRet& /*ret*/, Widget* /*widget*/) {
    // The button starts no download itself. Message 1035 brings the test's result, and only an
    // IsConnected of 1 leads on to _downloadButtonPressed.
    if (widgetId == kDownloadButton) PopupFlight::broadcast(1034);  // MID_NetworkConnectionTest
    if (widgetId == kCloseButton) _closeButtonPressed();
}

void Screen_ValmoranDemo::backKeyPressed() { _closeButtonPressed(); }

void Screen_ValmoranDemo::_downloadButtonPressed() {
    // A second positive test result during a download ends here, so the request is not sent twice.
    // Message 1063 clears the flag and allows another try.
    if (mDownloadStarted) return;
    mDownloadStarted = true;
    PropertyList event;
    event.setValueForKey("Event", "game_action");
    event.setValueForKey("context", "valmoran_demo");
    event.setValueForKey("action", "download_assets");
    Quendal::Message analytics(Quendal::MC_GENERAL, 1013);  // MID_LogAnalyticsEvent
    analytics.mProperties = event;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(analytics);
    _showWidget(kDownloadButton, false);
    _showWidget(kProgressBar, true);
    _showWidget(kSpinner, true);
    downloading = true;
    Quendal::Message request(Quendal::MC_GENERAL, 1060);  // MID_ValmoranDemoDownload
    request.mProperties.setValueForKey("AssetName", "Valmoran-Demo-Content");
    Quendal::BroadcastManager::getInstancePtr()->messageTx(request);
}

void Screen_ValmoranDemo::_closeButtonPressed() {
    // mClosing is not reset anywhere in this class, so a repeated press does nothing and a late
    // report of full progress cannot push the game transition over the hub.
    if (mClosing) return;
    mClosing = true;
    PopupFlight::broadcast(1062);  // MID_ValmoranDemoDownloadCancel
    mFlight.flyOut();
    ScreenManager::popAllScreens();
    // The backdrop is pushed first so that the hub lies over it.
    ScreenManager::pushScreen(ST_MenuBackground);
    ScreenManager::pushScreen(ST_Hub);
    PopupFlight::commitFade();
    mRemovalQueued = true;
}

bool Screen_ValmoranDemo::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx(kScreenValmoranDemoTag, message);
    const PropertyList& props = message.mProperties;
    switch (message.mID) {
        case 1035: {  // MID_NotifyNetworkConnectionTest
            const Quendal::Property* connected = props.getValueForKey("IsConnected");
            // A missing IsConnected counts as no connection and shows the error dialogue.
            if (connected != nullptr && connected->asInt() == 1) {
                _downloadButtonPressed();
            } else {
                PopupFlight::pushErrorDialogue("ERROR_NETWORK");
            }
            return true;
        }
        case 1061: {  // MID_NotifyValmoranDemoDownloadProgress
            const Quendal::Property* value = props.getValueForKey("downloadProgress");
            if (value == nullptr) return true;
            const float progress = value->asFloat();
            if (auto* bar = dynamic_cast<Quendal::Widget_ProgressBar*>(mWidgetMgr->getWidget(kProgressBar))) {
                bar->updateValue(progress);
            }
            // Full progress may be reported more than once; mClosing lets only the first report
            // swap the screens.
            if (progress >= kCompleteProgress && !mClosing) {
                mClosing = true;
                mRemovalQueued = true;
                ScreenManager::popAllScreens();
                PropertyList transition;
                transition.setValueForKey("UnloadCharacters", 1);
                ScreenManager::pushScreen(ST_GameTransition, transition);
                ScreenManager::commitScreenChanges();
            }
            return true;
        }
        case 1063:  // MID_NotifyValmoranDemoDownloadFinished
            // Returns the pop-up to its state before the download, so that the button can be used
            // again.
            _showWidget(kDownloadButton, true);
            _showWidget(kProgressBar, false);
            if (auto* bar = dynamic_cast<Quendal::Widget_ProgressBar*>(mWidgetMgr->getWidget(kProgressBar))) {
                bar->updateValue(0.0f);
            }
            _showWidget(kSpinner, false);
            downloading = false;
            mDownloadStarted = false;
            return true;
        default: return false;
    }
}

void Screen_ValmoranDemo::update(float dt, bool isTop) {
    // Under another screen nothing moves: widgets, spinner and flight wait until this one is on
    // top again.
    if (!isTop) return;
    mWidgetMgr->update(dt);
    if (downloading) {
        if (Widget* spinner = mWidgetMgr->getWidget(kSpinner)) spinner->applyAngleOffset(kSpinnerStep);
    }
    mFlight.step(dt, mClosing, this, mRemovalQueued);
}

void Screen_ValmoranDemo::draw(int layer) {
    if (layer != 1 || !mBuilt) return;
    PopupFlight::drawWidgets(mWidgetMgr, mSpriteBatch);
}

}  // namespace Tovik
