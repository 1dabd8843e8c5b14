-- The hero story's second pack, "Deep Dirt": ten levels one screen tall, each
-- one idea, harder down the pack. The first five dig the water its way down
-- (straight, through a wall, far down, round a shelf, round two); the last
-- five add spouts and drains (two springs, a buried drain, a drained pocket,
-- a shelf that runs to a drain, a drain that drinks the chamber). Each has a
-- dig script beside its levelpaint source that wins it.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (11, 'L_DEEP_FIRST_DIG', '/Tovik/Levels/deep_first_dig', 'LP_TWO', 1, 30, 0),
    (12, 'L_DEEP_SIDE_DOOR', '/Tovik/Levels/deep_side_door', 'LP_TWO', 0, 30, 0),
    (13, 'L_DEEP_LONG_SHAFT', '/Tovik/Levels/deep_long_shaft', 'LP_TWO', 0, 40, 0),
    (14, 'L_DEEP_ROCK_SHELF', '/Tovik/Levels/deep_rock_shelf', 'LP_TWO', 0, 40, 0),
    (15, 'L_DEEP_ZIGZAG', '/Tovik/Levels/deep_zigzag', 'LP_TWO', 0, 45, 0),
    (16, 'L_DEEP_TWO_SPRINGS', '/Tovik/Levels/deep_two_springs', 'LP_TWO', 0, 45, 0),
    (17, 'L_DEEP_DRAIN_TRAP', '/Tovik/Levels/deep_drain_trap', 'LP_TWO', 0, 45, 0),
    (18, 'L_DEEP_PICK_THE_PLUG', '/Tovik/Levels/deep_pick_the_plug', 'LP_TWO', 0, 40, 0),
    (19, 'L_DEEP_DRAIN_SHELF', '/Tovik/Levels/deep_drain_shelf', 'LP_TWO', 0, 45, 0),
    (20, 'L_DEEP_DRAIN_RACE', '/Tovik/Levels/deep_drain_race', 'LP_TWO', 0, 30, 0);
