-- The level catalogue of the game database: packs, levels, the villain
-- story's evil objects and the player's named values, with the rows of the
-- levels shipped so far. Column order follows the shared name constants.

CREATE TABLE LevelPackInfo (
    ID INTEGER, Storyline INTEGER, PackName TEXT, Hidden INTEGER, Unlocked INTEGER, StarsRequired INTEGER,
    TitleText TEXT, SubtitleText TEXT, LockedText TEXT, MainTexture TEXT, FrameTexture TEXT, LockedTexture TEXT,
    IsLevelPack INTEGER, FB_AlbumName TEXT, LS_Unlocked INTEGER, SimulateUnlock INTEGER);

CREATE TABLE LevelInfo (
    ID INTEGER, Name TEXT, Filename TEXT, PackName TEXT, Stars INTEGER, Unlocked INTEGER, TimesPlayed INTEGER,
    TimesFinished INTEGER, ParTime INTEGER, BestScore INTEGER, CollectibleFound TEXT, PlayTime INTEGER,
    TimesRetried INTEGER, IgnoreInStarCount INTEGER, Type INTEGER, StartDate TEXT, EndDate TEXT, Available INTEGER,
    IsBonus INTEGER, ForceVO INTEGER);

CREATE TABLE EvilObjectInfo (
    ID INTEGER, Basename TEXT, ObjectName TEXT, GroupName TEXT, Unlocked INTEGER, HasViewed INTEGER,
    Transformed INTEGER);

CREATE TABLE PlayerData (ID INTEGER, EventName TEXT, EventValue INTEGER, EventStringValue TEXT);

INSERT INTO LevelPackInfo VALUES
    (0, 1000, 'LP_BASINS', 0, 1, 0, 'PACK_BASINS', 'PACK_BASINS_SUB', 'PACK_LOCKED', 'pack_basins', 'pack_frame',
     'pack_locked', 1, 'Basins', 1, 0);

INSERT INTO LevelInfo VALUES
    (1, 'L_GOAL_BASIN', '/Tovik/Levels/goal_basin', 'LP_BASINS', 0, 1, 0, 0, 60, 0, '0', 0, 0, 0, 0, '', '', 1, 0, 0),
    (2, 'L_SANDBOX', '/Tovik/Levels/sandbox', 'LP_BASINS', 0, 0, 0, 0, 60, 0, '0', 0, 0, 0, 0, '', '', 1, 0, 0),
    (3, 'L_FLUIDS_AND_ICE', '/Tovik/Levels/fluids_and_ice', 'LP_BASINS', 0, 0, 0, 0, 90, 0, '0', 0, 0, 0, 0, '', '',
     1, 0, 0);

