-- Achievements, one row per id the game reports: the one-time feats, the
-- collectible and bonus counts, and for every listed pack of the hero story
-- "ACH_" and "ACH_TRIGNOME_" followed by the pack's name (all levels
-- finished, all stars won). Descriptions are text keys; LevelFile, where
-- given, is the catalogued level the achievements screen offers to play.

INSERT INTO Achievements (ID, Hidden, PreEarnedDescription, EarnedDescription, Image, Points, SortingGroup,
                          FacebookDescription, LevelFile) VALUES
    ('ACH_CONFIDENCE', 0, 'ACH_CONFIDENCE_PRE', 'ACH_CONFIDENCE_DONE', 'ach_confidence.png', 10, 1, 'ACH_CONFIDENCE_SOCIAL', '/Tovik/Levels/goal_basin'),
    ('ACH_EFFICIENT_CUT', 0, 'ACH_EFFICIENT_CUT_PRE', 'ACH_EFFICIENT_CUT_DONE', 'ach_efficient_cut.png', 10, 2, 'ACH_EFFICIENT_CUT_SOCIAL', '/Tovik/Levels/sandbox'),
    ('ACH_PERSISTENCE', 0, 'ACH_PERSISTENCE_PRE', 'ACH_PERSISTENCE_DONE', 'ach_persistence.png', 10, 3, 'ACH_PERSISTENCE_SOCIAL', ''),
    ('ACH_QUICK_FINISH', 1, 'ACH_QUICK_FINISH_PRE', 'ACH_QUICK_FINISH_DONE', 'ach_quick_finish.png', 20, 4, 'ACH_QUICK_FINISH_SOCIAL', ''),
    ('ACH_FIRST_FILE', 0, 'ACH_FIRST_FILE_PRE', 'ACH_FIRST_FILE_DONE', 'ach_first_file.png', 10, 5, 'ACH_FIRST_FILE_SOCIAL', '/Tovik/Levels/goal_basin'),
    ('ACH_TEN_FILES', 0, 'ACH_TEN_FILES_PRE', 'ACH_TEN_FILES_DONE', 'ach_ten_files.png', 20, 6, 'ACH_TEN_FILES_SOCIAL', ''),
    ('ACH_ALL_FILES', 0, 'ACH_ALL_FILES_PRE', 'ACH_ALL_FILES_DONE', 'ach_all_files.png', 50, 7, 'ACH_ALL_FILES_SOCIAL', ''),
    ('ACH_ONE_BONUS', 0, 'ACH_ONE_BONUS_PRE', 'ACH_ONE_BONUS_DONE', 'ach_one_bonus.png', 10, 8, 'ACH_ONE_BONUS_SOCIAL', '/Tovik/Levels/bonus_tunnel'),
    ('ACH_ALL_BONUSES', 0, 'ACH_ALL_BONUSES_PRE', 'ACH_ALL_BONUSES_DONE', 'ach_all_bonuses.png', 30, 9, 'ACH_ALL_BONUSES_SOCIAL', '/Tovik/Levels/bonus_tunnel'),
    ('ACH_MINING_LASER', 1, 'ACH_MINING_LASER_PRE', 'ACH_MINING_LASER_DONE', 'ach_mining_laser.png', 20, 10, 'ACH_MINING_LASER_SOCIAL', ''),
    ('ACH_LP_ONE', 0, 'ACH_LP_ONE_PRE', 'ACH_LP_ONE_DONE', 'ach_lp_one.png', 10, 11, 'ACH_LP_ONE_SOCIAL', ''),
    ('ACH_TRIGNOME_LP_ONE', 0, 'ACH_TRIGNOME_LP_ONE_PRE', 'ACH_TRIGNOME_LP_ONE_DONE', 'ach_trignome_lp_one.png', 20, 12, 'ACH_TRIGNOME_LP_ONE_SOCIAL', ''),
    ('ACH_LP_TWO', 0, 'ACH_LP_TWO_PRE', 'ACH_LP_TWO_DONE', 'ach_lp_two.png', 10, 13, 'ACH_LP_TWO_SOCIAL', ''),
    ('ACH_TRIGNOME_LP_TWO', 0, 'ACH_TRIGNOME_LP_TWO_PRE', 'ACH_TRIGNOME_LP_TWO_DONE', 'ach_trignome_lp_two.png', 20, 14, 'ACH_TRIGNOME_LP_TWO_SOCIAL', ''),
    ('ACH_LP_THREE', 0, 'ACH_LP_THREE_PRE', 'ACH_LP_THREE_DONE', 'ach_lp_three.png', 10, 15, 'ACH_LP_THREE_SOCIAL', ''),
    ('ACH_TRIGNOME_LP_THREE', 0, 'ACH_TRIGNOME_LP_THREE_PRE', 'ACH_TRIGNOME_LP_THREE_DONE', 'ach_trignome_lp_three.png', 20, 16, 'ACH_TRIGNOME_LP_THREE_SOCIAL', ''),
    ('ACH_LP_FOUR', 0, 'ACH_LP_FOUR_PRE', 'ACH_LP_FOUR_DONE', 'ach_lp_four.png', 10, 17, 'ACH_LP_FOUR_SOCIAL', ''),
    ('ACH_TRIGNOME_LP_FOUR', 0, 'ACH_TRIGNOME_LP_FOUR_PRE', 'ACH_TRIGNOME_LP_FOUR_DONE', 'ach_trignome_lp_four.png', 20, 18, 'ACH_TRIGNOME_LP_FOUR_SOCIAL', ''),
    ('ACH_LP_FIVE', 0, 'ACH_LP_FIVE_PRE', 'ACH_LP_FIVE_DONE', 'ach_lp_five.png', 10, 19, 'ACH_LP_FIVE_SOCIAL', ''),
    ('ACH_TRIGNOME_LP_FIVE', 0, 'ACH_TRIGNOME_LP_FIVE_PRE', 'ACH_TRIGNOME_LP_FIVE_DONE', 'ach_trignome_lp_five.png', 20, 20, 'ACH_TRIGNOME_LP_FIVE_SOCIAL', ''),
    ('ACH_LP_SIX', 0, 'ACH_LP_SIX_PRE', 'ACH_LP_SIX_DONE', 'ach_lp_six.png', 10, 21, 'ACH_LP_SIX_SOCIAL', ''),
    ('ACH_TRIGNOME_LP_SIX', 0, 'ACH_TRIGNOME_LP_SIX_PRE', 'ACH_TRIGNOME_LP_SIX_DONE', 'ach_trignome_lp_six.png', 20, 22, 'ACH_TRIGNOME_LP_SIX_SOCIAL', ''),
    ('ACH_LP_SEVEN', 0, 'ACH_LP_SEVEN_PRE', 'ACH_LP_SEVEN_DONE', 'ach_lp_seven.png', 10, 23, 'ACH_LP_SEVEN_SOCIAL', ''),
    ('ACH_TRIGNOME_LP_SEVEN', 0, 'ACH_TRIGNOME_LP_SEVEN_PRE', 'ACH_TRIGNOME_LP_SEVEN_DONE', 'ach_trignome_lp_seven.png', 20, 24, 'ACH_TRIGNOME_LP_SEVEN_SOCIAL', ''),
    ('ACH_LP_EIGHT', 0, 'ACH_LP_EIGHT_PRE', 'ACH_LP_EIGHT_DONE', 'ach_lp_eight.png', 10, 25, 'ACH_LP_EIGHT_SOCIAL', ''),
    ('ACH_TRIGNOME_LP_EIGHT', 0, 'ACH_TRIGNOME_LP_EIGHT_PRE', 'ACH_TRIGNOME_LP_EIGHT_DONE', 'ach_trignome_lp_eight.png', 20, 26, 'ACH_TRIGNOME_LP_EIGHT_SOCIAL', ''),
    ('ACH_LP_NINE', 0, 'ACH_LP_NINE_PRE', 'ACH_LP_NINE_DONE', 'ach_lp_nine.png', 10, 27, 'ACH_LP_NINE_SOCIAL', ''),
    ('ACH_TRIGNOME_LP_NINE', 0, 'ACH_TRIGNOME_LP_NINE_PRE', 'ACH_TRIGNOME_LP_NINE_DONE', 'ach_trignome_lp_nine.png', 20, 28, 'ACH_TRIGNOME_LP_NINE_SOCIAL', '');
