/*
 * Keeps one process-wide PromoterSettings, created with empty strings on first use; setShared()
 * assigns into that same object, so references obtained earlier from shared() show the new values.
 */
#include "Promoter/PromoterSettings.h"

#include <mutex>

namespace Tovik {

namespace {
std::mutex gMutex;
PromoterSettings& storage_internal() {
    static PromoterSettings settings;
    return settings;
}
}  // namespace

const PromoterSettings& PromoterSettings::shared() {
    std::lock_guard<std::mutex> lock(gMutex);
    return storage_internal();
}

void PromoterSettings::setShared(const PromoterSettings& settings) {
    std::lock_guard<std::mutex> lock(gMutex);
    storage_internal() = settings;
}

}  // namespace Tovik
