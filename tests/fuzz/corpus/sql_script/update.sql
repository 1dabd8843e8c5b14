CREATE TABLE Settings (Name TEXT PRIMARY KEY, Value INTEGER);
INSERT INTO Settings VALUES ('DatabaseVersion', 2);
UPDATE Settings SET Value = Value + 1 WHERE Name = 'DatabaseVersion';
SELECT * FROM Settings;
-- a comment
BAD STATEMENT;
DELETE FROM Settings;
