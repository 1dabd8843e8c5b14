// The advertisement logic: the three interstitials and their zones, the
// offer wall and its layout, and the animated container a banner fills while
// it covers the screen. The desktop's ad client never has anything to show,
// so on a player's machine all of this runs and nothing appears; the tests
// drive it with a client of their own.

#include "TovikGameViewController.h"

#include "AdClientFactory.h"
#include "AdInterstitial.h"
#include "Analytics/QXDAnalytics.h"
#include "Data/GameSettings.h"
#include "DeviceHelpers.h"
#include "EAGLView.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/ScreenCoord.h"
#include "OfferWallAd.h"
#include "OfferWallComponent.h"
#include "OfferWallLayout.h"
#include "Platform/MainQueue.h"
#include "Platform/PList.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include <cstdio>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kTag = "Ads";

}  // namespace

bool TovikGameViewController::getLevelInterstitialZoneId(std::string* zone) const {
    const auto found = mAdSettings.levelZones.find(GameSettings::currentStoryline);
    if (found == mAdSettings.levelZones.end() || found->second.empty()) return false;
    *zone = found->second;
    return true;
}

void TovikGameViewController::showAds(int) {
    if (GameSettings::enabledFeatures[0] && mOfferwall) mOfferwall->showAds();
}

void TovikGameViewController::hideAds() {
    if (mOfferwall) mOfferwall->hideAds();
}

void TovikGameViewController::checkTileStatus() {
    if (!mAdViewsDirty) return;
    mAdViewsDirty = false;
    mOfferwall.reset();
    setUpOfferwall();
}

Rect TovikGameViewController::viewFrame_internal() const {
    const float width = mView != nullptr ? mView->boundsWidth() : 320.0f;
    const float height = mView != nullptr ? mView->boundsHeight() : 480.0f;
    return Rect(0.0f, 0.0f, width, height);
}

void TovikGameViewController::setUpOfferwall() {
    const Rect view = viewFrame_internal();
    const OfferWallLayout layout = OfferWallLayout::compute(view.Size.X, view.Size.Y, DeviceHelpers::isIpad());
    mOfferwall = std::make_unique<OfferWallComponent>(layout.wall);
    mOfferwall->initialize();
    mOfferwall->setMask(layout.maskStops);
    char targeting[64];
    std::snprintf(targeting, sizeof(targeting), "language='%s',gate=%d",
                  TextManager::getISOCodeForCurrentLanguage().substr(0, 16).c_str(), GameSettings::aboveMinAge ? 1 : 0);
    if (!mAdFactory) mAdFactory = std::make_shared<AdClientFactory>();
    for (int i = 0; i < OfferWallLayout::kBannerCount; ++i) {
        const std::string zone =
            size_t(i) < mAdSettings.offerWallZones.size() ? mAdSettings.offerWallZones[size_t(i)] : std::string();
        const Rect& frame = layout.banners[size_t(i)];
        mOfferwall->addBanner(std::make_unique<OfferWallAd>(mAdSettings.publisherId, zone, frame.Size, frame.UpperLeft),
                              *mAdFactory, this, targeting);
    }
    mOfferwall->setContentSize(layout.contentSize);
    ++mOfferwallsBuilt;
}

void TovikGameViewController::animateAdContainer_internal(const Rect& target, std::function<void()> done) {
    // A newer animation replaces one still running: its completion never comes.
    MainQueue& queue = MainQueue::shared();
    if (mAdContainerTimer != 0) queue.invalidate(mAdContainerTimer);
    const int generation = ++mAdContainerGeneration;
    mAdContainerTimer = queue.addTimer(queue.now() + kAdContainerSeconds, 0.0, [this, target, done, generation] {
        if (generation != mAdContainerGeneration) return;
        MainQueue::shared().invalidate(mAdContainerTimer);
        mAdContainerTimer = 0;
        mAdContainer.frame = target;
        if (done) done();
    });
}

void TovikGameViewController::showAdContainer() {
    const Rect view = viewFrame_internal();
    animateAdContainer_internal(view, [this] {
        mAdContainer.hidden = false;
        mAdContainer.closeButtonHidden = false;
    });
}

void TovikGameViewController::hideAdContainer() {
    mAdContainer.closeButtonHidden = true;
    const Rect view = viewFrame_internal();
    const Rect below(0.0f, view.Size.Y, mAdContainer.frame.Size.X, mAdContainer.frame.Size.Y);
    animateAdContainer_internal(below, [this] { mAdContainer.hidden = true; });
}

void TovikGameViewController::logAnalyticsBuyFullVersion() {
    Logger::printf(kTag, Logger::SEV_INFO, "[TovikGameViewController] logAnalyticsBuyFullVersion\n");
    const PList context = PList::dict({{"device_id", PList::string("NULL")},
                                       {"player_id", PList::string("NULL")},
                                       {"context", PList::string("valmoran_demo")},
                                       {"action", PList::string("buy_valmoran_full_version")}});
    if (QXDAnalytics* analytics = QXDAnalytics::sharedAnalyticsManager()) {
        analytics->logAnalyticsEvent(std::string("game_action"), &context);
    }
}

Vector2 TovikGameViewController::anchorPoint() {
    const Vector2 banner = mAdContainer.frame.Size;
    Logger::printf(kTag, Logger::SEV_DEBUG, "Width: %f  - Height: %f\n", double(banner.X), double(banner.Y));
    const float screenWidth = ScreenCoord::sScreenSize.X;
    const bool tablet = PlatformManager::getInstancePtr()->deviceClass == PlatformManager::PF_DEVICE_TABLET;
    if (tablet && banner.X <= 320.0f) return Vector2(screenWidth - 160.0f, mAdContainer.frame.Size.Y);
    return Vector2(screenWidth / 2.0f, mAdContainer.frame.Size.Y);
}

void TovikGameViewController::interstitialWillTakeOverFullScreen(AdInterstitial*) {
    mShowingFullScreenAd = true;
}

void TovikGameViewController::interstitialWillDismissFullScreen(AdInterstitial*) {
    mShowingFullScreenAd = false;
    const GameScreen* top = ScreenManager::peekTop();
    const bool inPlay = top != nullptr && (top->mName == ST_Game || top->mName == ST_MenuOverlay);
    SoundManager::getInstancePtr()->setAllPaused(inPlay);
    startAnimationIfOnTop();
}

void TovikGameViewController::interstitialDidCache(AdInterstitial* ad) {
    if (ad != nullptr && mInterstitials.size() > 2 && ad == mInterstitials[2].get()) mHasBurstlyResultInterstital = true;
}

}  // namespace Tovik
