ALTER TABLE Progress ADD COLUMN Stars INTEGER;
-- made by an earlier run
CREATE TABLE Progress (Level INTEGER);
UPDATE Settings SET Value = 2 WHERE Name = 'DatabaseVersion';
