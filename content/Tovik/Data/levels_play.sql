-- A short level at the end of the hero story's first pack, won by one dig
-- into its goal: the play screen's outcome shows on it from start to finish.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (47, 'L_DIG_TO_GOAL', '/Tovik/Levels/dig_to_goal', 'LP_ONE', 0, 30, 0);
