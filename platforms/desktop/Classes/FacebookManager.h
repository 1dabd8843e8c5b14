#pragma once

#include "FacebookManagerDelegate.h"
#include "System/SocialClient.h"

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tovik {

class MainQueue;

// The shell's wrapper around the social network's client: the login session
// and its access token (also kept in the token file), read and publish
// permissions, the feed dialog, and the page queries and graph requests the
// level likes need. Each request is tagged with a request type so that the
// delegate knows what a result answers. Main thread only.
//
// The phone's client had a session object and an older client object that
// mirrored the session's token; the mirror is kept here as mAccessToken and
// mExpiryDate, and "logged in" means the mirror holds a token not yet expired.
//
// What is trusted: nothing that reaches a query text. Page, album and photo
// ids must be decimal digits or no request is made (logged, and the delegate
// hears requestFailed with the type); album names and captions are escaped
// (backslash, then apostrophe). The token is never logged and is written
// only to the token file, mode 0600, by a temporary file and a rename.
class FacebookManager : public SocialClient::Listener {
public:
    enum RequestType : int {
        RT_Albums = 0,
        RT_Photos = 1,
        RT_LikeInfo = 2,
        RT_Like = 3,
        RT_PhotoUpload = 4,
        RT_SocialAction = 5,
        RT_AlbumByName = 6,
        RT_PhotoByCaption = 7,
        RT_FeedPost = 8,
    };

    enum DialogType : int { DT_Feed = 0, DT_OAuth = 1, DT_AppRequests = 2 };

    struct Settings {
        std::string appId;
        std::string urlSchemeSuffix;
        std::string appNamespace;
        // "https://host/svk_fb_object.php": the maker's social-object page.
        std::string objectPageAddress;
        // The folder of the token file (the player's Library folder).
        std::string libraryFolder;
        // The "url" of a news-feed post: the sibling game's web page.
        std::string siblingGameAddress;
    };

    // The session's error alert ("Error", the client's message, "OK").
    typedef std::function<void(const std::string& title, const std::string& message, const std::string& button)>
        AlertPresenter;

    // initWithAppID:andUrlSchemeSuffix:andAppNamespace: (no secret is kept).
    // mainQueue: where queries are scheduled; null for the shared queue.
    FacebookManager(SocialClient& client, const Settings& settings, FacebookManagerDelegate* delegate,
                    MainQueue* mainQueue = nullptr);
    ~FacebookManager() override;

    void setAlertPresenter(AlertPresenter presenter) { mAlertPresenter = std::move(presenter); }
    FacebookManagerDelegate* delegate() const { return mDelegate; }

    // Session.
    bool IsLoggedIn() const { return mIsLoggedIn; }
    bool isRequestingLogIn() const { return mIsRequestingLogIn; }
    void authenticateSession();
    bool handleURL(const std::string& url);
    void handleDidBecomeActive();
    // No list asks for read permission first.
    void loginTryPermissions(const std::optional<std::vector<std::string>>& permissions);
    void loginWithPermissions(const std::vector<std::string>& permissions);
    bool hasPublishPermissions() const;
    void logout();
    bool openActiveSessionWithPermissions(const std::vector<std::string>& permissions, bool allowLoginUI,
                                          bool allowSystemAccount);
    void fbPermissionsGained();
    // The client's token-extended and session-invalidated events, and a
    // request's response arriving: each is only logged.
    void tokenExtended();
    void sessionInvalidated();
    void responseReceived();
    bool shouldAutorotateToInterfaceOrientation(int) const { return false; }
    void sessionStateChanged(SocialClient::SessionState state, const SocialClient::Error* error);

    // Requests and dialogs.
    void fetchAlbums(const std::string& ownerId);
    void fetchPhotos(const std::string& albumId);
    void fetchAlbumByName(const std::string& albumName, const std::string& ownerId);
    void fetchPhotoByIndex(const std::string& caption, const std::string& albumId);
    void getLikesForItem(const std::string& objectId);
    void likeItem(const std::string& objectId);
    void publishActionWithType(const std::string& actionType, const std::string& objectType,
                               const std::string& objectTitle, const std::string& redirectPhotoID,
                               const std::string& locale, const std::string& imageURL);
    // The object at an address of the caller's; the image address is not sent.
    void publishActionWithURL(const std::string& objectURL, const std::string& actionType,
                              const std::string& objectType, const std::string& imageURL);
    void createDialogOfType(int type, const std::map<std::string, std::string>& params);
    void postImageToWall(const SocialPicture& image, const std::string& message = std::string());
    // A feed post of a photo already uploaded (its id, decimal digits).
    void postImageToNewsFeed(const std::string& photoId);
    // Scheduled on the main queue: the request exists only after this returns.
    void makeFQLQuery(const std::string& query, int type);

    // Token file.
    std::string pathForDataFile() const;
    bool encodeAccessTokens();
    bool decodeAccessTokens();

    // The client's events.
    void requestLoaded(int requestId, const nlohmann::json& result) override;
    void requestFailed(int requestId, const SocialClient::Error& error) override;
    void dialogEnded() override;

    // Running requests: id -> type.
    size_t runningRequests() const { return mRequests.size(); }

    // The query texts, with their refusals: false when an id is not all digits.
    static bool isDecimalId(const std::string& id);
    static std::string escapeQueryText(const std::string& text);

private:
    struct Running {
        int type = 0;
        std::string path;
    };

    void loginDone_internal();
    void loginFailedEvent_internal(bool cancelled);
    void loggedOut_internal();
    void copySessionToken_internal();
    bool mirrorIsValid_internal() const;
    void removeTokenFile_internal();
    void errorRule_internal(const SocialClient::Error* error);
    bool refuse_internal(int type, const char* what, const std::string& id);
    void startGraph_internal(int type, const SocialClient::GraphRequest& request);
    SocialClient::SessionHandler sessionHandler_internal();

    SocialClient& mClient;
    Settings mSettings;
    FacebookManagerDelegate* mDelegate;
    MainQueue& mMainQueue;
    AlertPresenter mAlertPresenter;
    bool mIsLoggedIn = false;
    bool mIsRequestingLogIn = false;
    std::string mAccessToken;
    std::time_t mExpiryDate = 0;
    std::map<int, Running> mRequests;
    // Queued work and client completions check it: the manager may be gone.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

}  // namespace Tovik
