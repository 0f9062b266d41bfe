/*
 * Implements the functions of Jet statements as SQLite user functions on one connection.
 * registerFunctions binds each Jet name and argument count to callFn and carries the C++ function
 * pointer as user data. callFn turns the engine's arguments into Variants, calls that function,
 * and hands the Variant back, or turns a thrown run-time or DAO error into an SQL error. Jet's
 * Like replaces SQLite's two-argument like(): jetLike compiles the pattern into LikeElements,
 * caches the compiled form as auxdata for later rows, and runs a backtracking matcher over the
 * text. Most functions give Null when their main argument is Null.
 */
#include "platform/dao/JetFunctions.h"

#include "platform/basic/Basic.h"
#include "platform/dao/Dao.h"

#include <QDateTime>
#include <QLocale>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace dao::detail {

namespace {

// Maps each SQLite storage class to the matching Variant. Text and blobs are copied using the
// reported byte count, so embedded zero bytes survive; NULL and any other type give an empty
// Variant.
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

// SQL functions of Jet statements, implemented with the run time.

bool isDatePattern(const QString& p)
{
    // The named number formats hold date letters ("Fixed", "Standard").
    static const QStringList named{QStringLiteral("general number"), QStringLiteral("fixed"),
                                   QStringLiteral("standard"), QStringLiteral("percent")};
    if (named.contains(p.trimmed().toLower())) return false;
    // Scans only outside double-quoted literals and skips each backslash-escaped character.
    // Example: "dd/mm/yyyy" has d and y, so it is a date; "0.00" has neither; "mm" alone counts as
    // months because no 0 or # is present, while "#,##0 mm" is read as a number pattern.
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

// Numbers are date serials. Text is tried against a fixed list of layouts in order, and the first
// one Qt accepts wins. When nothing parses, the result is an invalid QDateTime.
QDateTime parseDateValue(const Variant& v)
{
    if (v.isNumber()) {
        // the run time's date serial: days since 1899-12-30, time as fraction
        const double d = v.toDouble();
        // floor keeps the fraction positive for negative serials: -0.25 gives day -1 plus 0.75 of
        // a day, that is 1899-12-29 18:00, and 1.5 gives 1899-12-31 12:00.
        const double days = std::floor(d);
        QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        return base.addDays(qint64(days)).addMSecs(qint64(std::llround((d - days) * 86400000.0)));
    }
    const QString s = v.toString().trimmed();
    static const char* fmts[] = {"yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd HH:mm", "yyyy/MM/dd", "yyyy-MM-dd HH:mm:ss",
                                 "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy/M/d", "HH:mm:ss", "HH:mm", "H:mm"};
    for (const char* f : fmts) {
        QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid()) {
            // A layout with no year letter parsed only a time, so the date is set to the serial
            // base day and the value equals a serial with no whole days.
            if (!QString::fromLatin1(f).contains(u'y')) dt.setDate(QDate(1899, 12, 30));
            return dt;
        }
    }
    return {};
}

// Returns a Variant to SQLite by its type. SQLITE_TRANSIENT makes SQLite copy the bytes, which is
// needed because the QByteArray is destroyed when its case ends.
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

// The entry point for every registered function except like(). The Fn stored as user data at
// registration picks the implementation. Only basic::RuntimeError and DaoError are turned into SQL
// errors with their message.
void callFn(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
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

// True when any of the first n arguments is Null. An n larger than the argument count is clamped
// to the count.
bool anyNull(const std::vector<Variant>& a, size_t n)
{
    for (size_t i = 0; i < n && i < a.size(); ++i)
        if (a[i].isNull()) return true;
    return false;
}

// Text is read through the run time's Val; every other type uses Variant's own numeric conversion.
double num(const Variant& v) { return v.type() == Variant::Type::Text ? basic::Val(v.toString()) : v.toDouble(); }

// Numbers pass through unchanged, keeping integer or double; anything else is converted as text by
// Val.
Variant fnVal(const std::vector<Variant>& a)
{
    if (a[0].isNull()) return {};
    if (a[0].isNumber()) return a[0];
    return Variant(basic::Val(a[0].toString()));
}
// A Null condition and a condition that cannot become a Boolean both pick the third argument.
// SQLite has already evaluated both branches before this call.
Variant fnIIf(const std::vector<Variant>& a)
{
    bool c = false;
    if (!a[0].isNull()) {
        try { c = a[0].toBool(); } catch (const DaoError&) { c = false; }
    }
    return c ? a[1] : a[2];
}
Variant fnUCase(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(a[0].toString().toUpper()); }
Variant fnLCase(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(a[0].toString().toLower()); }
// Chooses by pattern. With a date pattern the value must parse as a date or serial, otherwise it
// comes back as plain text. Without one, numbers and any text that the C locale reads as a number
// are formatted numerically, and other text is returned unchanged. Example: Format('3.5', '0.00')
// parses 3.5 and formats that.
Variant fnFormat(const std::vector<Variant>& a)
{
    if (a[0].isNull()) return {};
    // A missing or Null pattern becomes empty text, which never counts as a date pattern.
    const QString pattern = a.size() > 1 && !a[1].isNull() ? a[1].toString() : QString();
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
    // Only the text is tested for Null. A missing or Null length is passed to Mid as -1.
    int len = a.size() > 2 && !a[2].isNull() ? int(num(a[2])) : -1;
    return Variant(basic::Mid(a[0].toString(), int(num(a[1])), len));
}
Variant fnLeft(const std::vector<Variant>& a)
{
    if (anyNull(a, 1)) return {};
    // The count is read through num, so a count given as text is accepted.
    return Variant(basic::Left(a[0].toString(), int(num(a[1]))));
}
Variant fnRight(const std::vector<Variant>& a)
{
    if (anyNull(a, 1)) return {};
    return Variant(basic::Right(a[0].toString(), int(num(a[1]))));
}
Variant fnLen(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(int(a[0].toString().size())); }
Variant fnTrim(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(basic::Trim(a[0].toString())); }
// Text arguments go through num before the run time's conversion.
Variant fnCInt(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(int(basic::CInt(num(a[0])))); }
Variant fnCLng(const std::vector<Variant>& a) { return a[0].isNull() ? Variant() : Variant(int(basic::CLng(num(a[0])))); }
Variant fnInt(const std::vector<Variant>& a)
{
    // Integers come back unchanged. Otherwise the run time's Int is applied, and whole results
    // below 9e15 in magnitude are returned as integers while larger ones stay doubles.
    if (a[0].isNull()) return {};
    if (a[0].type() == Variant::Type::Integer) return a[0];
    double r = basic::Int(num(a[0]));
    return std::fabs(r) < 9e15 ? Variant((long long)r) : Variant(r);
}
Variant fnFix(const std::vector<Variant>& a)
{
    // Same shape as fnInt, using the run time's Fix.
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
    // With three or more arguments the first is the start and a Null start gives Null; the text
    // and the search string then sit at index 1 and 2. Example: InStr(2, 'abcb', 'b') reads start
    // 2, text 'abcb', search 'b'.
    if (a.size() >= 3) { if (a[0].isNull()) return {}; start = int(num(a[0])); i = 1; }
    if (a[i].isNull() || a[i + 1].isNull()) return {};
    bool ignoreCase = true;
    // A fourth argument of 0 makes the search case-sensitive; any other number leaves it
    // case-insensitive.
    if (a.size() >= 4 && !a[3].isNull()) ignoreCase = num(a[3]) != 0;
    return Variant(basic::InStr(start, a[i].toString(), a[i + 1].toString(), ignoreCase));
}
Variant fnNz(const std::vector<Variant>& a)
{
    if (!a[0].isNull()) return a[0];
    // Without a second argument a Null becomes the empty text.
    return a.size() > 1 ? a[1] : Variant(QString());
}

// ---------------------------------------------------------------------------
// Jet's Like: * any run of characters, ? one character, # one digit,
// [abc] [a-z] one of a list, [!a-z] one not in it; letters compare
// without regard to case. "%" and "_" are plain characters.

struct LikeElement {
    // One compiled step of a pattern. kind decides which fields matter: ch for Char, ranges and
    // negated for Set; One, Digit and Star use none.
    enum Kind { Star, One, Digit, Set, Char } kind;
    QChar ch;                            // Char (case folded)
    std::vector<std::pair<QChar, QChar>> ranges;  // Set (case folded)
    bool negated = false;
};

using LikePattern = std::vector<LikeElement>;

// Both the pattern and the text are folded, so letters match regardless of case.
QChar fold(QChar c) { return c.toCaseFolded(); }

// False for a pattern Jet refuses (an unclosed "[").
bool compileLike(const QString& p, LikePattern& out)
{
    // Reads the pattern once from left to right, adding one element per step; a Set consumes
    // everything through its closing bracket.
    const int n = int(p.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = p[i];
        LikeElement e{LikeElement::Char, QChar(), {}, false};
        if (c == u'*') {
            // A run of "*" collapses into one Star, so "a**b" compiles the same as "a*b" and the
            // matcher has fewer steps to return to.
            if (!out.empty() && out.back().kind == LikeElement::Star) continue;
            e.kind = LikeElement::Star;
        } else if (c == u'?') {
            e.kind = LikeElement::One;
        } else if (c == u'#') {
            e.kind = LikeElement::Digit;
        } else if (c == u'[') {
            int j = i + 1;
            e.kind = LikeElement::Set;
            // "!" negates only as the first character after "["; anywhere else inside the brackets
            // it is a plain member.
            if (j < n && p[j] == u'!') { e.negated = true; ++j; }
            const int close = int(p.indexOf(u']', j));
            if (close < 0) return false;
            // "[]" matches nothing, "[!]" any one character
            for (int k = j; k < close; ++k) {
                // Each character is a single member unless "-" and another character follow before
                // the "]". In "[a-]" the test k + 2 < close fails, so "a" and "-" are both plain
                // members.
                QChar lo = fold(p[k]);
                QChar hi = lo;
                if (k + 2 < close && p[k + 1] == u'-') {
                    hi = fold(p[k + 2]);
                    k += 2;
                }
                e.ranges.push_back({lo, hi});
            }
            // Resumes after the closing bracket; the loop's ++i steps past it.
            i = close;
        } else {
            e.ch = fold(c);
        }
        out.push_back(std::move(e));
    }
    return true;
}

// Tests one text character against an element other than Star. Star is never matched here because
// matchLike handles it itself.
bool matchOne(const LikeElement& e, QChar c)
{
    switch (e.kind) {
    case LikeElement::One: return true;
    case LikeElement::Digit: return c.isDigit();
    case LikeElement::Char: return fold(c) == e.ch;
    case LikeElement::Set: {
        const QChar f = fold(c);
        bool in = false;
        for (const auto& r : e.ranges)
            if (f >= r.first && f <= r.second) { in = true; break; }
        // Comparing with negated flips membership for "[!...]".
        return in != e.negated;
    }
    case LikeElement::Star: return false;
    }
    return false;
}

// Advances both indexes on a match; on a mismatch after a Star it retries with the Star swallowing
// one more character. Example: pattern "a*c" on "abc": after "a", the Star sets starP 2 and starS
// 1; "c" fails against "b", so si becomes 2 and "c" matches.
bool matchLike(const LikePattern& p, QStringView s)
{
    // Greedy with one point to return to after the last "*".
    size_t pi = 0;
    qsizetype si = 0;
    size_t starP = SIZE_MAX;
    qsizetype starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi].kind == LikeElement::Star) {
            starP = ++pi;
            starS = si;
        } else if (pi < p.size() && matchOne(p[pi], s[si])) {
            ++pi;
            ++si;
        } else if (starP != SIZE_MAX) {
            pi = starP;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi].kind == LikeElement::Star) ++pi;
    // Matches only if the whole pattern was used up once trailing Stars are skipped, so an empty
    // pattern matches only empty text.
    return pi == p.size();
}

// The destructor SQLite calls when it drops the cached compiled pattern.
void deletePattern(void* p) { delete static_cast<LikePattern*>(p); }

// like(pattern, text): "text Like pattern" in a statement.
void jetLike(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Argument 0 is the pattern, because SQLite calls like(X, Y) for "Y LIKE X". A Null on either
    // side gives Null.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // A pattern compiled for an earlier row at this same call site is reused; otherwise it is
    // compiled now.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        const QString p = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                            sqlite3_value_bytes(argv[0]));
        auto compiled = std::make_unique<LikePattern>();
        // An unclosed "[" fails the statement with an SQL error.
        if (!compileLike(p, *compiled)) {
            sqlite3_result_error(ctx, "Invalid pattern string", -1);
            return;
        }
        pattern = compiled.get();
        // After release the unique_ptr no longer owns the pattern; SQLite frees it through
        // deletePattern, so the pointer has to be fetched again instead of kept.
        sqlite3_set_auxdata(ctx, 0, compiled.release(), deletePattern);
        // SQLite may have dropped it already (a pattern that is not a constant)
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            // Compiles a local copy for this row only. Its result can be ignored because the same
            // text compiled successfully above.
            LikePattern again;
            compileLike(p, again);
            const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])),
                                                sqlite3_value_bytes(argv[1]));
            sqlite3_result_int(ctx, matchLike(again, s) ? 1 : 0);
            return;
        }
    }
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])),
                                        sqlite3_value_bytes(argv[1]));
    sqlite3_result_int(ctx, matchLike(*pattern, s) ? 1 : 0);
}

} // namespace

// Each argument count is a separate registration, so Format, Mid, InStr and Nz exist only in the
// listed arities. Every function is marked deterministic, which lets SQLite treat equal arguments
// as giving equal results.
void registerFunctions(sqlite3* db)
{
    // Replaces SQLite's two-argument like(); "LIKE ... ESCAPE" is the
    // three-argument one and stays SQLite's.
    sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, jetLike, nullptr,
                               nullptr, nullptr);

    // Each Fn travels as SQLite user data and callFn gets it back with the reverse cast. Left and
    // Right are registered as JetLeft and JetRight, the names translateExpressions gives them.
    struct Def { const char* name; int argc; Fn fn; };
    static const Def defs[] = {
        {"Val", 1, fnVal}, {"IIf", 3, fnIIf}, {"UCase", 1, fnUCase}, {"LCase", 1, fnLCase},
        {"Format", 1, fnFormat}, {"Format", 2, fnFormat}, {"Mid", 2, fnMid}, {"Mid", 3, fnMid},
        {"JetLeft", 2, fnLeft}, {"JetRight", 2, fnRight}, {"Len", 1, fnLen}, {"Trim", 1, fnTrim},
        {"CInt", 1, fnCInt}, {"CLng", 1, fnCLng}, {"Int", 1, fnInt}, {"Fix", 1, fnFix},
        {"InStr", 2, fnInStr}, {"InStr", 3, fnInStr}, {"InStr", 4, fnInStr}, {"Nz", 1, fnNz}, {"Nz", 2, fnNz},
    };
    for (const Def& d : defs)
        sqlite3_create_function_v2(db, d.name, d.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   reinterpret_cast<void*>(d.fn), callFn, nullptr, nullptr, nullptr);
}

} // namespace dao::detail
