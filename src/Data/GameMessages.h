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

    // The rest of the shell's vocabulary: every id its bridge answers or sends
    // (properties and replies are listed where the bridge handles them).
    MID_AchievementUnlocked = 0,
    MID_ShowAchievementsUI = 1,
    MID_NotifyAchievementsUIUnavailable = 2,
    MID_RequestAchievementsUIAvailable = 1123,
    MID_NotifyAchievementsUIAvailable = 1124,
    MID_RequestDevFileList = 1003,
    MID_NotifyDevFileList = 1004,
    MID_UploadDevFile = 1005,
    MID_InvalidateDevCache = 1006,
    MID_RequestDropboxLoggedIn = 1007,
    MID_NotifyDropboxLoggedIn = 1008,
    MID_DropboxLogout = 1009,
    MID_OpenReferralStore = 1010,
    MID_AppWillResignActive = 1011,
    MID_AppDidBecomeActive = 1012,
    MID_RequestOtherGameInstalled = 1017,
    MID_NotifyOtherGameInstalled = 1018,
    MID_RequestAppVersion = 1019,
    MID_NotifyAppVersion = 1020,
    MID_RequestBuildInfo = 1021,
    MID_NotifyBuildInfo = 1022,
    MID_AuthenticateLocalPlayer = 1023,
    MID_NotifyAuthenticateLocalPlayer = 1024,
    MID_AuthenticateLocalPlayerDone = 1025,
    MID_RequestDatabaseUpdateSteps = 1027,
    MID_NotifyDatabaseUpdateSteps = 1028,
    MID_UpdateDatabaseStep = 1029,
    MID_OpenDatabase = 1031,
    MID_ResetDatabase = 1032,
    MID_OpenURL = 1033,
    MID_ShowLaunchInterstitial = 1036,
    MID_CacheLaunchInterstitial = 1037,
    MID_RequestPostInterstitial = 1038,
    MID_ShowLevelInterstitial = 1040,
    MID_ShowBanner = 1042,
    MID_HideBanner = 1043,
    MID_ShowInterstitialByIndex = 1044,
    MID_Reserved1045 = 1045,
    MID_GameLoaded = 1046,
    MID_OpenFullVersionLink = 1047,
    MID_OpenAffiliateLink = 1048,
    MID_SetupContentService = 1050,
    MID_CheckContentCatalog = 1051,
    MID_RequestDownloadAvailable = 1052,
    MID_RequestGameTransitionAvailable = 1058,
    MID_NotifyGameTransitionAvailable = 1059,
    MID_RequestTwitterAvailable = 1065,
    MID_NotifyTwitterAvailable = 1066,
    MID_RequestTwitterLoggedIn = 1067,
    MID_NotifyTwitterLoggedIn = 1068,
    MID_TwitterLogout = 1070,
    MID_RequestTwitterAvailableForShare = 1072,
    MID_NotifyTwitterAvailableForShare = 1073,
    MID_FacebookLogout = 1077,
    MID_PostToFacebookFeed = 1079,
    MID_NotifyPerformanceTestProgress = 1080,
    MID_OpenInAppURL = 1082,
    MID_FetchCloudPlayerData = 1096,
    MID_RequestCloudAvailable = 1097,
    MID_NotifyCloudAvailable = 1098,
    MID_RequestPackLikes = 1102,
    MID_ClearCloudData = 1117,
    MID_CheckLocalizedVoice = 1127,
    MID_DownloadLocalizedVoice = 1128,
    MID_StopLocalizedVoiceDownload = 1129,
    MID_RequestZorbPackCatalog = 1130,
    MID_FetchZorbPackCatalog = 1131,
    MID_CancelZorbPackDownload = 1134,
    MID_NotifyZorbPackProgress = 1135,
    MID_NotifyZorbPackDownloaded = 1136,
    MID_NotifyZorbPackFailed = 1137,
    MID_RunZorbPackUpdateScript = 1139,
    MID_RequestAgentsPackCatalog = 1140,
    MID_FetchAgentsPackCatalog = 1141,
    MID_CancelAgentsPackDownload = 1144,
    MID_NotifyAgentsPackProgress = 1145,
    MID_NotifyAgentsPackDownloaded = 1146,
    MID_NotifyAgentsPackFailed = 1147,
    MID_RunAgentsPackUpdateScript = 1149,
    MID_SyncContentPackStates = 1150,
    MID_ShowBootInterstitial = 1170,
    MID_AgeGateBack = 1171,
    MID_AgeChanged = 1173,
};

}  // namespace Tovik
