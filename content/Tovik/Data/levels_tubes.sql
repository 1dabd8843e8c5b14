-- Levels for the story characters' tubes, at the end of each story's first
-- pack: tube ends above and below the goal, tube rocks instead of tubes, and
-- the villain's lab with a generator for his beam to spoil.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (45, 'L_TUBE_RUN', '/Tovik/Levels/tube_run', 'LP_ONE', 0, 60, 0),
    (46, 'L_ROCK_DROP', '/Tovik/Levels/rock_drop', 'LP_ONE', 0, 60, 0),
    (145, 'L_ZORB_BEAM_LAB', '/Tovik/Levels/zorb_beam_lab', 'LP_ZORB_ONE', 0, 60, 0),
    (245, 'L_AGENTS_TUBE_RUN', '/Tovik/Levels/agents_tube_run', 'LP_AGENTS_ONE', 0, 60, 0);
