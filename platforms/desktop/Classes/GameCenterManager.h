#pragma once

#include "System/GameServices.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace Tovik {

// The game's side of the achievements service: signs the local player in,
// keeps the player's achievements in a cache keyed by identifier, reports
// progress and gives the alias. Without a service (or with one that is not
// available) every operation does nothing.
//
// The cache is the truth on this device: an entry set locally before the
// service's own list arrives is kept over the loaded one, and a report made
// while nobody is signed in stays in its entry and goes out with the next
// report of that achievement.
class GameCenterManager {
public:
    typedef GameServices::Achievement Achievement;

    // services may be null: no service on this platform.
    explicit GameCenterManager(std::shared_ptr<GameServices> services);
    ~GameCenterManager();
    GameCenterManager(const GameCenterManager&) = delete;
    GameCenterManager& operator=(const GameCenterManager&) = delete;

    static bool gameCenterAvailable(const GameServices* services);

    void authenticateLocalPlayer();
    void registerForAuthenticationNotification();
    void authenticationChanged();
    void loadAchievementsIntoDictionary(std::map<std::string, std::shared_ptr<Achievement>>* dictionary);
    // Null without a service; else the cached entry, made first when missing.
    std::shared_ptr<Achievement> getAchievementForIdentifier(const std::string& identifier);
    void reportAchievement(const std::shared_ptr<Achievement>& achievement, float percentComplete);
    void resetAchievements();
    // "" unless available and signed in.
    std::string getPlayerAliasUTF8String() const;

    bool IsPlayerAuthenticated() const { return mIsPlayerAuthenticated; }
    bool gameCenterIsAvailable() const { return mGameCenterAvailable; }
    const std::map<std::string, std::shared_ptr<Achievement>>& achievementsDictionary() const {
        return mAchievementsDictionary;
    }
    GameServices* services() const { return mServices.get(); }

private:
    std::shared_ptr<GameServices> mServices;
    bool mGameCenterAvailable = false;
    std::atomic<bool> mIsPlayerAuthenticated{false};
    std::string mPlayerAlias;
    std::map<std::string, std::shared_ptr<Achievement>> mAchievementsDictionary;
    int mAuthenticationObserver = 0;
    // Completions may arrive after this manager is gone; they check this first.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Tovik
