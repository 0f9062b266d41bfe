// Copies the tables of an older-generation log (a Jet database) that the
// import reads into a new SQLite file, so that Keelbook itself never runs the
// Jet reader: a file that crashes it ends only this program.
//
//   kb_mdbcopy <source.mdb> <target.sqlite>
//
// Exit status 0 when the copy is whole, 1 for wrong arguments, 2 when the
// source can't be read as a Jet database, 3 when the target can't be written.
// Text columns compare without regard to case, as Jet's do; Null stays Null;
// numbers are read with "." whatever the locale; dates are "mm/dd/yyyy"
// (with the time after a blank when it is not midnight).
// The Jet reader's header includes glib inside its extern "C" block, where
// glib's C++ templates can't stand; included first, glib stays outside it.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>
#include <sqlite3.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kTables[] = {"PERSONS", "HEADER", "BODY", "LICENSES"};

enum class Kind { Integer, Real, Text, Boolean, Skip };

Kind kindOf(int colType)
{
    switch (colType) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: return Kind::Integer;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC: return Kind::Real;
    case MDB_BOOL: return Kind::Boolean;
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_DATETIME:
    case MDB_REPID: return Kind::Text;
    default: return Kind::Skip; // binary and OLE objects: nothing the import reads
    }
}

std::string quoted(const char* name)
{
    std::string out = "\"";
    for (const char* p = name; *p; ++p) {
        if (*p == '"')
            out += '"';
        out += *p;
    }
    return out + '"';
}

struct Column {
    int index = 0;
    Kind kind = Kind::Skip;
    std::vector<char> buffer;
    int length = 0;
};

bool copyTable(MdbCatalogEntry* entry, sqlite3* db, const char* name)
{
    MdbTableDef* table = mdb_read_table(entry);
    if (!table)
        return false;
    if (!mdb_read_columns(table)) {
        mdb_free_tabledef(table);
        return false;
    }
    std::vector<Column> columns;
    std::string create = std::string("CREATE TABLE ") + quoted(name) + " (";
    std::string insert = std::string("INSERT INTO ") + quoted(name) + " VALUES (";
    bool first = true;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        const Kind kind = kindOf(col->col_type);
        if (kind == Kind::Skip)
            continue;
        create += first ? "" : ", ";
        insert += first ? "?" : ", ?";
        first = false;
        create += quoted(col->name);
        create += kind == Kind::Text ? " TEXT COLLATE NOCASE" : kind == Kind::Real ? " REAL" : " INTEGER";
        Column c;
        c.index = int(i) + 1;
        c.kind = kind;
        c.buffer.assign(MDB_BIND_SIZE + 1, 0);
        columns.push_back(std::move(c));
    }
    create += ")";
    insert += ")";
    if (columns.empty() || sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        mdb_free_tabledef(table);
        return false;
    }
    for (Column& c : columns)
        mdb_bind_column(table, c.index, c.buffer.data(), &c.length);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        mdb_free_tabledef(table);
        return false;
    }
    bool ok = true;
    mdb_rewind_table(table);
    while (ok && mdb_fetch_row(table)) {
        for (size_t k = 0; k < columns.size(); ++k) {
            Column& c = columns[k];
            const int slot = int(k) + 1;
            const char* text = c.buffer.data();
            // The reader leaves no bytes for a Null value.
            if (c.kind != Kind::Boolean && c.length == 0) {
                sqlite3_bind_null(stmt, slot);
                continue;
            }
            switch (c.kind) {
            case Kind::Integer: sqlite3_bind_int64(stmt, slot, std::strtoll(text, nullptr, 10)); break;
            case Kind::Real: sqlite3_bind_double(stmt, slot, std::strtod(text, nullptr)); break;
            case Kind::Boolean:
                // Yes/No as Jet keeps it: -1 and 0.
                sqlite3_bind_int(stmt, slot, (text[0] == '1' || text[0] == '-') ? -1 : 0);
                break;
            default: sqlite3_bind_text(stmt, slot, text, c.length, SQLITE_TRANSIENT); break;
            }
        }
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    mdb_free_tabledef(table);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 1;
    std::setlocale(LC_ALL, "C");
    MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb)
        return 2;
    mdb_set_date_fmt(mdb, "%m/%d/%Y");
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        return 2;
    }
    std::remove(argv[2]);
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[2], &db) != SQLITE_OK) {
        sqlite3_close(db);
        mdb_close(mdb);
        return 3;
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    int status = 0;
    for (const char* name : kTables) {
        MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, name);
        if (!entry)
            continue;
        if (!copyTable(entry, db, name)) {
            status = 2;
            break;
        }
    }
    if (status == 0 && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        status = 3;
    sqlite3_close(db);
    mdb_close(mdb);
    if (status != 0)
        std::remove(argv[2]);
    return status;
}
