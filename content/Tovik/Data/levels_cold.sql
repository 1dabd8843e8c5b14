-- The hero story's third pack, "Cold Snap": ten levels one screen tall, each
-- one idea, harder down the pack. Ice first as a wall no finger digs (one
-- slab, then two), then melted by hot ooze (beside the plug, from afar, a
-- whole frozen lake), then steam, which rises (straight, round shelves,
-- kept clear of the ice that would turn it back to water, condensed by an
-- ice ceiling on purpose), and last a thaw followed by a dig. Each has a dig
-- script beside its levelpaint source that wins it.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (21, 'L_COLD_ICE_WALL', '/Tovik/Levels/cold_ice_wall', 'LP_THREE', 1, 30, 0),
    (22, 'L_COLD_ICE_STEPS', '/Tovik/Levels/cold_ice_steps', 'LP_THREE', 0, 35, 0),
    (23, 'L_COLD_THAW', '/Tovik/Levels/cold_thaw', 'LP_THREE', 0, 30, 0),
    (24, 'L_COLD_FAR_THAW', '/Tovik/Levels/cold_far_thaw', 'LP_THREE', 0, 30, 0),
    (25, 'L_COLD_FROZEN_LAKE', '/Tovik/Levels/cold_frozen_lake', 'LP_THREE', 0, 30, 0),
    (26, 'L_COLD_STEAM_RISES', '/Tovik/Levels/cold_steam_rises', 'LP_THREE', 0, 30, 0),
    (27, 'L_COLD_STEAM_STAIR', '/Tovik/Levels/cold_steam_stair', 'LP_THREE', 0, 40, 0),
    (28, 'L_COLD_STEAM_PAST_ICE', '/Tovik/Levels/cold_steam_past_ice', 'LP_THREE', 0, 40, 0),
    (29, 'L_COLD_COLD_CEILING', '/Tovik/Levels/cold_cold_ceiling', 'LP_THREE', 0, 40, 0),
    (30, 'L_COLD_THAW_AND_DIG', '/Tovik/Levels/cold_thaw_and_dig', 'LP_THREE', 0, 35, 0);
