#pragma once

// What the storyline play screens' tests stand on: a painted cave or a
// shipped level loaded into a World with the shipped database, and a story
// screen opened on a level with the world's real characters, driven frame by
// frame.

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Data/GameSettings.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/Logger.h"
#include "World/SkeletonCharacters.h"
#include "World/World.h"
#include "World/WorldTestSupport.h"
#include "support/FrameStepper.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace StoryTest {

struct LoadDone {
    void done(void*) { ++count; }
    int count = 0;
};

// A level object of kind pipe: its grid cell and its path points.
inline std::string pipe(const std::string& name, int column, int row, const std::string& path) {
    return "<Object name=\"" + name + "\"><GridLocation value=\"" + std::to_string(column) + "," +
           std::to_string(row) +
           "\"/><Properties><Property name=\"Type\" value=\"pipe\"/><Property name=\"Filename\" "
           "value=\"/Tovik/Objects/pipe.hs\"/><Property name=\"PathPoints\" value=\"" +
           path + "\"/><Property name=\"GenerateCollision\" value=\"0\"/></Properties></Object>";
}

class StoryLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(
                std::string(TOVIK_SOURCE_DIR) + "/content", 1);
            registered = true;
        }
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        ASSERT_TRUE(mDatabase.openShipped());
        Tovik::GameSettings::resetToDefaults();
    }
    void TearDown() override {
        mWorld.reset();
        mFrames.reset();
        Tovik::GameSettings::resetToDefaults();
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // An open cave of 80 x 48 cells holding the objects given.
    bool load(const std::string& objects) {
        mFrames = std::make_unique<TestSupport::FrameStepper>();
        std::vector<std::string> rows(48, std::string(80, '0'));
        for (int r = 40; r < 48; ++r) rows[size_t(r)] = std::string(80, '1');
        const std::string png = WorldTest::writeLevel(rows, "<Objects>" + objects + "</Objects>");
        mWorld = std::make_unique<Tovik::World>(0.8f, 90);
        mWorld->loadLevel(png, Quendal::makeCallback(&mDone, &LoadDone::done));
        return !mWorld->mLevelLoadFailed && mDone.count == 1;
    }

    template <typename Kind = Tovik::InteractiveObject>
    Kind* named(const std::string& name) {
        for (Tovik::InteractiveObject* o : mWorld->mObjects) {
            if (name == o->getName()) return static_cast<Kind*>(o);
        }
        return nullptr;
    }

    std::unique_ptr<TestSupport::FrameStepper> mFrames;
    std::unique_ptr<Tovik::World> mWorld;
    LoadDone mDone;
    TestSupport::TestDatabase mDatabase;
    int mSavedSeverity = 0;
};

// Screen is the story screen under test (or a subclass that opens its
// members). The world's characters come from the real skeleton source, so
// they are the shipped rigs in CharacterManager.
template <typename Screen>
class StoryScreenTest : public StoryLevelTest {
protected:
    void SetUp() override {
        StoryLevelTest::SetUp();
        mSavedSource = Tovik::WorldCharacterSource::sSource;
        Tovik::WorldCharacterSource::sSource = &mSource;
        Tovik::GameSettings::currentLevelPackIndex = 0;
        Tovik::GameSettings::currentLevelIndex = 0;
        std::srand(3);
    }
    void TearDown() override {
        mScreen.reset();
        Quendal::CharacterManager::getInstancePtr()->flush();
        Tovik::WorldCharacterSource::sSource = mSavedSource;
        StoryLevelTest::TearDown();
    }

    // Null without GL or when the level does not load in 20 frames.
    Screen* open(const std::string& level) {
        mFrames = std::make_unique<TestSupport::FrameStepper>();
        if (!mFrames->hasGL()) return nullptr;
        Tovik::GameSettings::loadFluidTextures();
        mScreen = std::make_unique<Screen>();
        Quendal::PropertyList properties;
        properties.setValueForKey("Level", Quendal::Property(level));
        mScreen->loadPropertyList(properties);
        mScreen->enter();
        for (int i = 0; i < 20 && !mScreen->mLoadComplete; ++i) mScreen->update(kStep, true);
        return mScreen->mLoadComplete ? mScreen.get() : nullptr;
    }

    // Frames until the condition holds; false after limit frames.
    template <typename Condition>
    bool runUntil(Condition condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            mScreen->update(kStep, true);
        }
        return condition();
    }

    static constexpr float kStep = 1.0f / 60.0f;
    Tovik::SkeletonCharacterSource mSource;
    Tovik::WorldCharacterSource* mSavedSource = nullptr;
    std::unique_ptr<Screen> mScreen;
};

}  // namespace StoryTest
