#pragma once

// The critter of tests/fixtures: a skeleton (body, head, hand) whose six
// animations each turn a bone in their own way, read through the list
// "/AnimationLists/critter.xml" and its base. By construction of the two
// lists:
//   scenes  Couch 8 (the base defines it again), Stage 2, Garden 4
//   groups  Show 1 {Bow, Wave}, Lounge 2 {Sit}, Idle 4 {IdleA, IdleB, Sit},
//           Fidget 8 {Hop}, "None" 0
//   actor animations by index: Bow, Hop, IdleA, IdleB, Sit, Wave
// Sound group 7 holds one short tone on the loopback output.

#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "Sound/SoundTestSupport.h"
#include "Utilities/Logger.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace SkeletonActorTestSupport {

class SkeletonActorTest : public TestSupport::GLTest {
protected:
    static const int kMixRate = 16000;

    void SetUp() override {
        TestSupport::GLTest::SetUp();
        static bool fixturesAdded = false;
        if (!fixturesAdded) {
            Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(TOVIK_TEST_FIXTURES, 0);
            fixturesAdded = true;
        }
        mSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        std::srand(1);
    }

    void TearDown() override {
        mActors.clear();
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
        Quendal::Logger::mMinimalSeverityToLog = mSeverity;
    }

    Quendal::SkeletonActor* critter(const std::string& list = "/AnimationLists/critter.xml",
                                    const Quendal::Vector2& position = Quendal::Vector2()) {
        mActors.emplace_back(new Quendal::SkeletonActor());
        Quendal::SkeletonActor* actor = mActors.back().get();
        actor->setPosition(position);
        actor->loadSkeletonWithAnimationDescriptions("CRITTER", "/Actors/critter.skeleton", list);
        return actor;
    }

    // A critter placed in a scene and looking for sounds in group 7.
    Quendal::SkeletonActor* placedCritter(const std::string& scene) {
        Quendal::SkeletonActor* actor = critter();
        EXPECT_TRUE(actor->init(Quendal::Vector2(), scene, Quendal::Vector2(1.0f, 1.0f), false));
        return actor;
    }

    static Quendal::AnimationManager& manager(Quendal::SkeletonActor* actor) {
        return actor->getSkeleton()->getAnimationManager();
    }

    static float headAngle(Quendal::SkeletonActor* actor) {
        return actor->getSkeleton()->getBone("head")->getLocalAngle();
    }

    // Sound group 7 as one 0.1 s tone; the mixer renders into memory.
    void initSound() {
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
        SoundTestSupport::ToneShape shape;
        shape.seconds = 0.1f;
        ASSERT_TRUE(SoundTestSupport::writeToneFile(mSounds / "tone.wav", shape));
        std::ofstream(mSounds / "sounds.xml")
            << "<SoundList><Group id=\"7\"><Sound filename=\"" << (mSounds / "tone.wav") << "\"/></Group></SoundList>";
        ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init(mSounds / "sounds.xml", kMixRate));
    }

    // The level of what plays in the next stretch of output.
    double level(double seconds = 0.05) {
        std::vector<float> out(static_cast<size_t>(seconds * kMixRate) * 2);
        Quendal::SoundManager::getInstancePtr()->getSystem()->renderSamples(out.data(),
                                                                            static_cast<int>(out.size() / 2));
        return SoundTestSupport::rms(out, 0);
    }

    // Lets whatever plays run out.
    void silence() { level(0.3); }

    std::vector<std::unique_ptr<Quendal::SkeletonActor>> mActors;
    SoundTestSupport::TempDir mSounds;
    int mSeverity = 0;
};

}  // namespace SkeletonActorTestSupport
