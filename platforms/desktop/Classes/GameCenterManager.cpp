/*
 * Signs a player in to a game service and holds the achievements as shared entries in a map. A
 * successful sign-in stores the alias, subscribes once to authentication changes and starts
 * loading the service's list, which only fills gaps in the map. Sign-in and load completions check
 * mAlive before they touch the manager.
 */
#include "GameCenterManager.h"

#include "Platform/NotificationCenter.h"

namespace Tovik {

// Availability is asked once, through the member: services has been moved from by then, and
// mServices is declared first so it is set first.
GameCenterManager::GameCenterManager(std::shared_ptr<GameServices> services)
    : mServices(std::move(services)), mGameCenterAvailable(gameCenterAvailable(mServices.get())) {}

// The notification observer captures a bare this without checking mAlive, so it must be removed
// here. Zero means none was registered.
GameCenterManager::~GameCenterManager() {
    *mAlive = false;
    if (mAuthenticationObserver != 0) NotificationCenter::defaultCenter().removeObserver(mAuthenticationObserver);
}

bool GameCenterManager::gameCenterAvailable(const GameServices* services) {
    return services != nullptr && services->isAvailable();
}

void GameCenterManager::authenticateLocalPlayer() {
    if (!mGameCenterAvailable) return;
    std::weak_ptr<bool> alive = mAlive;
    mServices->authenticate([this, alive](const std::string& error) {
        if (alive.expired() || !*alive.lock()) return;
        if (!error.empty()) {
            mIsPlayerAuthenticated = false;
            return;
        }
        mPlayerAlias = mServices->alias();
        mIsPlayerAuthenticated = true;
        registerForAuthenticationNotification();
        loadAchievementsIntoDictionary(&mAchievementsDictionary);
    });
}

void GameCenterManager::registerForAuthenticationNotification() {
    // Each successful sign-in comes through here, and the nonzero id keeps a second observer from
    // being added.
    if (!mGameCenterAvailable || mAuthenticationObserver != 0) return;
    mAuthenticationObserver = NotificationCenter::defaultCenter().addObserver(
        GameServices::kAuthenticationDidChangeNotification, nullptr,
        [this](const PostedNotification&) { authenticationChanged(); });
}

void GameCenterManager::authenticationChanged() {
    if (mServices) mIsPlayerAuthenticated = mServices->isAuthenticated();
}

void GameCenterManager::loadAchievementsIntoDictionary(std::map<std::string, std::shared_ptr<Achievement>>* dictionary) {
    if (!mGameCenterAvailable || dictionary == nullptr) return;
    std::weak_ptr<bool> alive = mAlive;
    // The map is held by plain pointer and mAlive covers only this manager, so a caller's own map
    // must outlive the load.
    mServices->loadAchievements([alive, dictionary](const std::vector<Achievement>& loaded, const std::string& error) {
        if (alive.expired() || !*alive.lock() || !error.empty()) return;
        for (const Achievement& achievement : loaded) {
            // Entries already in the cache were set on this device since; they win.
            dictionary->emplace(achievement.identifier, std::make_shared<Achievement>(achievement));
        }
    });
}

std::shared_ptr<GameCenterManager::Achievement> GameCenterManager::getAchievementForIdentifier(
    const std::string& identifier) {
    if (!mGameCenterAvailable) return nullptr;
    // A reference into the map, so the assignment below stores the new entry.
    std::shared_ptr<Achievement>& entry = mAchievementsDictionary[identifier];
    if (!entry) entry = std::make_shared<Achievement>(Achievement{identifier, 0.0});
    return entry;
}

void GameCenterManager::reportAchievement(const std::shared_ptr<Achievement>& achievement, float percentComplete) {
    if (!mGameCenterAvailable || !achievement) return;
    achievement->percentComplete = percentComplete;
    if (mIsPlayerAuthenticated) mServices->reportAchievement(*achievement, nullptr);
}

void GameCenterManager::resetAchievements() {
    if (!mGameCenterAvailable) return;
    // Callers still holding an entry keep it, but it is no longer the cached one.
    mAchievementsDictionary.clear();
    mServices->resetAchievements(nullptr);
}

std::string GameCenterManager::getPlayerAliasUTF8String() const {
    return mGameCenterAvailable && mIsPlayerAuthenticated ? mPlayerAlias : std::string();
}

}  // namespace Tovik
