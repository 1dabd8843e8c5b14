/*
 * Keeps one process-wide settings value behind a mutex. Readers get a copy, so a later setShared
 * does not change what they already hold.
 */
#include "Analytics/Network/QXDNetworkSettings.h"

#include <mutex>

namespace Tovik {

namespace {

std::mutex gMutex;

// Call with gMutex held.
QXDNetworkSettings& sharedSettings() {
    static QXDNetworkSettings settings;
    return settings;
}

}  // namespace

QXDNetworkSettings QXDNetworkSettings::shared() {
    std::lock_guard<std::mutex> lock(gMutex);
    return sharedSettings();
}

void QXDNetworkSettings::setShared(const QXDNetworkSettings& settings) {
    std::lock_guard<std::mutex> lock(gMutex);
    sharedSettings() = settings;
}

}  // namespace Tovik
