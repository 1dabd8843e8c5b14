-- Collectibles of the hero and agents stories and the villain story's evil
-- objects. Items of one Type form a line of three in the gallery, in ID
-- order; an item's gallery texture follows from its Type and its place in
-- the line. The last item of every line lies in the bonus level its line
-- opens in the gallery. LevelFile names the catalogued level the item lies in; the
-- kettle lies in the showcase level "stars_and_switches", the third day of
-- the winter calendar pack (calendar_pack.sql). The gallery has a tab per
-- Type and two tab names, so Type is 0 or 1: the kettle's line (kettle, cup,
-- trowel) is the second line of tab 1.

INSERT INTO CollectibleInfo (ID, Type, IconTexture, FullTexture, BaseName, LevelFile) VALUES
    (1, 0, 'coll_compass_icon.png', 'coll_compass_full.png', 'COLL_COMPASS', '/Tovik/Levels/goal_basin'),
    (2, 0, 'coll_lantern_icon.png', 'coll_lantern_full.png', 'COLL_LANTERN', '/Tovik/Levels/sandbox'),
    (3, 0, 'coll_spyglass_icon.png', 'coll_spyglass_full.png', 'COLL_SPYGLASS', '/Tovik/Levels/bonus_tunnel'),
    (4, 1, 'coll_map_icon.png', 'coll_map_full.png', 'COLL_MAP', '/Tovik/Levels/goal_basin'),
    (5, 1, 'coll_anchor_icon.png', 'coll_anchor_full.png', 'COLL_ANCHOR', '/Tovik/Levels/bonus_tunnel'),
    (6, 1, 'coll_bell_icon.png', 'coll_bell_full.png', 'COLL_BELL', '/Tovik/Levels/bonus_tunnel'),
    (7, 1, 'coll_kettle_icon.png', 'coll_kettle_full.png', 'COLL_KETTLE', '');

INSERT INTO AgentsCollectibleInfo (ID, Type, IconTexture, FullTexture, BaseName, LevelFile) VALUES
    (1, 0, 'agents_badge_icon.png', 'agents_badge_full.png', 'AGENTS_BADGE', '/Tovik/Levels/agents_ledges'),
    (2, 0, 'agents_codebook_icon.png', 'agents_codebook_full.png', 'AGENTS_CODEBOOK', '/Tovik/Levels/agents_ice_steps'),
    (3, 0, 'agents_radio_icon.png', 'agents_radio_full.png', 'AGENTS_RADIO', '/Tovik/Levels/agents_ledges'),
    (4, 1, 'agents_gadget_icon.png', 'agents_gadget_full.png', 'AGENTS_GADGET', '/Tovik/Levels/agents_ice_steps'),
    (5, 1, 'agents_keycard_icon.png', 'agents_keycard_full.png', 'AGENTS_KEYCARD', '/Tovik/Levels/agents_bonus_slope'),
    (6, 1, 'agents_camera_icon.png', 'agents_camera_full.png', 'AGENTS_CAMERA', '/Tovik/Levels/agents_ledges');

-- ID - 1 is the object's texture index; the radio is the villain's first
-- object and is always picked on the story's first level.
INSERT INTO EvilObjectInfo (ID, Basename, ObjectName, GroupName, Unlocked) VALUES
    (1, 'RADIO', 'evil_radio', 'EVIL_GROUP_GADGETS', 1),
    (2, 'Kettle', 'evil_kettle', 'EVIL_GROUP_GADGETS', 0),
    (3, 'Clock', 'evil_clock', 'EVIL_GROUP_GADGETS', 0),
    (4, 'Toaster', 'evil_toaster', 'EVIL_GROUP_KITCHEN', 0),
    (5, 'Lamp', 'evil_lamp', 'EVIL_GROUP_KITCHEN', 0),
    (6, 'Bellows', 'evil_bellows', 'EVIL_GROUP_KITCHEN', 0);

-- The cup buried in the showcase level "objects_machines".
INSERT INTO CollectibleInfo (ID, Type, IconTexture, FullTexture, BaseName, LevelFile) VALUES
    (8, 1, 'coll_cup_icon.png', 'coll_cup_full.png', 'COLL_CUP', '/Tovik/Levels/objects_machines');
