#pragma once

#include "Platform/HttpClient.h"
#include "Platform/PList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Tovik {

class QXDBackendResponse;
class QXDDevice;

// Builds and signs the calls to the maker's backend: a dictionary of named
// parameters completed with the app key, the device's obscured identifiers
// and a timestamp, signed with HMAC-SHA1 of the app secret. The analytics
// calls (the second group below) carry the tracking fields, are signed over
// the parameters alone and travel with the analytics credential.
//
// Parameters are a PList dictionary: texts, numbers and, for the general
// calls, blocks of bytes (posted as a file part and left out of the
// signature). The secret and the credential are never logged.
class QXDBackendConnection : public std::enable_shared_from_this<QXDBackendConnection> {
public:
    typedef std::function<double()> Clock;

    // The connection made last, while its owner keeps it.
    static std::shared_ptr<QXDBackendConnection> sharedBackendConnection();
    // Asks for the shared connection once and keeps the answer.
    static std::shared_ptr<QXDBackendConnection> sharedQXDBackendConnection();

    // Makes a connection and makes it the shared one. device: the identifiers'
    // source (null: the current device).
    static std::shared_ptr<QXDBackendConnection> initWithURL(const std::string& url, const std::string& key,
                                                             const std::string& secret, QXDDevice* device = nullptr);

    // Gives the shared place back to a connection (a later one took it).
    static void makeShared(const std::shared_ptr<QXDBackendConnection>& connection);

    // Seconds since 1970, for timestamps and the "UTCTime" field; tests move it.
    static void setClock(Clock clock);
    static double now();
    // The reachability status (0, 1, 2) for "onlineflag"; the shared
    // reachability's when none is set.
    static void setNetworkStatusSource(std::function<int()> source);

    // General calls.
    std::shared_ptr<QXDBackendResponse> callRemoteMethod(const std::string& method, const PList::Dict& parameters);
    std::string signatureFromArguments(const PList::Dict& parameters, const std::string& httpMethod) const;
    void processStandardResponseFields(const PList& reply);
    void setAdvertisingID(const std::string& identifier);
    std::string unixTimestamp() const;

    std::shared_ptr<QXDBackendResponse> loginUsername(const std::string& username, const std::string& password);
    std::shared_ptr<QXDBackendResponse> logout();
    std::shared_ptr<QXDBackendResponse> createUsername(const std::string& username, const std::string& password,
                                                       const std::string& email, const std::string& avatar);
    std::shared_ptr<QXDBackendResponse> getCommentsForApp(const std::string& app, const std::string& entityId, int type);
    std::shared_ptr<QXDBackendResponse> addComment(const std::string& comment, const std::string& entityId,
                                                   const std::string& app, int type);

    // Analytics calls. context: the "data" text, when given (empty counts).
    std::shared_ptr<QXDBackendResponse> callAnalyticsRemoteMethod(const std::string& event,
                                                                  const std::optional<std::string>& context,
                                                                  const PList::Dict* fields = nullptr);
    std::shared_ptr<QXDBackendResponse> callInitialAnalyticsRemoteMethod(const std::string& method,
                                                                         const PList::Dict& parameters);
    // Posts a stored parameter dictionary unchanged, through the shared connection.
    static std::shared_ptr<QXDBackendResponse> callAnalyticsRemoteMethodWithPOSTData(const PList::Dict& parameters);
    PList::Dict coreTrackingInfo() const;
    std::string analyticsSignatureFromArguments(const PList::Dict& parameters, const std::string& httpMethod) const;
    HttpHeaders getVitrelleCredentials() const;

    std::shared_ptr<QXDBackendResponse> analyticsStart();
    std::shared_ptr<QXDBackendResponse> analyticsEnd();
    std::shared_ptr<QXDBackendResponse> analyticsLogEventID(int eventId, const std::string& message);

    // The text a parameter value is signed and posted as.
    static std::string textForm(const PList& value);

    const std::string& URL() const { return mApiURL; }
    void setURL(const std::string& url) { mApiURL = url; }
    const std::string& appKey() const { return mAppKey; }
    const std::string& appSecret() const { return mAppSecret; }
    const std::string& sessionID() const { return mSessionID; }
    const std::optional<std::string>& macInfo() const { return mMacInfo; }
    const std::optional<std::string>& vendorID() const { return mVendorID; }
    const std::optional<std::string>& advertisingID() const { return mAdvertisingID; }
    const std::string& clientIdentifier() const { return mClientIdentifier; }
    void setClientIdentifier(const std::string& identifier) { mClientIdentifier = identifier; }
    const std::string& authenticatedUsername() const { return mAuthenticatedUsername; }
    const std::string& authenticatedID() const { return mAuthenticatedID; }
    const std::string& authenticatedEmailAddress() const { return mAuthenticatedEmailAddress; }
    bool authenticated() const { return !mAuthenticatedUsername.empty(); }
    // Empty when there is no avatar.
    const std::string& authenticatedAvatarURL() const { return mAuthenticatedAvatar; }

    ~QXDBackendConnection();

private:
    QXDBackendConnection() = default;

    std::string joinedPairs_internal(const PList::Dict& parameters) const;
    std::shared_ptr<QXDBackendResponse> analyticsRequest_internal(const PList::Dict& parameters);

    std::string mApiURL;
    std::string mAppKey;
    std::string mAppSecret;
    std::string mCredentialKeyId;
    std::string mCredentialSecret;
    std::string mAuthenticatedUsername;
    std::string mAuthenticatedEmailAddress;
    std::string mAuthenticatedAvatar;
    std::string mAuthenticatedID;
    std::string mClientIdentifier;
    std::string mSessionID;
    std::optional<std::string> mMacInfo;
    std::optional<std::string> mVendorID;
    std::optional<std::string> mAdvertisingID;
};

}  // namespace Tovik
