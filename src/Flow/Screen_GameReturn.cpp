#include "Data/GameSettings.h"
#include "Flow/Screen_Game.h"

namespace Tovik {

void Screen_Game::replayLevel(bool) {
    mIsReplay = true;
    mFirstAttempt = false;
    ++mRetryCount;
    loadLevel(mLevelPath, "");
}

void Screen_Game::nextLevel(bool, bool) {
    std::string next;
    GameSettings::unlockNextLevel();
    GameSettings::getNextLevelPath(next);
    mIsReplay = false;
    mFirstAttempt = true;
    mLevelRequirements.clear();
    if (next.empty()) {
        // Nothing follows in the pack: the same level again rather than none.
        loadLevel(mLevelPath, "");
        return;
    }
    ++GameSettings::currentLevelIndex;
    loadLevel(next + ".png", "");
}

}  // namespace Tovik
