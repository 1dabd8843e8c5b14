/*
 * Keeps one process-wide flag and announces its flips.
 */
#include "GuidedAccess.h"

#include "Platform/NotificationCenter.h"

namespace Tovik {

GuidedAccess& GuidedAccess::shared() {
    static GuidedAccess guidedAccess;
    return guidedAccess;
}

void GuidedAccess::setEnabled(bool enabled) {
    if (enabled == mEnabled) return;
    // Stored before the post, so observers that read isEnabled() see the new state.
    mEnabled = enabled;
    NotificationCenter::defaultCenter().post(kStatusDidChangeNotification, this);
}

}  // namespace Tovik
