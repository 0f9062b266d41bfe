/*
 * Converts values to what a Jet-typed field keeps, raising Jet error numbers when a value doesn't
 * fit. storeAs does the conversion, and kbStore makes it callable from SQL as kb_store(value,
 * type, size). withStoredTypes rewrites an INSERT ... VALUES or UPDATE ... SET so that each value
 * for an enforced column is wrapped in kb_store. The engine then converts or refuses the value as
 * it writes. registerStorage must have run on a connection before such rewritten statements run
 * there.
 */
#include "platform/dao/Storage.h"

#include "platform/basic/Basic.h"
#include "platform/dao/Connection.h"
#include "platform/dao/JetSql.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace dao::detail {

Variant storeAs(const FieldDef& f, const Variant& v)
{
    // A null passes through for every field type.
    if (v.isNull()) return v;
    auto number = [&]() -> double {
        if (v.type() == Variant::Type::Blob) throw DaoError(3421, QStringLiteral("Data type conversion error."));
        try { return v.toDouble(); } catch (const DaoError&) {
            throw DaoError(3421, QStringLiteral("Data type conversion error."));
        }
    };
    auto whole = [&](double lo, double hi) -> Variant {
        // Rounding is half to even, so 2.5 gives 2 and 3.5 gives 4. For a Byte, 255.5 rounds to
        // 256 and overflows. A NaN fails both comparisons and also counts as an overflow.
        double r = basic::RoundHalfEven(number());
        if (!(r >= lo && r <= hi)) throw DaoError(3349, QStringLiteral("Numeric field overflow."));
        return Variant((long long)r);
    };
    switch (f.type) {
    case FieldType::Byte: return whole(0, 255);
    case FieldType::Integer: return whole(-32768, 32767);
    case FieldType::Long: case FieldType::Counter: return whole(-2147483648.0, 2147483647.0);
    case FieldType::Single: {
        double d = number();
        // Only finite values beyond the float range overflow; infinities and NaN pass. The result
        // keeps only float precision, though it is stored as a double.
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            throw DaoError(3349, QStringLiteral("Numeric field overflow."));
        return Variant(double(float(d)));
    }
    case FieldType::Double: return Variant(number());
    case FieldType::Boolean: {
        if (v.type() == Variant::Type::Text) {
            const QString t = v.toString().trimmed().toLower();
            // "yes" and "on" give -1 and "no" and "off" give 0, ignoring case and outer blanks.
            // Any other value goes through number(), where nonzero gives -1.
            if (t == u"yes" || t == u"on") return Variant(-1);
            if (t == u"no" || t == u"off") return Variant(0);
        }
        return Variant(number() != 0 ? -1 : 0);
    }
    case FieldType::Text: case FieldType::Memo: {
        QString s = v.type() == Variant::Type::Blob ? QString::fromUtf8(v.toBytes()) : v.toString();
        // The length is counted in QString units; Memo fields and Text fields with size 0 have no
        // limit.
        if (f.type == FieldType::Text && f.size > 0 && s.size() > f.size)
            throw DaoError(3163, QStringLiteral("The field is too small to accept the amount of data you attempted to add."));
        return Variant(s);
    }
    case FieldType::Binary: return v.type() == Variant::Type::Text ? Variant(v.toString().toUtf8()) : v;
    default: return v;
    }
}


namespace {

// Decides which columns get kb_store: Double, Memo, Binary, Counter and Text of size 0 are written
// without it.
bool enforced(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Byte: case FieldType::Integer: case FieldType::Long: case FieldType::Single:
    case FieldType::Boolean:
        return true;
    case FieldType::Text: return f.size > 0;
    default: return false;
    }
}

// Takes the arguments in the order withStoredTypes writes them: value, field type number and size.
// An SQL NULL value gives NULL.
void kbStore(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    FieldDef f;
    f.type = FieldType(sqlite3_value_int(argv[1]));
    f.size = sqlite3_value_int(argv[2]);
    Variant v;
    sqlite3_value* a = argv[0];
    switch (sqlite3_value_type(a)) {
    case SQLITE_INTEGER: v = Variant((long long)sqlite3_value_int64(a)); break;
    case SQLITE_FLOAT: v = Variant(sqlite3_value_double(a)); break;
    case SQLITE_TEXT:
        v = Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(a)), sqlite3_value_bytes(a)));
        break;
    case SQLITE_BLOB:
        v = Variant(QByteArray(static_cast<const char*>(sqlite3_value_blob(a)), sqlite3_value_bytes(a)));
        break;
    default: sqlite3_result_null(ctx); return;
    }
    try {
        const Variant r = storeAs(f, v);
        switch (r.type()) {
        case Variant::Type::Null: sqlite3_result_null(ctx); break;
        case Variant::Type::Integer: sqlite3_result_int64(ctx, r.toLongLong()); break;
        case Variant::Type::Double: sqlite3_result_double(ctx, r.toDouble()); break;
        case Variant::Type::Text:
            // the text as given, when it fits: no round trip through UTF-16
            if (sqlite3_value_type(a) == SQLITE_TEXT) sqlite3_result_value(ctx, a);
            else {
                const QByteArray u = r.toString().toUtf8();
                sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
            break;
        case Variant::Type::Blob: {
            const QByteArray b = r.toBytes();
            sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    } catch (const DaoError& e) {
        // A refusal becomes an SQL error such as "[3349] Numeric field overflow.", which fails the
        // statement.
        const QByteArray m = QStringLiteral("[%1] %2").arg(e.number()).arg(e.description()).toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
}

} // namespace

QString withStoredTypes(Conn& c, const QString& sql)
{
    WriteSlots w;
    // Any statement other than an INSERT ... VALUES or an UPDATE ... SET is returned unchanged.
    if (!findWriteSlots(sql, w)) return sql;
    std::shared_ptr<const TableInfo> t;
    try {
        t = c.table(w.table);
    } catch (const DaoError&) {
        return sql;  // the engine names the missing table
    }
    QString out = sql;
    // from the last slot back, so the earlier spans stay where they are
    for (auto it = w.targets.rbegin(); it != w.targets.rend(); ++it) {
        // The column is found by name, or by its place when the INSERT names no columns. An
        // unknown column is skipped.
        const int f = it->column.isEmpty() ? it->position : t->fieldIndex(it->column);
        if (f < 0 || f >= int(t->fields.size())) continue;
        const FieldDef& def = t->fields[f];
        if (!enforced(def)) continue;
        // The closing part goes in before the opening one so that begin still points at the value.
        // With a Byte column a, "UPDATE t SET a = 300" becomes "UPDATE t SET a = kb_store(300, T,
        // 0)", where T is the field's type number.
        out.insert(it->end, QStringLiteral(", %1, %2)").arg(int(def.type)).arg(def.size));
        out.insert(it->begin, QStringLiteral("kb_store("));
    }
    return out;
}

void registerStorage(sqlite3* db)
{
    // The function is marked deterministic and innocuous, and it is registered once per database
    // handle.
    sqlite3_create_function_v2(db, "kb_store", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               kbStore, nullptr, nullptr, nullptr);
}

} // namespace dao::detail
