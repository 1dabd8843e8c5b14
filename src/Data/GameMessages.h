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
    // "LevelID" and "LevelPackID": the shell fetches the level's social likes.
    MID_RequestLevelLikes = 1103,
    // The shell maps the current language's downloaded voice folder, if any.
    MID_SetupLocalizedVoice = 1115,
    // The dialogue's answers, each with the dialogue's "ID": its yes, no and
    // third button (Screen_Dialogue).
    MID_DialogueYes = 1014,
    MID_DialogueNo = 1015,
    MID_DialogueThirdButton = 1016,
    // "message": the shell opens the tweet sheet with that text.
    MID_Tweet = 1071,
    // Sent at the press of a "ChangeTexture" dialogue's third button.
    MID_DialogueThirdButtonPressed = 1151,
};

}  // namespace Tovik
