/*
 * Splits a social client into two halves that meet in its stored state. The shell's calls record
 * their arguments, keep the handler or listener and move the session state on; the test's calls
 * later set the outcome and invoke what was kept. Queries and graph requests draw their ids from
 * one counter, so a test looks up the id of a recorded request and hands it to load or fail.
 */
#pragma once

#include "System/SocialClient.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// A social client whose answers the test gives: every call is recorded, and
// the session opens, permissions arrive, results, failures and dialog ends
// come only when the test says so, as they would later from the network.
// Only the shell's tests include it (it needs the shell's headers).
class FakeSocialClient : public Tovik::SocialClient {
public:
    struct OpenCall {
        std::vector<std::string> permissions;
        bool allowLoginUI = false;
        bool allowSystemAccount = false;
    };

    // Scripted before the test acts.
    bool deviceAccount = false;
    // Copied into the session by openSessionNow, so a change made after that shows only at the
    // next opening.
    std::string nextToken = "0123456789abcdef0123456789abcdef";
    // Worked out once, when the fake is constructed: one hour ahead of that moment.
    std::time_t nextExpiry = std::time(nullptr) + 3600;

    // Recorded.
    std::vector<OpenCall> opened;
    std::vector<std::vector<std::string>> publishAsked;
    std::vector<std::pair<std::string, std::time_t>> openedWithToken;
    // Keyed by the id that startQuery returned; the map's order is therefore the order of asking.
    std::map<int, std::string> queries;
    std::map<int, GraphRequest> graphRequests;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> dialogs;
    int closes = 0;

    void setListener(Listener* listener) override { mListener = listener; }
    // Handlers kept from an earlier opening stay, so openSessionNow after a reset still calls the
    // last one given.
    void resetSession(const std::vector<std::string>& permissions) override {
        mState = SS_Created;
        mPermissions = permissions;
        mToken.clear();
        mExpiry = 0;
    }
    SessionState sessionState() const override { return mState; }
    std::vector<std::string> permissions() const override { return mPermissions; }
    std::string accessToken() const override { return mToken; }
    std::time_t expiryDate() const override { return mExpiry; }
    // The permissions asked for go into the record only; permissions() keeps its old answer until
    // openSessionNow says what was granted.
    bool openSession(const std::vector<std::string>& permissions, bool allowLoginUI, bool allowSystemAccount,
                     SessionHandler handler) override {
        opened.push_back({permissions, allowLoginUI, allowSystemAccount});
        mSessionHandler = handler;
        mState = SS_Opening;
        // The session is not open yet: it stays in SS_Opening until the test calls openSessionNow
        // or changeSession.
        return false;
    }
    // The token and expiry are recorded, not adopted. openSessionNow takes nextToken and
    // nextExpiry, so a test that wants this token to come back from accessToken sets them to
    // match.
    void openSessionWithToken(const std::string& token, std::time_t expiry, SessionHandler handler) override {
        openedWithToken.emplace_back(token, expiry);
        mSessionHandler = handler;
        mState = SS_Opening;
    }
    void requestNewPublishPermissions(const std::vector<std::string>& permissions,
                                      PermissionsHandler handler) override {
        publishAsked.push_back(permissions);
        mPermissionsHandler = handler;
    }
    // State and permissions stay as they are; only the token and its expiry go.
    void clearTokenInformation() override {
        mToken.clear();
        mExpiry = 0;
    }
    // The session handler is not called from here; a test that wants the closing reported calls
    // changeSession. Token and permissions are left in place.
    void closeSession() override {
        ++closes;
        mState = SS_Closed;
    }
    bool hasDeviceAccount() const override { return deviceAccount; }
    bool handleOpenURL(const std::string& url) override { return url.rfind("fb", 0) == 0; }
    int startQuery(const std::string& query) override {
        // Stored under the id before it is counted up. A first query gets 1 and a graph request
        // after it 2, which leaves 0 free to mean "none" in the lookups below.
        queries[mNextId] = query;
        return mNextId++;
    }
    int startGraphRequest(const GraphRequest& request) override {
        graphRequests[mNextId] = request;
        return mNextId++;
    }
    void openDialog(const std::string& name, const std::map<std::string, std::string>& parameters) override {
        dialogs.emplace_back(name, parameters);
    }

    // The test's side: what the network answers.
    void openSessionNow(const std::vector<std::string>& grantedPermissions) {
        // All four fields are set before the handler runs, so a handler that asks the client for
        // its state or token sees the opened session.
        mState = SS_Open;
        mPermissions = grantedPermissions;
        mToken = nextToken;
        mExpiry = nextExpiry;
        if (mSessionHandler) mSessionHandler(mState, nullptr);
    }
    void changeSession(SessionState state, const Error* error) {
        // Only the state changes here; token, expiry and permissions keep their values whatever
        // the new state is.
        mState = state;
        if (mSessionHandler) mSessionHandler(state, error);
    }
    // Grants what was asked last, or fails with the error.
    void answerPublishRequest(const Error* error) {
        // Permissions already held are not added twice: holding {a} and asked for {a, b}, the
        // session ends with {a, b}. With an error nothing is granted, but the handler still hears
        // of it.
        if (error == nullptr && !publishAsked.empty()) {
            for (const std::string& permission : publishAsked.back()) {
                if (std::find(mPermissions.begin(), mPermissions.end(), permission) == mPermissions.end()) {
                    mPermissions.push_back(permission);
                }
            }
        }
        if (mPermissionsHandler) mPermissionsHandler(error);
    }
    void load(int requestId, const nlohmann::json& result) {
        // The id is passed on without a check against the recorded requests, and nothing happens
        // while no listener is set.
        if (mListener != nullptr) mListener->requestLoaded(requestId, result);
    }
    void fail(int requestId, const Error& error) {
        if (mListener != nullptr) mListener->requestFailed(requestId, error);
    }
    void endDialog() {
        if (mListener != nullptr) mListener->dialogEnded();
    }
    // The id of the latest query whose text holds the fragment; 0 when none.
    int lastQueryWith(const std::string& fragment) const {
        // Ids only grow, so walking the map backwards meets the latest query first.
        for (auto it = queries.rbegin(); it != queries.rend(); ++it) {
            if (it->second.find(fragment) != std::string::npos) return it->first;
        }
        return 0;
    }
    // The path must match in full, unlike the fragment search above; 0 when none does.
    int lastGraphRequestTo(const std::string& path) const {
        for (auto it = graphRequests.rbegin(); it != graphRequests.rend(); ++it) {
            if (it->second.path == path) return it->first;
        }
        return 0;
    }

private:
    // Never deleted here, so the listener must outlive its use or be replaced through setListener.
    Listener* mListener = nullptr;
    SessionState mState = SS_Created;
    std::vector<std::string> mPermissions;
    std::string mToken;
    std::time_t mExpiry = 0;
    // Both handlers start empty, hence the tests before they are called, and they are kept after a
    // call, so one opening can report several state changes.
    SessionHandler mSessionHandler;
    PermissionsHandler mPermissionsHandler;
    int mNextId = 1;
};

}  // namespace TestSupport
