// The shell's single entry for the engine's messages: one dispatch on the id,
// the work done here or handed to the controller's operations, and replies
// broadcast from inside the handler so they reach every receiver before the
// request's own broadcast goes on.

#include "TovikGameViewController.h"

#include "Analytics/Network/QXDReachability.h"
#include "Analytics/QXDAnalytics.h"
#include "Data/GameMessages.h"
#include "DropboxFileHandler.h"
#include "DropboxResources.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Graphics/Textures/TextureManager.h"
#include "AdInterstitial.h"
#include "GameCenterManager.h"
#include "AgentsPackAssetManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Platform/PList.h"
#include "System/AppLifecycle.h"
#include "System/BuildInfo.h"
#include "System/LinkOpener.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "ZorbPackAssetManager.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace Tovik {

using Quendal::Logger;
using Quendal::Message;
using Quendal::Property;
using Quendal::PropertyList;

namespace {

constexpr const char* kBridge = "Bridge";
// First and last message ids the table covers, both ends included. The table's size and every
// index into it are derived from these two, so an id outside them cannot get an entry until the
// bound is moved.
constexpr int kFirstTableId = 1003;
constexpr int kLastTableId = 1174;
// Dialogue ids as they arrive in the "ID" property of a yes or no answer. dialogueAnswer acts on
// these two values and leaves other dialogues to later receivers.
constexpr int kMessagesCloudSyncDialogue = 17;
constexpr int kQuitDialogue = 7;  // the title menu's back key: "Quit the game?"
// Key under which openDatabase closes and reopens the player's database. Both calls must use the
// same key, or the old connection would stay open beside the new one.
constexpr int kUserDatabaseKey = 1000;

// What messageRx returns to the broadcaster: 0 leaves the message to later receivers, 1 claims it.
// Handlers return the same values, but for most ids the table's verdict replaces what they return.
enum : int { kMessagesPassedOn = 0, kMessagesConsumed = 1 };

// "{key=value, ...}" in key order, for the printed log of the messages.
std::string oneLine_internal(const PropertyList& properties) {
    // The opening brace is already in the string, so a size above 1 means an entry has been
    // written and a separator is due. No properties give "{}", while two give "{a=1, b=2}".
    std::string out = "{";
    for (const auto& [key, property] : properties) {
        if (out.size() > 1) out += ", ";
        out += key + "=" + property.asString();
    }
    return out + "}";
}

// Builds the property list for replies that carry a single int. Flags travel as 1 or 0 because a
// receiver that checks the type the way require_internal does would refuse anything but an int.
PropertyList intReply_internal(const char* key, int value) {
    PropertyList properties;
    properties.setValueForKey(key, Property(value));
    return properties;
}

// While --log-messages prints a handler, the replies it broadcasts are
// printed under it, one level deeper for each nested handler.
int gLogDepth = 0;

// Maps the C++ type a handler asks for to the property type it must find. Anything other than int
// and float is treated as text, so a new numeric type needs its own branch here.
template <typename T>
constexpr Property::PropertyType propertyTypeOf() {
    if constexpr (std::is_same_v<T, int>) return Property::PT_INT;
    else if constexpr (std::is_same_v<T, float>) return Property::PT_FLOAT;
    else return Property::PT_STRING;
}

// A required property that is missing or of the wrong type would have the
// handler act on a default value; it is logged and the handler does nothing.
template <typename T>
bool require_internal(const Message& message, const char* key, T* value) {
    // The type must match exactly, with no conversion between numbers: an "ach_percent" sent as
    // the int 100 is refused because the handler asks for a float. When the check fails, *value
    // keeps what it held before the call.
    constexpr Property::PropertyType type = propertyTypeOf<T>();
    const Property* property = message.mProperties.getValueForKey(key);
    if (property == nullptr || property->getType() != type) {
        // Indexed by the property type's numeric value, so the names must stay in the order of the
        // enum: text, int, float.
        static const char* const kTypeNames[] = {"text", "int", "float"};
        Logger::printf(kBridge, Logger::SEV_ERROR, "message %d: required %s \"%s\" %s\n", message.mID,
                       kTypeNames[type], key, property == nullptr ? "missing" : "mistyped");
        return false;
    }
    // The branch is chosen at compile time, so each instantiation contains just the accessor that
    // fits T. With an ordinary if, the text assignment would have to compile for an int target
    // too.
    if constexpr (type == Property::PT_INT) *value = property->asInt();
    else if constexpr (type == Property::PT_FLOAT) *value = property->asFloat();
    else *value = property->asString();
    return true;
}

// Adds an inclusive range check to require_internal, for ints that select a case or a slot. With 0
// and 8 as bounds, 8 is accepted and 9 is logged and refused. A refused number has already been
// written to *value, so callers must go by the returned bool and not by the value.
bool requireInRange_internal(const Message& message, const char* key, int first, int last, int* value) {
    if (!require_internal(message, key, value)) return false;
    if (*value < first || *value > last) {
        Logger::printf(kBridge, Logger::SEV_ERROR, "message %d: \"%s\" %d is outside %d..%d\n", message.mID, key,
                       *value, first, last);
        return false;
    }
    return true;
}

}  // namespace

// Holds the handlers as static functions, so that a plain function pointer can name each of them.
// Being nested in the controller, the struct can reach its private members. State lives in the
// controller that is passed in, and the handlers keep none of their own.
struct TovikGameViewController::MessageHandlers {
    typedef int (*Handler)(TovikGameViewController& controller, const Message& message);

    // How a table entry answers: always the same, or as its handler decides.
    enum Verdict { kPassedOn, kConsumed, kHandlerDecides };

    // The defaults describe an id nobody handles: no handler, message passed on. makeTable
    // overwrites just the ids it knows, and messageRx recognises the remaining gaps by the null
    // handler.
    struct Entry {
        Handler handler = nullptr;
        Verdict verdict = kPassedOn;
    };

    // One slot for each id from 1003 to 1174, 172 in all, gaps included. Looking up a message is
    // then a subtraction and an index: 1003 is slot 0 and 1174 is slot 171.
    typedef std::array<Entry, kLastTableId - kFirstTableId + 1> Table;

    // Returns a borrowed pointer; the controller keeps ownership. The result is null when the list
    // is shorter than the index or the slot is empty, so each caller tests it before use. Slot 0
    // serves the launch messages, 1 the boot message and 2 the end-of-story ones.
    static AdInterstitial* interstitial_internal(TovikGameViewController& controller, size_t index) {
        return index < controller.mInterstitials.size() ? controller.mInterstitials[index].get() : nullptr;
    }

    // Claims a message without doing any work. This differs from leaving the id out of the table,
    // which would pass the message on to later receivers.
    static int nothing(TovikGameViewController&, const Message&) { return kMessagesConsumed; }

    // Shared by every social id in the table; the controller tells them apart by the message
    // itself. The int it returns has no effect on these entries, since each has a fixed verdict:
    // 1065, 1071 and 1079 pass on, the others are consumed.
    static int social(TovikGameViewController& controller, const Message& message) {
        return controller.socialMessageRx_internal(message);
    }

    // Serves id 0, which lies outside the table, so messageRx consumes the message whatever is
    // returned. Both properties are checked before anything is reported, so a malformed message
    // produces neither an achievement nor an analytics event.
    static int achievementUnlocked(TovikGameViewController& controller, const Message& message) {
        std::string identifier;
        float percent = 0.0f;
        if (!require_internal(message, "ach_identifier", &identifier) ||
            !require_internal(message, "ach_percent", &percent))
            return kMessagesConsumed;
        if (GameCenterManager* manager = controller.mGameCenterManager.get()) {
            manager->reportAchievement(manager->getAchievementForIdentifier(identifier), percent);
        }
        // The event is broadcast even when there is no Game Center manager to report to, so
        // analytics do not depend on that service. It goes out as a message, not as a direct call,
        // and therefore passes through the same dispatch as events from the engine.
        PropertyList event;
        event.setValueForKey("Event", Property("game_action"));
        event.setValueForKey("player_id", Property("NULL"));
        event.setValueForKey("context", Property("achievement"));
        event.setValueForKey("action", Property("unlocked"));
        event.setValueForKey("type", Property(identifier));
        broadcast_internal(MID_LogAnalyticsEvent, event);
        return kMessagesConsumed;
    }

    // Serves id 1. The view is shown for an authenticated player; without a manager or a signed-in
    // player, message 2 is broadcast in its place.
    static int showAchievementsUI(TovikGameViewController& controller, const Message&) {
        GameCenterManager* manager = controller.mGameCenterManager.get();
        if (manager != nullptr && manager->IsPlayerAuthenticated()) {
            controller.showAchievementsView();
        } else {
            broadcast_internal(2);
        }
        return kMessagesConsumed;
    }

    static int requestDevFileList(TovikGameViewController& controller, const Message& message) {
        std::string extension, dir;
        if (!require_internal(message, "extension", &extension) || !require_internal(message, "dir", &dir))
            return kMessagesConsumed;
        Logger::printf(kBridge, Logger::SEV_DEBUG, "requested extension: %s\n", extension.c_str());
        const DropboxFileHandler* handler = DropboxFileHandler::getInstancePtr();
        bool allowed = false;
        // A request passes when its text occurs anywhere inside an allowed extension, so "png"
        // matches an entry written "png" or ".png". The comparison is case-sensitive.
        for (const std::string& known : handler->mAllowedExtensions) {
            if (known.find(extension) != std::string::npos) allowed = true;
        }
        if (allowed && controller.mDropboxResource) {
            Logger::printf(kBridge, Logger::SEV_DEBUG, "this extension is ALLOWED in Dropbox.. requesting...\n");
            controller.mDropboxResource->getFilesInDirectory(dir, extension);
        } else {
            Logger::printf(kBridge, Logger::SEV_DEBUG, "extension NOT ALLOWED by dropbox, skipping request...\n");
            // A refused request is still answered: the controller's own callback gets an empty
            // file list with the same directory and extension. Without this call, whoever asked
            // would be left waiting for a list.
            controller.DropboxResourcesGotFiles({}, dir, extension);
        }
        return kMessagesConsumed;
    }

    // Both paths are required even when no Dropbox resource exists; in that case the request is
    // logged and consumed without an upload.
    static int uploadDevFile(TovikGameViewController& controller, const Message& message) {
        std::string source, destination;
        if (!require_internal(message, "src", &source) || !require_internal(message, "dest", &destination))
            return kMessagesConsumed;
        Logger::printf(kBridge, Logger::SEV_DEBUG, "upload request, source:%s dest:%s\n", source.c_str(),
                       destination.c_str());
        if (controller.mDropboxResource) controller.mDropboxResource->saveFile(source, destination);
        return kMessagesConsumed;
    }

    // Drops cached Dropbox files and has the texture manager react as it would to low memory. The
    // message is passed on so that later receivers can drop what they hold as well.
    static int invalidateDevCache(TovikGameViewController& controller, const Message&) {
        if (controller.mDropboxResource) controller.mDropboxResource->invalidateCache();
        if (Quendal::TextureManager* textures = Quendal::TextureManager::getManager()) textures->memoryWarning(false);
        return kMessagesPassedOn;
    }

    // No Dropbox resource counts as logged out, so the reply 1008 is sent in every case, with 1 or
    // 0.
    static int requestDropboxLoggedIn(TovikGameViewController& controller, const Message&) {
        const bool loggedIn = controller.mDropboxResource && controller.mDropboxResource->isLoggedIn();
        broadcast_internal(1008, intReply_internal("loggedIn", loggedIn ? 1 : 0));
        return kMessagesConsumed;
    }

    static int dropboxLogout(TovikGameViewController& controller, const Message&) {
        if (controller.mDropboxResource) controller.mDropboxResource->logOut();
        // The Dropbox handler is taken out of the file manager so that file lookups no longer go
        // through it after the logout. The flag below must change together with this, because it
        // records whether the handler is installed.
        Quendal::FileManager::getInstancePtr()->removeFileHandler(DropboxFileHandler::getInstancePtr());
        controller.mDropboxHandlerInstalled = false;
        return kMessagesConsumed;
    }

    static int appDidBecomeActive(TovikGameViewController& controller, const Message&) {
        controller.mSuspended = false;
        return kMessagesPassedOn;
    }

    // The properties become the event's context in key order; at "Event" the
    // two identities start as "NULL", so a sender's own "player_id" (sorting
    // after it) wins.
    static int logAnalyticsEvent(TovikGameViewController& controller, const Message& message) {
        // Looked up before the loop because the event's name is passed separately from the
        // context. A message without it is consumed with no event logged.
        const Property* event = message.mProperties.getValueForKey("Event");
        if (event == nullptr) {
            std::printf("Analytics error, no key 'Event' in message property list!\n");
            return kMessagesConsumed;
        }
        PList context;
        PList::Dict& entries = context.mutableDict();
        for (const auto& [key, property] : message.mProperties) {
            // "Event" itself never enters the context; its place in the order is where the two
            // defaults are written. Uppercase sorts before lowercase, so "action", "device_id" and
            // "player_id" all come later, and a sender's value overwrites the default.
            if (key == "Event") {
                entries["device_id"] = PList::string("NULL");
                entries["player_id"] = PList::string("NULL");
            } else {
                entries[key] = PList::string(property.asString());
            }
        }
        // A sink installed on the controller takes the event in place of the analytics manager,
        // never in addition to it. With neither present the event is dropped, and the message
        // still counts as consumed.
        if (controller.mAnalyticsSink) {
            controller.mAnalyticsSink(event->asString(), context);
        } else if (QXDAnalytics* analytics = QXDAnalytics::sharedAnalyticsManager()) {
            analytics->logAnalyticsEvent(std::optional<std::string>(event->asString()), &context);
        }
        return kMessagesConsumed;
    }

    // The title menu asks whether to quit and leaves the answer to the
    // shell, which alone can end the application; its "no" needs nothing.
    static int dialogueAnswer(TovikGameViewController& controller, const Message& message) {
        // Both answers arrive here, and the message id tells yes from no. The table lets this
        // handler decide, so its return value counts: a missing "ID" or an unknown dialogue goes
        // on to the receivers that may own it. Answering no to dialogue 7 also ends up passed on,
        // because 7 is not the cloud dialogue's 17.
        int id = 0;
        if (!require_internal(message, "ID", &id)) return kMessagesPassedOn;
        const bool yes = message.mID == MID_DialogueYes;
        if (id == kQuitDialogue && yes) {
            AppLifecycle::requestQuit();
            return kMessagesConsumed;
        }
        if (id != kMessagesCloudSyncDialogue) return kMessagesPassedOn;
        // The setting is stored for a no as well as for a yes. It is written before the fetch, so
        // code that consults it during the fetch already sees the new choice.
        GameSettings::setCloudSyncSetting(yes);
        if (yes) controller.getRemotePlayerData();
        return kMessagesConsumed;
    }

    // The sibling game's schemes in order; the next is asked only when the
    // one before cannot be opened.
    static int requestOtherGameInstalled(TovikGameViewController& controller, const Message&) {
        int installed = 0;
        for (const std::string& scheme : controller.mLinks.siblingSchemes) {
            if (LinkOpener::shared().canOpenURL(scheme)) {
                installed = 1;
                break;
            }
        }
        broadcast_internal(MID_NotifyOtherGameInstalled, intReply_internal("installed", installed));
        return kMessagesConsumed;
    }

    // "verbose" is optional: when absent it means the short form, and nothing is logged. Only the
    // value 1 asks for the long form.
    static bool verbose_internal(const Message& message) {
        const Property* verbose = message.mProperties.getValueForKey("verbose");
        return verbose != nullptr && verbose->asInt() == 1;
    }

    static int requestAppVersion(TovikGameViewController&, const Message& message) {
        const std::string v = BuildInfo::version(), b = BuildInfo::buildNumber(), d = BuildInfo::buildDate();
        Logger::printf(kBridge, Logger::SEV_INFO, "Application Version: %s Build No: %s Build Date: %s\n", v.c_str(),
                       b.c_str(), d.c_str());
        PropertyList reply;
        // With version 1.2, build 34 and date D, the verbose reply is "v1.2 BUILD 34 (D)" and the
        // plain one is "1.2". The log line above carries all three values either way.
        reply.setValueForKey("version", Property(verbose_internal(message) ? "v" + v + " BUILD " + b + " (" + d + ")" : v));
        broadcast_internal(MID_NotifyAppVersion, reply);
        return kMessagesConsumed;
    }

    static int requestBuildInfo(TovikGameViewController&, const Message& message) {
        const std::string v = BuildInfo::version(), b = BuildInfo::buildNumber(), d = BuildInfo::buildDate();
        const std::string i = BuildInfo::buildInfo();
        Logger::printf(kBridge, Logger::SEV_INFO, "Application Version: %s Build No: %s Build Date: %s Build Info: %s\n",
                       v.c_str(), b.c_str(), d.c_str(), i.c_str());
        PropertyList reply;
        // The build info is sent in full regardless of "verbose", which affects the "version" text
        // alone. The verbose text here has a line break before the date, so it takes two lines on
        // screen.
        reply.setValueForKey("buildInfo", Property(i));
        reply.setValueForKey("version",
                             Property(verbose_internal(message) ? "Version: " + v + " - PCL: " + b + "\n" + d : v));
        broadcast_internal(MID_NotifyBuildInfo, reply);
        return kMessagesConsumed;
    }

    // Reply 1024 follows at once and also when there is no manager. It confirms that the request
    // was handled, not that the player is signed in.
    static int authenticateLocalPlayer(TovikGameViewController& controller, const Message&) {
        if (controller.mGameCenterManager) controller.mGameCenterManager->authenticateLocalPlayer();
        broadcast_internal(1024);
        return kMessagesConsumed;
    }

    static int requestDatabaseUpdateSteps(TovikGameViewController& controller, const Message&) {
        std::string user, shipped;
        // When the paths cannot be determined the count is 0, and the reply is sent all the same.
        // The sender learns that there is nothing to step through and is not left waiting.
        const int steps = databasePaths(&user, &shipped) ? controller.getDatabaseUpdateSteps(user, shipped) : 0;
        broadcast_internal(1028, intReply_internal("numSteps", steps));
        return kMessagesPassedOn;
    }

    // Makes one updateDatabaseAt call for each message, so the sender drives the update by
    // repeating it. The count announced by requestDatabaseUpdateSteps comes from the same pair of
    // paths.
    static int updateDatabaseStep(TovikGameViewController& controller, const Message&) {
        std::string user, shipped;
        if (databasePaths(&user, &shipped)) controller.updateDatabaseAt(user, shipped);
        return kMessagesPassedOn;
    }

    static int openDatabase(TovikGameViewController&, const Message&) {
        std::string user, shipped;
        // Leaving before the close matters: if the paths are unknown, the database that is open
        // now stays open. Once past this point the old connection under the key is closed first,
        // then the user's file is opened under that same key.
        if (!databasePaths(&user, &shipped)) return kMessagesPassedOn;
        Quendal::DatabaseManager::closeDatabase(kUserDatabaseKey);
        Quendal::DatabaseManager::openDatabase(user, kUserDatabaseKey);
        return kMessagesPassedOn;
    }

    static int resetDatabase(TovikGameViewController& controller, const Message&) {
        std::string user, shipped;
        if (databasePaths(&user, &shipped)) controller.resetDatabaseAt(user, shipped);
        return kMessagesPassedOn;
    }

    static int openURL(TovikGameViewController& controller, const Message& message) {
        // Checked before the link is even read, since guided access is meant to keep the user
        // inside the application. The request is consumed, so no later receiver opens the link
        // either.
        if (controller.mGuidedAccess) {
            Logger::printf("SVK", Logger::SEV_DEBUG, "Guided access is enabled, ignoring url request!\n");
            return kMessagesConsumed;
        }
        int link = 0;
        if (!requireInRange_internal(message, "URLName", 0, 8, &link)) return kMessagesConsumed;
        const BridgeLinks& links = controller.mLinks;
        LinkOpener& opener = LinkOpener::shared();
        switch (link) {
            // Russian players get their own page. For others the social application is tried, and
            // the web page follows if it cannot be opened or if opening it fails: canOpenURL true
            // and openURL false still leads to the web page.
            case 0:
                if (Quendal::TextManager::mCurrentLanguage == Quendal::RUSSIAN) {
                    opener.openURL(links.socialRussianPage);
                } else if (!opener.canOpenURL(links.socialAppProfile) || !opener.openURL(links.socialAppProfile)) {
                    // Without the social network's application the web page does.
                    opener.openURL(links.redirectBase + "/jdq/fb");
                }
                break;
            case 2: opener.openURL(links.redirectBase + "/svk/gift"); break;
            case 3: opener.openURL(links.siblingStorePage); break;
            case 4: opener.openURL(links.redirectBase + "/jdq/playmore"); break;
            case 5: opener.openURL(links.redirectBase + "/svk/rate"); break;
            case 6: opener.openURL(links.termsOfUse); break;
            case 7: opener.openURL(links.privacyPolicy); break;
            case 8: opener.openURL(links.helpSite); break;
            // Reached by 1, which passes the range check but has no page of its own here; the
            // message is consumed without opening anything.
            default: break;
        }
        return kMessagesConsumed;
    }

    static int openAffiliateLink(TovikGameViewController& controller, const Message&) {
        LinkOpener::shared().openURL(controller.mLinks.affiliateStoreLink);
        return kMessagesConsumed;
    }

    // The stored age against the threshold sets the features, then the age's
    // consequences follow; the message goes on to the screens.
    static int ageChanged(TovikGameViewController& controller, const Message&) {
        const std::string& eventName = TK::PlayerDataColumns[2];
        Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, TK::PlayerDataColumns[3], TK::PlayerDataColumns[0],
                                      eventName + "='" + "EDOB" + "'");
        // No stored row gives age 0. The comparison below is strict, so a player exactly at
        // LOWER_AGE_RANGE counts as below it.
        const int age = row.next() ? row.getIntAtIndex(0) : 0;
        const bool above = age > TK::LOWER_AGE_RANGE;
        GameSettings::aboveMinAge = above;
        // Read before it is overwritten, because handleAgeChange needs both the old and the new
        // age. The settings are all in place by the time it runs.
        const int previous = GameSettings::currentAge;
        GameSettings::currentAge = age;
        // Feature 0 stays on at every age, and the interstitial handlers test it. The loop
        // therefore starts at 1 and gives all the other features the age's verdict.
        GameSettings::enabledFeatures[0] = true;
        for (int i = 1; i < GameSettings::mEnabledFeatureCount; ++i) GameSettings::enabledFeatures[i] = above;
        controller.handleAgeChange(previous, age);
        return kMessagesPassedOn;
    }

    // Asked of the network as it is now: the status the controller keeps never
    // records a loss of the network, so it would answer "connected" after one.
    static int networkConnectionTest(TovikGameViewController&, const Message&) {
        QXDReachability& reachability = QXDReachability::sharedReachability();
        const int connected = reachability.internetConnectionStatus();
        const int wifi = reachability.internetConnectionStatus();
        PropertyList reply;
        // Any non-zero status counts as connected, and the value 2 as wifi. A status of 1 is
        // reported as connected but not on wifi, 0 as neither.
        reply.setValueForKey("IsConnected", Property(connected != 0 ? 1 : 0));
        reply.setValueForKey("IsConnectedToWifi", Property(wifi == 2 ? 1 : 0));
        broadcast_internal(1035, reply);
        return kMessagesConsumed;
    }

    // Shows the advertisement only if it has already been loaded, so a launch is not held up by
    // one still on its way. cacheLaunchInterstitial is the call that gets it loaded beforehand.
    static int showLaunchInterstitial(TovikGameViewController& controller, const Message&) {
        AdInterstitial* ad = interstitial_internal(controller, 0);
        if (GameSettings::enabledFeatures[0] && ad != nullptr && ad->state() == AdInterstitial::kStateLoaded) ad->showAd();
        return kMessagesPassedOn;
    }

    static int cacheLaunchInterstitial(TovikGameViewController& controller, const Message&) {
        AdInterstitial* ad = interstitial_internal(controller, 0);
        if (GameSettings::enabledFeatures[0] && ad != nullptr) ad->cacheAd();
        return kMessagesPassedOn;
    }

    // Unlike the launch interstitial, this one is asked to show without a check of its state.
    static int showBootInterstitial(TovikGameViewController& controller, const Message&) {
        AdInterstitial* ad = interstitial_internal(controller, 1);
        if (GameSettings::enabledFeatures[0] && ad != nullptr) ad->showAd();
        return kMessagesPassedOn;
    }

    // The screen number is passed to showAds as it came. A missing or out-of-range number leaves
    // the banner as it is.
    static int showBanner(TovikGameViewController& controller, const Message& message) {
        int screen = 0;
        if (requireInRange_internal(message, "ScreenName", 0, 100000, &screen)) controller.showAds(screen);
        return kMessagesConsumed;
    }

    static int hideBanner(TovikGameViewController& controller, const Message&) {
        controller.hideAds();
        return kMessagesConsumed;
    }

    static int openFullVersionLink(TovikGameViewController& controller, const Message&) {
        // Closes the advertisement container; no store page is opened from here.
        controller.buyFullVersion();
        return kMessagesConsumed;
    }

    // The end-of-story interstitial follows the storyline: a storyline without
    // a zone shows nothing and leaves the interstitial as it was.
    static int showLevelInterstitial(TovikGameViewController& controller, const Message&) {
        std::string zone;
        AdInterstitial* ad = interstitial_internal(controller, 2);
        if (!controller.getLevelInterstitialZoneId(&zone) || ad == nullptr) return kMessagesConsumed;
        // The result flag belongs to the zone loaded before, so it is cleared when the zone
        // changes. If the zone is the same, both are left alone and an advertisement cached for it
        // can still be used.
        if (zone != ad->zoneId()) {
            controller.mHasBurstlyResultInterstital = false;
            ad->setZoneId(zone);
        }
        ad->showAd();
        return kMessagesConsumed;
    }

    static int cacheLevelInterstitial(TovikGameViewController& controller, const Message&) {
        std::string zone;
        AdInterstitial* ad = interstitial_internal(controller, 2);
        if (!controller.getLevelInterstitialZoneId(&zone) || ad == nullptr) return kMessagesConsumed;
        // Caching starts afresh even for an unchanged zone: the earlier result is forgotten, and
        // the zone is set before cacheAd so that the request is made for the current storyline.
        controller.mHasBurstlyResultInterstital = false;
        ad->setZoneId(zone);
        ad->cacheAd();
        return kMessagesConsumed;
    }

    static int showInterstitialByIndex(TovikGameViewController&, const Message& message) {
        int index = 0;
        requireInRange_internal(message, "BIAL", 0, 2, &index);
        return kMessagesConsumed;
    }

    // The local player data is set up before the remote data is requested, so the local state is
    // in place when the cloud's answer arrives.
    static int gameLoaded(TovikGameViewController& controller, const Message&) {
        controller.mGameHasLoaded = true;
        controller.initLocalPlayerData();
        controller.getRemotePlayerData();
        return kMessagesConsumed;
    }

    static int requestDownloadAvailable(TovikGameViewController& controller, const Message&) {
        broadcast_internal(MID_NotifyDownloadAvailable,
                           intReply_internal("isDownloadAvailable", controller.mHasAssetsToDownload ? 1 : 0));
        return kMessagesConsumed;
    }

    static int setupContentService(TovikGameViewController& controller, const Message&) {
        controller.setupContentService();
        return kMessagesConsumed;
    }

    static int checkContentCatalog(TovikGameViewController& controller, const Message&) {
        controller.checkContentCatalog();
        return kMessagesConsumed;
    }

    static int showDownloadAlert(TovikGameViewController& controller, const Message&) {
        // Without assets to download the request is consumed quietly. The same flag feeds the
        // reply in requestDownloadAvailable, so the alert and that answer agree.
        if (controller.mHasAssetsToDownload) controller.presentDownloadAlert();
        return kMessagesConsumed;
    }

    static int setupLocalizedVoice(TovikGameViewController& controller, const Message&) {
        controller.setupLocalizedVoice();
        return kMessagesConsumed;
    }

    static int stopLocalizedVoiceDownload(TovikGameViewController& controller, const Message&) {
        controller.stopLocalizedVoiceDownload();
        return kMessagesConsumed;
    }

    static int fetchZorbPackCatalog(TovikGameViewController& controller, const Message&) {
        if (controller.mZorbPackAssetManager) controller.mZorbPackAssetManager->requestVOSKAssetCatalog();
        return kMessagesConsumed;
    }

    static int fetchAgentsPackCatalog(TovikGameViewController& controller, const Message&) {
        if (controller.mAgentsPackAssetManager) controller.mAgentsPackAssetManager->requestVOSKAssetCatalog();
        return kMessagesConsumed;
    }

    static int cancelZorbPackDownload(TovikGameViewController& controller, const Message&) {
        // The manager's pointer is handed over without a null test, so cancelPackDownload is also
        // called when no manager exists. The agents pack is cancelled the same way.
        controller.cancelPackDownload(controller.mZorbPackAssetManager.get());
        return kMessagesConsumed;
    }

    static int cancelAgentsPackDownload(TovikGameViewController& controller, const Message&) {
        controller.cancelPackDownload(controller.mAgentsPackAssetManager.get());
        return kMessagesConsumed;
    }

    // Both packs share one operation and differ in the SQL script and the manager given to it. The
    // message is passed on, so later receivers learn of it after the script has been run.
    static int runZorbPackUpdateScript(TovikGameViewController& controller, const Message&) {
        controller.runPackUpdateScript("/Tovik/Data/UpdateScripts/update_db_zorb_iap.sql",
                                       controller.mZorbPackAssetManager.get());
        return kMessagesPassedOn;
    }

    static int runAgentsPackUpdateScript(TovikGameViewController& controller, const Message&) {
        controller.runPackUpdateScript("/Tovik/Data/UpdateScripts/update_db_agents_iap.sql",
                                       controller.mAgentsPackAssetManager.get());
        return kMessagesPassedOn;
    }

    static int syncContentPackStates(TovikGameViewController& controller, const Message&) {
        controller.synchronizeZorbPackState();
        controller.synchronizeAgentsPackState();
        return kMessagesPassedOn;
    }

    // The answer is fixed at 0, yet it is still sent, because the sender expects a reply to its
    // question.
    static int requestGameTransitionAvailable(TovikGameViewController&, const Message&) {
        broadcast_internal(1059, intReply_internal("exists", 0));
        return kMessagesConsumed;
    }

    static int requestTwitterAvailableForShare(TovikGameViewController&, const Message&) {
        // Slot 3 is among the features ageChanged switches by age, so after an age at or below the
        // threshold this answers 0.
        broadcast_internal(1073, intReply_internal("isAvailable", GameSettings::enabledFeatures[3] ? 1 : 0));
        return kMessagesPassedOn;
    }

    static int languageChanged(TovikGameViewController& controller, const Message&) {
        controller.loadLocalizationScript();
        // The advertisements' targeting names the language.
        controller.retarget_internal(false);
        return kMessagesConsumed;
    }

    static int openInAppURL(TovikGameViewController& controller, const Message& message) {
        int link = 0;
        if (!requireInRange_internal(message, "URLName", 0, 8, &link)) return kMessagesConsumed;
        // Two of the nine accepted numbers name a page: 0 the merchandise and 1 the calendar gift.
        // For 2 to 8 the key stays null and nothing is opened. The address comes from the text
        // manager, so it can differ by language.
        const char* key = link == 1 ? "URL_CALENDAR_GIFT_IOS" : link == 0 ? "URL_MERCH" : nullptr;
        if (key != nullptr) controller.goInAppUrl(Quendal::TextManager::getString(key), false);
        return kMessagesConsumed;
    }

    static int openReferralStore(TovikGameViewController& controller, const Message&) {
        controller.goReferralStore();
        return kMessagesConsumed;
    }

    static int fetchCloudPlayerData(TovikGameViewController& controller, const Message&) {
        // The cloud is asked only if the player has agreed to the sync, a choice dialogueAnswer
        // stores. The message goes on in either case.
        if (GameSettings::getCloudSyncSetting()) controller.getRemotePlayerData();
        return kMessagesPassedOn;
    }

    static int clearCloudData(TovikGameViewController& controller, const Message&) {
        controller.clearCloudData();
        return kMessagesPassedOn;
    }

    static int requestCloudAvailable(TovikGameViewController& controller, const Message&) {
        broadcast_internal(1098, intReply_internal("iCloudAvailable", controller.mICloudAvailable ? 1 : 0));
        return kMessagesConsumed;
    }

    static int requestBannerHeight(TovikGameViewController&, const Message&) {
        broadcast_internal(MID_NotifyBannerHeight, intReply_internal("height", 0));
        return kMessagesConsumed;
    }

    // Answers by broadcasting 1128, which has an entry of its own: a check leads straight to
    // downloadLocalizedVoice.
    static int checkLocalizedVoice(TovikGameViewController&, const Message&) {
        broadcast_internal(1128);
        return kMessagesConsumed;
    }

    // Left to later receivers while a voice download is pending.
    static int downloadLocalizedVoice(TovikGameViewController& controller, const Message&) {
        return controller.downloadLocalizedVoice() != 0 ? kMessagesConsumed : kMessagesPassedOn;
    }

    // 1131 is itself in the table, where it fetches the Zorb pack's catalog. Sending it as a
    // broadcast lets other receivers see it too, which a direct call would not. forwardTo1141 does
    // the same for the agents pack.
    static int forwardTo1131(TovikGameViewController&, const Message&) {
        broadcast_internal(1131);
        return kMessagesConsumed;
    }

    static int forwardTo1141(TovikGameViewController&, const Message&) {
        broadcast_internal(1141);
        return kMessagesConsumed;
    }

    static int requestGuidedAccess(TovikGameViewController& controller, const Message&) {
        // The reply's id, 1175, is one past the table's end, so this controller passes it on if it
        // comes back.
        broadcast_internal(1175, intReply_internal("enabled", controller.mGuidedAccess ? 1 : 0));
        return kMessagesConsumed;
    }

    static Table makeTable() {
        Table table;
        // The array's index operator does not check bounds, so an id below 1003 or above 1174
        // would write outside the table. Setting the same id twice keeps the later entry.
        auto set = [&table](int id, Handler handler, Verdict verdict) {
            table[static_cast<size_t>(id - kFirstTableId)] = Entry{handler, verdict};
        };
        // The letter must match what the handler intends, since a fixed verdict overrides its
        // return value. H is needed where the outcome varies with the message or the state: 1014,
        // 1015 and 1128.
        const Verdict C = kConsumed, P = kPassedOn, H = kHandlerDecides;
        set(1003, requestDevFileList, C);
        set(1005, uploadDevFile, C);
        set(1006, invalidateDevCache, P);
        set(1007, requestDropboxLoggedIn, C);
        set(1009, dropboxLogout, C);
        set(1010, openReferralStore, C);
        set(1012, appDidBecomeActive, P);
        set(1013, logAnalyticsEvent, C);
        set(1014, dialogueAnswer, H);
        set(1015, dialogueAnswer, H);
        set(1017, requestOtherGameInstalled, C);
        set(1019, requestAppVersion, C);
        set(1021, requestBuildInfo, C);
        set(1023, authenticateLocalPlayer, C);
        set(1025, nothing, C);
        set(1027, requestDatabaseUpdateSteps, P);
        set(1029, updateDatabaseStep, P);
        set(1031, openDatabase, P);
        set(1032, resetDatabase, P);
        set(1033, openURL, C);
        set(1034, networkConnectionTest, C);
        set(1036, showLaunchInterstitial, P);
        set(1037, cacheLaunchInterstitial, P);
        set(1038, nothing, C);
        set(1040, showLevelInterstitial, C);
        set(1041, cacheLevelInterstitial, C);
        set(1042, showBanner, C);
        set(1043, hideBanner, C);
        set(1044, showInterstitialByIndex, C);
        set(1045, nothing, C);
        set(1046, gameLoaded, C);
        set(1047, openFullVersionLink, C);
        set(1048, openAffiliateLink, C);
        set(1049, nothing, C);
        set(1050, setupContentService, C);
        set(1051, checkContentCatalog, C);
        set(1052, requestDownloadAvailable, C);
        set(1054, showDownloadAlert, C);
        set(1058, requestGameTransitionAvailable, C);
        set(1065, social, P);
        set(1071, social, P);
        set(1072, requestTwitterAvailableForShare, P);
        set(1074, social, C);
        set(1076, social, C);
        set(1077, social, C);
        set(1079, social, P);
        set(1081, languageChanged, C);
        set(1082, openInAppURL, C);
        set(1096, fetchCloudPlayerData, P);
        set(1097, requestCloudAvailable, C);
        set(1102, social, C);
        set(1103, social, C);
        set(1104, social, C);
        set(1106, social, C);
        set(1108, social, C);
        set(1115, setupLocalizedVoice, C);
        set(1117, clearCloudData, P);
        set(1119, requestBannerHeight, C);
        set(1127, checkLocalizedVoice, C);
        set(1128, downloadLocalizedVoice, H);
        set(1129, stopLocalizedVoiceDownload, C);
        set(1130, forwardTo1131, C);
        set(1131, fetchZorbPackCatalog, C);
        set(1134, cancelZorbPackDownload, C);
        set(1139, runZorbPackUpdateScript, P);
        set(1140, forwardTo1141, C);
        set(1141, fetchAgentsPackCatalog, C);
        set(1144, cancelAgentsPackDownload, C);
        set(1149, runAgentsPackUpdateScript, P);
        set(1150, syncContentPackStates, P);
        set(1170, showBootInterstitial, P);
        set(1173, ageChanged, P);
        set(1174, requestGuidedAccess, C);
        return table;
    }

    static const Table& table() {
        // Built on first use and kept for the life of the program. The language guarantees that a
        // local static is initialised once, even if two threads arrive together, and it is never
        // changed afterwards.
        static const Table kTable = makeTable();
        return kTable;
    }
};

void TovikGameViewController::broadcast_internal(int id) {
    broadcast_internal(id, PropertyList());
}

// The common way out for replies. It runs inside the handler, so receivers may send messages of
// their own, and messageRx can be entered again before this returns; a handler should have its
// state in order before it broadcasts.
void TovikGameViewController::broadcast_internal(int id, const PropertyList& properties) {
    // A depth above 0 means a logged handler is running, so replies are printed under their
    // request. The width pads an empty string: depth 1 indents by two spaces, depth 2 by four.
    if (gLogDepth > 0) std::printf("%*sreply %d %s\n", gLogDepth * 2, "", id, oneLine_internal(properties).c_str());
    Message reply(Quendal::MC_GENERAL, id);
    reply.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(reply);
}

int TovikGameViewController::messageRx(const Message& message) {
    const int id = message.mID;
    const MessageHandlers::Entry* entry = nullptr;
    // The range test must come before the subtraction, since a smaller id would turn into a huge
    // unsigned index. An id in range always gets an entry, though its handler may be null.
    if (id >= kFirstTableId && id <= kLastTableId) {
        entry = &MessageHandlers::table()[static_cast<size_t>(id - kFirstTableId)];
    }
    // Ids 0 and 1 lie far below the table and are picked by hand, which saves about a thousand
    // empty slots. An id with no handler returns before any logging, so the printed log holds just
    // the messages this shell acts on.
    MessageHandlers::Handler handler = id == 0   ? MessageHandlers::achievementUnlocked
                                       : id == 1 ? MessageHandlers::showAchievementsUI
                                       : entry != nullptr ? entry->handler
                                                          : nullptr;
    if (handler == nullptr) return kMessagesPassedOn;
    if (mLogMessages) {
        std::printf("%*smessage %d %s\n", gLogDepth * 2, "", id, oneLine_internal(message.mProperties).c_str());
        // Raised after the message's own line is printed, so that what happens inside the handler
        // is indented under it.
        ++gLogDepth;
    }
    const int decided = handler(*this, message);
    // Ids 0 and 1 have no entry and keep this value. For the rest the entry's verdict wins, and
    // the handler's own answer is used just for kHandlerDecides: 1065 is passed on even if the
    // social handler returns 1.
    int verdict = kMessagesConsumed;
    if (entry != nullptr) {
        verdict = entry->verdict == MessageHandlers::kConsumed   ? kMessagesConsumed
                  : entry->verdict == MessageHandlers::kPassedOn ? kMessagesPassedOn
                                                                 : decided;
    }
    if (mLogMessages) {
        // Must undo the increment above exactly once, or later messages would be printed at the
        // wrong depth. The extra 2 in the width puts the verdict level with the replies: at depth
        // 0 the message starts at the margin, replies and verdict two spaces in.
        --gLogDepth;
        std::printf("%*s%d %s\n", gLogDepth * 2 + 2, "", id, verdict == kMessagesConsumed ? "consumed" : "passed on");
    }
    return verdict;
}

}  // namespace Tovik
