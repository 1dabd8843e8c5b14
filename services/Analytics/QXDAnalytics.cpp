#include "Analytics/QXDAnalytics.h"

#include "Utilities/Logger.h"

using Quendal::Logger;

namespace Tovik {

std::unique_ptr<QXDAnalytics> QXDAnalytics::sShared;

QXDAnalytics& QXDAnalytics::initWithAppKey(const std::string& appKey, const std::string& secret) {
    sShared.reset(new QXDAnalytics(appKey, secret));
    Logger::printf("Analytics", Logger::SEV_DEBUG, "[QXDAnalytics] started (key %s)\n",
                   appKey.empty() ? "missing" : "set");
    return *sShared;
}

QXDAnalytics* QXDAnalytics::sharedAnalyticsManager() {
    return sShared.get();
}

void QXDAnalytics::resetShared() {
    sShared.reset();
}

void QXDAnalytics::setDIIDA(const std::string& advertisingId) {
    mAdvertisingId = advertisingId;
}

void QXDAnalytics::logAnalyticsEvent(const std::string& event, const Context& context) {
    ++mLoggedEvents;
    std::string text;
    for (const auto& entry : context) text += " " + entry.first + "=" + entry.second;
    Logger::printf("Analytics", Logger::SEV_DEBUG, "[QXDAnalytics] event %s%s\n", event.c_str(), text.c_str());
}

void QXDAnalytics::flushAnalyticsQueue() {
    Logger::printf("Analytics", Logger::SEV_DEBUG, "[QXDAnalytics] flush (%d events, nothing sent)\n",
                   mLoggedEvents);
}

}  // namespace Tovik
