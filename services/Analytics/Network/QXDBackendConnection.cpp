/*
 * Builds signed requests to a backend and hands each one back as a QXDBackendResponse. Ordinary
 * calls go through callRemoteMethod, which adds the identity and time fields and signs them
 * together with the URL. Analytics calls start from coreTrackingInfo, sign the parameters alone
 * and leave through analyticsRequest_internal, which attaches the credentials. In both paths the
 * signature is computed last, over the finished set of fields. The process shares a weak pointer
 * to one connection, guarded by a mutex, as well as a replaceable clock and network status source.
 */
#include "Analytics/Network/QXDBackendConnection.h"

#include "Analytics/Network/DataChangeHelper.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Analytics/Network/QXDDevice.h"
#include "Analytics/Network/QXDJSON.h"
#include "Analytics/Network/QXDReachability.h"
#include "Analytics/Network/QXDURLEncoding.h"
#include "Analytics/Network/UTCTimeString.h"
#include "Analytics/QXDAnalyticsSettings.h"
#include "Platform/Crypto.h"
#include "Platform/ServiceEnvironment.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace Tovik {

namespace {

// Guards sharedConnection(). As a static inside a function it is made on first use, so code that
// runs during static initialisation can reach it too.
std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

// Weak, so that being the shared connection keeps nothing alive: once its owners let go, lock()
// gives null.
std::weak_ptr<QXDBackendConnection>& sharedConnection() {
    static std::weak_ptr<QXDBackendConnection> connection;
    return connection;
}

// Empty until setClock fills it; now() then reads the system clock. It is read and replaced
// without a lock, so set it before other threads build requests.
QXDBackendConnection::Clock& clockSource() {
    static QXDBackendConnection::Clock clock;
    return clock;
}

// Empty until setNetworkStatusSource fills it; coreTrackingInfo then asks QXDReachability instead.
std::function<int()>& networkStatusSource() {
    static std::function<int()> source;
    return source;
}

}  // namespace

// The answer is a strong pointer, so the connection lives at least as long as the caller holds it.
// Null when none was made or the last one is gone, so callers must check.
std::shared_ptr<QXDBackendConnection> QXDBackendConnection::sharedBackendConnection() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    return sharedConnection().lock();
}

std::shared_ptr<QXDBackendConnection> QXDBackendConnection::sharedQXDBackendConnection() {
    // A kept strong answer would outlive the connection's owner; the weak
    // shared pointer already answers the connection made last.
    return sharedBackendConnection();
}

// Makes a connection and puts it in place of the shared one. The caller must keep the returned
// pointer, since the shared one is weak. With no device given, the current device supplies the
// identifiers. They are read once here, so a later change on the device does not reach this
// connection.
std::shared_ptr<QXDBackendConnection> QXDBackendConnection::initWithURL(const std::string& url, const std::string& key,
                                                                        const std::string& secret, QXDDevice* device) {
    std::shared_ptr<QXDBackendConnection> connection(new QXDBackendConnection());
    connection->mApiURL = url;
    connection->mAppKey = key;
    connection->mAppSecret = secret;
    QXDAnalyticsSettings settings = QXDAnalyticsSettings::shared();
    connection->mCredentialKeyId = settings.credentialKeyId;
    connection->mCredentialSecret = settings.credentialSecret;
    QXDDevice& source = device ? *device : QXDDevice::currentDevice();
    connection->mMacInfo = source.macInfo();
    // Obscured once and kept in that form. It stays empty when there is no identifier or QXDChange
    // fails, and requests then leave out ios_vendor_id.
    connection->mVendorID = DataChangeHelper::QXDChange(source.vendorIdentifier());
    // One id for the connection's whole life: it ties app_start, app_stop and the tracking events
    // together as session_hash.
    connection->mSessionID = Crypto::uuid();
    // Published only after the fields above are filled, so a thread asking for the shared
    // connection cannot get a half-made one.
    std::lock_guard<std::mutex> lock(sharedMutex());
    sharedConnection() = connection;
    return connection;
}

QXDBackendConnection::~QXDBackendConnection() = default;

// Makes an existing connection the shared one without taking ownership; a null pointer leaves no
// shared connection.
void QXDBackendConnection::makeShared(const std::shared_ptr<QXDBackendConnection>& connection) {
    std::lock_guard<std::mutex> lock(sharedMutex());
    sharedConnection() = connection;
}

// An empty clock brings the system clock back.
void QXDBackendConnection::setClock(Clock clock) { clockSource() = std::move(clock); }

// Seconds since the epoch, with their fraction.
double QXDBackendConnection::now() {
    if (clockSource()) return clockSource()();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void QXDBackendConnection::setNetworkStatusSource(std::function<int()> source) {
    networkStatusSource() = std::move(source);
}

// Rounds to the nearest second rather than cutting: 1700000000.6 gives "1700000001".
std::string QXDBackendConnection::unixTimestamp() const {
    char text[32];
    snprintf(text, sizeof(text), "%.0f", now());
    return text;
}

// The text of a value as it enters the signature. Changing the form of a type here changes the
// signature of every request that carries such a value.
std::string QXDBackendConnection::textForm(const PList& value) {
    switch (value.type()) {
        case PList::Type::String: return value.stringValue();
        case PList::Type::Integer: return std::to_string(value.integerValue());
        case PList::Type::Bool: return value.boolValue() ? "1" : "0";
        case PList::Type::Real: {
            char text[40];
            double real = value.realValue();
            // Whole numbers below 1e15 are written without point or exponent, so 3.0 gives "3".
            // The rest get up to 15 significant digits: 2.5 gives "2.5" and 1e15 gives "1e+15".
            if (real == std::floor(real) && std::fabs(real) < 1e15)
                snprintf(text, sizeof(text), "%.0f", real);
            else
                snprintf(text, sizeof(text), "%.15g", real);
            return text;
        }
        case PList::Type::Data: return value.dataValue();
        case PList::Type::Array: return QXDJSON::JSONStringFromArray(&value);
        case PList::Type::Dict: return QXDJSON::JSONStringFromDictionary(&value);
        case PList::Type::Date: {
            // Borrows the JSON writer's form of a date by way of a one-element array. The cut
            // takes three characters off each end, so it relies on that writer's exact spacing.
            PList wrapped = PList::array({value});
            std::string text = QXDJSON::JSONStringFromArray(&wrapped);
            // "[ "date" ]" without the brackets and quotes.
            return text.size() > 6 ? text.substr(3, text.size() - 6) : std::string();
        }
    }
    return std::string();
}

// Joins the fields as key=value with "&" between, in the Dict's own iteration order; the signature
// depends on that order. Keys go in as they are and only values are encoded. For example, a = "x
// y" and b = true give "a=", the encoded form of "x+y", then "&b=1".
std::string QXDBackendConnection::joinedPairs_internal(const PList::Dict& parameters) const {
    std::string joined;
    for (const auto& [key, value] : parameters) {
        // Binary values take no part in the signature.
        if (value.is(PList::Type::Data)) continue;
        std::string text = textForm(value);
        // Must come before the encoding, so that the encoder meets a plus sign where the value had
        // a space.
        for (char& c : text)
            if (c == ' ') c = '+';
        if (!joined.empty()) joined += "&";
        joined += key + "=" + QXDURLEncoding::encodedURLParameterString(text);
    }
    return joined;
}

// Signs in the manner of OAuth 1.0: HMAC-SHA1 over the HTTP method, the URL and the joined pairs,
// under the secret followed by "&". Values are encoded twice, once in joinedPairs_internal and
// again with the whole joined text. The result is encoded already and goes into api_sig as it is.
std::string QXDBackendConnection::signatureFromArguments(const PList::Dict& parameters,
                                                         const std::string& httpMethod) const {
    std::string base = httpMethod + "&" + QXDURLEncoding::encodedURLString(mApiURL) + "&" +
                       QXDURLEncoding::encodedURLString(joinedPairs_internal(parameters));
    std::string digest = Crypto::hmacSha1(mAppSecret + "&", base);
    return QXDURLEncoding::encodedURLParameterString(Crypto::base64Encode(digest));
}

// Unlike signatureFromArguments, covers the joined pairs only. Neither the URL nor the HTTP method
// changes the result, and the argument for the latter is ignored.
std::string QXDBackendConnection::analyticsSignatureFromArguments(const PList::Dict& parameters,
                                                                  const std::string& /*httpMethod*/) const {
    std::string base = QXDURLEncoding::encodedURLString(joinedPairs_internal(parameters));
    std::string digest = Crypto::hmacSha1(mAppSecret + "&", base);
    return QXDURLEncoding::encodedURLParameterString(Crypto::base64Encode(digest));
}

// Works on a copy of the caller's fields. The names set here win over the same names from the
// caller, except that an optional one is written only when the connection has a value for it. The
// connection must be owned by a shared_ptr, as initWithURL makes it, or shared_from_this throws.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::callRemoteMethod(const std::string& method,
                                                                           const PList::Dict& parameters) {
    PList::Dict params = parameters;
    params["method"] = PList::string(method);
    params["format"] = PList::string("plist");
    params["api_key"] = PList::string(mAppKey);
    // Without an installation id the field is left out rather than sent empty.
    if (mMacInfo) params["m_token"] = PList::string(*mMacInfo);
    params["timestamp"] = PList::string(unixTimestamp());
    if (mVendorID) params["ios_vendor_id"] = PList::string(*mVendorID);
    if (mAdvertisingID) params["ios_advertising_id"] = PList::string(*mAdvertisingID);
    if (!mClientIdentifier.empty()) params["client_id"] = PList::string(mClientIdentifier);
    // Keep this last: a field set after it would travel without being covered by the signature.
    params["api_sig"] = PList::string(signatureFromArguments(params, "POST"));
    return std::make_shared<QXDBackendResponse>(shared_from_this(), params);
}

// Picks up the signed-in player's details from a reply. A field that is missing, empty or not a
// string leaves the old value standing, so a reply can replace a detail but not clear it.
void QXDBackendConnection::processStandardResponseFields(const PList& reply) {
    if (!reply.is(PList::Type::Dict)) return;
    auto take = [&](const char* key, std::string& field) {
        const PList* value = reply.find(key);
        if (value && value->is(PList::Type::String) && !value->stringValue().empty()) field = value->stringValue();
    };
    take("authenticated", mAuthenticatedUsername);
    take("authenticated_id", mAuthenticatedID);
    take("authenticated_email", mAuthenticatedEmailAddress);
    take("authenticated_avatar", mAuthenticatedAvatar);
}

// Kept in obscured form for the requests that follow. When QXDChange fails, the earlier identifier
// is dropped too and ios_advertising_id is left out.
void QXDBackendConnection::setAdvertisingID(const std::string& identifier) {
    mAdvertisingID = DataChangeHelper::QXDChange(identifier);
}

// Only builds the request. The signed-in name and id are set later, when a reply passes through
// processStandardResponseFields.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::loginUsername(const std::string& username,
                                                                        const std::string& password) {
    return callRemoteMethod("brastel.auth.login",
                            {{"username", PList::string(username)}, {"password", PList::string(password)}});
}

// Forgets the name and id at once, before the request is built and whatever the reply may say.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::logout() {
    mAuthenticatedUsername.clear();
    mAuthenticatedID.clear();
    return callRemoteMethod("brastel.auth.logout", {});
}

std::shared_ptr<QXDBackendResponse> QXDBackendConnection::createUsername(const std::string& username,
                                                                         const std::string& password,
                                                                         const std::string& email,
                                                                         const std::string& avatar) {
    return callRemoteMethod("brastel.auth.create", {{"username", PList::string(username)},
                                                    {"password", PList::string(password)},
                                                    {"email", PList::string(email)},
                                                    {"avatar", PList::string(avatar)}});
}

// Asks for one fixed page: number 0, with 20 comments to the page.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::getCommentsForApp(const std::string& app,
                                                                            const std::string& entityId, int type) {
    return callRemoteMethod("brastel_comments_get", {{"app", PList::string(app)},
                                                     {"type", PList::integer(type)},
                                                     {"entity_id", PList::string(entityId)},
                                                     {"page", PList::integer(0)},
                                                     {"per_page", PList::integer(20)}});
}

// The order of entityId and app is the reverse of getCommentsForApp's. Both are strings, so the
// compiler will not notice a swap.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::addComment(const std::string& comment,
                                                                     const std::string& entityId,
                                                                     const std::string& app, int type) {
    return callRemoteMethod("brastel_comments_add", {{"comment", PList::string(comment)},
                                                     {"app", PList::string(app)},
                                                     {"entity_id", PList::string(entityId)},
                                                     {"type", PList::integer(type)}});
}

// The fields shared by the tracking requests, built afresh on each call so that the times and the
// online flag belong to that moment. Identifiers the connection does not have are left out.
PList::Dict QXDBackendConnection::coreTrackingInfo() const {
    PList::Dict info;
    info["session_hash"] = PList::string(mSessionID);
    info["timestamp"] = PList::string(unixTimestamp());
    info["UTCTime"] = PList::string(UTCTimeString());
    // A source that has been set takes precedence, and reachability is then not asked at all.
    int status = networkStatusSource() ? networkStatusSource()()
                                       : QXDReachability::sharedReachability().internetConnectionStatus();
    info["onlineflag"] = PList::string(std::to_string(status));
    info["bundle_id"] = PList::string(ServiceEnvironment::shared().bundleIdentifier);
    info["api_key"] = PList::string(mAppKey);
    if (mMacInfo) info["m_token"] = PList::string(*mMacInfo);
    if (mAdvertisingID) info["ios_advertising_id"] = PList::string(*mAdvertisingID);
    if (mVendorID) info["ios_vendor_id"] = PList::string(*mVendorID);
    return info;
}

HttpHeaders QXDBackendConnection::getVitrelleCredentials() const {
    return {{"Authorization", "FD " + mCredentialKeyId + ":" + mCredentialSecret}};
}

// Sends the parameters as given, adding neither fields nor a signature, so callers must finish and
// sign them first. The credentials go along twice: in the Authorization header and as the
// response's user name and password.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::analyticsRequest_internal(const PList::Dict& parameters) {
    auto response = std::make_shared<QXDBackendResponse>(shared_from_this(), parameters, getVitrelleCredentials());
    response->setAuthUsername(mCredentialKeyId);
    response->setAuthPassword(mCredentialSecret);
    return response;
}

// Later steps override earlier ones: tracking info, then the event's own defaults, then fields,
// then context. With app_foreground and a field is_new_user = 1, the request carries 1 and still
// has the tag clicked_link. Both fields and context may be absent.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::callAnalyticsRemoteMethod(
    const std::string& event, const std::optional<std::string>& context, const PList::Dict* fields) {
    PList::Dict params = coreTrackingInfo();
    params["method"] = PList::string(event);
    if (event == "game_action") {
        params["tag"] = PList::string("game_action");
    } else if (event == "app_foreground") {
        params["tag"] = PList::string("clicked_link");
        params["is_new_user"] = PList::integer(0);
    }
    if (fields)
        for (const auto& [key, value] : *fields) params[key] = value;
    // Replaces any "data" that came with fields; without a context, that one stays.
    if (context) params["data"] = PList::string(*context);
    params["api_sig"] = PList::string(analyticsSignatureFromArguments(params, "POST"));
    return analyticsRequest_internal(params);
}

// Here the precedence is the other way round from callAnalyticsRemoteMethod: the tracking info
// overwrites the caller's parameters. A caller's m_token, for example, survives only when the
// connection has none. The client identifier is added here as well, before signing.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::callInitialAnalyticsRemoteMethod(
    const std::string& method, const PList::Dict& parameters) {
    PList::Dict params = parameters;
    for (const auto& [key, value] : coreTrackingInfo()) params[key] = value;
    params["method"] = PList::string(method);
    if (!mClientIdentifier.empty()) params["client_id"] = PList::string(mClientIdentifier);
    params["api_sig"] = PList::string(analyticsSignatureFromArguments(params, "POST"));
    return analyticsRequest_internal(params);
}

// Goes out under the shared connection's credentials and gives null when there is no such
// connection. The parameters must be complete, since no tracking info or signature is added on the
// way.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::callAnalyticsRemoteMethodWithPOSTData(
    const PList::Dict& parameters) {
    std::shared_ptr<QXDBackendConnection> shared = sharedBackendConnection();
    if (!shared) return nullptr;
    return shared->analyticsRequest_internal(parameters);
}

// Although it reports analytics, it goes through callRemoteMethod, so its signature covers the URL
// and it carries no Authorization credentials from here.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::analyticsStart() {
    const ServiceEnvironment& environment = ServiceEnvironment::shared();
    return callRemoteMethod("app_start", {{"app_version", PList::string(environment.bundleVersion)},
                                          {"model", PList::string(environment.model)},
                                          {"os_version", PList::string(environment.systemVersion)},
                                          {"session_hash", PList::string(mSessionID)}});
}

// Carries the same session_hash as analyticsStart on this connection, which lets the two be
// paired.
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::analyticsEnd() {
    const ServiceEnvironment& environment = ServiceEnvironment::shared();
    return callRemoteMethod("app_stop", {{"app_version", PList::string(environment.bundleVersion)},
                                         {"model", PList::string(environment.model)},
                                         {"os_version", PList::string(environment.systemVersion)},
                                         {"session_hash", PList::string(mSessionID)}});
}

// Takes the callRemoteMethod path too, but without session_hash. The number stays an integer field
// and is signed as its decimal text, 12 as "12".
std::shared_ptr<QXDBackendResponse> QXDBackendConnection::analyticsLogEventID(int eventId,
                                                                              const std::string& message) {
    const ServiceEnvironment& environment = ServiceEnvironment::shared();
    return callRemoteMethod("save_event", {{"event_id", PList::integer(eventId)},
                                           {"value", PList::string(message)},
                                           {"app_version", PList::string(environment.bundleVersion)},
                                           {"model", PList::string(environment.model)},
                                           {"os_version", PList::string(environment.systemVersion)}});
}

}  // namespace Tovik
