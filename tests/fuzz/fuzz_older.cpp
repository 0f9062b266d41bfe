// Older-generation logs with hostile values: the input fills the tables the
// Jet reader's copy holds (PERSONS, HEADER, BODY, LICENSES) with extreme
// numbers, Nulls, texts where numbers belong, quotes, wildcards and long
// texts, then the first diver is imported through the real dialog. Whatever
// the values, Keelbook ends the import with a whole log or none.
#include "import/OlderLogReader.h"
#include "platform/dao/Dao.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/OlderSupport.h"

#include <QFile>
#include <sqlite3.h>
#include <cmath>
#include <limits>

namespace {

// The copy as the helper process writes it: the older schema in SQLite.
class CopyReader : public OlderLogReader {
public:
    // Stands in for the helper process: the fixture is already written as SQLite in the older
    // schema, so the import's copy step is a plain file copy, and it fails if the target can't be
    // written.
    bool copyTables(const QString& sourcePath, const QString& targetPath) override
    {
        return QFile::copy(sourcePath, targetPath);
    }
};

// One column of a fixture table, read both to build the CREATE TABLE of HEADER and BODY and to
// fill rows in the order the INSERT lists them.
struct Column {
    const char* name;
    char kind;   // i whole number, r real, t text
};

// Each array gives the INSERT its column order; fill binds values by position, so reordering an
// entry changes which value lands in which column.
const Column kPersons[] = {{"USERID", 'i'}, {"NAME", 't'}};
const Column kHeader[] = {
    {"USERID", 'i'}, {"DELETED", 'i'}, {"UNITCODE", 'i'}, {"UNITID", 'i'}, {"DIVEID", 'i'}, {"DIVENO", 'i'},
    {"DIVEDATE", 't'}, {"DIVETIME", 't'}, {"BTIME", 't'}, {"STIME", 't'}, {"MDEPTH", 'i'}, {"TDEPTH", 'i'},
    {"FO2", 'i'}, {"SPSI", 'r'}, {"EPSI", 'r'}, {"VARI", 'i'}, {"TEMP", 'i'}, {"DATATYPE", 'i'},
    {"VIOLATION", 'i'}, {"MEMO", 't'}, {"LOCATION", 't'}, {"BUDDY", 't'}, {"RLOWBATT", 'i'}, {"XLOWBATT", 'i'},
    {"N1", 'r'}, {"N2", 'r'}, {"N3", 'r'}, {"N4", 'r'}, {"N5", 'r'}, {"N6", 'r'}, {"N7", 'r'}, {"N8", 'r'},
    {"N9", 'r'}, {"N10", 'r'}, {"OTUD", 'i'}, {"OTUS", 'i'}, {"SNAPSHOT", 'i'}, {"LANGUAGE", 't'}};
const Column kBody[] = {{"DIVEID", 'i'}, {"PTR", 'i'}, {"DEPTH", 'i'}, {"BTIME", 'i'}, {"TLBG", 'i'}, {"O2BG", 'i'},
                        {"VARI", 'i'}, {"TEMP", 'i'}, {"NTIME", 'i'}, {"SDEPTH", 'i'}, {"VSTATUS", 'i'}, {"ATRM", 'i'}};
const Column kLicenses[] = {{"USERID", 'i'}, {"Date", 't'}, {"Level", 't'}, {"agency", 't'}, {"instructor", 't'}};

// A plain row of the kinds the import expects, which the input then spoils.
dao::Variant plain(const char* name, char kind, int row)
{
    const QString n = QString::fromLatin1(name);
    if (n == QLatin1String("USERID"))
        return 1;
    if (n == QLatin1String("DELETED") || n == QLatin1String("DATATYPE") || n == QLatin1String("VIOLATION"))
        return 0;
    if (n == QLatin1String("UNITCODE"))
        return 6580;
    // Row numbers start at 0, so the first dive gets DIVEID 1 and each row of a table gets its own
    // ID.
    if (n == QLatin1String("DIVEID") || n == QLatin1String("DIVENO"))
        return row + 1;
    if (n == QLatin1String("DIVEDATE"))
        return QStringLiteral("2004/03/27");
    if (n == QLatin1String("DIVETIME"))
        return QStringLiteral("02:30 PM");
    // BTIME is text in HEADER but a whole number in BODY; the kind check sends BODY's BTIME to the
    // default, so row 2 gives 22.
    if (n == QLatin1String("BTIME") && kind == 't')
        return QStringLiteral("00:45:30");
    if (n == QLatin1String("STIME"))
        return QStringLiteral("--:--");
    if (n == QLatin1String("Date"))
        return QStringLiteral("03/27/2004");
    if (n == QLatin1String("NAME"))
        return QStringLiteral("Ann");
    if (n == QLatin1String("PTR"))
        return row + 1;
    // Every other text column gets the same value, which carries a single quote.
    if (kind == 't')
        return QStringLiteral("Joe's Reef");
    // Other columns fall back to 30.5 for reals and 20 + row for whole numbers, so row 3 of an
    // integer column holds 23.
    return kind == 'r' ? dao::Variant(30.5) : dao::Variant(20 + row);
}

// Picks one of sixteen spoiled values by a draw from the input; apart from case 14 the column's
// kind is ignored, so text, blobs of digits and 64-bit numbers reach any column.
dao::Variant hostile(fuzz::Input& in, char kind)
{
    switch (in.range(0, 15)) {
    case 0: return {};
    case 1: return 0;
    case 2: return -1;
    case 3: return std::numeric_limits<int32_t>::max();
    case 4: return std::numeric_limits<int32_t>::min();
    case 5: return (long long)std::numeric_limits<int64_t>::max();
    case 6: return (long long)std::numeric_limits<int64_t>::min();
    case 7: return 1e300;
    case 8: return -1e300;
    case 9: return std::nan("");
    case 10: return QString();
    case 11: return QString(in.range(1, 3000), QLatin1Char('9'));
    case 12: return QStringLiteral("'\"%*?[];|:,'s ' 99:99:99 13/45/-1");
    case 13: return in.range(-40000, 40000);
    // Only here does the kind count: a real column gets a draw divided by 7 (for example 10 gives
    // about 1.43), a whole number one a draw from -300 to 300.
    case 14: return kind == 'r' ? dao::Variant(double(in.range(-70000, 70000)) / 7) : dao::Variant(in.range(-300, 300));
    // Cases 15 and above take up to 40 raw input bytes as Latin-1, so any byte value reaches a
    // text.
    default: return QString::fromLatin1(in.bytes(size_t(in.range(0, 40))));
    }
}

// Maps a Variant onto the SQLite binding of its type; anything not null, Double or Text, such as
// int or long long, is bound as a 64-bit integer.
void bind(sqlite3_stmt* statement, int index, const dao::Variant& value)
{
    if (value.isNull())
        sqlite3_bind_null(statement, index);
    else if (value.type() == dao::Variant::Type::Double)
        sqlite3_bind_double(statement, index, value.toDouble());
    else if (value.type() == dao::Variant::Type::Text) {
        const QByteArray text = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because text is destroyed at the
        // end of this branch, before the step runs.
        sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    } else
        sqlite3_bind_int64(statement, index, value.toLongLong());
}

// Rows as the copy may hold them: any value in any column, past the checks
// our own layer would make on a write.
template <size_t N>
void fill(sqlite3* db, fuzz::Input& in, const char* table, const Column (&columns)[N], int rows)
{
    // Names are double-quoted so that mixed-case names such as Date and Level reach the table as
    // written.
    QStringList names;
    for (const Column& c : columns)
        names << QLatin1Char('"') + QLatin1String(c.name) + QLatin1Char('"');
    // For kPersons this gives INSERT INTO PERSONS ("USERID","NAME") VALUES (?,?), one ? per
    // column.
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QLatin1String(table), names.join(QLatin1Char(',')),
                                    QStringList(int(N), QStringLiteral("?")).join(QLatin1Char(',')))
                               .toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        fuzz::fail("can't prepare a fixture row");
    for (int row = 0; row < rows; ++row) {
        int index = 0;
        for (const Column& c : columns)
            bind(statement, ++index, in.range(0, 3) == 0 ? hostile(in, c.kind) : plain(c.name, c.kind, row));
        if (sqlite3_step(statement) != SQLITE_DONE)
            fuzz::fail("can't write a fixture row");
        // Reset lets the one prepared statement run again; every column is bound afresh on each
        // row, so no value carries over.
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

} // namespace

void fuzz::setUp()
{
    setUpImport();
    // From here on the import reads the fixture through CopyReader, not through the helper
    // process.
    setOlderLogReaderFactory([] { return std::make_unique<CopyReader>(); });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const QString path = fuzz::workFolder() + QStringLiteral("/old.mdb");
    // The file is removed first so each input builds its fixture from nothing.
    QFile::remove(path);
    {
        auto db = dao::Database::create(path);
        // The kinds in kHeader choose each column's declared type; SQLite keeps a text that isn't
        // a number as text even in an INTEGER column, so hostile values stay as bound.
        db->execute(QStringLiteral("CREATE TABLE PERSONS (USERID INTEGER, NAME TEXT COLLATE NOCASE)"));
        QStringList header;
        for (const Column& c : kHeader)
            header << QLatin1String(c.name) + (c.kind == 'i' ? QLatin1String(" INTEGER") : c.kind == 'r' ? QLatin1String(" REAL") : QLatin1String(" TEXT COLLATE NOCASE"));
        db->execute(QStringLiteral("CREATE TABLE HEADER (") + header.join(QLatin1Char(',')) + QLatin1Char(')'));
        QStringList body;
        for (const Column& c : kBody)
            body << QLatin1String(c.name) + QLatin1String(" INTEGER");
        db->execute(QStringLiteral("CREATE TABLE BODY (") + body.join(QLatin1Char(',')) + QLatin1Char(')'));
        // The LICENSES table is left out when this draw gives 0, so the import also meets a copy
        // without it.
        const bool licenses = in.range(0, 7) != 0;
        if (licenses)
            db->execute(QStringLiteral("CREATE TABLE LICENSES (USERID INTEGER, \"Date\" TEXT COLLATE NOCASE, "
                                       "\"Level\" TEXT COLLATE NOCASE, agency TEXT COLLATE NOCASE, "
                                       "instructor TEXT COLLATE NOCASE)"));
        // All rows go in one transaction; the draws after this take the row counts in the order
        // PERSONS, HEADER, BODY, LICENSES, and PERSONS always gets at least one row so there is a
        // first diver.
        dao::Transaction transaction(*db);
        fill(db->handle(), in, "PERSONS", kPersons, in.range(1, 3));
        fill(db->handle(), in, "HEADER", kHeader, in.range(0, 4));
        fill(db->handle(), in, "BODY", kBody, in.range(0, 8));
        if (licenses)
            fill(db->handle(), in, "LICENSES", kLicenses, in.range(0, 2));
        transaction.commit();
        // The fixture is closed before the import opens it; the enclosing block also ends the
        // handle's life first.
        db->close();
    }
    fuzz::importOlder(path);
    return 0;
}

// Each seed is the raw input the draws read in order, so its bytes choose the tables, row counts
// and which values are spoiled.
std::vector<QByteArray> fuzz::seeds()
{
    // Plain sources of a few sizes, and one where every value is spoiled.
    return {QByteArray("\x01\x00\x02\x05\x01", 5), QByteArray("\x01\x02\x04\x08\x02", 5),
            QByteArray(4096, '\0'), QByteArray(4096, '\x01')};
}
