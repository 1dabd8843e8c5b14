-- Voice lines. LineType is the name of the game event the line answers;
-- Location ties a line to one level's location tag (NULL: any level).
-- NextLine names the Filename of a reply, played NextLineDelay seconds after
-- the line ends; replies (IsReply 1) never play on their own. Filename is
-- the sound's base name under /Tovik/Audio/VO/.

INSERT INTO VoiceInfo (ID, Filename, Character, LineType, Location, Animation, NextLine, IsReply, AppearFromPack,
                       NextLineDelay) VALUES
    (1, 'vo_levelintro_1', 'Kessick', 'LevelIntro', NULL, NULL, NULL, 0, 0, 0),
    (2, 'vo_levelwin_1', 'Kessick', 'LevelWin', NULL, NULL, NULL, 0, 0, 0),
    (3, 'vo_levelfail_1', 'Kessick', 'LevelFail', NULL, NULL, NULL, 0, 0, 0),
    (4, 'vo_idlebark_1', 'Kessick', 'IdleBark', NULL, NULL, NULL, 0, 0, 0),
    (5, 'vo_levelintro_bonus_1', 'Kessick', 'LevelIntro_Bonus', NULL, NULL, NULL, 0, 0, 0),
    (6, 'vo_levelwin_bonus_1', 'Kessick', 'LevelWin_Bonus', NULL, NULL, NULL, 0, 0, 0),
    (7, 'vo_levelfail_bonus_1', 'Kessick', 'LevelFail_Bonus', NULL, NULL, NULL, 0, 0, 0),
    (8, 'vo_idlebark_bonus_1', 'Kessick', 'IdleBark_Bonus', NULL, NULL, NULL, 0, 0, 0),
    (9, 'vo_levelevent_1', 'Kessick', 'LevelEvent', NULL, NULL, NULL, 0, 0, 0),
    (10, 'vo_zorb_levelintro_1', 'Zorb', 'Zorb_LevelIntro', NULL, 'TalkZorbLoop', NULL, 0, 0, 0),
    (11, 'vo_zorb_levelwin_1', 'Zorb', 'Zorb_LevelWin', NULL, 'TalkZorbLoop', NULL, 0, 0, 0),
    (12, 'vo_zorb_levelfail_1', 'Zorb', 'Zorb_LevelFail', NULL, 'TalkZorbLoop', NULL, 0, 0, 0),
    (13, 'vo_zorb_idlebark_1', 'Zorb', 'Zorb_IdleBark', NULL, 'TalkZorbLoop', NULL, 0, 0, 0),
    (14, 'vo_zorb_levelintro_bonus_1', 'Zorb', 'Zorb_LevelIntro_Bonus', NULL, 'TalkZorbLoop', NULL, 0, 0, 0),
    (15, 'vo_zorb_levelwin_bonus_1', 'Zorb', 'Zorb_LevelWin_Bonus', NULL, 'TalkZorbLoop', NULL, 0, 0, 0),
    (16, 'vo_zorb_levelfail_bonus_1', 'Zorb', 'Zorb_LevelFail_Bonus', NULL, 'TalkZorbLoop', NULL, 0, 0, 0),
    (17, 'vo_zorb_idlebark_bonus_1', 'Zorb', 'Zorb_IdleBark_Bonus', NULL, 'TalkZorbLoop', NULL, 0, 0, 0),
    (18, 'vo_zorb_levelevent_1', 'Zorb', 'Zorb_LevelEvent', NULL, 'TalkZorbLoop', NULL, 0, 0, 0),
    (19, 'vo_zorb_interrupted_1', 'Zorb', 'Zorb_Interrupted', NULL, 'TalkZorbLoop', NULL, 0, 0, 0),
    (20, 'vo_agents_levelintro_1', 'Ferrik', 'Agents_LevelIntro', NULL, NULL, NULL, 0, 0, 0),
    (21, 'vo_agents_levelintro_bonus_1', 'Ferrik', 'Agents_LevelIntro_Bonus', NULL, NULL, NULL, 0, 0, 0),
    (22, 'vo_agents_idlebark_1', 'Ferrik', 'Agents_IdleBark', NULL, NULL, NULL, 0, 0, 0),
    (23, 'vo_agents_idlebark_bonus_1', 'Ferrik', 'Agents_IdleBark_Bonus', NULL, NULL, NULL, 0, 0, 0),
    (24, 'vo_agents_levelwin_1', 'Ferrik', 'Agents_LevelWin', NULL, NULL, NULL, 0, 0, 0),
    (25, 'vo_agents_levelwin_bonus_1', 'Ferrik', 'Agents_LevelWin_Bonus', NULL, NULL, NULL, 0, 0, 0),
    (26, 'vo_agents_levelfail_1', 'Ferrik', 'Agents_LevelFail', NULL, NULL, NULL, 0, 0, 0),
    (27, 'vo_agents_levelfail_bonus_1', 'Ferrik', 'Agents_LevelFail_Bonus', NULL, NULL, NULL, 0, 0, 0),
    (28, 'vo_agents_levelevent_1', 'Ferrik', 'Agents_LevelEvent', NULL, NULL, NULL, 0, 0, 0),
    (29, 'vo_agents_interrupted_1', 'Ferrik', 'Agents_Interrupted', NULL, NULL, NULL, 0, 0, 0),
    (30, 'vo_levelintro_goal_basin', 'Kessick', 'LevelIntro', 'goal_basin', NULL, 'vo_reply_goal_basin', 0, 0, 0.5),
    (31, 'vo_reply_goal_basin', 'Ferrik', 'LevelIntro', 'goal_basin', NULL, NULL, 1, 0, 0),
    (32, 'vo_levelfail_sandbox', 'Kessick', 'LevelFail', 'sandbox', NULL, NULL, 0, 0, 0),
    (33, 'vo_zorb_levelintro_drop_shaft', 'Zorb', 'Zorb_LevelIntro', 'zorb_drop_shaft', 'TalkZorbIn', NULL, 0, 0, 0),
    (34, 'vo_agents_levelintro_ledges', 'Ferrik', 'Agents_LevelIntro', 'agents_ledges', NULL, NULL, 0, 0, 0);

-- Five intro lines for the first level, one answered by a reply, so that a
-- run of intros there can be heard choosing among them.
INSERT INTO VoiceInfo (ID, Filename, Character, LineType, Location, Animation, NextLine, IsReply, AppearFromPack,
                       NextLineDelay) VALUES
    (35, 'vo_levelintro_tovik_0_0_a', 'Kessick', 'LevelIntro', 'tovik-0-0', NULL, NULL, 0, 0, 0),
    (36, 'vo_levelintro_tovik_0_0_b', 'Kessick', 'LevelIntro', 'tovik-0-0', NULL, NULL, 0, 0, 0),
    (37, 'vo_levelintro_tovik_0_0_c', 'Kessick', 'LevelIntro', 'tovik-0-0', NULL, 'vo_reply_tovik_0_0', 0, 0, 0.3),
    (38, 'vo_levelintro_tovik_0_0_d', 'Kessick', 'LevelIntro', 'tovik-0-0', NULL, NULL, 0, 0, 0),
    (39, 'vo_levelintro_tovik_0_0_e', 'Kessick', 'LevelIntro', 'tovik-0-0', NULL, NULL, 0, 0, 0),
    (40, 'vo_reply_tovik_0_0', 'Ferrik', 'LevelIntro', 'tovik-0-0', NULL, NULL, 1, 0, 0);
