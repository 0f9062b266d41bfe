/*
 * Copies the per-dive rows of DIVEDATA and three detail tables from one log into another straight
 * through SQLite, reading everything first so that store times only the writes. readTable builds
 * an INSERT over each table's kept columns and groups its rows by DIVEID. Restore holds those
 * tables, one connection to the target and one prepared INSERT per table in the same order. store
 * inserts each dive's DIVEDATA row first so that its new rowid becomes the DIVEID of the detail
 * rows.
 */
#include "bench/StoredDives.h"

#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/SharedState.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

namespace stored {

namespace {

// The rows of the dives in a table, as the first log holds them. DIVEDATA's
// key is left to the new log; the other tables take the key it returns.
TableRows readTable(sqlite3* db, const std::string& table, bool isDives, std::vector<long long>* order)
{
    TableRows t;
    sqlite3_stmt* st = nullptr;
    // Rows with DIVEID 0 or below are left out; rowid order makes order follow the order in which
    // dives were stored in the source.
    const std::string sql = "SELECT * FROM " + table + " WHERE DIVEID > 0 ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql.c_str(), sqlite3_errmsg(db));
    const int n = sqlite3_column_count(st);
    std::string names, marks;
    std::vector<int> taken;
    for (int c = 0; c < n; ++c) {
        const std::string name = sqlite3_column_name(st, c);
        const bool key = sqlite3_stricmp(name.c_str(), "DIVEID") == 0;
        // DIVEDATA leaves out its DIVEID so the target assigns one; other tables keep it and note
        // its place among the kept columns. DIVEDETAILS (DIVEID, ORDNO, BTIME) gives diveIdColumn
        // 0 and three marks.
        if (key && isDives)
            continue;
        if (key)
            t.diveIdColumn = int(taken.size());
        taken.push_back(c);
        names += (names.empty() ? "" : ", ") + name;
        marks += marks.empty() ? "?" : ", ?";
    }
    t.insert = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    // Position of DIVEID in the full result, used to group every row by its source key, DIVEDATA's
    // rows included.
    int keyColumn = 0;
    for (int c = 0; c < n; ++c)
        if (sqlite3_stricmp(sqlite3_column_name(st, c), "DIVEID") == 0)
            keyColumn = c;
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row row;
        for (int c : taken) {
            Value v;
            v.type = sqlite3_column_type(st, c);
            if (v.type == SQLITE_INTEGER)
                v.i = sqlite3_column_int64(st, c);
            else if (v.type == SQLITE_FLOAT)
                v.d = sqlite3_column_double(st, c);
            else if (v.type == SQLITE_TEXT)
                v.s = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            row.push_back(std::move(v));
        }
        const long long dive = sqlite3_column_int64(st, keyColumn);
        if (order)
            order->push_back(dive);
        t.byDive[dive].push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return t;
}

// Binds each kept value by its stored type and puts diveId in place of the value at diveIdColumn;
// -1 matches no column, which is what DIVEDATA passes.
void insertRows(raw::Stmt& st, const std::vector<Row>& rows, int diveIdColumn, long long diveId)
{
    for (const Row& row : rows) {
        st.reset();
        for (size_t c = 0; c < row.size(); ++c) {
            const Value& v = row[c];
            if (int(c) == diveIdColumn)
                st.bind(diveId);
            else if (v.type == SQLITE_INTEGER)
                st.bind(v.i);
            else if (v.type == SQLITE_FLOAT)
                st.bind(v.d);
            else if (v.type == SQLITE_TEXT)
                st.bind(v.s);
            else
                st.bindNull();
        }
        st.run();
    }
}

} // namespace

QString folder()
{
    // Made on the first call even when KB_BENCH_KEEP is set; it lives, and is removed, with the
    // program.
    static QTemporaryDir temp;
    const QString keep = qEnvironmentVariable("KB_BENCH_KEEP");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        return keep;
    }
    return temp.path();
}

QString freshLog(const QString& name)
{
    const QString path = QDir(folder()).filePath(name);
    // An earlier file of that name is removed before the template is unscrambled onto the path.
    QFile::remove(path);
    if (!Global_Functions::ScrambleFile(paths::tplFolder() + QStringLiteral("/Kbk.tpl"), path, ScrambleKey))
        qFatal("cannot unscramble the log template");
    return path;
}

Restore::Restore(const QString& source, const QString& target)
{
    {
        // The source connection closes at the end of this block, before the target opens.
        raw::Db db(source.toStdString());
        tables_.push_back(readTable(db.h(), "DIVEDATA", true, &order_));
        for (const char* table : {"DIVE_DC_SETTINGS", "DIVEDETAILS", "DIVE_CYLINDERS"})
            tables_.push_back(readTable(db.h(), table, false, nullptr));
    }
    db_ = std::make_unique<raw::Db>(target.toStdString());
    for (const TableRows& t : tables_)
        inserts_.push_back(std::make_unique<raw::Stmt>(*db_, t.insert));
}

double Restore::store(const std::vector<long long>& ids)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (long long dive : ids) {
        db_->exec("BEGIN");
        // inserts_[0] and tables_[0] are DIVEDATA; its new rowid is the key bound into the other
        // three tables.
        insertRows(*inserts_[0], tables_[0].byDive[dive], -1, 0);
        const long long id = sqlite3_last_insert_rowid(db_->h());
        for (size_t t = 1; t < tables_.size(); ++t)
            insertRows(*inserts_[t], tables_[t].byDive[dive], tables_[t].diveIdColumn, id);
        db_->exec("COMMIT");
    }
    // Wall-clock seconds over all dives, one transaction each.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace stored
