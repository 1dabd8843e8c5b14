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

-- Undercover (LP_AGENTS_TWO) brings converters and temperature, then ice and
-- steam, then pipes: a valve turned from steam to water, two valves whose
-- spouts only fill the generator together, a hot ball to dig round, coal to
-- keep the water off, an ice band a hot ball melts, steam a cold ball turns
-- to water, steam that condenses on an ice roof, a pipe that carries water
-- over a drain, two pipes in a zigzag and, last, a valve, a hot ball and a
-- pipe together.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (211, 'L_AGENTS_VALVE', '/Tovik/Levels/agents_valve', 'LP_AGENTS_TWO', 0, 30, 0),
    (212, 'L_AGENTS_TWO_VALVES', '/Tovik/Levels/agents_two_valves', 'LP_AGENTS_TWO', 0, 40, 0),
    (213, 'L_AGENTS_HOT_BALL', '/Tovik/Levels/agents_hot_ball', 'LP_AGENTS_TWO', 0, 35, 0),
    (214, 'L_AGENTS_HOT_ROCKS', '/Tovik/Levels/agents_hot_rocks', 'LP_AGENTS_TWO', 0, 40, 0),
    (215, 'L_AGENTS_THAW', '/Tovik/Levels/agents_thaw', 'LP_AGENTS_TWO', 0, 35, 0),
    (216, 'L_AGENTS_COLD_SNAP', '/Tovik/Levels/agents_cold_snap', 'LP_AGENTS_TWO', 0, 40, 0),
    (217, 'L_AGENTS_ICE_ROOF', '/Tovik/Levels/agents_ice_roof', 'LP_AGENTS_TWO', 0, 45, 0),
    (218, 'L_AGENTS_PIPE_SLIDE', '/Tovik/Levels/agents_pipe_slide', 'LP_AGENTS_TWO', 0, 40, 0),
    (219, 'L_AGENTS_TWO_PIPES', '/Tovik/Levels/agents_two_pipes', 'LP_AGENTS_TWO', 0, 45, 0),
    (220, 'L_AGENTS_QUIET_CHANNEL', '/Tovik/Levels/agents_quiet_channel', 'LP_AGENTS_TWO', 0, 50, 0);
