-- The tables of the game database. Columns are listed in the order of the
-- shared name constants (src/Data/SharedNames.h). Dates are texts in the form
-- 'YYYY-MM-DD HH:MM:SS', read back through strftime('%s', ...); an empty date
-- reads as none. The seed files beside this one fill the tables; the database
-- builder runs this file first.
--
-- A column whose declared type begins with PROGRESS holds the player's
-- progress: what playing earns (stars, scores, times played and finished,
-- finds). A script that comes with downloaded content may not write it. The
-- word changes nothing else: SQLite gives the column the affinity of the
-- type word after it.

-- The pack walks read a pack's levels in stored order, which for a rowid
-- table keyed by ID is ID order.
CREATE TABLE LevelInfo (
    ID INTEGER PRIMARY KEY,
    Name TEXT NOT NULL DEFAULT '' UNIQUE,
    Filename TEXT NOT NULL DEFAULT '',
    PackName TEXT NOT NULL DEFAULT '',
    Stars PROGRESS INTEGER NOT NULL DEFAULT 0,
    Unlocked INTEGER NOT NULL DEFAULT 0,
    TimesPlayed PROGRESS INTEGER NOT NULL DEFAULT 0,
    TimesFinished PROGRESS INTEGER NOT NULL DEFAULT 0,
    ParTime INTEGER NOT NULL DEFAULT 0,
    BestScore PROGRESS INTEGER NOT NULL DEFAULT 0,
    CollectibleFound PROGRESS TEXT NOT NULL DEFAULT '',
    PlayTime PROGRESS INTEGER NOT NULL DEFAULT 0,
    TimesRetried PROGRESS INTEGER NOT NULL DEFAULT 0,
    IgnoreInStarCount INTEGER NOT NULL DEFAULT 0,
    Type INTEGER NOT NULL DEFAULT 0,
    StartDate TEXT NOT NULL DEFAULT '',
    EndDate TEXT NOT NULL DEFAULT '',
    Available INTEGER NOT NULL DEFAULT 1,
    IsBonus INTEGER NOT NULL DEFAULT 0,
    ForceVO INTEGER NOT NULL DEFAULT 0);

-- IDs of 0 and above are the listed packs of a storyline, in ID order;
-- negative IDs are the bonus packs.
CREATE TABLE LevelPackInfo (
    ID INTEGER PRIMARY KEY,
    Storyline INTEGER NOT NULL,
    PackName TEXT NOT NULL UNIQUE,
    Hidden INTEGER NOT NULL DEFAULT 0,
    Unlocked INTEGER NOT NULL DEFAULT 0,
    StarsRequired INTEGER NOT NULL DEFAULT 0,
    TitleText TEXT NOT NULL DEFAULT '',
    SubtitleText TEXT NOT NULL DEFAULT '',
    LockedText TEXT NOT NULL DEFAULT '',
    MainTexture TEXT NOT NULL DEFAULT '',
    FrameTexture TEXT NOT NULL DEFAULT '',
    LockedTexture TEXT NOT NULL DEFAULT '',
    IsLevelPack INTEGER NOT NULL DEFAULT 1,
    FB_AlbumName TEXT NOT NULL DEFAULT '',
    LS_Unlocked INTEGER NOT NULL DEFAULT 0,
    SimulateUnlock INTEGER NOT NULL DEFAULT 0);

CREATE TABLE Settings (
    Name TEXT NOT NULL,
    Value INTEGER);

CREATE TABLE TimebasedEventInfo (
    ID INTEGER PRIMARY KEY,
    EventName TEXT NOT NULL,
    StartDate TEXT NOT NULL,
    EndDate TEXT NOT NULL);

CREATE TABLE EvilObjectInfo (
    ID INTEGER PRIMARY KEY,
    Basename TEXT NOT NULL UNIQUE,
    ObjectName TEXT NOT NULL DEFAULT '',
    GroupName TEXT NOT NULL DEFAULT '',
    Unlocked PROGRESS INTEGER NOT NULL DEFAULT 0,
    HasViewed PROGRESS INTEGER NOT NULL DEFAULT 0,
    Transformed PROGRESS INTEGER NOT NULL DEFAULT 0);

CREATE TABLE HubInfo (
    ID INTEGER PRIMARY KEY,
    Storyline INTEGER NOT NULL,
    TitleTexture TEXT NOT NULL DEFAULT '',
    MainTexture TEXT NOT NULL DEFAULT '',
    FrameTexture TEXT NOT NULL DEFAULT '',
    TextColor TEXT NOT NULL DEFAULT '255 255 255',
    TextLine1 TEXT NOT NULL DEFAULT '',
    TextLine2 TEXT NOT NULL DEFAULT '',
    StarCharacter TEXT NOT NULL DEFAULT '',
    ItemCharacter TEXT NOT NULL DEFAULT '',
    StarSQL1 TEXT NOT NULL DEFAULT '',
    StarSQL2 TEXT NOT NULL DEFAULT '',
    ItemSQL1 TEXT NOT NULL DEFAULT '',
    ItemSQL2 TEXT NOT NULL DEFAULT '',
    TextButton TEXT NOT NULL DEFAULT '',
    AlertText TEXT NOT NULL DEFAULT '',
    Unlocked INTEGER NOT NULL DEFAULT 0);

-- The hero story's collectibles; the agents story has the same columns.
CREATE TABLE CollectibleInfo (
    ID INTEGER PRIMARY KEY,
    Unlocked PROGRESS INTEGER NOT NULL DEFAULT 0,
    HasViewed PROGRESS INTEGER NOT NULL DEFAULT 0,
    Type INTEGER NOT NULL DEFAULT 0,
    IconTexture TEXT NOT NULL DEFAULT '',
    FullTexture TEXT NOT NULL DEFAULT '',
    BaseName TEXT NOT NULL UNIQUE,
    LevelFile TEXT NOT NULL DEFAULT '');

CREATE TABLE AgentsCollectibleInfo (
    ID INTEGER PRIMARY KEY,
    Unlocked PROGRESS INTEGER NOT NULL DEFAULT 0,
    HasViewed PROGRESS INTEGER NOT NULL DEFAULT 0,
    Type INTEGER NOT NULL DEFAULT 0,
    IconTexture TEXT NOT NULL DEFAULT '',
    FullTexture TEXT NOT NULL DEFAULT '',
    BaseName TEXT NOT NULL UNIQUE,
    LevelFile TEXT NOT NULL DEFAULT '');

-- The shipped challenges number from 1: an ID below 1 means no challenge
-- to the play screen.
CREATE TABLE ZorbChallengeInfo (
    ID INTEGER PRIMARY KEY,
    Available INTEGER NOT NULL DEFAULT 0,
    Completed PROGRESS INTEGER NOT NULL DEFAULT 0,
    LevelName TEXT NOT NULL DEFAULT '',
    LevelRequirements TEXT NOT NULL DEFAULT '',
    TimesPlayed PROGRESS INTEGER NOT NULL DEFAULT 0,
    TimesCompleted PROGRESS INTEGER NOT NULL DEFAULT 0,
    Desc TEXT NOT NULL DEFAULT '');

CREATE TABLE AgentsChallengeInfo (
    ID INTEGER PRIMARY KEY,
    Available INTEGER NOT NULL DEFAULT 0,
    Completed PROGRESS INTEGER NOT NULL DEFAULT 0,
    LevelName TEXT NOT NULL DEFAULT '',
    LevelRequirements TEXT NOT NULL DEFAULT '',
    TimesPlayed PROGRESS INTEGER NOT NULL DEFAULT 0,
    TimesCompleted PROGRESS INTEGER NOT NULL DEFAULT 0,
    Desc TEXT NOT NULL DEFAULT '');

CREATE TABLE PlayerData (
    ID INTEGER PRIMARY KEY,
    EventName TEXT NOT NULL,
    EventValue INTEGER NOT NULL DEFAULT 0,
    EventStringValue TEXT NOT NULL DEFAULT '');

-- The engine's achievement columns, then the game's own. The game also reads
-- the rowid.
CREATE TABLE Achievements (
    ID TEXT NOT NULL UNIQUE,
    Hidden INTEGER NOT NULL DEFAULT 0,
    PreEarnedDescription TEXT NOT NULL DEFAULT '',
    EarnedDescription TEXT NOT NULL DEFAULT '',
    Image TEXT NOT NULL DEFAULT '',
    Points INTEGER NOT NULL DEFAULT 0,
    PercentComplete PROGRESS REAL NOT NULL DEFAULT 0,
    SortingGroup INTEGER NOT NULL DEFAULT 0,
    FacebookDescription TEXT NOT NULL DEFAULT '',
    LevelFile TEXT NOT NULL DEFAULT '',
    HasViewed INTEGER NOT NULL DEFAULT 0);

-- Location, Animation and NextLine are NULL when a line has none.
CREATE TABLE VoiceInfo (
    ID INTEGER PRIMARY KEY,
    Filename TEXT NOT NULL,
    Character TEXT NOT NULL DEFAULT '',
    LineType TEXT NOT NULL,
    Location TEXT,
    Animation TEXT,
    NextLine TEXT,
    IsReply INTEGER NOT NULL DEFAULT 0,
    AppearFromPack INTEGER NOT NULL DEFAULT 0,
    NextLineDelay REAL NOT NULL DEFAULT 0);

-- Push commands held while the game is not ready to follow them.
CREATE TABLE CommandURI (
    HeldPushCommand TEXT);
