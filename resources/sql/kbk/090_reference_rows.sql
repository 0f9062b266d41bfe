-- Reference rows of a new, empty log. The owner's row is added when the diver
-- names the owner; factory settings and DL7 ids come from the reference
-- template at the first open.

-- The maker's current models.
INSERT INTO DC_PROPERTIES (MODELID, MODELNAME, MANUFACTURING, MAXVARI, MAXTLBG, MAXO2BG, MAXATRBG, MAXDEPTH) VALUES
    (6787, 'DRAVONE 2', 'Korvane', 5, 5, 0, 12, 400),
    (6865, 'PAVO',      'Korvane', 5, 5, 0, 12, 330),
    (6866, 'SELL IX',   'Korvane', 5, 5, 0, 12, 330),
    (6978, 'MORVO',     'Korvane', 5, 5, 0, 12, 330),
    (6979, 'QUENT ARO', 'Korvane', 5, 5, 0, 12, 330);

-- The same four cylinders that the upgrade seeds into an older log.
INSERT INTO CYLINDER_SOURCES VALUES(1,'Aluminum Luxfer 80',77.4,3000,1);
INSERT INTO CYLINDER_SOURCES VALUES(2,'AL80',11.1,207,0);
INSERT INTO CYLINDER_SOURCES VALUES(3,'Aluminum Luxfer 40',39.9,3000,1);
INSERT INTO CYLINDER_SOURCES VALUES(4,'AL40',5.7,207,0);

-- Conditions. Row 1 of the first four is "NONE": never listed, and the
-- logbook page prints only IDs above 1 for them; tides print from ID 1.
INSERT INTO CURRENTS (ID, CURRENT) VALUES
    (1, 'NONE'), (2, 'Slight'), (3, 'Moderate'), (4, 'Strong'), (5, 'Very strong');
INSERT INTO SURGES (ID, SURGE) VALUES
    (1, 'NONE'), (2, 'Slight'), (3, 'Moderate'), (4, 'Strong');
INSERT INTO SURFS (ID, SURF) VALUES
    (1, 'NONE'), (2, 'Calm'), (3, 'Small'), (4, 'Moderate'), (5, 'Rough');
INSERT INTO SWELLS (ID, SWELL) VALUES
    (1, 'NONE'), (2, 'Flat'), (3, 'Small'), (4, 'Moderate'), (5, 'Large');
INSERT INTO TIDES (ID, TIDE) VALUES
    (1, 'Low'), (2, 'Rising'), (3, 'High'), (4, 'Falling'), (5, 'Slack');

-- The built-in dive types, stored under the names the views translate.
INSERT INTO DIVETYPEDATA (ID, TYPEDATA) VALUES
    (1, 'Night'), (2, 'Deep'), (3, 'Wreck'), (4, 'Cave'), (5, 'Cavern'),
    (6, 'Photography'), (7, 'Boat'), (8, 'Altitude'), (9, 'DPV'), (10, 'Training'),
    (11, 'Fresh Water'), (12, 'Rescue'), (13, 'Drift'), (14, 'Drysuit'),
    (15, 'Search & Recovery'), (16, 'Ice'), (17, 'Rebreather'), (18, 'Videography'),
    (19, 'Fish ID');

-- Gear: the empty set and a few common items of each kind.
INSERT INTO GEARS VALUES
    ('NONE', 'NONE', 'NONE', 'NONE', 'NONE', 'NONE', 'NONE', 'NONE', 'NONE', 'NONE', 'NONE', 'NONE', 0, 0, 0);
INSERT INTO REGULATORS (NAME) VALUES ('Piston first stage'), ('Diaphragm first stage');
INSERT INTO ALTAIRSOURCE (NAME) VALUES ('Octopus'), ('Inflator regulator'), ('Pony cylinder');
INSERT INTO BCS (NAME) VALUES ('Jacket'), ('Back inflation'), ('Wing and backplate');
INSERT INTO GAUGES (NAME) VALUES ('Console'), ('Wrist gauge'), ('Dive computer');
INSERT INTO SUITS (NAME) VALUES ('Skin suit'), ('Shorty'), ('Wetsuit 3 mm'), ('Wetsuit 5 mm'),
    ('Wetsuit 7 mm'), ('Semi-dry suit'), ('Drysuit');
INSERT INTO BOOTS (NAME) VALUES ('Boots 3 mm'), ('Boots 5 mm'), ('Drysuit boots');
INSERT INTO GLOVES (NAME) VALUES ('Gloves 2 mm'), ('Gloves 5 mm'), ('Dry gloves');
INSERT INTO HOODS (NAME) VALUES ('Hood 3 mm'), ('Hood 7 mm');
INSERT INTO MASKS (NAME) VALUES ('Single lens'), ('Twin lens'), ('Full face');
INSERT INTO SNORKELS (NAME) VALUES ('Classic'), ('Dry top'), ('Folding');
INSERT INTO FINS (NAME) VALUES ('Full foot'), ('Open heel'), ('Split');

INSERT INTO ACCESSORYDATA (ACCESSORY) VALUES
    ('DIVE LIGHT'), ('BACKUP LIGHT'), ('KNIFE'), ('COMPASS'), ('SURFACE MARKER BUOY'),
    ('WHISTLE'), ('REEL'), ('SLATE'), ('CAMERA');

INSERT INTO DUMMY VALUES('KCI101','1.0.9');

INSERT INTO UNITS_OF_MEASUREMENT VALUES(1, 1, 1, 1, 1, 1, 1);
