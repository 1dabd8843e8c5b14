#include "Flow/Screen_Game_ZorbStory.h"

namespace Tovik {

// Without the character's sequences the outcome only waits: a loss is
// replayed, a win shows its results.
void Screen_Game_ZorbStory::_updateLostState(float) {
    if (mOutcomeTime >= LOSE_DURATION) replayLevel(true);
}

void Screen_Game_ZorbStory::_updateWonState(float) {
    if (mOutcomeTime >= WIN_DURATION) _pushLevelResultsScreen();
}

void Screen_Game_ZorbStory::_goGameIntro() { _goIntroVoice(); }

}  // namespace Tovik
