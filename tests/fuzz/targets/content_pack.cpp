// Content-pack archive descriptions, applied to a user store of their own
// holding a texture, a sound, an image list and an update script that the
// description may name (put back before every input: a description may
// delete them).

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Graphics/ZipUtilities.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "Utilities/DatabaseManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Quendal;

namespace {

void copyInto(const std::string& store, const std::string& from, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(store + "/" + to).parent_path());
    std::error_code ignored;
    std::filesystem::copy_file(from, store + "/" + to, std::filesystem::copy_options::overwrite_existing, ignored);
}

}  // namespace

TOVIK_FUZZ_TARGET(content_pack) {
    if (!Fuzz::setUpGL()) return 0;
    static const std::string store = [] {
        Audio::System::setDefaultOutput(Audio::OUTPUTTYPE_LOOPBACK);
        SoundManager::teardown();
        SoundManager::getInstancePtr()->init("/Fuzz/no-sound-list.xml", 16000);
        DatabaseManager::openDatabase(":memory:", MAIN_DATABASE_ID);
        // The manager keeps connections for the process; close this one so
        // the leak check at exit sees none.
        std::atexit([] { DatabaseManager::closeDatabase(MAIN_DATABASE_ID); });
        DatabaseManager::queryDatabase(MAIN_DATABASE_ID, "CREATE TABLE Settings (Name TEXT, Value INTEGER)");
        DatabaseManager::setContentRules(MAIN_DATABASE_ID, {{.name = "Settings", .keys = {}, .content = {"Name", "Value"}}});
        return Fuzz::realPath("/Fuzz/Store");
    }();
    const std::string fixtures = TOVIK_TEST_FIXTURES;
    copyInto(store, fixtures + "/Sprites/frames.png", "Textures/t.png");
    copyInto(store, fixtures + "/Sprites/frames.xml", "Atlases/a.xml");
    copyInto(store, std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Audio/impact.wav", "Audio/a.wav");
    std::filesystem::create_directories(store + "/Scripts");
    std::ofstream(store + "/Scripts/update.sql") << "INSERT INTO Settings VALUES ('DatabaseVersion', 2);\n";
    const std::string description = Fuzz::putFile("description.xml", data, size);
    ZipUtilities::LoadArchiveDescription(description, store, false);
    // The database here is in memory, which no script's process can open:
    // a script named is refused at once, and nothing is left waiting.
    ZipUtilities::waitForScripts();
    return 0;
}
