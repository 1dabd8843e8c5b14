#pragma once

#include <cstddef>
#include <string>

namespace Tovik {

// The analytics client's endpoint and credentials. The shell fills the
// record from its settings file at start-up, before the client is made;
// the committed values are the ones the shipped settings carry. None of
// them is ever logged.
struct QXDAnalyticsSettings {
    // Every analytics call is posted here; the credential goes only to this
    // host (https, or plain http to a loopback address in tests).
    std::string endpoint = "https://bi.tovik-studio.example/velmo/bi/v1";
    std::string appKey = "3C9E0B72-5D4F-4E86-9B17-6A2D0F8C4E53";
    std::string appSecret = "7D51C0A4-3E6B-4F29-8A5C-0C9317B5D2E6";
    // The analytics calls' own credential: sent as "Authorization: FD id:secret"
    // and as the Basic answer to a challenge.
    std::string credentialKeyId = "B05E7A19-6D42-4C83-9E1F-2A7C40D8E615";
    std::string credentialSecret = "5D0E7B19F4A6C2830E9D1B74A5F0C36E82D9B1470FA3E6C5";
    // The device-token upload; sent only when it is https.
    std::string deviceTokenEndpoint = "https://apps.tovik-studio.example/misc/notifications/save_notification";
    // The most requests the backlog files may hold together; the oldest go first.
    size_t backlogLimit = 10000;

    static QXDAnalyticsSettings shared();
    static void setShared(const QXDAnalyticsSettings& settings);

    // Whether the credential may travel with a request to url: same host as
    // the endpoint, over https, or plain http when that host is a loopback address.
    bool credentialAllowedFor(const std::string& url) const;

    // The host of an http or https URL, lower-case, without port; empty when
    // the URL has no such form.
    static std::string hostOf(const std::string& url);
    static std::string schemeOf(const std::string& url);
};

}  // namespace Tovik
