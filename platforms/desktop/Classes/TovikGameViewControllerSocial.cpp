// The view controller's social and sharing side: the tweet sheet, the feed
// dialog, login and logout, the level likes and the social actions asked
// for by the game's messages, and the social-network manager's reports that
// turn into replies. Level likes go through the likes store first, so a
// screen is answered from the cache and the network fills what is missing.
#include "TovikGameViewController.h"

#include "Data/GameSettings.h"
#include "EAGLView.h"
#include "FacebookManager.h"
#include "Messaging/Message.h"
#include "PackageLevelManager/PackageLevelHandler.h"
#include "System/LocalSocialClient.h"
#include "System/LocalTweetComposer.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace Tovik {

using Quendal::Logger;
using Quendal::Message;
using Quendal::Property;
using Quendal::PropertyList;

namespace {

// Turns numbered game messages into social requests and their results back into numbered replies.
// socialMessageRx_internal sends each message to a handler, the handler calls the manager, and the
// manager reports back through the login methods, requestSuccessful or requestFailed, which
// broadcast the answer. A like or an action that needs ids not yet known waits in pending members
// while albums and photos are fetched, then goes on from the matching result. setSocial drops the
// manager, so initFacebookManager must follow it before requests can go out.
const char* const kTovikGameViewControllerSocialTag = "Social";
const char* const kSocialPublishPermission = "publish_stream";

// Passed on does not mean ignored: 1065, 1071 and 1079 are acted on here and still return 0.
enum : int { kSocialPassedOn = 0, kSocialConsumed = 1 };

// A level's photo carries " 03 " in its caption for level 3.
std::string levelNameFor(int levelNumber) {
    // At least two digits between two spaces: 3 gives " 03 ", 12 gives " 12 " and 123 gives " 123
    // ". The spaces keep level 3 apart from level 103 in a caption. The longest int, with sign,
    // spaces and terminator, takes 14 of the 24 characters.
    char name[24];
    std::snprintf(name, sizeof(name), " %02d ", levelNumber);
    return name;
}

const Property* propertyOf(const Message& message, const char* key) {
    return message.mProperties.getValueForKey(key);
}

// The body of message 1075, with the state as the integer 1 or 0.
PropertyList loggedInReply(bool loggedIn) {
    PropertyList reply;
    reply.setValueForKey("isLoggedIn", Property(loggedIn ? 1 : 0));
    return reply;
}

}  // namespace

void TovikGameViewController::setSocial(const SocialSettings& settings, std::shared_ptr<SocialClient> client,
                                        TweetComposer::Maker makeComposer) {
    // The manager calls the client it was made with: it goes first.
    mFacebookManager.reset();
    mSocialSettings = settings;
    mSocialClient = std::move(client);
    mMakeTweetComposer = std::move(makeComposer);
}

// Fills in the local client and composer only where setSocial left none, then builds the manager.
// Calling it again keeps both and replaces the manager alone.
void TovikGameViewController::initFacebookManager() {
    PackageLevelHandler::setApplicationDocumentsDirectory(mPaths.library + "/Documents");
    const std::string socialFolder = mPaths.library + "/social";
    if (!mSocialClient) {
        mSocialClient = std::make_shared<LocalSocialClient>(mSocialSettings.deviceAccount(), socialFolder);
    }
    if (!mMakeTweetComposer) mMakeTweetComposer = LocalTweetComposer::maker(socialFolder);
    // Assigning the new manager directly would build it while the old one still existed; the reset
    // makes sure the two never overlap.
    mFacebookManager.reset();
    FacebookManager::Settings settings;
    settings.appId = mSocialSettings.appId;
    settings.urlSchemeSuffix = "svkfull";
    settings.appNamespace = mSocialSettings.appNamespace;
    settings.objectPageAddress = mSocialSettings.objectPageAddress();
    settings.libraryFolder = mPaths.library;
    settings.siblingGameAddress = mLinks.siblingStorePage;
    // The manager works on the client by reference, so mSocialClient must outlive it. Its reports
    // come to this controller, passed as the last argument.
    mFacebookManager = std::make_unique<FacebookManager>(*mSocialClient, settings, this);
    mFacebookManager->setAlertPresenter([](const std::string& title, const std::string& message, const std::string&) {
        // No alert view is drawn over the game yet: the player's message goes to the log.
        Logger::printf(kTovikGameViewControllerSocialTag, Logger::SEV_ERROR, "%s: %s\n", title.c_str(),
                       message.c_str());
    });
}

void TovikGameViewController::broadcastLoggedIn_internal() {
    // Having no manager counts as logged out, so the asker still gets an answer.
    broadcast_internal(1075, loggedInReply(mFacebookManager != nullptr && mFacebookManager->IsLoggedIn()));
}

int TovikGameViewController::socialMessageRx_internal(const Message& message) {
    FacebookManager* manager = mFacebookManager.get();
    switch (message.mID) {
        case 1065: {  // MID_RequestTwitterAvailable
            PropertyList reply;
            // The && binds tighter than the ?:, so 1 needs both the composer's availability and
            // the feature switch.
            reply.setValueForKey("isAvailable", Property(mTwitterAvailable && GameSettings::enabledFeatures[2] ? 1 : 0));
            broadcast_internal(1066, reply);
            return kSocialPassedOn;
        }
        case 1071:
            tweet_internal(message);
            return kSocialPassedOn;
        case 1074:
            broadcastLoggedIn_internal();
            return kSocialConsumed;
        case 1076:  // MID_FacebookLogin
            if (manager == nullptr) return kSocialConsumed;
            // A player already logged in is answered at once. Otherwise 1075 follows later, from
            // loginFailed or permissionsSuccess.
            if (manager->IsLoggedIn()) {
                broadcast_internal(1075, loggedInReply(true));
            } else {
                manager->loginTryPermissions(std::vector<std::string>{kSocialPublishPermission});
            }
            return kSocialConsumed;
        case 1077:  // MID_FacebookLogout
            // The cached user likes belong to the account that is leaving, so they are reset along
            // with the logout. The 1075 reply comes from logoutSuccess; when nobody is logged in,
            // nothing is sent.
            if (manager != nullptr && manager->IsLoggedIn()) {
                manager->logout();
                PackageLevelHandler::getInstance()->resetUserLikes();
            }
            return kSocialConsumed;
        case 1079:
            postToFeed_internal(message);
            return kSocialPassedOn;
        case 1102:
        case 1103:
        case 1104:
        case 1106:
            levelLikes_internal(message);
            return kSocialConsumed;
        case 1108:
            publishAction_internal(message);
            return kSocialConsumed;
        default:
            return kSocialPassedOn;
    }
}

// --- Tweet sheet and feed dialog -------------------------------------------------

SocialPicture TovikGameViewController::getUIImageFromScreen_internal() {
    SocialPicture picture;
    // The view's framebuffer size comes first; without a view, or with a zero size, the current GL
    // viewport stands in for it.
    int width = mView != nullptr ? mView->framebufferWidth() : 0;
    int height = mView != nullptr ? mView->framebufferHeight() : 0;
    if (width <= 0 || height <= 0) {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        width = viewport[2];
        height = viewport[3];
    }
    // The bounds also cap the buffer: 8192 by 8192 pixels at 4 bytes come to 268,435,456 bytes. An
    // impossible size yields an empty picture.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return picture;
    std::vector<uint8_t> bottomUp(size_t(width) * size_t(height) * 4);
    // Alignment 1 makes GL pack rows without gaps, which the row arithmetic below relies on. The
    // setting stays in the GL context afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // The picture's size is filled in only after the read has worked, so a failure returns it
    // still empty.
    if (glGetError() != GL_NO_ERROR) return picture;
    // GL hands the bottom row first; a picture starts at the top.
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(bottomUp.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        // With height 3, picture row 0 is copied from GL row 2, row 1 from row 1 and row 2 from
        // row 0.
        std::copy_n(bottomUp.data() + size_t(height - 1 - y) * row, row, picture.rgba.data() + size_t(y) * row);
    }
    return picture;
}

// Builds a sheet, gives it text and optionally the current frame, then holds the game loop until
// the completion handler starts it again. With no composer to be had it returns before changing
// any game state.
void TovikGameViewController::tweet_internal(const Message& message) {
    if (!mTwitterAvailable || !mMakeTweetComposer) return;
    std::shared_ptr<TweetComposer> composer = mMakeTweetComposer();
    if (!composer) return;
    const Property* text = propertyOf(message, "message");
    composer->setInitialText(text != nullptr ? text->asString() : std::string());
    const Property* capture = propertyOf(message, "capture_screen");
    if (capture != nullptr && capture->asInt() != 0) {
        // Dropping the old shot first frees its pixels before the new frame is read, so two full
        // frames are not held at once.
        mSocialShot = SocialPicture();
        mSocialShot = getUIImageFromScreen_internal();
        composer->addImage(mSocialShot);
    }
    std::weak_ptr<int> alive = mSocialAlive;
    // The handler is kept by the composer itself, so capturing the shared pointer there would make
    // the composer own itself and never be freed; a raw pointer avoids that cycle.
    TweetComposer* sheet = composer.get();
    composer->setCompletionHandler([this, alive, sheet](TweetComposer::Result) {
        // Sent, cancelled or failed: the sheet goes and the game goes on.
        sheet->dismiss();
        // The sheet is dismissed in any case, but past this point the controller is used, so the
        // handler stops if it has been destroyed.
        if (alive.expired()) return;
        GameSettings::isTakingScreenShot = false;
        GameSettings::dialogOpen = false;
        startAnimation();
    });
    composer->present();
    GameSettings::dialogOpen = true;
    stopAnimation();
}

void TovikGameViewController::postToFeed_internal(const Message& message) {
    // Without a login the message is dropped quietly: no dialog opens and the loop keeps running.
    if (mFacebookManager == nullptr || !mFacebookManager->IsLoggedIn()) return;
    const Property* text = propertyOf(message, "message");
    std::map<std::string, std::string> params;
    params["picture"] = mSocialSettings.iconPicture;
    params["link"] = mSocialSettings.storePage;
    params["caption"] = text != nullptr ? text->asString() : std::string();
    params["description"] = Quendal::TextManager::getString("FACEBOOK_DESC");
    params["name"] = Quendal::TextManager::getString("TITLE");
    mFacebookManager->createDialogOfType(FacebookManager::DT_Feed, params);
    // The flag and the stopped loop last until dialogFinished undoes both.
    GameSettings::dialogOpen = true;
    stopAnimation();
}

void TovikGameViewController::dialogFinished() {
    GameSettings::dialogOpen = false;
    startAnimation();
}

// --- Login ----------------------------------------------------------------------------

void TovikGameViewController::loginSuccess() {
    // A login without the publish permission leads to a second request for it. No 1075 is sent
    // from here; permissionsSuccess or loginFailed does that.
    if (mFacebookManager == nullptr) return;
    if (mFacebookManager->hasPublishPermissions()) {
        mFacebookManager->fbPermissionsGained();
    } else {
        mFacebookManager->loginWithPermissions({kSocialPublishPermission});
    }
}

void TovikGameViewController::loginFailed(bool) {
    // The reply carries the manager's actual state rather than a fixed 0, so a player who is still
    // logged in is reported as such.
    broadcastLoggedIn_internal();
}

void TovikGameViewController::logoutSuccess() {
    broadcastLoggedIn_internal();
}

void TovikGameViewController::permissionsSuccess() {
    broadcastLoggedIn_internal();
}

// --- Level likes ----------------------------------------------------------------------

void TovikGameViewController::levelLikes_internal(const Message& message) {
    // Serves four requests that share the same lookups. 1102 makes sure a pack's levels are
    // cached, 1103 refreshes one level's likes, 1104 answers with them and refreshes, and 1106
    // likes the level. Each lookup that misses starts the fetch that would fill it and returns.
    const int id = message.mID;
    const Property* packProperty = propertyOf(message, "LevelPackID");
    const Property* levelProperty = propertyOf(message, "LevelID");
    // Only 1102 may come without a level. The uses of levelProperty further down rely on this
    // check.
    if (packProperty == nullptr || (id != 1102 && levelProperty == nullptr)) return;
    if (mFacebookManager == nullptr) return;
    const std::string pack = packProperty->asString();
    Logger::printf(kTovikGameViewControllerSocialTag, Logger::SEV_DEBUG, "levelPackID: %s\n", pack.c_str());
    std::string levelName;
    if (id != 1102) {
        levelName = levelNameFor(levelProperty->asInt());
        Logger::printf(kTovikGameViewControllerSocialTag, Logger::SEV_DEBUG, "levelID: %s\n", levelName.c_str());
    }
    // Only a like is worth resuming after a fetch; the other requests just leave the cache fuller
    // for the next ask. There is one slot, so a later like replaces one still waiting.
    const auto recordPendingLike = [&]() {
        if (id != 1106) return;
        mHasPendingLike = true;
        mPendingLevelID = levelProperty->asString();
        mPendingLevelPackID = pack;
    };

    PackageLevelHandler* store = PackageLevelHandler::getInstance();
    const std::optional<std::string> cachedPack = store->getLevelPackageIDWithIdOrName(pack);
    if (!cachedPack) {
        recordPendingLike();
        // The pack is unknown, so the page's albums are fetched; their arrival as RT_Albums picks
        // up a waiting like.
        mFacebookManager->fetchAlbums(mSocialSettings.pageId);
        return;
    }
    if (id == 1102) {
        Logger::printf(kTovikGameViewControllerSocialTag, Logger::SEV_DEBUG, "cachedLevelPackID: %s\n",
                       cachedPack->c_str());
        // One cached level is enough to count the pack as loaded, and no photos are fetched again.
        if (!store->existLevelsWithLevelPackageId(*cachedPack)) mFacebookManager->fetchPhotos(*cachedPack);
        return;
    }
    const std::optional<Level> level = store->getLevelObjectWithLevelName(levelName, *cachedPack);
    const std::optional<std::string> levelId = store->getLevelIDWithLevelName(levelName, *cachedPack);
    // The pack is known but this level is not. Its photos are fetched, and RT_Photos sends a
    // waiting 1106 again.
    if (!levelId || !level) {
        recordPendingLike();
        mFacebookManager->fetchPhotos(*cachedPack);
        return;
    }
    Logger::printf(kTovikGameViewControllerSocialTag, Logger::SEV_DEBUG, "cachedLevelID: %s\n", levelId->c_str());
    Logger::printf(kTovikGameViewControllerSocialTag, Logger::SEV_DEBUG, "cachedNumberLikes: %s\n",
                   level->numberOfLikes.c_str());
    Logger::printf(kTovikGameViewControllerSocialTag, Logger::SEV_DEBUG, "userLikes: %s\n", level->userLikes.c_str());
    if (id == 1103) {
        mFacebookManager->getLikesForItem(*levelId);
    } else if (id == 1104) {
        // The screen hears the cached values now; the refresh is for its next ask.
        PropertyList reply;
        // The store keeps counts as text; atoi turns "12" into 12 and empty or non-numeric text
        // into 0.
        reply.setValueForKey("NumberLikes", Property(std::atoi(level->numberOfLikes.c_str())));
        reply.setValueForKey("UserLikes", Property(std::atoi(level->userLikes.c_str())));
        broadcast_internal(1105, reply);
        mFacebookManager->getLikesForItem(*levelId);
    } else {
        // Only 1106 gets this far. Its 1107 reply comes from requestSuccessful or requestFailed.
        mFacebookManager->likeItem(*levelId);
    }
}

// --- Social actions ---------------------------------------------------------------------

void TovikGameViewController::publishAction_internal(const Message& message) {
    std::printf("MID_PublishFacebookAction\n");
    const Property* action = propertyOf(message, "ActionType");
    const Property* objectType = propertyOf(message, "ObjectType");
    const Property* title = propertyOf(message, "ObjectTitle");
    const Property* album = propertyOf(message, "AlbumName");
    const Property* caption = propertyOf(message, "PhotoCaption");
    // All five properties are required, and a message lacking one leaves an earlier pending action
    // untouched.
    if (action == nullptr || objectType == nullptr || title == nullptr || album == nullptr || caption == nullptr) return;
    mPendingFacebookActionType = action->asString();
    mPendingFacebookObjectType = objectType->asString();
    mPendingFacebookObjectTitle = title->asString();
    mPendingFacebookPhotoIndex = caption->asString();
    // The action waits through two lookups, the album by name and then the photo by caption. The
    // flag is raised before the fetch because both result cases skip their work without it.
    mHasPendingActionToPublish = true;
    if (mFacebookManager != nullptr) mFacebookManager->fetchAlbumByName(album->asString(), mSocialSettings.pageId);
}

// --- Results --------------------------------------------------------------------------------

void TovikGameViewController::requestSuccessful(int type, const nlohmann::json& list) {
    // By default dump throws on text that is not valid UTF-8. The replace handler substitutes such
    // bytes, so logging a reply cannot break its handling.
    Logger::printf(kTovikGameViewControllerSocialTag, Logger::SEV_DEBUG, "Request returned successfully: %i - %s\n",
                   type, list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    PackageLevelHandler* store = PackageLevelHandler::getInstance();
    const auto clearPendingLike = [this]() {
        mHasPendingLike = false;
        mPendingLevelPackID.clear();
        mPendingLevelID.clear();
    };
    // Rebuilds the properties of the original like message, so the stored like can travel the
    // normal message path again.
    const auto pendingLikeProperties = [this]() {
        PropertyList properties;
        properties.setValueForKey("LevelPackID", Property(mPendingLevelPackID));
        properties.setValueForKey("LevelID", Property(mPendingLevelID));
        return properties;
    };
    switch (type) {
        case FacebookManager::RT_Albums:
            store->saveLevelPackages(list);
            if (!mHasPendingLike) break;
            if (store->getLevelPackageIDWithIdOrName(mPendingLevelPackID)) {
                // 1103 fetches the photos; the like stays waiting for them.
                broadcast_internal(1103, pendingLikeProperties());
            } else {
                // The albums have arrived and the pack is still unknown, so the like is given up;
                // asking again would only fetch the same albums.
                clearPendingLike();
            }
            break;
        case FacebookManager::RT_Photos:
            for (const nlohmann::json& photo : list) store->saveLevel(photo);
            if (!mHasPendingLike) break;
            if (const std::optional<std::string> pack = store->getLevelPackageIDWithIdOrName(mPendingLevelPackID)) {
                int number = 0;
                std::sscanf(mPendingLevelID.c_str(), "%i", &number);
                // 1106 is sent again only when the level is now cached. Otherwise
                // levelLikes_internal would miss it, fetch the photos once more and come back here
                // in a circle.
                if (store->getLevelIDWithLevelName(levelNameFor(number), *pack)) {
                    broadcast_internal(1106, pendingLikeProperties());
                }
            }
            // Cleared whether or not the like was sent, so a later photo answer does not send it
            // twice.
            clearPendingLike();
            break;
        case FacebookManager::RT_LikeInfo:
            // The shape is checked before any member is read, and an answer without like_info
            // leaves the store as it was.
            if (!list.empty() && list[0].is_object() && list[0].contains("like_info")) {
                store->updateLevelInfo(list[0]["like_info"], PackageLevelHandler::textOf(list[0], "object_id"));
            }
            break;
        case FacebookManager::RT_Like: {
            const nlohmann::json* first = list.empty() ? nullptr : &list[0];
            // Success is a first entry with exactly one member whose value is the string "true",
            // whatever its key. A JSON boolean true, or a second member, counts as failure and
            // gives LikeSuccessful 0.
            const bool liked = first != nullptr && first->is_object() && first->size() == 1 &&
                               first->begin()->is_string() && first->begin()->get<std::string>() == "true";
            if (liked) Logger::printf(kTovikGameViewControllerSocialTag, Logger::SEV_DEBUG, "SUCCESS\n");
            PropertyList reply;
            reply.setValueForKey("LikeSuccessful", Property(liked ? 1 : 0));
            broadcast_internal(1107, reply);
            break;
        }
        case FacebookManager::RT_AlbumByName:
            if (!mHasPendingActionToPublish) break;
            // No such album means there is no photo to publish about, so the action is dropped and
            // no 1109 follows.
            if (list.empty()) {
                mHasPendingActionToPublish = false;
                Logger::printf(kTovikGameViewControllerSocialTag, Logger::SEV_DEBUG, "RESPONSE WAS EMPTY!\n");
            } else if (!list[0].is_object()) {
                mHasPendingActionToPublish = false;
            } else if (mFacebookManager != nullptr) {
                // The flag stays up here, as the photo's answer still has to find the action
                // waiting.
                mFacebookManager->fetchPhotoByIndex(mPendingFacebookPhotoIndex,
                                                    PackageLevelHandler::textOf(list[0], "object_id"));
            }
            break;
        case FacebookManager::RT_PhotoByCaption:
            if (!mHasPendingActionToPublish || list.empty()) break;
            if (list[0].is_object() && mFacebookManager != nullptr) {
                mFacebookManager->publishActionWithType(
                    mPendingFacebookActionType, mPendingFacebookObjectType, mPendingFacebookObjectTitle,
                    PackageLevelHandler::textOf(list[0], "object_id"),
                    Quendal::TextManager::getISOLanguageCountryCodeForCurrentLanguage(),
                    PackageLevelHandler::textOf(list[0], "src_big"));
            }
            // Lowering the flag keeps a second photo answer from publishing the same action again.
            // The 1109 goes out as soon as the publish call has returned.
            mHasPendingActionToPublish = false;
            broadcast_internal(1109);
            break;
        default: break;
    }
}

// A failed like still gets its 1107, with 0, so the asker is not left waiting. A failed photo
// upload releases the kept screenshot, and other failures change nothing here.
void TovikGameViewController::requestFailed(int type, const SocialClient::Error&) {
    if (type == FacebookManager::RT_Like) {
        PropertyList reply;
        reply.setValueForKey("LikeSuccessful", Property(0));
        broadcast_internal(1107, reply);
    } else if (type == FacebookManager::RT_PhotoUpload) {
        mSocialShot = SocialPicture();
    }
}

}  // namespace Tovik
