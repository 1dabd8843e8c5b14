/*
 * Follows the storyline's character through a play and turns what it does into printed lines and
 * at most two PNGs. beginFrame stores the frame number and hooks a callback onto the character's
 * skeleton, so events raised while the frame runs reach _animationEvent and print under that
 * number. endFrame then polls the screen for tube travel, landing, win and results, and _write
 * takes the pictures. Each frame must run between the two calls, and detach must come before the
 * character manager goes.
 */
#include "StoryTrace.h"

#include "Graphics/FrameCapture.h"
#include "common/PlaySession.h"

#include "Animation/Animation.h"
#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Flow/Screen_Game.h"
#include "Flow/Screen_Game_TovikStory.h"
#include "Interactive/Pipe.h"

#include <cstdio>

namespace {

const char* eventName(int event) {
    switch (event) {
        case Quendal::AET_BEGAN: return "began";
        case Quendal::AET_PAUSED: return "paused";
        case Quendal::AET_LOOPED: return "looped";
        case Quendal::AET_FINISHED: return "finished";
        case Quendal::AET_MARKER: return "marker";
        default: return "event";
    }
}

// The storyline's character is held under the storyline's own number.
Quendal::SkeletonActor* storyCharacter() {
    // Looked up afresh on each call, so a changed storyline or a replaced character shows at the
    // next beginFrame.
    return Quendal::CharacterManager::getInstancePtr()->getSkeletonActorWithID(Tovik::GameSettings::currentStoryline);
}

}  // namespace

void StoryTrace::detach() {
    // The order matters: mActor may point to a freed character, so its address is compared with
    // the held one before anything is read through it.
    if (mActor != nullptr && storyCharacter() == mActor && mActor->getSkeleton() != nullptr) {
        // This object's address is the key given to setCallback, so only its own callback goes.
        mActor->getSkeleton()->getAnimationManager().removeCallback(reinterpret_cast<unsigned long>(this));
    }
    mActor = nullptr;
}

void StoryTrace::beginFrame(int frame) {
    mFrame = frame;
    Quendal::SkeletonActor* actor = storyCharacter();
    if (actor == mActor) return;
    // A flushed character is gone with its registry: only a held one is told.
    detach();
    mActor = actor;
    if (mActor != nullptr && mActor->getSkeleton() != nullptr) {
        mActor->getSkeleton()->getAnimationManager().setCallback(
            reinterpret_cast<unsigned long>(this), Quendal::makeCallback(this, &StoryTrace::_animationEvent));
    }
}

void StoryTrace::_animationEvent(void* parameters) {
    const auto* event = static_cast<Quendal::AnimationCallbackParameters*>(parameters);
    if (event == nullptr) return;
    const std::string name = event->animation != nullptr ? event->animation->getName() : std::string();
    if (event->event == Quendal::AET_MARKER) {
        std::printf("frame %4d  character marker %d of '%s'\n", mFrame, event->markerId, name.c_str());
    } else {
        std::printf("frame %4d  character %s '%s'\n", mFrame, eventName(event->event), name.c_str());
    }
}

void StoryTrace::_write(const char* what, int frame, bool& written) {
    if (written) return;
    // Set before the write is tried: a failure prints one error, not one for each later frame that
    // asks.
    written = true;
    const std::string path = mPrefix + "-" + what + ".png";
    if (Quendal::FrameCapture::writeFramebufferPng(path, PlaySession::kWidth, PlaySession::kHeight)) {
        std::printf("frame %4d  wrote the %s as %s\n", frame, what, path.c_str());
    } else {
        std::fprintf(stderr, "playlevel: cannot write %s\n", path.c_str());
    }
}

void StoryTrace::endFrame(int frame, Tovik::Screen_Game* screen) {
    if (screen == nullptr) return;
    if (auto* story = dynamic_cast<Tovik::Screen_Game_TovikStory*>(screen)) {
        if (story->mInTube && story->mTube != nullptr) {
            std::printf("frame %4d  tube '%s' %s progress %.3f\n", frame, story->mTube->getName(),
                        story->mTubeEntering ? "entering" : "leaving", story->mTubeProgress);
        } else if (mWasInTube) {
            std::printf("frame %4d  out of the tube at progress %.3f\n", frame, story->mTubeProgress);
        }
        // Updated after the tests above, which need the previous frame's value: true then false
        // gives a single "out of the tube" line.
        mWasInTube = story->mInTube;
        // A name that stays set is reported once. A different one prints again, but the landing
        // picture remains the first.
        if (!story->mLandAnimation.empty() && story->mLandAnimation != mLastLanding) {
            mLastLanding = story->mLandAnimation;
            std::printf("frame %4d  landing animation '%s'\n", frame, mLastLanding.c_str());
            _write("landing", frame, mLandingWritten);
        }
    } else if (mActor != nullptr) {
        // The villain never travels: he stands in his lab from the first frame.
        _write("landing", frame, mLandingWritten);
    }
    // The frame just run may have dropped the character, so it is checked again before use.
    if (mActor != nullptr && storyCharacter() == mActor && mActor->isCurrentAnimationMemberOfGroup("Win")) {
        _write("win", frame, mWinWritten);
    }
    if (screen->didPushLevelResultsScreen() && !mResultsSeen) {
        mResultsSeen = true;
        std::printf("frame %4d  results pushed\n", frame);
        // A character without a Win of its own: the win is the frame of the results.
        _write("win", frame, mWinWritten);
    }
}

void StoryTrace::finish() {
    if (!mLandingWritten) {
        std::printf("trace: no landing (no character, or the level was not entered down a tube or out of a rock)\n");
    }
    if (!mWinWritten) std::printf("trace: no win\n");
}
