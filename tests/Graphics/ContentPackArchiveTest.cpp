#include "Graphics/ZipUtilities.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include "Graphics/TestPngWriter.h"
#include "IO/IOTestSupport.h"
#include "Sound/SoundTestSupport.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Quendal;
using IOTestSupport::TempDir;
using IOTestSupport::writeFile;

namespace {

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Asked before every other handler: counts what is read, then lets the file
// system answer.
class ReadCounter : public FileManager::FileHandler {
public:
    void readFile(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override {
        ++mReads[path];
        FileManager::getInstancePtr()->_readFail(path, this, done, userData);
    }
    void fileExists(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override {
        FileManager::getInstancePtr()->_existFail(path, this, done, userData);
    }
    std::string getName() const override { return "COUNTER"; }
    int reads(const std::string& path) const {
        auto it = mReads.find(path);
        return it == mReads.end() ? 0 : it->second;
    }

private:
    std::map<std::string, int> mReads;
};

// A user store inside a temp folder with a game database, a sound list that
// names a sound and a music track the pack will bring, a texture already in
// use, and a folder outside the store that nothing may touch.
class ContentPackArchiveTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        if (HasFatalFailure()) return;
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
        GraphicsGL::getState();
        GraphicsGL::invalidateTextureBindings();
        FileManager::getInstancePtr()->addFileHandler(0, &mCounter);

        mStore = mDir / "store";
        mOutside = mDir / "outside";
        writeFile(mOutside + "/keep.txt", "mine");
        writeFile(mOutside + "/evil.sql", "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_evil', 'idle');");
        writeFile(mStore + "/old.txt", "retired");
        makeDatabase();

        SoundManager::teardown();
        Audio::System::setDefaultOutput(Audio::OUTPUTTYPE_LOOPBACK);
        writeFile(mDir / "sounds.xml", "<SoundList><Group id=\"5\"><Sound filename=\"" + mStore +
                                           "/Audio/new.wav\"/></Group><Music><Group id=\"1\"><Track filename=\"" +
                                           mDir / "theme_x.ogg\"/></Group></Music></SoundList>");
        ASSERT_TRUE(SoundManager::getInstancePtr()->init(mDir / "sounds.xml", 16000));
        ASSERT_EQ(1u, SoundManager::getInstancePtr()->getSoundGroup(5)->missingSounds.size());
    }

    void TearDown() override {
        // No script of this test's outlives it.
        ZipUtilities::waitForScripts();
        FileManager::getInstancePtr()->removeFileHandler(&mCounter);
        SoundManager::teardown();
        Audio::System::setDefaultOutput(Audio::OUTPUTTYPE_AUTODETECT);
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // The game's own database: a script runs in a process of the game's
    // program, under the game's rules for content, which may add voice lines.
    void makeDatabase() {
        const std::string path = mDir / "game.db";
        std::filesystem::copy_file(TOVIK_BUILT_DATABASE, path);
        ASSERT_TRUE(DatabaseManager::openDatabase(path, MAIN_DATABASE_ID));
    }

    // The voice lines the scripts here add (their files start "zz").
    static std::vector<std::string> added() {
        std::vector<std::string> names;
        DatabaseIterator rows(MAIN_DATABASE_ID, "Filename", "VoiceInfo", "Filename LIKE 'zz%'");
        while (rows.next()) names.push_back(rows.getStringAtIndex(0));
        return names;
    }

    // Applies the description and waits for its scripts, as the frame loop would.
    static void apply(const std::string& description, const std::string& store, bool deleteFile) {
        ZipUtilities::LoadArchiveDescription(description, store, deleteFile);
        ZipUtilities::waitForScripts();
    }

    std::string writeDescription(const std::string& body) {
        const std::string path = mStore + "/archive_desc.xml";
        writeFile(path, "<?xml version=\"1.0\"?>\n<ArchiveDescription>" + body + "</ArchiveDescription>\n");
        return path;
    }

    // Replaces "@" by the store folder.
    std::string inStore(std::string text) const {
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + mStore.size()))
            text.replace(at, 1, mStore);
        return text;
    }

    void writeTexture(const std::string& path, uint8_t red) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(GraphicsTest::writeSolidPng(path, 4, 4, red, 0, 0, 255));
    }

    int mSavedSeverity = 0;
    TempDir mDir;
    std::string mStore;
    std::string mOutside;
    ReadCounter mCounter;
};

TEST_F(ContentPackArchiveTest, AppliesSoundsTexturesAtlasesTracksScriptsAndDeletions) {
    std::filesystem::create_directories(mStore + "/Audio");
    ASSERT_TRUE(SoundTestSupport::writeToneFile(mStore + "/Audio/new.wav", SoundTestSupport::ToneShape()));
    writeTexture(mStore + "/Textures/t.png", 10);
    writeTexture(mStore + "/Textures/u.png", 10);
    TextureManager* textures = TextureManager::getManager();
    const SharedPtr<Texture> before = textures->getTexture(mStore + "/Textures/t.png");
    const SharedPtr<Texture> untouched = textures->getTexture(mStore + "/Textures/u.png");
    writeFile(mStore + "/Scripts/update.sql", "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_pack', 'idle');");
    for (const char* name : {"v_old.txt", "v_same.txt", "v_noside.txt"}) writeFile(mStore + "/" + name, "data");
    writeFile(mStore + "/v_old.ver", "<Version number=\"2\"/>");
    writeFile(mStore + "/v_same.ver", "<Version number=\"3\"/>");

    const std::string description = writeDescription(inStore(R"(
      <Files>
        <Sounds><Sound path="@/Audio/new.wav" reload="1"/></Sounds>
        <Textures><Texture path="@/Textures/t.png" reload="1"/><Texture path="@/Textures/u.png"/></Textures>
        <Atlases><Atlas path="@/Atlases/a.xml"/><Atlas path="@/Atlases/b.xml" reload="0"/></Atlases>
        <StreamedTracks><Track path="/Music/theme_x.ogg"/></StreamedTracks>
        <SQLScripts><Script databaseKey="1000" path="Scripts/update.sql"/></SQLScripts>
      </Files>
      <DeleteFiles>
        <DeleteFile path="old.txt" relative="1"/>
        <DeleteFile path="v_old.txt" relative="" version="3"/>
        <DeleteFile path="v_same.txt" relative="1" version="3"/>
        <DeleteFile path="v_noside.txt" relative="1" version="3"/>
        <DeleteFile path="@/Audio/gone.wav"/>
      </DeleteFiles>)"));
    apply(description, mStore, true);

    const SoundManager::SoundGroup* sounds = SoundManager::getInstancePtr()->getSoundGroup(5);
    ASSERT_EQ(1u, sounds->sounds.size());
    EXPECT_FALSE(sounds->sounds[0].resource.isNull()) << "reload loads the sound at once";
    EXPECT_EQ(std::vector<std::string>{mStore + "/Music/theme_x.ogg"},
              SoundManager::getInstancePtr()->getMusicGroup(1)->tracks);

    EXPECT_NE(before.get(), textures->getTexture(mStore + "/Textures/t.png").get());
    EXPECT_EQ(untouched.get(), textures->getTexture(mStore + "/Textures/u.png").get());
    EXPECT_EQ(1, mCounter.reads(mStore + "/Atlases/a.xml"));
    EXPECT_EQ(0, mCounter.reads(mStore + "/Atlases/b.xml"));

    EXPECT_EQ(std::vector<std::string>{"zz_pack"}, added());
    EXPECT_FALSE(exists(mStore + "/Scripts/update.sql")) << "a script that ran cleanly is deleted";

    EXPECT_FALSE(exists(mStore + "/old.txt"));
    EXPECT_FALSE(exists(mStore + "/v_old.txt")) << "installed version 2 is older than 3";
    EXPECT_TRUE(exists(mStore + "/v_same.txt"));
    EXPECT_FALSE(exists(mStore + "/v_noside.txt")) << "no version file: deleted";
    EXPECT_FALSE(exists(description));
}

TEST_F(ContentPackArchiveTest, FailingScriptIsRolledBackAndKept) {
    struct Case {
        const char* name;
        const char* script;
    };
    // Each script's first statement succeeds and must not survive the failure
    // of a later one; the last ones try to leave the transaction or the database.
    const Case cases[] = {
        {"bad statement", "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_first', 'idle'); INSERT INTO Missing VALUES (1);"},
        {"commit",
         "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_first', 'idle'); COMMIT; "
         "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_after', 'idle');"},
        {"attach", "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_first', 'idle'); ATTACH DATABASE 'elsewhere.db' AS other;"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        writeFile(mStore + "/Scripts/update.sql", test.script);
        const std::string description = writeDescription(
            R"(<Files><SQLScripts><Script databaseKey="1000" path="Scripts/update.sql"/></SQLScripts></Files>)");
        apply(description, mStore, false);
        EXPECT_TRUE(added().empty());
        EXPECT_TRUE(exists(mStore + "/Scripts/update.sql"));
        EXPECT_FALSE(exists("elsewhere.db"));
        EXPECT_TRUE(exists(description)) << "kept when not asked to delete it";
        // The connection is usable again: no transaction was left open.
        EXPECT_TRUE(DatabaseManager::queryDatabase(MAIN_DATABASE_ID, "BEGIN"));
        EXPECT_TRUE(DatabaseManager::queryDatabase(MAIN_DATABASE_ID, "ROLLBACK"));
    }
}

// The game goes on while a description's scripts run: they run after the
// call, one at a time in the order listed (the second adds its line only
// after the first's), and the files the description deletes, a script among
// them, go only once every script has ended.
TEST_F(ContentPackArchiveTest, ScriptsRunAfterTheCallInOrderAndDeletionsWaitForThem) {
    writeFile(mStore + "/Scripts/first.sql", "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_first', 'idle');");
    writeFile(mStore + "/Scripts/second.sql",
              "INSERT INTO VoiceInfo (Filename, LineType) SELECT 'zz_second', 'idle' "
              "WHERE EXISTS (SELECT 1 FROM VoiceInfo WHERE Filename = 'zz_first');");
    const std::string description = writeDescription(R"(
      <Files><SQLScripts>
        <Script databaseKey="1000" path="Scripts/first.sql"/>
        <Script databaseKey="1000" path="Scripts/second.sql"/>
      </SQLScripts></Files>
      <DeleteFiles><DeleteFile path="Scripts/second.sql" relative="1"/><DeleteFile path="old.txt" relative="1"/></DeleteFiles>)");
    ZipUtilities::LoadArchiveDescription(description, mStore, true);
    EXPECT_TRUE(ZipUtilities::scriptsPending());
    EXPECT_TRUE(exists(mStore + "/old.txt")) << "deleted before the scripts ended";
    EXPECT_TRUE(exists(description));
    ZipUtilities::waitForScripts();
    EXPECT_FALSE(ZipUtilities::scriptsPending());
    EXPECT_EQ((std::vector<std::string>{"zz_first", "zz_second"}), added());
    EXPECT_FALSE(exists(mStore + "/Scripts/first.sql")) << "a script that ran cleanly is deleted";
    EXPECT_FALSE(exists(mStore + "/Scripts/second.sql"));
    EXPECT_FALSE(exists(mStore + "/old.txt"));
    EXPECT_FALSE(exists(description));
}

TEST_F(ContentPackArchiveTest, HostileDescriptionIsRefusedWithNothingTouched) {
    writeTexture(mStore + "/Textures/t.png", 10);
    const SharedPtr<Texture> texture = TextureManager::getManager()->getTexture(mStore + "/Textures/t.png");
    writeFile(mStore + "/Scripts/update.sql", "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_pack', 'idle');");
    // Every description also holds good entries, which must not be applied either.
    const std::string good = R"(<SQLScripts><Script databaseKey="1000" path="Scripts/update.sql"/></SQLScripts>
        <Textures><Texture path="@/Textures/t.png" reload="1"/></Textures>)";
    const std::string goodDelete = R"(<DeleteFile path="old.txt" relative="1"/>)";
    struct Case {
        const char* name;
        std::string files;
        std::string deletes;
    };
    const Case cases[] = {
        {"absolute delete", "", "<DeleteFile path=\"" + mOutside + "/keep.txt\"/>"},
        {"dot-dot delete", "", R"(<DeleteFile path="../outside/keep.txt" relative="1"/>)"},
        {"dot-dot inside an absolute delete", "", "<DeleteFile path=\"" + mStore + "/../outside/keep.txt\"/>"},
        {"script outside the pack",
         R"(<SQLScripts><Script databaseKey="1000" path="../outside/evil.sql"/></SQLScripts>)", ""},
        {"script on another database",
         R"(<SQLScripts><Script databaseKey="7" path="Scripts/update.sql"/></SQLScripts>)", ""},
        {"dot-dot texture", R"(<Textures><Texture path="/Tovik/../../etc/x.png" reload="1"/></Textures>)", ""},
        {"dot-dot track", R"(<StreamedTracks><Track path="../../music.ogg"/></StreamedTracks>)", ""},
        {"dot segment sound", R"(<Sounds><Sound path="/Tovik/./Audio/a.wav"/></Sounds>)", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string description = writeDescription(
            inStore("<Files>" + test.files + good + "</Files><DeleteFiles>" + test.deletes + goodDelete +
                    "</DeleteFiles>"));
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        ZipUtilities::LoadArchiveDescription(description, mStore, true);
        const std::string log = testing::internal::GetCapturedStderr();
        Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
        EXPECT_NE(std::string::npos, log.find("Archive description refused, nothing applied")) << log;
        EXPECT_TRUE(exists(mOutside + "/keep.txt"));
        EXPECT_TRUE(exists(mStore + "/old.txt"));
        EXPECT_TRUE(exists(mStore + "/Scripts/update.sql"));
        EXPECT_TRUE(exists(description));
        EXPECT_TRUE(added().empty());
        EXPECT_EQ(texture.get(), TextureManager::getManager()->getTexture(mStore + "/Textures/t.png").get());
        EXPECT_EQ(0, mCounter.reads(mOutside + "/evil.sql"));
    }
}

TEST_F(ContentPackArchiveTest, UnreadableDescriptionsApplyNothing) {
    // Not a description: nothing applied, but it goes when asked to.
    const std::string other = mStore + "/other.xml";
    writeFile(other, "<Other><DeleteFiles><DeleteFile path=\"old.txt\" relative=\"1\"/></DeleteFiles></Other>");
    ZipUtilities::LoadArchiveDescription(other, mStore, true);
    EXPECT_TRUE(exists(mStore + "/old.txt"));
    EXPECT_FALSE(exists(other));

    // No file at all: nothing happens.
    ZipUtilities::LoadArchiveDescription(mStore + "/absent.xml", mStore, true);
    EXPECT_TRUE(exists(mStore + "/old.txt"));
}

}  // namespace
