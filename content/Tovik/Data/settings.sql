-- Settings and named player values. Every row the game reads or updates is
-- here from the start: an update of a missing row changes nothing, so a
-- value without its row could never be stored.

INSERT INTO Settings (Name, Value) VALUES
    ('DatabaseVersion', 1),
    ('CloudSync', 0),
    ('AllowFacebookPublishing', -1),
    ('AudioOn', 1),
    ('MusicOn', 1),
    ('VoiceOn', 1),
    ('SubtitlesOn', 1),
    ('Graphics', 1),
    ('TargetFramerate', 1);

-- PreferredLanguage holds a language name once the player chose one; EDOB
-- holds the age the age gate stored, 0 until then. The story packs of the
-- villain and agents stories ship installed (state 2).
INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES
    ('PoisonWaterLosses', 0, ''),
    ('GnomesKilled', 0, ''),
    ('FirstCollectibleSighted', 0, ''),
    ('LastHourCount', 0, ''),
    ('GrelmTouched', 0, ''),
    ('CloudSyncPrompted', 0, ''),
    ('PreferredLanguage', 0, ''),
    ('EDOB', 0, ''),
    ('RateMePromptEligible', 1, ''),
    ('RateMePromptNumToPrompt', 10, ''),
    ('DateOfNextVOSKCheck', 0, ''),
    ('VOSKDownloadWasInterrupted', 0, ''),
    ('ShouldDeleteLocalVoskCat', 0, ''),
    ('ZorbPackState', 2, ''),
    ('AgentsPackState', 2, '');
