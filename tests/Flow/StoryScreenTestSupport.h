#pragma once

// What a storyline play screen's test stands on: the shipped content and
// database, and the story screen opened on a shipped level with the world's
// real characters, driven frame by frame.

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Data/GameSettings.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "World/SkeletonCharacters.h"
#include "support/FrameStepper.h"
#include "support/ShippedContent.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace StoryTest {

class StoryLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(1);
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        ASSERT_TRUE(mDatabase.openShipped());
        Tovik::GameSettings::resetToDefaults();
    }
    void TearDown() override {
        mFrames.reset();
        Tovik::GameSettings::resetToDefaults();
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    std::unique_ptr<TestSupport::FrameStepper> mFrames;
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
    Screen* open(const std::string& level) { return openAs<Screen>(level); }

    // The same with S, a subclass of Screen that opens more of its members.
    // The screen before it and the characters it used go first.
    template <typename S>
    S* openAs(const std::string& level) {
        close();
        mFrames = std::make_unique<TestSupport::FrameStepper>();
        if (!mFrames->hasGL()) return nullptr;
        Tovik::GameSettings::loadFluidTextures();
        auto screen = std::make_unique<S>();
        S* raw = screen.get();
        mScreen = std::move(screen);
        Quendal::PropertyList properties;
        properties.setValueForKey("Level", Quendal::Property(level));
        mScreen->loadPropertyList(properties);
        mScreen->enter();
        for (int i = 0; i < 20 && !mScreen->mLoadComplete; ++i) mScreen->update(kStep, true);
        return mScreen->mLoadComplete ? raw : nullptr;
    }

    // The screen and the characters it used go, as when the hub flushes them.
    void close() {
        mScreen.reset();
        Quendal::CharacterManager::getInstancePtr()->flush();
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
