// The shell's single entry for the engine's messages: one dispatch on the id,
// the work done here or handed to the controller's operations, and replies
// broadcast from inside the handler so they reach every receiver before the
// request's own broadcast goes on.

#include "TovikGameViewController.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "LocalAdInterstitial.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <array>
#include <string>
#include <utility>

#ifndef TOVIK_VERSION_TEXT
#define TOVIK_VERSION_TEXT "unknown"
#endif

namespace Tovik {

using Quendal::Logger;
using Quendal::Message;
using Quendal::Property;
using Quendal::PropertyList;

namespace {

constexpr const char* kBridge = "Bridge";
constexpr int kFirstTableId = 1003;
constexpr int kLastTableId = 1174;
constexpr int kCloudSyncDialogue = 17;
constexpr int kUserDatabaseKey = 1000;

enum : int { PassedOn = 0, Consumed = 1 };

void broadcast_internal(int id, const PropertyList& properties = PropertyList()) {
    Message reply(Quendal::MC_GENERAL, id);
    reply.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(reply);
}

PropertyList intReply_internal(const char* key, int value) {
    PropertyList properties;
    properties.setValueForKey(key, Property(value));
    return properties;
}

// A required property that is missing or of the wrong type would have the
// handler act on a default value; it is logged and the handler does nothing.
bool requireInt_internal(const Message& message, const char* key, int* value) {
    const Property* property = message.mProperties.getValueForKey(key);
    if (property == nullptr || property->getType() != Property::PT_INT) {
        Logger::printf(kBridge, Logger::SEV_ERROR, "message %d: required int \"%s\" %s\n", message.mID, key,
                       property == nullptr ? "missing" : "mistyped");
        return false;
    }
    *value = property->asInt();
    return true;
}

bool requireText_internal(const Message& message, const char* key, std::string* value) {
    const Property* property = message.mProperties.getValueForKey(key);
    if (property == nullptr || property->getType() != Property::PT_STRING) {
        Logger::printf(kBridge, Logger::SEV_ERROR, "message %d: required text \"%s\" %s\n", message.mID, key,
                       property == nullptr ? "missing" : "mistyped");
        return false;
    }
    *value = property->asString();
    return true;
}

bool requireFloat_internal(const Message& message, const char* key, float* value) {
    const Property* property = message.mProperties.getValueForKey(key);
    if (property == nullptr || property->getType() != Property::PT_FLOAT) {
        Logger::printf(kBridge, Logger::SEV_ERROR, "message %d: required float \"%s\" %s\n", message.mID, key,
                       property == nullptr ? "missing" : "mistyped");
        return false;
    }
    *value = property->asFloat();
    return true;
}

bool requireInRange_internal(const Message& message, const char* key, int first, int last, int* value) {
    if (!requireInt_internal(message, key, value)) return false;
    if (*value < first || *value > last) {
        Logger::printf(kBridge, Logger::SEV_ERROR, "message %d: \"%s\" %d is outside %d..%d\n", message.mID, key,
                       *value, first, last);
        return false;
    }
    return true;
}

}  // namespace

struct TovikGameViewController::MessageHandlers {
    typedef int (*Handler)(TovikGameViewController& controller, const Message& message);

    // How a table entry answers: always the same, or as its handler decides.
    enum Verdict { kPassedOn, kConsumed, kHandlerDecides };

    struct Entry {
        Handler handler = nullptr;
        Verdict verdict = kPassedOn;
    };

    typedef std::array<Entry, kLastTableId - kFirstTableId + 1> Table;

    static LocalAdInterstitial* interstitial_internal(TovikGameViewController& controller, size_t index) {
        return index < controller.mInterstitials.size() ? controller.mInterstitials[index].get() : nullptr;
    }

    static int nothing(TovikGameViewController&, const Message&) { return Consumed; }

    static int achievementUnlocked(TovikGameViewController&, const Message& message) {
        std::string identifier;
        float percent = 0.0f;
        if (!requireText_internal(message, "ach_identifier", &identifier) ||
            !requireFloat_internal(message, "ach_percent", &percent))
            return Consumed;
        // No achievements service on this platform yet: the report itself goes nowhere.
        PropertyList event;
        event.setValueForKey("Event", Property("game_action"));
        event.setValueForKey("player_id", Property("NULL"));
        event.setValueForKey("context", Property("achievement"));
        event.setValueForKey("action", Property("unlocked"));
        event.setValueForKey("type", Property(identifier));
        broadcast_internal(MID_LogAnalyticsEvent, event);
        return Consumed;
    }

    static int showAchievementsUI(TovikGameViewController&, const Message&) {
        // Nobody is ever authenticated without an achievements service.
        broadcast_internal(2);
        return Consumed;
    }

    static int requestDevFileList(TovikGameViewController&, const Message& message) {
        std::string extension, dir;
        if (!requireText_internal(message, "extension", &extension) || !requireText_internal(message, "dir", &dir))
            return Consumed;
        broadcast_internal(1004, intReply_internal("count", 0));
        return Consumed;
    }

    static int uploadDevFile(TovikGameViewController&, const Message& message) {
        std::string source, destination;
        if (!requireText_internal(message, "src", &source)) return Consumed;
        requireText_internal(message, "dest", &destination);
        return Consumed;
    }

    static int invalidateDevCache(TovikGameViewController&, const Message&) {
        if (Quendal::TextureManager* textures = Quendal::TextureManager::getManager()) textures->memoryWarning(false);
        return PassedOn;
    }

    static int requestDropboxLoggedIn(TovikGameViewController&, const Message&) {
        broadcast_internal(1008, intReply_internal("loggedIn", 0));
        return Consumed;
    }

    static int appDidBecomeActive(TovikGameViewController&, const Message&) { return PassedOn; }

    static int logAnalyticsEvent(TovikGameViewController&, const Message& message) {
        if (message.mProperties.getValueForKey("Event") == nullptr)
            Logger::printf(kBridge, Logger::SEV_WARN, "analytics event without \"Event\" dropped\n");
        return Consumed;
    }

    static int dialogueAnswer(TovikGameViewController&, const Message& message) {
        int id = 0;
        if (!requireInt_internal(message, "ID", &id) || id != kCloudSyncDialogue) return PassedOn;
        GameSettings::setCloudSyncSetting(message.mID == MID_DialogueYes);
        return Consumed;
    }

    static int requestOtherGameInstalled(TovikGameViewController&, const Message&) {
        broadcast_internal(1018, intReply_internal("installed", 0));
        return Consumed;
    }

    static int requestAppVersion(TovikGameViewController&, const Message&) {
        PropertyList reply;
        reply.setValueForKey("version", Property(std::string(TOVIK_VERSION_TEXT)));
        broadcast_internal(1020, reply);
        return Consumed;
    }

    static int requestBuildInfo(TovikGameViewController&, const Message&) {
        PropertyList reply;
        reply.setValueForKey("buildInfo", Property(std::string(TOVIK_VERSION_TEXT)));
        reply.setValueForKey("version", Property(std::string(TOVIK_VERSION_TEXT)));
        broadcast_internal(1022, reply);
        return Consumed;
    }

    static int authenticateLocalPlayer(TovikGameViewController&, const Message&) {
        broadcast_internal(1024);
        return Consumed;
    }

    static int requestDatabaseUpdateSteps(TovikGameViewController& controller, const Message&) {
        std::string user, shipped;
        const int steps = databasePaths(&user, &shipped) ? controller.getDatabaseUpdateSteps(user, shipped) : 0;
        broadcast_internal(1028, intReply_internal("numSteps", steps));
        return PassedOn;
    }

    static int updateDatabaseStep(TovikGameViewController& controller, const Message&) {
        std::string user, shipped;
        if (databasePaths(&user, &shipped)) controller.updateDatabaseAt(user, shipped);
        return PassedOn;
    }

    static int openDatabase(TovikGameViewController&, const Message&) {
        std::string user, shipped;
        if (!databasePaths(&user, &shipped)) return PassedOn;
        Quendal::DatabaseManager::closeDatabase(kUserDatabaseKey);
        Quendal::DatabaseManager::openDatabase(user, kUserDatabaseKey);
        return PassedOn;
    }

    static int resetDatabase(TovikGameViewController& controller, const Message&) {
        std::string user, shipped;
        if (databasePaths(&user, &shipped)) controller.resetDatabaseAt(user, shipped);
        return PassedOn;
    }

    static int openURL(TovikGameViewController& controller, const Message& message) {
        int link = 0;
        if (!requireInRange_internal(message, "URLName", 0, 8, &link)) return Consumed;
        if (controller.mGuidedAccess) {
            Logger::printf(kBridge, Logger::SEV_INFO, "link %d not opened under guided access\n", link);
            return Consumed;
        }
        Logger::printf(kBridge, Logger::SEV_INFO, "link %d requested\n", link);
        return Consumed;
    }

    static int networkConnectionTest(TovikGameViewController& controller, const Message&) {
        PropertyList reply;
        reply.setValueForKey("IsConnected", Property(controller.mReachabilityStatus != 0 ? 1 : 0));
        reply.setValueForKey("IsConnectedToWifi", Property(controller.mReachabilityStatus == 2 ? 1 : 0));
        broadcast_internal(1035, reply);
        return Consumed;
    }

    static int showLaunchInterstitial(TovikGameViewController& controller, const Message&) {
        LocalAdInterstitial* ad = interstitial_internal(controller, 0);
        if (GameSettings::enabledFeatures[0] && ad != nullptr && ad->state() == 2) ad->showAd();
        return PassedOn;
    }

    static int cacheLaunchInterstitial(TovikGameViewController& controller, const Message&) {
        LocalAdInterstitial* ad = interstitial_internal(controller, 0);
        if (GameSettings::enabledFeatures[0] && ad != nullptr) ad->cacheAd();
        return PassedOn;
    }

    static int showBootInterstitial(TovikGameViewController& controller, const Message&) {
        LocalAdInterstitial* ad = interstitial_internal(controller, 1);
        if (GameSettings::enabledFeatures[0] && ad != nullptr) ad->showAd();
        return PassedOn;
    }

    static int showBanner(TovikGameViewController&, const Message& message) {
        int screen = 0;
        requireInRange_internal(message, "ScreenName", 0, 100000, &screen);
        return Consumed;
    }

    static int showInterstitialByIndex(TovikGameViewController&, const Message& message) {
        int index = 0;
        requireInRange_internal(message, "BIAL", 0, 2, &index);
        return Consumed;
    }

    static int gameLoaded(TovikGameViewController& controller, const Message&) {
        controller.mGameHasLoaded = true;
        return Consumed;
    }

    static int requestDownloadAvailable(TovikGameViewController&, const Message&) {
        broadcast_internal(MID_NotifyDownloadAvailable, intReply_internal("isDownloadAvailable", 0));
        return Consumed;
    }

    static int requestGameTransitionAvailable(TovikGameViewController&, const Message&) {
        broadcast_internal(1059, intReply_internal("exists", 0));
        return Consumed;
    }

    static int requestTwitterAvailable(TovikGameViewController&, const Message&) {
        broadcast_internal(1066, intReply_internal("isAvailable", 0));
        return PassedOn;
    }

    static int requestTwitterAvailableForShare(TovikGameViewController&, const Message&) {
        broadcast_internal(1073, intReply_internal("isAvailable", GameSettings::enabledFeatures[3] ? 1 : 0));
        return PassedOn;
    }

    static int requestFacebookLoggedIn(TovikGameViewController&, const Message&) {
        broadcast_internal(1075, intReply_internal("isLoggedIn", 0));
        return Consumed;
    }

    static int languageChanged(TovikGameViewController& controller, const Message&) {
        controller.loadLocalizationScript();
        return Consumed;
    }

    static int openInAppURL(TovikGameViewController&, const Message& message) {
        int link = 0;
        requireInRange_internal(message, "URLName", 0, 8, &link);
        return Consumed;
    }

    static int fetchCloudPlayerData(TovikGameViewController&, const Message&) { return PassedOn; }

    static int requestCloudAvailable(TovikGameViewController& controller, const Message&) {
        broadcast_internal(1098, intReply_internal("iCloudAvailable", controller.mICloudAvailable ? 1 : 0));
        return Consumed;
    }

    static int requestLevelLikeState(TovikGameViewController&, const Message& message) {
        if (message.mProperties.getValueForKey("LevelPackID") == nullptr ||
            message.mProperties.getValueForKey("LevelID") == nullptr)
            return Consumed;
        PropertyList reply;
        reply.setValueForKey("NumberLikes", Property(0));
        reply.setValueForKey("UserLikes", Property(0));
        broadcast_internal(1105, reply);
        return Consumed;
    }

    static int requestBannerHeight(TovikGameViewController&, const Message&) {
        broadcast_internal(MID_NotifyBannerHeight, intReply_internal("height", 0));
        return Consumed;
    }

    static int checkLocalizedVoice(TovikGameViewController&, const Message&) {
        broadcast_internal(1128);
        return Consumed;
    }

    static int downloadLocalizedVoice(TovikGameViewController&, const Message&) {
        // No voice downloads can be pending without the voice service.
        return Consumed;
    }

    static int forwardTo1131(TovikGameViewController&, const Message&) {
        broadcast_internal(1131);
        return Consumed;
    }

    static int forwardTo1141(TovikGameViewController&, const Message&) {
        broadcast_internal(1141);
        return Consumed;
    }

    static int requestGuidedAccess(TovikGameViewController& controller, const Message&) {
        broadcast_internal(1175, intReply_internal("enabled", controller.mGuidedAccess ? 1 : 0));
        return Consumed;
    }

    static Table makeTable() {
        Table table;
        auto set = [&table](int id, Handler handler, Verdict verdict) {
            table[static_cast<size_t>(id - kFirstTableId)] = Entry{handler, verdict};
        };
        const Verdict C = kConsumed, P = kPassedOn, H = kHandlerDecides;
        set(1003, requestDevFileList, C);
        set(1005, uploadDevFile, C);
        set(1006, invalidateDevCache, P);
        set(1007, requestDropboxLoggedIn, C);
        set(1009, nothing, C);
        set(1010, nothing, C);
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
        set(1040, nothing, C);
        set(1041, nothing, C);
        set(1042, showBanner, C);
        set(1043, nothing, C);
        set(1044, showInterstitialByIndex, C);
        set(1045, nothing, C);
        set(1046, gameLoaded, C);
        set(1047, nothing, C);
        set(1048, nothing, C);
        set(1049, nothing, C);
        set(1050, nothing, C);
        set(1051, nothing, C);
        set(1052, requestDownloadAvailable, C);
        set(1054, nothing, C);
        set(1058, requestGameTransitionAvailable, C);
        set(1065, requestTwitterAvailable, P);
        set(1071, nothing, P);
        set(1072, requestTwitterAvailableForShare, P);
        set(1074, requestFacebookLoggedIn, C);
        set(1076, nothing, C);
        set(1077, nothing, C);
        set(1079, nothing, P);
        set(1081, languageChanged, C);
        set(1082, openInAppURL, C);
        set(1096, fetchCloudPlayerData, P);
        set(1097, requestCloudAvailable, C);
        set(1102, nothing, C);
        set(1103, nothing, C);
        set(1104, requestLevelLikeState, C);
        set(1106, nothing, C);
        set(1108, nothing, C);
        set(1115, nothing, C);
        set(1117, nothing, P);
        set(1119, requestBannerHeight, C);
        set(1127, checkLocalizedVoice, C);
        set(1128, downloadLocalizedVoice, H);
        set(1129, nothing, C);
        set(1130, forwardTo1131, C);
        set(1131, nothing, C);
        set(1134, nothing, C);
        set(1139, nothing, P);
        set(1140, forwardTo1141, C);
        set(1141, nothing, C);
        set(1144, nothing, C);
        set(1149, nothing, P);
        set(1150, nothing, P);
        set(1170, showBootInterstitial, P);
        set(1173, nothing, P);
        set(1174, requestGuidedAccess, C);
        return table;
    }

    static const Table& table() {
        static const Table kTable = makeTable();
        return kTable;
    }
};

int TovikGameViewController::messageRx(const Message& message) {
    const int id = message.mID;
    if (id == 0) return MessageHandlers::achievementUnlocked(*this, message);
    if (id == 1) return MessageHandlers::showAchievementsUI(*this, message);
    if (id < kFirstTableId || id > kLastTableId) return PassedOn;
    const MessageHandlers::Entry& entry = MessageHandlers::table()[static_cast<size_t>(id - kFirstTableId)];
    if (entry.handler == nullptr) return PassedOn;
    const int decided = entry.handler(*this, message);
    switch (entry.verdict) {
        case MessageHandlers::kConsumed: return Consumed;
        case MessageHandlers::kPassedOn: return PassedOn;
        case MessageHandlers::kHandlerDecides: return decided;
    }
    return PassedOn;
}

}  // namespace Tovik
