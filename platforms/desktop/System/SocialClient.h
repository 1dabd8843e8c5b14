#pragma once

#include "SocialPicture.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tovik {

// What the social-network manager asks of the social network's client: one
// current session (its state, permissions, token and expiry), whether the
// device holds an account of the network, query and graph requests, and the
// web dialogs. Linux has no client library for the network, so this layer is
// shaped by what the manager calls and nothing more; LocalSocialClient is the
// desktop's backend and tests script FakeSocialClient.
//
// Order: nothing answers inside the call that asked. Session completions,
// request results and dialog ends arrive later on the main thread (the local
// backend on the next main-queue tick), so a caller may record a request
// after starting it.
class SocialClient {
public:
    enum SessionState : int {
        SS_Created = 0,
        SS_CreatedTokenLoaded = 1,  // a cached token is waiting to be opened
        SS_Opening = 2,
        SS_Open = 3,
        SS_OpenTokenExtended = 4,
        SS_ClosedLoginFailed = 5,
        SS_Closed = 6,
    };

    enum ErrorCategory : int {
        EC_Other = 0,
        EC_UserCancelled = 1,  // the player said no; the login is not retried
        EC_Permissions = 2,
        EC_AuthenticationReopenSession = 3,
        EC_Server = 4,
    };

    struct Error {
        ErrorCategory category = EC_Other;
        std::string description;
        // The client's own verdict that the player should see the message.
        bool shouldNotifyUser = false;
        std::string userMessage;
        // The service's parsed answer when it sent one ({"body": {"error": ...}}).
        nlohmann::json serviceAnswer;
    };

    typedef std::function<void(SessionState state, const Error* error)> SessionHandler;
    typedef std::function<void(const Error* error)> PermissionsHandler;

    // A request of the network's graph. The token travels as its own field:
    // a backend sends it as a request parameter, never inside the path, and
    // never writes it anywhere else.
    struct GraphRequest {
        std::string path;
        std::map<std::string, std::string> parameters;
        std::string method = "GET";
        SocialPicture image;  // "source" of a photo upload
        std::string accessToken;
    };

    // Where results and dialog ends go: the manager.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void requestLoaded(int requestId, const nlohmann::json& result) = 0;
        virtual void requestFailed(int requestId, const Error& error) = 0;
        virtual void dialogEnded() = 0;
    };

    virtual ~SocialClient() = default;

    virtual void setListener(Listener* listener) = 0;

    // Replaces the current session with a new one in SS_Created (or
    // SS_CreatedTokenLoaded when the backend caches a token) asking for
    // these permissions.
    virtual void resetSession(const std::vector<std::string>& permissions) = 0;
    virtual SessionState sessionState() const = 0;
    virtual std::vector<std::string> permissions() const = 0;
    virtual std::string accessToken() const = 0;
    virtual std::time_t expiryDate() const = 0;
    // Opens the current session; the handler hears every later state change.
    // True when the session is open at once.
    virtual bool openSession(const std::vector<std::string>& permissions, bool allowLoginUI, bool allowSystemAccount,
                             SessionHandler handler) = 0;
    // Opens the current session from a token kept by the caller.
    virtual void openSessionWithToken(const std::string& token, std::time_t expiryDate, SessionHandler handler) = 0;
    virtual void requestNewPublishPermissions(const std::vector<std::string>& permissions,
                                              PermissionsHandler handler) = 0;
    virtual void clearTokenInformation() = 0;
    virtual void closeSession() = 0;
    // The player has an account of the network in the device's settings.
    virtual bool hasDeviceAccount() const = 0;
    // The login's return link; true when it was one.
    virtual bool handleOpenURL(const std::string& url) = 0;

    // Each answers the request's id, unique for the client's life.
    virtual int startQuery(const std::string& query) = 0;
    virtual int startGraphRequest(const GraphRequest& request) = 0;

    // "feed", "oauth" or "apprequests"; the end comes to the listener.
    virtual void openDialog(const std::string& name, const std::map<std::string, std::string>& parameters) = 0;
};

}  // namespace Tovik
