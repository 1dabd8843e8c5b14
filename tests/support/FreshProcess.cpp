#include "support/FreshProcess.h"

#include "Achievements/AchievementManager.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Math/CurveManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <vector>

namespace TestSupport {

namespace {

std::vector<void (*)()>& registered() {
    static std::vector<void (*)()> resets;
    return resets;
}

}  // namespace

FreshProcessReset::FreshProcessReset(void (*reset)()) {
    registered().push_back(reset);
}

void resetToFreshProcess() {
    // The game's start-up raises the log's threshold for the rest of the
    // process (TovikGameViewController::initializeGame); a later test that
    // reads the log would find its lines dropped. Taken before the first test.
    static const int startSeverity = Quendal::Logger::mMinimalSeverityToLog;
    Quendal::Logger::mMinimalSeverityToLog = startSeverity;
    // A curve file served by one test (or missing from its folder) must not
    // stand in for the file another test serves under the same name.
    Quendal::CurveManager::getManager()->_forgetCurveFilesForTesting();
    // Achievements reported in an earlier test's level wait for a results
    // pop-up to post them; the next test's pop-up would post them as its own.
    Quendal::AchievementManager::getInstancePtr()->clearCompletedAchievementsToPublishToFacebook();
    // A level's characters stay registered by id until a transition unloads
    // them; a test that left a level without one left its hero behind, and
    // the next test could not make a character under that id.
    Quendal::CharacterManager::getInstancePtr()->flush();
    // The game reads its tweak file once; tests set values by hand.
    Quendal::ValueTweaker::mTweakables.clear();
    Quendal::ValueTweaker::mPendingMappings.clear();
    for (void (*reset)() : registered()) reset();
    // The title menu starts the audio system for the rest of the process. A
    // test that plays a level without it then met voices loaded and started
    // that nothing stepped (the frame stepper has no notification layer): a
    // lost level's hero talked on and the level never restarted. Last, after
    // the game's own resets have let go of their sounds.
    Quendal::SoundManager::teardown();
}

}  // namespace TestSupport
