-- The agents story's levels beyond the three its first pack began with.
--
-- Field Training (LP_AGENTS_ONE) teaches digging and water, then drains: a
-- long slanting dig, a dig round a buried wall, a switchback between two
-- shelves, then a buried drain to dig round, two springs that both must reach
-- the basin, a hollow with a drain to pass without breaking its skin and a
-- chamber that drains itself unless dug at once. The ice steps and the tube
-- level close the pack. Each level has a dig script beside its levelpaint
-- source that wins it.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (203, 'L_AGENTS_DROP_IN', '/Tovik/Levels/agents_drop_in', 'LP_AGENTS_ONE', 0, 30, 0),
    (204, 'L_AGENTS_ROUND_THE_WALL', '/Tovik/Levels/agents_round_the_wall', 'LP_AGENTS_ONE', 0, 40, 0),
    (205, 'L_AGENTS_SWITCHBACK', '/Tovik/Levels/agents_switchback', 'LP_AGENTS_ONE', 0, 45, 0),
    (206, 'L_AGENTS_THE_LEAK', '/Tovik/Levels/agents_the_leak', 'LP_AGENTS_ONE', 0, 40, 0),
    (207, 'L_AGENTS_TWO_SPRINGS', '/Tovik/Levels/agents_two_springs', 'LP_AGENTS_ONE', 0, 40, 0),
    (208, 'L_AGENTS_SINK_HOLE', '/Tovik/Levels/agents_sink_hole', 'LP_AGENTS_ONE', 0, 40, 0),
    (209, 'L_AGENTS_LEAKY_CHAMBER', '/Tovik/Levels/agents_leaky_chamber', 'LP_AGENTS_ONE', 0, 30, 0);
