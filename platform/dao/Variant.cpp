#include "platform/dao/Dao.h"

#include "platform/basic/Basic.h"
#include "platform/dao/Errors.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>

namespace dao {

using detail::nullUse;
using detail::typeMismatch;

namespace {

// A text as a number, the way the run time converts: blanks around it are
// allowed, "True"/"False" are -1/0; anything else is a type mismatch.
double textToNumber(const QString& s)
{
    // Blanks are trimmed before any test, so " true " gives -1 and " 12 " gives 12.
    const QString t = s.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0) return -1;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0) return 0;
    // Text with an &H or &O prefix is parsed by basic::Val(), and the type-mismatch check below is
    // never reached for it.
    if (t.startsWith(u"&H", Qt::CaseInsensitive) || t.startsWith(u"&O", Qt::CaseInsensitive))
        return basic::Val(t);
    bool ok = false;
    // The C locale always reads "." as the decimal point, whatever the system locale, so "1.5"
    // gives 1.5 and "1,5" is a type mismatch.
    double d = QLocale::c().toDouble(t, &ok);
    if (!ok) throw typeMismatch();
    return d;
}

QString shortestNumber(double d)
{
    // NaN and infinities are spelled out here, so to_chars() only ever sees finite values.
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 gives "0.1" and not "0.10000000000000001".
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
        // The test is negated so that NaN, which fails every comparison, raises Overflow instead
        // of reaching the cast.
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
    return 0;
}

int Variant::toInt() const
{
    // Text and Double are rounded and checked against the wider type first, and the result is then
    // checked against the int range, with the same error 6.
    long long v = toLongLong();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw DaoError(6, QStringLiteral("Overflow"));
    return int(v);
}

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

bool Variant::toBool() const
{
    switch (type_) {
    case Type::Null: throw nullUse();
    case Type::Integer: return i_ != 0;
    case Type::Double: return d_ != 0;
    // Any nonzero number is true, so "0" is false, "-1" is true and "abc" is a type mismatch.
    case Type::Text: return textToNumber(s_) != 0;
    case Type::Blob: throw typeMismatch();
    }
    return false;
}

QString Variant::toString() const
{
    switch (type_) {
    case Type::Null: throw nullUse();
    case Type::Integer: return QString::number(i_);
    case Type::Double: return shortestNumber(d_);
    case Type::Text: return s_;
    // The blob's bytes are decoded as UTF-8.
    case Type::Blob: return QString::fromUtf8(b_);
    }
    return {};
}

QByteArray Variant::toBytes() const
{
    switch (type_) {
    case Type::Null: throw nullUse();
    case Type::Blob: return b_;
    // Integer, Double and Text values become their toString() text in UTF-8, so 12 gives the bytes
    // "12".
    default: return toString().toUtf8();
    }
}

QVariant Variant::toQVariant() const
{
    switch (type_) {
    // Null becomes an invalid QVariant here rather than raising nullUse().
    case Type::Null: return {};
    case Type::Integer: return QVariant(qlonglong(i_));
    case Type::Double: return QVariant(d_);
    case Type::Text: return QVariant(s_);
    case Type::Blob: return QVariant(b_);
    }
    return {};
}

Variant Variant::fromQVariant(const QVariant& v)
{
    // Both an invalid QVariant and a null one of any type give Null.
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
    // Every type not listed above is stored as its toString() text.
    default: return Variant(v.toString());
    }
}

bool Variant::operator==(const Variant& o) const
{
    if (isNumber() && o.isNumber()) {
        // Two Integers are compared exactly, because comparing them as doubles could make large,
        // different values equal.
        if (type_ == Type::Integer && o.type_ == Type::Integer) return i_ == o.i_;
        // A mixed pair is compared as doubles, so Integer 1 equals Double 1.0.
        return toDouble() == o.toDouble();
    }
    if (type_ != o.type_) return false;
    switch (type_) {
    // Null equals Null. Outside the numeric case, values of different types are never equal.
    case Type::Null: return true;
    case Type::Text: return s_ == o.s_;
    case Type::Blob: return b_ == o.b_;
    default: return false;
    }
}

} // namespace dao
