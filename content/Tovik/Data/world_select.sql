-- World select shows a story's packs that are not hidden. A listed pack that
-- holds no level yet would be a locked tile with nothing behind it, so it
-- stays hidden until its levels come; its row keeps its place and its name
-- for the pack walks and the story's last position. Runs after every seed
-- file that adds levels (the seeds run in name order).

UPDATE LevelPackInfo SET Hidden = 1
WHERE ID >= 0 AND IsLevelPack = 1 AND PackName NOT IN (SELECT PackName FROM LevelInfo);
