/*
 * Holds the sqlite-backed connection layer under the dao objects. `Conn` wraps one `sqlite3`
 * handle and lazily builds a `Cache`: prepared statements in recently-used order keyed by text,
 * the table and view names, a `TableInfo` per table, a `QueryShape` per query, and translated
 * query texts. `checkSchema` drops the catalogue parts whenever `schema_version` moves. `Stmt`
 * borrows a cached or kept statement, or prepares a private copy when that one is already lent.
 * Its `step` feeds change tracking: the update hook stamps each table with a clock value, and
 * writes the hook cannot see mark every table changed. `loadShape` decides whether a query's rows
 * can be written back to one table through a rowid. `syncExternal` and `data_version` let look-ups
 * be kept for the rest of a checked transaction.
 */
#include "platform/dao/Connection.h"

#include "platform/dao/Errors.h"
#include "platform/dao/JetSql.h"
#include "platform/dao/Storage.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace dao::detail {

namespace {

// Sized for the distinct statements of a dive move plus the statements the
// recordsets write; a look-up with its key written into the text takes a
// slot per key, and the oldest of those go first.
constexpr int kStatementCacheSize = 256;
// Bounds the shape, typed-text and translated-text caches, each of which is emptied whole on
// reaching it rather than trimmed.
constexpr int kShapeCacheSize = 256;

// Bit flags that `kindOf` combines for a statement.
enum Kind { ReadOnly = 1, Dml = 2, Replace = 4, Rollback = 8, TxnEdge = 16 };

// Example: "INSERT OR REPLACE INTO t ..." gives `Dml | Replace` without `ReadOnly`; "ROLLBACK"
// gives `Rollback | TxnEdge`.
int kindOf(sqlite3_stmt* st, const QString& sql)
{
    int k = 0;
    if (sqlite3_stmt_readonly(st)) k |= ReadOnly;
    const QString w = firstWord(sql);
    // A statement led by WITH is counted as a write, since a common table expression can front an
    // INSERT, UPDATE or DELETE.
    if (w == u"INSERT" || w == u"UPDATE" || w == u"DELETE" || w == u"REPLACE" || w == u"WITH") k |= Dml;
    if (w == u"ROLLBACK") k |= Rollback;
    // A savepoint inside a transaction neither begins nor ends it.
    if (w == u"BEGIN" || w == u"COMMIT" || w == u"END" || w == u"ROLLBACK") k |= TxnEdge;
    // Rows a REPLACE removes are not reported to the update hook.
    if (sql.contains(u"REPLACE", Qt::CaseInsensitive)) k |= Replace;
    return k;
}

// Prepares the one statement of sql; anything after it other than blanks,
// comments and ";" would be dropped without a word, so it is refused.
sqlite3_stmt* prepareOne(sqlite3* db, const QString& sql, bool persistent)
{
    // `u` must outlive the loop below, since `tail` points into its bytes.
    QByteArray u = sql.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* st = nullptr;
    // The persistent flag asks the engine to expect a long-lived statement; loaned copies pass 0.
    int rc = sqlite3_prepare_v3(db, u.constData(), int(u.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0, &st,
                                &tail);
    if (rc != SQLITE_OK) {
        DaoError e = sqlError(rc, QString::fromUtf8(sqlite3_errmsg(db)), sql);
        // On failure `st` is normally null, and finalising a null statement does nothing.
        sqlite3_finalize(st);
        throw e;
    }
    // Text holding only blanks or comments prepares to no statement at all.
    if (!st) throw DaoError(3075, QStringLiteral("Empty statement"));
    const char* end = u.constData() + u.size();
    // Each leftover piece must prepare to nothing and move forward. Example: "SELECT 1; -- note"
    // leaves a comment that prepares empty and reaches the end; "SELECT 1; SELECT 2" yields a
    // second statement and is refused. The `next == tail` check stops a loop that makes no
    // progress.
    while (tail && tail < end) {
        sqlite3_stmt* more = nullptr;
        const char* next = nullptr;
        rc = sqlite3_prepare_v2(db, tail, int(end - tail), &more, &next);
        sqlite3_finalize(more);
        if (rc != SQLITE_OK || more || next == tail) {
            sqlite3_finalize(st);
            throw DaoError(3075, QStringLiteral("Characters found after end of SQL statement. [%1]").arg(sql.simplified()));
        }
        tail = next;
    }
    return st;
}

// A column default is evaluated by selecting it as an expression. One that fails to prepare or run
// gives Null instead of an error.
Variant constantValue(Conn& c, const QString& expr)
{
    try {
        Stmt st(c, QStringLiteral("SELECT ") + expr);
        return st.step() ? st.value(0) : Variant();
    } catch (const DaoError&) {
        return {};
    }
}

TableInfo loadTable(Conn& c, const QString& stored)
{
    TableInfo t;
    t.name = stored;
    QByteArray tn = t.name.toUtf8();
    QStringList pkCols;
    {
        // `table_info` columns: 1 name, 2 declared type, 3 not-null flag, 4 default text, 5 the
        // column's 1-based place in the primary key (0 when outside it).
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
            // Asks the engine for the column's collation and AUTOINCREMENT flag; an AUTOINCREMENT
            // column becomes a Counter.
            sqlite3_table_column_metadata(c.h(), "main", tn.constData(), cn.constData(), nullptr, &coll, nullptr,
                                          nullptr, &autoinc);
            if (autoinc) f.type = FieldType::Counter;
            t.collations << QString::fromUtf8(coll ? coll : "BINARY");
            if (pk > 0) { pkCols << f.name; pkOrder.push_back(pk); }
            t.fields.push_back(f);
        }
        // A lone primary key declared exactly INTEGER is the table's rowid under another name. INT
        // or BIGINT would not be.
        if (pkCols.size() == 1) {
            int i = t.fieldIndex(pkCols[0]);
            if (t.fields[i].declaredType.compare(u"INTEGER", Qt::CaseInsensitive) == 0) t.rowidAlias = pkCols[0];
        } else if (pkCols.size() > 1) {
            QStringList sorted(pkCols.size());
            for (int i = 0; i < pkCols.size(); ++i) sorted[pkOrder[i] - 1] = pkCols[i];
            pkCols = sorted;
        }
    }
    // A rowid alias has no index entry of its own, so a PrimaryKey index is made up for it. Its
    // empty `sqlName` leaves `findIndex` to find it by `jetName`.
    if (!t.rowidAlias.isEmpty()) {
        IndexInfo pk;
        pk.jetName = QStringLiteral("PrimaryKey");
        pk.cols << t.rowidAlias;
        pk.colls << QStringLiteral("BINARY");
        pk.unique = pk.primary = true;
        t.indexes.push_back(pk);
    }
    std::vector<IndexInfo> list;
    {
        // `index_list` columns: 1 index name, 2 unique flag, 3 origin, which is "pk" for an index
        // made by a PRIMARY KEY constraint.
        Stmt il(c, QStringLiteral("PRAGMA index_list(%1)").arg(qi(t.name)));
        while (il.step()) {
            IndexInfo ix;
            ix.sqlName = il.value(1).toString();
            ix.unique = il.value(2).toLongLong() != 0;
            ix.primary = il.value(3).toString() == u"pk";
            list.push_back(ix);
        }
    }
    for (IndexInfo& ix : list) {
        Stmt xi(c, QStringLiteral("PRAGMA index_xinfo(%1)").arg(qi(ix.sqlName)));
        while (xi.step()) {
            // Column 5 is 0 for the trailing rowid entries that are not part of the key. A null
            // name (column 2) marks the rowid or an expression; both are left out.
            if (xi.value(5).toLongLong() == 0 || xi.value(2).isNull()) continue;
            ix.cols << xi.value(2).toString();
            ix.colls << (xi.value(4).isNull() ? QStringLiteral("BINARY") : xi.value(4).toString());
        }
        // Example: table "Dives" with index "dives_date" gives `jetName` "date". An index named
        // just "Dives_" keeps its whole name.
        const QString prefix = t.name + u'_';
        if (ix.primary) ix.jetName = QStringLiteral("PrimaryKey");
        else if (ix.sqlName.startsWith(prefix, Qt::CaseInsensitive) && ix.sqlName.size() > prefix.size())
            ix.jetName = ix.sqlName.mid(prefix.size());
        else ix.jetName = ix.sqlName;
        t.indexes.push_back(ix);
    }
    return t;
}

// Where the outermost FROM of a query starts (-1 when there is none).
int outerFrom(const QString& sql)
{
    // Quoted names and strings are skipped to their closing mark, and parentheses are counted so
    // that a FROM inside a subquery is passed over.
    int depth = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar ch = sql[i];
        if (ch == u'\'' || ch == u'"' || ch == u'`' || ch == u'[') {
            const QChar close = ch == u'[' ? u']' : ch;
            int j = i + 1;
            while (j < n && sql[j] != close) ++j;
            i = j;
        } else if (ch == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
        } else if (ch == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment gives -1.
            if (end < 0) return -1;
            i = end + 1;
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            --depth;
        } else if (depth == 0 && (ch == u'F' || ch == u'f') && (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == u'_')) &&
                   sql.mid(i, 4).compare(u"FROM", Qt::CaseInsensitive) == 0 &&
                   (i + 4 >= n || !(sql[i + 4].isLetterOrNumber() || sql[i + 4] == u'_'))) {
            return i;
        }
    }
    return -1;
}

QStringList queryPlan(Conn& k, const QString& sql)
{
    QStringList out;
    Stmt st(k, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    while (st.step()) {
        // Column 3 of EXPLAIN QUERY PLAN is the plan's text line.
        QString line = st.value(3).toString();
        // A rowid-only query can be covered by an index that the full query reads through. Folding
        // the two wordings lets their plans compare equal.
        line.replace(QStringLiteral("USING COVERING INDEX"), QStringLiteral("USING INDEX"));
        out << line;
    }
    return out;
}

// The query with its columns replaced by the base table's rowid, when it
// walks the same table or index in the same way without sorting: then it
// gives the rows in the same order, ties included, for far less work.
QString keysQuery(Conn& k, const QueryShape& s, const QString& sql)
{
    // Every column must be a table column under its own name. "SELECT Depth AS d ..." is refused.
    for (const auto& ci : s.cols)
        if (ci.name.compare(ci.origin, Qt::CaseInsensitive) != 0) return {};
    static const QRegularExpression selRe(QStringLiteral("^\\s*SELECT\\s"), QRegularExpression::CaseInsensitiveOption);
    if (!selRe.match(sql).hasMatch()) return {};
    const int from = outerFrom(sql);
    if (from < 0) return {};
    // Example: "SELECT a, b FROM t WHERE x ORDER BY a" becomes a select of t's rowid followed by
    // "FROM t WHERE x ORDER BY a".
    const QString keys = QStringLiteral("SELECT ") + qi(s.table) + QStringLiteral(".rowid ") + sql.mid(from);
    try {
        {
            Stmt test(k, keys);
            if (test.columns() != 1 || sqlite3_bind_parameter_count(test.get()) != 0) return {};
            const char* kt = sqlite3_column_table_name(test.get(), 0);
            // The single column must really be the base table's rowid, not one read through a view
            // or subquery.
            if (!kt || s.table.compare(QString::fromUtf8(kt), Qt::CaseInsensitive) != 0) return {};
        }
        const QStringList mine = queryPlan(k, keys);
        // The plans must match line for line, so the two queries walk the same structures in the
        // same order.
        if (mine.isEmpty() || mine != queryPlan(k, s.runSql)) return {};
        for (const QString& line : mine)
            if (line.contains(QStringLiteral("TEMP B-TREE")) || line.contains(QStringLiteral("MULTI-INDEX"))) return {};
    } catch (const DaoError&) {
        return {};
    }
    return keys;
}

// Never steps a statement; it only prepares them to read metadata and compare plans.
QueryShape loadShape(Conn& k, const QString& sql, bool snapshot)
{
    QueryShape s;
    QStringList tables;
    {
        Stmt probe(k, sql);
        const int n = probe.columns();
        for (int i = 0; i < n; ++i) {
            QueryShape::Column ci;
            ci.name = QString::fromUtf8(sqlite3_column_name(probe.get(), i));
            const char* t = sqlite3_column_table_name(probe.get(), i);
            const char* o = sqlite3_column_origin_name(probe.get(), i);
            const char* d = sqlite3_column_decltype(probe.get(), i);
            // A computed column has no table and is recorded with an empty name.
            tables << QString::fromUtf8(t ? t : "");
            ci.origin = QString::fromUtf8(o ? o : "");
            ci.def.name = ci.name;
            ci.def.declaredType = QString::fromUtf8(d ? d : "");
            ci.def.type = fieldTypeOf(ci.def.declaredType, &ci.def.size);
            s.cols.push_back(ci);
        }
    }
    // Editable when every column that comes from a table comes from the same one.
    QString base;
    // A snapshot is never editable.
    bool one = !snapshot;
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
    // A query whose columns are all computed has no base table.
    if (base.isEmpty() || setRe.match(outer).hasMatch()) one = false;
    // A join repeats a row or stands a row of Nulls in for a missing
    // one; neither can be written back as the row it shows.
    static const QRegularExpression fromRe(
        QStringLiteral("\\bFROM\\b(.*?)(?:\\b(?:WHERE|GROUP|ORDER|HAVING|LIMIT|WINDOW)\\b|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression joinRe(QStringLiteral("\\bJOIN\\b|,"), QRegularExpression::CaseInsensitiveOption);
    if (one) {
        auto fm = fromRe.match(outer);
        // Example: "FROM a, b" or "FROM a JOIN b" makes the query read-only. The FROM clause is
        // read up to the first WHERE, GROUP, ORDER, HAVING, LIMIT or WINDOW.
        if (fm.hasMatch() && joinRe.match(fm.captured(1)).hasMatch()) one = false;
    }
    s.runSql = sql;
    if (one) {
        s.tinfo = k.table(base);
        s.table = s.tinfo->name;
        const TableInfo& ti = *s.tinfo;
        // A column showing the base table's rowid alias serves as the key as it stands.
        if (!ti.rowidAlias.isEmpty())
            for (int i = 0; i < int(s.cols.size()); ++i)
                if (tables[i].compare(s.table, Qt::CaseInsensitive) == 0 &&
                    s.cols[i].origin.compare(ti.rowidAlias, Qt::CaseInsensitive) == 0) { s.keyCol = i; break; }
        if (s.keyCol < 0) {
            // Without a key column, a rowid is put in front of the columns. Example: "SELECT Depth
            // FROM Dives" runs as a select of Dives' rowid AS __kb_key, then Depth, FROM Dives.
            // The lookahead leaves "SELECT ALL" queries untouched.
            static const QRegularExpression selRe(QStringLiteral("^\\s*SELECT\\b(?!\\s+ALL\\b)"),
                                                  QRegularExpression::CaseInsensitiveOption);
            auto m = selRe.match(sql);
            if (m.hasMatch()) {
                const QString rest = sql.mid(m.capturedEnd(0));
                // The table-qualified rowid is tried first; if it fails to prepare, the bare
                // "rowid" is tried next.
                for (const QString& keyExpr : {qi(s.table) + QStringLiteral(".rowid"), QStringLiteral("rowid")}) {
                    QString run = QStringLiteral("SELECT ") + keyExpr + QStringLiteral(" AS __kb_key,") + rest;
                    try {
                        Stmt test(k, run);
                        // Through a view or a subquery "rowid" reads Null
                        // (or another row's number): only a rowid that
                        // belongs to the table itself finds the row again.
                        const char* kt = sqlite3_column_table_name(test.get(), 0);
                        // A rowid that comes from another source ends the search; the other form
                        // is not tried.
                        if (!kt || s.table.compare(QString::fromUtf8(kt), Qt::CaseInsensitive) != 0) break;
                        s.runSql = run;
                        s.injected = true;
                        break;
                    } catch (const DaoError&) {
                    }
                }
            }
        }
        s.editable = s.keyCol >= 0 || s.injected;
    }
    for (int i = 0; i < int(s.cols.size()); ++i) {
        QueryShape::Column& ci = s.cols[i];
        // A base-table column takes the field's full definition under the query's column name,
        // with the origin in the field's stored spelling. Any other column loses its origin, which
        // leaves it unwritable.
        if (s.editable && tables[i].compare(s.table, Qt::CaseInsensitive) == 0 && !ci.origin.isEmpty()) {
            int f = s.tinfo->fieldIndex(ci.origin);
            if (f >= 0) {
                QString name = ci.name;
                ci.def = s.tinfo->fields[f];
                ci.def.name = name;
                ci.origin = s.tinfo->fields[f].name;
                continue;
            }
        }
        ci.origin.clear();
    }
    if (!s.editable) {
        s.table.clear();
        s.tinfo.reset();
    }
    if (s.editable) {
        // A keys query is tried only when every column is a field of the base table.
        s.lazy = true;
        for (const auto& ci : s.cols) s.lazy = s.lazy && !ci.origin.isEmpty();
        if (s.lazy) s.keysSql = keysQuery(k, s, sql);
    }
    s.index();
    return s;
}

} // namespace

// ---------------------------------------------------------------------------

int TableInfo::fieldIndex(const QString& f) const
{
    // Case-insensitive, first match wins, and an unknown name gives -1.
    for (int i = 0; i < int(fields.size()); ++i)
        if (fields[i].name.compare(f, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const IndexInfo* TableInfo::findIndex(const QString& indexName) const
{
    // the stored name first, then the name without the table prefix
    for (const IndexInfo& ix : indexes)
        if (!ix.sqlName.isEmpty() && ix.sqlName.compare(indexName, Qt::CaseInsensitive) == 0) return &ix;
    for (const IndexInfo& ix : indexes)
        if (ix.jetName.compare(indexName, Qt::CaseInsensitive) == 0) return &ix;
    return nullptr;
}

int QueryShape::column(const QString& name) const
{
    // An exact spelling is tried first, then the lower-case form.
    auto it = byName.constFind(name);
    if (it != byName.constEnd()) return *it;
    auto lt = byLower.constFind(name.toLower());
    return lt == byLower.constEnd() ? -1 : *lt;
}

void QueryShape::index()
{
    byName.clear();
    byLower.clear();
    // `field` maps each column to its table field, -1 otherwise. `blank` holds each base-table
    // column's default, Null for the rest.
    field.assign(cols.size(), -1);
    blank.assign(cols.size(), Variant());
    for (int i = 0; i < int(cols.size()); ++i) {
        const QString k = cols[i].name.toLower();
        if (!byLower.contains(k)) byLower.insert(k, i);
        // Only the first column with a given lower-case form goes into either map. Example: with
        // "Depth" then "depth", `column("depth")` gives 0.
        if (!byName.contains(cols[i].name) && byLower.value(k) == i) byName.insert(cols[i].name, i);
        if (tinfo && !cols[i].origin.isEmpty()) field[i] = tinfo->fieldIndex(cols[i].origin);
        if (!cols[i].origin.isEmpty())
            blank[i] = cols[i].def.defaultValue;
    }
}

// ---------------------------------------------------------------------------
// Statements

struct Stmt::Entry : Prepared {
    // Lets a reused entry move to the front of the list in constant time.
    std::list<std::unique_ptr<Entry>>::iterator pos;
};

size_t qHash(const TextKey& key, size_t seed) noexcept
{
    const qsizetype n = key.text.size();
    // Texts over 256 units go to Qt's own hash. Shorter ones are mixed four UTF-16 units at a time
    // (`memcpy` avoids unaligned reads), then the rest one unit at a time, with seed and length
    // folded in at the start.
    if (n > 256) return ::qHash(QStringView(key.text), seed);
    const char16_t* p = reinterpret_cast<const char16_t*>(key.text.constData());
    uint64_t h = 1469598103934665603ull ^ uint64_t(seed) ^ uint64_t(n);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    // Folding the high half in keeps its bits when `size_t` is 32 bits wide.
    return size_t(h ^ (h >> 32));
}

KeptStatement::~KeptStatement()
{
    // A kept statement owns its handle and finalises it when the last shared owner lets go.
    sqlite3_finalize(st);
}

struct Conn::Cache {
    // `lru` owns the entries; `byText` only points into them.
    QHash<TextKey, Stmt::Entry*> byText;
    std::list<std::unique_ptr<Stmt::Entry>> lru;  // most recently used first

    int schemaVersion = -1;
    bool namesLoaded = false;
    QHash<QString, std::pair<QString, bool>> names;  // lower-case name -> stored name, is a table
    QHash<QString, std::shared_ptr<const TableInfo>> tables;
    QHash<TextKey, std::shared_ptr<const QueryShape>> shapes;
    QHash<QString, std::shared_ptr<const QueryShape>> tableShapes; // lower-case stored name
    QHash<TextKey, QString> typed;
    QHash<TextKey, QString> jet;       // as written -> translated
    QHash<TextKey, QString> jetStmt;   // the same, closing ";" dropped first

    // Finalises every cached statement. Kept statements are not in the list and are left alone.
    void clear()
    {
        for (auto& e : lru) sqlite3_finalize(e->st);
        lru.clear();
        byText.clear();
    }
};

Stmt::Stmt(Conn& c, const QString& sql) : conn_(c)
{
    sqlite3* db = c.h();
    Conn::Cache& cache = c.cache();
    auto it = cache.byText.constFind(sql);
    // Three cases: a cached statement that is free is reused and moved to the front; an unknown
    // text is prepared and cached; a cached statement already lent out (the same text still open
    // in an enclosing `Stmt`) leaves `entry_` null and gets a private copy below.
    if (it != cache.byText.constEnd() && !(*it)->busy) {
        Entry* e = *it;
        entry_ = e;
        cache.lru.splice(cache.lru.begin(), cache.lru, e->pos);
    } else if (it == cache.byText.constEnd()) {
        auto e = std::make_unique<Entry>();
        e->sql = sql;
        e->st = prepareOne(db, sql, true);
        e->kind = kindOf(e->st, sql);
        Entry* added = e.get();
        cache.lru.push_front(std::move(e));
        added->pos = cache.lru.begin();
        entry_ = added;
        cache.byText.insert(sql, added);
        // The oldest statements not on loan make room.
        auto victim = std::prev(cache.lru.end());
        while (int(cache.lru.size()) > kStatementCacheSize && victim != cache.lru.begin()) {
            auto prev = std::prev(victim);
            if (!(*victim)->busy) {
                cache.byText.remove((*victim)->sql);
                sqlite3_finalize((*victim)->st);
                cache.lru.erase(victim);
            }
            victim = prev;
        }
    }
    if (entry_) {
        entry_->busy = true;
        st_ = entry_->st;
        sql_ = &entry_->sql;
        kind_ = entry_->kind;
    } else {
        prepareForLoan(c, sql);
    }
}

Stmt::Stmt(Conn& c, KeptStatement& kept) : conn_(c)
{
    // Throws when the connection is closed.
    c.h();
    if (kept.busy) {
        prepareForLoan(c, kept.sql);
        return;
    }
    entry_ = &kept;
    kept.busy = true;
    st_ = kept.st;
    sql_ = &kept.sql;
    kind_ = kept.kind;
}

void Stmt::prepareForLoan(Conn& c, const QString& sql)
{
    ownSql_ = sql;
    st_ = prepareOne(c.h(), sql, false);
    sql_ = &ownSql_;
    kind_ = kindOf(st_, sql);
}

Stmt::~Stmt()
{
    if (entry_) {
        // The connection may have closed while the statement was lent out;
        // closing finalised it then.
        if (conn_.db) {
            // A returned statement is reset and unbound so the next borrower starts clean.
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
            entry_->busy = false;
        }
    } else {
        // A private copy is not cached and dies with the `Stmt`.
        sqlite3_finalize(st_);
    }
}

void Stmt::bind(const std::vector<Variant>& params)
{
    // Extra values are ignored, and parameters beyond the list stay unbound, which the engine
    // reads as Null.
    int n = sqlite3_bind_parameter_count(st_);
    for (int i = 0; i < n && i < int(params.size()); ++i)
        bindValue(st_, i + 1, params[i]);
}

// `index` is the engine's 1-based parameter number.
void Stmt::bind(int index, const Variant& v) { bindValue(st_, index, v); }

bool Stmt::step()
{
    const bool writes = !(kind_ & ReadOnly);
    const long long hooks = conn_.hookCalls_;
    // Examples: an UPDATE of 3 rows gives 3 hook calls and 3 changes, so only the per-table stamps
    // move. A DELETE without WHERE can change rows without any hook call. CREATE TABLE is neither
    // read-only nor DML and reports nothing. Both of these last two mark every table changed.
    const long long before = writes ? sqlite3_total_changes64(conn_.db) : 0;
    int rc = sqlite3_step(st_);
    if (writes) {
        const long long reported = conn_.hookCalls_ - hooks;
        const long long changed = sqlite3_total_changes64(conn_.db) - before;
        // The hook misses a DELETE without WHERE, rows a REPLACE removes and
        // any change to the schema: those count as changes to every table.
        if ((kind_ & Replace) || reported < changed || (reported == 0 && !(kind_ & Dml)))
            conn_.changedAll();
    }
    // A rollback takes back writes already stamped per table.
    if (kind_ & Rollback) conn_.changedAll();
    // Each BEGIN, COMMIT, END or ROLLBACK moves the serial, which ends any check that was tied to
    // the previous one.
    if (kind_ & TxnEdge) ++conn_.txnSerial_;
    if ((writes && !(kind_ & Dml)) || (kind_ & Rollback)) conn_.schemaDirty_ = true;
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // A failed statement may have taken back more than itself.
    conn_.changedAll();
    // The extended code, when set, is more exact than the plain result.
    int ext = sqlite3_extended_errcode(conn_.db);
    throw sqlError(ext ? ext : rc, QString::fromUtf8(sqlite3_errmsg(conn_.db)), *sql_);
}

void Stmt::reset()
{
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

int Stmt::columns() const { return sqlite3_column_count(st_); }
Variant Stmt::value(int i) const { return columnValue(st_, i); }

// ---------------------------------------------------------------------------
// The connection

Conn::Conn() = default;
Conn::~Conn() { close(); }

Conn::Cache& Conn::cache()
{
    // Built on first use; `close` drops it, so a later handle starts empty.
    if (!cache_) cache_ = std::make_unique<Cache>();
    return *cache_;
}

sqlite3* Conn::h() const
{
    // Every statement path reaches the handle through here, so using a closed connection fails at
    // one place.
    if (!db) throw closedObject();
    return db;
}

std::shared_ptr<KeptStatement> Conn::keep(const QString& sql)
{
    // A kept statement stays outside the recently-used list and is never evicted.
    auto k = std::make_shared<KeptStatement>();
    k->sql = sql;
    k->st = prepareOne(h(), sql, true);
    k->kind = kindOf(k->st, sql);
    return k;
}

long long Conn::changes() const { return db ? sqlite3_total_changes64(db) : 0; }

// `depth` still counts an open transaction while the engine is back in autocommit mode: the engine
// has ended it itself.
bool Conn::transactionLost() const { return db && depth > 0 && sqlite3_get_autocommit(db); }

void Conn::requireTransactionIntact() const
{
    if (transactionLost())
        throw DaoError(3034, QStringLiteral("The transaction was rolled back by the engine."));
}

void Conn::attach(sqlite3* handle)
{
    db = handle;
    // The hook gets `this` as its context, which `updateHook` casts back.
    sqlite3_update_hook(db, &Conn::updateHook, this);
}

void Conn::close()
{
    if (!db) return;
    // Cached statements are finalised first, so the handle really closes instead of lingering
    // until they are gone.
    if (cache_) {
        cache_->clear();
        cache_.reset();
    }
    sqlite3_update_hook(db, nullptr, nullptr);
    lookups_.clear();
    // Reading a file another tool keeps in WAL mode makes a -wal and a -shm
    // file beside it. When none stood there at the open and nothing was
    // written into the -wal file, the engine's checkpoint on close has no
    // page to move into the file and only takes both away again, as it does
    // only when no other connection has the file open.
    if (!walFilesFound) {
        const QFileInfo wal(path + QStringLiteral("-wal"));
        if (wal.exists() && wal.size() == 0)
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    sqlite3_close_v2(db);
    db = nullptr;
    // Resetting `depth` and marking every table changed means nothing stamped before the close
    // counts as current.
    depth = 0;
    changedAll();
}

void Conn::updateHook(void* self, int, const char* dbName, const char* table, long long rowid)
{
    Conn* c = static_cast<Conn*>(self);
    ++c->hookCalls_;
    c->lastHookRowid_ = rowid;
    // `clock_` moves once per changed row, so a stamp orders every change this connection makes.
    const long long t = ++c->clock_;
    (void)dbName;
    // Writes come in runs on one table: the last table's slot is kept.
    if (!c->lastHookSlot_ || c->lastHookTable_ != table) {
        std::string key(table);
        for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        c->lastHookTable_ = table;
        c->lastHookSlot_ = &c->tableChangedAt_[key];
    }
    *c->lastHookSlot_ = t;
}

// Gives the same lower-case form the hook uses to store a table's stamp.
std::string Conn::tableKey(const QString& storedName) { return storedName.toLower().toStdString(); }

long long Conn::changedAt(const std::string& tableKey) const
{
    auto it = tableChangedAt_.find(tableKey);
    // Returns whichever is later, the table's own stamp or the all-tables stamp. An unknown table
    // gives the all-tables stamp.
    return std::max(allChangedAt_, it == tableChangedAt_.end() ? 0 : it->second);
}

// Inside a transaction that has read, no other connection's commit can come
// into view (a rollback journal keeps writers from committing, a WAL keeps
// the snapshot): once checked there, the check holds until the transaction
// ends.
bool Conn::insideCheckedTransaction() const
{
    return depth > 0 && syncedSerial_ == txnSerial_ && !sqlite3_get_autocommit(db) &&
           sqlite3_txn_state(db, "main") != SQLITE_TXN_NONE;
}

std::optional<Variant> Conn::keptLookup(const QString& key) const
{
    if (!insideCheckedTransaction()) return std::nullopt;
    auto it = lookups_.constFind(key);
    // A kept value counts only while `clock_` has not moved, that is, while this connection has
    // changed no row since it was kept.
    if (it == lookups_.constEnd() || it->at != clock_) return std::nullopt;
    return it->value;
}

void Conn::keepLookup(const QString& key, const Variant& value)
{
    if (!insideCheckedTransaction()) return;
    // At 1024 entries the map is emptied whole.
    if (lookups_.size() >= 1024) lookups_.clear();
    lookups_.insert(key, {value, clock_});
}

void Conn::syncExternal()
{
    if (!db) return;
    if (insideCheckedTransaction()) return;
    // `data_version` changes when another connection commits. The first reading only records the
    // value.
    Stmt st(*this, QStringLiteral("PRAGMA data_version"));
    if (!st.step()) return;
    const long long v = sqlite3_column_int64(st.get(), 0);
    if (dataVersion_ >= 0 && v != dataVersion_) changedAll();
    dataVersion_ = v;
    // Ties the check to the current transaction serial, which `insideCheckedTransaction` requires.
    syncedSerial_ = txnSerial_;
}

// ---------------------------------------------------------------------------
// Catalogue

void Conn::checkSchema()
{
    Cache& c = cache();
    // Checked in this transaction and not changed by us since: no other
    // connection can have changed it meanwhile.
    if (!schemaDirty_ && schemaSerial_ == txnSerial_ && insideCheckedTransaction()) return;
    int v;
    {
        Stmt st(*this, QStringLiteral("PRAGMA schema_version"));
        v = st.step() ? sqlite3_column_int(st.get(), 0) : -1;
    }
    schemaDirty_ = false;
    schemaSerial_ = txnSerial_;
    // On a change, names, tables, shapes and typed texts are dropped. Statements and translated
    // texts stay, since they depend only on their text.
    if (v == c.schemaVersion) return;
    c.schemaVersion = v;
    c.namesLoaded = false;
    c.names.clear();
    c.tables.clear();
    c.shapes.clear();
    c.tableShapes.clear();
    c.typed.clear();
}

void Conn::loadNames()
{
    Cache& c = cache();
    // Views are listed too; the flag tells tables from views.
    Stmt st(*this, QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table','view')"));
    while (st.step()) {
        const QString name = st.value(0).toString();
        c.names.insert(name.toLower(), {name, st.value(1).toString() == u"table"});
    }
    c.namesLoaded = true;
}

QString Conn::storedName(const QString& table)
{
    checkSchema();
    if (!cache().namesLoaded) loadNames();
    // The name is looked up after `unbracket` and lower-casing. An unknown name gives an empty
    // string.
    auto it = cache().names.constFind(unbracket(table).toLower());
    return it == cache().names.constEnd() ? QString() : it->first;
}

bool Conn::isTable(const QString& name)
{
    checkSchema();
    if (!cache().namesLoaded) loadNames();
    auto it = cache().names.constFind(unbracket(name).toLower());
    return it != cache().names.constEnd() && it->second;
}

std::shared_ptr<const TableInfo> Conn::table(const QString& name)
{
    const QString stored = storedName(name);
    if (stored.isEmpty())
        throw DaoError(3078, QStringLiteral("Cannot find the input table or query '%1'.").arg(name));
    const QString key = stored.toLower();
    auto it = cache().tables.constFind(key);
    if (it != cache().tables.constEnd()) return *it;
    // Kept per lower-case stored name until `checkSchema` sees a new schema version.
    auto t = std::make_shared<const TableInfo>(loadTable(*this, stored));
    cache().tables.insert(key, t);
    return t;
}

std::shared_ptr<const QueryShape> Conn::tableShape(const QString& name)
{
    std::shared_ptr<const TableInfo> t = table(name);
    const QString key = t->name.toLower();
    auto it = cache().tableShapes.constFind(key);
    // A cached shape is reused only if it was built from the `TableInfo` now cached for the table.
    if (it != cache().tableShapes.constEnd() && (*it)->tinfo == t)
        return *it;
    auto s = std::make_shared<QueryShape>();
    QStringList names;
    for (const FieldDef& f : t->fields) {
        s->cols.push_back({f.name, f.name, f});
        names << qi(f.name);
    }
    // The columns by name: a table changed since it was opened gives an
    // error, never one column's values under another's name.
    s->selectRows = QStringLiteral("SELECT rowid") + (names.isEmpty() ? QString() : u',' + names.join(u','))
        + QStringLiteral(" FROM ") + qi(t->name);
    s->table = t->name;
    s->editable = true;
    s->tinfo = std::move(t);
    s->index();
    cache().tableShapes.insert(key, s);
    return s;
}

QString Conn::withStoredTypes(const QString& sql)
{
    // Without typed storage the text is returned unchanged and nothing is cached.
    if (!typedStorage) return sql;
    checkSchema();
    auto it = cache().typed.constFind(sql);
    if (it != cache().typed.constEnd()) return *it;
    const QString out = detail::withStoredTypes(*this, sql);
    if (cache().typed.size() >= kShapeCacheSize) cache().typed.clear();
    cache().typed.insert(sql, out);
    return out;
}

QString Conn::translated(const QString& sql)
{
    QHash<TextKey, QString>& m = cache().jet;
    auto it = m.constFind(sql);
    if (it != m.constEnd()) return *it;
    QString out = translateJetSql(sql);
    if (m.size() >= kShapeCacheSize) m.clear();
    m.insert(sql, out);
    return out;
}

QString Conn::translatedStatement(const QString& sql)
{
    QHash<TextKey, QString>& m = cache().jetStmt;
    auto it = m.constFind(sql);
    if (it != m.constEnd()) return *it;
    // Kept in its own map because the same text translates differently once its closing semicolons
    // are gone.
    QString out = translateJetSql(withoutClosingSemicolons(sql));
    if (m.size() >= kShapeCacheSize) m.clear();
    m.insert(sql, out);
    return out;
}

std::shared_ptr<const QueryShape> Conn::shape(const QString& sql, bool snapshot)
{
    checkSchema();
    // The prefix gives a snapshot and a dynamic use of the same text separate shapes, since only
    // the dynamic one can be editable.
    const QString key = (snapshot ? u'S' : u'D') + sql;
    auto it = cache().shapes.constFind(key);
    if (it != cache().shapes.constEnd()) return *it;
    auto s = std::make_shared<const QueryShape>(loadShape(*this, sql, snapshot));
    if (cache().shapes.size() >= kShapeCacheSize) cache().shapes.clear();
    cache().shapes.insert(key, s);
    return s;
}

// ---------------------------------------------------------------------------
// Values

Variant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return Variant((long long)sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        // The byte count is passed so text with embedded zero characters survives whole.
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                         sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, i);
        // A zero-length blob comes back as a null pointer with size 0, which makes an empty array.
        return Variant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, i)));
    }
    default: return {};
    }
}

void bindValue(sqlite3_stmt* st, int idx, const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Null: sqlite3_bind_null(st, idx); break;
    case Variant::Type::Integer: sqlite3_bind_int64(st, idx, v.toLongLong()); break;
    case Variant::Type::Double: sqlite3_bind_double(st, idx, v.toDouble()); break;
    case Variant::Type::Text: {
        QByteArray u = v.toString().toUtf8();
        // `SQLITE_TRANSIENT` makes the engine copy the bytes, since `u` dies at the end of this
        // case.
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

} // namespace dao::detail
