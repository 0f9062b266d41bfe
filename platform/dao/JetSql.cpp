/*
 * Rewrites Jet SQL so SQLite can run it, and helps the layer read statements. translateJetSql
 * first passes the whole statement through translateExpressions, which tokenizes it, renames
 * Left(, Right(, True and False, and throws a DaoError for And, Or or + uses SQLite would read
 * differently. It then sets aside a closing semicolon, drops the star of DELETE * FROM, and
 * rewrites column types in ALTER TABLE ADD and CREATE TABLE, turning a counter column into INTEGER
 * PRIMARY KEY AUTOINCREMENT. The same tokenizer drives findWriteSlots, which locates the value
 * expressions of INSERT ... VALUES and UPDATE ... SET. Other helpers split scripts, quote names
 * and texts, and map declared types to FieldType.
 */
#include "platform/dao/JetSql.h"

#include "platform/dao/Dao.h"
#include "platform/dao/Errors.h"

#include <QRegularExpression>

#include <vector>

namespace dao {

namespace detail {

// Wraps an identifier in double quotes and doubles each inner one: a"b becomes "a""b".
QString qi(const QString& ident)
{
    QString s = ident;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

// Splits a script on ";" outside quotes, brackets and comments; a
// CREATE TRIGGER keeps its body.
QStringList splitStatements(const QString& sql)
{
    QStringList out;
    QString cur;
    const int n = sql.size();
    static const QRegularExpression trig(QStringLiteral("^\\s*CREATE\\s+(TEMP\\w*\\s+)?TRIGGER\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression endRe(QStringLiteral("\\bEND\\s*$"), QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < n; ++i) {
        QChar c = sql[i];
        // Quoted texts and bracketed names are copied whole, so a ";" inside them never splits the
        // script.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            QChar close = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    // A doubled quote stays inside the run. Brackets have no doubling, so the
                    // first "]" closes. An unclosed quote runs to the end, and mid copies what
                    // remains.
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            cur += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // A line comment is dropped up to its newline, and a newline is kept in its place so
            // the words on either side stay apart.
            int j = sql.indexOf(u'\n', i);
            if (j < 0) j = n;
            i = j;
            cur += u'\n';
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // A block comment becomes one space; an unclosed one swallows the rest of the script.
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 1;
            cur += u' ';
        } else if (c == u';') {
            // Inside CREATE TRIGGER a ";" ends a body statement, not the trigger, until the
            // collected text ends with END. Example: "CREATE TRIGGER t ... BEGIN UPDATE x SET a=1;
            // END;" splits only at the last semicolon.
            if (trig.match(cur).hasMatch() && !endRe.match(cur.trimmed()).hasMatch()) {
                cur += c;
                continue;
            }
            if (!cur.trimmed().isEmpty()) out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Text after the last ";" is a statement too. Blank pieces are never returned, and each
    // statement is trimmed.
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

// Splits on top-level commas of a parenthesised body.
static QStringList splitTopLevel(const QString& body)
{
    // Commas inside parentheses, quotes or brackets stay in their part, so "a TEXT(10), b
    // NUMERIC(10,2)" gives two parts. Here a quote ends at the first closing character, without
    // doubling.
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
    // A trailing empty part is kept after a comma ("a," gives "a" and ""); an empty or blank body
    // gives no parts.
    if (!cur.trimmed().isEmpty() || !parts.isEmpty()) parts << cur;
    return parts;
}

QString unbracket(QString name)
{
    // Removes one matching pair of [], "" or `` around the trimmed name; anything else, a lone
    // opener included, comes back only trimmed.
    name = name.trimmed();
    if (name.size() >= 2 && ((name.startsWith(u'[') && name.endsWith(u']')) ||
                             (name.startsWith(u'"') && name.endsWith(u'"')) ||
                             (name.startsWith(u'`') && name.endsWith(u'`'))))
        return name.mid(1, name.size() - 2);
    return name;
}

// Column definition: name (possibly quoted), then the rest.
static bool splitColumnDef(const QString& def, QString& name, QString& rest)
{
    // A quoted name runs through its closing character and keeps its quotes; a bare name stops at
    // whitespace or "(". Example: "[Unit Price] CURRENCY" gives name "[Unit Price]" and rest "
    // CURRENCY". Fails only for blank text or an unclosed quote.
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
    // The leading identifier, uppercased; empty when the text starts with anything else, such as
    // "(10)".
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)"));
    auto m = re.match(s);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

QString withoutClosingSemicolons(const QString& sql)
{
    // Drops every trailing ";" and the spaces between them: "x ; ;" becomes "x".
    QString s = sql.trimmed();
    while (s.endsWith(u';')) {
        s.chop(1);
        s = s.trimmed();
    }
    return s;
}

// The query without its parenthesised subqueries and quoted texts.
QString outerQuery(const QString& sql)
{
    // Each quoted run becomes '' and each "(SELECT ..." group becomes (0), so searches in the
    // result see only the outer query's own words.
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
        // Only the next 64 characters are tested for the SELECT. Depth is then counted from this
        // "(" until it returns to zero, or to the end of the text.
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

} // namespace detail

using namespace detail;

namespace {


bool isTextType(const QString& declared)
{
    // Substring tests accept VARCHAR, NCHAR, LONGTEXT, CLOB and similar anywhere in the
    // declaration; the Jet words MEMO, NOTE, STRING and ALPHANUMERIC count only as the first word.
    const QString u = declared.toUpper();
    const QString w = firstWord(u);
    return u.contains(u"CHAR") || u.contains(u"TEXT") || u.contains(u"CLOB") || w == u"MEMO" ||
           w == u"NOTE" || w == u"STRING" || w == u"ALPHANUMERIC";
}

// Rewrites the type words of one column definition; sets counter when the
// column's type is Jet's automatic number.
QString translateColumn(const QString& def, bool& counter, bool& inlineKey)
{
    // Changes only the type word: MEMO and NOTE become LONGTEXT, STRING and ALPHANUMERIC become
    // VARCHAR, and text types get COLLATE NOCASE unless a collation is named. Counter types come
    // back untouched with counter set for the caller to rewrite. Example: "Name TEXT(50) NOT NULL"
    // becomes "Name TEXT(50) NOT NULL COLLATE NOCASE".
    QString name, rest;
    counter = inlineKey = false;
    if (!splitColumnDef(def, name, rest)) return def;
    static const QRegularExpression typeRe(QStringLiteral("^(\\s*)([A-Za-z_][A-Za-z0-9_]*)"));
    auto m = typeRe.match(rest);
    if (!m.hasMatch()) return def;
    const QString type = m.captured(2).toUpper();
    static const QRegularExpression pkRe(QStringLiteral("\\bPRIMARY\\s+KEY\\b"), QRegularExpression::CaseInsensitiveOption);
    // inlineKey reports "PRIMARY KEY" anywhere in the rest; translateJetSql uses it to decide
    // which counter becomes the key.
    inlineKey = pkRe.match(rest).hasMatch();
    if (type == u"COUNTER" || type == u"AUTOINCREMENT" || type == u"AUTONUMBER") {
        counter = true;
        return def;
    }
    QString out = rest;
    if (type == u"MEMO" || type == u"NOTE")
        out.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("LONGTEXT"));
    else if (type == u"STRING" || type == u"ALPHANUMERIC")
        out.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("VARCHAR"));
    static const QRegularExpression collRe(QStringLiteral("\\bCOLLATE\\b"), QRegularExpression::CaseInsensitiveOption);
    if (isTextType(type) && !collRe.match(out).hasMatch()) {
        while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
        out += QStringLiteral(" COLLATE NOCASE");
    }
    // Whatever came before the name in def, such as leading spaces, is kept, so the joined column
    // list keeps its layout.
    QString lead = def.left(def.indexOf(name));
    return lead + name + out;
}

// ---------------------------------------------------------------------------
// Expressions: a statement's tokens, read outside quoted text and names.

struct Token {
    // Positions are offsets into the statement text, so tokens never copy it. Name is any quoted
    // identifier, Text a single-quoted literal, and Param a ?, : or @ parameter.
    enum Kind { Word, Number, Text, Name, Op, Param } kind;
    int pos;
    int len;
};

// Any character above ASCII counts as part of an identifier, alongside letters, digits, "_" and
// "$".
bool identStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$' || c.unicode() > 127; }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127; }

std::vector<Token> tokenize(const QString& sql)
{
    // Whitespace and comments produce no tokens. Quotes follow the same doubling rule as
    // splitStatements.
    std::vector<Token> out;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) { ++i; continue; }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            i = j < 0 ? n : j + 2;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // An unclosed quote is cut at the last character, so pos + len never passes the end of
            // the text.
            out.push_back({c == u'\'' ? Token::Text : Token::Name, i, std::min(j, n - 1) - i + 1});
            i = j + 1;
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            int j = i;
            // Hex literals take 0x and hex digits. Other numbers take digits and dots, then an
            // exponent only when a digit follows the e and its sign, so in "1e" the e is left to
            // the word check and "1e" becomes one Word.
            if (c == u'0' && i + 1 < n && (sql[i + 1] == u'x' || sql[i + 1] == u'X')) {
                j += 2;
                while (j < n && (sql[j].isDigit() || QStringLiteral("abcdefABCDEF").contains(sql[j]))) ++j;
            } else {
                while (j < n && (sql[j].isDigit() || sql[j] == u'.')) ++j;
                if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                    int k = j + 1;
                    if (k < n && (sql[k] == u'+' || sql[k] == u'-')) ++k;
                    if (k < n && sql[k].isDigit()) {
                        j = k;
                        while (j < n && sql[j].isDigit()) ++j;
                    }
                }
            }
            // 12abc is a name to SQLite's tokenizer only in odd cases; a
            // number glued to letters is left as one word.
            if (j < n && identStart(sql[j])) {
                while (j < n && identChar(sql[j])) ++j;
                out.push_back({Token::Word, i, j - i});
            } else {
                out.push_back({Token::Number, i, j - i});
            }
            i = j;
            continue;
        }
        if (identStart(c)) {
            int j = i + 1;
            while (j < n && identChar(sql[j])) ++j;
            out.push_back({Token::Word, i, j - i});
            i = j;
            continue;
        }
        // A parameter token is its sigil plus the name or digits after it; a bare "?" is one
        // character long.
        if (c == u'?' || c == u':' || c == u'@') {
            int j = i + 1;
            while (j < n && identChar(sql[j])) ++j;
            out.push_back({Token::Param, i, j - i});
            i = j;
            continue;
        }
        // two-character operators first
        static const QStringList two{QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                     QStringLiteral("!="), QStringLiteral("=="), QStringLiteral("||"),
                                     QStringLiteral("<<"), QStringLiteral(">>")};
        // Two-character operators are matched before single ones, so "<>" is not read as "<" then
        // ">".
        if (i + 1 < n && two.contains(sql.mid(i, 2))) {
            out.push_back({Token::Op, i, 2});
            i += 2;
            continue;
        }
        out.push_back({Token::Op, i, 1});
        ++i;
    }
    return out;
}

bool isWord(const QString& sql, const Token& t, const char* w)
{
    // Only Word tokens are compared, case-insensitively and in full, so a quoted [AND] is never
    // the word AND.
    return t.kind == Token::Word && QStringView(sql).mid(t.pos, t.len).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool isOp(const QString& sql, const Token& t, const char* op)
{
    return t.kind == Token::Op && QStringView(sql).mid(t.pos, t.len) == QLatin1String(op);
}

// Operators and words that bind tighter than AND and OR: a number next to
// one of them is an operand of that operator, not of the AND.
bool bindsTighterThanAnd(const QString& sql, const Token& t)
{
    if (t.kind == Token::Op) {
        static const QStringList ops{"=", "==", "<>", "!=", "<", ">", "<=", ">=", "+", "-", "*", "/", "%",
                                     "||", "&", "|", "<<", ">>", "~"};
        return ops.contains(sql.mid(t.pos, t.len));
    }
    if (t.kind != Token::Word) return false;
    static const char* words[] = {"IS", "IN", "LIKE", "GLOB", "MATCH", "REGEXP", "BETWEEN", "COLLATE",
                                  "ESCAPE", "ISNULL", "NOTNULL"};
    for (const char* w : words)
        if (isWord(sql, t, w)) return true;
    return false;
}

// A number literal, with its sign, standing alone as one operand of the
// AND or OR at index k: Jet reads such an And bitwise, SQLite logically.
// betweenAnd marks the AND words that belong to a BETWEEN.
bool numberOperandOfLogic(const QString& sql, const std::vector<Token>& t, int k, const std::vector<bool>& betweenAnd)
{
    // Example: in "a = 1 AND b = 2" the token two before AND is "=", which binds tighter, and b is
    // no number, so nothing is flagged; "x AND 3" is flagged on the right. In "a BETWEEN 1 AND 5
    // AND b = 2" the 5 belongs to BETWEEN's AND and is spared.
    const int n = int(t.size());
    // left: [not an operator] [sign] number AND
    if (k >= 1 && t[k - 1].kind == Token::Number) {
        int b = k - 2;
        // A sign belongs to the number only when the token before it cannot end an operand. In "x
        // - 1 AND y" the "-" stays a binary operator that binds tighter, so 1 is not flagged; in
        // "- 1 AND y" it is.
        if (b >= 0 && (isOp(sql, t[b], "-") || isOp(sql, t[b], "+")) &&
            (b == 0 || !(t[b - 1].kind == Token::Number || t[b - 1].kind == Token::Word ||
                         t[b - 1].kind == Token::Name || t[b - 1].kind == Token::Text ||
                         t[b - 1].kind == Token::Param || isOp(sql, t[b - 1], ")"))))
            --b;
        if (b < 0 || !(bindsTighterThanAnd(sql, t[b]) || betweenAnd[b])) return true;
    }
    // right: AND [sign] number [not an operator]
    int r = k + 1;
    if (r < n && (isOp(sql, t[r], "-") || isOp(sql, t[r], "+"))) ++r;
    if (r < n && t[r].kind == Token::Number) {
        // On the right the number must not be followed by a tighter operator: "AND 2 = x" compares
        // 2 and passes, but "AND 2" at the end or before ")" is flagged.
        if (r + 1 >= n || !bindsTighterThanAnd(sql, t[r + 1])) return true;
    }
    return false;
}

DaoError jetOnly(const QString& what, const QString& statement)
{
    // The message repeats the statement with its whitespace collapsed.
    return DaoError(3075, QStringLiteral("%1 means something else to this engine; write it in its own terms. [%2]")
                              .arg(what, statement.simplified()));
}

// Rewrites what reads the same once renamed (Left( and Right( are join
// words to SQLite, so the functions are JetLeft and JetRight there; True
// and False are -1 and 0), and refuses what SQLite would read with another
// meaning. Quoted text and names stay as they are.
QString translateExpressions(const QString& sql)
{
    // Builds the result in pieces: copied marks how much of the original is already emitted, and
    // each rename appends the gap before it and then the replacement.
    const std::vector<Token> t = tokenize(sql);
    const int n = int(t.size());
    // The AND of "BETWEEN x AND y" at each depth is BETWEEN's own.
    std::vector<int> betweenAt;  // depths with a BETWEEN waiting for its AND
    std::vector<bool> betweenAnd(t.size(), false);
    int depth = 0;
    QString out;
    int copied = 0;
    for (int k = 0; k < n; ++k) {
        const Token& tk = t[k];
        if (isOp(sql, tk, "(")) ++depth;
        else if (isOp(sql, tk, ")")) --depth;
        // Only words and "+" need a decision; depth is updated for every token before this.
        if (tk.kind != Token::Word && !(tk.kind == Token::Op && isOp(sql, tk, "+"))) continue;
        // After a dot the word is part of a qualified name, as in t.True, and is left alone.
        const bool afterDot = k > 0 && isOp(sql, t[k - 1], ".");
        if (isWord(sql, tk, "BETWEEN")) {
            // Each BETWEEN waits for the next AND at the same parenthesis depth. So "a BETWEEN 1
            // AND 2" passes, while "(x BETWEEN 1 AND 2) AND 3" still throws for the 3.
            betweenAt.push_back(depth);
        } else if (isWord(sql, tk, "AND") || isWord(sql, tk, "OR")) {
            if (isWord(sql, tk, "AND") && !betweenAt.empty() && betweenAt.back() == depth) {
                betweenAt.pop_back();
                betweenAnd[k] = true;
                continue;
            }
            if (numberOperandOfLogic(sql, t, k, betweenAnd))
                throw jetOnly(QStringLiteral("'%1' with a number as an operand").arg(sql.mid(tk.pos, tk.len)), sql);
        } else if (tk.kind == Token::Op) {
            // "+" joining a quoted text: Jet joins texts, SQLite adds numbers.
            if ((k > 0 && t[k - 1].kind == Token::Text) || (k + 1 < n && t[k + 1].kind == Token::Text))
                throw jetOnly(QStringLiteral("'+' with a quoted text as an operand"), sql);
        } else if (!afterDot && (isWord(sql, tk, "TRUE") || isWord(sql, tk, "FALSE"))) {
            out += sql.mid(copied, tk.pos - copied);
            out += isWord(sql, tk, "TRUE") ? QStringLiteral("-1") : QStringLiteral("0");
            copied = tk.pos + tk.len;
        } else if (!afterDot && (isWord(sql, tk, "LEFT") || isWord(sql, tk, "RIGHT")) && k + 1 < n &&
                   isOp(sql, t[k + 1], "(")) {
            // Only Left or Right directly followed by "(" is renamed, so LEFT JOIN keeps its
            // meaning. The original letter case follows the prefix: left( becomes Jetleft(.
            out += sql.mid(copied, tk.pos - copied);
            out += QStringLiteral("Jet") + sql.mid(tk.pos, tk.len);
            copied = tk.pos + tk.len;
        }
    }
    // copied is still 0 only when nothing was rewritten, because each rewritten token ends after
    // position 0; the original is then returned as it is.
    if (copied == 0) return sql;
    return out + sql.mid(copied);
}

} // namespace

namespace detail {

bool findWriteSlots(const QString& sql, WriteSlots& out)
{
    // Finds the span of each expression being written, with its target column or, for INSERT
    // without a column list, its position. Handles INSERT or REPLACE [OR x] INTO t [(cols)] VALUES
    // (...), (...) and UPDATE [OR x] t [alias] SET c = e, ...; a WITH prefix, INSERT ... SELECT
    // and anything else give false. Example: "UPDATE t SET a = 1 + 2, b = 'x' WHERE id = 3" gives
    // a over "1 + 2" and b over 'x'.
    const std::vector<Token> t = tokenize(sql);
    const int n = int(t.size());
    int k = 0;
    auto word = [&](int i, const char* w) { return i < n && isWord(sql, t[i], w); };
    auto op = [&](int i, const char* o) { return i < n && isOp(sql, t[i], o); };
    auto name = [&](int i) { return i < n && (t[i].kind == Token::Word || t[i].kind == Token::Name); };
    // Names come back without their [], "" or `` quotes.
    auto text = [&](int i) { return unbracket(sql.mid(t[i].pos, t[i].len)); };
    // a table name, "schema.table" kept to its last part
    auto tableAt = [&](int& i) {
        if (!name(i)) return false;
        out.table = text(i++);
        // For "main.t" the table becomes "t".
        if (op(i, ".") && name(i + 1)) { out.table = text(i + 1); i += 2; }
        return true;
    };
    // the expression from i to the next top-level "," or ")" or clause word
    auto expression = [&](int& i, bool inParens) {
        // Commas and closing parentheses end an expression only at its own depth, so f(a, b) stays
        // whole. Inside VALUES only "," or ")" end it; in SET a clause word or ";" also does.
        const int first = i;
        int depth = 0;
        while (i < n) {
            if (op(i, "(")) ++depth;
            else if (op(i, ")")) { if (depth == 0) break; --depth; }
            else if (depth == 0 && op(i, ",")) break;
            else if (depth == 0 && !inParens &&
                     (word(i, "WHERE") || word(i, "FROM") || word(i, "RETURNING") || word(i, "ORDER") ||
                      word(i, "LIMIT") || op(i, ";")))
                break;
            ++i;
        }
        // An empty expression, as in "VALUES ()" or "SET a = ,", makes the caller give up.
        if (i == first) return std::pair<int, int>(-1, -1);
        return std::pair<int, int>(t[first].pos, t[i - 1].pos + t[i - 1].len);
    };
    out.targets.clear();
    if (word(k, "WITH")) return false;
    if (word(k, "INSERT") || word(k, "REPLACE")) {
        ++k;
        // OR and its conflict word, as in OR REPLACE, are skipped as a pair.
        if (word(k, "OR")) k += 2;
        if (!word(k, "INTO")) return false;
        ++k;
        if (!tableAt(k)) return false;
        // An AS alias is skipped as two tokens.
        if (word(k, "AS")) k += 2;
        QStringList cols;
        if (op(k, "(")) {
            ++k;
            while (name(k)) {
                cols << text(k++);
                if (op(k, ",")) ++k;
            }
            if (!op(k, ")")) return false;
            ++k;
        }
        if (!word(k, "VALUES")) return false;
        ++k;
        while (op(k, "(")) {
            ++k;
            for (int i = 0;; ++i) {
                auto span = expression(k, true);
                if (span.first < 0) return false;
                WriteSlot s;
                // Without a column list each slot keeps its position. With one, a value beyond the
                // listed columns makes the statement unrecognised.
                if (cols.isEmpty()) s.position = i;
                else if (i < cols.size()) s.column = cols[i];
                else return false;
                s.begin = span.first;
                s.end = span.second;
                out.targets.push_back(s);
                if (op(k, ",")) { ++k; continue; }
                break;
            }
            if (!op(k, ")")) return false;
            ++k;
            // A comma between row groups moves on to the next "(...)"; every row adds its own
            // slots, so two rows of two values give four.
            if (op(k, ",") && op(k + 1, "(")) ++k;
        }
        return !out.targets.empty();
    }
    if (word(k, "UPDATE")) {
        ++k;
        if (word(k, "OR")) k += 2;
        if (!tableAt(k)) return false;
        if (word(k, "AS")) k += 2;
        else if (name(k) && !word(k, "SET")) ++k;  // an alias
        if (!word(k, "SET")) return false;
        ++k;
        // Stops at the first item not of the form name = ...; the slots found up to there are
        // still returned.
        while (name(k) && op(k + 1, "=")) {
            WriteSlot s;
            s.column = text(k);
            k += 2;
            auto span = expression(k, false);
            if (span.first < 0) return false;
            s.begin = span.first;
            s.end = span.second;
            out.targets.push_back(s);
            if (!op(k, ",")) break;
            ++k;
        }
        return !out.targets.empty();
    }
    return false;
}

} // namespace detail

QString translateJetSql(const QString& statement_)
{
    // Expression rewriting runs on the whole statement first and may throw; the structural
    // rewrites below work on its output.
    const QString statement = translateExpressions(statement_);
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
    auto tm = tailRe.match(statement);
    // A trailing run of ";" is split off and reattached after translating the rest. The
    // capturedStart > 0 test stops a statement made only of semicolons from recursing forever.
    if (tm.hasMatch() && tm.capturedStart(0) > 0)
        return translateJetSql(statement.left(tm.capturedStart(0))) + tm.captured(0);
    QString sql = statement;
    auto dm = delRe.match(sql);
    // DELETE * FROM t and DELETE t.* FROM t lose the star: "DELETE * FROM t" becomes "DELETE FROM
    // t".
    if (dm.hasMatch())
        return dm.captured(1) + u' ' + dm.captured(2) + sql.mid(dm.capturedEnd(0));

    auto am = alterRe.match(sql);
    if (am.hasMatch()) {
        static const QRegularExpression constraintRe(QStringLiteral("^\\s*(CONSTRAINT|PRIMARY|UNIQUE|CHECK|FOREIGN)\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
        // ADD CONSTRAINT and other table constraints pass through unchanged. Otherwise only the
        // added column's type is rewritten, and its counter and key flags are ignored.
        if (constraintRe.match(am.captured(2)).hasMatch()) return sql;
        bool counter, key;
        return am.captured(1) + translateColumn(am.captured(2), counter, key);
    }

    auto cm = createRe.match(sql);
    if (!cm.hasMatch()) return sql;
    // open is the "(" the pattern ended on; close is the last ")" in the statement, taken as the
    // end of the column list.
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
    // First pass: finds a table-level PRIMARY KEY(...) and its column names, uppercased and
    // without quotes or words after the name such as ASC.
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
    for (int i = 0; i < defs.size(); ++i) {
        // Constraint entries are kept as written; column entries are translated and keep their
        // original name text for the counter check.
        if (constraintRe.match(defs[i]).hasMatch()) { cols[i] = {defs[i], false, false, {}}; continue; }
        bool counter = false, key = false;
        QString text = translateColumn(defs[i], counter, key);
        QString name, rest;
        splitColumnDef(defs[i], name, rest);
        cols[i] = {text, counter, key, name};
        anyInlineKey = anyInlineKey || key;
    }
    bool dropPk = false;
    // Second pass: a counter becomes SQLite's INTEGER PRIMARY KEY AUTOINCREMENT when it is the key
    // inline, is the only column of the table key, or no key exists at all. The rest of its
    // definition, such as NOT NULL, is dropped. Setting anyInlineKey after each change lets the
    // no-key rule convert at most one counter. Example: "ID COUNTER, Name TEXT, PRIMARY KEY(ID)"
    // becomes "ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT COLLATE NOCASE".
    for (int i = 0; i < int(cols.size()); ++i) {
        Col& c = cols[i];
        if (!c.counter) continue;
        const bool tableKeyIsThis = pkConstraint >= 0 && pkCols.size() == 1 && pkCols[0] == unbracket(c.name).toUpper();
        const bool noOtherKey = pkConstraint < 0 && !anyInlineKey;
        if (c.key || tableKeyIsThis || noOtherKey) {
            QString lead = defs[i].left(defs[i].indexOf(c.name));
            c.text = lead + c.name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
            // The table's own PRIMARY KEY(...) entry is then dropped, since SQLite allows one
            // primary key per table.
            if (tableKeyIsThis) dropPk = true;
            anyInlineKey = true;
        }
    }
    QStringList parts;
    for (int i = 0; i < int(cols.size()); ++i) {
        if (dropPk && i == pkConstraint) continue;
        parts << cols[i].text;
    }
    // Parts are joined with bare commas; each keeps its own leading spaces.
    return sql.left(open + 1) + parts.join(u',') + sql.mid(close);
}

FieldType fieldTypeOf(const QString& declaredType, int* size)
{
    // size gets the first number after a "(" (50 from VARCHAR(50)), or 0 when there is none; a
    // null size pointer skips this.
    if (size) {
        *size = 0;
        static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
        auto m = sizeRe.match(declaredType);
        if (m.hasMatch()) *size = m.captured(1).toInt();
    }
    // Maps the uppercased first word through fixed lists tested in order. NUMERIC, DECIMAL and
    // CURRENCY give Double; INTEGER gives Long and SMALLINT gives Integer; "CHARACTER VARYING" is
    // Text by its first word. Empty or unlisted words give Unknown.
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

QString quote(const QString& text)
{
    // A SQL text literal with inner quotes doubled: O'Brien becomes 'O''Brien'.
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

} // namespace dao
