-- The villain story's first two packs as a campaign, ten levels each.
--
-- "Zorb's Plan" is digging and water alone: after the four levels it opens
-- with, six more dig sideways, round a rock, through two plugs in turn, down
-- a zigzag of shelves, along one long winding tunnel, and into two pools that
-- only together hold enough for the door.
--
-- "Zorb's Workshop" is his gadgets: generators and doors, intakes that relay
-- what they take to a spout elsewhere, and decoy intakes that feed only a
-- drain. Two doors, two basins, a relay, a decoy, three doors, a decoy
-- between two doors, a relay split both ways, a chain of two relays, a long
-- dig past a decoy, and all of them at once.
--
-- Each level has a dig script beside its levelpaint source that wins it.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (104, 'L_ZORB_SIDE_STEP', '/Tovik/Levels/zorb_side_step', 'LP_ZORB_ONE', 0, 40, 0),
    (105, 'L_ZORB_ROUND_THE_ROCK', '/Tovik/Levels/zorb_round_the_rock', 'LP_ZORB_ONE', 0, 45, 0),
    (106, 'L_ZORB_TWO_PLUGS', '/Tovik/Levels/zorb_two_plugs', 'LP_ZORB_ONE', 0, 45, 0),
    (107, 'L_ZORB_STAIRS', '/Tovik/Levels/zorb_stairs', 'LP_ZORB_ONE', 0, 50, 0),
    (108, 'L_ZORB_LONG_TUNNEL', '/Tovik/Levels/zorb_long_tunnel', 'LP_ZORB_ONE', 0, 50, 0),
    (109, 'L_ZORB_BOTH_POOLS', '/Tovik/Levels/zorb_both_pools', 'LP_ZORB_ONE', 0, 45, 0),
    (111, 'L_ZORB_TWO_DOORS', '/Tovik/Levels/zorb_two_doors', 'LP_ZORB_TWO', 1, 40, 0),
    (112, 'L_ZORB_TWO_BASINS', '/Tovik/Levels/zorb_two_basins', 'LP_ZORB_TWO', 0, 45, 0),
    (113, 'L_ZORB_RELAY', '/Tovik/Levels/zorb_relay', 'LP_ZORB_TWO', 0, 45, 0),
    (114, 'L_ZORB_DECOY', '/Tovik/Levels/zorb_decoy', 'LP_ZORB_TWO', 0, 40, 0),
    (115, 'L_ZORB_THREE_DOORS', '/Tovik/Levels/zorb_three_doors', 'LP_ZORB_TWO', 0, 50, 0),
    (116, 'L_ZORB_DECOY_DOORS', '/Tovik/Levels/zorb_decoy_doors', 'LP_ZORB_TWO', 0, 50, 0),
    (117, 'L_ZORB_SPLIT_RELAY', '/Tovik/Levels/zorb_split_relay', 'LP_ZORB_TWO', 0, 55, 0),
    (118, 'L_ZORB_RELAY_CHAIN', '/Tovik/Levels/zorb_relay_chain', 'LP_ZORB_TWO', 0, 55, 0),
    (119, 'L_ZORB_FAR_CORNER', '/Tovik/Levels/zorb_far_corner', 'LP_ZORB_TWO', 0, 50, 0),
    (120, 'L_ZORB_WORKSHOP', '/Tovik/Levels/zorb_workshop', 'LP_ZORB_TWO', 0, 60, 0);
