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

    // The high-resolution asset download, between the shell and its notice:
    // "isDownloadAvailable" (int) from the shell; the notice's download button
    // asks the shell to confirm; the player accepted; "downloadProgress"
    // (float 0..1); the download finished.
    MID_NotifyDownloadAvailable = 1053,
    MID_ShowDownloadAlert = 1054,
    MID_DownloadAlertAccepted = 1055,
    MID_NotifyDownloadProgress = 1056,
    MID_NotifyDownloadFinished = 1057,
    // The notification layer asks how tall the shell's banner is; the answer
    // carries "height" (int, points) and arrives during the request.
    MID_RequestBannerHeight = 1119,
    MID_NotifyBannerHeight = 1120,
    // Notices hide and show again (the shell's own overlays); the current
    // notice moves on to its next state.
    MID_HideNotifications = 1152,
    MID_ShowNotifications = 1153,
    MID_AdvanceNotification = 1154,
    // The dialogue's answers, each with the dialogue's "ID": its yes, no and
    // third button (Screen_Dialogue).
    MID_DialogueYes = 1014,
    MID_DialogueNo = 1015,
    MID_DialogueThirdButton = 1016,
    // "message": the shell opens the tweet sheet with that text.
    MID_Tweet = 1071,
    // Sent at the press of a "ChangeTexture" dialogue's third button.
    MID_DialogueThirdButtonPressed = 1151,
    // The game transition screen has covered the screen (no properties), and
    // has freed the old storyline's characters, sounds and atlases.
    MID_GameTransitionKept = 1112,
    MID_GameTransitionUnloaded = 1118,
    // No properties: the play screen starts the current level's challenge.
    MID_StartChallenge = 1155,
    // The results popup and the shell's social services. Login state
    // ("isLoggedIn"), guided access ("enabled"), the network test
    // ("IsConnected"), the level's likes ("NumberLikes", "UserLikes"), the
    // like's outcome ("LikeSuccessful") and each published post.
    MID_NetworkConnectionTest = 1034,
    MID_NotifyNetworkConnectionTest = 1035,
    MID_RequestFacebookLoggedIn = 1074,
    MID_NotifyFacebookLoggedIn = 1075,
    MID_FacebookLogin = 1076,
    MID_RequestLevelLikeState = 1104,
    MID_NotifyLevelLikeState = 1105,
    MID_LikeLevel = 1106,
    MID_NotifyLikeDone = 1107,
    MID_PublishFacebookAction = 1108,
    MID_NotifyFacebookActionPublished = 1109,
    MID_RequestGuidedAccess = 1174,
    MID_NotifyGuidedAccess = 1175,
};

}  // namespace Tovik
