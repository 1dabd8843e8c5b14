UPDATE Settings SET Value = 2 WHERE Name = 'DatabaseVersion';
BEGIN;
ATTACH DATABASE 'x.db' AS x;
UPDATE Settings SET Name = 'Other' WHERE Name = 'DatabaseVersion';
COMMIT;
