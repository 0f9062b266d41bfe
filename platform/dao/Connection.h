#pragma once
// The connection a database shares with its recordsets: the SQLite handle,
// a bounded cache of prepared statements, the catalogue of the tables read
// once per schema version, and per-table change stamps that tell a
// recordset whether rows it holds may be out of date.
#include "platform/dao/Dao.h"

#include <QHash>

#include <list>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3_stmt;

namespace dao::detail {

struct IndexInfo {
    QString sqlName;  // empty for the rowid key
    QString jetName;
    QStringList cols;
    QStringList colls;  // collation per column
    bool unique = false;
    bool primary = false;
};

struct TableInfo {
    QString name;  // as stored
    std::vector<FieldDef> fields;
    QStringList collations;  // per field
    QString rowidAlias;      // INTEGER PRIMARY KEY column, if any
    std::vector<IndexInfo> indexes;

    int fieldIndex(const QString& f) const;
    const IndexInfo* findIndex(const QString& name) const;
};

// A statement prepared once and lent out by Stmt, one at a time.
struct Prepared {
    QString sql;
    sqlite3_stmt* st = nullptr;
    int kind = 0;
    bool busy = false;
};

// A statement the recordsets of one shape prepare for their writes and
// keep, outside the connection's shared cache: the writes of a long AddNew
// loop neither look their text up nor push other statements out, and the
// next recordset over the same table builds no text. Finalised with its
// last holder; a connection closed meanwhile lingers until then.
struct KeptStatement : Prepared {
    KeptStatement() = default;
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;
    ~KeptStatement();
};

// What opening a query learns from its text and the catalogue; the same
// text over the same schema always learns the same.
struct QueryShape {
    struct Column {
        QString name;
        QString origin;  // column of the base table; empty when it cannot be written
        FieldDef def;
    };
    std::vector<Column> cols;
    QString runSql;       // with the table's rowid put in front when needed
    bool injected = false;
    int keyCol = -1;      // the column holding the table's INTEGER PRIMARY KEY
    QString table;        // base table when editable
    bool editable = false;
    // Every column is a column of the base table: a row's values can be read
    // from the table by its key when they are first wanted.
    bool lazy = false;
    // The keys alone, in the order the query gives its rows ("" when that
    // order can't be shown to be the same).
    QString keysSql;
    std::shared_ptr<const TableInfo> tinfo;

    // Column of a name, as the caller spells it or without regard to case
    // (the first column of that name); -1 when there is none.
    int column(const QString& name) const;
    // Fills the look-ups below from cols.
    void index();
    QHash<QString, int> byName;   // as spelled
    QHash<QString, int> byLower;  // lower case
    std::vector<int> field;       // the table's field each column writes, -1 for none
    // What AddNew starts a row with: each writable column's default.
    std::vector<Variant> blank;
    // A table's shape: "SELECT rowid, <every column> FROM <table>".
    QString selectRows;

    // The INSERT and UPDATE statements of the column sets written lately
    // through recordsets of this shape, most recent first: the rows of a
    // loop write one or a few sets. Filled as recordsets write.
    struct Written {
        std::vector<int> cols;
        std::shared_ptr<KeptStatement> st;
    };
    mutable std::vector<Written> inserts, updates;
};

class Conn;

// A text as the key of the connection's caches (statements, translations,
// shapes, kept look-ups), which are consulted a dozen times for every dive
// shown. Qt's hash of a text costs more than the rest of such a look-up on
// processors where its AES code follows wider vector code; short keys get a
// plain multiply-and-shift hash instead, long ones keep Qt's.
struct TextKey {
    QString text;
    TextKey(const QString& t) : text(t) {}  // implicit: a text is looked up as it is
    bool operator==(const TextKey& other) const { return text == other.text; }
};
size_t qHash(const TextKey& key, size_t seed = 0) noexcept;

// A statement prepared once per connection and lent out: the loan ends with
// a reset and cleared parameters, so the next user starts clean. A text
// already on loan (a statement run inside another's loop) is prepared
// afresh for the second user.
class Stmt {
public:
    Stmt(Conn& c, const QString& sql);
    // Lends a kept statement, or prepares its text afresh for this loan
    // when it is on loan already.
    Stmt(Conn& c, KeptStatement& kept);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    void bind(const std::vector<Variant>& params);
    void bind(int index, const Variant& v);  // 1-based
    // True for a row, false when done.
    bool step();
    void reset();
    sqlite3_stmt* get() const { return st_; }
    int columns() const;
    Variant value(int i) const;

private:
    struct Entry;
    void prepareForLoan(Conn& c, const QString& sql);
    Conn& conn_;
    Prepared* entry_ = nullptr; // null when prepared for this loan alone
    sqlite3_stmt* st_ = nullptr;
    const QString* sql_ = nullptr;
    QString ownSql_;
    int kind_ = 0;
    friend class Conn;
};

class Conn {
public:
    Conn();
    ~Conn();
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    sqlite3* db = nullptr;
    QString path;
    std::function<void(const QString&)> hook;
    int depth = 0;
    long long affected = 0;
    bool typedStorage = true;
    // Whether a -wal or -shm file stood beside the file when it was opened.
    bool walFilesFound = true;

    sqlite3* h() const;
    long long changes() const;
    void runHook(const QString& sql) const { if (hook) hook(sql); }
    // The engine ends a transaction by itself on some errors (a full disk,
    // a trigger's RAISE(ROLLBACK)); writes the caller means to be part of it
    // must not go on in autocommit, one committed statement at a time.
    bool transactionLost() const;
    void requireTransactionIntact() const;

    void attach(sqlite3* handle);
    void close();

    // A statement prepared for a KeptStatement; errors as Stmt's.
    std::shared_ptr<KeptStatement> keep(const QString& sql);

    // ---- catalogue
    // The stored name of a table or view ("" when there is none).
    QString storedName(const QString& table);
    bool isTable(const QString& storedName);
    std::shared_ptr<const TableInfo> table(const QString& name);  // 3078 when missing
    std::shared_ptr<const QueryShape> shape(const QString& sql, bool snapshot);
    // The columns of a table as a recordset over it sees them.
    std::shared_ptr<const QueryShape> tableShape(const QString& name);
    // The statement with its values stored by their columns' types (see
    // withStoredTypes), worked out once per text and schema.
    QString withStoredTypes(const QString& sql);
    // Forgets what was read from the catalogue when the schema changed.
    void checkSchema();

    // translateJetSql of a statement, kept by its text (the translation
    // reads no catalogue); a refusal is not kept and comes again each time.
    QString translated(const QString& sql);
    // The same for a statement whose closing ";" are dropped first.
    QString translatedStatement(const QString& sql);

    // ---- change tracking
    // Every change the connection sees advances the clock. A row read at
    // time t is current while its table has not changed after t.
    long long now() const { return clock_; }
    long long changedAt(const std::string& tableKey) const;
    // Rows of every table may have changed (a rollback, a statement whose
    // changes the engine does not report row by row, another connection).
    void changedAll() { allChangedAt_ = ++clock_; }
    // Sees writes of other connections (they do not call our hook).
    void syncExternal();
    // Counts the row changes the hook reported: a write that changed exactly
    // one row of its table leaves the other rows read before it current.
    long long hookCalls() const { return hookCalls_; }
    const std::string& lastHookTable() const { return lastHookTable_; }
    long long lastHookRowid() const { return lastHookRowid_; }
    static std::string tableKey(const QString& storedName);

private:
    friend class Stmt;
    struct Cache;
    std::unique_ptr<Cache> cache_;
    Cache& cache();

    static void updateHook(void* self, int op, const char* dbName, const char* table, long long rowid);
    void loadNames();

    long long clock_ = 1;
    long long allChangedAt_ = 1;
    long long hookCalls_ = 0;
    long long lastHookRowid_ = 0;
    std::string lastHookTable_;
    long long* lastHookSlot_ = nullptr;
    std::unordered_map<std::string, long long> tableChangedAt_;
    long long dataVersion_ = -1;
    // Counts the statements that begin or end a transaction; the external
    // check is good for the transaction it was made in.
    long long txnSerial_ = 0;
    long long syncedSerial_ = -1;
    // An own statement that may have changed the schema (or taken such a
    // change back) since the schema was last checked.
    bool schemaDirty_ = true;
    long long schemaSerial_ = -1;

public:
    bool insideCheckedTransaction() const;
    // A look-up's value kept while nothing can have changed it: inside a
    // transaction checked for other connections' writes, with no change seen
    // since it was read. Empty when there is none.
    std::optional<Variant> keptLookup(const QString& key) const;
    void keepLookup(const QString& key, const Variant& value);

private:
    struct Lookup { Variant value; long long at; };
    QHash<TextKey, Lookup> lookups_;

public:
    // Whether a statement is a look-up whose value may be kept, worked out
    // once per text.
    QHash<TextKey, bool> plainLookups;

private:
};

Variant columnValue(sqlite3_stmt* st, int i);
void bindValue(sqlite3_stmt* st, int idx, const Variant& v);

} // namespace dao::detail
