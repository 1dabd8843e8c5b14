#include "Flow/Screen_Game_AgentsStory.h"

namespace Tovik {

void Screen_Game_AgentsStory::_updateLostState(float) {}

void Screen_Game_AgentsStory::_updateWonState(float) {}

}  // namespace Tovik
