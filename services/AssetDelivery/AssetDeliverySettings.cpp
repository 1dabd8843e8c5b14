/*
 * Keeps one settings value for the whole process and copies it in and out under a mutex, so a
 * caller's copy stays whole and unchanged when setShared runs later.
 */
#include "AssetDelivery/AssetDeliverySettings.h"

#include <mutex>

namespace Tovik {

namespace {

std::mutex gMutex;

AssetDeliverySettings& sharedSettings() {
    static AssetDeliverySettings settings;
    return settings;
}

}  // namespace

AssetDeliverySettings AssetDeliverySettings::shared() {
    std::lock_guard<std::mutex> lock(gMutex);
    return sharedSettings();
}

void AssetDeliverySettings::setShared(const AssetDeliverySettings& settings) {
    std::lock_guard<std::mutex> lock(gMutex);
    sharedSettings() = settings;
}

}  // namespace Tovik
