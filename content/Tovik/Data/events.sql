-- Dated events, each active from StartDate to EndDate (local time, both
-- ends included). EventName is one of the game's event names.

INSERT INTO TimebasedEventInfo (ID, EventName, StartDate, EndDate) VALUES
    (1, 'Christmas', '2026-12-20 00:00:00', '2026-12-27 23:59:59'),
    (2, 'FeskelDay', '2027-03-14 00:00:00', '2027-03-15 23:59:59');
