// The cloud copy of the player's progress: when the records are fetched from
// the cloud store, merged into the player's database and sent back, the
// one-time question that turns the copy on, and clearing the cloud's copy.
// The records and their merge rules are the serializer's; this file only
// decides when.

#include "TovikGameViewController.h"

#include "Data/PlayerDataSerializer.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Platform/NotificationCenter.h"
#include "ScreenManagement/ScreenManager.h"
#include "System/CloudKeyValueStore.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kTovikGameViewControllerCloudTag = "Cloud";
const int kCloudSyncDialogue = 17;

// The log formats of the six records, in the order they are read; the
// villain objects' record has always been logged under its older name.
const char* const kLogFormats[6] = {"LevelInfo:%s\n",       "LevelPackInfo:%s\n", "CollectibleInfo:%s\n",
                                    "AchievementInfo:%s\n", "ChallengeInfo:%s\n", "EvilAgentInfo:%s\n"};

// The serializer's kind of each key's record, by kCloudKeys index.
const PlayerDataSerializer::RecordKind kKeyKinds[6] = {
    PlayerDataSerializer::RK_LEVELS,       PlayerDataSerializer::RK_LEVEL_PACKS, PlayerDataSerializer::RK_COLLECTIBLES,
    PlayerDataSerializer::RK_ACHIEVEMENTS, PlayerDataSerializer::RK_CHALLENGES,  PlayerDataSerializer::RK_EVIL_OBJECTS};

}  // namespace

// "PlayerDataInfo" is not among them: player values are this device's own.
const char* const TovikGameViewController::kCloudKeys[6] = {"LevelInfo",       "LevelPackInfo", "CollectibleInfo",
                                                            "AchievementInfo", "ChallengeInfo", "EvilObjectInfo"};

// Fetch, merge and send call each other until a merge changes nothing. Merges
// only ever raise progress, so that comes quickly; but records that keep
// differing (a device writing the cloud at the same time, a value the
// database cannot hold) would cycle for ever, so the outermost call allows a
// few sends and logs when it cuts the cycle.
struct TovikGameViewController::CloudCall {
    explicit CloudCall(TovikGameViewController& controller) : mController(controller) {
        if (mController.mCloudDepth++ == 0) mController.mCloudSends = 0;
    }
    ~CloudCall() { --mController.mCloudDepth; }
    TovikGameViewController& mController;
};

void TovikGameViewController::initiCloudAvailability() {
    mICloudAvailable = mCloudStore != nullptr;
    if (mICloudAvailable) registeriCloudNotifications();
}

void TovikGameViewController::registeriCloudNotifications() {
    if (!mICloudAvailable || mCloudObserver != 0) return;
    mCloudObserver = NotificationCenter::defaultCenter().addObserver(
        CloudKeyValueStore::kDidChangeExternallyNotification, mCloudStore.get(),
        [this](const PostedNotification& notification) { remotePlayerDataChanged(notification); });
}

void TovikGameViewController::unregisteriCloudNotifications() {
    if (mCloudObserver == 0) return;
    NotificationCenter::defaultCenter().removeObserver(mCloudObserver);
    mCloudObserver = 0;
}

void TovikGameViewController::remotePlayerDataChanged(const PostedNotification&) {
    Logger::printf(kTovikGameViewControllerCloudTag, Logger::SEV_INFO, "remotePlayerDataChanged notification!\n");
    if (mGameHasLoaded) getRemotePlayerData();
}

void TovikGameViewController::getRemotePlayerData() {
    if (!mICloudAvailable || !mCloudStore) return;
    CloudCall call(*this);
    std::string texts[6];
    int missing = 0;
    for (int i = 0; i < 6; ++i) {
        if (!mCloudStore->stringForKey(kCloudKeys[i], &texts[i])) {
            texts[i].clear();
            ++missing;
        }
        Logger::printf(kTovikGameViewControllerCloudTag, Logger::SEV_DEBUG, kLogFormats[i], texts[i].c_str());
    }
    if (missing == 6) {
        // Nothing there to keep any more.
        for (bool& later : PlayerDataSerializer::mRemoteOfLaterVersion) later = false;
        return;
    }
    if (GameSettings::getCloudSyncSetting()) {
        // Argument order: packs, levels, achievements, collectibles, challenges, villain objects.
        if (PlayerDataSerializer::mergeRemoteInfo(texts[1], texts[0], texts[3], texts[2], texts[4], texts[5])) {
            updateLocalPlayerDataAndSendToCloud();
        }
        return;
    }
    if (GameSettings::hasPromptedForCloudSync() || ScreenManager::isTransitioning()) return;
    PropertyList properties;
    properties.setValueForKey("DialogueType", Property(1));
    properties.setValueForKey("Header", Property(TextManager::getString("CLOUD_SYNC_PROMPT_HEADER")));
    properties.setValueForKey("Body", Property(TextManager::getString("CLOUD_SYNC_PROMPT_BODY")));
    properties.setValueForKey("ID", Property(kCloudSyncDialogue));
    ScreenManager::pushScreen(ST_Dialogue, properties);
    ScreenManager::commitScreenChanges();
    GameSettings::setPromptedForCloudSync(true);
}

void TovikGameViewController::updateLocalPlayerDataAndSendToCloud() {
    CloudCall call(*this);
    if (GameSettings::getCloudSyncSetting() && PlayerDataSerializer::initAndMergeLocalInfo()) sendPlayerDataToCloud();
}

void TovikGameViewController::sendPlayerDataToCloud() {
    if (!mICloudAvailable) return;
    CloudCall call(*this);
    if (mCloudSends >= kMaxCloudSendsPerCall) {
        Logger::printf(kTovikGameViewControllerCloudTag, Logger::SEV_WARN,
                       "the cloud records still change after %d sends; the rest waits for the next fetch\n",
                       mCloudSends);
        return;
    }
    ++mCloudSends;
    getRemotePlayerData();
    if (!mCloudStore) return;
    const std::string texts[6] = {PlayerDataSerializer::serializeLevelInfo(),
                                  PlayerDataSerializer::serializeLevelPackInfo(),
                                  PlayerDataSerializer::serializeCollectibleInfo(),
                                  PlayerDataSerializer::serializeAchievementInfo(),
                                  PlayerDataSerializer::serializeChallengeInfo(),
                                  PlayerDataSerializer::serializeEvilObjectInfo()};
    for (int i = 0; i < 6; ++i) {
        // A later version's records may hold progress in a form only it
        // reads: that key stays until a fetch finds this version's text
        // there. A key of this version that could not be read whole is
        // written again, from the copy its readable records merged into:
        // kept as it was, no device of this version would ever write it.
        if (PlayerDataSerializer::isRemoteOfLaterVersion(kKeyKinds[i])) {
            if (!mCloudKeyKept[i]) {
                Logger::printf(kTovikGameViewControllerCloudTag, Logger::SEV_WARN,
                               "cloud key '%s' holds a later version's records; it is left as it is\n", kCloudKeys[i]);
            }
            mCloudKeyKept[i] = true;
            continue;
        }
        mCloudKeyKept[i] = false;
        mCloudStore->setString(kCloudKeys[i], texts[i]);
    }
    mCloudStore->synchronize();
}

void TovikGameViewController::clearCloudData() {
    if (!mICloudAvailable || !mCloudStore) return;
    PlayerDataSerializer::resetAll();
    const std::string texts[6] = {PlayerDataSerializer::serializeLevelInfo(),
                                  PlayerDataSerializer::serializeLevelPackInfo(),
                                  PlayerDataSerializer::serializeCollectibleInfo(),
                                  PlayerDataSerializer::serializeAchievementInfo(),
                                  PlayerDataSerializer::serializeChallengeInfo(),
                                  PlayerDataSerializer::serializeEvilObjectInfo()};
    for (int i = 0; i < 6; ++i) mCloudStore->setString(kCloudKeys[i], texts[i]);
    mCloudStore->synchronize();
}

}  // namespace Tovik
