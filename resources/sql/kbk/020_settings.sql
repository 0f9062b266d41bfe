-- Dive-computer settings, models, DL7 device ids, the version stamp and the
-- unit flags of older logs.

-- The settings in force on each dive; the row with DIVEID -1 holds the
-- program-wide UNITS and HOUR in the devices' codes.
CREATE TABLE DIVE_DC_SETTINGS (
    DIVEID            INT,
    HOUR              BYTE,
    AUDIBLEALARM      BYTE,
    RECEIVER          BYTE,
    UNITS             BYTE,
    FO2               BYTE,
    GAUGE             BYTE,
    CONSERVE          BYTE,
    WATER             BYTE,
    MAXNIBG           BYTE,
    MAXATRBG          BYTE,
    DTR               SMALLINT,
    MAXDEPTH          SMALLINT,
    EDT               SMALLINT,
    PO2               SMALLINT,
    TURNPSI           SMALLINT,
    ENDPSI            SMALLINT,
    BACKLIGHT         BYTE,
    DIVESAMPLE        BYTE,
    ALTTIME           BYTE,
    SAFETYTIME        BYTE,
    SAFETYDEPTH       BYTE,
    ALARMDURATION     BYTE,
    ALTITUDESAMPLING  SMALLINT,
    TMT23USE          BYTE,
    BUDTID1           INT,
    BUDTID2           INT,
    EDTALARM          BYTE,
    MAXDEPTH1         SMALLINT,
    MAXDEPTH2         SMALLINT,
    MAXDEPTH3         SMALLINT,
    DEPTH1ALARM       BYTE,
    DEPTH2ALARM       BYTE,
    DEPTH3ALARM       BYTE,
    MAXDEPTH_M        SMALLINT,
    MAXDEPTH1_M       SMALLINT,
    MAXDEPTH2_M       SMALLINT,
    MAXDEPTH3_M       SMALLINT,
    SAFETYDEPTH_M     BYTE,
    TURNPSI_M         SMALLINT,
    ENDPSI_M          SMALLINT,
    RESERVED1         INT,
    RESERVED2         INT,
    RESERVED3         INT,
    RESERVED4         INT,
    RESERVED5         INT,
    DEEPSTOP          BYTE DEFAULT 0,
    PO21              SMALLINT DEFAULT 0,
    PO22              SMALLINT DEFAULT 0,
    PO23              SMALLINT DEFAULT 0,
    NDL               BYTE DEFAULT 0,
    DATES             BYTE DEFAULT 0
);

CREATE INDEX DIVE_DC_SETTINGS_DIVEID ON DIVE_DC_SETTINGS (DIVEID);

-- One row per dive computer: DCSERIALNO 0 the model's factory defaults,
-- -1 the settings prepared for the next write, above 0 one device.
-- TANK1ON to TANK3ON here are the devices' transmitter-off flags (1 = off).
CREATE TABLE DC_SETTINGS (
    DCID              INT,
    DCSERIALNO        INT,
    HOUR              BYTE DEFAULT 0,
    AUDIBLEALARM      BYTE DEFAULT 0,
    RECEIVER          BYTE DEFAULT 0,
    UNITS             BYTE DEFAULT 0,
    FO2               BYTE DEFAULT 0,
    GAUGE             BYTE DEFAULT 0,
    CONSERVE          BYTE DEFAULT 0,
    WATER             BYTE DEFAULT 0,
    MAXNIBG           BYTE DEFAULT 0,
    MAXATRBG          BYTE DEFAULT 0,
    DTR               SMALLINT DEFAULT 0,
    MAXDEPTH          SMALLINT DEFAULT 0,
    EDT               SMALLINT DEFAULT 0,
    PO2               SMALLINT DEFAULT 0,
    TURNPSI           SMALLINT DEFAULT 0,
    ENDPSI            SMALLINT DEFAULT 0,
    BACKLIGHT         BYTE DEFAULT 0,
    DIVESAMPLE        BYTE DEFAULT 0,
    ALTTIME           BYTE DEFAULT 0,
    SAFETYTIME        BYTE DEFAULT 0,
    SAFETYDEPTH       BYTE DEFAULT 0,
    ALARMDURATION     BYTE DEFAULT 0,
    ALTITUDESAMPLING  SMALLINT DEFAULT 0,
    TANK1ON           BYTE DEFAULT 0,
    TANK2ON           BYTE DEFAULT 0,
    TANK3ON           BYTE DEFAULT 0,
    TID1              INT DEFAULT 0,
    TID2              INT DEFAULT 0,
    TID3              INT DEFAULT 0,
    SYSTEMCLOCK       BYTE DEFAULT 0,
    FIRMWAREREV       TEXT(2) COLLATE NOCASE,
    TMT23USE          BYTE,
    BUDTID1           INT,
    BUDTID2           INT,
    EDTALARM          BYTE,
    MAXDEPTH1         SMALLINT,
    MAXDEPTH2         SMALLINT,
    MAXDEPTH3         SMALLINT,
    DEPTH1ALARM       BYTE,
    DEPTH2ALARM       BYTE,
    DEPTH3ALARM       BYTE,
    MAXDEPTH_M        SMALLINT,
    MAXDEPTH1_M       SMALLINT,
    MAXDEPTH2_M       SMALLINT,
    MAXDEPTH3_M       SMALLINT,
    SAFETYDEPTH_M     SMALLINT,
    TURNPSI_M         SMALLINT,
    ENDPSI_M          SMALLINT,
    RESERVED1         INT,
    RESERVED2         INT,
    RESERVED3         INT,
    RESERVED4         INT,
    RESERVED5         INT,
    DEEPSTOP          BYTE DEFAULT 0,
    PO21              SMALLINT DEFAULT 0,
    PO22              SMALLINT DEFAULT 0,
    PO23              SMALLINT DEFAULT 0,
    NDL               BYTE DEFAULT 0,
    DATES             BYTE DEFAULT 0
);

CREATE INDEX DC_SETTINGS_DCID ON DC_SETTINGS (DCID, DCSERIALNO);

-- The known dive-computer models with their graph maxima.
CREATE TABLE DC_PROPERTIES (
    MODELID        INT,
    MODELNAME      TEXT(50) COLLATE NOCASE,
    MANUFACTURING  TEXT(50) COLLATE NOCASE,
    MAXVARI        SMALLINT,
    MAXTLBG        SMALLINT,
    MAXO2BG        SMALLINT,
    MAXATRBG       SMALLINT,
    MAXDEPTH       SMALLINT
);

CREATE INDEX DC_PROPERTIES_MODELID ON DC_PROPERTIES (MODELID);

-- Dive computers met in DL7 files, with the ids given to them.
CREATE TABLE DL7_TABLE8 (
    MODELID        INT NOT NULL DEFAULT 0,
    MODELNAME      TEXT(50) COLLATE NOCASE NOT NULL CHECK (MODELNAME <> ''),
    MANUFACTURING  TEXT(50) COLLATE NOCASE NOT NULL CHECK (MANUFACTURING <> ''),
    DCRID          TEXT(6) COLLATE NOCASE NOT NULL CHECK (DCRID <> '')
);

-- The version stamp: one row.
CREATE TABLE DUMMY (
    Product  TEXT(6) COLLATE NOCASE,
    Version  TEXT(8) COLLATE NOCASE
);

-- Unit flags kept by older logs; nothing reads them, and the first upgrade of
-- stored dives drops the table.
CREATE TABLE UNITS_OF_MEASUREMENT (
    DEPTH     BYTE,
    PRESSURE  BYTE,
    DATE      BYTE,
    WEIGHT    BYTE,
    CYLINDER  BYTE,
    TIME      BYTE,
    TEMP      BYTE
);
