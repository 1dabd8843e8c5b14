/*
 * Gives each sound test a newly started manager whose output is pulled by the test itself, along
 * with helpers that write tone files and sound lists, fetch instances and measure levels. A test
 * writes its files, calls initWith, requests sounds with a Collector callback and reads back what
 * the collector stored. The manager, default output, text tables and log level are global state,
 * so SetUp and TearDown reset them at both ends of a test.
 */
#pragma once

#include "Sound/Audio/System.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Sound/SoundTestSupport.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace SoundTestSupport {

// What instance callbacks delivered, in order.
struct Received {
    // A field keeps its default when the callback used does not supply it: gotFile leaves group
    // and index at -1, and gotSound leaves result at 0 and path empty.
    int group = -1;
    int index = -1;
    int result = 0;
    std::string path;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> instance;
    Quendal::PropertyList userData;
};

class Collector {
public:
    // The cast is unchecked, so a handler must be passed to a call that delivers its own parameter
    // type: this one to newSoundSpecific and newSoundFromGroup, gotFile to getSoundFile.
    void gotSound(void* data) {
        auto* p = static_cast<Quendal::SoundManager::SoundInstanceLoadedParameters*>(data);
        Received r;
        r.group = p->group;
        r.index = p->index;
        r.instance = p->instance;
        r.userData = p->userData;
        received.push_back(r);
    }
    void gotFile(void* data) {
        auto* p = static_cast<Quendal::SoundManager::SoundFileInstanceLoadedParameters*>(data);
        Received r;
        r.result = p->result;
        r.path = p->path;
        r.instance = p->instance;
        r.userData = p->userData;
        received.push_back(r);
    }
    void gotSubtitle(void* data) {
        auto* p = static_cast<Quendal::SoundManager::SubtitlePlayedParameters*>(data);
        subtitles.push_back(p->subtitleKey);
        durations.push_back(p->duration);
    }
    Quendal::SharedPtr<Quendal::Callback> sound() { return Quendal::makeCallback(this, &Collector::gotSound); }
    Quendal::SharedPtr<Quendal::Callback> file() { return Quendal::makeCallback(this, &Collector::gotFile); }
    Quendal::SharedPtr<Quendal::Callback> subtitle() { return Quendal::makeCallback(this, &Collector::gotSubtitle); }

    std::vector<Received> received;
    std::vector<std::string> subtitles;
    std::vector<float> durations;
};

// A fresh sound manager on the loopback output for every test, with its sound
// files written to a temp folder and named by their absolute paths (which the
// file manager serves as they are).
class SoundManagerTest : public ::testing::Test {
protected:
    static const int kMixRate = 16000;

    void SetUp() override {
        // Tests read the manager's log lines, whatever level other suites left behind.
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_VERBOSE;
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
        resetText();
        srand(1);
    }

    void TearDown() override {
        // Instance handles are dropped while the manager they came from still exists.
        mCollector.received.clear();
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
        resetText();
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // The tables and the current language are static and outlive a test; without this, a test that
    // switches to French would change which files the next one loads.
    static void resetText() {
        Quendal::TextManager::clearTables();
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    }

    Quendal::SoundManager* manager() { return Quendal::SoundManager::getInstancePtr(); }

    // A tone file of the given length; lengths tell the files apart through getDuration.
    std::string tone(const std::string& name, float seconds) {
        ToneShape shape;
        shape.seconds = seconds;
        const std::string path = mDir / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(writeToneFile(path, shape));
        return path;
    }

    std::string writeText(const std::string& name, const std::string& text) {
        const std::string path = mDir / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is handed out. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The sound list, with "@" standing for the temp folder.
    bool initWith(const std::string& soundList) {
        std::string text = soundList;
        // The search goes on behind the inserted path, so an @ inside the folder name is not
        // replaced again. With a 9-character folder and a hit at 5, it continues at 14.
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + mDir.path().size()))
            text.replace(at, 1, mDir.path());
        return manager()->init(writeText("sounds.xml", text), kMixRate);
    }

    // Returns interleaved stereo and moves playback on by the same time: 0.2 s gives 3200 frames,
    // or 6400 floats. Successive calls continue where the last one ended.
    std::vector<float> render(double seconds) {
        std::vector<float> out(static_cast<size_t>(seconds * kMixRate) * 2);
        manager()->getSystem()->renderSamples(out.data(), static_cast<int>(out.size() / 2));
        return out;
    }

    // Level once gain ramps have settled (see the audio layer's tests).
    static double settledLevel(const std::vector<float>& out) { return rms(out, 0, kMixRate / 12); }

    // Returns an empty pointer if no callback came during the call. Clearing first releases the
    // handles of earlier requests, which can stop a loop nobody else holds; the new instance stays
    // referenced by the collector as well as by the caller.
    Quendal::SharedPtr<Quendal::SoundEffectInstance> instanceOf(int group, int index) {
        mCollector.received.clear();
        manager()->newSoundSpecific(group, index, mCollector.sound(), Quendal::PropertyList());
        return mCollector.received.empty() ? Quendal::SharedPtr<Quendal::SoundEffectInstance>()
                                           : mCollector.received.back().instance;
    }

    TempDir mDir;
    Collector mCollector;
    int mSavedSeverity = 0;
};

}  // namespace SoundTestSupport
