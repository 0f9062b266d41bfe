-- The reference template: factory settings of the offered models, the model
-- list and the DL7 device ids that every log receives when it lacks them.
-- DC_SETTINGS comes from resources/sql/shared/, shared with the log.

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

-- DL7 device ids known beforehand (2000 to 5999).
CREATE TABLE IMPORTED_DC (
    MODELID        INT,
    MODELNAME      TEXT(50) COLLATE NOCASE,
    MANUFACTURING  TEXT(50) COLLATE NOCASE,
    DCRID          TEXT(50) COLLATE NOCASE
);
