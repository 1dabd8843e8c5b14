#pragma once

// A voice-line test bench: the sound manager on the loopback output, the
// voice controller and the notification layer back at their start, database
// 1000 from the schema plus the test's rows, and voice files written as short
// tones under the test's own temp folder that the file manager serves
// "/Tovik/..." from while the test runs.

#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/VoiceController.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Sound/SoundManagerFixture.h"
#include "support/ContentFolder.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <filesystem>
#include <string>

namespace VoiceTest {

class VoiceBench : public SoundTestSupport::SoundManagerTest {
protected:
    void SetUp() override {
        SoundManagerTest::SetUp();
        std::filesystem::create_directories(mVoiceRoot / "Tovik/Audio/VO");
        ASSERT_TRUE(initWith("<SoundList/>"));
        Tovik::VoiceController::getInstancePtr()->resetToDefaults();
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        Tovik::GameSettings::currentStoryline = 1000;
        Tovik::GameSettings::subtitlesOn = true;
        Tovik::GameSettings::currentLevelIsChallenge = false;
    }

    void TearDown() override {
        // The controller's instance goes before the sound manager that made it.
        Tovik::VoiceController::getInstancePtr()->resetToDefaults();
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        mDatabase.close();
        Tovik::GameSettings::currentStoryline = 1000;
        SoundManagerTest::TearDown();
    }

    // "/Tovik/Audio/VO/<name>.wav", a tone that lasts seconds; name may hold a folder.
    void writeLine(const std::string& name, float seconds) {
        SoundTestSupport::ToneShape shape;
        shape.seconds = seconds;
        const std::filesystem::path path = mVoiceRoot / ("Tovik/Audio/VO/" + name + ".wav");
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(SoundTestSupport::writeToneFile(path.string(), shape));
    }

    // A VoiceInfo row; location and nextLine "" stand for NULL.
    static std::string row(int id, const std::string& file, const std::string& character, const std::string& type,
                           const std::string& location, const std::string& nextLine = "", int isReply = 0,
                           float delay = 0.0f) {
        auto text = [](const std::string& v) { return v.empty() ? std::string("NULL") : "'" + v + "'"; };
        return "INSERT INTO VoiceInfo (ID, Filename, Character, LineType, Location, NextLine, IsReply, "
               "NextLineDelay) VALUES (" +
               std::to_string(id) + ", '" + file + "', '" + character + "', '" + type + "', " + text(location) +
               ", " + text(nextLine) + ", " + std::to_string(isReply) + ", " + std::to_string(delay) + ");\n";
    }

    Tovik::VoiceController* voice() { return Tovik::VoiceController::getInstancePtr(); }
    Tovik::NotificationSingleton* layer() { return Tovik::NotificationSingleton::getInstancePtr(); }

    // Frames of the controller alone, dt each.
    void runVoice(float seconds, float dt = 0.05f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) voice()->update(dt);
    }

    TestSupport::TestDatabase mDatabase;
    // The test's own voice files, served only while it runs.
    TestSupport::TempDir mVoiceRoot;
    TestSupport::ContentFolder mVoiceFolder{mVoiceRoot.path(), 0};
};

}  // namespace VoiceTest
