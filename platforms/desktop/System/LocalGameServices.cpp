/*
 * Keeps achievement percentages in memory and mirrors them to one JSON file. The constructor reads
 * the file at once; each later request posts a task to the main queue, which reads or changes the
 * state, saves if needed and runs the caller's completion. Loading and reporting need a sign-in
 * first, a reset does not. The tasks hold a bare this, so the object must outlive those still
 * queued.
 */
#include "LocalGameServices.h"

#include "Platform/AtomicFile.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/Logger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

using Quendal::Logger;

namespace Tovik {

const char* const GameServices::kAuthenticationDidChangeNotification =
    "GKPlayerAuthenticationDidChangeNotificationName";

namespace {

const char* const kLocalGameServicesTag = "GameServices";
const char* const kFileName = "game_services.json";

}  // namespace

LocalGameServices::LocalGameServices(const std::string& libraryFolder, const std::string& alias, MainQueue* mainQueue)
    : mLibrary(libraryFolder), mAlias(alias), mMainQueue(mainQueue != nullptr ? *mainQueue : MainQueue::shared()) {
    load_internal();
}

std::string LocalGameServices::defaultAlias(const std::string& configured) {
    if (!configured.empty()) return configured;
    const char* user = std::getenv("USER");
    return user != nullptr && user[0] != '\0' ? std::string(user) : std::string("Player");
}

std::string LocalGameServices::filePath() const {
    return mLibrary + "/" + kFileName;
}

void LocalGameServices::load_internal() {
    mStored.clear();
    std::string bytes;
    const std::string path = filePath();
    std::error_code error;
    // A missing file, as on a first run, or one that cannot be read leaves the map empty and
    // nothing is set aside.
    if (!std::filesystem::exists(path, error) || !AtomicFile::read(path, bytes)) return;
    // With exceptions off, bad JSON gives a discarded value, which is not an object and so fails
    // the next check.
    const nlohmann::json root = nlohmann::json::parse(bytes, nullptr, false);
    bool good = root.is_object() && root.contains("achievements") && root["achievements"].is_object();
    // Filled apart from mStored so that one bad entry rejects the whole file: {"a": 50, "b": "x"}
    // loads nothing, not "a" alone.
    std::map<std::string, double> stored;
    if (good) {
        for (const auto& [id, percent] : root["achievements"].items()) {
            if (!percent.is_number() || !std::isfinite(percent.get<double>())) {
                good = false;
                break;
            }
            stored[id] = percent.get<double>();
        }
    }
    if (good) {
        mStored = stored;
        return;
    }
    const std::string aside = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    // Moved away so that the next save does not overwrite the unreadable data.
    std::filesystem::rename(path, aside, error);
    Logger::printf(kLocalGameServicesTag, Logger::SEV_ERROR, "%s is not an achievements file; set aside as %s\n",
                   path.c_str(), aside.c_str());
}

bool LocalGameServices::save_internal() {
    nlohmann::json achievements = nlohmann::json::object();
    for (const auto& [id, percent] : mStored) achievements[id] = percent;
    const nlohmann::json root = {{"achievements", achievements}};
    if (AtomicFile::write(filePath(), root.dump(2) + "\n")) return true;
    Logger::printf(kLocalGameServicesTag, Logger::SEV_ERROR, "could not write %s\n", filePath().c_str());
    return false;
}

void LocalGameServices::authenticate(Completion done) {
    mMainQueue.post([this, done] {
        // Taken before the flag is set: a repeated sign-in still runs its completion but posts no
        // second notification.
        const bool changed = !mAuthenticated;
        mAuthenticated = true;
        if (done) done(std::string());
        if (changed) NotificationCenter::defaultCenter().post(kAuthenticationDidChangeNotification, this);
    });
}

void LocalGameServices::loadAchievements(LoadCompletion done) {
    mMainQueue.post([this, done] {
        std::vector<Achievement> achievements;
        if (!mAuthenticated) {
            if (done) done(achievements, "The local player is not authenticated.");
            return;
        }
        for (const auto& [id, percent] : mStored) achievements.push_back(Achievement{id, percent});
        if (done) done(achievements, std::string());
    });
}

void LocalGameServices::reportAchievement(const Achievement& achievement, Completion done) {
    mMainQueue.post([this, achievement, done] {
        if (!mAuthenticated) {
            if (done) done("The local player is not authenticated.");
            return;
        }
        const double percent = std::clamp(achievement.percentComplete, 0.0, 100.0);
        const auto found = mStored.find(achievement.identifier);
        bool saved = true;
        // With 60 stored, a report of 40 succeeds without a write, while 150 is clamped to 100 and
        // saved. A first report is stored even at 0.
        if (found == mStored.end() || found->second < percent) {
            mStored[achievement.identifier] = percent;
            saved = save_internal();
        }
        if (done) done(saved ? std::string() : std::string("The achievements could not be saved."));
    });
}

void LocalGameServices::resetAchievements(Completion done) {
    mMainQueue.post([this, done] {
        mStored.clear();
        // Writes an empty "achievements" object over the old file, so the cleared percentages do
        // not come back at the next start.
        const bool saved = save_internal();
        if (done) done(saved ? std::string() : std::string("The achievements could not be saved."));
    });
}

}  // namespace Tovik
