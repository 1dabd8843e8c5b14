#pragma once

namespace Tovik {

// Screen ids the game's screen loader builds screens for.
enum ScreenTypes : unsigned {
    ST_Game = 513,
    ST_LevelSelect = 517,
    ST_PuppetShow = 524,
    ST_WorldSelect = 532,
};

}  // namespace Tovik
