-- Two short levels at the end of the hero story's first pack: one won by one
-- dig into its goal, one lost by a dig that lets its water drain out of the
-- level. The play screen's outcome shows on them from start to finish.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (47, 'L_DIG_TO_GOAL', '/Tovik/Levels/dig_to_goal', 'LP_ONE', 0, 30, 0),
    (48, 'L_DRAIN_AWAY', '/Tovik/Levels/drain_away', 'LP_ONE', 0, 40, 0);

-- What each of them keeps buried on its way to the goal: the third of the
-- kettle's line, and the first item of a second line on the first tab.
INSERT INTO CollectibleInfo (ID, Type, IconTexture, FullTexture, BaseName, LevelFile) VALUES
    (9, 1, 'coll_trowel_icon.png', 'coll_trowel_full.png', 'COLL_TROWEL', '/Tovik/Levels/dig_to_goal'),
    (10, 0, 'coll_bucket_icon.png', 'coll_bucket_full.png', 'COLL_BUCKET', '/Tovik/Levels/drain_away');
