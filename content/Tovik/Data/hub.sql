-- The story hub: one monitor page per row, in row order. The StarSQL and
-- ItemSQL columns hold complete read-only SELECTs whose first column of the
-- first row the hub shows as a count: the stars won in the story's listed
-- packs and three for each of their counted levels, and the finds. (An empty
-- StarSQL would stand for the storyline's own star count or total.)
-- TextColor is "r g b". StarCharacter and ItemCharacter are the one character
-- the counters' icons show, a picture glyph of the fonts: ☆ the gnome (a star),
-- ⚀ a file, ♨ a minion.

INSERT INTO HubInfo (ID, Storyline, TitleTexture, MainTexture, FrameTexture, TextColor, TextLine1, TextLine2,
                     StarCharacter, ItemCharacter, StarSQL1, StarSQL2, ItemSQL1, ItemSQL2, TextButton, AlertText,
                     Unlocked) VALUES
    (1, 1000, 'ui_logo', 'hub_tovik.png', 'hub_frame.png', '255 240 200', 'HUB_TOVIK_LINE1', 'HUB_TOVIK_LINE2',
     '☆', '⚀',
     'SELECT COALESCE(SUM(Stars), 0) FROM LevelInfo WHERE IgnoreInStarCount = 0 AND PackName IN (SELECT PackName FROM LevelPackInfo WHERE Storyline = 1000 AND IsLevelPack = 1 AND ID >= 0)',
     'SELECT 3 * COUNT(*) FROM LevelInfo WHERE IgnoreInStarCount = 0 AND PackName IN (SELECT PackName FROM LevelPackInfo WHERE Storyline = 1000 AND IsLevelPack = 1 AND ID >= 0)',
     'SELECT COUNT(*) FROM CollectibleInfo WHERE Unlocked = 1', 'SELECT COUNT(*) FROM CollectibleInfo',
     'PLAY', '', 1),
    (2, 1001, 'ui_logo_zorb', 'hub_zorb.png', 'hub_frame.png', '200 255 200', 'HUB_ZORB_LINE1', 'HUB_ZORB_LINE2',
     '☆', '♨',
     'SELECT COALESCE(SUM(Stars), 0) FROM LevelInfo WHERE IgnoreInStarCount = 0 AND PackName IN (SELECT PackName FROM LevelPackInfo WHERE Storyline = 1001 AND IsLevelPack = 1 AND ID >= 0)',
     'SELECT 3 * COUNT(*) FROM LevelInfo WHERE IgnoreInStarCount = 0 AND PackName IN (SELECT PackName FROM LevelPackInfo WHERE Storyline = 1001 AND IsLevelPack = 1 AND ID >= 0)',
     'SELECT COUNT(*) FROM EvilObjectInfo WHERE Unlocked = 1', 'SELECT COUNT(*) FROM EvilObjectInfo',
     'PLAY', '', 1),
    (3, 1002, 'ui_logo_agents', 'hub_agents.png', 'hub_frame.png', '200 220 255', 'HUB_AGENTS_LINE1',
     'HUB_AGENTS_LINE2', '☆', '⚀',
     'SELECT COALESCE(SUM(Stars), 0) FROM LevelInfo WHERE IgnoreInStarCount = 0 AND PackName IN (SELECT PackName FROM LevelPackInfo WHERE Storyline = 1002 AND IsLevelPack = 1 AND ID >= 0)',
     'SELECT 3 * COUNT(*) FROM LevelInfo WHERE IgnoreInStarCount = 0 AND PackName IN (SELECT PackName FROM LevelPackInfo WHERE Storyline = 1002 AND IsLevelPack = 1 AND ID >= 0)',
     'SELECT COUNT(*) FROM AgentsCollectibleInfo WHERE Unlocked = 1', 'SELECT COUNT(*) FROM AgentsCollectibleInfo',
     'PLAY', '', 1);
