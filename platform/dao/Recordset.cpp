/*
 * Recordset passes each call to its Impl, which holds the fetched rows, the edit mode and the
 * current position. Moves, setAbsolutePosition and requery first call syncExternal on the
 * connection. Most other members call conn() before they touch the Impl. Field access by name goes
 * through colOrThrow, so an unknown name throws instead of giving a value. A live recordset counts
 * its table with a query and requeries by going back to its first row; any other recordset counts
 * and refetches the rows it holds.
 */
#include "platform/dao/Cursor.h"

#include "platform/dao/Errors.h"
#include "platform/dao/JetSql.h"

namespace dao {

using namespace detail;

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::~Recordset() = default;

RecordsetType Recordset::type() const { return d->type; }
// The flag is read only after settle(), the same order that bof and absolutePosition use.
bool Recordset::eof() const
{
    d->conn();
    d->settle();
    return d->eof;
}
bool Recordset::bof() const
{
    d->conn();
    d->settle();
    return d->bof;
}
// A move is where writes of other connections come into view.
void Recordset::moveFirst() { d->conn().syncExternal(); d->first(); }
void Recordset::moveLast() { d->conn().syncExternal(); d->last(); }
void Recordset::moveNext() { d->conn().syncExternal(); d->next(); }
void Recordset::movePrevious() { d->conn().syncExternal(); d->previous(); }
void Recordset::move(int rows) { d->conn().syncExternal(); d->move(rows); }

// A recordset that is not live answers from the rows it holds. A live one runs count(*) over its
// whole table on every call.
long Recordset::recordCount() const
{
    Conn& k = d->conn();
    if (!d->live) return long(d->rows.size());
    Stmt st(k, QStringLiteral("SELECT count(*) FROM %1").arg(qi(d->table())));
    st.step();
    return long(st.value(0).toLongLong());
}

long Recordset::absolutePosition() const
{
    d->conn();
    d->settle();
    return d->absolutePosition();
}
void Recordset::setAbsolutePosition(long pos) { d->conn().syncExternal(); d->setAbsolutePosition(pos); }

int Recordset::fieldCount() const { d->conn(); return int(d->cols().size()); }

QString Recordset::fieldName(int i) const
{
    d->conn();
    // Out-of-range indexes throw notFound with the index as text, the same check that
    // fieldType(int) and setValue(int) make.
    if (i < 0 || i >= int(d->cols().size())) throw notFound(QString::number(i));
    return d->cols()[i].name;
}

bool Recordset::hasField(const QString& name) const { d->conn(); return d->col(name) >= 0; }
int Recordset::fieldIndex(const QString& name) const { d->conn(); return d->colOrThrow(name); }
FieldType Recordset::fieldType(const QString& name) const { d->conn(); return d->cols()[d->colOrThrow(name)].def.type; }
FieldType Recordset::fieldType(int index) const
{
    d->conn();
    if (index < 0 || index >= int(d->cols().size())) throw notFound(QString::number(index));
    return d->cols()[index].def.type;
}
Variant Recordset::value(const QString& field) const { d->conn(); return d->value(d->colOrThrow(field)); }
Variant Recordset::value(int index) const { return d->value(index); }

void Recordset::setValue(const QString& field, const Variant& v)
{
    d->conn();
    d->setValue(d->colOrThrow(field), v, field);
}

void Recordset::setValue(int index, const Variant& v)
{
    d->conn();
    if (index < 0 || index >= int(d->cols().size())) throw notFound(QString::number(index));
    d->setValue(index, v, d->cols()[index].name);
}

void Recordset::addNew() { d->conn(); d->addNew(); }
void Recordset::edit() { d->conn(); d->edit(); }
long long Recordset::update() { return d->write(); }

// This only leaves add or edit mode, and it writes nothing. It throws notEditing when neither mode
// was started.
void Recordset::cancelUpdate()
{
    d->conn();
    if (d->mode == Impl::Mode::None) throw notEditing();
    d->mode = Impl::Mode::None;
}

bool Recordset::editing() const { return d->mode != Impl::Mode::None; }
void Recordset::remove() { d->remove(); }

void Recordset::setIndex(const QString& indexName) { d->useIndex(indexName); }
QString Recordset::index() const { return d->indexName; }

void Recordset::seek(const QString& op, std::initializer_list<Variant> keys)
{
    d->seek(op, std::vector<Variant>(keys));
}

void Recordset::seek(const QString& op, const std::vector<Variant>& keys) { d->seek(op, keys); }

// The connection translates the criteria first. The first flag is true for First and Next, and the
// second is true for First and Last.
void Recordset::findFirst(const QString& criteria) { d->find(d->conn().translated(criteria), true, true); }
void Recordset::findNext(const QString& criteria) { d->find(d->conn().translated(criteria), true, false); }
void Recordset::findLast(const QString& criteria) { d->find(d->conn().translated(criteria), false, true); }
void Recordset::findPrevious(const QString& criteria) { d->find(d->conn().translated(criteria), false, false); }
bool Recordset::noMatch() const { return d->noMatch; }

// Any pending add or edit is dropped unwritten. A live recordset goes back to its first row, and
// any other recordset fetches all its rows again.
void Recordset::requery()
{
    d->conn().syncExternal();
    d->mode = Impl::Mode::None;
    if (d->live) d->firstQuiet();
    else d->fetchAll();
}

void Recordset::close()
{
    // shrink_to_fit returns the packed rows' memory, not just their count, so a closed recordset
    // keeps almost nothing.
    d->closed = true;
    d->rows.clear();
    d->rows.shrink_to_fit();
    d->win.clear();
}

long long Recordset::currentKey() const
{
    d->conn();
    // A recordset that is neither live nor editable throws readOnly. Otherwise the key of the
    // current row is returned.
    if (!d->live && !d->editable()) throw readOnly();
    return d->currentRow(true).key;
}

} // namespace dao
