#pragma once

namespace Tovik {

// Every screen id of the game, the numbers the screen loader builds screens
// for. 514, 516, 530 and 531 have no name: the loader builds nothing for
// them (530 is what the game transition screen answers to once built).
enum ScreenTypes : unsigned {
    ST_Achievements = 500,
    ST_AchievementsTest = 501,
    ST_AnimationTest = 502,
    ST_Collectibles = 503,
    ST_Credits = 504,
    ST_DebugMenu = 505,
    ST_Dialogue = 506,
    ST_ComicStrip = 507,
    ST_Editor = 508,
    ST_EditorLevelSelect = 509,
    ST_EditorObjectEditor = 510,
    ST_EditorObjectSelect = 511,
    ST_FullScreenAlert = 512,
    ST_Game = 513,
    ST_Hub = 515,
    ST_LevelSelect = 517,
    ST_Languages = 518,
    ST_MainMenu = 519,
    ST_MenuBackground = 520,
    ST_MenuOverlay = 521,
    ST_PerformanceTest = 522,
    ST_Popup = 523,
    ST_PuppetShow = 524,
    ST_ScrollGroup = 525,
    ST_Settings = 526,
    ST_SettingsBackground = 527,
    ST_SettingsProfile = 528,
    ST_SettingsReset = 529,
    ST_WorldSelect = 532,
    ST_ValmoranDemo = 533,
    ST_GameTransition = 534,
    ST_ZorbDownload = 535,
    ST_Challenges = 536,
    ST_AgeGate = 537,
};

// The first and last id of the range above; ids outside it build nothing.
const unsigned ST_First = ST_Achievements;
const unsigned ST_Last = ST_AgeGate;

}  // namespace Tovik
