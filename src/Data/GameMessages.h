#pragma once

namespace Tovik {

// Numbers of the messages the game broadcasts to the shell, all in category
// MC_GENERAL. The shell answers a request, where an answer is due, under the
// request's number + 1.
enum GameMessageID : int {
    // "Event" and its context keys: one analytics event; no answer.
    MID_LogAnalyticsEvent = 1013,
    // The current language changed; the shell reloads its own texts.
    MID_LanguageChanged = 1081,
    // No properties: preload the interstitial shown after a story's last level.
    MID_CacheLevelInterstitial = 1041,
    // No properties: a level has loaded on the play screen; nothing answers.
    MID_LevelReady = 1049,
    // "LevelID" and "LevelPackID": the shell fetches the level's social likes.
    MID_RequestLevelLikes = 1103,
    // The shell maps the current language's downloaded voice folder, if any.
    MID_SetupLocalizedVoice = 1115,
};

}  // namespace Tovik
