#include "ScreenManagement/GameScreen.h"

namespace Quendal {

GameScreen::GameScreen(unsigned name) : mName(name) {}

GameScreen::~GameScreen() {}

void GameScreen::recreateGraphicsContext() {}

// The game's screen base overrides beingStacked and the three touch
// operations; the manager relies on no behaviour of their own.
void GameScreen::beingStacked() {}

void GameScreen::regainedTop() {}

void GameScreen::loadPropertyList(const PropertyList&) {}

void GameScreen::touchDown(int, Vector2) {}

void GameScreen::touchMoved(int, Vector2, Vector2) {}

void GameScreen::touchUp(int, Vector2) {}

void GameScreen::touchLost(int) {}

void GameScreen::backKeyPressed() {}

void GameScreen::accelerometerChanged(float, float, float) {}

bool GameScreen::consumesInput() {
    return true;
}

void GameScreen::notifyTransitionPhaseChange(unsigned) {}

}  // namespace Quendal
