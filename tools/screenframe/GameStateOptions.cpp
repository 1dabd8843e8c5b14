/*
 * Parses the game-state options and puts the engine into that state before a screen is pushed.
 * Options are first collected in GameOptions, then setUpGame applies them to a temporary database
 * copy and to the game's global settings. While frames run, the caller broadcasts the due messages
 * before each update and prints the pack states after it. The level tiles are printed once the
 * frames are done, while the database is still open, and tearDownGame then undoes the set-up.
 * File-level variables carry the copy's path, the print switch and the network answerer between
 * these calls.
 */
#include "screenframe/GameStateOptions.h"

#include "common/TempFolder.h"
#include "Achievements/AchievementManager.h"
#include "Data/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Screen_LevelSelect.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/DateTime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace ScreenFrameGame {

namespace {

// Empty until setUpGame has a folder; tearDownGame derives the folder to delete from it.
std::string sDatabaseCopy;
bool sPrintPackState = false;

// The shell's answer to the network test: connected, on Wi-Fi.
class NetworkShell : public Quendal::MessageReceiver {
public:
    NetworkShell() : Quendal::MessageReceiver(Quendal::MC_GENERAL) {}
    bool messageRx(const Quendal::Message& message) override {
        // Ids other than the request, including the 1035 reply itself, are left unhandled, so the
        // answer cannot trigger another answer.
        if (message.mID != 1034) return false;
        Quendal::Message reply(Quendal::MC_GENERAL, 1035);
        reply.mProperties.setValueForKey("IsConnected", 1);
        reply.mProperties.setValueForKey("IsConnectedToWifi", 1);
        Quendal::BroadcastManager::getInstancePtr()->messageTx(reply);
        return true;
    }
};
NetworkShell* sNetworkShell = nullptr;

// Changes now only on success. Example: "1970-01-02 00:00:00" gives 86400.
bool readNow(const char* text, long& now) {
    struct tm date = {};
    char tail = 0;
    // The final %c catches trailing text: a clean date fills six fields, while one followed by "x"
    // fills seven and is refused.
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d%c", &date.tm_year, &date.tm_mon, &date.tm_mday, &date.tm_hour,
                    &date.tm_min, &date.tm_sec, &tail) != 6) {
        return false;
    }
    // struct tm counts years from 1900 and months from 0, so 2012-03 becomes year 112, month 2.
    date.tm_year -= 1900;
    date.tm_mon -= 1;
    // Read as the database reads a stored local date: as if it were UTC.
    now = static_cast<long>(timegm(&date));
    return true;
}

// "ID[:key=value[,key=value]...]@frame"
bool readSend(const char* text, std::vector<Send>& sends) {
    // The last '@' separates the frame, so a property value may itself contain one.
    const char* at = std::strrchr(text, '@');
    if (at == nullptr) return false;
    Send send;
    char* end = nullptr;
    send.frame = int(std::strtol(at + 1, &end, 10));
    if (end == at + 1 || *end != '\0' || send.frame < 1) return false;
    const std::string head(text, at);
    const size_t colon = head.find(':');
    // Without a colon, find gives npos and substr takes the whole head as the id.
    const std::string idText = head.substr(0, colon);
    send.id = int(std::strtol(idText.c_str(), &end, 10));
    // An empty id parses as 0 and is refused here along with negative ones.
    if (*end != '\0' || send.id <= 0) return false;
    if (colon != std::string::npos) {
        std::string rest = head.substr(colon + 1);
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string pair = rest.substr(0, comma);
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) return false;
            const std::string value = pair.substr(equals + 1);
            const long number = std::strtol(value.c_str(), &end, 10);
            // A value that is a whole number is stored as an int, anything else as text: "level=3"
            // gives the int 3, "t=1.5" the string "1.5" and "name=" an empty string. Values cannot
            // contain a comma, since that ends the pair.
            if (!value.empty() && *end == '\0') {
                send.properties.setValueForKey(pair.substr(0, equals), int(number));
            } else {
                send.properties.setValueForKey(pair.substr(0, equals), value);
            }
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        }
    }
    // Appended only after everything has parsed, so a malformed option adds no partial send.
    sends.push_back(send);
    return true;
}

// Playable is tested first, so a playable tile that also has a gift is not reported as wrapped. n
// must be a key of buttonInfos, as at() throws otherwise.
const char* stateOf(const Tovik::Screen_LevelSelect& screen, int n) {
    if (screen.buttonInfos().at(n).playable) return "playable";
    return screen.giftOfTile(n) != nullptr ? "wrapped" : "locked";
}

}  // namespace

// An unknown key returns false with ok still true, which lets the caller try the next option
// group; a known key with a bad value returns true with ok false.
bool readGameOption(const char* key, const char* value, GameOptions& options, bool& ok) {
    ok = true;
    if (std::strcmp(key, "--storyline") == 0) {
        options.storyline = std::atoi(value);
        ok = options.storyline >= 1000 && options.storyline <= 1002;
    } else if (std::strcmp(key, "--pack") == 0) {
        options.pack = value;
        // Kept apart from the name so that an empty pack name can be asked for and still differs
        // from no --pack at all.
        options.packSet = true;
    } else if (std::strcmp(key, "--now") == 0) {
        ok = readNow(value, options.now);
    } else if (std::strcmp(key, "--send") == 0) {
        ok = readSend(value, options.sends);
    } else if (std::strcmp(key, "--pack-state") == 0) {
        options.packState = std::atoi(value);
        ok = options.packState >= 0 && options.packState <= 2;
    } else {
        return false;
    }
    return true;
}

bool setUpGame(const GameOptions& options) {
    const std::string folder = ToolTemp::makeFolder("screenframe");
    if (folder.empty()) {
        std::fprintf(stderr, "screenframe: no temporary folder for the database\n");
        return false;
    }
    // Recorded before the copy is attempted, so tearDownGame removes the folder even if copying or
    // opening fails.
    sDatabaseCopy = folder + "/tovik.db";
    std::error_code error;
    std::filesystem::copy_file(TOVIK_BUILT_DATABASE, sDatabaseCopy, error);
    if (error || !Quendal::DatabaseManager::openDatabase(sDatabaseCopy, Quendal::MAIN_DATABASE_ID)) {
        std::fprintf(stderr, "screenframe: cannot open a copy of %s\n", TOVIK_BUILT_DATABASE);
        return false;
    }
    Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {Quendal::ENGLISH_NTSC});
    Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    Tovik::GameSettings::reloadGameFonts();
    // Two layer passes, as the shell sets up: the world, then the interface.
    Quendal::ScreenManager::mLayerCount = 2;
    // The -1 default leaves the game's own current story in place. This must precede the pack
    // state below, which picks its setter by the current story.
    if (options.storyline > 0) Tovik::GameSettings::currentStoryline = options.storyline;
    // The achievements the title menu's boot would have loaded.
    Quendal::AchievementManager* achievements = Quendal::AchievementManager::getInstancePtr();
    achievements->mImageFolder = "/Tovik/Textures/Achievements/";
    achievements->loadAchievements(Quendal::MAIN_DATABASE_ID, "Achievements");
    // The challenge list shows the challenges of the story named.
    if (options.storyline == 1001 || options.storyline == 1002) {
        Tovik::GameSettings::currentChallengeStoryLine = options.storyline;
    }
    if (options.packSet) Tovik::GameSettings::currentLevelPackName = options.pack;
    if (options.now >= 0) Quendal::DateTime::_setCurrentTimeForTesting(options.now);
    // Needs the database open and the story set: 1002 selects the agents' pack, any other story
    // the villain's. State 0 is a real value, so only the -1 default skips this.
    if (options.packState >= 0) {
        if (Tovik::GameSettings::currentStoryline == 1002) {
            Tovik::GameSettings::setAgentsPackStateInDB(options.packState);
        } else {
            Tovik::GameSettings::setZorbPackStateInDB(options.packState);
        }
        sPrintPackState = true;
    }
    // One answerer is enough; a repeated set-up reuses it until tearDownGame deletes it.
    if (sNetworkShell == nullptr) sNetworkShell = new NetworkShell();
    return true;
}

// Sends for the same frame go out in command-line order. A send whose frame lies beyond the last
// one run is never broadcast.
void sendDue(const GameOptions& options, int frame) {
    for (const Send& send : options.sends) {
        if (send.frame != frame) continue;
        Quendal::Message message(Quendal::MC_GENERAL, send.id);
        message.mProperties = send.properties;
        Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
    }
}

void printLevelSelect() {
    const auto* screen =
        dynamic_cast<Tovik::Screen_LevelSelect*>(Quendal::ScreenManager::getScreenWithName(Tovik::ST_LevelSelect));
    // Also covers an empty lookup, because dynamic_cast of a null pointer gives null.
    if (screen == nullptr) return;
    for (const auto& [n, info] : screen->buttonInfos()) {
        // The tile index doubles as the index into the level names, so the two must stay in step.
        const std::string& name = screen->levelNames().at(size_t(n));
        Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, "SELECT Stars FROM LevelInfo WHERE Name = ?",
                                      {Quendal::DatabaseValue(name)});
        // A level without a row counts as having no stars.
        const int stars = row.next() ? row.getIntAtIndex(0) : 0;
        // Tiles are numbered from 300 and levels from 1, so n = 4 prints as tile 304, level 5.
        std::printf("tile %d: level %d %s stars %d %s gift %s\n", 300 + n, n + 1, name.c_str(), stars,
                    stateOf(*screen, n), screen->giftOfTile(n) != nullptr ? "yes" : "no");
    }
}

void printPackState(int frame) {
    if (!sPrintPackState) return;
    // Both packs are fetched again on every call, so a change made while the screen runs shows up
    // in that frame's line.
    std::printf("frame %d: pack state villain %d agents %d\n", frame, Tovik::GameSettings::getZorbPackStateInDB(),
                Tovik::GameSettings::getAgentsPackStateInDB());
}

void tearDownGame() {
    // Resetting the pointer lets a later setUpGame create a new answerer; deleting null is
    // harmless when none was made.
    delete sNetworkShell;
    sNetworkShell = nullptr;
    Quendal::DateTime::_clearCurrentTimeForTesting();
    Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
    // The path is empty when setUpGame never got a folder, as in the modes that do not call it.
    // Otherwise the whole temporary folder goes, after the database in it has been closed.
    if (!sDatabaseCopy.empty()) {
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(sDatabaseCopy).parent_path(), error);
    }
}

}  // namespace ScreenFrameGame
