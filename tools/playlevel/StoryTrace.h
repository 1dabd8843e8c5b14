#pragma once

#include <string>

namespace Quendal {
class SkeletonActor;
}

namespace Tovik {
class Screen_Game;
}

// What playlevel --trace prints and writes: each frame's events of the
// storyline's character (began, finished, markers, by armature name), its
// tube travel, the frame that pushes the results, and two pictures: the
// landing at the goal and the win.
class StoryTrace {
public:
    // The pictures go to <prefix>-landing.png and <prefix>-win.png.
    explicit StoryTrace(const std::string& prefix) : mPrefix(prefix) {}
    ~StoryTrace() { detach(); }
    StoryTrace(const StoryTrace&) = delete;
    StoryTrace& operator=(const StoryTrace&) = delete;

    // Before a frame runs: follows the character the manager holds now.
    void beginFrame(int frame);
    // After the frame is drawn: the travel, the results and the pictures.
    void endFrame(int frame, Tovik::Screen_Game* screen);
    // At the end of the run: names the pictures that were not taken.
    void finish();
    // Stops listening, while the manager still holds the character.
    void detach();

    void _animationEvent(void* parameters);

private:
    void _write(const char* what, int frame, bool& written);

    std::string mPrefix;
    Quendal::SkeletonActor* mActor = nullptr;
    int mFrame = 0;
    std::string mLastLanding;
    bool mLandingWritten = false;
    bool mWinWritten = false;
    bool mResultsSeen = false;
    bool mWasInTube = false;
};
