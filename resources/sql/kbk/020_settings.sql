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
    DCRID          TEXT(50) COLLATE NOCASE NOT NULL CHECK (DCRID <> '')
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
