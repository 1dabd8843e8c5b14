/*
 * Keeps one process-wide settings value behind a mutex; setShared replaces it whole by assignment,
 * and until its first call each field is an empty string.
 */
#include "ReferralStore/ReferralStoreSettings.h"

#include <mutex>

namespace Tovik {

namespace {
std::mutex gMutex;
ReferralStoreSettings& storage_internal() {
    static ReferralStoreSettings settings;
    return settings;
}
}  // namespace

const ReferralStoreSettings& ReferralStoreSettings::shared() {
    std::lock_guard<std::mutex> lock(gMutex);
    return storage_internal();
}

void ReferralStoreSettings::setShared(const ReferralStoreSettings& settings) {
    std::lock_guard<std::mutex> lock(gMutex);
    storage_internal() = settings;
}

}  // namespace Tovik
