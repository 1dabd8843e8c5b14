#pragma once

#include <string>

// Names shared by every unit that talks to the game database or picks voice
// lines: one array per table (its columns in order), the event and location
// names, and the talk animations. Code indexes these arrays by position, so the
// order of each list is part of its meaning. Table names themselves are written
// as literals where the SQL is built.
namespace TK {

inline const std::string LevelInfoColumns[] = {
    "ID",
    "Name",
    "Filename",
    "PackName",
    "Stars",
    "Unlocked",
    "TimesPlayed",
    "TimesFinished",
    "ParTime",
    "BestScore",
    "CollectibleFound",
    "PlayTime",
    "TimesRetried",
    "IgnoreInStarCount",
    "Type",
    "StartDate",
    "EndDate",
    "Available",
    "IsBonus",
    "ForceVO",
};

inline const std::string LevelPackInfoColumns[] = {
    "ID",          "Storyline",    "PackName",    "Hidden",         "Unlocked",     "StarsRequired",
    "TitleText",   "SubtitleText", "LockedText",  "MainTexture",    "FrameTexture", "LockedTexture",
    "IsLevelPack", "FB_AlbumName", "LS_Unlocked", "SimulateUnlock",
};

inline const std::string SettingsColumns[] = {"Name", "Value"};

inline const std::string TimebasedEventInfoColumns[] = {"ID", "EventName", "StartDate", "EndDate"};

// Position = event type number; "Max" is the count marker.
inline const std::string TimebasedEventTypes[] = {"Invalid", "Christmas", "FeskelDay", "Max"};

// The villain story's object table. Note "Basename" with a lower-case n, unlike
// the collectible tables' "BaseName".
inline const std::string EvilObjectInfoColumns[] = {
    "ID", "Basename", "ObjectName", "GroupName", "Unlocked", "HasViewed", "Transformed",
};

inline const std::string HubInfoColumns[] = {
    "ID",        "Storyline", "TitleTexture",  "MainTexture",   "FrameTexture", "TextColor",
    "TextLine1", "TextLine2", "StarCharacter", "ItemCharacter", "StarSQL1",     "StarSQL2",
    "ItemSQL1",  "ItemSQL2",  "TextButton",    "AlertText",     "Unlocked",
};

// Both collectible tables (hero and agents stories) share these columns.
inline const std::string CollectibleInfoColumns[] = {
    "ID", "Unlocked", "HasViewed", "Type", "IconTexture", "FullTexture", "BaseName", "LevelFile",
};

// Both challenge tables (villain and agents stories) share these columns.
inline const std::string ChallengeInfoColumns[] = {
    "ID", "Available", "Completed", "LevelName", "LevelRequirements", "TimesPlayed", "TimesCompleted", "Desc",
};

// Position 0 is the table name; the columns start at position 1.
inline const std::string PlayerDataColumns[] = {"PlayerData", "ID", "EventName", "EventValue",
                                                "EventStringValue"};

inline const std::string PlayerDataEventNames[] = {
    "PoisonWaterLosses", "GnomesKilled",      "FirstCollectibleSighted", "LastHourCount",
    "GrelmTouched",      "CloudSyncPrompted", "PreferredLanguage",       "EDOB",
};

inline const std::string PlatformColumns[] = {"ID", "Internal", "iOS", "Google", "Amazon"};

// "rowid" is SQLite's own row id.
inline const std::string AchievementsColumns[] = {"rowid", "ID", "LevelFile", "HasViewed", "PercentComplete"};

inline const std::string VoiceInfoColumns[] = {
    "ID",        "Filename", "Character", "LineType",       "Location",
    "Animation", "NextLine", "IsReply",   "AppearFromPack", "NextLineDelay",
};

// Position = TK::VoiceInfo_LocationTypes value. The hero and villain groups list
// their four plain locations before the bonus variants; the agents group puts
// each bonus variant right after its plain location.
inline const std::string VoiceLocationNames[] = {
    "LevelIntro",
    "LevelWin",
    "LevelFail",
    "IdleBark",
    "LevelIntro_Bonus",
    "LevelWin_Bonus",
    "LevelFail_Bonus",
    "IdleBark_Bonus",
    "LevelEvent",
    "Zorb_LevelIntro",
    "Zorb_LevelWin",
    "Zorb_LevelFail",
    "Zorb_IdleBark",
    "Zorb_LevelIntro_Bonus",
    "Zorb_LevelWin_Bonus",
    "Zorb_LevelFail_Bonus",
    "Zorb_IdleBark_Bonus",
    "Zorb_LevelEvent",
    "Zorb_Interrupted",
    "Agents_LevelIntro",
    "Agents_LevelIntro_Bonus",
    "Agents_IdleBark",
    "Agents_IdleBark_Bonus",
    "Agents_LevelWin",
    "Agents_LevelWin_Bonus",
    "Agents_LevelFail",
    "Agents_LevelFail_Bonus",
    "Agents_LevelEvent",
    "Agents_Interrupted",
};

// The first word of the declared type of every column that holds the
// player's progress (content/Tovik/Data/schema.sql): a script that came as
// content may not write those columns.
inline const std::string ProgressColumnMark = "PROGRESS";

// Talk-in, loop and talk-out of the three speaking characters; the first
// character's triple is stored loop, in, out.
inline const std::string TalkAnimationNames[] = {
    "TalkKessickLoop", "TalkKessickIn", "TalkKessickOut", "TalkFerrikIn", "TalkFerrikLoop",
    "TalkFerrikOut",   "TalkZorbIn",    "TalkZorbLoop",   "TalkZorbOut",
};

}  // namespace TK
