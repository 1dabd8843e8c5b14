CREATE TABLE Stars (Level INTEGER);
INSERT INTO Stars VALUES (7);
UPDATE Settings SET Value = 2 WHERE Name = 'DatabaseVersion';
