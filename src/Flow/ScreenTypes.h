#pragma once

namespace Tovik {

// Screen ids the game's screen loader builds screens for.
enum ScreenTypes : unsigned {
    ST_Achievements = 500,
    ST_Game = 513,
    ST_LevelSelect = 517,
    ST_MainMenu = 519,
    ST_PuppetShow = 524,
    ST_Settings = 526,
    ST_WorldSelect = 532,
    ST_AgeGate = 537,
};

}  // namespace Tovik
