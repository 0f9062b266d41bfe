/*
 * Carries out the recordset's moves, reads, finds and writes over a shared connection, in one of
 * two ways. A query keeps its rows in `rows` and moves by index `cur`: the first rows are read
 * whole and the rest by key, then read on demand. A live table walk fetches windows of up to
 * kChunk rows, ordered by the current index's columns and then rowid, and continues from the
 * current row with span conditions. Every row carries a `seen` stamp that is compared with the
 * connection's per-table change clock, so a stale row is read again before it is shown or written.
 * Writes reuse INSERT and UPDATE statements kept on the shape, then count the hook's calls to
 * decide whether the rows already held are still current.
 */
#include "platform/dao/Cursor.h"

#include "platform/dao/Errors.h"
#include "platform/dao/JetSql.h"
#include "platform/dao/Storage.h"

#include <sqlite3.h>

#include <algorithm>

namespace dao {

using namespace detail;

namespace {

// Rows fetched per window by first, last, next and previous in a table walk; a find or a seek
// fetches a single row.
constexpr int kChunk = 64;
// Rows of a query read whole at its open; the rest are read when wanted.
constexpr int kEagerRows = 32;

// Folds ASCII letters to upper case; false for a character outside ASCII.
inline bool foldAscii(char16_t ch, char16_t& out)
{
    // A non-ASCII character makes the whole name unusable for the fast table, so the caller falls
    // back to the shape's own look-up.
    if (ch >= 128) return false;
    // For example 'a' (97) becomes 'A' (65); characters that are not lower-case letters pass
    // through unchanged.
    out = (ch >= u'a' && ch <= u'z') ? char16_t(ch - 32) : ch;
    return true;
}

// FNV-1a over the folded name; false when the name is not all ASCII.
bool foldedHash(const QString& name, uint32_t& hash)
{
    uint32_t h = 2166136261u;
    for (QChar qc : name) {
        char16_t f = 0;
        if (!foldAscii(qc.unicode(), f)) return false;
        // Each folded UTF-16 unit is mixed in as a whole value, not byte by byte.
        h = (h ^ f) * 16777619u;
    }
    hash = h;
    return true;
}

// Whether the name folds to the folded text of that length at p.
bool matchesFolded(const QString& name, const char16_t* p)
{
    // The caller has already matched the lengths, so p holds exactly name.size() folded units and
    // the loop never reads past them.
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t f = 0;
        if (!foldAscii(name[i].unicode(), f) || f != p[i]) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Common

Conn& Recordset::Impl::conn() const
{
    // Every use of the connection passes through here, so a closed recordset fails before it
    // touches any statement; the value c->h() returns is not used.
    if (closed) throw closedObject();
    c->h();
    return *c;
}

// The name table is built on first use and dropped by setShape, so it always matches the current
// shape.
int Recordset::Impl::col(const QString& name) const
{
    if (!nameTable.built) buildNames();
    uint32_t h;
    if (nameTable.usable && foldedHash(name, h)) {
        // The hash and the length are compared first: a name is read only
        // for the column that is most likely the one.
        const size_t mask = nameTable.buckets.size() - 1;
        const char16_t* folded = nameTable.folded.data();
        for (size_t at = h & mask;; at = (at + 1) & mask) {
            const Names::Bucket& b = nameTable.buckets[at];
            // Every name is stored at or after its home bucket with no empty bucket in between, so
            // an empty bucket ends the search.
            if (b.column < 0) return -1;
            if (b.hash == h && b.length == uint32_t(name.size()) && matchesFolded(name, folded + b.at))
                return b.column;
        }
    }
    // Taken for a non-ASCII name, or when any column name kept the table from being built.
    return sh->column(name);
}

// The first column of each name wins, as in the shape's own look-up; for
// names in ASCII, comparing without regard to case is comparing their
// lower-case forms.
void Recordset::Impl::buildNames() const
{
    nameTable = Names();
    nameTable.built = true;
    // The size is a power of two, at least 8, and at least twice the column count: 5 columns give
    // 8, then 10 forces 16. Half the buckets at least stay empty, so every probe loop in col()
    // reaches one and stops.
    size_t size = 8;
    while (size < cols().size() * 2) size *= 2;
    nameTable.buckets.assign(size, Names::Bucket());
    const size_t mask = size - 1;
    for (int i = 0; i < int(cols().size()); ++i) {
        const QString& name = cols()[size_t(i)].name;
        uint32_t h;
        // One non-ASCII column leaves `usable` false, and col() then uses the shape's look-up for
        // every name.
        if (!foldedHash(name, h)) {
            nameTable.buckets.clear();
            nameTable.folded.clear();
            return;
        }
        size_t at = h & mask;
        bool taken = false;
        // Linear probing: a bucket already holding the same folded name means an earlier column
        // owns it, and this later duplicate is not entered.
        for (; nameTable.buckets[at].column >= 0; at = (at + 1) & mask) {
            const Names::Bucket& b = nameTable.buckets[at];
            if (b.hash == h && b.length == uint32_t(name.size()) &&
                matchesFolded(name, nameTable.folded.data() + b.at)) {
                taken = true;
                break;
            }
        }
        if (taken) continue;
        // A bucket holds the hash, the column, the offset of the folded name in `folded`, and its
        // length.
        nameTable.buckets[at] = {h, i, uint32_t(nameTable.folded.size()), uint32_t(name.size())};
        for (QChar qc : name) {
            char16_t f = 0;
            // The return value can be ignored here because foldedHash already proved every
            // character is ASCII.
            foldAscii(qc.unicode(), f);
            nameTable.folded.push_back(f);
        }
    }
    nameTable.usable = true;
}

int Recordset::Impl::colOrThrow(const QString& name) const
{
    int i = col(name);
    if (i < 0) throw notFound(name);
    return i;
}

// Everything derived from the old shape is reset: the table key, the name table (rebuilt lazily),
// the cached reread SQL, and bufBlank, so the next AddNew copies the full blank row.
void Recordset::Impl::setShape(std::shared_ptr<const QueryShape> s)
{
    sh = std::move(s);
    tkey = sh->table.isEmpty() ? std::string() : Conn::tableKey(sh->table);
    tableStd = sh->table.toStdString();
    nameTable = Names();
    refreshSql.clear();
    bufBlank = false;
}

bool Recordset::Impl::stale(const Row& r) const
{
    // A row is stale only when the table changed after both its own read and the list's validAt.
    // For example seen 5, validAt 9 and changedAt 7 leave it current, because 9 is not below 7.
    return editable() && std::max(r.seen, validAt) < c->changedAt(tkey);
}

// ---------------------------------------------------------------------------
// Queries

void Recordset::Impl::openQuery()
{
    // The snapshot flag goes into the shape look-up, so a snapshot and a dynaset over the same
    // text can get different shapes.
    setShape(conn().shape(sql, type == RecordsetType::Snapshot));
    fetchAll();
}

void Recordset::Impl::fetchAll()
{
    Conn& k = conn();
    rows.clear();
    lazyLoaded = -1;
    // The first rows are read whole; a query that gives more reads only the
    // keys of the rest, and each of those rows is read when first wanted: a
    // list of thousands of rows is opened for the few that are looked at.
    const int eager = sh->lazy ? kEagerRows : -1;
    bool more = false;
    {
        Stmt st(k, sh->runSql);
        st.bind(params);
        const int off = sh->injected ? 1 : 0;
        const int n = int(cols().size());
        // The row's key sits in column 0 when the rowid was put in front of the query, in keyCol
        // otherwise, and is not read when neither applies.
        const int keyAt = sh->injected ? 0 : sh->keyCol;
        while (st.step()) {
            Row r;
            // Once the eager rows are full, a shape with keysSql stops stepping the full query and
            // takes the remaining keys from the cheaper key query. Without keysSql, the full query
            // is stepped to the end but each remaining row keeps only its key.
            if (eager >= 0 && int(rows.size()) >= eager) {
                more = true;
                if (!sh->keysSql.isEmpty()) break;
                r.loaded = false;
            } else {
                r.v.read(st.get(), off, n);
            }
            if (keyAt >= 0) r.key = sqlite3_column_int64(st.get(), keyAt);
            rows.push_back(std::move(r));
        }
    }
    if (more && !sh->keysSql.isEmpty()) {
        // The keys come in the same order as the rows; the rows read whole
        // must be the first of them, or the whole query is read after all.
        Stmt st(k, sh->keysSql);
        size_t i = 0;
        bool same = true;
        // Keys that correspond to rows already read must match them one for one; keys past those
        // rows become unloaded rows.
        while (same && st.step()) {
            const long long key = sqlite3_column_int64(st.get(), 0);
            if (i < rows.size()) same = rows[i].key == key;
            else {
                Row r;
                r.key = key;
                r.loaded = false;
                rows.push_back(std::move(r));
            }
            ++i;
        }
        // A mismatch, or fewer keys than eager rows, throws away everything gathered so far,
        // including the unloaded rows just appended, and reads the whole query again row by row.
        if (!same || i < rows.size()) {
            rows.clear();
            Stmt full(k, sh->runSql);
            full.bind(params);
            const int off = sh->injected ? 1 : 0;
            const int n = int(cols().size());
            const int keyAt = sh->injected ? 0 : sh->keyCol;
            while (full.step()) {
                Row r;
                r.v.read(full.get(), off, n);
                if (keyAt >= 0) r.key = sqlite3_column_int64(full.get(), keyAt);
                rows.push_back(std::move(r));
            }
        }
    }
    rows.shrink_to_fit();
    // validAt stamps the whole list as current at this clock value; stale() compares rows against
    // it.
    validAt = k.now();
    deleted = false;
    // An empty result sets both bof and eof with cur at -1; otherwise the recordset starts on row
    // 0.
    if (rows.empty()) { cur = -1; bof = eof = true; }
    else { cur = 0; bof = eof = false; }
}

// Reads a row of a query again from its table (its computed columns stay).
bool Recordset::Impl::refreshRow(Row& r)
{
    Conn& k = conn();
    // The reread statement is built once per shape and cleared by setShape. Columns with no origin
    // are selected as NULL so the result keeps the query's column positions.
    if (refreshSql.isEmpty()) {
        QStringList sel;
        for (const auto& ci : cols())
            sel << (ci.origin.isEmpty() ? QStringLiteral("NULL") : qi(ci.origin));
        refreshSql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(sel.join(u','), qi(table()));
    }
    // The clock is read before the statement runs, so the stamp never claims a time later than the
    // read itself.
    const long long now = k.now();
    Stmt st(k, refreshSql);
    st.bind(1, Variant(r.key));
    // No row comes back when the key is no longer in the table; the caller treats that as a
    // deleted record.
    if (!st.step()) return false;
    if (sh->lazy) {
        // every column is the table's
        r.v.read(st.get(), 0, int(cols().size()));
        r.seen = now;
        r.loaded = true;
        return true;
    }
    // Columns without an origin keep what the query computed.
    std::vector<Variant> vals = r.loaded ? r.v.values() : std::vector<Variant>(cols().size());
    for (int i = 0; i < int(cols().size()); ++i)
        if (!cols()[i].origin.isEmpty()) vals[i] = st.value(i);
    r.v.assign(vals);
    r.seen = now;
    r.loaded = true;
    return true;
}

// ---------------------------------------------------------------------------
// Table walk

void Recordset::Impl::openTable(const QString& name)
{
    // A new table walk has no index order yet, so it walks by rowid. firstPending delays the move
    // to the first row until the walk is first used.
    setShape(conn().tableShape(name));
    order.clear();
    indexName.clear();
    firstPending = true;
}

QString Recordset::Impl::selectRows() const
{
    return sh->selectRows;
}

// rowid is always the last sort term, so the order is total; relative() relies on this to continue
// from one exact row. For example one key A with desc gives " ORDER BY A DESC, rowid DESC".
QString Recordset::Impl::orderBy(bool desc) const
{
    QStringList parts;
    for (const Key& k : order) parts << k.expr + (desc ? QStringLiteral(" DESC") : QString());
    parts << (desc ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

// The spans come in the order a walk from vals meets them (so each span is
// an index range, and Nulls, which sort first, are placed where the sort
// puts them).
std::vector<Recordset::Impl::Span> Recordset::Impl::spans(const QStringList& exprs, const std::vector<Variant>& vals,
                                                          const QString& op)
{
    const bool up = op.startsWith(u'>');
    const bool orEqual = op.endsWith(u'=');
    const int m = int(exprs.size());
    bool nulls = false;
    for (const Variant& v : vals) nulls = nulls || v.isNull();
    // Ascending with no Null values fits one row-value comparison, for example "(a,rowid) >
    // (?,?)". Otherwise the range is split into spans, because a comparison never matches Null
    // while Nulls sort first.
    if (up && !nulls) {
        QStringList ph;
        for (int i = 0; i < m; ++i) ph << QStringLiteral("?");
        return {{QStringLiteral("(%1) %2 (%3)").arg(exprs.join(u','), op, ph.join(u',')), vals}};
    }
    // prefix(n) holds the first n expressions equal to their values; IS is used so that a Null
    // value matches Null.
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
    std::vector<Span> out;
    // For >= and <= the exact match comes first, since a walk from vals meets it before any other
    // row.
    if (orEqual) out.push_back(prefix(m));
    // The spans run from the last expression back to the first. For example, ascending from (NULL,
    // 10) over (a, rowid) gives "a IS NULL AND rowid > 10" and then "a IS NOT NULL". Descending
    // from (5, 10) gives "a IS 5 AND rowid < 10", then its IS NULL span, then "a < 5", then "a IS
    // NULL". No value is below Null, so a Null value adds no descending span.
    for (int i = m - 1; i >= 0; --i) {
        if (up) {
            if (vals[i].isNull()) out.push_back(with(prefix(i), exprs[i] + QStringLiteral(" IS NOT NULL"), nullptr));
            else out.push_back(with(prefix(i), exprs[i] + QStringLiteral(" > ?"), &vals[i]));
        } else if (!vals[i].isNull()) {
            out.push_back(with(prefix(i), exprs[i] + QStringLiteral(" < ?"), &vals[i]));
            out.push_back(with(prefix(i), exprs[i] + QStringLiteral(" IS NULL"), nullptr));
        }
    }
    // Only prefix(0) for >= or <= over no expressions has an empty condition; "1" makes it match
    // every row.
    for (Span& p : out)
        if (p.where.isEmpty()) p.where = QStringLiteral("1");
    return out;
}

// Gives the rows strictly after or before r in walk order: each index expression with r's value,
// and then r's rowid.
std::vector<Recordset::Impl::Span> Recordset::Impl::relative(const Row& r, bool after) const
{
    QStringList exprs;
    std::vector<Variant> vals;
    for (const Key& k : order) { exprs << k.expr; vals.push_back(r.v.value(k.col)); }
    exprs << QStringLiteral("rowid");
    vals.push_back(Variant(r.key));
    return spans(exprs, vals, after ? QStringLiteral(">") : QStringLiteral("<"));
}

// Rows in the walk's order (descending when desc).
std::vector<Recordset::Impl::Row> Recordset::Impl::query(const QString& where, const std::vector<Variant>& binds,
                                                         bool desc, int limit, long offset) const
{
    // selectRows puts the rowid in column 0, which is why the values are read from column 1
    // onwards.
    Conn& k = conn();
    QString s = selectRows();
    if (!where.isEmpty()) s += QStringLiteral(" WHERE ") + where;
    s += orderBy(desc) + QStringLiteral(" LIMIT %1").arg(limit);
    // An OFFSET is added only when setAbsolutePosition asks for one.
    if (offset > 0) s += QStringLiteral(" OFFSET %1").arg(offset);
    Stmt st(k, s);
    st.bind(binds);
    std::vector<Row> out;
    const long long now = k.now();
    const int n = int(cols().size());
    while (st.step()) {
        Row r;
        r.key = sqlite3_column_int64(st.get(), 0);
        r.v.read(st.get(), 1, n);
        r.seen = now;
        out.push_back(std::move(r));
    }
    return out;
}

// Up to limit rows from the spans (all rows when there are none) that
// also meet extra; returned in index order.
std::vector<Recordset::Impl::Row> Recordset::Impl::fetch(const std::vector<Span>& ps, const QString& extra, bool desc,
                                                         int limit) const
{
    std::vector<Row> out;
    // Each span asks only for the rows still missing from limit, and the caller's extra condition
    // is ANDed in front of the span's own condition.
    auto run = [&](const QString& w, const std::vector<Variant>& b) {
        QString where = extra.isEmpty() ? w : (w.isEmpty() ? extra : u'(' + extra + QStringLiteral(") AND ") + w);
        auto rs = query(where, b, desc, limit - int(out.size()));
        for (Row& r : rs) out.push_back(std::move(r));
    };
    if (ps.empty()) run({}, {});
    for (const Span& p : ps) {
        // The spans come in walk order, so once limit is reached the later spans could only add
        // rows that lie further away.
        if (int(out.size()) >= limit) break;
        run(p.where, p.binds);
    }
    // A descending fetch is reversed back into index order. After previous(), the row nearest the
    // old position is therefore last in the window, and land(..., true) picks it.
    if (desc) std::reverse(out.begin(), out.end());
    return out;
}

// Makes the fetched rows the window. `row` is a copy of the current one, and winSeen takes its
// stamp, which all rows of one query share.
void Recordset::Impl::land(std::vector<Row> rs, bool atEnd)
{
    firstPending = false;
    deleted = false;
    // An empty result only clears the window; the caller sets bof or eof itself.
    if (rs.empty()) { win.clear(); wi = -1; return; }
    win = std::move(rs);
    wi = atEnd ? int(win.size()) - 1 : 0;
    row = win[wi];
    winSeen = win[wi].seen;
    bof = eof = false;
}

// The window may be stepped through without a query only while the current row is not deleted and
// the table has not changed since the window was read.
bool Recordset::Impl::windowValid() const
{
    return !deleted && wi >= 0 && winSeen >= c->changedAt(tkey);
}

void Recordset::Impl::useIndex(const QString& name)
{
    Conn& k = conn();
    if (!live) throw notSupported();
    // Choosing the index in use again keeps the position (a look-up that sets
    // the index before each Seek costs one Seek).
    if (!indexName.isEmpty() && indexName.compare(name, Qt::CaseInsensitive) == 0) return;
    const IndexInfo* ix = sh->tinfo->findIndex(name);
    if (!ix) {
        // The catalogue may have changed (an upgrade adds a column and an
        // index over it): the columns follow, so the index's fields are ours.
        auto now = k.tableShape(table());
        if (now->tinfo->findIndex(name)) {
            mode = Mode::None;
            setShape(now);
            win.clear();
            wi = -1;
            ix = sh->tinfo->findIndex(name);
        }
    }
    if (!ix) throw DaoError(3015, QStringLiteral("'%1' isn't an index in this table.").arg(name));
    const TableInfo& t = *sh->tinfo;
    order.clear();
    for (int i = 0; i < ix->cols.size(); ++i) {
        const int f = t.fieldIndex(ix->cols[i]);
        // An index column that names no field of the table is left out of the order.
        if (f < 0) continue;
        QString expr = qi(t.fields[f].name);
        // COLLATE is added only when the index's collation differs from the column's own, so the
        // ORDER BY sorts the way the index does; for example a NOCASE index over a BINARY column.
        if (ix->colls[i].compare(t.collations[f], Qt::CaseInsensitive) != 0)
            expr += QStringLiteral(" COLLATE ") + ix->colls[i];
        order.push_back({expr, f});
    }
    indexName = name;
    // The next use of the walk lands on the first row in the new order.
    firstPending = true;
}

void Recordset::Impl::seek(const QString& op, const std::vector<Variant>& keys)
{
    conn();
    if (!live) throw notSupported();
    if (order.empty()) throw DaoError(3019, QStringLiteral("Operation invalid without a current index."));
    const QString o = op.trimmed();
    // The keys may cover only a leading part of the index's columns, never more than all of them.
    if (keys.empty() || keys.size() > order.size() ||
        !(o == u"=" || o == u">=" || o == u">" || o == u"<=" || o == u"<"))
        throw invalidArgument();
    mode = Mode::None;
    firstPending = false;
    // Writes made by other connections must be noticed before the table is read.
    c->syncExternal();
    QStringList exprs;
    for (size_t i = 0; i < keys.size(); ++i) exprs << order[i].expr;
    std::vector<Span> ps;
    bool desc = false;
    // An equal seek matches the given leading columns, with Null keys compared by IS NULL; an
    // ascending fetch of one row gives the first match in index order.
    if (o == u"=") {
        Span p;
        QStringList parts;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].isNull()) { parts << exprs[int(i)] + QStringLiteral(" IS NULL"); continue; }
            p.binds.push_back(keys[i]);
            parts << exprs[int(i)] + QStringLiteral(" = ?");
        }
        p.where = parts.join(QStringLiteral(" AND "));
        ps.push_back(p);
    } else {
        ps = spans(exprs, keys, o);
        // Seeks with < and <= fetch descending, so they find the nearest row below. For example
        // "<= 5" on column a gives the a = 5 row with the highest rowid, then a < 5, then Nulls.
        desc = o.startsWith(u'<');
        // spans() returns nothing for "<" with Null keys, since no value is below Null. Condition
        // "0" keeps fetch from treating an empty list as "all rows".
        if (ps.empty()) ps.push_back({QStringLiteral("0"), {}});
    }
    auto rs = fetch(ps, {}, desc, 1);
    noMatch = rs.empty();
    // A failed seek leaves no current row, with bof and eof both set.
    if (noMatch) {
        bof = eof = true;
        deleted = false;
        win.clear();
        wi = -1;
        return;
    }
    land(std::move(rs), false);
}

// ---------------------------------------------------------------------------
// Moves

void Recordset::Impl::first()
{
    firstRows(kChunk);
}

// limit lets settleForWrite position itself with a one-row read instead of a full window.
void Recordset::Impl::firstRows(int limit)
{
    mode = Mode::None;
    firstPending = false;
    if (!live) {
        deleted = false;
        // An empty recordset still sets bof, eof and cur before throwing, so callers that catch
        // the error see a consistent state.
        if (rows.empty()) { bof = eof = true; cur = -1; throw noCurrent(); }
        cur = 0; bof = eof = false;
        return;
    }
    auto rs = fetch({}, {}, false, limit);
    if (rs.empty()) { bof = eof = true; deleted = false; throw noCurrent(); }
    land(std::move(rs), false);
}

void Recordset::Impl::firstQuiet()
{
    // firstRows sets bof and eof before it throws on an empty recordset, so swallowing that one
    // error still leaves the empty state in place; any other error propagates.
    try { first(); } catch (const DaoError& e) { if (e.number() != 3021) throw; }
}

void Recordset::Impl::settle()
{
    // A position delayed by openTable or useIndex is taken here, on the first move or read.
    if (firstPending)
        firstQuiet();
}

void Recordset::Impl::settleForWrite()
{
    if (!firstPending)
        return;
    try {
        firstRows(1);
    } catch (const DaoError& e) {
        if (e.number() != 3021)
            throw;
    }
}

void Recordset::Impl::last()
{
    mode = Mode::None;
    firstPending = false;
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

void Recordset::Impl::next()
{
    settle();
    mode = Mode::None;
    if (eof) throw noCurrent();
    if (!live) {
        // After a delete, the erase already moved the following row into cur, so next goes to cur
        // itself. For example, deleting row 2 of five puts the old row 3 at index 2.
        long target = bof ? 0 : (deleted ? cur : cur + 1);
        deleted = false;
        bof = false;
        // Moving past the end leaves cur at size, which is the place for eof.
        if (target >= long(rows.size())) { cur = long(rows.size()); eof = true; }
        else cur = target;
        if (rows.empty()) bof = true;
        return;
    }
    // Stepping off bof in a walk is the same as moving first; an empty table leaves both flags
    // set.
    if (bof) { firstQuiet(); if (eof) bof = true; return; }
    // Inside a valid window the step needs no query; the row keeps the window's read stamp if that
    // is later than its own.
    if (windowValid() && wi + 1 < int(win.size())) {
        row = win[++wi];
        row.seen = std::max(row.seen, winSeen);
        return;
    }
    // Otherwise the next chunk is read from the table, starting right after the current row, which
    // also picks up rows inserted since.
    auto rs = fetch(relative(row, true), {}, false, kChunk);
    if (rs.empty()) { eof = true; deleted = false; win.clear(); wi = -1; return; }
    land(std::move(rs), false);
}

void Recordset::Impl::previous()
{
    settle();
    mode = Mode::None;
    if (bof) throw noCurrent();
    if (!live) {
        // From eof the target is the last row. After a delete, cur - 1 is the row before the
        // deleted one.
        long target = eof ? long(rows.size()) - 1 : cur - 1;
        deleted = false;
        eof = false;
        if (target < 0) { cur = -1; bof = true; }
        else cur = target;
        if (rows.empty()) eof = true;
        return;
    }
    // In a walk, stepping back from eof lands on the last row; an empty table sets bof and eof
    // together.
    if (eof) {
        try { last(); } catch (const DaoError&) { bof = eof = true; }
        return;
    }
    if (windowValid() && wi > 0) {
        row = win[--wi];
        row.seen = std::max(row.seen, winSeen);
        return;
    }
    auto rs = fetch(relative(row, false), {}, true, kChunk);
    if (rs.empty()) { bof = true; deleted = false; win.clear(); wi = -1; return; }
    land(std::move(rs), true);
}

void Recordset::Impl::move(int n)
{
    settle();
    if (n == 0) {
        // Move 0 only reads the current row again, throwing when there is none or it was deleted.
        currentRow();
        return;
    }
    if (!onRow() && !deleted) throw noCurrent();
    if (!live) {
        mode = Mode::None;
        long base = cur;
        // After a delete, cur already indexes the following row, so forward moves count from cur -
        // 1. With row 2 deleted, Move 1 lands on 2 (the old row 3) and Move -1 lands on 1.
        if (deleted && n > 0) base = cur - 1;
        long target = base + n;
        deleted = false;
        const long size = long(rows.size());
        // Targets outside the list are clamped to bof or eof; with no rows at all, both flags are
        // set.
        if (target < 0) { cur = -1; bof = true; eof = size == 0; }
        else if (target >= size) { cur = size; eof = true; bof = size == 0; }
        else { cur = target; bof = eof = false; }
        return;
    }
    // A walk moves one row at a time through next and previous, and stops early at either end.
    for (int i = 0; i < std::abs(n); ++i) {
        if (n > 0) { next(); if (eof) break; }
        else { previous(); if (bof) break; }
    }
}

long Recordset::Impl::absolutePosition() const
{
    Conn& k = conn();
    if (!onRow()) return -1;
    if (!live) return cur;
    long n = 0;
    // The spans before the current row cover disjoint ranges, so their counts add up to the row's
    // 0-based position in the walk.
    for (const Span& p : relative(row, false)) {
        Stmt st(k, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(qi(table()), p.where));
        st.bind(p.binds);
        st.step();
        n += long(st.value(0).toLongLong());
    }
    return n;
}

void Recordset::Impl::setAbsolutePosition(long pos)
{
    conn();
    mode = Mode::None;
    if (pos < 0) throw invalidArgument();
    if (!live) {
        if (pos >= long(rows.size())) throw invalidArgument();
        cur = pos;
        bof = eof = deleted = false;
        return;
    }
    // A single ascending row at OFFSET pos; a pos past the last row throws, as for a query.
    auto rs = query({}, {}, false, 1, pos);
    if (rs.empty()) throw invalidArgument();
    land(std::move(rs), false);
}

// ---------------------------------------------------------------------------
// Current values

Recordset::Impl::Row& Recordset::Impl::currentRow(bool keyOnly)
{
    // keyOnly is for callers that need only the key: an unloaded row is then not read.
    settle();
    if (deleted) throw recordDeleted();
    if (bof || eof) throw noCurrent();
    Row& r = live ? row : rows[cur];
    const bool isStale = stale(r);
    // The row is read again when it is stale, or when its values are wanted and it was never
    // loaded.
    if (isStale || (!r.loaded && !keyOnly)) {
        // Another statement (or a rollback) may have removed the row:
        // its old values must not be shown or written back.
        bool there;
        if (live) {
            Conn& k = conn();
            // A live reread uses the walk's own select, which returns the rowid first and then
            // every column.
            if (refreshSql.isEmpty()) refreshSql = selectRows() + QStringLiteral(" WHERE rowid = ?1");
            const long long now = k.now();
            Stmt st(k, refreshSql);
            st.bind(1, Variant(r.key));
            there = st.step();
            if (there) {
                r.v.read(st.get(), 1, int(cols().size()));
                r.seen = now;
            }
        } else {
            const bool wasLoaded = r.loaded;
            there = refreshRow(r);
            if (there && !wasLoaded) {
                // Only the last row read on demand is kept: the table is
                // where the others are read again when wanted.
                if (lazyLoaded >= 0 && lazyLoaded != cur && lazyLoaded < long(rows.size()) &&
                    lazyLoaded >= kEagerRows) {
                    Row& old = rows[size_t(lazyLoaded)];
                    old.v = PackedRow();
                    old.loaded = false;
                }
                lazyLoaded = cur;
            }
        }
        if (!there) {
            r.seen = -1;
            throw recordDeleted();
        }
    }
    return r;
}

Variant Recordset::Impl::value(int i)
{
    conn();
    if (i < 0 || i >= int(cols().size())) throw notFound(QString::number(i));
    // While an edit or AddNew is pending, values come from the buffer and not from the row.
    if (mode != Mode::None) return buf[i];
    // The key column is the row's key: no need to read the row for it.
    if (i == sh->keyCol && !live) return Variant(currentRow(true).key);
    return currentRow().v.value(i);
}

void Recordset::Impl::requireEditable() const
{
    // A snapshot refuses writes even when its shape could be edited.
    if (!editable() || type == RecordsetType::Snapshot) throw readOnly();
}

// ---------------------------------------------------------------------------
// Finding

bool Recordset::Impl::matchRows(const QString& criteria, long from, int step, long& found)
{
    Conn& k = conn();
    QStringList sel;
    for (int i = 0; i < int(cols().size()); ++i)
        sel << QStringLiteral("?%1 COLLATE NOCASE AS %2").arg(i + 1).arg(qi(cols()[i].name));
    QString alias = table().isEmpty() ? QStringLiteral("r") : qi(table());
    // One statement per search: each column is bound as a parameter with NOCASE collation and
    // aliased by its name, inside a subquery named after the table (or r). The criteria can then
    // name fields as they would in a WHERE, and each row only rebinds and steps the statement.
    Stmt st(k, QStringLiteral("SELECT 1 FROM (SELECT %1) AS %2 WHERE (%3)").arg(sel.join(u','), alias, criteria));
    // The walk runs from `from` in steps of +1 or -1, and stops at either end of the list.
    for (long i = from; i >= 0 && i < long(rows.size()); i += step) {
        Row& r = rows[i];
        if ((!r.loaded || stale(r)) && !refreshRow(r)) {
            r.seen = -1;  // gone from the table: nothing to find there
            continue;
        }
        for (int j = 0; j < int(cols().size()); ++j) r.v.bind(j, st.get(), j + 1);
        bool hit = st.step();
        // The reset comes before the next row's values are bound.
        st.reset();
        if (hit) { found = i; return true; }
    }
    return false;
}

void Recordset::Impl::find(const QString& criteria, bool forward, bool fromEnd)
{
    conn();
    settle();
    mode = Mode::None;
    c->syncExternal();
    if (!live) {
        long from;
        // Searching from an end starts at row 0 going forward, or at the last row going backward.
        if (fromEnd) from = forward ? 0 : long(rows.size()) - 1;
        else if (forward) from = bof ? 0 : (eof ? long(rows.size()) : (deleted ? cur : cur + 1));
        else from = eof ? long(rows.size()) - 1 : (bof ? -1 : cur - 1);
        long found = -1;
        noMatch = !matchRows(criteria, from, forward ? 1 : -1, found);
        // A failed search leaves the position where it was.
        if (!noMatch) { cur = found; bof = eof = deleted = false; }
        return;
    }
    std::vector<Span> ps;
    if (!fromEnd) {
        if (forward && eof) { noMatch = true; return; }
        if (!forward && bof) { noMatch = true; return; }
        // Forward from bof, or backward from eof, there is no anchor row, and the whole table is
        // searched in the given direction.
        const bool haveAnchor = (forward && !bof) || (!forward && !eof);
        if (haveAnchor) {
            ps = relative(row, forward);
            if (ps.empty()) { noMatch = true; return; }
        }
    }
    // The criteria become an extra condition on each span; a backward search fetches in descending
    // order, so its single row is the nearest one before the anchor.
    auto rs = fetch(ps, criteria, !forward, 1);
    noMatch = rs.empty();
    if (!noMatch) land(std::move(rs), false);
}

// ---------------------------------------------------------------------------
// Writing

void Recordset::Impl::setValue(int i, const Variant& v, const QString& field)
{
    if (mode == Mode::None) throw notEditing();
    // A computed column has no origin in the base table and can't be written.
    if (cols()[i].origin.isEmpty()) throw DaoError(3164, QStringLiteral("Field '%1' can't be updated.").arg(field));
    // The value is converted to the column's definition when it is buffered, so Update writes what
    // was stored here.
    buf[i] = storeAs(cols()[i].def, v);
    dirty[i] = true;
}

void Recordset::Impl::addNew()
{
    requireEditable();
    settleForWrite();
    mode = Mode::AddNew;
    // A loop of AddNew puts back only the columns the last row set.
    if (bufBlank && buf.size() == sh->blank.size() && dirty.size() == buf.size()) {
        for (size_t i = 0; i < dirty.size(); ++i)
            if (dirty[i])
                buf[i] = sh->blank[i];
    } else {
        buf = sh->blank;
    }
    dirty.assign(cols().size(), false);
    bufBlank = true;
}

void Recordset::Impl::edit()
{
    requireEditable();
    // The mode is cleared before the row is read, so if currentRow throws, the recordset is not
    // left in Edit with the previous buffer.
    mode = Mode::None;
    c->syncExternal();
    // The buffer now holds a real row, so the next AddNew must copy the whole blank row.
    bufBlank = false;
    buf = currentRow().v.values();
    dirty.assign(cols().size(), false);
    mode = Mode::Edit;
}

void Recordset::Impl::collectWritten()
{
    // `written` lists the columns to store, in column order. It is also the key that picks a kept
    // statement, so the same set of columns reuses one statement.
    written.clear();
    // A field shown in two columns is written once.
    fieldSeen.assign(sh->tinfo ? sh->tinfo->fields.size() : 0, false);
    for (int i = 0; i < int(cols().size()); ++i) {
        const int f = sh->field[i];
        // Unchanged columns are skipped, and so are computed ones (field -1) and any second column
        // showing a field already taken.
        if (!dirty[i] || f < 0 || fieldSeen[f])
            continue;
        fieldSeen[f] = true;
        written.push_back(i);
    }
}

detail::KeptStatement& Recordset::Impl::writeStatement(std::vector<QueryShape::Written>& list, bool insert)
{
    constexpr size_t kKept = 8;
    for (size_t n = 0; n < list.size(); ++n) {
        if (list[n].cols != written)
            continue;
        // rotate moves the hit to the front and keeps the order of the rest: [X,Y,Z] with a hit on
        // Z becomes [Z,X,Y].
        if (n > 0)
            std::rotate(list.begin(), list.begin() + long(n), list.begin() + long(n) + 1);
        // The hook sees the SQL text on every write, including when the statement is reused.
        c->runHook(list.front().st->sql);
        return *list.front().st;
    }
    QString s;
    if (insert) {
        // With no columns to write, the row is inserted with the table's defaults.
        if (written.empty())
            s = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qi(table()));
        else {
            QStringList names, ph;
            for (int n = 0; n < int(written.size()); ++n) {
                names << qi(cols()[written[n]].origin);
                ph << QStringLiteral("?%1").arg(n + 1);
            }
            s = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(qi(table()), names.join(u','), ph.join(u','));
        }
    } else {
        QStringList sets;
        for (int n = 0; n < int(written.size()); ++n)
            sets << qi(cols()[written[n]].origin) + QStringLiteral(" = ?") + QString::number(n + 1);
        // The rowid is the last parameter: two written columns give "SET a = ?1,b = ?2 WHERE rowid
        // = ?3".
        s = QStringLiteral("UPDATE ") + qi(table()) + QStringLiteral(" SET ") + sets.join(u',')
            + QStringLiteral(" WHERE rowid = ?") + QString::number(written.size() + 1);
    }
    c->runHook(s);
    QueryShape::Written w {written, c->keep(s)};
    // At most kKept statements are kept per list; a new one pushes out the least recently used.
    if (list.size() >= kKept)
        list.pop_back();
    list.insert(list.begin(), std::move(w));
    return *list.front().st;
}

long long Recordset::Impl::write()
{
    Conn& k = conn();
    if (mode == Mode::None) throw notEditing();
    k.requireTransactionIntact();
    // Only what this write does to its own row leaves the other rows held
    // current: anything else (a trigger, another row) counts as a change.
    const bool heldCurrent = live ? windowValid() : validAt >= k.changedAt(tkey);
    const long long hooksBefore = k.hookCalls();
    // The write counts as touching its own row only if the hook fired exactly once and on this
    // recordset's table.
    auto onlyOwnRow = [&] { return k.hookCalls() == hooksBefore + 1 && k.lastHookTable() == tableStd; };

    collectWritten();
    long long key;
    if (mode == Mode::AddNew) {
        KeptStatement& insert = writeStatement(sh->inserts, true);
        {
            // The Stmt scope ends the loan, and the statement is reset, before the new rowid is
            // read below.
            Stmt st(k, insert);
            for (int n = 0; n < int(written.size()); ++n)
                bindValue(st.get(), n + 1, buf[written[n]]);
            st.step();
        }
        key = sqlite3_last_insert_rowid(k.h());
        const bool own = heldCurrent && onlyOwnRow();
        if (!live) {
            // The row's values (defaults, what triggers set) are read from
            // the table when first wanted: a loop of AddNew reads none.
            Row r;
            r.key = key;
            r.loaded = false;
            rows.push_back(std::move(r));
            // the position stays where it was: past the end stays past the end
            if (eof && !bof) cur = long(rows.size());
            // validAt moves forward only when the write changed nothing but its own new row.
            if (own) validAt = k.now();
        } else {
            // The new row may belong inside the window: it is read again
            // when the walk moves.
            winSeen = -1;
        }
    } else {
        Row& r = live ? row : rows[cur];
        key = r.key;
        bool keyMoved = false, orderChanged = false;
        if (!written.empty()) {
            KeptStatement& update = writeStatement(sh->updates, false);
            {
                Stmt st(k, update);
                for (int n = 0; n < int(written.size()); ++n)
                    bindValue(st.get(), n + 1, buf[written[n]]);
                // The row's key binds to the parameter that follows the written columns, matching
                // the WHERE rowid placeholder.
                sqlite3_bind_int64(st.get(), int(written.size()) + 1, key);
                st.step();
            }
            // No row changed: the row was deleted since it was read, and
            // the edit must not vanish without a word.
            if (sqlite3_changes(k.h()) == 0) {
                r.seen = -1;
                throw recordDeleted();
            }
            // A new value of the key column moves the row to that key.
            const TableInfo& t = *sh->tinfo;
            if (!t.rowidAlias.isEmpty())
                for (int i : written)
                    if (!buf[i].isNull() && cols()[i].origin.compare(t.rowidAlias, Qt::CaseInsensitive) == 0) {
                        key = r.key = buf[i].toLongLong();
                        keyMoved = true;
                    }
            // Writing any column of the current index may move the row to another place in the
            // walk's order.
            for (const Key& o : order)
                for (int i : written)
                    if (i == o.col) orderChanged = true;
        }
        const bool own = heldCurrent && !keyMoved && (written.empty() || onlyOwnRow());
        mode = Mode::None;
        r.seen = -1;  // read it again, in place
        // Reads the updated row, with any values triggers or defaults gave it, and throws
        // recordDeleted when it is gone.
        currentRow();
        if (own) {
            if (live) {
                // If the row's place in the order may have moved, the window is discarded, and the
                // next move queries from the row's new values.
                if (orderChanged) win.clear(), wi = -1;
                else { win[wi] = row; winSeen = k.now(); }
            } else {
                validAt = k.now();
            }
        }
    }
    mode = Mode::None;
    return key;
}

void Recordset::Impl::remove()
{
    Conn& k = conn();
    requireEditable();
    k.requireTransactionIntact();
    // A pending Edit or AddNew is dropped before the delete.
    mode = Mode::None;
    c->syncExternal();
    Row& r = currentRow();
    // This is only used for a query's list; a live walk keeps no list to hold current.
    const bool heldCurrent = !live && validAt >= k.changedAt(tkey);
    const long long hooksBefore = k.hookCalls();
    const QString s = QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(qi(table()));
    k.runHook(s);
    {
        Stmt st(k, s);
        st.bind(1, Variant(r.key));
        st.step();
    }
    // If the row was already gone, the delete reports it instead of passing silently.
    if (sqlite3_changes(k.h()) == 0) {
        r.seen = -1;
        throw recordDeleted();
    }
    if (!live) {
        // After the erase, cur indexes the row that followed the deleted one, which next(), move()
        // and find() rely on.
        rows.erase(rows.begin() + cur);
        if (heldCurrent && k.hookCalls() == hooksBefore + 1) validAt = k.now();
    }
    // Reads now throw recordDeleted until a move. The window is cleared so a walk queries again
    // from the deleted row's values.
    deleted = true;
    win.clear();
    wi = -1;
}

} // namespace dao
