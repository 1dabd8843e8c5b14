/*
 * Puts each texture test into a known state and lets it see what the tested code reported and
 * printed. TextureGLTest keeps one temp folder per suite, and before each test raises logging to
 * verbose, resyncs the cached GL state and selects the standard device; TearDown puts device and
 * severity back. LoadRecorder keeps copies of what the texture callbacks deliver, and capture()
 * returns the text an action printed. path() and write() depend on the suite folder, so they work
 * only between SetUpTestSuite and TearDownTestSuite.
 */
#pragma once

// Shared set-up of the texture tests: a GL context with GraphicsGL's cache in
// step with it, a temp folder for generated image files, a callback recorder
// and stderr/stdout capture.

#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TestImageFiles.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "support/GLTestContext.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TextureTests {

// The callbacks are bound to this object's address, so a recorder must outlive them and must not
// be moved meanwhile.
struct LoadRecorder {
    std::vector<Quendal::TextureLoadedParameters> loads;
    std::vector<Quendal::TextureDataParameters> data;

    void onLoaded(void* p) { loads.push_back(*static_cast<Quendal::TextureLoadedParameters*>(p)); }
    void onData(void* p) { data.push_back(*static_cast<Quendal::TextureDataParameters*>(p)); }
    Quendal::SharedPtr<Quendal::Callback> loaded() { return Quendal::makeCallback(this, &LoadRecorder::onLoaded); }
    Quendal::SharedPtr<Quendal::Callback> gotData() { return Quendal::makeCallback(this, &LoadRecorder::onData); }
};

struct Captured {
    std::string err;
    std::string out;
};

// Googletest allows one capture per stream at a time, so the action must not capture either stream
// itself.
inline Captured capture(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    action();
    Captured c;
    c.out = testing::internal::GetCapturedStdout();
    c.err = testing::internal::GetCapturedStderr();
    return c;
}

inline bool contains(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

class TextureGLTest : public TestSupport::GLTest {
protected:
    static void SetUpTestSuite() {
        sFolder = std::make_unique<TestSupport::TempDir>();
        sDir = sFolder->path();
    }

    static void TearDownTestSuite() {
        sFolder.reset();
        sDir.clear();
    }

    void SetUp() override {
        TestSupport::GLTest::SetUp();
        ASSERT_FALSE(sDir.empty());
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_VERBOSE;
        using Quendal::GraphicsGL;
        // The fixture set the viewport and binding behind the cache's back.
        GraphicsGL::getState();
        // The first call puts 1, 1, 1, 1 in the cache, so the second is a change and reaches GL
        // even where repeated values are skipped.
        GraphicsGL::setViewport(1, 1, 1, 1);
        GraphicsGL::setViewport(0, 0, 256, 256);
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::bindFramebuffer(0);
        setDevice(false);
    }

    void TearDown() override {
        setDevice(false);
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // A standard-resolution phone (the default) or a retina one.
    static void setDevice(bool retina) {
        Quendal::PlatformManager* platform = Quendal::PlatformManager::getInstancePtr();
        platform->resetToDefaults();
        if (retina) {
            platform->resolutionClass = Quendal::PlatformManager::PF_RESOLUTION_RETINA;
            platform->platformFlags |= Quendal::PlatformManager::PF_RESOLUTION_RETINA;
        }
        Quendal::FileManager::getInstancePtr()->updatePlatformTags();
    }

    static std::string path(const std::string& name) { return sDir + "/" + name; }

    static std::string write(const std::string& name, const TestImages::Bytes& bytes) {
        const std::string full = path(name);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value;
        // after a failed write the path is returned all the same.
        EXPECT_TRUE(TestImages::writeFile(full, bytes)) << full;
        return full;
    }

    static inline std::unique_ptr<TestSupport::TempDir> sFolder;
    static inline std::string sDir;
    int mSavedSeverity = 0;
};

}  // namespace TextureTests
