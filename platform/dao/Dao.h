#pragma once
// Databases, recordsets and fields over SQLite, in the shape the program's
// database code was written for: Null kept apart from 0 and "", table-type
// recordsets searched with Seek on a named index, editable dynasets,
// AddNew/Edit/Update, Execute with fail-on-error, transactions and
// questions about the catalogue. Errors carry stable numbers (see DaoError).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace dao {

// A value that may be Null. Null, 0 and "" are three different values.
class Variant {
public:
    enum class Type { Null, Integer, Double, Text, Blob };

    Variant() = default;                 // Null
    Variant(std::nullptr_t) {}
    Variant(int v) : type_(Type::Integer), i_(v) {}
    Variant(unsigned v) : type_(Type::Integer), i_(v) {}
    Variant(long v) : type_(Type::Integer), i_(v) {}
    Variant(long long v) : type_(Type::Integer), i_(v) {}
    Variant(bool v) : type_(Type::Integer), i_(v ? -1 : 0) {}  // Yes/No: -1 and 0
    Variant(float v) : type_(Type::Double), d_(v) {}
    Variant(double v) : type_(Type::Double), d_(v) {}
    Variant(const QString& v) : type_(Type::Text), s_(v) {}
    Variant(const char* v) : type_(Type::Text), s_(QString::fromUtf8(v)) {}
    Variant(const QByteArray& v) : type_(Type::Blob), b_(v) {}

    static Variant null() { return {}; }

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Double; }

    // Conversions as the run time makes them; converting Null throws
    // DaoError 94 ("Invalid use of Null"), a text that is not a number 13.
    long long toLongLong() const;
    int toInt() const;            // rounds half to even, like CLng
    double toDouble() const;
    float toFloat() const;
    bool toBool() const;          // any non-zero number is true
    QString toString() const;     // numbers in their shortest form with "."
    QByteArray toBytes() const;

    // Null stays Null; otherwise the value, else the fallback.
    QString toStringOr(const QString& fallback) const { return isNull() ? fallback : toString(); }
    double toDoubleOr(double fallback) const { return isNull() ? fallback : toDouble(); }
    long long toLongLongOr(long long fallback) const { return isNull() ? fallback : toLongLong(); }

    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant& v);

    // Same type class and value; numbers compare by value across Integer/Double.
    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

private:
    Type type_ = Type::Null;
    long long i_ = 0;
    double d_ = 0;
    QString s_;
    QByteArray b_;
};

// A database engine error. Numbers follow the engine the program was written
// for, so messages that show them stay meaningful:
//   3010 table already exists      3011 object not found
//   3021 no current record         3022 duplicate key / constraint failed
//   3024 file not found            3027 database or object is read-only
//   3043 disk or I/O error         3078 table or query not found
//   3191 field defined twice        3265 item (field) not found in collection
//   3343 not a database            3420 object invalid or closed
//   3001 invalid argument          3075 SQL syntax or other statement error
//   3020 Update/Cancel without AddNew or Edit
//   94   invalid use of Null       13  type mismatch
// and also:
//   6    overflow (Variant::toInt)  3015 no index of that name
//   3019 Seek without a current index
//   3034 commit/rollback without BeginTrans
//   3163 text too long for its TEXT(n) field
//   3164 field can't be updated (a computed column of a query)
//   3167 record is deleted          3204 database already exists
//   3251 operation not supported for this kind of recordset (Seek on a query)
//   3260 locked by another user     3349 numeric field overflow
//   3375 index already exists       3421 data type conversion error
// An error of the engine also keeps the engine's own result code, so that a
// caller can tell the diver what is wrong with the file: numbers such as
// 3043 stand for more than one cause.
class DaoError : public std::runtime_error {
public:
    enum class Cause {
        None,          // the layer's own error, or one of a statement
        Damaged,       // the file's pages do not hold what they should
        NotADatabase,  // the file is no database at all
        ReadOnly,      // the file, or the folder its journal goes in, can't be written
        InUse,         // another connection holds a lock that this one needs
        CantOpen,      // the file, or its journal, can't be opened
        IoError,       // the system failed a read or a write, or the disk is full
    };
    DaoError(int number, const QString& description, int engineCode = 0);
    int number() const { return number_; }
    QString description() const { return QString::fromUtf8(what()); }
    // The engine's extended result code; 0 for the layer's own errors.
    int engineCode() const { return engineCode_; }
    Cause cause() const;
private:
    int number_;
    int engineCode_ = 0;
};

enum class RecordsetType { Table, Dynaset, Snapshot };

// A distinct type, so that execute(sql, {value}) binds the value rather than
// reading it as options.
enum ExecuteOption { NoFailOnError = 0, FailOnError = 128 };

enum class FieldType { Byte, Integer /*16*/, Long /*32*/, Single, Double, Text, Memo, Boolean, DateTime, Binary, Counter, Unknown };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    QString declaredType;  // as written in the schema
    int size = 0;          // TEXT(n): n
    bool notNull = false;
    Variant defaultValue;
};

struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
    bool primary = false;
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
};

class Database;

// A recordset. Dynasets and snapshots hold the rows of their query, in order;
// a table-type recordset walks a table in the order of its current index
// (rowid order until setIndex), reading rows as it goes. After an open or
// setIndex it stands on the first row as the table has it when the
// position is first wanted (EOF/BOF, a move, a read, Edit, AddNew).
// A dynaset of a query is editable when its columns come from one table (a
// join, GROUP BY, DISTINCT or UNION makes it read-only: 3027 on Edit/AddNew);
// it re-reads a row from that table when the database changed since the row
// was read, so rows changed by execute() show their new values.
// Edits go straight to the database on Update. Moving past the ends sets
// EOF/BOF as the engine does; reading a field there throws 3021.
class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    RecordsetType type() const;

    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void move(int rows);
    // Number of rows (the whole result; for a table the table's row count).
    long recordCount() const;
    // 0-based position of the current row, -1 when there is none.
    long absolutePosition() const;
    void setAbsolutePosition(long pos);

    int fieldCount() const;
    QString fieldName(int i) const;
    bool hasField(const QString& name) const;
    // The column's position, for writers and readers that look it up once;
    // raises 3265 when there is no such column.
    int fieldIndex(const QString& name) const;
    FieldType fieldType(const QString& name) const;
    // By position, for readers that look a column up once and read it on
    // every row; raises as fieldName() does for a position out of range.
    FieldType fieldType(int index) const;
    // Value of the current row (or of the pending AddNew/Edit buffer).
    Variant value(const QString& field) const;
    Variant value(int index) const;
    Variant operator[](const QString& field) const { return value(field); }
    // Only between AddNew/Edit and Update. Values are stored by the column's
    // type, as execute() stores them: SINGLE rounds to single precision,
    // YESNO stores -1/0, integer types round half to even; a number out of
    // the column's range gives 3349 (BYTE 0..255, INTEGER 16-bit, LONG
    // 32-bit, SINGLE's range), a text longer than TEXT(n) 3163, a text that
    // is no number for a number column 3421.
    void setValue(const QString& field, const Variant& v);
    // The same by position (fieldIndex); raises as fieldName() does for a
    // position out of range.
    void setValue(int index, const Variant& v);

    void addNew();
    void edit();
    // Writes the pending row. After AddNew returns the new row's key (the
    // table's INTEGER PRIMARY KEY, else its rowid) and stays on the row it was
    // on before AddNew, as the engine does; after Edit returns that row's key.
    long long update();
    void cancelUpdate();
    bool editing() const;      // AddNew or Edit pending
    // Deletes the current row; the position then has no current row until a move.
    void remove();

    // Table-type only: choose the index by name ("PrimaryKey" is the primary
    // key), then Seek with "=", ">=", ">", "<=", "<" on its leading fields.
    // SQLite keeps one name space for all indexes and tables, so an index N of
    // table T may be stored as "T_N" and is still found as N. Text compares by
    // the index's collation (NOCASE for text columns). A failed Seek leaves no
    // current record (EOF and BOF). Choosing another index moves to its first
    // row; choosing the index in use again keeps the position.
    void setIndex(const QString& indexName);
    QString index() const;
    void seek(const QString& op, std::initializer_list<Variant> keys);
    void seek(const QString& op, const std::vector<Variant>& keys);

    // Criteria is an SQL expression over the row's fields (any recordset type).
    void findFirst(const QString& criteria);
    void findNext(const QString& criteria);
    void findLast(const QString& criteria);
    void findPrevious(const QString& criteria);

    // True when the last Seek or Find found nothing (the position is then
    // undefined for Seek, unchanged for Find, as in the engine).
    bool noMatch() const;

    // Runs the query again; goes to the first row.
    void requery();
    void close();

    // Key of the current row (see update()).
    long long currentKey() const;

private:
    friend class Database;
    struct Impl;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

using RecordsetPtr = std::unique_ptr<Recordset>;

class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file. "connect" may hold ";PWD=..." (accepted, not
    // enforced). Missing file: 3024; not a database: 3343.
    static std::unique_ptr<Database> open(const QString& path, bool exclusive = false,
                                          bool readOnly = false, const QString& connect = QString());
    // Creates a new, empty file (owner-only permissions); 3010-like error 3204
    // when the file already exists.
    static std::unique_ptr<Database> create(const QString& path);
    // Copies the database at "from" to a new file "to" (owner-only) as the
    // engine reads it, without writing to "from": the rows another tool
    // left in its -wal file come along, and a write another tool never
    // finished (a hot journal beside it) is rolled back in the copy. The
    // copy keeps the rollback journal. Missing file: 3024; not a database:
    // 3343; held by another connection past the wait: 3260. On failure no
    // file "to" is left.
    static void copyWhole(const QString& from, const QString& to);
    // Removes the rollback journal, WAL and WAL-index files named after
    // `path`, before another file takes that name: what they hold belongs to
    // the file replaced (or deleted without them), and the engine would play
    // it back onto the new one. False when one of them stays; the folder is
    // synced when any went.
    static bool removeJournalsOf(const QString& path);

    QString name() const;  // the file's path
    bool isOpen() const;
    void close();

    // Runs one or more statements separated by ";". With FailOnError a
    // failing statement throws (work of the statements before it stays);
    // without it errors are swallowed, the next statements still run, and an
    // INSERT or UPDATE skips the rows that break a constraint, as Jet does.
    // Each statement goes through translateJetSql() first; Jet's
    // "DROP INDEX n ON t" is understood too.
    // The values an INSERT ... VALUES or an UPDATE ... SET writes into a
    // BYTE, INTEGER, LONG, SINGLE, Yes/No or TEXT(n) column, whether
    // parameters, literals or expressions, are stored by the column's type
    // as Recordset::setValue stores them, with the same errors (the
    // statement then changes nothing). Rows an INSERT ... SELECT copies are
    // stored as the engine computes them.
    void execute(const QString& sql, ExecuteOption options = FailOnError);
    // One statement with "?" parameters bound in order.
    void execute(const QString& sql, const std::vector<Variant>& params, ExecuteOption options = FailOnError);
    // Rows changed by the last execute.
    long long recordsAffected() const;
    long long lastInsertRowId() const;

    // A table name (optionally in brackets) opens the table itself, walked
    // lazily with Seek available, unless Snapshot is asked for (then its rows
    // are read once); type() reports the type asked for. Any other text is a
    // query: a dynaset, or a read-only snapshot. A missing table gives 3078.
    RecordsetPtr openRecordset(const QString& nameOrSql, RecordsetType type = RecordsetType::Dynaset);
    RecordsetPtr openRecordset(const QString& sql, const std::vector<Variant>& params,
                               RecordsetType type = RecordsetType::Dynaset);
    RecordsetPtr openTable(const QString& table) { return openRecordset(table, RecordsetType::Table); }
    // First column of the first row of a query, Null when there is no row.
    Variant scalar(const QString& sql, const std::vector<Variant>& params = {});

    // Transactions nest (inner levels are savepoints); commit or rollback
    // without one gives 3034. When the engine itself has rolled back (a full
    // disk, a trigger's RAISE(ROLLBACK)), writes and BeginTrans give 3034
    // until every open level has ended: Rollback ends a level quietly,
    // CommitTrans ends it with 3034.
    void beginTrans();
    void commitTrans();
    void rollback();
    bool inTransaction() const;
    // Open levels (0 outside any transaction).
    int transactionDepth() const;

    bool tableExists(const QString& table) const;
    bool fieldExists(const QString& table, const QString& field) const;
    bool indexExists(const QString& table, const QString& index) const;
    QStringList tableNames() const;
    TableDef tableDef(const QString& table) const;  // 3078 when missing

    // Tests: called with each statement's text before it runs (the text given
    // to execute/openRecordset/scalar, each statement of a multi-statement
    // execute, the INSERT/UPDATE/DELETE written by Update and Delete); may
    // throw DaoError to make that statement fail.
    void setStatementHook(std::function<void(const QString&)> hook);
    // Tests: with false, execute() writes values as given, without the
    // checks and rounding of their columns' types (see execute()), to build
    // logs holding what older releases or other programs may have left.
    void setTypedStorage(bool on);

    // Takes the file's write lock and gives it back at once, changing
    // nothing, waiting for another connection's lock at most waitMs. Throws
    // what a write would meet now: a read-only file or folder (3027), a lock
    // held elsewhere (3260), a damaged file (3043, Cause::Damaged).
    void probeWrite(int waitMs);
    // Puts a file another SQLite tool left in WAL mode back on the rollback
    // journal, with the rows still in its -wal file moved into the file
    // first: nothing is lost, and a copy of the file alone is whole. Needs
    // the file to itself, waiting for other connections at most waitMs;
    // throws as probeWrite does (3260 while another connection holds it),
    // leaving the file and its -wal file as they were. A file already on the
    // rollback journal is left alone.
    void useRollbackJournal(int waitMs);
    // The engine's quick check of one table and its indexes (not of the
    // rest of the file): the problems found, none for a sound table.
    QStringList quickCheck(const QString& table);

    sqlite3* handle() const;

private:
    struct Impl;
    explicit Database(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
    friend class Recordset;
};

using DatabasePtr = std::unique_ptr<Database>;

// Rolls back its own level unless committed, with any level left open
// inside it, and never a level of the caller's: code inside that ended the
// level itself leaves nothing for the guard to do.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.beginTrans(); level_ = db_.transactionDepth(); }
    ~Transaction()
    {
        try {
            while (level_ > 0 && db_.transactionDepth() >= level_) db_.rollback();
        } catch (...) {
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Commits this level; a level opened inside and left open is an error
    // (3034), and everything from this level in is then rolled back.
    void commit()
    {
        if (level_ <= 0 || db_.transactionDepth() != level_)
            throw DaoError(3034, QStringLiteral("The transaction to commit is not the innermost one."));
        db_.commitTrans();
        level_ = 0;
    }
private:
    Database& db_;
    int level_ = 0;
};

// A text value as an SQL literal: 'O''Brien'. For statements that must stay
// text; values from the diver otherwise go in as bound parameters.
QString quote(const QString& text);

// One Jet statement rewritten for SQLite (execute(), queries, scalar() and
// Find criteria go through it): "Delete * from" becomes "Delete from";
// True and False outside quoted text and names become -1 and 0; the
// functions Left( and Right( become JetLeft( and JetRight( (LEFT and
// RIGHT are join words to SQLite); in CREATE TABLE and
// ALTER TABLE ... ADD [COLUMN], text columns without a COLLATE get
// COLLATE NOCASE, MEMO/NOTE become LONGTEXT and STRING/ALPHANUMERIC VARCHAR
// (text affinity), and a COUNTER/AUTOINCREMENT column that is the primary
// key (or of a table that declares no other primary key) becomes
// INTEGER PRIMARY KEY AUTOINCREMENT. "&" and "|" are SQLite's bitwise
// operators and "||" joins text; none of them is rewritten.
// Jet forms that SQLite would run with another meaning throw DaoError 3075
// naming the statement: And/Or with a number literal as an operand
// ("(FLAGS And 1)": write "(FLAGS & 1)") and "+" with a quoted text as an
// operand (write "||"). Anything else is returned unchanged.
// Every database the layer opens reads "x Like p" as Jet does: "*" any run
// of characters, "?" one character, "#" one digit, "[a-z]" and "[!a-z]"
// one character in or not in a list, letters without regard to case;
// "%" and "_" are plain characters there. "LIKE p ESCAPE e" stays SQLite's.
QString translateJetSql(const QString& statement);

// The field type of a declared column type (Jet and SQLite words):
// "TEXT(50)" -> Text with size 50, "INT" -> Long, "SINGLE" -> Single, ...
FieldType fieldTypeOf(const QString& declaredType, int* size = nullptr);

} // namespace dao
