// The age gate's consequences and guided access. Outward-facing features
// (advertisement targeting, sharing, the rate-me prompt, push) follow the
// stored age; guided access takes sharing away while it is on and hands the
// decision back to the age when it goes off.

#include "TovikGameViewController.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "AdInterstitial.h"
#include "Platform/NotificationCenter.h"
#include "System/GuidedAccess.h"
#include "System/PushRegistry.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "World/GameConstants.h"

#include <cstdio>

namespace Tovik {

using Quendal::Logger;
using Quendal::Property;

void TovikGameViewController::handleAgeChange(int oldAge, int newAge) {
    const int threshold = TK::LOWER_AGE_RANGE;
    PushRegistry& push = PushRegistry::shared();
    // -1 is the boot's first evaluation: it always sets the targeting up once.
    if (oldAge >= 0) {
        if ((oldAge > threshold) == (newAge > threshold)) return;
        if (oldAge >= 1) {
            if (oldAge > threshold) {
                mHasRegisteredForPush = false;
                push.unregisterForRemoteNotifications();
            } else if (!mHasRegisteredForPush) {
                push.registerForRemoteNotificationTypes(PushRegistry::kTypeSound | PushRegistry::kTypeAlert);
                mHasRegisteredForPush = true;
            }
        }
    }
    if (newAge <= threshold) {
        mHasRegisteredForPush = false;
        push.unregisterForRemoteNotifications();
        broadcast_internal(MID_FacebookLogout);
        GameSettings::setAllowFacebookPublishing(-1);
    }
    retarget_internal(true);
}

void TovikGameViewController::observeGuidedAccess() {
    mGuidedAccess = GuidedAccess::shared().isEnabled();
    if (mGuidedAccessObserver != 0) return;
    mGuidedAccessObserver = NotificationCenter::defaultCenter().addObserver(
        GuidedAccess::kStatusDidChangeNotification, nullptr,
        [this](const PostedNotification& notification) { guidedAccessToggled(notification); });
}

void TovikGameViewController::guidedAccessToggled(const PostedNotification&) {
    const bool enabled = GuidedAccess::shared().isEnabled();
    Logger::printf("Accessibility", Logger::SEV_DEBUG, "Guided access enabled: %s\n", enabled ? "YES" : "NO");
    const bool previous = mGuidedAccess;
    mGuidedAccess = enabled;
    if (enabled) {
        // Advertisements keep their flag; sharing, tweeting and the rate-me prompt go.
        for (int i = 1; i < GameSettings::mEnabledFeatureCount; ++i) GameSettings::enabledFeatures[i] = false;
    } else {
        broadcast_internal(MID_AgeChanged);
    }
    if (previous != enabled) {
        Quendal::PropertyList reply;
        reply.setValueForKey("enabled", Property(enabled ? 1 : 0));
        broadcast_internal(MID_NotifyGuidedAccess, reply);
    }
}

void TovikGameViewController::alertViewWillDismissWithButtonIndex(int buttonIndex) {
    if (buttonIndex == 1) {
        Logger::printf("Bridge", Logger::SEV_INFO, "DOWNLOADING ASSETS!\n");
        downloadVOSKAssets();
        broadcast_internal(MID_DownloadAlertAccepted);
    } else {
        Logger::printf("Bridge", Logger::SEV_INFO, "DOWNLOAD CANCELLED!\n");
    }
}

}  // namespace Tovik
