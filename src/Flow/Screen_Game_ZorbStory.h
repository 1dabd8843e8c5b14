#pragma once

#include "Flow/Screen_Game.h"

namespace Tovik {

// The play screen of one storyline. Until its character is built it plays
// the level as the base screen does: a loss replays after LOSE_DURATION, a
// win shows its results after WIN_DURATION.
class Screen_Game_ZorbStory : public Screen_Game {
public:
    Screen_Game_ZorbStory() = default;

    void _updateLostState(float dt) override;
    void _updateWonState(float dt) override;
    void _goGameIntro() override;
};

}  // namespace Tovik
