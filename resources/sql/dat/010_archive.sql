-- The raw-image archive: the device's identity, its memory lines (line
-- number, 16 data bytes and their sum, in this column order) and its dive index.

CREATE TABLE DCInfo (
    DCName             TEXT(50) COLLATE NOCASE,
    DCCode             INT,
    DCSerialNo         INT,
    DCFirmwareVersion  TEXT(2) COLLATE NOCASE
);

CREATE TABLE DATA (
    LINENO    INT,
    BYTE0     BYTE,
    BYTE1     BYTE,
    BYTE2     BYTE,
    BYTE3     BYTE,
    BYTE4     BYTE,
    BYTE5     BYTE,
    BYTE6     BYTE,
    BYTE7     BYTE,
    BYTE8     BYTE,
    BYTE9     BYTE,
    BYTE10    BYTE,
    BYTE11    BYTE,
    BYTE12    BYTE,
    BYTE13    BYTE,
    BYTE14    BYTE,
    BYTE15    BYTE,
    CHECKSUM  BYTE
);

CREATE TABLE DivesIndex (
    DiveNo    SMALLINT,
    DiveDate  TEXT(10) COLLATE NOCASE,
    DiveTime  TEXT(5) COLLATE NOCASE,
    SA        SMALLINT,
    EA        SMALLINT,
    DiveMode  BYTE,
    IsSaved   YESNO DEFAULT 0
);
