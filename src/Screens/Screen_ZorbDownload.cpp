/*
 * Runs a pop-up that offers one of two content packs for download, with mAgents choosing the
 * layout, logo, messages and stored state. The work is message driven: the download button asks
 * for a connection test, the reply starts the download, and progress, completion or failure arrive
 * through messageRx. A finished download marks the pack installed, waits for its content script
 * and then rebuilds the screen stack around the new pack. Closing, script completion and the
 * fly-out are advanced from update, so they move on only while the pop-up is the top screen.
 */
#include "Screens/Screen_ZorbDownload.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Utilities/ContentScriptProcess.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <vector>

namespace Tovik {

using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::TextManager;
using Quendal::Widget;

// Both tables are filled by position, so their values must stay in the order in which PackMessages
// declares its fields.
const Screen_ZorbDownload::PackMessages Screen_ZorbDownload::kZorbMessages = {1130, 1135, 1136, 1137, 1134, 1139};
const Screen_ZorbDownload::PackMessages Screen_ZorbDownload::kAgentsMessages = {1140, 1145, 1146, 1147, 1144, 1149};
// Added once per update and not scaled by dt, so the spinner's speed follows the update rate.
const float Screen_ZorbDownload::kSpinnerStep = 0.034906585f;

namespace {

const char* const kScreenZorbDownloadTag = "Screen_ZorbDownload";
const int kZorbDownloadLogoLabel = 1;
const int kZorbDownloadDescriptionLabel = 2;
const int kZorbDownloadDownloadButton = 4;
const int kZorbDownloadCloseButton = 5;
const int kZorbDownloadProgressBar = 6;
const int kZorbDownloadSpinner = 8;
const int kDownloadingLabel = 9;

void zorbDownloadBroadcast(int id) { PopupFlight::broadcast(id); }

// A missing key reads as 0, so a reply that leaves out a flag is treated as if the flag were off.
int intOf(const PropertyList& props, const char* key) {
    const Quendal::Property* value = props.getValueForKey(key);
    return value == nullptr ? 0 : value->asInt();
}

bool onStack(unsigned id) { return ScreenManager::getScreenWithName(id) != nullptr; }

}  // namespace

Screen_ZorbDownload::Screen_ZorbDownload() : ZQScreen(ST_ZorbDownload), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

// Only the presence of the key counts; its value is not read. This has to run before enter, which
// picks the layout from mAgents.
void Screen_ZorbDownload::loadPropertyList(const PropertyList& properties) {
    if (properties.keyExists("Agents")) mAgents = true;
}

void Screen_ZorbDownload::enter() {
    mBuilt = true;
    const char* layout = mAgents ? "/Tovik/Data/SN_AgentsDownload.xml" : "/Tovik/Data/SN_ZorbDownload.xml";
    Quendal::WidgetHelper::loadWidgetsXML(layout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_ZorbDownload::_finishedLoadingWidgets));
}

void Screen_ZorbDownload::_finishedLoadingWidgets(void* result) {
    // The loader reports through a pointer to int, where 1 means success. On anything else the
    // set-up below is skipped, including the building of mFlight.
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Logger::printf(kScreenZorbDownloadTag, Logger::SEV_ERROR, "download layout did not load\n");
        return;
    }
    auto* logo = dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(kZorbDownloadLogoLabel));
    const std::string iso = TextManager::getISOCodeForCurrentLanguage();
    // The layout's own logo stays for English; other languages ask for a localised texture.
    if (logo != nullptr && logo->mBGTexture && iso != TextManager::getISOCodeForLanguage(Quendal::ENGLISH_NTSC)) {
        const std::string& present = logo->mBGTexture->getFileName();
        const size_t dot = present.find_last_of('.');
        const size_t slash = present.find_last_of('/');
        // A dot counts as the start of an extension only when it follows the last slash:
        // "/a/logo.png" gives ".png", while "/a/b.c/logo" has its dot at 4 and its slash at 6 and
        // gives an empty extension.
        const std::string extension = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                          ? std::string()
                                          : present.substr(dot);
        // With the code "fr" and ".png", the Zorb variant asks for
        // "/Tovik/Textures/QMT_logo_fr.png". The answer comes back through _fileExistsCallback.
        const std::string path =
            std::string(mAgents ? "/Tovik/Textures/JPW_logo_" : "/Tovik/Textures/QMT_logo_") + iso + extension;
        PopupFlight::askForLogo(path, Quendal::makeCallback(this, &Screen_ZorbDownload::_fileExistsCallback));
    }
    if (auto* description =
            dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(kZorbDownloadDescriptionLabel))) {
        ScreenSettings::wrapTextInLabel(description, 1.0f);
    }
    _showWidget(kZorbDownloadProgressBar, false);
    _showWidget(kDownloadingLabel, false);
    _showWidget(kZorbDownloadSpinner, false);
    mFlight.build(mWidgetMgr, Quendal::ScreenCoord::sScreenSize);
}

void Screen_ZorbDownload::_fileExistsCallback(void* params) {
    PopupFlight::applyLogo(mWidgetMgr, kZorbDownloadLogoLabel, params);
}

void Screen_ZorbDownload::_showWidget(int id, bool shown) { PopupFlight::setShown(mWidgetMgr, id, shown); }

void Screen_ZorbDownload::handleEvent(int widgetId, const Widget::WidgetActionRet& /*ret*/, Widget* /*widget*/) {
    // The button does not start the download itself. It sends the connection test, and the reply,
    // 1035, leads to _downloadButtonPressed.
    if (widgetId == kZorbDownloadDownloadButton) _checkNetworkConnection();
    if (widgetId == kZorbDownloadCloseButton) _closeButtonPressed();
}

void Screen_ZorbDownload::backKeyPressed() { _closeButtonPressed(); }

void Screen_ZorbDownload::_checkNetworkConnection() {
    zorbDownloadBroadcast(1034);  // MID_NetworkConnectionTest
}

void Screen_ZorbDownload::_downloadButtonPressed() {
    // Repeated taps can bring several connection replies; only the first may broadcast the start.
    // _showFailure clears the flag so that a later attempt gets through.
    if (mDownloadStarted) return;
    mDownloadStarted = true;
    _showWidget(kZorbDownloadDownloadButton, false);
    _showWidget(kZorbDownloadProgressBar, true);
    _showWidget(kDownloadingLabel, true);
    _showWidget(kZorbDownloadSpinner, true);
    mSpinning = true;
    zorbDownloadBroadcast(_messages().start);
}

void Screen_ZorbDownload::_closeButtonPressed() {
    // The close button, the back key and a pending mCloseRequested all lead here, and a second
    // pass would cancel and pop again. _scriptEnded also sets mClosing, so a back press after a
    // successful install does nothing.
    if (mClosing) return;
    mClosing = true;
    mCloseRequested = false;
    zorbDownloadBroadcast(_messages().cancel);
    mFlight.flyOut();
    mRemovalQueued = true;
    // The challenges stand straight on the backdrop; revealing the zoom,
    // which is never under them, would pop the whole stack. The reveal
    // takes this pop-up with the rest: a pop of its own as well would take
    // one screen too many.
    if (GameSettings::game2challenge) {
        ScreenSettings::popToRevealScreen(ST_MenuBackground, PropertyList());
        ScreenManager::pushScreen(ST_Challenges);
        ScreenManager::commitScreenChanges();
        return;
    }
    ScreenManager::popScreen(false);
    PopupFlight::commitFade();
}

bool Screen_ZorbDownload::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx(kScreenZorbDownloadTag, message);
    const int id = message.mID;
    const PropertyList& props = message.mProperties;
    if (id >= 1014 && id <= 1016) {  // MID_DialogueYes, MID_DialogueNo, MID_DialogueThirdButton
        // Dialogue answers count only once a failure has been shown; answering the Wi-Fi or
        // network error before that leaves the pop-up open. The close is left to update, which
        // acts when this screen is on top again.
        if (mFailureShown) mCloseRequested = true;
        return false;
    }
    if (id == 1035) {  // MID_NotifyNetworkConnectionTest
        // Both flags are needed. Connected without Wi-Fi gives "WIFI_REQUIRED"; not connected
        // gives "ERROR_NETWORK", whatever the Wi-Fi flag says.
        if (intOf(props, "IsConnected") != 0 && intOf(props, "IsConnectedToWifi") != 0) {
            _downloadButtonPressed();
        } else {
            PopupFlight::pushErrorDialogue(intOf(props, "IsConnected") != 0 ? "WIFI_REQUIRED" : "ERROR_NETWORK");
        }
        return true;
    }
    const PackMessages& own = _messages();
    if (id == own.progress) {
        const Quendal::Property* value = props.getValueForKey("downloadProgress");
        auto* bar = dynamic_cast<Quendal::Widget_ProgressBar*>(mWidgetMgr->getWidget(kZorbDownloadProgressBar));
        if (value != nullptr && bar != nullptr) bar->updateValue(value->asFloat());
        return true;
    }
    if (id == own.downloaded) {
        _finishedDownload();
        return false;
    }
    if (id == own.failed) {
        // The shell says what happened: no room ("MEMORY"), a damaged
        // download, or (neither) a service that could not be reached, did
        // not answer or failed on the way, which is worth trying again later.
        const char* body = "DOWNLOADING_FAILED";
        // Lack of space wins when both flags are set.
        if (intOf(props, "DownloadNoSpace") != 0) body = "MEMORY";
        else if (intOf(props, "DownloadDamaged") != 0) body = "DOWNLOAD_DAMAGED";
        _showFailure(body);
        return true;
    }
    return false;
}

// Returns the widgets to their state before the download, with the bar back at zero, then shows
// the error. Setting mFailureShown makes the next dialogue answer close the pop-up.
void Screen_ZorbDownload::_showFailure(const char* body) {
    _showWidget(kZorbDownloadDownloadButton, true);
    _showWidget(kZorbDownloadProgressBar, false);
    _showWidget(kDownloadingLabel, false);
    if (auto* bar = dynamic_cast<Quendal::Widget_ProgressBar*>(mWidgetMgr->getWidget(kZorbDownloadProgressBar))) {
        bar->updateValue(0.0f);
    }
    _showWidget(kZorbDownloadSpinner, false);
    mSpinning = false;
    mDownloadStarted = false;
    PopupFlight::pushErrorDialogue(body);
    mFailureShown = true;
}

void Screen_ZorbDownload::_finishedDownload() {
    // The state must be 2 before the script is started, because _scriptEnded takes a state that is
    // still 2 as success. Writing it afterwards could hide a state the shell had sent back.
    if (mAgents) {
        GameSettings::setAgentsPackStateInDB(2);
    } else {
        GameSettings::setZorbPackStateInDB(2);
    }
    zorbDownloadBroadcast(_messages().updateScript);
    // The shell runs the pack's script in a process of its own and draws on
    // meanwhile; the spinner turns until it has ended.
    if (Quendal::ContentScriptProcess::anyRunning()) {
        mAwaitingScript = true;
        return;
    }
    _scriptEnded();
}

// Reached straight from _finishedDownload when no script is running, otherwise from update once
// the last one has ended.
void Screen_ZorbDownload::_scriptEnded() {
    // The shell sends the pack back to needs download when its rows could
    // not be kept (the script failed, reached for what is not the pack's, or
    // ran past its deadline): the player hears that the download was
    // damaged, and the button offers it again.
    const int state = mAgents ? GameSettings::getAgentsPackStateInDB() : GameSettings::getZorbPackStateInDB();
    if (state != 2) {
        _showFailure("DOWNLOAD_DAMAGED");
        return;
    }
    mFlight.flyOut();
    _navigateAfterInstall();
    mClosing = true;
}

// Chooses how to rebuild the stack from what lies on it. A Challenges screen counts only while
// game2challenge is off; with the flag on and no game on the stack, the second branch applies.
// Where mRemovalQueued stays false, no stack change has been requested here.
void Screen_ZorbDownload::_navigateAfterInstall() {
    const bool toChallenge = GameSettings::game2challenge;
    if (onStack(ST_Challenges) && !toChallenge) {
        ScreenSettings::popToRevealScreen(ST_MenuBackground, PropertyList());
        ScreenManager::pushScreen(ST_Challenges);
        ScreenManager::commitScreenChanges();
        mRemovalQueued = true;
    } else if (!onStack(ST_Game)) {
        // Alone on the stack there is nothing to rebuild; the end of the
        // fly-out closes the pop-up.
        if (ScreenManager::mScreenStack.size() >= 2) {
            ScreenSettings::refreshStackAfterPackInstall(PropertyList(), 1);
            mRemovalQueued = true;
        }
    } else if (toChallenge) {
        // The rule reveals the backdrop itself; a reveal of our own before it
        // would be counted twice against the same stack.
        ScreenSettings::goChallenges(0);
        GameSettings::game2challenge = false;
        mRemovalQueued = true;
    } else {
        ScreenSettings::popToRevealScreen(ST_Game, PropertyList());
        zorbDownloadBroadcast(1155);  // MID_StartChallenge
        mRemovalQueued = true;
    }
}

void Screen_ZorbDownload::update(float dt, bool isTop) {
    // While a dialogue covers the pop-up nothing here advances, so a script that ends meanwhile is
    // noticed only when the pop-up is on top again.
    if (!isTop) return;
    mWidgetMgr->update(dt);
    if (mAwaitingScript && !Quendal::ContentScriptProcess::anyRunning()) {
        // Cleared first, so that the end of one script is handled once.
        mAwaitingScript = false;
        _scriptEnded();
    }
    if (mCloseRequested) _closeButtonPressed();
    if (mSpinning) {
        if (Widget* spinner = mWidgetMgr->getWidget(kZorbDownloadSpinner)) spinner->applyAngleOffset(kSpinnerStep);
    }
    // Comes last so that a close or install completed earlier in this same update is already
    // visible in mClosing and mRemovalQueued.
    mFlight.step(dt, mClosing, this, mRemovalQueued);
}

void Screen_ZorbDownload::draw(int layer) {
    // The widgets belong to layer 1 alone, and nothing is drawn before enter has run.
    if (layer != 1 || !mBuilt) return;
    PopupFlight::drawWidgets(mWidgetMgr, mSpriteBatch);
}

}  // namespace Tovik
