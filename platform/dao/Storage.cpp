#include "platform/dao/Storage.h"

#include "platform/basic/Basic.h"

#include <cmath>
#include <limits>

namespace dao::detail {

Variant storeAs(const FieldDef& f, const Variant& v)
{
    if (v.isNull()) return v;
    auto number = [&]() -> double {
        if (v.type() == Variant::Type::Blob) throw DaoError(3421, QStringLiteral("Data type conversion error."));
        try { return v.toDouble(); } catch (const DaoError&) {
            throw DaoError(3421, QStringLiteral("Data type conversion error."));
        }
    };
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
        double d = number();
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            throw DaoError(3349, QStringLiteral("Numeric field overflow."));
        return Variant(double(float(d)));
    }
    case FieldType::Double: return Variant(number());
    case FieldType::Boolean: {
        if (v.type() == Variant::Type::Text) {
            const QString t = v.toString().trimmed().toLower();
            if (t == u"yes" || t == u"on") return Variant(-1);
            if (t == u"no" || t == u"off") return Variant(0);
        }
        return Variant(number() != 0 ? -1 : 0);
    }
    case FieldType::Text: case FieldType::Memo: {
        QString s = v.type() == Variant::Type::Blob ? QString::fromUtf8(v.toBytes()) : v.toString();
        if (f.type == FieldType::Text && f.size > 0 && s.size() > f.size)
            throw DaoError(3163, QStringLiteral("The field is too small to accept the amount of data you attempted to add."));
        return Variant(s);
    }
    case FieldType::Binary: return v.type() == Variant::Type::Text ? Variant(v.toString().toUtf8()) : v;
    default: return v;
    }
}


} // namespace dao::detail
