-- The villain's fail lines and his henchmen's lines. The Animation of a
-- fail line names the talk chain the villain's play screen plays with it
-- ("TalkIn_" + key, then "TalkLoop_" + key from his animation list); the
-- henchmen's lines have none and are matched by speaker. Location is the
-- failure the line answers.
INSERT INTO VoiceInfo (ID, Filename, Character, LineType, Location, Animation, NextLine, IsReply, AppearFromPack,
                       NextLineDelay) VALUES
    (4501, 'vo_zorb_fail_hot_1', 'Zorb', 'Zorb_LevelFail', 'hot_ooze', 'fail_hot', NULL, 0, 0, 0),
    (4502, 'vo_zorb_fail_cold_1', 'Zorb', 'Zorb_LevelFail', 'cold_ooze', 'fail_cold', NULL, 0, 0, 0),
    (4503, 'vo_zorb_fail_water_1', 'Zorb', 'Zorb_LevelFail', 'water', 'fail_water', NULL, 0, 0, 0),
    (4504, 'vo_zorb_fail_water_klunder_1', 'Zorb', 'Zorb_LevelFail', 'water', 'fail_water_klunder', NULL, 0, 0, 0),
    (4505, 'vo_zorb_fail_blackooze_1', 'Zorb', 'Zorb_LevelFail', 'out_of_blackooze', 'fail_water', NULL, 0, 0, 0),
    (4506, 'vo_zorb_fail_hot_bonus_1', 'Zorb', 'Zorb_LevelFail_Bonus', 'hot_ooze', 'fail_hot', NULL, 0, 0, 0),
    (4507, 'vo_zorb_fail_cold_bonus_1', 'Zorb', 'Zorb_LevelFail_Bonus', 'cold_ooze', 'fail_cold', NULL, 0, 0, 0),
    (4508, 'vo_zorb_fail_water_bonus_1', 'Zorb', 'Zorb_LevelFail_Bonus', 'water', 'fail_water', NULL, 0, 0, 0),
    (4509, 'vo_klunder_idlebark_1', 'Klunder', 'Zorb_IdleBark', NULL, NULL, NULL, 0, 0, 0),
    (4510, 'vo_velsha_idlebark_1', 'Velsha', 'Zorb_IdleBark', NULL, NULL, NULL, 0, 0, 0),
    (4511, 'vo_klunder_levelintro_1', 'Klunder', 'Zorb_LevelIntro', NULL, NULL, 'vo_velsha_reply_1', 0, 0, 0.4),
    (4512, 'vo_velsha_reply_1', 'Velsha', 'Zorb_LevelIntro', NULL, NULL, NULL, 1, 0, 0);
