#include "Flow/Screen_Game_TovikStory.h"

namespace Tovik {

void Screen_Game_TovikStory::_updateLostState(float) {}

void Screen_Game_TovikStory::_updateWonState(float) {}

}  // namespace Tovik
