-- The winter calendar: a hidden pack, opened by its dates alone, of three calendar levels (Type 2), each
-- wrapped as a gift until its StartDate and closed again after its EndDate.
-- Dates are local wall-clock times, as the clock reads them.
INSERT INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, StarsRequired, TitleText, SubtitleText,
                           LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, FB_AlbumName)
VALUES
    (30, 1000, 'LP_CALENDAR', 1, 0, 0, 'LP_CALENDAR_TITLE', 'LP_CALENDAR_SUBTITLE', 'PACK_LOCKED', 'lp_calendar.png',
     'pack_frame.png', 'pack_locked.png', 0, 'lp_calendar');

INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus, Type, StartDate, EndDate) VALUES
    (801, 'L_CALENDAR_1', '/Tovik/Levels/supply_chain', 'LP_CALENDAR', 0, 60, 0, 2, '2024-12-22 00:00:00', '2025-01-06 23:59:59'),
    (802, 'L_CALENDAR_2', '/Tovik/Levels/soft_bodies', 'LP_CALENDAR', 0, 90, 0, 2, '2024-12-24 00:00:00', '2025-01-06 23:59:59'),
    (803, 'L_CALENDAR_3', '/Tovik/Levels/stars_and_switches', 'LP_CALENDAR', 0, 60, 0, 2, '2024-12-31 00:00:00', '2025-01-06 23:59:59');
