/*
 * Plays a social network's part with no network behind it, keeping a session and logging posts
 * through SocialPostLog. A request settles its result inside the call, then answer_internal or
 * fail_internal queues it for the listener under the request's id. Opening a session queues the
 * state change itself and shows SS_Opening until that task runs. All queued work passes through
 * later_internal, which drops it once the client is destroyed.
 */
#include "LocalSocialClient.h"

#include "Platform/Crypto.h"
#include "Platform/MainQueue.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Tovik {

using Quendal::Logger;

namespace {

const char* const kLocalSocialClientTag = "Social";

}  // namespace

LocalSocialClient::LocalSocialClient(const std::string& account, const std::string& socialFolder,
                                     MainQueue* mainQueue)
    : mAccount(account), mPostLog(socialFolder), mMainQueue(mainQueue != nullptr ? *mainQueue : MainQueue::shared()) {}

LocalSocialClient::~LocalSocialClient() = default;

void LocalSocialClient::later_internal(std::function<void()> task) {
    std::weak_ptr<int> alive = mAlive;
    mMainQueue.post([alive, task = std::move(task)]() {
        // The tasks capture a bare this, and this test is what keeps them from using it after
        // destruction. It holds only while the client is destroyed on the thread that pumps the
        // queue.
        if (!alive.expired()) task();
    });
}

void LocalSocialClient::resetSession(const std::vector<std::string>& permissions) {
    mState = SS_Created;
    mPermissions = permissions;
    mToken.clear();
    mExpiry = 0;
}

bool LocalSocialClient::openSession(const std::vector<std::string>& permissions, bool allowLoginUI, bool,
                                    SessionHandler handler) {
    // Without a login interface nothing could ask the player.
    if (!allowLoginUI) return false;
    mState = SS_Opening;
    later_internal([this, permissions, handler]() {
        std::string bytes;
        if (!Crypto::randomBytes(16, bytes)) {
            mState = SS_ClosedLoginFailed;
            Error error;
            error.description = "no random bytes for a session token";
            // The error is a local, so the handler may use the pointer only during the call.
            if (handler) handler(mState, &error);
            return;
        }
        // Two hex digits a byte: 16 bytes make the 32-digit token.
        mToken = Crypto::hex(bytes, false);
        mExpiry = std::time(nullptr) + kTokenLifetimeSeconds;
        mPermissions = permissions;
        mState = SS_Open;
        if (handler) handler(mState, nullptr);
    });
    // Returned even though the login goes on; its outcome comes only through the handler.
    return false;
}

void LocalSocialClient::openSessionWithToken(const std::string& token, std::time_t expiryDate,
                                             SessionHandler handler) {
    mState = SS_Opening;
    later_internal([this, token, expiryDate, handler]() {
        // A token that expires this very second already counts as expired.
        if (token.empty() || expiryDate <= std::time(nullptr)) {
            mState = SS_ClosedLoginFailed;
            mToken.clear();
            mExpiry = 0;
        } else {
            mToken = token;
            mExpiry = expiryDate;
            // The token arrives without a list of permissions, so those of an earlier session are
            // not carried over.
            mPermissions.clear();
            mState = SS_Open;
        }
        // A refused token also comes with a null error; the state alone tells the handler.
        if (handler) handler(mState, nullptr);
    });
}

void LocalSocialClient::requestNewPublishPermissions(const std::vector<std::string>& permissions,
                                                     PermissionsHandler handler) {
    later_internal([this, permissions, handler]() {
        // Tested when the task runs, not at the call, so a session closed in between fails the
        // request.
        if (mState != SS_Open && mState != SS_OpenTokenExtended) {
            Error error;
            error.category = EC_Permissions;
            error.description = "no open session to ask permissions of";
            if (handler) handler(&error);
            return;
        }
        for (const std::string& permission : permissions) {
            // Keeps the list free of repeats: "a" held and "a", "b" asked gives "a", "b".
            if (std::find(mPermissions.begin(), mPermissions.end(), permission) == mPermissions.end()) {
                mPermissions.push_back(permission);
            }
        }
        if (handler) handler(nullptr);
    });
}

void LocalSocialClient::clearTokenInformation() {
    mToken.clear();
    mExpiry = 0;
}

void LocalSocialClient::closeSession() {
    // Token, expiry and permissions stay as they were; clearTokenInformation drops the first two.
    mState = SS_Closed;
}

void LocalSocialClient::answer_internal(int requestId, const nlohmann::json& result) {
    later_internal([this, requestId, result]() {
        // The listener is read at delivery, so one set or removed after the request is what
        // counts.
        if (mListener != nullptr) mListener->requestLoaded(requestId, result);
    });
}

void LocalSocialClient::fail_internal(int requestId, const std::string& description) {
    later_internal([this, requestId, description]() {
        Error error;
        error.category = EC_Server;
        error.description = description;
        if (mListener != nullptr) mListener->requestFailed(requestId, error);
    });
}

int LocalSocialClient::startQuery(const std::string&) {
    // The answer waits in the queue, so the caller has this id before the listener is given it.
    const int id = mNextRequestId++;
    // The desktop reads no game page: it has no albums and no photos.
    answer_internal(id, nlohmann::json::array());
    return id;
}

int LocalSocialClient::startGraphRequest(const GraphRequest& request) {
    const int id = mNextRequestId++;
    const std::string& path = request.path;
    const auto endsWith = [&path](const std::string& tail) {
        return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    };
    // The order of the tests matters: "me/likes" also begins with "me/", but the "/likes" test
    // comes first and fails it instead of recording an action.
    if (path == "me") {
        answer_internal(id, {{"name", mAccount}});
    } else if (endsWith("/likes")) {
        fail_internal(id, "there is no social page on the desktop to like");
    } else if (path.rfind("me/", 0) == 0) {
        const std::string kind = path == "me/photos" ? "photo" : path == "me/feed" ? "feed" : "action";
        std::map<std::string, std::string> values = request.parameters;
        // Set after the copy, so it replaces a request parameter that is also named "path".
        values["path"] = path;
        const bool recorded = mPostLog.record(kind, values, request.image.empty() ? nullptr : &request.image);
        if (recorded) {
            // The request's own id doubles as the id of the recorded post.
            answer_internal(id, {{"id", std::to_string(id)}});
        } else {
            fail_internal(id, "the post could not be recorded");
        }
    } else {
        Logger::printf(kLocalSocialClientTag, Logger::SEV_WARN, "no local answer for a graph request of type %s\n",
                       request.method.c_str());
        fail_internal(id, "unknown graph request");
    }
    return id;
}

void LocalSocialClient::openDialog(const std::string& name, const std::map<std::string, std::string>& parameters) {
    // Recorded inside the call; only the news that the dialog ended waits for the queue.
    mPostLog.record(name, parameters, nullptr);
    later_internal([this]() {
        if (mListener != nullptr) mListener->dialogEnded();
    });
}

}  // namespace Tovik
