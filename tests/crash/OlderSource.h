#pragma once
// An older-generation log built by code, as the helper process leaves it
// (the older schema in SQLite), and a reader that copies it as that process
// would.
#include "import/OlderLogReader.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QFile>

namespace crash {

// Copies the source, which is already the older schema in SQLite, as the
// helper process would.
class CopyingReader : public OlderLogReader {
public:
    bool copyTables(const QString& sourcePath, const QString& targetPath) override
    {
        return QFile::copy(sourcePath, targetPath);
    }
};

// An older-generation log as the helper process leaves it: one diver with
// dives of samples, buddies, places and a card.
inline void MakeOlderSource(const QString& path, int dives, int samples)
{
    QFile::remove(path);
    auto db = dao::Database::create(path);
    dao::Transaction tx(*db);
    db->execute(QStringLiteral("CREATE TABLE PERSONS (USERID INTEGER, NAME TEXT COLLATE NOCASE)"));
    db->execute(QStringLiteral(
        "CREATE TABLE HEADER (USERID INTEGER, DELETED INTEGER, UNITCODE INTEGER, UNITID INTEGER, "
        "DIVEID INTEGER, DIVENO INTEGER, DIVEDATE TEXT COLLATE NOCASE, DIVETIME TEXT COLLATE NOCASE, "
        "BTIME TEXT COLLATE NOCASE, STIME TEXT COLLATE NOCASE, MDEPTH INTEGER, TDEPTH INTEGER, "
        "FO2 INTEGER, SPSI REAL, EPSI REAL, VARI INTEGER, TEMP INTEGER, DATATYPE INTEGER, "
        "VIOLATION INTEGER, MEMO TEXT COLLATE NOCASE, LOCATION TEXT COLLATE NOCASE, "
        "BUDDY TEXT COLLATE NOCASE, RLOWBATT INTEGER, XLOWBATT INTEGER, N1 REAL, N2 REAL, "
        "N3 REAL, N4 REAL, N5 REAL, N6 REAL, N7 REAL, N8 REAL, N9 REAL, N10 REAL, OTUD INTEGER, "
        "OTUS INTEGER, SNAPSHOT INTEGER, LANGUAGE TEXT COLLATE NOCASE)"));
    db->execute(QStringLiteral("CREATE TABLE BODY (DIVEID INTEGER, PTR INTEGER, DEPTH INTEGER, BTIME INTEGER, "
                               "TLBG INTEGER, O2BG INTEGER, VARI INTEGER, TEMP INTEGER, NTIME INTEGER, "
                               "SDEPTH INTEGER, VSTATUS INTEGER, ATRM INTEGER)"));
    db->execute(QStringLiteral("CREATE TABLE LICENSES (USERID INTEGER, \"Date\" TEXT COLLATE NOCASE, "
                               "\"Level\" TEXT COLLATE NOCASE, agency TEXT COLLATE NOCASE, "
                               "instructor TEXT COLLATE NOCASE)"));
    db->execute(QStringLiteral("INSERT INTO PERSONS VALUES (1, 'Ann')"));
    db->execute(QStringLiteral("INSERT INTO LICENSES VALUES (1, '03/27/2004', 'Open Water', 'PADI', 'Jo')"));
    for (int d = 1; d <= dives; ++d) {
        db->execute(QStringLiteral("INSERT INTO HEADER (USERID, DELETED, UNITCODE, UNITID, DIVEID, DIVENO, DIVEDATE, "
                                   "DIVETIME, BTIME, STIME, MDEPTH, TDEPTH, FO2, SPSI, EPSI, VARI, TEMP, DATATYPE, "
                                   "VIOLATION, LOCATION, BUDDY, SNAPSHOT, LANGUAGE) VALUES (1, 0, 6580, 1234, ?, ?, "
                                   "?, '02:30 PM', '00:45:30', '--:--', 60, 3, 21, 3000, 1000, 7, 70, 0, 0, ?, ?, "
                                   "2, 'EN')"),
                    {d, d, QDate(2004, 3, 1).addDays(d).toString(QStringLiteral("yyyy/MM/dd")),
                     QStringLiteral("Reef %1").arg(d % 3), QStringLiteral("Bob;Carl %1").arg(d % 4)});
        for (int s = 1; s <= samples; ++s)
            db->execute(QStringLiteral("INSERT INTO BODY VALUES (?, ?, ?, ?, 1, 2, 1, 70, 0, 0, 0, 5)"),
                        {d, s, 20 + s % 40, s * 20});
    }
    tx.commit();
    db->close();
}

} // namespace crash
