#pragma once
// What stands behind a Recordset: the rows of a query held in memory, or a
// walk over a table in the order of an index that reads a window of rows
// at a time. Both know which rows may be out of date through the
// connection's per-table change stamps.
#include "platform/dao/Connection.h"
#include "platform/dao/Rows.h"

namespace dao {

using detail::Conn;
using detail::PackedRow;
using detail::QueryShape;
using detail::TableInfo;

struct Recordset::Impl {
    struct Row {
        long long key = 0;
        long long seen = 0;  // the connection's clock when read
        PackedRow v;
        bool loaded = true;  // false: only the key is known yet
    };
    struct Key { QString expr; int col; };
    // The rows whose sort key compares with vals by op, as spans that each
    // cover one stretch of the index.
    struct Span { QString where; std::vector<Variant> binds; };
    enum class Mode { None, AddNew, Edit };

    std::shared_ptr<Conn> c;
    RecordsetType type = RecordsetType::Dynaset;
    bool closed = false;
    bool live = false;  // walks a table

    QString sql;  // as given
    std::vector<Variant> params;
    std::shared_ptr<const QueryShape> sh;
    std::string tkey;  // change-stamp key of the base table
    std::string tableStd;  // the base table's name as the update hook reports it

    // rows of a query
    std::vector<Row> rows;
    long cur = -1;
    bool bof = true, eof = true, deleted = false;
    // Every held row was what its table held at this time, unless the row
    // itself says later; a write of this recordset alone moves it on.
    long long validAt = 0;
    long lazyLoaded = -1;  // the last row read when it was wanted

    // table walk
    std::vector<Key> order;  // index columns (expressions with their collation)
    QString indexName;
    Row row;  // current row (or the anchor after a delete)
    std::vector<Row> win;
    int wi = -1;
    long long winSeen = -1;

    Mode mode = Mode::None;
    std::vector<Variant> buf;
    std::vector<bool> dirty;
    bool noMatch = false;

    // The columns by name, ASCII case folded, under a cheap hash: a view
    // reads its row by column name dozens of times a move. Built for the
    // shape when first wanted; a shape with a name outside ASCII is left to
    // the shape's own look-up.
    struct Names {
        struct Bucket {
            uint32_t hash = 0;
            int column = -1;  // -1: free
            uint32_t at = 0;  // the folded name in folded
            uint32_t length = 0;
        };
        std::vector<Bucket> buckets;
        // The folded names side by side: a look-up compares with these
        // instead of reaching for each column's own text.
        std::vector<char16_t> folded;
        bool built = false;
        bool usable = false;
    };
    mutable Names nameTable;

    // buf holds the blank row but in the columns marked dirty (an AddNew
    // and what was set since, written or not).
    bool bufBlank = false;
    std::vector<int> written; // the columns the pending write sets
    std::vector<bool> fieldSeen;

    // statements built once per shape
    QString refreshSql;

    // ---- common
    const std::vector<QueryShape::Column>& cols() const { return sh->cols; }
    const QString& table() const { return sh->table; }
    bool editable() const { return sh->editable; }
    Conn& conn() const;
    int col(const QString& name) const;
    void buildNames() const;
    int colOrThrow(const QString& name) const;
    bool onRow() const { return !bof && !eof && !deleted; }
    void setShape(std::shared_ptr<const QueryShape> s);
    bool stale(const Row& r) const;

    // ---- queries
    void openQuery();
    void fetchAll();
    bool refreshRow(Row& r);

    // ---- table walk
    void openTable(const QString& name);
    QString selectRows() const;
    QString orderBy(bool desc) const;
    static std::vector<Span> spans(const QStringList& exprs, const std::vector<Variant>& vals, const QString& op);
    std::vector<Span> relative(const Row& r, bool after) const;
    std::vector<Row> query(const QString& where, const std::vector<Variant>& binds, bool desc, int limit,
                           long offset = 0) const;
    std::vector<Row> fetch(const std::vector<Span>& ps, const QString& extra, bool desc, int limit) const;
    void land(std::vector<Row> rs, bool atEnd);
    bool windowValid() const;
    void useIndex(const QString& indexName);
    void seek(const QString& op, const std::vector<Variant>& keys);

    // ---- moves (both kinds)
    void first();
    void firstRows(int limit);
    void firstQuiet();
    // An open, or a choice of index, leaves the walk before its first row
    // until something wants the position: a recordset opened to add rows,
    // or to Seek, reads no window it would not use.
    bool firstPending = false;
    void settle();
    // The position alone, for AddNew, which stays on it.
    void settleForWrite();
    void last();
    void next();
    void previous();
    void move(int rows);
    long absolutePosition() const;
    void setAbsolutePosition(long pos);

    // ---- current values
    // The row under the cursor, read again when it may be out of date; its
    // values are read when first wanted unless keyOnly.
    Row& currentRow(bool keyOnly = false);
    Variant value(int i);
    void requireEditable() const;

    // ---- finding
    bool matchRows(const QString& criteria, long from, int step, long& found);
    void find(const QString& criteria, bool forward, bool fromEnd);

    // ---- writing
    void setValue(int i, const Variant& v, const QString& field);
    void addNew();
    void edit();
    long long write();
    // The columns of this write, each of the table's fields once.
    void collectWritten();
    // The INSERT or UPDATE of those columns, its text given to the
    // statement hook first.
    detail::KeptStatement& writeStatement(std::vector<QueryShape::Written>& list, bool insert);
    void remove();
};

} // namespace dao
