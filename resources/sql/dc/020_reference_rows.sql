-- Factory defaults (DCSERIALNO 0) of the offered models, in the devices' own
-- codes: UNITS 0 imperial, HOUR 0 twelve-hour, EDT hours x 100 + minutes,
-- PO2 in hundredths, depths in feet, pressures in psi; the _M columns hold the
-- metric alarms. TANK1ON to TANK3ON 1 = transmitter off. Every value is an
-- entry of the settings editor's lists. FIRMWAREREV "XX" stands for a device
-- not read yet: the firmware check waits for a read.
INSERT INTO DC_SETTINGS (DCID, DCSERIALNO, HOUR, AUDIBLEALARM, RECEIVER, UNITS, FO2, GAUGE, CONSERVE, WATER,
    MAXNIBG, MAXATRBG, DTR, MAXDEPTH, EDT, PO2, TURNPSI, ENDPSI, BACKLIGHT, DIVESAMPLE, ALTTIME,
    SAFETYTIME, SAFETYDEPTH, ALARMDURATION, ALTITUDESAMPLING, TANK1ON, TANK2ON, TANK3ON, TID1, TID2, TID3,
    SYSTEMCLOCK, FIRMWAREREV, TMT23USE, BUDTID1, BUDTID2, EDTALARM, MAXDEPTH1, MAXDEPTH2, MAXDEPTH3,
    DEPTH1ALARM, DEPTH2ALARM, DEPTH3ALARM, MAXDEPTH_M, MAXDEPTH1_M, MAXDEPTH2_M, MAXDEPTH3_M, SAFETYDEPTH_M,
    TURNPSI_M, ENDPSI_M, RESERVED1, RESERVED2, RESERVED3, RESERVED4, RESERVED5, DEEPSTOP, PO21, PO22, PO23,
    NDL, DATES) VALUES
    (6787, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 5, 130, 100, 160, 0, 300, 1, 1, 0,
     1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 'XX', 0, 0, 0, 1, 30, 60, 100,
     0, 0, 0, 40, 10, 20, 30, 5,
     0, 0, 0, 0, 0, 0, 0, 0, 140, 140, 140,
     0, 16),
    (6865, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 5, 130, 100, 160, 0, 300, 1, 1, 0,
     1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 'XX', 0, 0, 0, 1, 30, 60, 100,
     0, 0, 0, 40, 10, 20, 30, 5,
     0, 0, 0, 0, 0, 0, 0, 0, 140, 140, 140,
     0, 16),
    (6866, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 2, 5, 130, 100, 160, 1500, 500, 1, 1, 0,
     1, 1, 0, 0, 1, 1, 1, 0, 0, 0,
     0, 'XX', 0, 0, 0, 1, 30, 60, 100,
     0, 0, 0, 40, 10, 20, 30, 5,
     100, 35, 0, 0, 0, 0, 0, 0, 140, 140, 140,
     0, 16),
    (6978, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 5, 130, 100, 160, 0, 300, 1, 1, 0,
     1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 'XX', 0, 0, 0, 1, 30, 60, 100,
     0, 0, 0, 40, 10, 20, 30, 5,
     0, 0, 0, 0, 0, 0, 0, 0, 140, 140, 140,
     0, 16);

INSERT INTO DC_PROPERTIES (MODELID, MODELNAME, MANUFACTURING, MAXVARI, MAXTLBG, MAXO2BG, MAXATRBG, MAXDEPTH) VALUES
    (6787, 'DRAVONE 2', 'Korvane', 5, 5, 0, 12, 400),
    (6865, 'PAVO',      'Korvane', 5, 5, 0, 12, 330),
    (6866, 'SELL IX',   'Korvane', 5, 5, 0, 12, 330),
    (6978, 'MORVO',     'Korvane', 5, 5, 0, 12, 330),
    (6979, 'QUENT ARO', 'Korvane', 5, 5, 0, 12, 330);

-- Neutral placeholders for devices of other makers met in DL7 files.
INSERT INTO IMPORTED_DC (MODELID, MODELNAME, MANUFACTURING, DCRID) VALUES
    (2000, 'DL7 RECORDER', 'OTHER MAKER', 'DL7REC'),
    (2001, 'DEPTH LOGGER', 'OTHER MAKER', 'DLOG01');
