#pragma once

#include "GameServices.h"

#include <map>
#include <string>

namespace Tovik {

class MainQueue;

// The achievements service on Linux: always there, signing in one main-queue
// tick after being asked, as the player whose alias it was given, and keeping
// every report in one file of the user's Library ("game_services.json",
// {"achievements": {"<id>": <percent>, ...}}). A report only ever raises an
// achievement: the highest percent per id is kept. The file is written whole
// to a temporary name and renamed; one that does not parse is set aside as
// "game_services.json.corrupt-<unix time>" with a logged error, and the
// service starts from nothing rather than from half of it.
class LocalGameServices : public GameServices {
public:
    // mainQueue null: the shared one.
    LocalGameServices(const std::string& libraryFolder, const std::string& alias, MainQueue* mainQueue = nullptr);

    bool isAvailable() const override { return true; }
    void authenticate(Completion done) override;
    bool isAuthenticated() const override { return mAuthenticated; }
    std::string alias() const override { return mAuthenticated ? mAlias : std::string(); }
    void loadAchievements(LoadCompletion done) override;
    void reportAchievement(const Achievement& achievement, Completion done) override;
    void resetAchievements(Completion done) override;

    // The alias the shell settings name, else $USER, else "Player".
    static std::string defaultAlias(const std::string& configured);
    const std::map<std::string, double>& stored() const { return mStored; }
    std::string filePath() const;

private:
    void load_internal();
    bool save_internal();

    std::string mLibrary;
    std::string mAlias;
    MainQueue& mMainQueue;
    bool mAuthenticated = false;
    std::map<std::string, double> mStored;
};

}  // namespace Tovik
