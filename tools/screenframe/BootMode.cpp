/*
 * Starts the game at its title menu from a user folder and logs how the screen stack develops. The
 * caller first strips the valueless flag, then offers the remaining key-value pairs one at a time,
 * and the filled BootOptions drive the run. A given age is written to the database file before the
 * menu is requested; then every frame is updated, drawn and logged. The last frame stays in the
 * framebuffer for the caller to save.
 */
#include "screenframe/BootMode.h"

#include "Flow/ScreenSettings.h"
#include "Graphics/GraphicsGL.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/DatabaseValue.h"
#include "support/ShellDatabaseStandIn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ScreenFrameBoot {

namespace {

const float kFrameTime = 1.0f / 60.0f;

// A copy of the built database in the user folder with the age stored, as the
// age gate would have left it on an earlier run.
bool storeAge(const TestSupport::ShellDatabaseStandIn& shell, const std::string& user, int age) {
    std::error_code error;
    std::filesystem::create_directories(user, error);
    // A database already in the folder is kept, so what an earlier run stored there survives and
    // only the age is changed.
    if (!std::filesystem::exists(shell.databasePath())) {
        std::filesystem::copy_file(TOVIK_BUILT_DATABASE, shell.databasePath(), error);
    }
    if (error || !Quendal::DatabaseManager::openDatabase(shell.databasePath(), 1000)) {
        std::fprintf(stderr, "screenframe: cannot make a database in %s\n", user.c_str());
        return false;
    }
    const bool stored = Quendal::DatabaseManager::queryDatabase(
        1000, "UPDATE PlayerData SET EventValue = ? WHERE EventName = 'EDOB'", {Quendal::DatabaseValue(age)});
    // Closed whether or not the update worked, so the boot does not start with id 1000 still held
    // from here.
    Quendal::DatabaseManager::closeDatabase(1000);
    return stored;
}

}  // namespace

bool takeBootFlag(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--boot") != 0) continue;
        // Later arguments move down one place over the flag: {tool, --boot, --user, d} becomes
        // {tool, --user, d} with argc 3.
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}

bool readBootOption(const char* key, const char* value, BootOptions& options, bool& ok) {
    if (std::strcmp(key, "--user") == 0) {
        options.user = value;
        ok = !options.user.empty();
        return true;
    }
    if (std::strcmp(key, "--age") == 0) {
        char* end = nullptr;
        const long age = std::strtol(value, &end, 10);
        // Rejects empty text, trailing characters ("12x") and values outside 0..150. As negatives
        // fail, -1 can only mean that no age was given.
        ok = end != value && *end == '\0' && age >= 0 && age <= 150;
        options.age = int(age);
        return true;
    }
    return false;
}

// Returns 2 for a missing user folder and 1 when the age cannot be stored. The shell and the
// loader are static, so a second call in one process would keep the first call's folder.
int runBoot(const BootOptions& options, int frames, int* printerFrame) {
    if (options.user.empty()) {
        std::fprintf(stderr, "screenframe: --boot needs --user DIR\n");
        return 2;
    }
    // The shell hears the menu's requests before the menu does.
    static TestSupport::ShellDatabaseStandIn shell(options.user, TOVIK_BUILT_DATABASE);
    // Comes after the shell object, which supplies the database path, and before the menu is
    // requested.
    if (options.age >= 0 && !storeAge(shell, options.user, options.age)) return 1;
    static Tovik::ScreenLoader loader;
    Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {Quendal::ENGLISH_NTSC});
    Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    Quendal::ScreenManager::mLayerCount = 2;
    Quendal::ScreenManager::addScreenLoader(
        Quendal::makeCallback(&loader, &Tovik::ScreenLoader::screenFromName), 50);
    // As the shell starts the game: the menu with "FirstLoad", committed at once.
    Tovik::ScreenSettings::goMainMenu(true, Quendal::PropertyList());
    // The frame number reaches the printer before the update, so messages sent during it carry the
    // right frame.
    for (int frame = 1; frame <= frames; ++frame) {
        *printerFrame = frame;
        Quendal::ScreenManager::update(kFrameTime);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Quendal::ScreenManager::draw(Quendal::DM_ALL);
        std::printf("frame %d: stack [", frame);
        for (size_t i = 0; i < Quendal::ScreenManager::mScreenStack.size(); ++i) {
            std::printf(i == 0 ? "%u" : " %u", Quendal::ScreenManager::mScreenStack[i]->mName);
        }
        std::printf("]\n");
    }
    return 0;
}

}  // namespace ScreenFrameBoot
