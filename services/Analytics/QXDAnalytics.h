#pragma once

#include <map>
#include <memory>
#include <string>

namespace Tovik {

// The analytics client as the shell starts it. For now it only logs what it
// is asked (never its key or secret) and sends nothing; the event queue,
// backlog and transport come with the client itself.
class QXDAnalytics {
public:
    typedef std::map<std::string, std::string> Context;

    // Makes the shared client; a second call replaces it.
    static QXDAnalytics& initWithAppKey(const std::string& appKey, const std::string& secret);
    // Null until initWithAppKey.
    static QXDAnalytics* sharedAnalyticsManager();
    // Forgets the shared client (tests, and the end of the process).
    static void resetShared();

    void setDIIDA(const std::string& advertisingId);
    void logAnalyticsEvent(const std::string& event, const Context& context);
    void flushAnalyticsQueue();

    const std::string& advertisingId() const { return mAdvertisingId; }
    int loggedEvents() const { return mLoggedEvents; }

private:
    QXDAnalytics(const std::string& appKey, const std::string& secret) : mAppKey(appKey), mSecret(secret) {}

    std::string mAppKey;
    std::string mSecret;
    std::string mAdvertisingId;
    int mLoggedEvents = 0;

    static std::unique_ptr<QXDAnalytics> sShared;
};

}  // namespace Tovik
