#pragma once

#include "SocialClient.h"
#include "SocialPostLog.h"

#include <memory>

namespace Tovik {

class MainQueue;

// The social network on the desktop, where there is none: it answers as the
// network would for a player whose posts go nowhere but the social folder.
// - The device account is the local user (the "social.account" setting);
//   an empty one means the device has none.
// - A session opens one main-queue tick after it is asked, with the
//   permissions asked, and a token of 32 random hex digits valid 60 days.
// - Queries answer an empty list (there is no game page to read); a like
//   fails; feed dialogs, photo uploads and social actions are recorded by
//   SocialPostLog and succeed. Every answer comes on the next tick.
class LocalSocialClient : public SocialClient {
public:
    static constexpr std::time_t kTokenLifetimeSeconds = 60 * 24 * 60 * 60;

    // mainQueue: the queue whose pump delivers the answers; null for the shared one.
    LocalSocialClient(const std::string& account, const std::string& socialFolder, MainQueue* mainQueue = nullptr);
    ~LocalSocialClient() override;

    void setListener(Listener* listener) override { mListener = listener; }

    void resetSession(const std::vector<std::string>& permissions) override;
    SessionState sessionState() const override { return mState; }
    std::vector<std::string> permissions() const override { return mPermissions; }
    std::string accessToken() const override { return mToken; }
    std::time_t expiryDate() const override { return mExpiry; }
    bool openSession(const std::vector<std::string>& permissions, bool allowLoginUI, bool allowSystemAccount,
                     SessionHandler handler) override;
    void openSessionWithToken(const std::string& token, std::time_t expiryDate, SessionHandler handler) override;
    void requestNewPublishPermissions(const std::vector<std::string>& permissions,
                                      PermissionsHandler handler) override;
    void clearTokenInformation() override;
    void closeSession() override;
    bool hasDeviceAccount() const override { return !mAccount.empty(); }
    bool handleOpenURL(const std::string&) override { return false; }

    int startQuery(const std::string& query) override;
    int startGraphRequest(const GraphRequest& request) override;
    void openDialog(const std::string& name, const std::map<std::string, std::string>& parameters) override;

    const SocialPostLog& postLog() const { return mPostLog; }

private:
    void later_internal(std::function<void()> task);
    void answer_internal(int requestId, const nlohmann::json& result);
    void fail_internal(int requestId, const std::string& description);

    std::string mAccount;
    SocialPostLog mPostLog;
    MainQueue& mMainQueue;
    Listener* mListener = nullptr;
    SessionState mState = SS_Created;
    std::vector<std::string> mPermissions;
    std::string mToken;
    std::time_t mExpiry = 0;
    int mNextRequestId = 1;
    // Answers still queued when the client goes find this empty and do nothing.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

}  // namespace Tovik
