-- The level catalogue: the packs of the three storylines and their levels.
--
-- Listed packs (ID 0 and above, IsLevelPack 1) take their positions in ID
-- order within their storyline: nine in the hero story (1000), three in the
-- villain story (1001) and four in the agents story (1002), so the last of
-- each sits at the position the game treats as the story's last. Bonus packs
-- have negative IDs; the secret pack is no level pack. Only the first pack of
-- each story is open; the later ones wait for their stars and their levels.
--
-- A pack's levels play in ID order. Filename is the level's virtual path
-- without extension; every one names a level under content/Tovik/Levels.

INSERT INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, StarsRequired, TitleText, SubtitleText,
                           LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, FB_AlbumName)
VALUES
    (0, 1000, 'LP_ONE', 0, 1, 0, 'LP_ONE_TITLE', 'LP_ONE_SUBTITLE', 'PACK_LOCKED', 'lp_one.png', 'pack_frame.png', 'pack_locked.png', 1, 'lp_one'),
    (1, 1000, 'LP_TWO', 0, 0, 12, 'LP_TWO_TITLE', 'LP_TWO_SUBTITLE', 'PACK_LOCKED', 'lp_two.png', 'pack_frame.png', 'pack_locked.png', 1, 'lp_two'),
    (2, 1000, 'LP_THREE', 0, 0, 24, 'LP_THREE_TITLE', 'LP_THREE_SUBTITLE', 'PACK_LOCKED', 'lp_three.png', 'pack_frame.png', 'pack_locked.png', 1, 'lp_three'),
    (3, 1000, 'LP_FOUR', 0, 0, 36, 'LP_FOUR_TITLE', 'LP_FOUR_SUBTITLE', 'PACK_LOCKED', 'lp_four.png', 'pack_frame.png', 'pack_locked.png', 1, 'lp_four'),
    (4, 1000, 'LP_FIVE', 0, 0, 48, 'LP_FIVE_TITLE', 'LP_FIVE_SUBTITLE', 'PACK_LOCKED', 'lp_five.png', 'pack_frame.png', 'pack_locked.png', 1, 'lp_five'),
    (5, 1000, 'LP_SIX', 0, 0, 60, 'LP_SIX_TITLE', 'LP_SIX_SUBTITLE', 'PACK_LOCKED', 'lp_six.png', 'pack_frame.png', 'pack_locked.png', 1, 'lp_six'),
    (6, 1000, 'LP_SEVEN', 0, 0, 72, 'LP_SEVEN_TITLE', 'LP_SEVEN_SUBTITLE', 'PACK_LOCKED', 'lp_seven.png', 'pack_frame.png', 'pack_locked.png', 1, 'lp_seven'),
    (7, 1000, 'LP_EIGHT', 0, 0, 84, 'LP_EIGHT_TITLE', 'LP_EIGHT_SUBTITLE', 'PACK_LOCKED', 'lp_eight.png', 'pack_frame.png', 'pack_locked.png', 1, 'lp_eight'),
    (8, 1000, 'LP_NINE', 0, 0, 96, 'LP_NINE_TITLE', 'LP_NINE_SUBTITLE', 'PACK_LOCKED', 'lp_nine.png', 'pack_frame.png', 'pack_locked.png', 1, 'lp_nine'),
    (9, 1000, 'LP_SECRET', 1, 1, 0, 'LP_SECRET_TITLE', 'LP_SECRET_SUBTITLE', 'PACK_LOCKED', 'lp_secret.png', 'pack_frame.png', 'pack_locked.png', 0, 'lp_secret'),
    (10, 1001, 'LP_ZORB_ONE', 0, 1, 0, 'LP_ZORB_ONE_TITLE', 'LP_ZORB_ONE_SUBTITLE', 'PACK_LOCKED', 'lp_zorb_one.png', 'zorb_pack_frame.png', 'pack_locked.png', 1, 'lp_zorb_one'),
    (11, 1001, 'LP_ZORB_TWO', 0, 0, 12, 'LP_ZORB_TWO_TITLE', 'LP_ZORB_TWO_SUBTITLE', 'PACK_LOCKED', 'lp_zorb_two.png', 'zorb_pack_frame.png', 'pack_locked.png', 1, 'lp_zorb_two'),
    (12, 1001, 'LP_ZORB_THREE', 1, 0, 24, 'LP_ZORB_THREE_TITLE', 'LP_ZORB_THREE_SUBTITLE', 'PACK_LOCKED', 'lp_zorb_three.png', 'zorb_pack_frame.png', 'pack_locked.png', 1, 'lp_zorb_three'),
    (20, 1002, 'LP_AGENTS_ONE', 0, 1, 0, 'LP_AGENTS_ONE_TITLE', 'LP_AGENTS_ONE_SUBTITLE', 'PACK_LOCKED', 'lp_agents_one.png', 'agents_pack_frame.png', 'pack_locked.png', 1, 'lp_agents_one'),
    (21, 1002, 'LP_AGENTS_TWO', 0, 0, 12, 'LP_AGENTS_TWO_TITLE', 'LP_AGENTS_TWO_SUBTITLE', 'PACK_LOCKED', 'lp_agents_two.png', 'agents_pack_frame.png', 'pack_locked.png', 1, 'lp_agents_two'),
    (22, 1002, 'LP_AGENTS_THREE', 0, 0, 24, 'LP_AGENTS_THREE_TITLE', 'LP_AGENTS_THREE_SUBTITLE', 'PACK_LOCKED', 'lp_agents_three.png', 'agents_pack_frame.png', 'pack_locked.png', 1, 'lp_agents_three'),
    (23, 1002, 'LP_AGENTS_FOUR', 0, 0, 36, 'LP_AGENTS_FOUR_TITLE', 'LP_AGENTS_FOUR_SUBTITLE', 'PACK_LOCKED', 'lp_agents_four.png', 'agents_pack_frame.png', 'pack_locked.png', 1, 'lp_agents_four'),
    (-1, 1000, 'LP_BONUS', 0, 1, 0, 'LP_BONUS_TITLE', 'LP_BONUS_SUBTITLE', 'PACK_LOCKED', 'lp_bonus.png', 'pack_frame.png', 'pack_locked.png', 0, 'lp_bonus'),
    (-2, 1001, 'LP_BONUS_ZORB', 0, 1, 0, 'LP_BONUS_ZORB_TITLE', 'LP_BONUS_ZORB_SUBTITLE', 'PACK_LOCKED', 'lp_bonus_zorb.png', 'zorb_pack_frame.png', 'pack_locked.png', 0, 'lp_bonus_zorb'),
    (-3, 1002, 'LP_AGENTS_BONUS', 0, 1, 0, 'LP_AGENTS_BONUS_TITLE', 'LP_AGENTS_BONUS_SUBTITLE', 'PACK_LOCKED', 'lp_agents_bonus.png', 'agents_pack_frame.png', 'pack_locked.png', 0, 'lp_agents_bonus');

INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    -- The hero story's first pack.
    (1, 'L_GOAL_BASIN', '/Tovik/Levels/goal_basin', 'LP_ONE', 1, 60, 0),
    (2, 'L_SANDBOX', '/Tovik/Levels/sandbox', 'LP_ONE', 0, 60, 0),
    (3, 'L_FLUIDS_AND_ICE', '/Tovik/Levels/fluids_and_ice', 'LP_ONE', 0, 90, 0),
    (4, 'L_FIRST_GOAL', '/Tovik/Levels/first_goal', 'LP_ONE', 0, 60, 0),
    -- The villain story's first pack.
    (101, 'L_ZORB_DROP_SHAFT', '/Tovik/Levels/zorb_drop_shaft', 'LP_ZORB_ONE', 1, 45, 0),
    (102, 'L_ZORB_TWIN_POOLS', '/Tovik/Levels/zorb_twin_pools', 'LP_ZORB_ONE', 0, 60, 0),
    (103, 'L_ZORB_FIRST_GOAL', '/Tovik/Levels/first_goal_zorb', 'LP_ZORB_ONE', 0, 60, 0),
    -- The agents story's first pack.
    (201, 'L_AGENTS_LEDGES', '/Tovik/Levels/agents_ledges', 'LP_AGENTS_ONE', 1, 50, 0),
    -- Ice comes late in the pack, after the digging and the drains
    -- (levels_story_agents.sql), just before the tube level that ends it.
    (244, 'L_AGENTS_ICE_STEPS', '/Tovik/Levels/agents_ice_steps', 'LP_AGENTS_ONE', 0, 70, 0),
    -- Bonus and secret levels: opened by collectibles, challenges and secrets, never by the level before.
    (901, 'L_BONUS_TUNNEL', '/Tovik/Levels/bonus_tunnel', 'LP_BONUS', 0, 40, 1),
    (902, 'L_ZORB_BONUS_FUNNEL', '/Tovik/Levels/zorb_bonus_funnel', 'LP_BONUS_ZORB', 0, 40, 1),
    (903, 'L_AGENTS_BONUS_SLOPE', '/Tovik/Levels/agents_bonus_slope', 'LP_AGENTS_BONUS', 0, 40, 1),
    (951, 'L_SECRET_CAVERN', '/Tovik/Levels/secret_cavern', 'LP_SECRET', 0, 60, 0),
    -- The gallery's special level, open from the start.
    (954, 'L_ROLLERCOASTER', '/Tovik/Levels/s2_rollercoaster_the_level', 'LP_SECRET', 1, 60, 0),
    -- The story hub's two hidden levels (its logo, and its lever under five lit lights).
    (952, 'L_MAKING_AN_ENTRANCE', '/Tovik/Levels/s5_making_an_entrance', 'LP_SECRET', 1, 60, 0),
    (953, 'L_ALCHEMISTS_WORKSHOP', '/Tovik/Levels/s4_alchemists_workshop', 'LP_SECRET', 1, 60, 0),
    -- The credits' level, open from the start.
    (955, 'L_WATER_LEVEL', '/Tovik/Levels/s1_water_level', 'LP_SECRET', 1, 60, 0);

-- The showcase levels that place every kind of level object, at the end of
-- the hero story's first pack.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (5, 'L_OBJECTS_PORTAL', '/Tovik/Levels/objects_portal', 'LP_ONE', 0, 60, 0),
    (6, 'L_OBJECTS_MACHINES', '/Tovik/Levels/objects_machines', 'LP_ONE', 0, 90, 0);

-- The second bonus level of the villain and agents stories (each opened by
-- the second group of its story's challenges), and the two secret levels
-- behind the achievements' and the challenges' special buttons, open from
-- the start.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (904, 'L_ZORB_BONUS_KEYHOLE', '/Tovik/Levels/zorb_bonus_keyhole', 'LP_BONUS_ZORB', 0, 40, 1),
    (905, 'L_AGENTS_BONUS_PILLAR', '/Tovik/Levels/agents_bonus_pillar', 'LP_AGENTS_BONUS', 0, 40, 1),
    (956, 'L_EVERYONE_IS_UNIQUE', '/Tovik/Levels/s3_everyone_is_unique', 'LP_SECRET', 1, 60, 0),
    (957, 'L_MINING_LASER', '/Tovik/Levels/mining_lazer', 'LP_SECRET', 1, 60, 0);
