/*
 * Plays the ad network's part for a test. The factory gives its caller an interstitial that loads
 * as soon as it is asked to, and keeps a plain pointer so that the test can read its calls and
 * close it. Control runs from cacheAd() through showAd() to dismiss(), each telling the delegate
 * from inside the call. Banners are LocalAdBannerView objects, which are only counted.
 */
#pragma once

#include "Classes/AdClientFactory.h"
#include "Classes/AdInterstitial.h"
#include "Classes/AdMediationDelegate.h"
#include "Classes/LocalAdBannerView.h"

#include <memory>
#include <string>
#include <vector>

namespace ShellTest {

// An ad client that has advertisements: caching loads one at once and tells
// the delegate, showing a loaded one takes the screen over, and dismiss()
// gives it back, as the player closing it would. Every call is recorded.
class ScriptedInterstitial : public Tovik::AdInterstitial {
public:
    ScriptedInterstitial(const std::string& zone, Tovik::AdMediationDelegate* delegate) : mZone(zone), mDelegate(delegate) {}
    void cacheAd() override {
        calls.push_back("cacheAd " + mZone);
        // Set before the delegate is told, so that a delegate calling showAd() from its callback
        // finds the ad loaded.
        mState = kStateLoaded;
        if (mDelegate) mDelegate->interstitialDidCache(this);
    }
    void showAd() override {
        calls.push_back("showAd " + mZone);
        if (mState == kStateLoaded && mDelegate) mDelegate->interstitialWillTakeOverFullScreen(this);
    }
    void dismiss() {
        // Back to 0 first: showing the ad again needs another cacheAd().
        mState = 0;
        if (mDelegate) mDelegate->interstitialWillDismissFullScreen(this);
    }
    int state() const override { return mState; }
    const std::string& zoneId() const override { return mZone; }
    void setZoneId(const std::string& zone) override { mZone = zone; }
    void setTargetingParameters(const std::string& parameters) override { mTargeting = parameters; }
    const std::string& targetingParameters() const override { return mTargeting; }

    std::vector<std::string> calls;

private:
    std::string mZone;
    std::string mTargeting;
    // Not owned; with null the state still changes, untold.
    Tovik::AdMediationDelegate* mDelegate;
    int mState = 0;
};

class ScriptedAdFactory : public Tovik::AdClientFactory {
public:
    std::unique_ptr<Tovik::AdInterstitial> makeInterstitial(const std::string&, const std::string& zone,
                                                            Tovik::AdMediationDelegate* delegate, bool) override {
        auto ad = std::make_unique<ScriptedInterstitial>(zone, delegate);
        // Taken before the return hands ownership to the caller; the pointer dangles once the
        // caller destroys the ad.
        interstitials.push_back(ad.get());
        return ad;
    }
    std::unique_ptr<Tovik::AdBannerView> makeBanner(const std::string& publisherId, const std::string& zone,
                                                    Tovik::AdMediationDelegate* delegate) override {
        auto banner = std::make_unique<Tovik::LocalAdBannerView>(publisherId, zone, delegate);
        ++bannersMade;
        return banner;
    }
    std::vector<ScriptedInterstitial*> interstitials;
    int bannersMade = 0;
};

}  // namespace ShellTest
