/*
 * Loads the credits layout, asks the rest of the program for facts by broadcast, and fills in the
 * answers as they arrive in messageRx. The version is requested only after the layout has loaded,
 * because the answer is written into one of its labels. Meanwhile update sways two banners from
 * one shared clock. Taps leave as a level start, a return to the settings or a message naming a
 * link.
 */
#include "Flow/Screen_Credits.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <cmath>

namespace Tovik {

using Quendal::PropertyList;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;

namespace {

const char* const kScreenCreditsTag = "Screen_Credits";
const char* const kLayout = "/Tovik/Data/SN_Credits.xml";
const size_t kVersionTextLimit = 127;

void broadcast(int id) {
    Quendal::BroadcastManager::getInstancePtr()->messageTx(Quendal::Message(Quendal::MC_GENERAL, id));
}

// Gives null both for a missing widget and for one of another type, so callers test a single
// pointer. The type check is what makes the static cast valid.
Widget_Label* labelOf(Quendal::WidgetManager* widgets, int id) {
    Widget* widget = widgets->getWidget(id);
    return widget != nullptr && widget->mWidgetType == Quendal::WT_LABEL ? static_cast<Widget_Label*>(widget)
                                                                         : nullptr;
}

}  // namespace

Screen_Credits::Screen_Credits() : ZQScreen(ST_Credits), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

Screen_Credits::~Screen_Credits() = default;

std::string Screen_Credits::versionText(const std::string& layoutText, const std::string& version) {
    std::string text = layoutText;
    const size_t at = text.find("%s");
    // The 2 is the length of "%s": "v%s" with version "1.2" becomes "v1.2". A text without the
    // marker stays as it is.
    if (at != std::string::npos) text.replace(at, 2, version);
    if (text.size() > kVersionTextLimit) text.resize(kVersionTextLimit);
    return text;
}

void Screen_Credits::enter() {
    // Built by hand because broadcast() sends an id alone and this message carries properties.
    Quendal::Message pageView(Quendal::MC_GENERAL, MID_LogAnalyticsEvent);
    pageView.mProperties.setValueForKey("Event", "page_view");
    pageView.mProperties.setValueForKey("location", "screen_credits");
    Quendal::BroadcastManager::getInstancePtr()->messageTx(pageView);
    mSwayTime = 0.0f;
    broadcast(MID_RequestOtherGameInstalled);
    _buildUI();
    // Asked after _buildUI, since the answer is applied to link widgets looked up by id and any
    // not there yet are skipped.
    broadcast(MID_RequestGuidedAccess);
}

void Screen_Credits::exit() {}

void Screen_Credits::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Credits::_finishedLoadingWidgets));
}

void Screen_Credits::_finishedLoadingWidgets(void* result) {
    // Anything but a result of 1 counts as failure, a null pointer included. The banners then stay
    // null, so update leaves the sway out, and the version is not requested.
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf(kScreenCreditsTag, Quendal::Logger::SEV_ERROR, "layout %s did not load\n", kLayout);
        return;
    }
    broadcast(MID_RequestAppVersion);
    mBannerA = labelOf(mWidgetMgr, W_BANNER_A);
    mBannerB = labelOf(mWidgetMgr, W_BANNER_B);
    // The range 400 to 403 also takes in the help link, 402.
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, W_FITTED_FIRST, W_FITTED_LAST, -1);
}

void Screen_Credits::update(float dt, bool) {
    mWidgetMgr->update(dt);
    // Both banners must exist; with one missing neither sways and the clock stands still.
    if (mBannerA == nullptr || mBannerB == nullptr) return;
    mSwayTime += dt;
    // A full swing takes 6 pi, about 19 seconds. The first banner moves by up to 0.2 either way
    // from the centre; the second follows two seconds behind by up to 0.15.
    mBannerA->setTileOffset(Vector2(0.2f * std::sin(mSwayTime / 3.0f), 0.0f));
    mBannerB->setTileOffset(Vector2(0.15f * std::sin((mSwayTime - 2.0f) / 3.0f), 0.0f));
}

void Screen_Credits::draw(int layer) {
    if (layer == 1) _drawWidgets();
}

void Screen_Credits::backKeyPressed() {
    // The latch serves the back key and the back button alike, as W_BACK calls this method too.
    if (mBackKeyUsed) return;
    mBackKeyUsed = true;
    ScreenSettings::goSettings(false, PropertyList());
}

void Screen_Credits::handleEvent(int widgetId, const Widget::WidgetActionRet&, Widget*) {
    int link = 0;
    switch (widgetId) {
        case W_PLAY_LEVEL: GameSettings::goPlayLevel(kSecretLevel, false, -1); return;
        case W_BACK: backKeyPressed(); return;
        case W_TERMS: link = 6; break;
        case W_PRIVACY: link = 7; break;
        case W_HELP: link = 8; break;
        // Leaving here means that only the three link widgets reach the message below.
        default: return;
    }
    Quendal::Message open(Quendal::MC_GENERAL, MID_OpenURL);
    open.mProperties.setValueForKey("URLName", link);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(open);
}

bool Screen_Credits::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx(kScreenCreditsTag, message);
    const PropertyList& props = message.mProperties;
    if (message.mID == MID_NotifyGuidedAccess && props.keyExists("enabled")) {
        const bool guided = props["enabled"].asInt() != 0;
        for (int id : {W_TERMS, W_PRIVACY, W_HELP}) {
            if (Widget* link = mWidgetMgr->getWidget(id)) link->setEnabled(!guided);
        }
    } else if (message.mID == MID_NotifyAppVersion && props.keyExists("version")) {
        if (Widget_Label* label = labelOf(mWidgetMgr, W_VERSION)) {
            // The text is read back from the label itself, so the first answer uses up the "%s"
            // and a later one finds no marker to replace.
            label->setText(versionText(label->getText(), props["version"].asString()));
        }
    }
    return false;
}

}  // namespace Tovik
