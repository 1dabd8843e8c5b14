-- Challenges of the villain and agents stories. IDs start at 1 (an ID below
-- 1 means no challenge) and run on across both tables: a challenge is looked
-- up by ID in both, and the agents table would win a shared ID. LevelName is
-- the catalogued level the challenge replays, LevelRequirements what the play
-- screen is told to enforce, Desc the text key of the description.

INSERT INTO ZorbChallengeInfo (ID, Available, LevelName, LevelRequirements, Desc) VALUES
    (1, 1, '/Tovik/Levels/zorb_drop_shaft', 'allowedFluids:water', 'ZORB_CHALLENGE_1_DESC'),
    (2, 1, '/Tovik/Levels/zorb_twin_pools', 'allowedFluids:water,steam', 'ZORB_CHALLENGE_2_DESC'),
    (3, 0, '/Tovik/Levels/zorb_bonus_funnel', '', 'ZORB_CHALLENGE_3_DESC');

INSERT INTO AgentsChallengeInfo (ID, Available, LevelName, LevelRequirements, Desc) VALUES
    (4, 1, '/Tovik/Levels/agents_ledges', 'allowedFluids:water', 'AGENTS_CHALLENGE_4_DESC'),
    (5, 1, '/Tovik/Levels/agents_ice_steps', 'allowedFluids:water,steam', 'AGENTS_CHALLENGE_5_DESC'),
    (6, 0, '/Tovik/Levels/agents_bonus_slope', '', 'AGENTS_CHALLENGE_6_DESC');

-- The second group of three in each story. The villain's ships won, so that
-- its bonus level (the pack's second) is open on the list from the start.
INSERT INTO ZorbChallengeInfo (ID, Available, Completed, LevelName, LevelRequirements, Desc) VALUES
    (7, 1, 1, '/Tovik/Levels/first_goal_zorb', '', 'ZORB_CHALLENGE_7_DESC'),
    (8, 1, 1, '/Tovik/Levels/zorb_beam_lab', 'allowedFluids:water', 'ZORB_CHALLENGE_8_DESC'),
    (9, 1, 1, '/Tovik/Levels/zorb_drop_shaft', '', 'ZORB_CHALLENGE_9_DESC');

INSERT INTO AgentsChallengeInfo (ID, Available, LevelName, LevelRequirements, Desc) VALUES
    (10, 1, '/Tovik/Levels/agents_tube_run', '', 'AGENTS_CHALLENGE_10_DESC'),
    (11, 1, '/Tovik/Levels/agents_ledges', '', 'AGENTS_CHALLENGE_11_DESC'),
    (12, 1, '/Tovik/Levels/agents_ice_steps', 'allowedFluids:water', 'AGENTS_CHALLENGE_12_DESC');
