// A log written by another program, or by an older or newer release, with a
// hostile value in every dive: the real main window opens it and a diver's
// every road runs over each dive (the views, moving from dive to dive, the
// dives list, the printouts, the text export, the backup copy). Nothing may
// crash or trip the sanitizers, merely looking writes nothing to the log, and
// every message the program gives says something.
#include "dive/DivesListingFrm.h"
#include "export/DelimiterOption.h"
#include "platform/paths/Paths.h"
#include "platform/printer/Backends.h"
#include "printing/PrintOption.h"
#include "tests/shell/ShellFixture.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRadioButton>

#include <iostream>
#include <map>
#include <set>

namespace {

// One dive of the hostile log. The dive starts as an ordinary downloaded dive
// with a profile; sql then spoils it (%1 is its DIVEID). Statements run with
// the log's typed storage off, so values go in as they stand.
struct Case {
    const char* name;
    QStringList sql;
    bool keepSamples = true;   // the ordinary profile stays
};

QString nulls(const QStringList& columns)
{
    QStringList sets;
    for (const QString& c : columns)
        sets << c + QStringLiteral(" = NULL");
    return QStringLiteral("UPDATE DIVEDATA SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE DIVEID = %1");
}

// Every column of DIVEDATA but its key.
QStringList diveColumns(dao::Database& db)
{
    QStringList out;
    for (const auto& f : db.tableDef(QStringLiteral("DIVEDATA")).fields)
        if (f.name != QLatin1String("DIVEID"))
            out << f.name;
    return out;
}

QString set(const char* column, const QString& literal)
{
    return QStringLiteral("UPDATE DIVEDATA SET %1 = %2 WHERE DIVEID = %3").arg(QLatin1String(column), literal,
                                                                             QStringLiteral("%1"));
}

// Sample rows from SQL: a recursive count from 1 to n; expr gives the columns
// (ORDNO, BTIME, DEPTH) from the counter k.
QString samplesSql(int n, const QString& ordno, const QString& btime, const QString& depth)
{
    return QStringLiteral("WITH RECURSIVE c(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM c WHERE k < %1) "
                          "INSERT INTO DIVEDETAILS (DIVEID, ORDNO, BTIME, DEPTH) SELECT %2, %3, %4, %5 FROM c")
        .arg(n)
        .arg(QStringLiteral("%1"), ordno, btime, depth);
}

// Statements that give a dive, its samples and its settings another DIVEID.
QStringList moveTo(long long id)
{
    QStringList out;
    for (const char* table : {"DIVEDETAILS", "DIVE_DC_SETTINGS", "DIVEDATA"})
        out << QStringLiteral("UPDATE %1 SET DIVEID = %2 WHERE DIVEID = %3")
                   .arg(QLatin1String(table))
                   .arg(id)
                   .arg(QStringLiteral("%1"));
    return out;
}

std::vector<Case> hostileCases(dao::Database& db)
{
    const QString control = QStringLiteral("'a' || char(0) || 'b' || char(1,7,8,9,10,13,27,127) || 'c' || "
                                           "char(8238) || char(65279) || char(55296)");
    const QString longText = QStringLiteral("replace(hex(zeroblob(200000)), '00', 'Reef ' || char(9) || char(10))");
    return {
        {"an ordinary dive", {}},
        {"every column NULL", {nulls(diveColumns(db))}},
        {"every column NULL, no samples", {nulls(diveColumns(db))}, false},
        {"DATATYPE as text", {set("DATATYPE", "'computer'")}},
        {"text where numbers belong",
         {set("LIFETIMEDIVENO", "'abc'"), set("DIVENO", "'x'"), set("MODELSERNO", "'s/n'"), set("CUSTDATA5", "'ten'"), set("BTIME", "'long'"), set("MDEPTH", "'deep'"),
          set("TDEPTH", "'feet'"), set("AVGDEPTH", "'avg'"), set("TEMP", "'warm'"), set("MINIMUM", "'cold'"),
          set("AIR", "'air'"), set("SURFACE", "'calm'"), set("FO2", "'nitrox'"), set("SPSI", "'full'"),
          set("EPSI", "'empty'"), set("CYLINDERSIZE", "'big'"), set("WORKINGPSI", "'high'"),
          set("AIRCONSUMP", "'much'"), set("VISIBILITY", "'far'"), set("ALTITUDE", "'high'"),
          set("LOCID", "'reef'"), set("SITEID", "'wall'"), set("CURRENT", "'strong'"), set("TID1", "'t'"),
          set("TANK1ON", "'yes'"), set("GAUGEDIVE", "'no'"), set("N1", "'n'"), set("OTUD", "'o'"),
          set("BELTWEIGHT", "'heavy'"), set("CUSTDATA2", "'?'"), set("CUSTDATA3", "'?'"),
          QStringLiteral("UPDATE DIVEDETAILS SET DEPTH = 'deep', BTIME = 'late', TEMP = 'warm', "
                         "FO2 = 'air' WHERE DIVEID = %1 AND ORDNO % 7 = 0")}},
        {"blobs where numbers and texts belong",
         {set("MDEPTH", "X'FFFF'"), set("BTIME", "X'00'"), set("DIVEDATE", "X'00FF41'"), set("DIVETIME", "X''"),
          set("MEMO", "X'C328'"), set("DATATYPE", "X'01'"), set("TEMP", "X'3F'"),
          QStringLiteral("UPDATE DIVEDETAILS SET DEPTH = X'01020304' WHERE DIVEID = %1 AND ORDNO = 3")}},
        {"negative depths and times",
         {set("MDEPTH", "-100"), set("TDEPTH", "-5"), set("AVGDEPTH", "-33.5"), set("BTIME", "-40"),
          set("TEMP", "-460"), set("SPSI", "-3000"), set("EPSI", "-1"), set("CYLINDERSIZE", "-80"),
          set("ALTITUDE", "-2"), set("VISIBILITY", "-50"),
          QStringLiteral("UPDATE DIVEDETAILS SET DEPTH = -DEPTH - 1, BTIME = -BTIME, TEMP = -300 WHERE DIVEID = %1")}},
        {"huge numbers",
         {set("MDEPTH", "2147483647"), set("TDEPTH", "32767"), set("AVGDEPTH", "1e300"), set("BTIME", "2147483647"),
          set("TEMP", "1e308"), set("LIFETIMEDIVENO", "2147483647"), set("DIVENO", "9223372036854775807"),
          set("MODELSERNO", "-9223372036854775808"), set("FO2", "300"), set("SPSI", "9e999"), set("EPSI", "-9e999"),
          set("CUSTDATA5", "65536"), set("WORKINGPSI", "1e38"), set("AIRCONSUMP", "1e39"),
          set("BTIME1", "9223372036854775807"), set("N1", "9e999"),
          QStringLiteral("UPDATE DIVEDETAILS SET DEPTH = 1e300, BTIME = 9223372036854775807, TEMP = 9e999, "
                         "NTIME = 99999, ATRM = -2147483648, TLBG = 300, O2BG = -1, VARI = 999 "
                         "WHERE DIVEID = %1 AND ORDNO > 100")}},
        {"bottom time 0", {set("BTIME", "0")}},
        {"bottom time 0, no samples", {set("BTIME", "0"), set("MDEPTH", "0")}, false},
        {"sample interval 0 and negative", {set("CUSTDATA5", "0"), set("CUSTDATA1", "-1")}},
        {"date 0000/00/00", {set("DIVEDATE", "'0000/00/00'"), set("DIVETIME", "'00:00'")}},
        {"date 2024-13-45", {set("DIVEDATE", "'2024-13-45'"), set("DIVETIME", "'25:99'")}},
        {"date and time empty", {set("DIVEDATE", "''"), set("DIVETIME", "''"), set("STIME", "''")}},
        {"date and time nonsense",
         {set("DIVEDATE", "'yesterday'"), set("DIVETIME", "'noon'"), set("STIME", "'99:99:99'")}},
        {"date far out", {set("DIVEDATE", "'9999/12/31'"), set("DIVETIME", "'23:59'")}},
        {"date before the epoch", {set("DIVEDATE", "'1601/01/01'"), set("DIVETIME", "'-1:-1'")}},
        {"sample numbers repeated",
         {QStringLiteral("UPDATE DIVEDETAILS SET ORDNO = (ORDNO + 1) / 2 WHERE DIVEID = %1")}},
        {"samples out of order",
         {QStringLiteral("UPDATE DIVEDETAILS SET ORDNO = 1000 - ORDNO, BTIME = (ORDNO * 37) % 2400 "
                         "WHERE DIVEID = %1")}},
        {"samples all at one time", {QStringLiteral("UPDATE DIVEDETAILS SET BTIME = 600 WHERE DIVEID = %1")}},
        {"sample columns all NULL",
         {QStringLiteral("UPDATE DIVEDETAILS SET ORDNO = NULL, BTIME = NULL, DEPTH = NULL, FO2 = NULL, "
                         "SWITCHED = NULL, TANKNO = NULL, NEWSPSI = NULL, OLDEPSI = NULL, TEMP = NULL, ATRM = NULL, "
                         "TLBG = NULL, O2BG = NULL, VARI = NULL, VSTATUS = NULL, NTIME = NULL, SDEPTH = NULL, "
                         "LOSTLINK = NULL WHERE DIVEID = %1")}},
        {"a downloaded dive without samples", {}, false},
        {"100,000 samples",
         {samplesSql(100000, QStringLiteral("k"), QStringLiteral("k * 2"),
                     QStringLiteral("abs((k % 4000) - 2000) / 20.0"))},
         false},
        {"samples beyond the tank and gas numbers",
         {QStringLiteral("UPDATE DIVEDETAILS SET TANKNO = 9, SWITCHED = 5, FO2 = 200, NEWSPSI = -1, "
                         "VSTATUS = 255, LOSTLINK = 3 WHERE DIVEID = %1 AND ORDNO % 5 = 0")}},
        {"DATATYPE 255", {set("DATATYPE", "255")}},
        {"DATATYPE -3", {set("DATATYPE", "-3")}},
        {"DATATYPE 17, no samples", {set("DATATYPE", "17")}, false},
        {"DATATYPE 2.5", {set("DATATYPE", "2.5")}},
        {"a model as text", {set("MODELID", "'six'")}},
        {"an unknown model", {set("MODELID", "424242"), set("FIRMWAREREV", "'x'")}},
        {"a negative model", {set("MODELID", "-1")}},
        {"settings row with values out of range",
         {QStringLiteral("UPDATE DIVE_DC_SETTINGS SET UNITS = 7, HOUR = 9, FO2 = 300, WATER = -1, MAXDEPTH = 99999, "
                         "PO2 = -5, DIVESAMPLE = 0, SAFETYDEPTH = 999, CONSERVE = 'hi', DATES = 42 "
                         "WHERE DIVEID = %1")}},
        {"settings row truncated",
         {QStringLiteral("DELETE FROM DIVE_DC_SETTINGS WHERE DIVEID = %1"),
          QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID) VALUES (%1)")}},
        {"settings values overlong",
         {QStringLiteral("UPDATE DIVE_DC_SETTINGS SET UNITS = 'metric and imperial and more', "
                         "HOUR = hex(zeroblob(5000)), FO2 = X'0102030405' WHERE DIVEID = %1"),
          set("FIRMWAREREV", "hex(zeroblob(3000))")}},
        {"two settings rows",
         {QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) VALUES (%1, 1, 1)")}},
        {"unknown units", {QStringLiteral("UPDATE DIVE_DC_SETTINGS SET UNITS = 2, HOUR = 2 WHERE DIVEID = %1")}},
        {"units as NULL", {QStringLiteral("UPDATE DIVE_DC_SETTINGS SET UNITS = NULL, HOUR = NULL WHERE DIVEID = %1")}},
        {"links to people, places and gear that are gone",
         {set("LOCID", "999"), set("SITEID", "999"), set("TID1", "999"), set("TID2", "-1"), set("GEAR", "'gone'"),
          QStringLiteral("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (%1, 999), (%1, NULL), (%1, 'x')"),
          QStringLiteral("INSERT INTO CAPTAIN (DIVEID, CAPID) VALUES (%1, 999)"),
          QStringLiteral("INSERT INTO CREWS (DIVEID, CREWID) VALUES (%1, 998), (%1, -7)"),
          QStringLiteral("INSERT INTO DIVETYPES (DIVEID, TYPEID) VALUES (%1, 999), (%1, NULL)"),
          QStringLiteral("INSERT INTO ACCESSORY (ACCESSORYID, GEAR, DIVEID) VALUES (999, 'gone', %1)"),
          QStringLiteral("INSERT INTO DIVE_CYLINDERS (DIVEID, CYL1, CYL2, CYL3) VALUES (%1, 999, -1, 'x')"),
          QStringLiteral("INSERT INTO PHOTOS (DIVEID, PATH, CAPTION) VALUES (%1, '/no/such/photo.jpg', NULL), "
                         "(%1, NULL, NULL), (%1, X'00', 'blob')")}},
        {"very long texts with control characters",
         {set("MEMO", longText + QStringLiteral(" || ") + control), set("RESORT", control),
          set("OPERATOR", longText), set("DIVEBOAT", control), set("GPS", control), set("HIGHLIGHTS", longText),
          set("DIRECTIONS", control), set("GEAR", control), set("REGULATOR", longText), set("SUIT", control),
          set("PSIGROUPIN", "'XYZ'"), set("PSIGROUPOUT", control), set("STIME", control),
          set("FIRMWAREREV", control), set("LANGUAGE", control)}},
        {"texts of invalid UTF-8",
         {set("MEMO", "CAST(X'FFFEC0AFEDA080' AS TEXT)"), set("RESORT", "CAST(X'C0' AS TEXT)"),
          set("DIVEDATE", "CAST(X'32303130FF2F30312F3031' AS TEXT)"), set("DIVETIME", "CAST(X'3039FE3030' AS TEXT)")}},
        {"lifetime number repeated", {set("LIFETIMEDIVENO", "1")}},
        {"lifetime number negative", {set("LIFETIMEDIVENO", "-5")}},
        {"lifetime number fractional", {set("LIFETIMEDIVENO", "7.75")}},
        {"tanks switched on without pressures",
         {set("TANK1ON", "7"), set("TANK2ON", "-1"), set("TANK3ON", "1"), set("SPSI2", "NULL"),
          set("EPSI3", "'x'"), set("CYLINDERSIZE3", "0"), set("WORKINGPSI3", "0"), set("FO2GAS2", "255"),
          set("FO2GAS3", "-1"), set("RECVON", "9")}},
        {"conditions beyond their lists",
         {set("CURRENT", "99"), set("SURF", "-1"), set("SURGE", "1e300"), set("TIDE", "'x'"), set("SWELL", "NULL"),
          set("DECOMDIVE", "-9"), set("VIOLATION", "77"), set("VARI", "1000"), set("SNAPSHOT", "300")}},
        // Last, as it moves its dive above every other.
        {"a big gap in the DIVEIDs", moveTo(1000000)},
    };
}

// The columns of DIVEDATA as opening leaves them: all but the lifetime
// numbers, and but the bottom time and its mark of a dive stored by an older
// release (mark below 11), which opening brings up to date.
QStringList LeftByOpening(dao::Database& db)
{
    QStringList out;
    for (const auto& f : db.tableDef(QStringLiteral("DIVEDATA")).fields) {
        if (f.name == QLatin1String("LIFETIMEDIVENO"))
            continue;
        if (f.name == QLatin1String("BTIME") || f.name == QLatin1String("CUSTDATA3") ||
            f.name == QLatin1String("CUSTDATA5"))
            out << QStringLiteral("CASE WHEN CUSTDATA5 < 11 THEN NULL ELSE %1 END AS %1").arg(f.name);
        else
            out << f.name;
    }
    return out;
}

// The rows of every table, one digest per table, read on a connection of its
// own. Of the opened log only what opening leaves alone: it numbers the dives
// from their lowest lifetime number in the order of their dates, keeps the
// program-wide units in the settings row of DIVEID -1 and brings the log's
// reference tables up to date.
std::map<QString, QByteArray> Rows(const QString& path, bool exceptOpening = false)
{
    static const QStringList kReference = {QStringLiteral("DC_SETTINGS"), QStringLiteral("DL7_TABLE8"),
                                           QStringLiteral("UNITS_OF_MEASUREMENT"), QStringLiteral("DUMMY")};
    std::map<QString, QByteArray> out;
    auto db = dao::Database::open(path, false, true);
    for (const QString& table : db->tableNames()) {
        if (exceptOpening && kReference.contains(table))
            continue;
        QString columns = QStringLiteral("rowid, *");
        QString where;
        if (exceptOpening && table == QLatin1String("DIVEDATA"))
            columns = QStringLiteral("DIVEID, ") + LeftByOpening(*db).join(QLatin1Char(','));
        if (exceptOpening && table == QLatin1String("DIVE_DC_SETTINGS"))
            where = QStringLiteral(" WHERE DIVEID IS NOT -1");
        QCryptographicHash hash(QCryptographicHash::Sha256);
        auto rs = db->openRecordset(
            QStringLiteral("SELECT %1 FROM [%2]%3 ORDER BY rowid").arg(columns, table, where),
            dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const dao::Variant v = rs->value(i);
                hash.addData(QByteArray::number(int(v.type())) + ':' + (v.isNull() ? QByteArray() : v.toBytes()) +
                             '\x1f');
            }
            hash.addData("\x1e");
        }
        out[table] = hash.result();
    }
    db->close();
    return out;
}

// Each value of DIVEDATA opening leaves, by DIVEID and column, for saying
// which changed.
std::map<QString, QByteArray> DiveCells(const QString& path)
{
    std::map<QString, QByteArray> out;
    auto db = dao::Database::open(path, false, true);
    auto rs = db->openRecordset(QStringLiteral("SELECT DIVEID, %1 FROM DIVEDATA").arg(LeftByOpening(*db).join(',')),
                                dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const QString id = rs->value(0).toString();
        for (int i = 1; i < rs->fieldCount(); ++i) {
            const dao::Variant v = rs->value(i);
            out[id + QLatin1Char(' ') + rs->fieldName(i)] =
                QByteArray::number(int(v.type())) + ':' + (v.isNull() ? QByteArray() : v.toBytes());
        }
    }
    db->close();
    return out;
}

// The columns a look may fill in where a dive lacks them, as they stand,
// by DIVEID and column.
std::map<QString, dao::Variant> Fillable(const QString& path)
{
    std::map<QString, dao::Variant> out;
    auto db = dao::Database::open(path, false, true);
    auto rs = db->openRecordset(QStringLiteral("SELECT DIVEID, BTIME, AVGDEPTH, BTIME1, AVGDEPTH1, AIRCONSUMP, "
                                               "AIRCONSUMP2, AIRCONSUMP3 FROM DIVEDATA"),
                                dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext())
        for (int i = 1; i < rs->fieldCount(); ++i)
            out[rs->value(0).toString() + QLatin1Char(' ') + rs->fieldName(i)] = rs->value(i);
    db->close();
    return out;
}

// Whether a changed cell is one a look fills in on purpose: tank 1's time
// and depth of a one-tank dive from the dive's totals, where the row has
// none, and a tank's air consumption computed from its cylinder. Anything else
// written by looking is a fault.
bool FilledIn(const QString& cell, const std::map<QString, dao::Variant>& before,
              const std::map<QString, dao::Variant>& after)
{
    const QString id = cell.section(QLatin1Char(' '), 0, 0);
    const QString column = cell.section(QLatin1Char(' '), 1);
    const auto at = [id](const std::map<QString, dao::Variant>& m, const char* name) {
        const auto it = m.find(id + QLatin1Char(' ') + QLatin1String(name));
        return it == m.end() ? dao::Variant() : it->second;
    };
    const auto none = [](const dao::Variant& v) {
        return v.isNull() || (v.isNumber() && v.toDouble() == 0);
    };
    const dao::Variant was = at(before, column.toLatin1().constData());
    const dao::Variant now = at(after, column.toLatin1().constData());
    if (!now.isNumber())
        return false;
    if (column == QLatin1String("BTIME1") || column == QLatin1String("AVGDEPTH1")) {
        const bool time = column == QLatin1String("BTIME1");
        const dao::Variant total = at(before, time ? "BTIME" : "AVGDEPTH");
        if (!total.isNumber() || !(was.isNull() || (none(was) && total.toDouble() > 0)))
            return false;
        return time ? now.toLongLong() == total.toLongLong() * 60 : float(now.toDouble()) == float(total.toDouble());
    }
    // Recomputed from the dive's cylinder; a stored one is never lost to a 0.
    if (column.startsWith(QLatin1String("AIRCONSUMP")))
        return none(was) || now.toDouble() != 0;
    return false;
}

QStringList Changed(const std::map<QString, QByteArray>& a, const std::map<QString, QByteArray>& b)
{
    QStringList out;
    for (const auto& [table, digest] : a) {
        const auto it = b.find(table);
        if (it == b.end() || it->second != digest)
            out << table;
    }
    for (const auto& [table, digest] : b)
        if (!a.count(table))
            out << table;
    return out;
}

QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool IsWrite(const QString& sql)
{
    const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    return verb == QLatin1String("INSERT") || verb == QLatin1String("UPDATE") || verb == QLatin1String("DELETE") ||
           verb == QLatin1String("REPLACE") || verb == QLatin1String("CREATE") || verb == QLatin1String("DROP") ||
           verb == QLatin1String("ALTER");
}

class Hostile : public ShellTest {
protected:
    void Key(const char* key) { window->SmartUI1_ItemClick(QString::fromLatin1(key)); }

    // Writes the hostile log; returns the case of each DIVEID.
    std::map<long long, QString> WriteLog(const QString& path, const std::vector<Case>& cases)
    {
        std::map<long long, QString> ids;
        auto db = testsupport::makeLog(path);
        db->setTypedStorage(false);
        db->execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (1, 'Red Sea')"));
        db->execute(QStringLiteral("INSERT INTO DIVESITES (SITEID, DIVESITE) VALUES (1, 'Thistlegorm')"));
        dao::Transaction tx(*db);
        int n = 0;
        for (const Case& c : cases) {
            ++n;
            const long long id = testsupport::addDive(
                *db, {{QStringLiteral("LIFETIMEDIVENO"), 100 + n},
                      {QStringLiteral("DIVEDATE"), QDate(2010, 1, 1).addDays(n).toString(QStringLiteral("yyyy/MM/dd"))},
                      {QStringLiteral("DIVETIME"), QStringLiteral("09:00")},
                      {QStringLiteral("DIVENO"), 1},
                      {QStringLiteral("MODELID"), 6865},
                      {QStringLiteral("MODELSERNO"), 1234},
                      {QStringLiteral("DATATYPE"), 1},
                      {QStringLiteral("CUSTDATA5"), 20},
                      {QStringLiteral("BTIME"), 40},
                      {QStringLiteral("MDEPTH"), 60},
                      {QStringLiteral("TDEPTH"), 0},
                      {QStringLiteral("TEMP"), 75},
                      {QStringLiteral("LOCID"), 1},
                      {QStringLiteral("SITEID"), 1},
                      {QStringLiteral("MEMO"), QString::fromLatin1(c.name)}});
            db->execute(QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) VALUES (?, 0, 1)"), {id});
            if (c.keepSamples)
                db->execute(samplesSql(120, QStringLiteral("k"), QStringLiteral("k * 20"),
                                       QStringLiteral("CASE WHEN k < 60 THEN k ELSE 120 - k END"))
                                .arg(id));
            for (const QString& s : c.sql)
                db->execute(QString(s).arg(id));
            // A case may move its dive to another DIVEID: the highest is its.
            ids[db->scalar(QStringLiteral("SELECT max(DIVEID) FROM DIVEDATA")).toLongLong()] =
                QString::fromLatin1(c.name);
        }
        tx.commit();
        db->close();
        return ids;
    }

    // The messages since the last look, each checked to say something.
    void TakeMessages(const QString& where, QStringList& into)
    {
        for (const auto& a : msgbox::asked()) {
            EXPECT_FALSE(a.prompt.trimmed().isEmpty()) << where.toStdString() << ": a message that says nothing";
            // A value the program can't show is shown blank or said plainly,
            // never as a failure of the log.
            EXPECT_FALSE(a.prompt.startsWith(T(280) + QStringLiteral(" (")))
                << where.toStdString() << ": " << a.prompt.toStdString();
            into << where + QStringLiteral(": ") + a.prompt;
        }
        msgbox::clear();
    }

    // The case of the dive shown, for the messages of a failure.
    QString Shown(const std::map<long long, QString>& caseOf, const QString& what) const
    {
        const auto it = caseOf.find(CurrentDiveID);
        return QStringLiteral("%1 on dive %2 (%3)")
            .arg(what)
            .arg(CurrentDiveID)
            .arg(it == caseOf.end() ? QStringLiteral("?") : it->second);
    }

    // Writes the hostile log, starts the program on it and checks that
    // opening wrote only what it means to; from then on every write is noted.
    void OpenHostileLog()
    {
        path_ = LogFile(QStringLiteral("Hostile.kbk"));
        {
            auto probe = testsupport::makeLog(dir_->file(QStringLiteral("probe.kbk")));
            cases_ = hostileCases(*probe);
            probe->close();
        }
        caseOf_ = WriteLog(path_, cases_);
        const auto written = Rows(path_, true);
        const auto writtenCells = DiveCells(path_);
        SetReg(QStringLiteral("LastDiveLog"), path_);
        printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
        ASSERT_TRUE(Start());
        ASSERT_TRUE(LogDatabase);
        TakeMessages(QStringLiteral("open"), messages_);
        const QStringList openWrites = Changed(written, Rows(path_, true));
        EXPECT_TRUE(openWrites.isEmpty())
            << "opening wrote " << openWrites.join(QStringLiteral(", ")).toStdString() << " "
            << Changed(writtenCells, DiveCells(path_)).join(QStringLiteral(", ")).toStdString();
        opened_ = Rows(path_);
        openedCells_ = DiveCells(path_);
        openedFillable_ = Fillable(path_);
        LogDatabase->setStatementHook([this](const QString& sql) {
            if (IsWrite(sql))
                writes_ << sql;
        });
        dives_ = DiveListRs->recordCount();
        ASSERT_EQ(dives_, long(cases_.size()));
    }

    // Looking wrote nothing of the dives: their rows, samples, settings,
    // people, places and gear are as opened. The views keep what they
    // deliberately keep (the owner's row, the cylinder and gear lists a
    // view fills in, "NONE" for a dive without a gear set); those are
    // listed, not failed.
    void CheckNothingWritten()
    {
        LogDatabase->setStatementHook({});
        const auto looked = Rows(path_);
        static const QStringList kKept = {QStringLiteral("USERINFO"), QStringLiteral("DIVE_CYLINDERS"),
                                          QStringLiteral("CYLINDER_SOURCES"), QStringLiteral("GEARS"),
                                          QStringLiteral("REGULATORS"), QStringLiteral("ALTAIRSOURCE"),
                                          QStringLiteral("BCS"), QStringLiteral("GAUGES"), QStringLiteral("SUITS"),
                                          QStringLiteral("BOOTS"), QStringLiteral("GLOVES"), QStringLiteral("HOODS"),
                                          QStringLiteral("MASKS"), QStringLiteral("SNORKELS"), QStringLiteral("FINS"),
                                          QStringLiteral("DIVEDATA")};
        for (const QString& table : Changed(opened_, looked))
            EXPECT_TRUE(kKept.contains(table)) << "looking changed " << table.toStdString();
        // Of DIVEDATA only the gear set's name of a dive without one, and
        // what the Dive view fills in where a dive lacks it; those are
        // listed too.
        const auto now = DiveCells(path_);
        const auto filled = Fillable(path_);
        for (const QString& cell : Changed(openedCells_, now)) {
            EXPECT_TRUE(cell.section(QLatin1Char(' '), 1) == QLatin1String("GEAR")
                        || FilledIn(cell, openedFillable_, filled))
                << "looking changed " << cell.toStdString();
            std::cout << "  written back: " << cell.toStdString() << '\n';
        }
        for (const QString& w : writes_)
            std::cout << "  kept: " << w.left(160).toStdString() << '\n';
        for (const QString& m : messages_)
            std::cout << "  message: " << m.toStdString() << '\n';
    }

    QString path_;
    std::vector<Case> cases_;
    std::map<long long, QString> caseOf_;
    std::map<QString, QByteArray> opened_;
    std::map<QString, QByteArray> openedCells_;
    std::map<QString, dao::Variant> openedFillable_;
    QStringList writes_;
    QStringList messages_;
    long long dives_ = 0;
};

} // namespace

// Every view on every dive, moving on with Next, and the dives list.
TEST_F(Hostile, EveryViewOfEveryDive)
{
    OpenHostileLog();
    std::set<long long> seen;
    const char* views[] = {"Dive", "Details", "Location", "Gear", "Buddies", "History", "Queries", "Personal"};
    Click(QStringLiteral("Dive"));
    Key("FirstDive");
    for (long long i = 0; i < dives_; ++i) {
        const QString where = Shown(caseOf_, QStringLiteral("views"));
        SCOPED_TRACE(where.toStdString());
        seen.insert(CurrentDiveID);
        for (const char* v : views) {
            Click(QString::fromLatin1(v));
            TakeMessages(where + QLatin1Char(' ') + QLatin1String(v), messages_);
        }
        Click(QStringLiteral("Dive"));
        const int32_t before = CurrentDiveID;
        Key("NextDive");
        TakeMessages(where + QStringLiteral(" Next"), messages_);
        if (i + 1 < dives_) {
            EXPECT_NE(CurrentDiveID, before) << "Next moved on";
        }
    }
    EXPECT_EQ(seen.size(), caseOf_.size()) << "every dive was shown";
    {
        DivesListingFrm list;
        list.Form_Load();
        TakeMessages(QStringLiteral("dives list"), messages_);
    }
    CheckNothingWritten();
}

// Back from the last dive to the first on the profile, with Previous, and on
// to the last again with Next: each dive is read afresh from the list's row.
TEST_F(Hostile, EveryProfileBackwards)
{
    OpenHostileLog();
    Click(QStringLiteral("Details"));
    Key("LastDive");
    for (long long i = dives_ - 1; i > 0; --i) {
        const QString where = Shown(caseOf_, QStringLiteral("Previous on the profile"));
        SCOPED_TRACE(where.toStdString());
        const int32_t before = CurrentDiveID;
        Key("PrevDive");
        TakeMessages(where, messages_);
        EXPECT_NE(CurrentDiveID, before) << "Previous moved back";
    }
    for (long long i = 0; i + 1 < dives_; ++i) {
        const QString where = Shown(caseOf_, QStringLiteral("Next on the profile"));
        SCOPED_TRACE(where.toStdString());
        const int32_t before = CurrentDiveID;
        Key("NextDive");
        TakeMessages(where, messages_);
        EXPECT_NE(CurrentDiveID, before) << "Next moved on";
    }
    CheckNothingWritten();
}

// The logbook page of every dive as a PDF, the sample table of every
// downloaded dive, then the dives list and the personal page.
TEST_F(Hostile, EveryPrintout)
{
    OpenHostileLog();
    Click(QStringLiteral("Dive"));
    Key("FirstDive");
    const auto printChoice = [](int option) {
        ModalForms::Queue([option](QDialog& d) {
            auto& dialog = dynamic_cast<PrintOption&>(d);
            dialog.Option1(option)->setChecked(true);
            dialog.OKCmd_Click();
            return d.result();
        });
        dialogs::queuePrinter(true, 1);
    };
    for (long long i = 0; i < dives_; ++i) {
        const QString where = Shown(caseOf_, QStringLiteral("print"));
        SCOPED_TRACE(where.toStdString());
        const QString pdf = dir_->file(QStringLiteral("page%1.pdf").arg(i));
        printer::Printer().setBackend(std::make_unique<printer::PrinterBackend>(pdf));
        printChoice(0);
        Key("Print");
        printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
        TakeMessages(where, messages_);
        EXPECT_FALSE(PdfText(pdf).trimmed().isEmpty()) << "the logbook page printed";
        printChoice(1);
        Key("Print");
        TakeMessages(where + QStringLiteral(" details"), messages_);
        Key("NextDive");
    }
    printChoice(2);
    Key("Print");
    printChoice(3);
    Key("Print");
    TakeMessages(QStringLiteral("dives list and personal page"), messages_);
    CheckNothingWritten();
}

// The text export of every dive, and the backup copy at the end.
TEST_F(Hostile, ExportAndBackup)
{
    OpenHostileLog();
    ModalForms::Queue([](QDialog& d) {
        auto& dialog = dynamic_cast<DelimiterOption&>(d);
        dialog.mnuAll_Click();
        dialog.OkCmd_Click();
        return d.result();
    });
    Key("Export");
    EXPECT_EQ(Prompts(), QStringList({T(207) + QStringLiteral("\n") + T(9300) + QLatin1Char(' ')
                                       + QDir::toNativeSeparators(paths::exportTxtFolder())}))
        << "every dive was exported, and the diver is told where";
    EXPECT_EQ(QDir(paths::exportTxtFolder()).entryList(QDir::Files).size(), dives_) << "a file for every dive";
    TakeMessages(QStringLiteral("export"), messages_);
    CheckNothingWritten();

    const QString backup = dir_->file(QStringLiteral("Hostile.bak"));
    msgbox::queueAnswer(msgbox::Yes);
    dialogs::queueFile(backup);
    EXPECT_TRUE(Ends([&] { Key("Exit"); }));
    TakeMessages(QStringLiteral("exit"), messages_);
    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_TRUE(Changed(Rows(backup), Rows(path_)).isEmpty()) << "the backup holds the log";
}

// A second start on the hostile log: the first may number the dives afresh
// and bring older dives up to date; the second, with nothing changed, finds
// nothing to do and writes nothing.
TEST_F(Hostile, ASecondStartWritesNothing)
{
    OpenHostileLog();
    window.reset();
    ResetShared();
    msgbox::clear();
    const auto opened = Rows(path_);
    const auto openedCells = DiveCells(path_);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(LogDatabase);
    TakeMessages(QStringLiteral("second start"), messages_);
    window.reset();
    ResetShared();
    const QStringList changed = Changed(opened, Rows(path_));
    EXPECT_TRUE(changed.isEmpty()) << "the second start wrote " << changed.join(QStringLiteral(", ")).toStdString()
                                   << " "
                                   << Changed(openedCells, DiveCells(path_)).join(QStringLiteral(", ")).toStdString();
}
