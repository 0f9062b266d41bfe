/*
 * Puts a recordset-and-database interface over SQLite. Values cross between Variant and SQLite,
 * and statements are rewritten into SQLite syntax by translateJetSql. Each table's columns,
 * collations and indexes are read from the catalogue, and run-time functions are registered for
 * use inside SQL. A Recordset works in one of two ways: a query whose rows are all read into
 * memory, or a walk over a table in index order that fetches up to kChunk rows per window through
 * keyset conditions built by spans(). Database and its recordsets share one Conn, whose change
 * stamp (total changes plus epoch) is stored on every row read, so a row read at an older stamp is
 * read again before it is shown or written back. Closing the database makes every later call on a
 * recordset throw 3420.
 */
#include "platform/dao/Dao.h"

#include "platform/basic/Basic.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace dao {

// ===========================================================================
// Errors and values

DaoError::DaoError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number)
{
}

namespace {

// Each factory builds the DaoError, with its number and text, that callers throw with "throw
// nullUse()" and so on; none of them throws by itself.
DaoError nullUse() { return DaoError(94, QStringLiteral("Invalid use of Null")); }
DaoError typeMismatch() { return DaoError(13, QStringLiteral("Type mismatch")); }
DaoError noCurrent() { return DaoError(3021, QStringLiteral("No current record.")); }
DaoError closedObject() { return DaoError(3420, QStringLiteral("Object invalid or no longer set.")); }
DaoError readOnly() { return DaoError(3027, QStringLiteral("Cannot update. Database or object is read-only.")); }
DaoError notFound(const QString& field) { return DaoError(3265, QStringLiteral("Item not found in this collection: %1").arg(field)); }
DaoError notEditing() { return DaoError(3020, QStringLiteral("Update or CancelUpdate without AddNew or Edit.")); }

// A text as a number, the way the run time converts: blanks around it are
// allowed, "True"/"False" are -1/0; anything else is a type mismatch.
double textToNumber(const QString& s)
{
    // Trimming first lets " 12 " parse. True and False are matched without case, so "TRUE" gives
    // -1, the run time's value for true.
    const QString t = s.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0) return -1;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0) return 0;
    // Text with an &H or &O prefix goes to basic::Val, because the C-locale parser below would
    // reject the prefix.
    if (t.startsWith(u"&H", Qt::CaseInsensitive) || t.startsWith(u"&O", Qt::CaseInsensitive))
        return basic::Val(t);
    bool ok = false;
    // The C locale always takes "." as the decimal separator whatever the user's locale, so "1,5"
    // fails here and throws 13.
    double d = QLocale::c().toDouble(t, &ok);
    if (!ok) throw typeMismatch();
    return d;
}

// std::to_chars without a format gives the shortest text that reads back to the same double, so
// 0.1 prints as "0.1" rather than with seventeen digits. NaN and infinities get fixed words first,
// and 64 bytes is more than any shortest form needs.
QString shortestNumber(double d)
{
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

} // namespace

long long Variant::toLongLong() const
{
    switch (type_) {
    case Type::Null: throw nullUse();
    case Type::Integer: return i_;
    case Type::Double: {
        double r = basic::RoundHalfEven(d_);
        // The bounds are -2^63 and 2^63 as doubles, and the upper one is excluded because 2^63
        // itself does not fit. The test is written negated so that a NaN fails it too and reports
        // Overflow instead of reaching an undefined cast.
        if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
            throw DaoError(6, QStringLiteral("Overflow"));
        return (long long)r;
    }
    case Type::Text: {
        double r = basic::RoundHalfEven(textToNumber(s_));
        if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
            throw DaoError(6, QStringLiteral("Overflow"));
        return (long long)r;
    }
    case Type::Blob: throw typeMismatch();
    }
    // Not reached after the exhaustive switch; it only keeps the function from ending without a
    // return.
    return 0;
}

// Goes through toLongLong so that Null, blob and rounding rules are shared, then checks the int
// range: 3e9 passes the first check and throws Overflow here.
int Variant::toInt() const
{
    long long v = toLongLong();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw DaoError(6, QStringLiteral("Overflow"));
    return int(v);
}

// No rounding here; text converts through textToNumber, so "True" reads as -1.0.
double Variant::toDouble() const
{
    switch (type_) {
    case Type::Null: throw nullUse();
    case Type::Integer: return double(i_);
    case Type::Double: return d_;
    case Type::Text: return textToNumber(s_);
    case Type::Blob: throw typeMismatch();
    }
    return 0;
}

float Variant::toFloat() const { return float(toDouble()); }

// Text becomes a number first: "0" is false, "True" is true because -1 is not 0, and "abc" throws
// 13 rather than counting as false.
bool Variant::toBool() const
{
    switch (type_) {
    case Type::Null: throw nullUse();
    case Type::Integer: return i_ != 0;
    case Type::Double: return d_ != 0;
    case Type::Text: return textToNumber(s_) != 0;
    case Type::Blob: throw typeMismatch();
    }
    return false;
}

// Doubles use the shortest round-trip text and blobs are decoded as UTF-8; Null throws 94 instead
// of giving an empty text.
QString Variant::toString() const
{
    switch (type_) {
    case Type::Null: throw nullUse();
    case Type::Integer: return QString::number(i_);
    case Type::Double: return shortestNumber(d_);
    case Type::Text: return s_;
    case Type::Blob: return QString::fromUtf8(b_);
    }
    return {};
}

// Values that are not blobs pass through toString, so Integer 42 becomes the two UTF-8 bytes of
// "42"; Null still throws through the first case.
QByteArray Variant::toBytes() const
{
    switch (type_) {
    case Type::Null: throw nullUse();
    case Type::Blob: return b_;
    default: return toString().toUtf8();
    }
}

// Unlike the to* conversions, Null does not throw here: it becomes an invalid QVariant.
QVariant Variant::toQVariant() const
{
    switch (type_) {
    case Type::Null: return {};
    case Type::Integer: return QVariant(qlonglong(i_));
    case Type::Double: return QVariant(d_);
    case Type::Text: return QVariant(s_);
    case Type::Blob: return QVariant(b_);
    }
    return {};
}

// Invalid and null QVariants both become Null. Every integral kind widens to long long, and any
// kind not listed, dates included, goes through QVariant::toString.
Variant Variant::fromQVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return Variant((long long)v.toLongLong());
    case QMetaType::Double: return Variant(v.toDouble());
    case QMetaType::Float: return Variant(v.toFloat());
    case QMetaType::QByteArray: return Variant(v.toByteArray());
    default: return Variant(v.toString());
    }
}

// Numbers compare by value across types, so Integer 2 equals Double 2.0. Two Integers compare
// exactly without a detour through double, which keeps values beyond 2^53 apart. Text "2" never
// equals the number 2, because the types differ, and Null equals Null.
bool Variant::operator==(const Variant& o) const
{
    if (isNumber() && o.isNumber()) {
        if (type_ == Type::Integer && o.type_ == Type::Integer) return i_ == o.i_;
        return toDouble() == o.toDouble();
    }
    if (type_ != o.type_) return false;
    switch (type_) {
    case Type::Null: return true;
    case Type::Text: return s_ == o.s_;
    case Type::Blob: return b_ == o.b_;
    default: return false;
    }
}

// Each single quote is doubled inside the literal: it's becomes 'it''s'.
QString quote(const QString& text)
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

// ===========================================================================
// SQLite plumbing

namespace {

// The identifier goes inside double quotes with each double quote doubled: a"b becomes "a""b".
QString qi(const QString& ident)
{
    QString s = ident;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

// The value's storage class in this row decides the Variant type, not the declared column type, so
// an integer stored in a TEXT column comes back as Integer. Text length comes from column_bytes,
// which keeps embedded NULs; SQLITE_NULL falls to the default and gives Null.
Variant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return Variant((long long)sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                         sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, i);
        return Variant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, i)));
    }
    default: return {};
    }
}

// The same mapping as columnValue, for the arguments of registered functions.
Variant sqlValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Variant((long long)sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Variant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return Variant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default: return {};
    }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes; that copy is needed because the local QByteArray
// is gone when the case block ends, before the statement runs.
void bindValue(sqlite3_stmt* st, int idx, const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Null: sqlite3_bind_null(st, idx); break;
    case Variant::Type::Integer: sqlite3_bind_int64(st, idx, v.toLongLong()); break;
    case Variant::Type::Double: sqlite3_bind_double(st, idx, v.toDouble()); break;
    case Variant::Type::Text: {
        QByteArray u = v.toString().toUtf8();
        sqlite3_bind_text(st, idx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    case Variant::Type::Blob: {
        QByteArray b = v.toBytes();
        sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// The primary result code is the low byte of an extended code, so a unique-constraint failure
// (SQLITE_CONSTRAINT_UNIQUE) still maps to 3022. Codes not listed default to 3075, and the failing
// SQL, with its whitespace collapsed, is appended in brackets.
DaoError sqlError(int rc, const QString& msg, const QString& sql)
{
    int num = 3075;
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT: num = 3022; break;
    case SQLITE_NOTADB: num = 3343; break;
    case SQLITE_READONLY: num = 3027; break;
    case SQLITE_IOERR: case SQLITE_FULL: case SQLITE_CORRUPT: num = 3043; break;
    case SQLITE_CANTOPEN: num = 3024; break;
    case SQLITE_BUSY: case SQLITE_LOCKED: num = 3260; break;
    default:
        // A generic SQLITE_ERROR names its cause only in the message text, so the prefix of the
        // message picks the catalogue error number.
        if (msg.startsWith(u"no such table")) num = 3078;
        else if (msg.startsWith(u"duplicate column name")) num = 3191;
        else if (msg.startsWith(u"table") && msg.contains(u"already exists")) num = 3010;
        else if (msg.startsWith(u"index") && msg.contains(u"already exists")) num = 3375;
        else if (msg.startsWith(u"no such index")) num = 3011;
        break;
    }
    QString text = msg;
    if (!sql.isEmpty()) text += QStringLiteral(" [") + sql.simplified() + u']';
    return DaoError(num, text);
}

DaoError sqlError(sqlite3* db, int rc, const QString& sql)
{
    return sqlError(rc, QString::fromUtf8(sqlite3_errmsg(db)), sql);
}

} // namespace

// The connection shared by a database and its recordsets: closing the
// database leaves recordsets that still exist with 3420.
struct Conn {
    // Null once the database is closed; every use goes through h(), which then throws 3420.
    sqlite3* db = nullptr;
    QString path;
    // When set, it receives the text of each statement before that statement is prepared.
    std::function<void(const QString&)> hook;
    // Nesting level of beginTrans: 0 means none, 1 is the BEGIN, and each deeper level is a
    // savepoint named after the level beneath it.
    int depth = 0;
    // Rows changed by the last execute call, also when that call threw part way through.
    long long affected = 0;

    // Raised whenever rows may have changed without the change count
    // growing: a rollback undoes changes the count already holds.
    mutable long long epoch = 0;

    // Every access to the handle comes through here, so a closed connection reports 3420 instead
    // of handing SQLite a null pointer.
    sqlite3* h() const { if (!db) throw closedObject(); return db; }
    // sqlite3_total_changes64 counts every row inserted, updated or deleted on this connection
    // since it opened, so it only grows while the connection is open.
    long long changes() const { return db ? sqlite3_total_changes64(db) : 0; }
    // Rows read at one stamp are still what the file holds while it stays.
    long long stamp() const { return changes() + epoch; }
    void runHook(const QString& sql) const { if (hook) hook(sql); }
    // The engine ends a transaction by itself on some errors (a full disk,
    // a trigger's RAISE(ROLLBACK)); writes the caller means to be part of it
    // must not go on in autocommit, one committed statement at a time.
    bool transactionLost() const { return db && depth > 0 && sqlite3_get_autocommit(db); }
    // Called before writes and before beginTrans, so nothing runs in autocommit that the caller
    // meant to be inside a transaction.
    void requireTransactionIntact() const
    {
        if (transactionLost())
            throw DaoError(3034, QStringLiteral("The transaction was rolled back by the engine."));
    }
};

namespace {

// A prepared statement that finalises itself.
class Stmt {
public:
    // The whole text is prepared and tail points just past the first statement. On failure the
    // error is built before finalising, so sqlite3_errmsg still describes this prepare. conn_ is
    // kept so that step() can raise the epoch.
    Stmt(const Conn& c, const QString& sql) : conn_(c), db_(c.h()), sql_(sql)
    {
        QByteArray u = sql.toUtf8();
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_, u.constData(), int(u.size()), &st_, &tail);
        if (rc != SQLITE_OK) {
            DaoError e = sqlError(db_, rc, sql);
            sqlite3_finalize(st_);
            throw e;
        }
        // Text holding only blanks or comments prepares with SQLITE_OK and a null statement,
        // reported here as an empty statement.
        if (!st_) throw DaoError(3075, QStringLiteral("Empty statement"));
        // Only one statement runs: anything after it other than blanks,
        // comments and ";" would be dropped without a word.
        const char* end = u.constData() + u.size();
        // Each remaining piece is prepared and thrown away: a null statement that makes progress
        // is only blanks, comments or ";". A real statement, an error, or a prepare that makes no
        // progress ends with 3075.
        while (tail && tail < end) {
            sqlite3_stmt* more = nullptr;
            const char* next = nullptr;
            rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &more, &next);
            sqlite3_finalize(more);
            // next == tail means the prepare consumed nothing; without this test the loop would
            // never end.
            if (rc != SQLITE_OK || more || next == tail) {
                sqlite3_finalize(st_);
                st_ = nullptr;
                throw DaoError(3075, QStringLiteral("Characters found after end of SQL statement. [%1]").arg(sql.simplified()));
            }
            tail = next;
        }
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Parameter i+1 takes params[i], so ?1 reads params[0]. Extra params are ignored, and
    // parameters with no value stay unbound, which SQLite reads as Null.
    void bind(const std::vector<Variant>& params)
    {
        int n = sqlite3_bind_parameter_count(st_);
        for (int i = 0; i < n && i < int(params.size()); ++i)
            bindValue(st_, i + 1, params[i]);
    }
    // True for a row, false when done.
    bool step()
    {
        // Anything other than a row or the end throws. The epoch is raised first, because a
        // failure such as a trigger's RAISE(ROLLBACK) can undo earlier changes without the change
        // count growing, and rows read before must then count as out of date.
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // A failed statement may have taken back more than itself.
        ++conn_.epoch;
        // The extended code is passed when there is one; sqlError looks only at its low byte,
        // which is the primary code.
        int ext = sqlite3_extended_errcode(db_);
        throw sqlError(ext ? ext : rc, QString::fromUtf8(sqlite3_errmsg(db_)), sql_);
    }
    // clear_bindings as well as reset, so matchRows can bind every column afresh for the next row.
    void reset() { sqlite3_reset(st_); sqlite3_clear_bindings(st_); }
    sqlite3_stmt* get() const { return st_; }
    int columns() const { return sqlite3_column_count(st_); }
    Variant value(int i) const { return columnValue(st_, i); }

private:
    // A reference: a Stmt must not outlive the Conn it was built on. epoch is mutable, so the
    // const reference can still raise it.
    const Conn& conn_;
    sqlite3* db_;
    QString sql_;
    sqlite3_stmt* st_ = nullptr;
};

// Splits a script on ";" outside quotes, brackets and comments; a
// CREATE TRIGGER keeps its body.
QStringList splitStatements(const QString& sql)
{
    // Quoted text and bracketed names are copied whole, so a ";" inside them never splits;
    // comments are dropped.
    QStringList out;
    QString cur;
    const int n = sql.size();
    static const QRegularExpression trig(QStringLiteral("^\\s*CREATE\\s+(TEMP\\w*\\s+)?TRIGGER\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression endRe(QStringLiteral("\\bEND\\s*$"), QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < n; ++i) {
        QChar c = sql[i];
        // Inside quotes a doubled closing quote ('' or "") stays part of the text; brackets have
        // no escape. A quote left open runs to the end of the script.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            QChar close = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            cur += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i);
            if (j < 0) j = n;
            i = j;
            cur += u'\n';
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 1;
            cur += u' ';
        } else if (c == u';') {
            // Inside CREATE TRIGGER the ";" after each body statement is kept until the text so
            // far ends in END. For "CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE b SET x=1;
            // END;" the first ";" stays and the second splits.
            if (trig.match(cur).hasMatch() && !endRe.match(cur.trimmed()).hasMatch()) {
                cur += c;
                continue;
            }
            // Empty pieces, such as the one between ";;", are dropped.
            if (!cur.trimmed().isEmpty()) out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

// Splits on top-level commas of a parenthesised body.
QStringList splitTopLevel(const QString& body)
{
    // Splits the column list of CREATE TABLE: commas inside parentheses, as in DECIMAL(10,2) or
    // CHECK(a IN (1,2)), do not split. A doubled quote reads as a close followed by an open, which
    // keeps the text whole either way.
    QStringList parts;
    QString cur;
    int depth = 0;
    for (int i = 0; i < body.size(); ++i) {
        QChar c = body[i];
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            QChar close = c == u'[' ? QChar(u']') : c;
            int j = body.indexOf(close, i + 1);
            if (j < 0) j = body.size() - 1;
            cur += body.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        if (c == u',' && depth == 0) { parts << cur; cur.clear(); continue; }
        cur += c;
    }
    // A body of only blanks gives an empty list; "a,b," gives three parts, the last one empty.
    if (!cur.trimmed().isEmpty() || !parts.isEmpty()) parts << cur;
    return parts;
}

// Removes one pair of [], "" or `` around the trimmed name; doubled quotes inside are left as they
// are.
QString unbracket(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && ((name.startsWith(u'[') && name.endsWith(u']')) ||
                             (name.startsWith(u'"') && name.endsWith(u'"')) ||
                             (name.startsWith(u'`') && name.endsWith(u'`'))))
        return name.mid(1, name.size() - 2);
    return name;
}

// Column definition: name (possibly quoted), then the rest.
bool splitColumnDef(const QString& def, QString& name, QString& rest)
{
    // An unquoted name ends at the first blank or "(". The result is false for an empty definition
    // or a quote that is never closed.
    QString d = def.trimmed();
    if (d.isEmpty()) return false;
    int end;
    if (d[0] == u'[' || d[0] == u'"' || d[0] == u'`') {
        QChar close = d[0] == u'[' ? QChar(u']') : d[0];
        end = d.indexOf(close, 1);
        if (end < 0) return false;
        ++end;
    } else {
        end = 0;
        while (end < d.size() && !d[end].isSpace() && d[end] != u'(') ++end;
    }
    name = d.left(end);
    rest = d.mid(end);
    return true;
}

QString firstWord(const QString& s)
{
    // Returns the first identifier in upper case, or empty text when the input starts with
    // anything else.
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)"));
    auto m = re.match(s);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

bool isTextType(const QString& declared)
{
    // CHAR, TEXT or CLOB match anywhere in the type, so VARCHAR, NCHAR and LONGTEXT count; the
    // other words count only as the first word.
    const QString u = declared.toUpper();
    const QString w = firstWord(u);
    return u.contains(u"CHAR") || u.contains(u"TEXT") || u.contains(u"CLOB") || w == u"MEMO" ||
           w == u"NOTE" || w == u"STRING" || w == u"ALPHANUMERIC";
}

// Rewrites the type words of one column definition; sets counter when the
// column's type is Jet's automatic number.
QString translateColumn(const QString& def, bool& counter, bool& inlineKey)
{
    // Only the first word of the type is looked at; sizes and constraints after it are kept as
    // written.
    QString name, rest;
    counter = inlineKey = false;
    if (!splitColumnDef(def, name, rest)) return def;
    static const QRegularExpression typeRe(QStringLiteral("^(\\s*)([A-Za-z_][A-Za-z0-9_]*)"));
    auto m = typeRe.match(rest);
    if (!m.hasMatch()) return def;
    const QString type = m.captured(2).toUpper();
    static const QRegularExpression pkRe(QStringLiteral("\\bPRIMARY\\s+KEY\\b"), QRegularExpression::CaseInsensitiveOption);
    // The key is noted before the counter return, so "ID COUNTER PRIMARY KEY" reports both flags.
    inlineKey = pkRe.match(rest).hasMatch();
    // A counter column comes back unchanged; translateJetSql decides whether it becomes INTEGER
    // PRIMARY KEY AUTOINCREMENT.
    if (type == u"COUNTER" || type == u"AUTOINCREMENT" || type == u"AUTONUMBER") {
        counter = true;
        return def;
    }
    QString out = rest;
    // Only the type word itself is replaced: "Notes MEMO NOT NULL" becomes "Notes LONGTEXT NOT
    // NULL".
    if (type == u"MEMO" || type == u"NOTE")
        out.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("LONGTEXT"));
    else if (type == u"STRING" || type == u"ALPHANUMERIC")
        out.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("VARCHAR"));
    static const QRegularExpression collRe(QStringLiteral("\\bCOLLATE\\b"), QRegularExpression::CaseInsensitiveOption);
    // isTextType gets the original type word, so MEMO and STRING count as text too. Without an
    // explicit COLLATE, NOCASE is appended at the end: "Name TEXT(50) NOT NULL" ends as "... NOT
    // NULL COLLATE NOCASE", making comparisons and ordering ignore case.
    if (isTextType(type) && !collRe.match(out).hasMatch()) {
        while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
        out += QStringLiteral(" COLLATE NOCASE");
    }
    // lead keeps the blanks before the name, so the rebuilt list keeps its layout.
    QString lead = def.left(def.indexOf(name));
    return lead + name + out;
}

// Left( and Right( are join words to SQLite: the functions are called
// JetLeft and JetRight there. Quoted text and names stay as they are.
QString renameJoinWordFunctions(const QString& sql)
{
    // "Left(Name, 3)" becomes "JetLeft(Name, 3)". "LEFT JOIN" is untouched because no "(" follows,
    // "IsLeft(" because the letter before it belongs to the name, and "[Left](" because bracketed
    // text is copied whole.
    QString out;
    const int n = sql.size();
    auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (int i = 0; i < n; ++i) {
        QChar c = sql[i];
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            QChar close = c == u'[' ? QChar(u']') : c;
            int j = sql.indexOf(close, i + 1);
            if (j < 0) j = n - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if ((c == u'L' || c == u'l' || c == u'R' || c == u'r') && (i == 0 || !identChar(sql[i - 1]))) {
            // The length is 4 for LEFT and 5 for RIGHT; the compare below confirms the word before
            // anything changes.
            const int len = (c == u'L' || c == u'l') ? 4 : 5;
            const QString word = sql.mid(i, len);
            if ((word.compare(u"LEFT", Qt::CaseInsensitive) == 0 || word.compare(u"RIGHT", Qt::CaseInsensitive) == 0) &&
                (i + len >= n || !identChar(sql[i + len]))) {
                int j = i + len;
                while (j < n && sql[j].isSpace()) ++j;
                if (j < n && sql[j] == u'(') {
                    // The word keeps its case, so "left(" becomes "Jetleft(", which still reaches
                    // JetLeft because SQLite looks up function names without case.
                    out += QStringLiteral("Jet") + word;
                    i += len - 1;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

} // namespace

QString translateJetSql(const QString& statement_)
{
    // Steps in order: function renames, then a trailing ";" is set aside, then whichever of DELETE
    // *, ALTER ... ADD or CREATE TABLE comes first is rewritten. Any other statement keeps its
    // text apart from the renames.
    const QString statement = renameJoinWordFunctions(statement_);
    static const QRegularExpression delRe(QStringLiteral("^(\\s*DELETE)\\s+(?:[\\[\\]\\w]+\\.)?\\*\\s+(FROM\\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createRe(
        QStringLiteral("^\\s*CREATE\\s+(?:TEMP\\w*\\s+)?TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?"
                       "(?:\\[[^\\]]*\\]|\"[^\"]*\"|`[^`]*`|[^\\s(]+)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alterRe(
        QStringLiteral("^(\\s*ALTER\\s+TABLE\\s+(?:\\[[^\\]]*\\]|\"[^\"]*\"|\\S+)\\s+ADD\\s+(?:COLUMN\\s+)?)(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);

    // A closing ";" stays outside the rewrite.
    static const QRegularExpression tailRe(QStringLiteral("\\s*;[\\s;]*$"));
    // "CREATE TABLE t (a COUNTER);" is translated without its ";", which is then put back.
    // capturedStart > 0 keeps a text of only ";" from recursing forever.
    auto tm = tailRe.match(statement);
    if (tm.hasMatch() && tm.capturedStart(0) > 0)
        return translateJetSql(statement.left(tm.capturedStart(0))) + tm.captured(0);
    QString sql = statement;
    // "DELETE * FROM t" and "DELETE t.* FROM t" both become "DELETE FROM t".
    auto dm = delRe.match(sql);
    if (dm.hasMatch())
        return dm.captured(1) + u' ' + dm.captured(2) + sql.mid(dm.capturedEnd(0));

    auto am = alterRe.match(sql);
    if (am.hasMatch()) {
        static const QRegularExpression constraintRe(QStringLiteral("^\\s*(CONSTRAINT|PRIMARY|UNIQUE|CHECK|FOREIGN)\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
        // ADD CONSTRAINT and the other table constraints pass as written. An added column has its
        // type words translated, but the counter flag is ignored here, so a COUNTER column added
        // this way keeps its type word.
        if (constraintRe.match(am.captured(2)).hasMatch()) return sql;
        bool counter, key;
        return am.captured(1) + translateColumn(am.captured(2), counter, key);
    }

    auto cm = createRe.match(sql);
    if (!cm.hasMatch()) return sql;
    // open is the "(" the pattern ends on and close is the last ")" of the statement; whatever
    // follows close is kept by sql.mid(close).
    const int open = cm.capturedEnd(0) - 1;
    const int close = sql.lastIndexOf(u')');
    if (open < 0 || close < open) return sql;
    QStringList defs = splitTopLevel(sql.mid(open + 1, close - open - 1));

    static const QRegularExpression constraintRe(QStringLiteral("^\\s*(CONSTRAINT|PRIMARY|UNIQUE|CHECK|FOREIGN)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tablePkRe(QStringLiteral("\\bPRIMARY\\s+KEY\\s*\\(([^)]*)\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
    // The table's primary key as a constraint of its own.
    int pkConstraint = -1;
    QStringList pkCols;
    bool anyInlineKey = false;
    // First pass: the table-level PRIMARY KEY(...) and its column names, unbracketed and upper
    // case, so "PRIMARY KEY ([ID] ASC)" gives ID.
    for (int i = 0; i < defs.size(); ++i) {
        if (constraintRe.match(defs[i]).hasMatch()) {
            auto pm = tablePkRe.match(defs[i]);
            if (pm.hasMatch()) {
                pkConstraint = i;
                for (const QString& c : pm.captured(1).split(u','))
                    pkCols << unbracket(c.trimmed().split(QRegularExpression(QStringLiteral("\\s+"))).first()).toUpper();
            }
        }
    }
    struct Col { QString text; bool counter; bool key; QString name; };
    std::vector<Col> cols(defs.size());
    // Second pass: each column definition is translated, and any inline PRIMARY KEY is noted.
    for (int i = 0; i < defs.size(); ++i) {
        if (constraintRe.match(defs[i]).hasMatch()) { cols[i] = {defs[i], false, false, {}}; continue; }
        bool counter = false, key = false;
        QString text = translateColumn(defs[i], counter, key);
        QString name, rest;
        splitColumnDef(defs[i], name, rest);
        cols[i] = {text, counter, key, name};
        anyInlineKey = anyInlineKey || key;
    }
    bool dropPk = false;
    // A counter becomes INTEGER PRIMARY KEY AUTOINCREMENT when it is its own key, the sole column
    // of the table key (that constraint is then dropped), or when the table has no key at all.
    // "CREATE TABLE t (ID COUNTER, Name TEXT)" gives "ID INTEGER PRIMARY KEY AUTOINCREMENT,Name
    // TEXT COLLATE NOCASE". Marking anyInlineKey afterwards keeps a second counter from becoming a
    // second primary key.
    for (int i = 0; i < int(cols.size()); ++i) {
        Col& c = cols[i];
        if (!c.counter) continue;
        const bool tableKeyIsThis = pkConstraint >= 0 && pkCols.size() == 1 && pkCols[0] == unbracket(c.name).toUpper();
        const bool noOtherKey = pkConstraint < 0 && !anyInlineKey;
        if (c.key || tableKeyIsThis || noOtherKey) {
            QString lead = defs[i].left(defs[i].indexOf(c.name));
            c.text = lead + c.name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
            if (tableKeyIsThis) dropPk = true;
            anyInlineKey = true;
        }
    }
    QStringList parts;
    for (int i = 0; i < int(cols.size()); ++i) {
        if (dropPk && i == pkConstraint) continue;
        parts << cols[i].text;
    }
    // Everything before the "(" and from the last ")" on is kept; the parts are joined with ","
    // and each keeps its own inner spacing.
    return sql.left(open + 1) + parts.join(u',') + sql.mid(close);
}

FieldType fieldTypeOf(const QString& declaredType, int* size)
{
    // The size is the first number after "(": "VARCHAR(50)" gives 50 and "DECIMAL(10,2)" gives 10.
    if (size) {
        *size = 0;
        static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
        auto m = sizeRe.match(declaredType);
        if (m.hasMatch()) *size = m.captured(1).toInt();
    }
    // Only the first word decides the type, so "UNSIGNED BIG INT" is Unknown.
    const QString w = firstWord(declaredType);
    if (w.isEmpty()) return FieldType::Unknown;
    static const QStringList byteW{"BYTE", "TINYINT", "INTEGER1"};
    static const QStringList shortW{"SMALLINT", "SHORT", "INTEGER2"};
    static const QStringList longW{"INTEGER", "INT", "LONG", "INTEGER4", "BIGINT", "MEDIUMINT"};
    static const QStringList singleW{"SINGLE", "REAL", "FLOAT4", "IEEESINGLE"};
    static const QStringList doubleW{"DOUBLE", "FLOAT", "FLOAT8", "IEEEDOUBLE", "NUMERIC", "NUMBER", "DECIMAL", "CURRENCY", "MONEY"};
    static const QStringList textW{"TEXT", "VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "CHARACTER", "STRING", "ALPHANUMERIC", "VARYING", "NATIONAL"};
    static const QStringList memoW{"MEMO", "LONGTEXT", "LONGCHAR", "NOTE", "NTEXT", "CLOB"};
    static const QStringList boolW{"YESNO", "BIT", "LOGICAL", "LOGICAL1", "BOOLEAN", "BOOL"};
    static const QStringList dateW{"DATETIME", "DATE", "TIME", "TIMESTAMP"};
    static const QStringList counterW{"COUNTER", "AUTOINCREMENT", "AUTONUMBER"};
    static const QStringList binW{"LONGBINARY", "BLOB", "IMAGE", "BINARY", "VARBINARY", "OLEOBJECT", "GENERAL"};
    if (byteW.contains(w)) return FieldType::Byte;
    if (shortW.contains(w)) return FieldType::Integer;
    if (longW.contains(w)) return FieldType::Long;
    if (singleW.contains(w)) return FieldType::Single;
    if (doubleW.contains(w)) return FieldType::Double;
    if (memoW.contains(w)) return FieldType::Memo;
    if (textW.contains(w)) return FieldType::Text;
    if (boolW.contains(w)) return FieldType::Boolean;
    if (dateW.contains(w)) return FieldType::DateTime;
    if (counterW.contains(w)) return FieldType::Counter;
    if (binW.contains(w)) return FieldType::Binary;
    return FieldType::Unknown;
}

// ===========================================================================
// Catalogue

namespace {

struct IndexInfo {
    // Empty marks the synthetic entry for the rowid key, which has no index of its own in the
    // catalogue.
    QString sqlName;  // empty for the rowid key
    // The name shown to callers: PrimaryKey for primary keys, otherwise the stored name without a
    // "<table>_" prefix.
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

    // A linear search without case; -1 when no field has that name.
    int fieldIndex(const QString& f) const
    {
        for (int i = 0; i < int(fields.size()); ++i)
            if (fields[i].name.compare(f, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
};

QString storedTableName(const Conn& c, const QString& table)
{
    // Finds a table or view without case and returns its name as stored; empty text when there is
    // none.
    Stmt st(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE"));
    st.bind({Variant(unbracket(table))});
    return st.step() ? st.value(0).toString() : QString();
}

// Runs "SELECT <expr>" on the default's text, so a default such as CURRENT_TIMESTAMP takes its
// value when the catalogue is read. Any prepare or step error gives Null.
Variant constantValue(const Conn& c, const QString& expr)
{
    try {
        Stmt st(c, QStringLiteral("SELECT ") + expr);
        return st.step() ? st.value(0) : Variant();
    } catch (const DaoError&) {
        return {};
    }
}

TableInfo loadTable(const Conn& c, const QString& table)
{
    TableInfo t;
    t.name = storedTableName(c, table);
    if (t.name.isEmpty())
        throw DaoError(3078, QStringLiteral("Cannot find the input table or query '%1'.").arg(table));
    QByteArray tn = t.name.toUtf8();
    QStringList pkCols;
    {
        // table_info columns: 1 name, 2 declared type, 3 not-null flag, 4 default text, 5 position
        // in the primary key (0 when not part of it).
        Stmt st(c, QStringLiteral("PRAGMA table_info(%1)").arg(qi(t.name)));
        std::vector<int> pkOrder;
        while (st.step()) {
            FieldDef f;
            f.name = st.value(1).toString();
            f.declaredType = st.value(2).isNull() ? QString() : st.value(2).toString();
            f.type = fieldTypeOf(f.declaredType, &f.size);
            f.notNull = st.value(3).toLongLong() != 0;
            if (!st.value(4).isNull()) f.defaultValue = constantValue(c, st.value(4).toString());
            int pk = int(st.value(5).toLongLong());
            const char* coll = nullptr;
            int autoinc = 0;
            QByteArray cn = f.name.toUtf8();
            // Gives the column's declared collation and its AUTOINCREMENT flag; the flag makes the
            // field a Counter whatever its type word, and a missing collation reads as BINARY.
            sqlite3_table_column_metadata(c.h(), "main", tn.constData(), cn.constData(), nullptr, &coll, nullptr,
                                          nullptr, &autoinc);
            if (autoinc) f.type = FieldType::Counter;
            t.collations << QString::fromUtf8(coll ? coll : "BINARY");
            if (pk > 0) { pkCols << f.name; pkOrder.push_back(pk); }
            t.fields.push_back(f);
        }
        // A single-column key whose declared type is exactly INTEGER is the rowid alias; "INT
        // PRIMARY KEY" does not count, because SQLite itself only aliases rowid for INTEGER.
        if (pkCols.size() == 1) {
            int i = t.fieldIndex(pkCols[0]);
            if (t.fields[i].declaredType.compare(u"INTEGER", Qt::CaseInsensitive) == 0) t.rowidAlias = pkCols[0];
        } else if (pkCols.size() > 1) {
            QStringList sorted(pkCols.size());
            for (int i = 0; i < pkCols.size(); ++i) sorted[pkOrder[i] - 1] = pkCols[i];
            pkCols = sorted;
        }
    }
    // The rowid alias does not appear in index_list, so a PrimaryKey entry with an empty sqlName
    // is put first.
    if (!t.rowidAlias.isEmpty()) {
        IndexInfo pk;
        pk.jetName = QStringLiteral("PrimaryKey");
        pk.cols << t.rowidAlias;
        pk.colls << QStringLiteral("BINARY");
        pk.unique = pk.primary = true;
        t.indexes.push_back(pk);
    }
    // index_list columns: 1 name, 2 unique flag, 3 origin, which is "pk" for the index behind a
    // PRIMARY KEY constraint.
    Stmt il(c, QStringLiteral("PRAGMA index_list(%1)").arg(qi(t.name)));
    std::vector<IndexInfo> list;
    while (il.step()) {
        IndexInfo ix;
        ix.sqlName = il.value(1).toString();
        ix.unique = il.value(2).toLongLong() != 0;
        ix.primary = il.value(3).toString() == u"pk";
        list.push_back(ix);
    }
    for (IndexInfo& ix : list) {
        Stmt xi(c, QStringLiteral("PRAGMA index_xinfo(%1)").arg(qi(ix.sqlName)));
        while (xi.step()) {
            // Column 5 is 0 for the auxiliary rowid column, and column 2 is Null for an expression
            // or rowid column; both are skipped, so cols holds only named key columns, and colls
            // takes column 4, the collation.
            if (xi.value(5).toLongLong() == 0 || xi.value(2).isNull()) continue;
            ix.cols << xi.value(2).toString();
            ix.colls << (xi.value(4).isNull() ? QStringLiteral("BINARY") : xi.value(4).toString());
        }
        // For table Orders, index Orders_Date shows as Date; an index named just "Orders_" keeps
        // its full name.
        const QString prefix = t.name + u'_';
        if (ix.primary) ix.jetName = QStringLiteral("PrimaryKey");
        else if (ix.sqlName.startsWith(prefix, Qt::CaseInsensitive) && ix.sqlName.size() > prefix.size())
            ix.jetName = ix.sqlName.mid(prefix.size());
        else ix.jetName = ix.sqlName;
        t.indexes.push_back(ix);
    }
    return t;
}

const IndexInfo* findIndex(const TableInfo& t, const QString& name)
{
    // the stored name first, then the name without the table prefix
    for (const IndexInfo& ix : t.indexes)
        if (!ix.sqlName.isEmpty() && ix.sqlName.compare(name, Qt::CaseInsensitive) == 0) return &ix;
    for (const IndexInfo& ix : t.indexes)
        if (ix.jetName.compare(name, Qt::CaseInsensitive) == 0) return &ix;
    return nullptr;
}

// ---------------------------------------------------------------------------
// SQL functions of Jet statements, implemented with the run time.

bool isDatePattern(const QString& p)
{
    // The named number formats hold date letters ("Fixed", "Standard").
    static const QStringList named{QStringLiteral("general number"), QStringLiteral("fixed"),
                                   QStringLiteral("standard"), QStringLiteral("percent")};
    if (named.contains(p.trimmed().toLower())) return false;
    // Quoted literal text and the character after a backslash are ignored. y, d, h, n or s mark a
    // date; m counts only without a 0 or # placeholder, so "mmm" is a date and "0 m" a number.
    bool inQuote = false;
    bool dateLetter = false, digit = false, month = false;
    for (int i = 0; i < p.size(); ++i) {
        QChar c = p[i];
        if (c == u'"') { inQuote = !inQuote; continue; }
        if (inQuote) continue;
        if (c == u'\\') { ++i; continue; }
        QChar l = c.toLower();
        if (l == u'y' || l == u'd' || l == u'h' || l == u'n' || l == u's') dateLetter = true;
        if (l == u'm') month = true;
        if (c == u'0' || c == u'#') digit = true;
    }
    return dateLetter || (month && !digit);
}

QDateTime parseDateValue(const Variant& v)
{
    if (v.isNumber()) {
        // the run time's date serial: days since 1899-12-30, time as fraction
        const double d = v.toDouble();
        // Example: 1.5 gives 1899-12-31 12:00; -0.25 floors to -1, giving 1899-12-29, and adds
        // 0.75 of a day, 18:00.
        const double days = std::floor(d);
        QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        return base.addDays(qint64(days)).addMSecs(qint64(std::llround((d - days) * 86400000.0)));
    }
    // The formats are tried in order and the first valid parse wins; a time-only format gets the
    // date 1899-12-30. An invalid QDateTime comes back when none fits.
    const QString s = v.toString().trimmed();
    static const char* fmts[] = {"yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd HH:mm", "yyyy/MM/dd", "yyyy-MM-dd HH:mm:ss",
                                 "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy/M/d", "HH:mm:ss", "HH:mm", "H:mm"};
    for (const char* f : fmts) {
        QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid()) {
            if (!QString::fromLatin1(f).contains(u'y')) dt.setDate(QDate(1899, 12, 30));
            return dt;
        }
    }
    return {};
}

// Mirrors bindValue; SQLITE_TRANSIENT is needed because the byte buffer is local.
void result(sqlite3_context* ctx, const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Null: sqlite3_result_null(ctx); break;
    case Variant::Type::Integer: sqlite3_result_int64(ctx, v.toLongLong()); break;
    case Variant::Type::Double: sqlite3_result_double(ctx, v.toDouble()); break;
    case Variant::Type::Text: {
        QByteArray u = v.toString().toUtf8();
        sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    case Variant::Type::Blob: {
        QByteArray b = v.toBytes();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

using Fn = Variant (*)(const std::vector<Variant>&);

void callFn(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // The function pointer arrives as the user data given at registration. Run-time errors and
    // DaoErrors become SQL errors, which the statement's step then throws as a DaoError with 3075
    // or a number its message maps to.
    Fn fn = reinterpret_cast<Fn>(sqlite3_user_data(ctx));
    std::vector<Variant> args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i) args.push_back(sqlValue(argv[i]));
    try {
        result(ctx, fn(args));
    } catch (const basic::RuntimeError& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (const DaoError& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

bool anyNull(const std::vector<Variant>& a, size_t n)
{
    // Only the first n arguments are checked, and only those present.
    for (size_t i = 0; i < n && i < a.size(); ++i)
        if (a[i].isNull()) return true;
    return false;
}

double num(const Variant& v) { return v.type() == Variant::Type::Text ? basic::Val(v.toString()) : v.toDouble(); }

Variant fnVal(const std::vector<Variant>& a)
{
    if (a[0].isNull()) return {};
    // A number is returned as it is, keeping Integer or Double.
    if (a[0].isNumber()) return a[0];
    return Variant(basic::Val(a[0].toString()));
}
Variant fnIIf(const std::vector<Variant>& a)
{
    // A Null or unconvertible condition picks the false branch; SQLite has already evaluated both
    // branches before the call.
    bool c = false;
    if (!a[0].isNull()) {
        try { c = a[0].toBool(); } catch (const DaoError&) { c = false; }
    }
    return c ? a[1] : a[2];
}
Variant fnUCase(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(a[0].toString().toUpper()); }
Variant fnLCase(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(a[0].toString().toLower()); }
Variant fnFormat(const std::vector<Variant>& a)
{
    if (a[0].isNull()) return {};
    const QString pattern = a.size() > 1 && !a[1].isNull() ? a[1].toString() : QString();
    // A date pattern formats the value as a date when parseDateValue accepts it, otherwise returns
    // it as text. Numbers and numeric text go through number formatting, and any other text comes
    // back unchanged; an empty pattern takes the number path.
    if (!pattern.isEmpty() && isDatePattern(pattern)) {
        QDateTime dt = parseDateValue(a[0]);
        if (!dt.isValid()) return Variant(a[0].toString());
        return Variant(basic::Format(dt, pattern));
    }
    if (a[0].isNumber()) return Variant(basic::Format(a[0].toDouble(), pattern, QLocale::c()));
    bool ok = false;
    double d = QLocale::c().toDouble(a[0].toString().trimmed(), &ok);
    if (ok) return Variant(basic::Format(d, pattern, QLocale::c()));
    return Variant(a[0].toString());
}
Variant fnMid(const std::vector<Variant>& a)
{
    if (anyNull(a, 1)) return {};
    int len = a.size() > 2 && !a[2].isNull() ? int(num(a[2])) : -1;
    return Variant(basic::Mid(a[0].toString(), int(num(a[1])), len));
}
Variant fnLeft(const std::vector<Variant>& a)
{
    if (anyNull(a, 1)) return {};
    return Variant(basic::Left(a[0].toString(), int(num(a[1]))));
}
Variant fnRight(const std::vector<Variant>& a)
{
    if (anyNull(a, 1)) return {};
    return Variant(basic::Right(a[0].toString(), int(num(a[1]))));
}
// QString::size counts UTF-16 units, so a character outside the basic plane counts as 2.
Variant fnLen(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(int(a[0].toString().size())); }
Variant fnTrim(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(basic::Trim(a[0].toString())); }
Variant fnCInt(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(int(basic::CInt(num(a[0])))); }
Variant fnCLng(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(int(basic::CLng(num(a[0])))); }
Variant fnInt(const std::vector<Variant>& a)
{
    if (a[0].isNull()) return {};
    if (a[0].type() == Variant::Type::Integer) return a[0];
    // Results under 9e15 in magnitude come back as Integer, larger ones stay Double; an Integer
    // argument is returned unchanged.
    double r = basic::Int(num(a[0]));
    return std::fabs(r) < 9e15 ? Variant((long long)r) : Variant(r);
}
Variant fnFix(const std::vector<Variant>& a)
{
    if (a[0].isNull()) return {};
    if (a[0].type() == Variant::Type::Integer) return a[0];
    double r = basic::Fix(num(a[0]));
    return std::fabs(r) < 9e15 ? Variant((long long)r) : Variant(r);
}
Variant fnInStr(const std::vector<Variant>& a)
{
    // InStr(s, find) | InStr(start, s, find) | InStr(start, s, find, compare);
    // text comparison (without case) unless compare is 0.
    int start = 1;
    size_t i = 0;
    if (a.size() >= 3) { if (a[0].isNull()) return {}; start = int(num(a[0])); i = 1; }
    if (a[i].isNull() || a[i + 1].isNull()) return {};
    bool ignoreCase = true;
    // Text comparison, without case, is the default; only a compare argument of 0 makes it exact.
    if (a.size() >= 4 && !a[3].isNull()) ignoreCase = num(a[3]) != 0;
    return Variant(basic::InStr(start, a[i].toString(), a[i + 1].toString(), ignoreCase));
}
Variant fnNz(const std::vector<Variant>& a)
{
    if (!a[0].isNull()) return a[0];
    // With one argument a Null becomes empty text; with two it becomes the second argument.
    return a.size() > 1 ? a[1] : Variant(QString());
}

void registerFunctions(sqlite3* db)
{
    struct Def { const char* name; int argc; Fn fn; };
    // Each name is registered once per argument count, so SQLite checks the count itself: Mid with
    // four arguments fails to prepare.
    static const Def defs[] = {
        {"Val", 1, fnVal}, {"IIf", 3, fnIIf}, {"UCase", 1, fnUCase}, {"LCase", 1, fnLCase},
        {"Format", 1, fnFormat}, {"Format", 2, fnFormat}, {"Mid", 2, fnMid}, {"Mid", 3, fnMid},
        {"JetLeft", 2, fnLeft}, {"JetRight", 2, fnRight}, {"Len", 1, fnLen}, {"Trim", 1, fnTrim},
        {"CInt", 1, fnCInt}, {"CLng", 1, fnCLng}, {"Int", 1, fnInt}, {"Fix", 1, fnFix},
        {"InStr", 2, fnInStr}, {"InStr", 3, fnInStr}, {"InStr", 4, fnInStr}, {"Nz", 1, fnNz}, {"Nz", 2, fnNz},
    };
    // Marked deterministic, which lets SQLite use them where only such functions may appear, such
    // as index expressions; UTF-8 text matches what sqlValue reads.
    for (const Def& d : defs)
        sqlite3_create_function_v2(db, d.name, d.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   reinterpret_cast<void*>(d.fn), callFn, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Values stored by the column's declared type.

Variant coerce(const FieldDef& f, const Variant& v)
{
    // Null passes through for every type; NOT NULL is left to the engine at write time.
    if (v.isNull()) return v;
    // Blobs and unconvertible text report 3421 instead of the run time's 13.
    auto number = [&]() -> double {
        if (v.type() == Variant::Type::Blob) throw DaoError(3421, QStringLiteral("Data type conversion error."));
        try { return v.toDouble(); } catch (const DaoError&) {
            throw DaoError(3421, QStringLiteral("Data type conversion error."));
        }
    };
    // The value is rounded, then checked inclusively: for Byte, 255.4 gives 255 and 255.6 gives
    // 256, which throws 3349.
    auto whole = [&](double lo, double hi) -> Variant {
        double r = basic::RoundHalfEven(number());
        if (!(r >= lo && r <= hi)) throw DaoError(3349, QStringLiteral("Numeric field overflow."));
        return Variant((long long)r);
    };
    switch (f.type) {
    case FieldType::Byte: return whole(0, 255);
    case FieldType::Integer: return whole(-32768, 32767);
    case FieldType::Long: case FieldType::Counter: return whole(-2147483648.0, 2147483647.0);
    case FieldType::Single: {
        // Finite values beyond float's range throw 3349; the rest are rounded to float precision
        // and kept as a double.
        double d = number();
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            throw DaoError(3349, QStringLiteral("Numeric field overflow."));
        return Variant(double(float(d)));
    }
    case FieldType::Double: return Variant(number());
    case FieldType::Boolean: {
        // "yes" and "on" give -1, "no" and "off" give 0; any other value counts as true when
        // nonzero, so "True" (-1) stays -1.
        if (v.type() == Variant::Type::Text) {
            const QString t = v.toString().trimmed().toLower();
            if (t == u"yes" || t == u"on") return Variant(-1);
            if (t == u"no" || t == u"off") return Variant(0);
        }
        return Variant(number() != 0 ? -1 : 0);
    }
    case FieldType::Text: case FieldType::Memo: {
        QString s = v.type() == Variant::Type::Blob ? QString::fromUtf8(v.toBytes()) : v.toString();
        // The limit is in UTF-16 units; a size of 0, meaning none was declared, has no limit, and
        // Memo is never limited.
        if (f.type == FieldType::Text && f.size > 0 && s.size() > f.size)
            throw DaoError(3163, QStringLiteral("The field is too small to accept the amount of data you attempted to add."));
        return Variant(s);
    }
    // Text is stored as its UTF-8 bytes; other values pass unchanged.
    case FieldType::Binary: return v.type() == Variant::Type::Text ? Variant(v.toString().toUtf8()) : v;
    default: return v;
    }
}

} // namespace

// ===========================================================================
// Recordset

namespace {

struct Row {
    // The row's rowid, which finds it again in the table.
    long long key = 0;
    std::vector<Variant> v;
    // A stamp other than the current one marks the row as possibly out of date; -1 forces a
    // reread.
    long long seen = 0;  // change count of the connection when read
};

struct ColInfo {
    QString name;
    // Empty columns cannot be set (3164) and are never reread from the table.
    QString origin;  // column of the base table; empty when it cannot be written
    FieldDef def;
};

// Rows per window in a table walk, and per first or last fetch.
constexpr int kChunk = 64;

} // namespace

namespace {

// The query without its parenthesised subqueries and quoted texts.
QString outerQuery(const QString& sql)
{
    // "SELECT a FROM t WHERE x IN (SELECT max(y) FROM u)" becomes "... IN (0)", so the aggregate
    // inside the subquery does not make the outer query look grouped. Quoted text and bracketed
    // names become '', so a column named [Count] is not taken for COUNT(.
    QString out;
    static const QRegularExpression selRe(QStringLiteral("^\\(\\s*SELECT\\b"), QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < sql.size(); ++i) {
        QChar c = sql[i];
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            QChar close = c == u'[' ? QChar(u']') : c;
            int j = sql.indexOf(close, i + 1);
            i = j < 0 ? sql.size() : j;
            out += QStringLiteral("''");
            continue;
        }
        if (c == u'(' && selRe.match(sql.mid(i, 64)).hasMatch()) {
            int depth = 0;
            int j = i;
            for (; j < sql.size(); ++j) {
                if (sql[j] == u'(') ++depth;
                else if (sql[j] == u')' && --depth == 0) break;
            }
            i = j;
            out += QStringLiteral("(0)");
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

struct Recordset::Impl {
    std::shared_ptr<Conn> c;
    RecordsetType type = RecordsetType::Dynaset;
    bool closed = false;
    bool live = false;  // walks a table

    QString sql;  // as given
    std::vector<Variant> params;
    // runSql is sql with the table's rowid put first as __kb_key when injected is set; otherwise
    // it is sql itself.
    QString runSql;  // with the key column injected
    bool injected = false;
    // The query's own column holding the rowid alias, if selected; -1 otherwise.
    int keyCol = -1;
    QString table;  // base table when editable
    bool editable = false;
    std::vector<ColInfo> cols;
    TableInfo tinfo;

    // rows of a query
    std::vector<Row> rows;
    // The index in rows: -1 before the first row, rows.size() past the last.
    long cur = -1;
    bool bof = true, eof = true, deleted = false;

    // table walk
    struct Key { QString expr; int col; };
    std::vector<Key> order;  // index columns (expressions with their collation)
    QString indexName;
    // After a delete its key values stay and serve as the anchor that relative() steps from.
    Row row;  // current row (or the anchor after a delete)
    // A window of up to kChunk rows in ascending walk order; wi is the current row's place in it,
    // -1 when there is no usable window.
    std::vector<Row> win;
    int wi = -1;
    // The window is used only while the connection's stamp still equals this.
    long long winStamp = -1;

    enum class Mode { None, AddNew, Edit } mode = Mode::None;
    // buf holds one value per column during AddNew or Edit; dirty marks the columns set since.
    std::vector<Variant> buf;
    std::vector<bool> dirty;
    // The outcome of the last find or seek.
    bool noMatch = false;

    // ---- common
    Conn& conn() const
    {
        // A closed recordset reports 3420 first, then a closed connection does so through h().
        if (closed) throw closedObject();
        c->h();
        return *c;
    }
    int col(const QString& name) const
    {
        // No case is kept; with duplicate names the first column wins.
        for (int i = 0; i < int(cols.size()); ++i)
            if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    int colOrThrow(const QString& name) const
    {
        int i = col(name);
        if (i < 0) throw notFound(name);
        return i;
    }
    bool onRow() const { return !bof && !eof && !deleted; }

    // ---- queries
    void openQuery()
    {
        Conn& k = conn();
        QStringList tables;
        {
            // The probe is only prepared, never stepped: the column names, origins and declared
            // types come from the prepared statement alone.
            Stmt probe(k, sql);
            const int n = probe.columns();
            cols.clear();
            for (int i = 0; i < n; ++i) {
                ColInfo ci;
                ci.name = QString::fromUtf8(sqlite3_column_name(probe.get(), i));
                const char* t = sqlite3_column_table_name(probe.get(), i);
                const char* o = sqlite3_column_origin_name(probe.get(), i);
                const char* d = sqlite3_column_decltype(probe.get(), i);
                tables << QString::fromUtf8(t ? t : "");
                ci.origin = QString::fromUtf8(o ? o : "");
                ci.def.name = ci.name;
                ci.def.declaredType = QString::fromUtf8(d ? d : "");
                ci.def.type = fieldTypeOf(ci.def.declaredType, &ci.def.size);
                cols.push_back(ci);
            }
        }
        // Editable when every column that comes from a table comes from the same one.
        QString base;
        // A snapshot is never editable, whatever its query.
        bool one = type != RecordsetType::Snapshot;
        for (const QString& t : tables) {
            if (t.isEmpty()) continue;
            if (base.isEmpty()) base = t;
            else if (base.compare(t, Qt::CaseInsensitive) != 0) one = false;
        }
        // Grouping, set operations and aggregates of the outer query (not of
        // its subqueries) make rows that no single table row stands behind.
        static const QRegularExpression setRe(
            QStringLiteral("\\b(GROUP\\s+BY|DISTINCT|UNION|INTERSECT|EXCEPT)\\b|"
                           "\\b(COUNT|SUM|MIN|MAX|AVG|TOTAL|GROUP_CONCAT)\\s*\\("),
            QRegularExpression::CaseInsensitiveOption);
        const QString outer = outerQuery(sql);
        // No base table (only expressions) or a grouped outer query also makes the rows read-only.
        if (base.isEmpty() || setRe.match(outer).hasMatch()) one = false;
        // A join repeats a row or stands a row of Nulls in for a missing
        // one; neither can be written back as the row it shows.
        static const QRegularExpression fromRe(
            QStringLiteral("\\bFROM\\b(.*?)(?:\\b(?:WHERE|GROUP|ORDER|HAVING|LIMIT|WINDOW)\\b|$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression joinRe(QStringLiteral("\\bJOIN\\b|,"), QRegularExpression::CaseInsensitiveOption);
        if (one) {
            auto fm = fromRe.match(outer);
            // A comma or JOIN between FROM and the next clause keyword means several tables.
            if (fm.hasMatch() && joinRe.match(fm.captured(1)).hasMatch()) one = false;
        }
        editable = false;
        injected = false;
        keyCol = -1;
        runSql = sql;
        if (one) {
            tinfo = loadTable(k, base);
            table = tinfo.name;
            // When the query already selects the rowid alias from the base table, that column is
            // the key.
            if (!tinfo.rowidAlias.isEmpty())
                for (int i = 0; i < int(cols.size()); ++i)
                    if (tables[i].compare(table, Qt::CaseInsensitive) == 0 &&
                        cols[i].origin.compare(tinfo.rowidAlias, Qt::CaseInsensitive) == 0) { keyCol = i; break; }
            // Otherwise the rowid goes first: "SELECT a, b FROM t" runs as "SELECT "t".rowid AS
            // __kb_key, a, b FROM t", and plain rowid is tried when the qualified form fails to
            // prepare, as under an alias. SELECT ALL is left out by the look-ahead; DISTINCT was
            // already ruled out above.
            if (keyCol < 0) {
                static const QRegularExpression selRe(QStringLiteral("^\\s*SELECT\\b(?!\\s+ALL\\b)"),
                                                      QRegularExpression::CaseInsensitiveOption);
                auto m = selRe.match(sql);
                if (m.hasMatch()) {
                    const QString rest = sql.mid(m.capturedEnd(0));
                    for (const QString& keyExpr : {qi(table) + QStringLiteral(".rowid"), QStringLiteral("rowid")}) {
                        QString s = QStringLiteral("SELECT ") + keyExpr + QStringLiteral(" AS __kb_key,") + rest;
                        try {
                            Stmt test(k, s);
                            // Through a view or a subquery "rowid" reads Null
                            // (or another row's number): only a rowid that
                            // belongs to the table itself finds the row again.
                            const char* kt = sqlite3_column_table_name(test.get(), 0);
                            // A rowid from anywhere else ends the search and the unqualified form
                            // is not tried, so the recordset stays read-only.
                            if (!kt || table.compare(QString::fromUtf8(kt), Qt::CaseInsensitive) != 0) break;
                            runSql = s;
                            injected = true;
                            break;
                        } catch (const DaoError&) {
                        }
                    }
                }
            }
            editable = keyCol >= 0 || injected;
        }
        // In an editable query each base-table column takes that field's definition (type, size,
        // default, not-null) under the query's own name, and origin takes the table's spelling.
        // Every other column loses its origin.
        for (int i = 0; i < int(cols.size()); ++i) {
            ColInfo& ci = cols[i];
            if (editable && tables[i].compare(table, Qt::CaseInsensitive) == 0 && !ci.origin.isEmpty()) {
                int f = tinfo.fieldIndex(ci.origin);
                if (f >= 0) {
                    QString name = ci.name;
                    ci.def = tinfo.fields[f];
                    ci.def.name = name;
                    ci.origin = tinfo.fields[f].name;
                    continue;
                }
            }
            ci.origin.clear();
        }
        if (!editable) table.clear();
        fetchAll();
    }

    void fetchAll()
    {
        Conn& k = conn();
        rows.clear();
        Stmt st(k, runSql);
        st.bind(params);
        // off skips the injected key column, so r.v holds exactly the query's own columns.
        const int off = injected ? 1 : 0;
        // Reading does not change the count, so a stamp taken before the loop holds for every row
        // read.
        const long long stamp = k.stamp();
        while (st.step()) {
            Row r;
            r.v.reserve(cols.size());
            for (int i = 0; i < int(cols.size()); ++i) r.v.push_back(st.value(i + off));
            if (injected) r.key = st.value(0).toLongLongOr(0);
            else if (keyCol >= 0) r.key = r.v[keyCol].toLongLongOr(0);
            r.seen = stamp;
            rows.push_back(std::move(r));
        }
        // Position goes to the first row, or to both bof and eof when there are none.
        deleted = false;
        if (rows.empty()) { cur = -1; bof = eof = true; }
        else { cur = 0; bof = eof = false; }
    }

    // Reads a row of a query again from its table (its computed columns stay).
    bool refreshRow(Row& r, long long stamp)
    {
        // Only columns with an origin are selected again, by rowid; computed columns keep their
        // old values. Returns false when the row is gone; the stamp is set either way, and callers
        // set -1 on failure.
        QStringList sel;
        std::vector<int> idx;
        for (int i = 0; i < int(cols.size()); ++i)
            if (!cols[i].origin.isEmpty()) { sel << qi(cols[i].origin); idx.push_back(i); }
        r.seen = stamp;
        // With no table columns there is nothing to reread, and the row counts as still there.
        if (sel.isEmpty()) return true;
        Stmt st(conn(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(sel.join(u','), qi(table)));
        st.bind({Variant(r.key)});
        if (!st.step()) return false;
        for (int j = 0; j < int(idx.size()); ++j) r.v[idx[j]] = st.value(j);
        return true;
    }

    // ---- table walk
    void openTable(const QString& name)
    {
        // Columns map one to one onto the table's fields. With no index, order is empty and the
        // walk goes by rowid alone, since orderBy always appends rowid.
        tinfo = loadTable(conn(), name);
        table = tinfo.name;
        editable = true;
        cols.clear();
        for (const FieldDef& f : tinfo.fields) cols.push_back({f.name, f.name, f});
        order.clear();
        indexName.clear();
        firstQuiet();
    }

    // The columns by name: a table changed since it was opened gives an
    // error, never one column's values under another's name.
    QString selectRows() const
    {
        // Column 0 is the rowid; column i+1 is cols[i].
        QStringList names;
        for (const ColInfo& ci : cols) names << qi(ci.origin);
        return QStringLiteral("SELECT rowid") + (names.isEmpty() ? QString() : u',' + names.join(u',')) +
               QStringLiteral(" FROM ") + qi(table);
    }

    QString orderBy(bool desc) const
    {
        // rowid is the final sort key, so even rows with equal index values have a fixed order,
        // which lets relative() step past exactly one row.
        QStringList parts;
        for (const Key& k : order) parts << k.expr + (desc ? QStringLiteral(" DESC") : QString());
        parts << (desc ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
        return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
    }

    // The rows whose sort key compares with vals by op, as spans that each
    // cover one stretch of the index, in the order a walk from vals meets
    // them (so each span is an index range, and Nulls, which sort first,
    // are placed where the sort puts them).
    struct Span { QString where; std::vector<Variant> binds; };

    static std::vector<Span> spans(const QStringList& exprs, const std::vector<Variant>& vals, const QString& op)
    {
        // With op ">" and no Null in vals, one row-value comparison is exact: a Null it meets
        // sorts before the bound, and the comparison yields Null there, which WHERE drops.
        const bool up = op.startsWith(u'>');
        const bool orEqual = op.endsWith(u'=');
        const int m = int(exprs.size());
        bool nulls = false;
        for (const Variant& v : vals) nulls = nulls || v.isNull();
        if (up && !nulls) {
            QStringList ph;
            for (int i = 0; i < m; ++i) ph << QStringLiteral("?");
            return {{QStringLiteral("(%1) %2 (%3)").arg(exprs.join(u','), op, ph.join(u',')), vals}};
        }
        // prefix(n) matches the first n key values exactly, using IS so that a Null key value
        // matches Null.
        auto prefix = [&](int n) {
            Span p;
            QStringList parts;
            for (int j = 0; j < n; ++j) {
                if (vals[j].isNull()) parts << exprs[j] + QStringLiteral(" IS NULL");
                else { parts << exprs[j] + QStringLiteral(" IS ?"); p.binds.push_back(vals[j]); }
            }
            p.where = parts.join(QStringLiteral(" AND "));
            return p;
        };
        auto with = [](Span p, const QString& cond, const Variant* v) {
            p.where = p.where.isEmpty() ? cond : p.where + QStringLiteral(" AND ") + cond;
            if (v) p.binds.push_back(*v);
            return p;
        };
        // Nearest first: with ">=" or "<=" the exact match comes first, then positions from the
        // last column back. Going up, column i is greater, or IS NOT NULL when its value is Null,
        // since values sort after Null. Going down, column i is smaller, then IS NULL, since Nulls
        // sort below every value; a Null value has nothing below it, so it adds no span.
        std::vector<Span> out;
        if (orEqual) out.push_back(prefix(m));
        for (int i = m - 1; i >= 0; --i) {
            if (up) {
                if (vals[i].isNull()) out.push_back(with(prefix(i), exprs[i] + QStringLiteral(" IS NOT NULL"), nullptr));
                else out.push_back(with(prefix(i), exprs[i] + QStringLiteral(" > ?"), &vals[i]));
            } else if (!vals[i].isNull()) {
                // Example, down from a=5, rowid=9: "a IS ? AND rowid < ?", "a IS ? AND rowid IS
                // NULL", "a < ?", "a IS NULL"; a descending walk meets them in that order. Going
                // up from a=NULL, rowid=4 gives "a IS NULL AND rowid > ?" then "a IS NOT NULL".
                out.push_back(with(prefix(i), exprs[i] + QStringLiteral(" < ?"), &vals[i]));
                out.push_back(with(prefix(i), exprs[i] + QStringLiteral(" IS NULL"), nullptr));
            }
        }
        // An empty condition, from a span with no prefix, becomes "1" and matches every row.
        for (Span& p : out)
            if (p.where.isEmpty()) p.where = QStringLiteral("1");
        return out;
    }

    std::vector<Span> relative(const Row& r, bool after) const
    {
        QStringList exprs;
        std::vector<Variant> vals;
        // The key of r is its index values followed by its rowid; after=true asks for the rows
        // following r in walk order.
        for (const Key& k : order) { exprs << k.expr; vals.push_back(r.v[k.col]); }
        exprs << QStringLiteral("rowid");
        vals.push_back(Variant(r.key));
        return spans(exprs, vals, after ? QStringLiteral(">") : QStringLiteral("<"));
    }

    // Rows in the walk's order (descending when desc).
    std::vector<Row> query(const QString& where, const std::vector<Variant>& binds, bool desc, int limit,
                           long offset = 0) const
    {
        Conn& k = conn();
        QString s = selectRows();
        if (!where.isEmpty()) s += QStringLiteral(" WHERE ") + where;
        // LIMIT is always set; OFFSET is used only by setAbsolutePosition.
        s += orderBy(desc) + QStringLiteral(" LIMIT %1").arg(limit);
        if (offset > 0) s += QStringLiteral(" OFFSET %1").arg(offset);
        Stmt st(k, s);
        st.bind(binds);
        std::vector<Row> out;
        const long long stamp = k.stamp();
        while (st.step()) {
            Row r;
            r.key = st.value(0).toLongLong();
            for (int i = 0; i < int(cols.size()); ++i) r.v.push_back(st.value(i + 1));
            r.seen = stamp;
            out.push_back(std::move(r));
        }
        return out;
    }

    // Up to limit rows from the spans (all rows when there are none) that
    // also meet extra; returned in index order.
    std::vector<Row> fetch(const std::vector<Span>& ps, const QString& extra, bool desc, int limit) const
    {
        // Spans run in order, each limited to the rows still wanted, until limit is reached. Spans
        // are nearest first and each query is ordered, so the joined rows follow the walk
        // (descending when desc); reversing them at the end makes every window ascending.
        std::vector<Row> out;
        auto run = [&](const QString& w, const std::vector<Variant>& b) {
            // extra, a find criterion, is bracketed and joined with AND to every span, or used
            // alone when there are none.
            QString where = extra.isEmpty() ? w : (w.isEmpty() ? extra : u'(' + extra + QStringLiteral(") AND ") + w);
            auto rs = query(where, b, desc, limit - int(out.size()));
            for (Row& r : rs) out.push_back(std::move(r));
        };
        if (ps.empty()) run({}, {});
        for (const Span& p : ps) {
            if (int(out.size()) >= limit) break;
            run(p.where, p.binds);
        }
        if (desc) std::reverse(out.begin(), out.end());
        return out;
    }

    // An empty result leaves bof and eof to the caller. atEnd puts the cursor on the window's last
    // row, as needed after a backward fetch, whose nearest row comes last once reversed. row is a
    // copy, so it outlives the window.
    void land(std::vector<Row> rs, bool atEnd)
    {
        deleted = false;
        if (rs.empty()) { win.clear(); wi = -1; return; }
        win = std::move(rs);
        wi = atEnd ? int(win.size()) - 1 : 0;
        row = win[wi];
        winStamp = c->stamp();
        bof = eof = false;
    }

    // After a delete, or once anything has changed the stamp, a move fetches again from row
    // instead of stepping through an old window.
    bool windowValid() const { return !deleted && wi >= 0 && winStamp == c->stamp(); }

    // ---- moves (both kinds)
    void first()
    {
        // Every move drops a pending AddNew or Edit without writing it.
        mode = Mode::None;
        if (!live) {
            deleted = false;
            if (rows.empty()) { bof = eof = true; cur = -1; throw noCurrent(); }
            cur = 0; bof = eof = false;
            return;
        }
        auto rs = fetch({}, {}, false, kChunk);
        if (rs.empty()) { bof = eof = true; deleted = false; throw noCurrent(); }
        land(std::move(rs), false);
    }
    void firstQuiet()
    {
        // Only 3021 is swallowed, so an empty table opens with bof and eof set, while a failing
        // query still throws.
        try { first(); } catch (const DaoError& e) { if (e.number() != 3021) throw; }
    }
    void last()
    {
        mode = Mode::None;
        if (!live) {
            deleted = false;
            if (rows.empty()) { bof = eof = true; cur = -1; throw noCurrent(); }
            cur = long(rows.size()) - 1; bof = eof = false;
            return;
        }
        auto rs = fetch({}, {}, true, kChunk);
        if (rs.empty()) { bof = eof = true; deleted = false; throw noCurrent(); }
        land(std::move(rs), true);
    }
    void next()
    {
        mode = Mode::None;
        if (eof) throw noCurrent();
        if (!live) {
            // After a delete in a query, erase has already moved the following row to cur, so next
            // stays at cur. From bof it goes to row 0; past the last row, cur becomes rows.size().
            long target = bof ? 0 : (deleted ? cur : cur + 1);
            deleted = false;
            bof = false;
            if (target >= long(rows.size())) { cur = long(rows.size()); eof = true; }
            else cur = target;
            if (rows.empty()) bof = true;
            return;
        }
        // From bof, next means the first row; if there is none, firstQuiet leaves eof set and bof
        // is set again.
        if (bof) { firstQuiet(); if (eof) bof = true; return; }
        if (windowValid() && wi + 1 < int(win.size())) { row = win[++wi]; return; }
        // Past the window, or with an out-of-date window, the next chunk is fetched after row;
        // after a delete, row is the deleted row's anchor.
        auto rs = fetch(relative(row, true), {}, false, kChunk);
        // At the end only eof is set, so a previous() from here lands on the last row.
        if (rs.empty()) { eof = true; deleted = false; win.clear(); wi = -1; return; }
        land(std::move(rs), false);
    }
    void previous()
    {
        mode = Mode::None;
        if (bof) throw noCurrent();
        if (!live) {
            // From eof the last row; otherwise cur-1, which after a delete is the row before the
            // deleted one.
            long target = eof ? long(rows.size()) - 1 : cur - 1;
            deleted = false;
            eof = false;
            if (target < 0) { cur = -1; bof = true; }
            else cur = target;
            if (rows.empty()) eof = true;
            return;
        }
        if (eof) {
            // From eof on a walk, last(); an empty table sets both flags instead of throwing.
            try { last(); } catch (const DaoError&) { bof = eof = true; }
            return;
        }
        if (windowValid() && wi > 0) { row = win[--wi]; return; }
        // Rows before row come nearest last once reversed, so land() is told atEnd.
        auto rs = fetch(relative(row, false), {}, true, kChunk);
        if (rs.empty()) { bof = true; deleted = false; win.clear(); wi = -1; return; }
        land(std::move(rs), true);
    }

    // ---- current values
    Row& currentRow()
    {
        // deleted is tested first, so a row just removed reports 3167 rather than 3021.
        if (deleted) throw DaoError(3167, QStringLiteral("Record is deleted."));
        if (bof || eof) throw noCurrent();
        Row& r = live ? row : rows[cur];
        const long long stamp = c->stamp();
        // Only editable recordsets reread; a read-only query shows its rows as first read.
        // Example: seen 10, stamp 12 gives one SELECT by rowid before the values are returned.
        if (r.seen != stamp && editable) {
            // Another statement (or a rollback) may have removed the row:
            // its old values must not be shown or written back.
            bool there;
            if (live) {
                Stmt st(conn(), selectRows() + QStringLiteral(" WHERE rowid = ?1"));
                st.bind({Variant(r.key)});
                there = st.step();
                if (there)
                    for (int i = 0; i < int(cols.size()); ++i) r.v[i] = st.value(i + 1);
                r.seen = stamp;
            } else {
                there = refreshRow(r, stamp);
            }
            if (!there) {
                // -1 makes every later look check again, so the row keeps reporting 3167.
                r.seen = -1;
                throw DaoError(3167, QStringLiteral("Record is deleted."));
            }
        }
        return r;
    }

    Variant value(int i)
    {
        conn();
        if (i < 0 || i >= int(cols.size())) throw notFound(QString::number(i));
        // During AddNew or Edit the buffer is read, so values set are seen before update().
        if (mode != Mode::None) return buf[i];
        return currentRow().v[i];
    }

    void requireEditable() const
    {
        // Snapshots refuse writes even over a single table.
        if (!editable || type == RecordsetType::Snapshot) throw readOnly();
    }

    // ---- finding
    bool matchRows(const QString& criteria, long from, int step, long& found)
    {
        Conn& k = conn();
        QStringList sel;
        // The criteria run against a one-row subquery: each column is bound as ?n under its own
        // name, with NOCASE, so "City = 'paris'" matches Paris.
        for (int i = 0; i < int(cols.size()); ++i)
            sel << QStringLiteral("?%1 COLLATE NOCASE AS %2").arg(i + 1).arg(qi(cols[i].name));
        // The subquery is named after the base table, so "t.Name = 'x'" resolves; a recordset with
        // no table uses r.
        QString alias = table.isEmpty() ? QStringLiteral("r") : qi(table);
        Stmt st(k, QStringLiteral("SELECT 1 FROM (SELECT %1) AS %2 WHERE (%3)").arg(sel.join(u','), alias, criteria));
        // The statement is prepared once and rebound for each row; a from of -1 or rows.size()
        // runs no row and finds nothing.
        for (long i = from; i >= 0 && i < long(rows.size()); i += step) {
            Row& r = rows[i];
            // Out-of-date rows are reread first; a row that has gone is skipped and marked -1.
            if (editable && r.seen != k.stamp() && !refreshRow(r, k.stamp())) {
                r.seen = -1;  // gone from the table: nothing to find there
                continue;
            }
            for (int j = 0; j < int(cols.size()); ++j) bindValue(st.get(), j + 1, r.v[j]);
            bool hit = st.step();
            st.reset();
            if (hit) { found = i; return true; }
        }
        return false;
    }

    void find(const QString& criteria, bool forward, bool fromEnd)
    {
        conn();
        mode = Mode::None;
        if (!live) {
            long from;
            // The start is the row after the current one, cur itself after a delete (erase moved
            // the next row there), or the row before when searching back; fromEnd starts at the
            // first or last row.
            if (fromEnd) from = forward ? 0 : long(rows.size()) - 1;
            else if (forward) from = bof ? 0 : (eof ? long(rows.size()) : (deleted ? cur : cur + 1));
            else from = eof ? long(rows.size()) - 1 : (bof ? -1 : cur - 1);
            long found = -1;
            noMatch = !matchRows(criteria, from, forward ? 1 : -1, found);
            // With no match the position stays where it was; only noMatch changes.
            if (!noMatch) { cur = found; bof = eof = deleted = false; }
            return;
        }
        // In a walk the search runs over the spans after or before the current row with the
        // criteria added, one row, descending when going back; fromEnd leaves ps empty, so the
        // whole table is searched.
        std::vector<Span> ps;
        if (!fromEnd) {
            if (forward && eof) { noMatch = true; return; }
            if (!forward && bof) { noMatch = true; return; }
            const bool haveAnchor = (forward && !bof) || (!forward && !eof);
            if (haveAnchor) {
                ps = relative(row, forward);
                if (ps.empty()) { noMatch = true; return; }
            }
        }
        auto rs = fetch(ps, criteria, !forward, 1);
        noMatch = rs.empty();
        if (!noMatch) land(std::move(rs), false);
    }

    // ---- writing
    long long write()
    {
        Conn& k = conn();
        if (mode == Mode::None) throw notEditing();
        // After the engine has ended the caller's transaction, nothing is written.
        k.requireTransactionIntact();
        QStringList names;
        std::vector<Variant> vals;
        std::set<QString> seen;
        // Only dirty table columns are written. A base column selected twice under two names is
        // written once, with the first column's value, its name compared without case.
        for (int i = 0; i < int(cols.size()); ++i) {
            if (!dirty[i] || cols[i].origin.isEmpty()) continue;
            if (!seen.insert(cols[i].origin.toUpper()).second) continue;
            names << qi(cols[i].origin);
            vals.push_back(buf[i]);
        }
        long long key;
        if (mode == Mode::AddNew) {
            QString s;
            // With nothing set the row takes every default: INSERT ... DEFAULT VALUES.
            if (names.isEmpty()) s = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qi(table));
            else {
                QStringList ph;
                for (int i = 0; i < names.size(); ++i) ph << QStringLiteral("?%1").arg(i + 1);
                s = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(qi(table), names.join(u','), ph.join(u','));
            }
            k.runHook(s);
            Stmt st(k, s);
            st.bind(vals);
            // If the insert throws, mode stays AddNew, so the caller can change values and update
            // again or cancel.
            st.step();
            key = sqlite3_last_insert_rowid(k.h());
            // A query appends the new row at the end and rereads it, so defaults and trigger
            // changes show. A walk's position and window stay as they were.
            if (!live) {
                Row r;
                r.key = key;
                r.v = buf;
                if (keyCol >= 0) r.v[keyCol] = Variant(key);
                refreshRow(r, k.stamp());
                rows.push_back(std::move(r));
                // the position stays where it was: past the end stays past the end
                if (eof && !bof) cur = long(rows.size());
            }
        } else {
            // cur and row still name the edited row: every move clears mode, so no move can have
            // come between edit() and here.
            Row& r = live ? row : rows[cur];
            key = r.key;
            // With nothing set no statement runs, but the row is still reread below.
            if (!names.isEmpty()) {
                QStringList sets;
                for (int i = 0; i < names.size(); ++i) sets << names[i] + QStringLiteral(" = ?") + QString::number(i + 1);
                const QString s = QStringLiteral("UPDATE ") + qi(table) + QStringLiteral(" SET ") + sets.join(u',') +
                                  QStringLiteral(" WHERE rowid = ?") + QString::number(names.size() + 1);
                k.runHook(s);
                Stmt st(k, s);
                vals.push_back(Variant(key));
                st.bind(vals);
                st.step();
                // No row changed: the row was deleted since it was read, and
                // the edit must not vanish without a word.
                if (sqlite3_changes(k.h()) == 0) {
                    r.seen = -1;
                    throw DaoError(3167, QStringLiteral("Record is deleted."));
                }
                // A new value of the key column moves the row to that key.
                if (!tinfo.rowidAlias.isEmpty())
                    for (int i = 0; i < int(cols.size()); ++i)
                        if (dirty[i] && !buf[i].isNull() &&
                            cols[i].origin.compare(tinfo.rowidAlias, Qt::CaseInsensitive) == 0)
                            key = r.key = buf[i].toLongLong();
            }
            // -1 forces currentRow to reread, showing what the engine stored. mode is cleared
            // first, so a reread that throws 3167 still ends the edit.
            r.seen = -1;  // read it again
            mode = Mode::None;
            currentRow();
        }
        mode = Mode::None;
        return key;
    }

    void remove()
    {
        // mode is cleared, and currentRow checks that the row still exists before the DELETE runs.
        Conn& k = conn();
        requireEditable();
        k.requireTransactionIntact();
        mode = Mode::None;
        Row& r = currentRow();
        const QString s = QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(qi(table));
        k.runHook(s);
        Stmt st(k, s);
        st.bind({Variant(r.key)});
        st.step();
        if (sqlite3_changes(k.h()) == 0) {
            r.seen = -1;
            throw DaoError(3167, QStringLiteral("Record is deleted."));
        }
        // A query erases the row, so cur names the following row, which deleted hides until a
        // move. A walk keeps row as the anchor and drops the window.
        if (!live) rows.erase(rows.begin() + cur);
        deleted = true;
        win.clear();
        wi = -1;
    }
};

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::~Recordset() = default;

RecordsetType Recordset::type() const { return d->type; }
// Both go through conn(), so a closed recordset throws 3420 instead of reporting a flag.
bool Recordset::eof() const { d->conn(); return d->eof; }
bool Recordset::bof() const { d->conn(); return d->bof; }
void Recordset::moveFirst() { d->conn(); d->first(); }
void Recordset::moveLast() { d->conn(); d->last(); }
void Recordset::moveNext() { d->conn(); d->next(); }
void Recordset::movePrevious() { d->conn(); d->previous(); }

void Recordset::move(int rows)
{
    d->conn();
    // Move 0 rereads the current row, throwing when there is none.
    if (rows == 0) {
        d->currentRow();
        return;
    }
    // From bof or eof there is no row to count from; after a delete, moving is allowed.
    if (!d->onRow() && !d->deleted) throw noCurrent();
    if (!d->live) {
        d->mode = Impl::Mode::None;
        long base = d->cur;
        // After a delete cur already holds the next row, so a forward move counts from cur-1. With
        // rows 0..5 and row 2 deleted, cur stays 2 (the old row 3): Move 1 lands there, Move -1 on
        // row 1.
        if (d->deleted && rows > 0) base = d->cur - 1;
        long target = base + rows;
        d->deleted = false;
        const long n = long(d->rows.size());
        // Out of range gives bof or eof; the other flag is also set only when there are no rows.
        if (target < 0) { d->cur = -1; d->bof = true; d->eof = n == 0; }
        else if (target >= n) { d->cur = n; d->eof = true; d->bof = n == 0; }
        else { d->cur = target; d->bof = d->eof = false; }
        return;
    }
    // A walk steps one row at a time, mostly inside the window, and stops at either edge.
    for (int i = 0; i < std::abs(rows); ++i) {
        if (rows > 0) { d->next(); if (d->eof) break; }
        else { d->previous(); if (d->bof) break; }
    }
}

long Recordset::recordCount() const
{
    Conn& k = d->conn();
    // A query counts the rows it holds, added ones included and deleted ones excluded; a walk
    // counts the table every time.
    if (!d->live) return long(d->rows.size());
    Stmt st(k, QStringLiteral("SELECT count(*) FROM %1").arg(qi(d->table)));
    st.step();
    return long(st.value(0).toLongLong());
}

long Recordset::absolutePosition() const
{
    Conn& k = d->conn();
    // Zero-based, and -1 off a row. In a walk the "<" spans from the current row cover every
    // earlier row once, so their counts add up to its position.
    if (!d->onRow()) return -1;
    if (!d->live) return d->cur;
    long n = 0;
    for (const Impl::Span& p : d->relative(d->row, false)) {
        Stmt st(k, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(qi(d->table), p.where));
        st.bind(p.binds);
        st.step();
        n += long(st.value(0).toLongLong());
    }
    return n;
}

void Recordset::setAbsolutePosition(long pos)
{
    d->conn();
    d->mode = Impl::Mode::None;
    // Zero-based; a walk reads the one row at OFFSET pos in walk order.
    if (pos < 0) throw DaoError(3001, QStringLiteral("Invalid argument."));
    if (!d->live) {
        if (pos >= long(d->rows.size())) throw DaoError(3001, QStringLiteral("Invalid argument."));
        d->cur = pos;
        d->bof = d->eof = d->deleted = false;
        return;
    }
    auto rs = d->query({}, {}, false, 1, pos);
    if (rs.empty()) throw DaoError(3001, QStringLiteral("Invalid argument."));
    d->land(std::move(rs), false);
}

int Recordset::fieldCount() const { d->conn(); return int(d->cols.size()); }

QString Recordset::fieldName(int i) const
{
    d->conn();
    if (i < 0 || i >= int(d->cols.size())) throw notFound(QString::number(i));
    return d->cols[i].name;
}

bool Recordset::hasField(const QString& name) const { d->conn(); return d->col(name) >= 0; }
FieldType Recordset::fieldType(const QString& name) const { d->conn(); return d->cols[d->colOrThrow(name)].def.type; }
Variant Recordset::value(const QString& field) const { d->conn(); return d->value(d->colOrThrow(field)); }
Variant Recordset::value(int index) const { return d->value(index); }

void Recordset::setValue(const QString& field, const Variant& v)
{
    d->conn();
    const int i = d->colOrThrow(field);
    if (d->mode == Impl::Mode::None) throw notEditing();
    // Columns without an origin (computed, or from another table) cannot be set.
    if (d->cols[i].origin.isEmpty()) throw DaoError(3164, QStringLiteral("Field '%1' can't be updated.").arg(field));
    // Conversion happens here, so 3349, 3163 and 3421 arise on setting rather than on update().
    d->buf[i] = coerce(d->cols[i].def, v);
    d->dirty[i] = true;
}

void Recordset::addNew()
{
    d->conn();
    d->requireEditable();
    d->mode = Impl::Mode::AddNew;
    // Table columns show their defaults, computed columns Null. Nothing is dirty, so an untouched
    // column is left to the engine's own default when the row is written.
    d->buf.assign(d->cols.size(), Variant());
    for (int i = 0; i < int(d->cols.size()); ++i)
        if (!d->cols[i].origin.isEmpty()) d->buf[i] = d->cols[i].def.defaultValue;
    d->dirty.assign(d->cols.size(), false);
}

void Recordset::edit()
{
    d->conn();
    d->requireEditable();
    // mode is cleared first, so if currentRow throws (no row, or deleted), no earlier AddNew or
    // Edit stays pending.
    d->mode = Impl::Mode::None;
    d->buf = d->currentRow().v;
    d->dirty.assign(d->cols.size(), false);
    d->mode = Impl::Mode::Edit;
}

long long Recordset::update() { return d->write(); }

void Recordset::cancelUpdate()
{
    d->conn();
    if (d->mode == Impl::Mode::None) throw notEditing();
    d->mode = Impl::Mode::None;
}

bool Recordset::editing() const { return d->mode != Impl::Mode::None; }
void Recordset::remove() { d->remove(); }

void Recordset::setIndex(const QString& indexName)
{
    Conn& k = d->conn();
    // Only a table walk has indexes; queries report 3251.
    if (!d->live) throw DaoError(3251, QStringLiteral("Operation is not supported for this type of object."));
    // Choosing the index in use again keeps the position (a look-up that sets
    // the index before each Seek costs one Seek).
    if (!d->indexName.isEmpty() && d->indexName.compare(indexName, Qt::CaseInsensitive) == 0) return;
    const IndexInfo* ix = findIndex(d->tinfo, indexName);
    if (!ix) {
        // The catalogue may have changed (an upgrade adds a column and an
        // index over it): the columns follow, so the index's fields are ours.
        TableInfo now = loadTable(k, d->table);
        if (findIndex(now, indexName)) {
            d->tinfo = std::move(now);
            d->mode = Impl::Mode::None;
            d->cols.clear();
            for (const FieldDef& f : d->tinfo.fields) d->cols.push_back({f.name, f.name, f});
            d->win.clear();
            d->wi = -1;
            ix = findIndex(d->tinfo, indexName);
        }
    }
    if (!ix) throw DaoError(3015, QStringLiteral("'%1' isn't an index in this table.").arg(indexName));
    d->order.clear();
    // Index columns missing from fields are skipped. COLLATE is added only when the index's
    // collation differs from the column's, so the walk sorts and compares exactly as the index
    // does: a BINARY index on a NOCASE column gives "Name" COLLATE BINARY.
    for (int i = 0; i < ix->cols.size(); ++i) {
        const int f = d->tinfo.fieldIndex(ix->cols[i]);
        if (f < 0) continue;
        QString expr = qi(d->tinfo.fields[f].name);
        if (ix->colls[i].compare(d->tinfo.collations[f], Qt::CaseInsensitive) != 0)
            expr += QStringLiteral(" COLLATE ") + ix->colls[i];
        d->order.push_back({expr, f});
    }
    d->indexName = indexName;
    // The position goes to the first row in the new order.
    d->firstQuiet();
}

QString Recordset::index() const { return d->indexName; }

void Recordset::seek(const QString& op, std::initializer_list<Variant> keys)
{
    seek(op, std::vector<Variant>(keys));
}

void Recordset::seek(const QString& op, const std::vector<Variant>& keys)
{
    d->conn();
    if (!d->live) throw DaoError(3251, QStringLiteral("Operation is not supported for this type of object."));
    if (d->order.empty()) throw DaoError(3019, QStringLiteral("Operation invalid without a current index."));
    const QString o = op.trimmed();
    // Fewer keys than index columns seek on a leading part of the index.
    if (keys.empty() || keys.size() > d->order.size() ||
        !(o == u"=" || o == u">=" || o == u">" || o == u"<=" || o == u"<"))
        throw DaoError(3001, QStringLiteral("Invalid argument."));
    d->mode = Impl::Mode::None;
    QStringList exprs;
    for (size_t i = 0; i < keys.size(); ++i) exprs << d->order[i].expr;
    std::vector<Impl::Span> ps;
    bool desc = false;
    // With "=", each key is an equality, or IS NULL for a Null key; the first match in walk order
    // wins.
    if (o == u"=") {
        Impl::Span p;
        QStringList parts;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].isNull()) { parts << exprs[int(i)] + QStringLiteral(" IS NULL"); continue; }
            p.binds.push_back(keys[i]);
            parts << exprs[int(i)] + QStringLiteral(" = ?");
        }
        p.where = parts.join(QStringLiteral(" AND "));
        ps.push_back(p);
    } else {
        // Other operators use spans on the given key columns only, without rowid; "<" and "<="
        // search downward, so the nearest row below comes first. seek("<", {5}) tries Date < 5,
        // then Date IS NULL, descending.
        ps = Impl::spans(exprs, keys, o);
        desc = o.startsWith(u'<');
        // "<" with a Null key gives no spans; "0" then matches nothing and noMatch is set.
        if (ps.empty()) ps.push_back({QStringLiteral("0"), {}});
    }
    auto rs = d->fetch(ps, {}, desc, 1);
    d->noMatch = rs.empty();
    // No match leaves no current row: bof and eof are both set, unlike find(), which keeps the
    // position.
    if (d->noMatch) {
        d->bof = d->eof = true;
        d->deleted = false;
        d->win.clear();
        d->wi = -1;
        return;
    }
    d->land(std::move(rs), false);
}

// The criteria go through translateJetSql like any statement, so Left( becomes JetLeft(.
void Recordset::findFirst(const QString& criteria) { d->find(translateJetSql(criteria), true, true); }
void Recordset::findNext(const QString& criteria) { d->find(translateJetSql(criteria), true, false); }
void Recordset::findLast(const QString& criteria) { d->find(translateJetSql(criteria), false, true); }
void Recordset::findPrevious(const QString& criteria) { d->find(translateJetSql(criteria), false, false); }
bool Recordset::noMatch() const { return d->noMatch; }

void Recordset::requery()
{
    d->conn();
    d->mode = Impl::Mode::None;
    // A walk goes back to its first row; a query runs again, reads every row and goes to the
    // first.
    if (d->live) d->firstQuiet();
    else d->fetchAll();
}

void Recordset::close()
{
    // Only this recordset closes; the shared connection stays open, and later calls throw 3420.
    d->closed = true;
    d->rows.clear();
    d->win.clear();
}

long long Recordset::currentKey() const
{
    d->conn();
    // A read-only query has no key to report.
    if (!d->live && !d->editable) throw readOnly();
    return d->currentRow().key;
}

// ===========================================================================
// Database

struct Database::Impl {
    // Shared with every recordset opened from this database.
    std::shared_ptr<Conn> c = std::make_shared<Conn>();
};

Database::Database(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
// Closing on destruction leaves surviving recordsets with a connection whose handle is null.
Database::~Database() { close(); }

namespace {

std::shared_ptr<Conn> connect(const QString& path, int flags)
{
    auto c = std::make_shared<Conn>();
    c->path = path;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        sqlite3_close(db);
        throw sqlError(rc, msg + QStringLiteral(": ") + path, {});
    }
    // Extended codes let sqlError see codes such as SQLITE_CONSTRAINT_UNIQUE; the busy timeout
    // waits up to 2000 ms on a lock before SQLITE_BUSY, which maps to 3260.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    c->db = db;
    // Reading the catalogue tells a database from any other file.
    char* err = nullptr;
    // Opening reads nothing from the file, so a file that is not a database fails only on its
    // first read, made here.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
        c->db = nullptr;
        if ((rc & 0xff) == SQLITE_NOTADB)
            throw DaoError(3343, QStringLiteral("Unrecognized database format '%1'.").arg(path));
        throw sqlError(rc, msg, {});
    }
    // Functions belong to one connection, so each new connection registers them.
    registerFunctions(db);
    return c;
}

} // namespace

std::unique_ptr<Database> Database::open(const QString& path, bool exclusive, bool readOnly, const QString& connect_)
{
    Q_UNUSED(exclusive);
    Q_UNUSED(connect_);  // ";PWD=..." is accepted and not enforced
    QFileInfo fi(path);
    // Checked first, so a missing file or a directory reports 3024 with its path.
    if (path.isEmpty() || !fi.exists() || fi.isDir())
        throw DaoError(3024, QStringLiteral("Could not find file '%1'.").arg(path));
    auto impl = std::make_unique<Impl>();
    impl->c = connect(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    return std::unique_ptr<Database>(new Database(std::move(impl)));
}

std::unique_ptr<Database> Database::create(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL fails when the file exists (3204); any other failure is 3044. fchmod sets 0600
    // exactly, whatever the umask took off.
    int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) throw DaoError(3204, QStringLiteral("Database already exists: %1").arg(path));
        throw DaoError(3044, QStringLiteral("'%1' isn't a valid path.").arg(path));
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    auto impl = std::make_unique<Impl>();
    // O_EXCL made the file ours, so removing it on any failure leaves nothing behind.
    try {
        impl->c = connect(path, SQLITE_OPEN_READWRITE);
        sqlite3_exec(impl->c->db, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);  // writes the header
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return std::unique_ptr<Database>(new Database(std::move(impl)));
}

QString Database::name() const { return d->c->path; }
bool Database::isOpen() const { return d->c->db != nullptr; }

void Database::close()
{
    // Calling close twice does nothing. sqlite3_close_v2 waits for unfinalised statements before
    // freeing the handle; depth goes to 0, since any transaction ends with the handle.
    if (!d->c->db) return;
    sqlite3_close_v2(d->c->db);
    d->c->db = nullptr;
    d->c->depth = 0;
}

void Database::execute(const QString& sql, ExecuteOption options)
{
    Conn& c = *d->c;
    c.h();
    c.requireTransactionIntact();
    // Without FailOnError each statement's error is swallowed so the rest of the script runs, and
    // INSERT and UPDATE are made OR IGNORE.
    const bool fail = options & FailOnError;
    const QStringList statements = splitStatements(sql);
    const long long before = c.changes();
    static const QRegularExpression dropIndexRe(
        QStringLiteral("^\\s*DROP\\s+INDEX\\s+(\\[[^\\]]*\\]|\"[^\"]*\"|\\S+)\\s+ON\\s+(\\[[^\\]]*\\]|\"[^\"]*\"|\\S+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insertRe(QStringLiteral("^\\s*INSERT\\s+INTO\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression updateRe(QStringLiteral("^\\s*UPDATE\\s+(?!OR\\b)"), QRegularExpression::CaseInsensitiveOption);
    try {
        for (const QString& one : statements) {
            try {
                // The hook sees the whole text when it holds one statement, otherwise each piece.
                c.runHook(statements.size() == 1 ? sql : one);
                QString s = translateJetSql(one);
                // "DROP INDEX Date ON Orders" looks the index up by stored or shown name and runs
                // DROP INDEX "Orders_Date"; the rowid key has no index to drop, so it reports
                // 3011.
                auto dm = dropIndexRe.match(s);
                if (dm.hasMatch()) {
                    TableInfo t = loadTable(c, dm.captured(2));
                    const IndexInfo* ix = findIndex(t, unbracket(dm.captured(1)));
                    if (!ix || ix->sqlName.isEmpty())
                        throw DaoError(3011, QStringLiteral("Index '%1' not found.").arg(dm.captured(1)));
                    s = QStringLiteral("DROP INDEX ") + qi(ix->sqlName);
                }
                if (!fail) {
                    // "INSERT INTO" only, so INSERT OR REPLACE keeps its clause; the look-ahead
                    // keeps an UPDATE OR ... as written.
                    s.replace(insertRe, QStringLiteral("INSERT OR IGNORE INTO"));
                    s.replace(updateRe, QStringLiteral("UPDATE OR IGNORE "));
                }
                Stmt st(c, s);
                // Stepped to the end; rows a SELECT returns are discarded.
                while (st.step()) {
                }
            } catch (const DaoError&) {
                if (fail) throw;
            }
        }
    } catch (...) {
        // recordsAffected also counts the statements that ran before the failure.
        c.affected = c.changes() - before;
        throw;
    }
    c.affected = c.changes() - before;
}

void Database::execute(const QString& sql, const std::vector<Variant>& params, ExecuteOption options)
{
    Conn& c = *d->c;
    c.h();
    c.requireTransactionIntact();
    const long long before = c.changes();
    try {
        c.runHook(sql);
        QString s = translateJetSql(sql.trimmed());
        // One statement, with trailing ";" removed; unlike the script form, no OR IGNORE rewrite
        // is made.
        while (s.endsWith(u';')) { s.chop(1); s = s.trimmed(); }
        Stmt st(c, s);
        st.bind(params);
        while (st.step()) {
        }
    } catch (const DaoError&) {
        c.affected = c.changes() - before;
        if (options & FailOnError) throw;
        return;
    }
    c.affected = c.changes() - before;
}

long long Database::recordsAffected() const { return d->c->affected; }
long long Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(d->c->h()); }

RecordsetPtr Database::openRecordset(const QString& nameOrSql, RecordsetType type)
{
    return openRecordset(nameOrSql, {}, type);
}

RecordsetPtr Database::openRecordset(const QString& sql, const std::vector<Variant>& params, RecordsetType type)
{
    Conn& c = *d->c;
    c.h();
    c.runHook(sql);
    auto impl = std::make_unique<Recordset::Impl>();
    impl->c = d->c;
    impl->type = type;
    impl->params = params;
    // A bare name (an identifier or a bracketed name, optionally with a ";") opens a table or
    // view; anything else is SQL.
    static const QRegularExpression nameRe(QStringLiteral("^\\s*(\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_$]*)\\s*;?\\s*$"));
    auto m = nameRe.match(sql);
    if (m.hasMatch()) {
        const QString name = unbracket(m.captured(1));
        const QString stored = storedTableName(c, name);
        if (stored.isEmpty())
            throw DaoError(3078, QStringLiteral("Cannot find the input table or query '%1'.").arg(name));
        // A view, or any snapshot, becomes a query of SELECT *, with Table demoted to Dynaset. A
        // table opened as Dynaset or Table is a live walk, and its type stays as asked.
        if (type == RecordsetType::Snapshot || !tableExists(stored)) {
            if (type == RecordsetType::Table) impl->type = RecordsetType::Dynaset;
            impl->sql = QStringLiteral("SELECT * FROM ") + qi(stored);
            impl->openQuery();
        } else {
            impl->live = true;
            impl->openTable(stored);
        }
    } else {
        // SQL text cannot be a table walk, so Table becomes Dynaset.
        if (type == RecordsetType::Table) impl->type = RecordsetType::Dynaset;
        QString s = sql.trimmed();
        while (s.endsWith(u';')) { s.chop(1); s = s.trimmed(); }
        impl->sql = translateJetSql(s);
        impl->openQuery();
    }
    return RecordsetPtr(new Recordset(std::move(impl)));
}

Variant Database::scalar(const QString& sql, const std::vector<Variant>& params)
{
    Conn& c = *d->c;
    c.h();
    c.runHook(sql);
    QString s = sql.trimmed();
    while (s.endsWith(u';')) { s.chop(1); s = s.trimmed(); }
    Stmt st(c, translateJetSql(s));
    st.bind(params);
    // The first column of the first row, or Null when there is no row.
    if (!st.step() || st.columns() == 0) return {};
    return st.value(0);
}

void Database::beginTrans()
{
    Conn& c = *d->c;
    c.h();
    // Inside a transaction the engine has ended, a new one would commit on
    // its own what the caller means to be part of the outer one.
    c.requireTransactionIntact();
    // Level 0 runs BEGIN; deeper levels run SAVEPOINT kb_spN with N the depth before the
    // increment, so the second level is kb_sp1.
    Stmt st(c, c.depth == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT kb_sp%1").arg(c.depth));
    st.step();
    ++c.depth;
}

void Database::commitTrans()
{
    Conn& c = *d->c;
    c.h();
    if (c.transactionLost()) {
        // This level is over either way; each level above still ends with
        // its own commit or rollback.
        --c.depth;
        // The engine's rollback may have undone rows read earlier, so the stamp moves.
        ++c.epoch;
        throw DaoError(3034, QStringLiteral("The transaction was rolled back by the engine."));
    }
    if (c.depth == 0) throw DaoError(3034, QStringLiteral("You tried to commit or rollback without BeginTrans."));
    // Depth 1 commits; deeper levels release the savepoint they began: at depth 3 that is kb_sp2.
    Stmt st(c, c.depth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE kb_sp%1").arg(c.depth - 1));
    st.step();
    --c.depth;
}

void Database::rollback()
{
    Conn& c = *d->c;
    c.h();
    ++c.epoch;  // rows read inside the transaction may be gone or changed back
    // The engine has already rolled back: only the level is counted down.
    if (c.transactionLost()) { --c.depth; return; }
    if (c.depth == 0) throw DaoError(3034, QStringLiteral("You tried to commit or rollback without BeginTrans."));
    if (c.depth == 1) {
        Stmt st(c, QStringLiteral("ROLLBACK"));
        st.step();
    } else {
        // ROLLBACK TO undoes the savepoint's changes but keeps it open; RELEASE then ends it, so
        // the level is gone.
        const QString sp = QStringLiteral("kb_sp%1").arg(c.depth - 1);
        { Stmt st(c, QStringLiteral("ROLLBACK TO ") + sp); st.step(); }
        { Stmt st(c, QStringLiteral("RELEASE ") + sp); st.step(); }
    }
    --c.depth;
}

int Database::transactionDepth() const { return d->c->db ? d->c->depth : 0; }

bool Database::inTransaction() const
{
    const Conn& c = *d->c;
    // True only while the engine still holds the transaction, unlike transactionDepth.
    return c.db && c.depth > 0 && !sqlite3_get_autocommit(c.db);
}

bool Database::tableExists(const QString& table) const
{
    const Conn& c = *d->c;
    // Tables only, not views, compared without case after removing brackets.
    Stmt st(c, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    st.bind({Variant(unbracket(table))});
    return st.step();
}

bool Database::fieldExists(const QString& table, const QString& field) const
{
    if (!tableExists(table)) return false;
    return loadTable(*d->c, table).fieldIndex(unbracket(field)) >= 0;
}

bool Database::indexExists(const QString& table, const QString& index) const
{
    if (!tableExists(table)) return false;
    TableInfo t = loadTable(*d->c, table);
    return findIndex(t, unbracket(index)) != nullptr;
}

QStringList Database::tableNames() const
{
    // Internal sqlite_ tables are left out; the escape makes "_" literal, and ORDER BY rowid lists
    // tables in catalogue order.
    Stmt st(*d->c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList out;
    while (st.step()) out << st.value(0).toString();
    return out;
}

TableDef Database::tableDef(const QString& table) const
{
    TableInfo t = loadTable(*d->c, table);
    TableDef def;
    def.name = t.name;
    def.fields = t.fields;
    // Each index is reported under its shown name, the rowid key as PrimaryKey.
    for (const IndexInfo& ix : t.indexes) def.indexes.push_back({ix.jetName, ix.cols, ix.unique, ix.primary});
    return def;
}

void Database::setStatementHook(std::function<void(const QString&)> hook) { d->c->hook = std::move(hook); }

// The raw handle, null after close.
sqlite3* Database::handle() const { return d->c->db; }

} // namespace dao
