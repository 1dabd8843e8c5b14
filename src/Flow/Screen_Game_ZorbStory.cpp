#include "Flow/Screen_Game_ZorbStory.h"

namespace Tovik {

void Screen_Game_ZorbStory::_updateLostState(float) {}

void Screen_Game_ZorbStory::_updateWonState(float) {}

}  // namespace Tovik
