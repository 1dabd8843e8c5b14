/*
 * Keeps a login session with a copy of its token, and turns the game's calls into tagged service
 * requests. At launch the token comes from the client's cached session or from a JSON file, and
 * session changes come back through one handler to sessionStateChanged. Queries go through
 * makeFQLQuery and tagged graph calls through startGraph_internal; both enter the client's request
 * id in mRequests, where requestLoaded and requestFailed find the type to hand to the delegate.
 * Queued queries and session completions hold a weak reference to mAlive, so they do nothing once
 * the manager is destroyed.
 */
#include "FacebookManager.h"

#include "Platform/JsonBounds.h"
#include "Platform/MainQueue.h"
#include "System/URIQuery.h"
#include "Utilities/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Tovik {

using Quendal::Logger;

namespace {

const char* const kFacebookManagerTag = "FacebookManager";
const char* const kTokenFile = "facebook_access.bin";
// These two key names are the file's format. Renaming one makes decodeAccessTokens reject files
// already written, which removes them and starts the player logged out.
const char* const kTokenKey = "FB_accessToken";
const char* const kExpiryKey = "FB_expiryDate";
const char* const kPublishPermission = "publish_stream";
const int kMaxLoggedDepth = 64;

// Formats in UTC, so the text does not depend on the machine's time zone: 86400 gives
// "1970-01-02T00:00:00Z". A four-digit year makes 20 characters, which fit the buffer with its
// terminator.
std::string isoTime(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The inverse of isoTime. The whole text must match, so anything left after the Z is refused, and
// on false *time is left untouched. timegm reads the fields as UTC; mktime would shift the expiry
// by the local offset.
bool parseIsoTime(const std::string& text, std::time_t* time) {
    std::tm utc{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (end == nullptr || *end != '\0') return false;
    *time = timegm(&utc);
    return true;
}

// The sizes are compared first because this form of std::equal reads b for the full length of a.
// The casts matter too: std::tolower is undefined for a negative char.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Every character that means something in a query (RFC 3986's reserved
// set) is escaped along with those never legal in an address.
std::string escapeQueryValue(const std::string& value) {
    return URIQuery::encodePercentEscapesPerRFC2396ButNot(value, "", "!*'();:@&=+$,/?#[]");
}

// Replaces each "%@" with the next value in one pass over the format. Inserted text is not scanned
// again, so an album name that itself contains "%@" cannot take the place of a later value. Once
// the values run out, a further "%@" is copied as it stands.
std::string fill(const std::string& format, std::initializer_list<std::string> values) {
    std::string out;
    auto value = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%@") == 0 && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

FacebookManager::FacebookManager(SocialClient& client, const Settings& settings, FacebookManagerDelegate* delegate,
                                 MainQueue* mainQueue)
    : mClient(client),
      mSettings(settings),
      mDelegate(delegate),
      mMainQueue(mainQueue != nullptr ? *mainQueue : MainQueue::shared()) {
    mClient.setListener(this);
    // The session state read below belongs to the session this call sets up, so the reset has to
    // come first.
    mClient.resetSession({});
    struct stat info;
    if (mClient.sessionState() == SocialClient::SS_CreatedTokenLoaded) {
        loginTryPermissions(std::nullopt);
    } else if (stat(pathForDataFile().c_str(), &info) == 0) {
        decodeAccessTokens();
    }
    // The login flag is a snapshot of the mirror at this moment. It does not turn false by itself
    // when the token expires later; authenticateSession takes it again.
    mIsLoggedIn = mirrorIsValid_internal();
    mIsRequestingLogIn = false;
    if (mIsLoggedIn) {
        // The player's own profile, as the login always fetched it; nobody
        // waits for the answer.
        SocialClient::GraphRequest me;
        me.path = "me";
        // The id is not entered in mRequests, so the answer is logged as not one of ours and stops
        // there. A failure still runs the first part of requestFailed, with its token file removal
        // and possible logout.
        me.accessToken = mAccessToken;
        mClient.startGraphRequest(me);
    }
    mRequests.clear();
}

// Detaching the listener stops the client from calling into a destroyed object. mAlive goes with
// the members, which makes the weak references in queued work and completions expire.
FacebookManager::~FacebookManager() {
    mClient.setListener(nullptr);
}

// An expiry equal to the present second already counts as expired, and the cleared value 0 can
// never pass.
bool FacebookManager::mirrorIsValid_internal() const {
    return !mAccessToken.empty() && mExpiryDate > std::time(nullptr);
}

// Token and expiry are copied together, since mirrorIsValid_internal and the token file treat them
// as a pair.
void FacebookManager::copySessionToken_internal() {
    mAccessToken = mClient.accessToken();
    mExpiryDate = mClient.expiryDate();
}

// A file that is already absent counts as success, so callers need not check whether one was ever
// written.
void FacebookManager::removeTokenFile_internal() {
    if (unlink(pathForDataFile().c_str()) != 0 && errno != ENOENT) {
        Logger::printf(kFacebookManagerTag, Logger::SEV_ERROR, "cannot remove the token file: %s\n",
                       std::strerror(errno));
    }
}

// The handler holds a bare this, which is usable only while mAlive exists, so the weak reference
// is tested before anything is touched. Testing and calling without a lock relies on the class
// staying on the main thread.
SocialClient::SessionHandler FacebookManager::sessionHandler_internal() {
    std::weak_ptr<int> alive = mAlive;
    return [this, alive](SocialClient::SessionState state, const SocialClient::Error* error) {
        if (!alive.expired()) sessionStateChanged(state, error);
    };
}

// --- Session -----------------------------------------------------------------

void FacebookManager::authenticateSession() {
    // Takes the flag again from the clock and the mirror. When that fails the file goes as well,
    // so the next launch does not load the stale token.
    mIsLoggedIn = mirrorIsValid_internal();
    if (!mIsLoggedIn) removeTokenFile_internal();
}

bool FacebookManager::handleURL(const std::string& url) {
    return mClient.handleOpenURL(url);
}

void FacebookManager::handleDidBecomeActive() {
    if (!mIsRequestingLogIn) return;
    mIsLoggedIn = false;
    if (mDelegate != nullptr) mDelegate->loginFailed(true);
}

// Without a list, or with a device account, the session opens for "user_photos" with the system
// account allowed; a list passed alongside a device account is not used here. Otherwise exactly
// the given list is opened without the system account. An empty list still counts as a list,
// unlike nullopt.
void FacebookManager::loginTryPermissions(const std::optional<std::vector<std::string>>& permissions) {
    // With the device's account the session must start with read permission;
    // publishing is asked for separately once the login is done.
    if (!permissions || mClient.hasDeviceAccount()) {
        openActiveSessionWithPermissions({"user_photos"}, true, true);
    } else {
        openActiveSessionWithPermissions(*permissions, true, false);
    }
}

bool FacebookManager::openActiveSessionWithPermissions(const std::vector<std::string>& permissions,
                                                       bool allowLoginUI, bool allowSystemAccount) {
    mClient.resetSession(permissions);
    // Without login UI only a token the client has already loaded can open the session. Returning
    // here means no handler is registered, so no state change follows from this call.
    if (!allowLoginUI && mClient.sessionState() != SocialClient::SS_CreatedTokenLoaded) return false;
    return mClient.openSession(permissions, allowLoginUI, allowSystemAccount, sessionHandler_internal());
}

void FacebookManager::loginWithPermissions(const std::vector<std::string>& permissions) {
    std::weak_ptr<int> alive = mAlive;
    // A failure goes through loginFailedEvent_internal, so the delegate hears of it only while the
    // mirror holds a valid token. Success ends in fbPermissionsGained, which also writes the token
    // file.
    mClient.requestNewPublishPermissions(permissions, [this, alive](const SocialClient::Error* error) {
        if (alive.expired()) return;
        if (error != nullptr) {
            loginFailedEvent_internal(error->category == SocialClient::EC_UserCancelled);
        } else {
            fbPermissionsGained();
        }
    });
    // Runs as soon as the request is handed over, without waiting for its answer. A completion
    // that comes later is therefore judged against the token the client holds now.
    copySessionToken_internal();
}

// Asks the client every time instead of keeping a copy, so a permission granted during the session
// is seen at once. The name must match exactly.
bool FacebookManager::hasPublishPermissions() const {
    const std::vector<std::string> granted = mClient.permissions();
    return std::find(granted.begin(), granted.end(), kPublishPermission) != granted.end();
}

// The state is handled before the error, so by the time an alert appears the delegate has already
// heard of a logout. An open state that carries an error does not count as a login, and states not
// listed change nothing but can still raise the alert.
void FacebookManager::sessionStateChanged(SocialClient::SessionState state, const SocialClient::Error* error) {
    switch (state) {
        case SocialClient::SS_ClosedLoginFailed:
        case SocialClient::SS_Closed:
            loggedOut_internal();
            mClient.clearTokenInformation();
            break;
        case SocialClient::SS_Open:
            if (error == nullptr) loginDone_internal();
            break;
        default: break;
    }
    errorRule_internal(error);
}

// Only errors marked for the player are shown. With no presenter set, the same message goes to the
// log instead of being lost.
void FacebookManager::errorRule_internal(const SocialClient::Error* error) {
    if (error == nullptr || !error->shouldNotifyUser) return;
    if (mAlertPresenter) {
        mAlertPresenter("Error", error->userMessage, "OK");
    } else {
        Logger::printf(kFacebookManagerTag, Logger::SEV_ERROR, "Error: %s\n", error->userMessage.c_str());
    }
}

void FacebookManager::loginDone_internal() {
    if (mDelegate != nullptr) mDelegate->loginSuccess();
    copySessionToken_internal();
}

// The order matters: encodeAccessTokens writes nothing while mIsLoggedIn is false, and it writes
// the mirror, so the flag is set and the new token copied before it runs. The delegate is told
// even if the write fails, because the session itself is good without the file.
void FacebookManager::fbPermissionsGained() {
    mIsLoggedIn = true;
    mIsRequestingLogIn = false;
    copySessionToken_internal();
    encodeAccessTokens();
    if (mDelegate != nullptr) mDelegate->permissionsSuccess();
}

void FacebookManager::tokenExtended() {
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "Facebook access token was extended.\n");
}

void FacebookManager::sessionInvalidated() {
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "Facebook session has expired.\n");
}

void FacebookManager::responseReceived() {
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "received response\n");
}

void FacebookManager::loginFailedEvent_internal(bool cancelled) {
    // The older client only told of a failed login while its session was valid.
    if (!mirrorIsValid_internal()) return;
    mIsLoggedIn = false;
    if (mDelegate != nullptr) mDelegate->loginFailed(cancelled);
}

// Shared by logout and by a session that closes or fails to log in. It drops the flag and the file
// but leaves the client alone; the callers clear its token.
void FacebookManager::loggedOut_internal() {
    mIsLoggedIn = false;
    removeTokenFile_internal();
    if (mDelegate != nullptr) mDelegate->logoutSuccess();
}

void FacebookManager::logout() {
    loggedOut_internal();
    mClient.clearTokenInformation();
    mClient.closeSession();
    // An empty token and a zero expiry make mirrorIsValid_internal false, so a later
    // authenticateSession cannot bring the login back. The reset that follows leaves the client
    // with a fresh session for the next login.
    mAccessToken.clear();
    mExpiryDate = 0;
    mClient.resetSession({});
}

// --- Token file ----------------------------------------------------------------

std::string FacebookManager::pathForDataFile() const {
    return mSettings.libraryFolder + "/" + kTokenFile;
}

// Saves the mirror as a JSON object of two strings. It returns false when logged out or when any
// step fails, and a failure before the rename leaves the earlier file as it was.
bool FacebookManager::encodeAccessTokens() {
    if (!mIsLoggedIn) return false;
    const std::string path = pathForDataFile();
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "Writing access tokens to '%s'\n", path.c_str());
    const nlohmann::json archive = {{kTokenKey, mAccessToken}, {kExpiryKey, isoTime(mExpiryDate)}};
    const std::string bytes = archive.dump();
    // Created 0600 under a temporary name and renamed over the old file, so
    // the token is never readable by others, not even for a moment.
    std::string temp = path + ".XXXXXX";
    // mkstemp replaces the X characters inside temp itself, so from here on temp is the real name
    // that rename and unlink need.
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        Logger::printf(kFacebookManagerTag, Logger::SEV_ERROR, "cannot write the token file: %s\n",
                       std::strerror(errno));
        return false;
    }
    // A short write counts as a failure, since half a JSON text would be rejected at the next
    // launch. fsync comes before the rename so that after a crash the final name does not point at
    // data that never reached the disk.
    bool written = fchmod(fd, 0600) == 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
                   fsync(fd) == 0;
    // The descriptor is closed whether or not the writing worked, and an error reported only by
    // close also keeps the old file in place.
    if (close(fd) != 0) written = false;
    if (!written || rename(temp.c_str(), path.c_str()) != 0) {
        Logger::printf(kFacebookManagerTag, Logger::SEV_ERROR, "cannot write the token file: %s\n",
                       std::strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool FacebookManager::decodeAccessTokens() {
    const std::string path = pathForDataFile();
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "Loading access tokens from file '%s'\n", path.c_str());
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // With exceptions turned off, bad text gives a discarded value instead of a throw. An empty or
    // unopened file ends up the same way.
    const nlohmann::json archive = nlohmann::json::parse(text.str(), nullptr, false);
    std::time_t expiry = 0;
    // The checks run from left to right and depend on it: operator[] on a const object is
    // undefined for an absent key, so contains comes before each access.
    if (archive.is_discarded() || !archive.is_object() || !archive.contains(kTokenKey) ||
        !archive[kTokenKey].is_string() || !archive.contains(kExpiryKey) || !archive[kExpiryKey].is_string() ||
        !parseIsoTime(archive[kExpiryKey].get<std::string>(), &expiry)) {
        Logger::printf(kFacebookManagerTag, Logger::SEV_ERROR,
                       "the token file is not readable; the player starts logged out\n");
        removeTokenFile_internal();
        return false;
    }
    // The mirror is assigned only after every check has passed, so a bad file leaves it unchanged.
    // Expiry is not compared with the clock here; the constructor does that through
    // mirrorIsValid_internal.
    mAccessToken = archive[kTokenKey].get<std::string>();
    mExpiryDate = expiry;
    mClient.openSessionWithToken(mAccessToken, mExpiryDate, sessionHandler_internal());
    return true;
}

// --- Requests --------------------------------------------------------------------

bool FacebookManager::isDecimalId(const std::string& id) {
    // The id stays a string, so its length is not limited by an integer type. "1024" passes; "",
    // "-5" and "10 " do not.
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Makes text fit between apostrophes in a query: it's becomes it\'s. The backslash needs escaping
// as well, or a name ending in one would cancel the closing apostrophe.
std::string FacebookManager::escapeQueryText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out;
}

// Returns true when the request must not be made, so callers return at once. The delegate hears
// requestFailed before the caller's own call returns, and since no request exists, neither
// mRequests nor the token file is touched.
bool FacebookManager::refuse_internal(int type, const char* what, const std::string& id) {
    if (isDecimalId(id)) return false;
    Logger::printf(kFacebookManagerTag, Logger::SEV_ERROR,
                   "request of type %d refused: the %s id is not decimal digits\n", type, what);
    SocialClient::Error error;
    error.description = std::string("the ") + what + " id is not decimal digits";
    if (mDelegate != nullptr) mDelegate->requestFailed(type, error);
    return true;
}

void FacebookManager::makeFQLQuery(const std::string& query, int type) {
    std::weak_ptr<int> alive = mAlive;
    mMainQueue.post([this, alive, query, type]() {
        if (alive.expired()) return;
        // The id exists only once the client has taken the query. The entry made here is what lets
        // the answer reach the delegate with its type.
        const int id = mClient.startQuery(query);
        mRequests[id] = Running{type, "fql.query"};
    });
}

void FacebookManager::fetchAlbums(const std::string& ownerId) {
    if (refuse_internal(RT_Albums, "page", ownerId)) return;
    makeFQLQuery(fill("SELECT object_id, name FROM album WHERE owner='%@'", {ownerId}), RT_Albums);
}

void FacebookManager::fetchPhotos(const std::string& albumId) {
    if (refuse_internal(RT_Photos, "album", albumId)) return;
    const std::string query =
        fill("SELECT object_id, caption, album_object_id, like_info FROM photo WHERE album_object_id='%@'", {albumId});
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "fetchPhotos query: %s\n", query.c_str());
    makeFQLQuery(query, RT_Photos);
}

void FacebookManager::getLikesForItem(const std::string& objectId) {
    if (refuse_internal(RT_LikeInfo, "photo", objectId)) return;
    makeFQLQuery(fill("SELECT like_info, object_id FROM photo WHERE object_id='%@'", {objectId}), RT_LikeInfo);
}

void FacebookManager::fetchAlbumByName(const std::string& albumName, const std::string& ownerId) {
    if (refuse_internal(RT_AlbumByName, "page", ownerId)) return;
    const std::string query = fill("SELECT object_id, name FROM album WHERE owner='%@' AND name='%@'",
                                   {ownerId, escapeQueryText(albumName)});
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "fetchAlbumByName query: %s\n", query.c_str());
    makeFQLQuery(query, RT_AlbumByName);
}

// Despite the name this searches by caption, and strpos accepts a match at any position: "Level 1"
// also finds "Level 12". Several photos can therefore come back.
void FacebookManager::fetchPhotoByIndex(const std::string& caption, const std::string& albumId) {
    if (refuse_internal(RT_PhotoByCaption, "album", albumId)) return;
    const std::string query = fill(
        "SELECT object_id, caption, album_object_id, src_big FROM photo WHERE album_object_id='%@' AND "
        "strpos(caption,'%@')>=0",
        {albumId, escapeQueryText(caption)});
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "fetchPhotoByCaption query: %s\n", query.c_str());
    makeFQLQuery(query, RT_PhotoByCaption);
}

// Starts at once, unlike makeFQLQuery, so runningRequests counts the request when this returns.
// Only the path is kept for the log; the parameters and the token are not.
void FacebookManager::startGraph_internal(int type, const SocialClient::GraphRequest& request) {
    const int id = mClient.startGraphRequest(request);
    mRequests[id] = Running{type, request.path};
}

void FacebookManager::likeItem(const std::string& objectId) {
    // The id becomes part of the path here, and the digit check keeps a slash or question mark
    // from changing which address is posted to.
    if (refuse_internal(RT_Like, "photo", objectId)) return;
    SocialClient::GraphRequest request;
    request.path = objectId + "/likes";
    request.method = "POST";
    request.accessToken = mAccessToken;
    startGraph_internal(RT_Like, request);
}

void FacebookManager::postImageToWall(const SocialPicture& image, const std::string& message) {
    SocialClient::GraphRequest request;
    request.path = "me/photos";
    request.parameters = {{"name", message}};
    request.image = image;
    request.method = "POST";
    // A request parameter, not a part of the path that logs and servers keep.
    request.accessToken = mAccessToken;
    startGraph_internal(RT_PhotoUpload, request);
}

void FacebookManager::publishActionWithType(const std::string& actionType, const std::string& objectType,
                                            const std::string& objectTitle, const std::string& redirectPhotoID,
                                            const std::string& locale, const std::string& imageURL) {
    // The object is described to the page by the query of its own address. Each value is escaped
    // so that it cannot start another field: a title "A&B" travels as "A%26B".
    const std::string address =
        mSettings.objectPageAddress + "?object_type=" + escapeQueryValue(objectType) +
        "&object_title=" + escapeQueryValue(objectTitle) + "&fbid=" + escapeQueryValue(redirectPhotoID) +
        "&locale=" + escapeQueryValue(locale) + "&image_url=" + escapeQueryValue(imageURL);
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "%s\n", address.c_str());
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "objectType=%s\n", objectType.c_str());
    SocialClient::GraphRequest request;
    // Namespace "game" and action "like" would give "me/game:like". The object type then serves as
    // the parameter's name, with the address as its value.
    request.path = "me/" + mSettings.appNamespace + ":" + actionType;
    Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "graphPath=%s\n", request.path.c_str());
    request.parameters = {{objectType, address}};
    request.method = "POST";
    request.accessToken = mAccessToken;
    startGraph_internal(RT_SocialAction, request);
}

void FacebookManager::publishActionWithURL(const std::string& objectURL, const std::string& actionType,
                                           const std::string& objectType, const std::string&) {
    SocialClient::GraphRequest request;
    request.path = "me/" + mSettings.appNamespace + ":" + actionType;
    request.parameters = {{objectType, objectURL}};
    request.method = "POST";
    request.accessToken = mAccessToken;
    startGraph_internal(RT_SocialAction, request);
}

void FacebookManager::postImageToNewsFeed(const std::string& photoId) {
    if (refuse_internal(RT_FeedPost, "photo", photoId)) return;
    SocialClient::GraphRequest request;
    request.path = "me/feed";
    request.parameters = {{"object_attachment", photoId},
                          {"message", "Post the image to News feed after uploading it to an Album.(iOS5)"},
                          {"name", "Post the image."},
                          {"url", mSettings.siblingGameAddress}};
    request.method = "POST";
    request.accessToken = mAccessToken;
    startGraph_internal(RT_FeedPost, request);
}

void FacebookManager::createDialogOfType(int type, const std::map<std::string, std::string>& params) {
    // Indexed by DialogType, so the order must follow the enum: DT_OAuth is 1 and picks "oauth".
    // The range check below keeps other numbers from reading outside the array.
    static const char* const kDialogs[] = {"feed", "oauth", "apprequests"};
    if (type < DT_Feed || type > DT_AppRequests) {
        Logger::printf(kFacebookManagerTag, Logger::SEV_ERROR, "no dialog of type %d\n", type);
        return;
    }
    mClient.openDialog(kDialogs[type], params);
}

void FacebookManager::requestLoaded(int requestId, const nlohmann::json& result) {
    auto running = mRequests.find(requestId);
    // The type and the path only: a request's parameters may hold the token.
    if (running != mRequests.end()) {
        Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "Request Output: type %d %s\n", running->second.type,
                       running->second.path.c_str());
    } else {
        Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "Request Output: request %d, not one of ours\n",
                       requestId);
    }
    // Writing a value out recurses once per level: a deep answer is not written.
    if (JsonBounds::valueNesting(result, kMaxLoggedDepth) <= kMaxLoggedDepth) {
        // The replace handler puts a substitute character in place of invalid UTF-8. The default
        // handler would throw, and a log line would then keep the answer from the delegate.
        Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "Result Output: %s\n",
                       result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
        Logger::printf(kFacebookManagerTag, Logger::SEV_DEBUG, "Result Output: nested deeper than %d\n",
                       kMaxLoggedDepth);
    }
    if (running == mRequests.end()) return;
    // The type is copied out because erasing invalidates the iterator. The entry is gone before
    // the delegate is called, so the delegate can start new requests from its callback.
    const int type = running->second.type;
    mRequests.erase(running);
    if (mDelegate == nullptr) return;
    // The delegate is promised an array, so a single object is wrapped: {"id":"5"} arrives as
    // [{"id":"5"}]. Any other kind of value ends here without a callback.
    if (result.is_array()) {
        mDelegate->requestSuccessful(type, result);
    } else if (result.is_object()) {
        mDelegate->requestSuccessful(type, nlohmann::json::array({result}));
    }
}

void FacebookManager::requestFailed(int requestId, const SocialClient::Error& error) {
    Logger::printf(kFacebookManagerTag, Logger::SEV_ERROR, "Err details: %s\n", error.description.c_str());
    const nlohmann::json& answer = error.serviceAnswer;
    // Every level is tested before the next is read, because the service's answer may be missing
    // or have another shape. Only an error type of OAuthException, in any letter case, logs the
    // player out.
    if (answer.is_object() && answer.contains("body") && answer["body"].is_object() &&
        answer["body"].contains("error") && answer["body"]["error"].is_object() &&
        answer["body"]["error"].contains("type") && answer["body"]["error"]["type"].is_string() &&
        equalsIgnoringCase(answer["body"]["error"]["type"].get<std::string>(), "OAuthException")) {
        logout();
    }
    // The next launch starts without a cached token after any failure.
    removeTokenFile_internal();
    // logout leaves mRequests alone, so the type is still found here. The delegate then hears
    // logoutSuccess first and requestFailed after it.
    auto running = mRequests.find(requestId);
    if (running == mRequests.end()) return;
    const int type = running->second.type;
    mRequests.erase(running);
    if (mDelegate != nullptr) mDelegate->requestFailed(type, error);
}

void FacebookManager::dialogEnded() {
    if (mDelegate != nullptr) mDelegate->dialogFinished();
}

}  // namespace Tovik
