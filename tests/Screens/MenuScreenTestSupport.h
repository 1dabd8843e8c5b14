#pragma once

// The game's screens as the shell runs them: the frame loop of the test kit,
// a fake shell registered first, a stand-in opener (519) before the loader the
// test registers (ScreenLoader, or its own in the flow library's suite), the
// content folder of the source tree with the English
// texts, and layout files a test can put in place of the shipped ones
// (served from memory before the file system; every path asked is logged).

#include "Data/GameSettings.h"
#include "Graphics/GUI/LayoutTestSupport.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace MenuScreenTest {

// An opener that stands under the screens the tests push.
const unsigned kOpener = 519;

class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(1);
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        // Texts are checked as set: no font, so wrapping leaves them whole.
        Quendal::FontManager::getInstancePtr()->removeAllFonts();
        Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {Quendal::ENGLISH_NTSC});
        Quendal::FileManager::getInstancePtr()->addFileHandler(0, &mFiles);
        mStubs = std::make_unique<TestSupport::StubScreenLoader>(std::set<unsigned>{kOpener});
    }

    void TearDown() override {
        Quendal::FileManager::getInstancePtr()->removeFileHandler(&mFiles);
        Tovik::GameSettings::currentStoryline = 1000;
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Queues a push and commits it; the screen arrives with the next frame.
    static void push(unsigned id, const Quendal::PropertyList& props = {}) {
        Quendal::ScreenManager::pushScreen(id, props);
        Quendal::ScreenManager::commitScreenChanges();
    }

    // The opener, then the screen over it, both in place after one frame.
    void open(unsigned id, const Quendal::PropertyList& props, float dt = 1.0f / 60.0f) {
        push(kOpener);
        mFrames.step(dt);
        push(id, props);
        mFrames.step(dt);
    }

    template <class T>
    static T* top() {
        return dynamic_cast<T*>(Quendal::ScreenManager::peekTop());
    }

    static void backKey() { Quendal::ScreenManager::mBackKeyPressed = true; }

    int asked(const std::string& path) const {
        return int(std::count(mFiles.mAsked.begin(), mFiles.mAsked.end(), path));
    }

    TestSupport::FrameStepper mFrames;  // first: it resets the screen manager
    TestSupport::FakeShell mShell;
    LayoutTest::MemoryFiles mFiles;
    std::unique_ptr<TestSupport::StubScreenLoader> mStubs;
    int mSavedSeverity = 0;
};

inline Quendal::PropertyList props(std::initializer_list<std::pair<const char*, Quendal::Property>> entries) {
    Quendal::PropertyList list;
    for (const auto& entry : entries) list.setValueForKey(entry.first, entry.second);
    return list;
}

}  // namespace MenuScreenTest
