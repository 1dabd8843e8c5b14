// The advertisement logic: the three interstitials and their zones, the
// offer wall and its layout, and the animated container a banner fills while
// it covers the screen. The desktop's ad client never has anything to show,
// so on a player's machine all of this runs and nothing appears; the tests
// drive it with a client of their own.

#include "TovikGameViewController.h"

#include "AdClientFactory.h"
#include "AdBannerView.h"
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

#include <algorithm>
#include <cstdio>

using namespace Quendal;

namespace Tovik {

namespace {

// Builds the ad surfaces, retargets them and moves them, with the view's size as the common
// measure. A change of age or language enters through retarget_internal, which updates the
// interstitials in place but marks the offer wall dirty, so that checkTileStatus replaces it
// through setUpOfferwall. The container slides between its place below the view and the full view
// on main-queue timers, and a generation number ties each callback to its animation.
// makeAdContainer_internal uses mAdFactory unchecked, so a factory must be set, or setUpOfferwall
// run, before it.
const char* const kTovikGameViewControllerAdsTag = "Ads";

}  // namespace

bool TovikGameViewController::getLevelInterstitialZoneId(std::string* zone) const {
    const auto found = mAdSettings.levelZones.find(GameSettings::currentStoryline);
    // An empty zone name counts as no zone, and on false the caller's string is left untouched.
    if (found == mAdSettings.levelZones.end() || found->second.empty()) return false;
    *zone = found->second;
    return true;
}

void TovikGameViewController::showAds(int) {
    // Feature 0 gates showing only; hideAds doesn't ask, so a wall already up can still be taken
    // down after the flag goes off. Guided access clears the features from index 1 and so leaves
    // this one alone.
    if (GameSettings::enabledFeatures[0] && mOfferwall) mOfferwall->showAds();
}

void TovikGameViewController::hideAds() {
    if (mOfferwall) mOfferwall->hideAds();
}

void TovikGameViewController::checkTileStatus() {
    if (!mAdViewsDirty) return;
    // The flag is cleared before the rebuild, so one change costs one new wall and later calls
    // return at once. The old wall leaves its superview before it is destroyed.
    mAdViewsDirty = false;
    if (mOfferwall) mOfferwall->removeFromSuperview();
    mOfferwall.reset();
    setUpOfferwall();
}

Rect TovikGameViewController::viewFrame_internal() const {
    // Without a view the layout falls back to 320 x 480, so callers get a usable, non-zero frame.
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
    // The language code is cut to 16 characters, so the text is at most 10 + 16 + 7 + 1 = 34
    // characters and fits the buffer. retarget_internal formats the same text to detect changes;
    // the two formats must stay alike.
    std::snprintf(targeting, sizeof(targeting), "language='%s',gate=%d",
                  TextManager::getISOCodeForCurrentLanguage().substr(0, 16).c_str(), GameSettings::aboveMinAge ? 1 : 0);
    // A factory set earlier is kept, which is how another ad client is put in; later walls reuse
    // it.
    if (!mAdFactory) mAdFactory = std::make_shared<AdClientFactory>();
    for (int i = 0; i < OfferWallLayout::kBannerCount; ++i) {
        // The layout fixes the number of banners, not the settings: a banner beyond the end of the
        // zone list gets an empty zone name instead of reading past it.
        const std::string zone =
            size_t(i) < mAdSettings.offerWallZones.size() ? mAdSettings.offerWallZones[size_t(i)] : std::string();
        const Rect& frame = layout.banners[size_t(i)];
        mOfferwall->addBanner(std::make_unique<OfferWallAd>(mAdSettings.publisherId, zone, frame.Size, frame.UpperLeft),
                              *mAdFactory, this, targeting);
    }
    mOfferwall->setContentSize(layout.contentSize);
    mOfferwall->addToView();
    ++mOfferwallsBuilt;
}

void TovikGameViewController::animateAdContainer_internal(const Rect& target, std::function<void()> done) {
    // A newer animation replaces one still running: its completion never comes.
    MainQueue& queue = MainQueue::shared();
    if (mAdContainerTimer != 0) queue.invalidate(mAdContainerTimer);
    if (mAdContainerStepTimer != 0) queue.invalidate(mAdContainerStepTimer);
    const int generation = ++mAdContainerGeneration;
    // Starting from the present frame lets a reversed slide continue from where it is, without a
    // jump.
    const Rect from = mAdContainer.frame;
    const double start = queue.now();
    mAdContainer.animating = true;
    // The frame eases in and out on the way, a step a frame; the end comes
    // on its own timer, exactly kAdContainerSeconds on.
    mAdContainerStepTimer = queue.addTimer(start + kAdContainerStepSeconds, kAdContainerStepSeconds,
                                           [this, from, target, start, generation] {
        if (generation != mAdContainerGeneration) return;
        // Clamped because a late step may run past the end, where the curve would turn back.
        const double t = std::min(1.0, (MainQueue::shared().now() - start) / kAdContainerSeconds);
        // Smoothstep: slow at both ends, so t = 0.25 gives 0.0625 x 2.5 = 0.156 and t = 0.5 gives
        // 0.5.
        const float eased = float(t * t * (3.0 - 2.0 * t));
        mAdContainer.frame = Rect(from.UpperLeft + (target.UpperLeft - from.UpperLeft) * eased,
                                  from.Size + (target.Size - from.Size) * eased);
    });
    mAdContainerTimer = queue.addTimer(start + kAdContainerSeconds, 0.0, [this, target, done, generation] {
        if (generation != mAdContainerGeneration) return;
        MainQueue::shared().invalidate(mAdContainerTimer);
        MainQueue::shared().invalidate(mAdContainerStepTimer);
        mAdContainerTimer = mAdContainerStepTimer = 0;
        mAdContainer.animating = false;
        // Sets the exact target, since the last step may have stopped short of it. The timers and
        // the animating flag are already reset when done runs, so done may start another
        // animation.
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
    // The target keeps the container's size and puts its top at the view's bottom edge: y = 480 in
    // a 320 x 480 view. The container is marked hidden only on arrival, so the slide out isn't cut
    // short.
    const Rect below(0.0f, view.Size.Y, mAdContainer.frame.Size.X, mAdContainer.frame.Size.Y);
    animateAdContainer_internal(below, [this] { mAdContainer.hidden = true; });
}

void TovikGameViewController::logAnalyticsBuyFullVersion() {
    Logger::printf(kTovikGameViewControllerAdsTag, Logger::SEV_INFO,
                   "[TovikGameViewController] logAnalyticsBuyFullVersion\n");
    const PList context = PList::dict({{"device_id", PList::string("NULL")},
                                       {"player_id", PList::string("NULL")},
                                       {"context", PList::string("valmoran_demo")},
                                       {"action", PList::string("buy_valmoran_full_version")}});
    if (QXDAnalytics* analytics = QXDAnalytics::sharedAnalyticsManager()) {
        analytics->logAnalyticsEvent(std::string("game_action"), &context);
    }
}

void TovikGameViewController::makeAdContainer_internal() {
    // Where the main interface file put it: the view's size, just below its
    // bottom edge, hidden; its banner a standard 320 x 50 strip in the tile
    // container, filled by the ad client when it has something.
    const Rect view = viewFrame_internal();
    mAdContainer = AdContainer();
    mAdContainer.frame = Rect(0.0f, view.Size.Y, view.Size.X, view.Size.Y);
    mInterstitialBanner = mAdFactory->makeBanner(mAdSettings.publisherId, std::string(), this);
    if (mInterstitialBanner) {
        // Centres the strip: a 320 x 480 view gives x = 0 and y = 215.
        mInterstitialBanner->setFrame(Rect((view.Size.X - 320.0f) / 2.0f, (view.Size.Y - 50.0f) / 2.0f, 320.0f, 50.0f));
        mInterstitialBanner->setHidden(true);
    }
}

// Holds the age gate alone, without the language, so it is not the text that retarget_internal
// stores and compares.
std::string TovikGameViewController::targetingText() { return GameSettings::aboveMinAge ? "gate=1" : "gate=0"; }

void TovikGameViewController::retarget_internal(bool ageEvaluated) {
    char targeting[64];
    std::snprintf(targeting, sizeof(targeting), "language='%s',gate=%d",
                  TextManager::getISOCodeForCurrentLanguage().substr(0, 16).c_str(), GameSettings::aboveMinAge ? 1 : 0);
    // Compared before the stored text is overwritten, or no change would ever be seen.
    const bool changed = mTargetingText != targeting;
    mTargetingText = targeting;
    for (const std::unique_ptr<AdInterstitial>& ad : mInterstitials) {
        if (ad) ad->setTargetingParameters(mTargetingText);
    }
    // The offer wall's banners carry the targeting too: it is built again
    // after every age evaluation, and whenever the language changes it.
    if (ageEvaluated || changed) mAdViewsDirty = true;
    checkTileStatus();
}

Vector2 TovikGameViewController::anchorPoint() {
    const Vector2 banner = mInterstitialBanner ? mInterstitialBanner->frame().Size : Vector2();
    Logger::printf(kTovikGameViewControllerAdsTag, Logger::SEV_DEBUG, "Width: %f  - Height: %f\n", double(banner.X),
                   double(banner.Y));
    const float screenWidth = ScreenCoord::sScreenSize.X;
    const bool tablet = PlatformManager::getInstancePtr()->deviceClass == PlatformManager::PF_DEVICE_TABLET;
    // A banner centred 160 in from the right, half of 320, ends flush with the screen's edge: x =
    // 864 on a tablet screen 1024 wide, where a wider banner gets 512. The y is the container's
    // height, not its position, so sliding doesn't affect it.
    if (tablet && banner.X <= 320.0f) return Vector2(screenWidth - 160.0f, mAdContainer.frame.Size.Y);
    return Vector2(screenWidth / 2.0f, mAdContainer.frame.Size.Y);
}

void TovikGameViewController::interstitialWillTakeOverFullScreen(AdInterstitial*) {
    mShowingFullScreenAd = true;
}

void TovikGameViewController::interstitialWillDismissFullScreen(AdInterstitial*) {
    mShowingFullScreenAd = false;
    const GameScreen* top = ScreenManager::peekTop();
    // An empty screen stack counts as not in play, so setAllPaused then gets false.
    const bool inPlay = top != nullptr && (top->mName == ST_Game || top->mName == ST_MenuOverlay);
    SoundManager::getInstancePtr()->setAllPaused(inPlay);
    startAnimationIfOnTop();
}

void TovikGameViewController::interstitialDidCache(AdInterstitial* ad) {
    // Only the third interstitial sets the flag, matched by identity. The null test matters
    // because an empty slot would otherwise equal a null ad.
    if (ad != nullptr && mInterstitials.size() > 2 && ad == mInterstitials[2].get()) mHasBurstlyResultInterstital = true;
}

}  // namespace Tovik
