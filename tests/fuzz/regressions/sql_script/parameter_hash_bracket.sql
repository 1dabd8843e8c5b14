SELECT #a([);WITH a(x) AS (SELECT 1) INSERT INTO Events (Name) SELECT x FROM a;-- ]
