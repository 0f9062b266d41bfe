/*
 * Finds every GetText call in the scanned source folders and works out which text numbers each
 * call can ask for. Each .cpp is read with its same-named header, and headers without a .cpp are
 * read alone. Comments are blanked first. For each call, Resolver turns the argument text into
 * numbers by regex heuristics. These cover literals, conditional branches, named constants, table
 * columns, struct members, loop variables, assignments, and helper parameters traced back to their
 * call sites, with recursion capped at depth 3. The result maps each number to its "path:line"
 * places and lists the arguments that resolved to nothing.
 */
#include "tests/common/TextUses.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <vector>

namespace textuses {

namespace {

// One scanned file. A .cpp carries its header's text in header. A header read on its own has an
// empty header.
struct Source {
    QString path; // relative to the root
    QString text; // comments blanked, line ends kept
    QString header; // the same-named header's text, if any
};

// Comments become blanks so that a number in one is never taken for a use;
// line ends stay, so positions keep their line.
QString blankComments(const QString& s)
{
    QString out = s;
    enum { Code, Line, Block, Str, Chr } state = Code;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case Code:
            // Only the first '/' is blanked here. The following character is blanked on the next
            // pass, in Line or Block state.
            if (c == u'/' && next == u'/')
                state = Line, out[i] = u' ';
            else if (c == u'/' && next == u'*')
                state = Block, out[i] = u' ';
            else if (c == u'"')
                state = Str;
            else if (c == u'\'')
                state = Chr;
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                out[i] = u' ';
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case Str:
        case Chr:
            // A backslash skips the next character, so an escaped quote does not end the literal.
            if (c == u'\\')
                ++i;
            else if ((state == Str && c == u'"') || (state == Chr && c == u'\''))
                state = Code;
            break;
        }
    }
    return out;
}

int lineOf(const QString& text, int pos)
{
    return int(text.left(pos).count(u'\n')) + 1;
}

// The text between the bracket at `open` and its partner; `end` gets the
// partner's position.
QString enclosed(const QString& t, int open, int* end = nullptr)
{
    // Any opener other than '(' or '{' is paired with ']'.
    const QChar o = t[open];
    const QChar c = o == u'(' ? u')' : o == u'{' ? u'}' : u']';
    int depth = 0;
    for (int i = open; i < t.size(); ++i) {
        // Brackets inside string literals are skipped so they do not change the depth.
        if (t[i] == u'"') {
            for (++i; i < t.size() && t[i] != u'"'; ++i)
                if (t[i] == u'\\')
                    ++i;
            continue;
        }
        if (t[i] == o)
            ++depth;
        else if (t[i] == c && --depth == 0) {
            if (end)
                *end = i;
            return t.mid(open + 1, i - open - 1);
        }
    }
    // With no partner, end is set to the text's length and the rest of the text is returned.
    if (end)
        *end = int(t.size());
    return t.mid(open + 1);
}

// Splits at the commas that stand outside brackets and strings.
QStringList splitTop(const QString& s)
{
    QStringList parts;
    int depth = 0;
    int from = 0;
    // "a, f(b, c), {d, e}" gives "a", "f(b, c)" and "{d, e}". A trailing comma leaves no empty
    // last part, but empty middle parts are kept.
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            for (++i; i < s.size() && s[i] != u'"'; ++i)
                if (s[i] == u'\\')
                    ++i;
        } else if (c == u'(' || c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u'}' || c == u']') {
            --depth;
        } else if (c == u',' && depth == 0) {
            parts << s.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    const QString last = s.mid(from).trimmed();
    if (!last.isEmpty())
        parts << last;
    return parts;
}

std::optional<int> literal(const QString& s)
{
    // Only a whole unsigned decimal counts: "12" gives 12, while "12u", "-3" and "0x10" give
    // nothing.
    static const QRegularExpression number(QStringLiteral(R"(^\s*(\d+)\s*$)"));
    const auto m = number.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

// The branches of a conditional: the numbers right after "?" or ":".
QList<int> branches(const QString& s)
{
    // The lookarounds keep "::" from counting as a branch. "x ? 12 : 40" gives [12, 40].
    static const QRegularExpression branch(QStringLiteral(R"((?<!:)[?:](?!:)\s*(\d+)\b)"));
    QList<int> found;
    for (auto it = branch.globalMatch(s); it.hasNext();)
        found << it.next().captured(1).toInt();
    return found;
}

QList<int> valueNumbers(const QString& value)
{
    if (const auto n = literal(value))
        return {*n};
    return branches(value);
}

// One braced initializer found by findTable.
struct Table {
    QString type; // what stands before the name in its declaration
    QString content; // inside the outer braces
    QString anonymous; // the definition of an unnamed struct the table is of
};

// The table or object `name` declared with a braced initializer in `text`.
std::optional<Table> findTable(const QString& text, const QString& name)
{
    // Group 1 takes the run of word, space and type characters just before the name. Optional
    // array sizes and '=' may follow the name. In "const Row rows[] = {" the type is "const Row".
    const QRegularExpression decl(QStringLiteral(R"(([\w:<>,\s\*&}]*?)\b%1\s*(?:\[[^\]]*\]\s*)*(?:=\s*)?\{)")
                                      .arg(QRegularExpression::escape(name)));
    for (auto it = decl.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString type = m.captured(1).trimmed();
        // A declaration has a type before its name; "x = {" alone is an assignment.
        if (type.isEmpty() || type.endsWith(u'=') || type.endsWith(u'('))
            continue;
        // capturedEnd minus one is the opening '{' that the regex consumed.
        const int open = int(m.capturedEnd(0)) - 1;
        Table t {type, enclosed(text, open), QString()};
        if (type.endsWith(u'}')) {
            // "struct { ... } name[] = {": the anonymous struct just before.
            const int close = int(text.lastIndexOf(u'}', m.capturedStart(1) + type.size()));
            int depth = 0;
            for (int i = close; i >= 0; --i) {
                if (text[i] == u'}')
                    ++depth;
                else if (text[i] == u'{' && --depth == 0) {
                    t.anonymous = QStringLiteral("struct Anonymous ") + text.mid(i, close - i + 1);
                    break;
                }
            }
        }
        return t;
    }
    return std::nullopt;
}

// The members of struct `name` in declaration order, or of any struct that
// has `member` when no name is given. Returns the member's position.
std::optional<int> memberPosition(const QString& text, const QString& structName, const QString& member,
                                  int* fields = nullptr)
{
    // The name group may be empty, so unnamed structs are matched too.
    static const QRegularExpression def(QStringLiteral(R"(\b(?:struct|class)\s*(\w*)\s*\{)"));
    for (auto it = def.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // The name is matched by containment, so a type such as "const Row" finds struct Row.
        if (!structName.isEmpty() && (m.captured(1).isEmpty() || !structName.contains(m.captured(1))))
            continue;
        const QString body = enclosed(text, int(m.capturedEnd(0)) - 1);
        int pos = 0;
        int depth = 0;
        int from = 0;
        // A synthetic ';' past the end closes a last declaration that has no semicolon.
        for (int i = 0; i <= body.size(); ++i) {
            const QChar c = i < body.size() ? body[i] : QChar(u';');
            if (c == u'{' || c == u'(')
                ++depth;
            else if (c == u'}' || c == u')')
                --depth;
            // Only top-level semicolons end a declaration. Those inside inline method bodies or
            // parentheses are nested.
            if (c != u';' || depth != 0)
                continue;
            QString d = body.mid(from, i - from).trimmed();
            from = i + 1;
            // Default and brace initializers are cut off, so "int a = 3" and "int a{3}" both leave
            // "int a".
            const int init = int(d.indexOf(u'='));
            if (init >= 0)
                d = d.left(init);
            const int brace = int(d.indexOf(u'{'));
            if (brace >= 0)
                d = d.left(brace);
            d = d.trimmed();
            // Methods, statics, using-declarations and access labels such as "public:" take no
            // position.
            if (d.isEmpty() || d.contains(u'(') || d.startsWith(QStringLiteral("static "))
                || d.startsWith(QStringLiteral("using ")) || d.endsWith(u':'))
                continue;
            // "int a, b" splits into "int a" and "b", and the last word of each gives two
            // positions.
            const QStringList names = splitTop(d);
            for (int k = 0; k < names.size(); ++k) {
                static const QRegularExpression lastWord(QStringLiteral(R"((\w+)\s*(?:\[[^\]]*\])?\s*$)"));
                const QString n = lastWord.match(names[k]).captured(1);
                // Without fields, the first hit returns at once. With fields, the hit is stored as
                // -1-pos, so position 0 is not confused with "not found", and counting goes on
                // until the struct ends.
                if (n == member && !fields)
                    return pos;
                if (n == member)
                    *fields = -1 - pos;
                ++pos;
            }
        }
        // For a member third of five, *fields is -3 in the loop; here at becomes 2 and *fields
        // becomes 5. If the member is not found, the next struct is tried.
        if (fields && *fields < 0) {
            const int at = -1 - *fields;
            *fields = pos;
            return at;
        }
    }
    return std::nullopt;
}

// Position `pos` of every row of a table of rows.
QList<int> columnOf(const QString& content, int pos)
{
    // In "{1, 20}, {2, 30}", position 1 gives [20, 30]. Cells that are not braced rows, and rows
    // too short for pos, are skipped.
    QList<int> found;
    for (const QString& row : splitTop(content)) {
        if (!row.startsWith(u'{'))
            continue;
        // mid(1, size-2) strips the row's own braces.
        const QStringList cells = splitTop(row.mid(1, row.size() - 2));
        if (pos < cells.size())
            found << valueNumbers(cells[pos]);
    }
    return found;
}

// Every number of a flat table of numbers; none when it holds rows.
QList<int> flatNumbers(const QString& content)
{
    // A single cell that yields no number empties the whole result, so a table of rows gives
    // nothing here.
    QList<int> found;
    for (const QString& cell : splitTop(content)) {
        const QList<int> numbers = valueNumbers(cell);
        if (numbers.isEmpty())
            return {};
        found << numbers;
    }
    return found;
}

// src is the file being resolved and all is every scanned file. depth counts nested resolutions
// and is capped at 3.
struct Resolver {
    const Source& src;
    const std::vector<Source>& all;
    int depth = 0;

    // The header is appended so that tables and structs declared there are found too.
    QString both() const { return src.text + QLatin1Char('\n') + src.header; }

    // The numbers a value stands for: a literal, the branches of a
    // conditional, a named constant, or whatever a name, table or member
    // read resolves to.
    QList<int> values(const QString& value, int at)
    {
        // Literals and conditional branches are tried first.
        if (const QList<int> n = valueNumbers(value); !n.isEmpty())
            return n;
        // A named constant, qualified or not: here, else wherever it is defined.
        static const QRegularExpression ident(QStringLiteral(R"(^\s*(?:\w+::)*(\w+)\s*$)"));
        const auto m = ident.match(value);
        if (m.hasMatch()) {
            // A constant is a "Name = digits;" line. Unqualified names are looked up only in this
            // file and its header; qualified ones in every file.
            const QRegularExpression constant(QStringLiteral(R"(\b%1\s*=\s*(\d+)\s*;)").arg(m.captured(1)));
            if (const auto c = constant.match(both()); c.hasMatch())
                return {c.captured(1).toInt()};
            if (value.contains(QLatin1String("::"))) {
                for (const Source& other : all) {
                    const QString text = other.text + QLatin1Char('\n') + other.header;
                    if (const auto c = constant.match(text); c.hasMatch())
                        return {c.captured(1).toInt()};
                }
            }
        }
        // The cap stops endless chains such as a name assigned from a name that leads back to it.
        if (depth >= 3)
            return {};
        // A fresh Resolver at depth+1 leaves this one's depth unchanged for its later lookups.
        Resolver deeper {src, all, depth + 1};
        return deeper.resolve(value, at);
    }

    QList<int> tableColumn(const QString& table, const QString& member, int at)
    {
        // With no member, the table must be a flat list of numbers.
        const auto t = findTable(both(), table);
        if (!t)
            return {};
        if (member.isEmpty())
            return flatNumbers(t->content);
        std::optional<int> pos;
        // "first" and "second" read std::pair rows by position.
        if (member == QLatin1String("first"))
            pos = 0;
        else if (member == QLatin1String("second"))
            pos = 1;
        else if (!t->anonymous.isEmpty())
            pos = memberPosition(t->anonymous, QStringLiteral("Anonymous"), member);
        else
            pos = memberPosition(both(), t->type, member);
        // If the table's own type does not name the member, any struct that has it is used.
        if (!pos)
            pos = memberPosition(both(), QString(), member);
        if (!pos)
            return {};
        // A single object: its own cells; a table: a column of its rows.
        const QStringList cells = splitTop(t->content);
        // The first cell decides the shape. If it is not braced, the table is one object and its
        // cell at pos is resolved fully.
        if (!cells.isEmpty() && !cells[0].startsWith(u'{'))
            return *pos < cells.size() ? values(cells[*pos], at) : QList<int>();
        return columnOf(t->content, *pos);
    }

    // `object.member` where the object is a loop variable, an object or table
    // of a struct that holds the member, the struct a helper returns, or a
    // member the code sets.
    QList<int> member(const QString& object, const QString& member, int at)
    {
        // The last range-for over object that starts before the use gives the table.
        const QRegularExpression loop(QStringLiteral(R"(for\s*\([^:;()]*\b%1\s*:\s*([\w:]+)\s*\))").arg(object));
        std::optional<QString> table;
        for (auto it = loop.globalMatch(src.text); it.hasNext();) {
            const auto m = it.next();
            if (m.capturedStart(0) < at)
                table = m.captured(1);
        }
        QList<int> found;
        if (table)
            found = tableColumn(*table, member, at);
        if (!found.isEmpty())
            return found;
        // Unlike memberPosition's pattern, this one requires a named struct.
        static const QRegularExpression def(QStringLiteral(R"(\b(?:struct|class)\s+(\w+)\s*\{)"));
        for (auto it = def.globalMatch(both()); it.hasNext();) {
            const QString type = it.next().captured(1);
            const auto pos = memberPosition(both(), type, member);
            if (!pos)
                continue;
            const QRegularExpression objects(
                QStringLiteral(R"((?:\b%1\s+|<\s*%1\s*>\s*)(\w+)\s*(?:\[[^\]]*\]\s*)*(?:=\s*)?\{)").arg(type));
            for (auto o = objects.globalMatch(both()); o.hasNext();) {
                const auto om = o.next();
                const QString content = enclosed(both(), int(om.capturedEnd(0)) - 1);
                const QStringList cells = splitTop(content);
                // Cells of a single object go through values, which can follow names. Row cells
                // are read only as numbers.
                if (!cells.isEmpty() && !cells[0].startsWith(u'{')) {
                    if (*pos < cells.size())
                        found << values(cells[*pos], at);
                    continue;
                }
                // Rows, perhaps nested one level in the rows of another table.
                for (const QString& row : cells) {
                    if (!row.startsWith(u'{'))
                        continue;
                    const QStringList rowCells = splitTop(row.mid(1, row.size() - 2));
                    if (*pos < rowCells.size())
                        found << valueNumbers(rowCells[*pos]);
                }
            }
            // Helpers that return the struct: "return {252, 558, ...};".
            const QRegularExpression helper(QStringLiteral(R"(\b%1\s+\w+\s*\([^()]*\)\s*\{)").arg(type));
            for (auto h = helper.globalMatch(both()); h.hasNext();) {
                const auto hm = h.next();
                const QString body = enclosed(both(), int(hm.capturedEnd(0)) - 1);
                static const QRegularExpression ret(QStringLiteral(R"(return\s*\{([^{}]*)\})"));
                for (auto r = ret.globalMatch(body); r.hasNext();) {
                    const QStringList cells = splitTop(r.next().captured(1));
                    if (*pos < cells.size())
                        found << valueNumbers(cells[*pos]);
                }
            }
        }
        if (!found.isEmpty())
            return found;
        // Rows of the struct's shape wherever they stand, nested as deep as
        // they are (a table of groups, each with its entries).
        for (auto it = def.globalMatch(both()); it.hasNext();) {
            const QString type = it.next().captured(1);
            int fields = 0;
            const auto pos = memberPosition(both(), type, member, &fields);
            if (!pos)
                continue;
            const QString text = both();
            for (int i = 0; i < text.size(); ++i) {
                if (text[i] != u'{')
                    continue;
                const QStringList cells = splitTop(enclosed(text, i));
                // A braced cell at pos is itself a nested group, and it is handled when i reaches
                // its own '{'.
                if (cells.size() == fields && !cells[*pos].startsWith(u'{'))
                    found << valueNumbers(cells[*pos]);
            }
        }
        if (!found.isEmpty())
            return found;
        // A member the code sets ("out.refusal = kUnusable;"), wherever.
        const QRegularExpression set(QStringLiteral(R"([.>]%1\s*=(?!=)\s*([^;]+);)").arg(member));
        for (const Source& other : all) {
            Resolver there {other, all, depth + 1};
            for (auto it = set.globalMatch(other.text); it.hasNext();) {
                const auto m = it.next();
                found << there.values(m.captured(1), int(m.capturedStart(0)));
            }
        }
        return found;
    }

    // A plain name: a loop over a table, a structured binding over rows, a
    // local given numbers, or the parameter of a helper whose callers give them.
    QList<int> name(const QString& name, int at)
    {
        QList<int> found;
        // This covers a named table or an inline list, as in "for (int t : {5, 9})".
        const QRegularExpression direct(
            QStringLiteral(R"(for\s*\(\s*(?:const\s+)?[\w:]+\s*&?\s*\b%1\s*:\s*(?:(\w+)|\{([^{}]*)\})\s*\))").arg(name));
        for (auto it = direct.globalMatch(src.text); it.hasNext();) {
            const auto m = it.next();
            // Later loops before the use overwrite earlier ones, so the nearest one wins.
            if (m.capturedStart(0) < at)
                found = m.captured(1).isEmpty() ? flatNumbers(m.captured(2)) : tableColumn(m.captured(1), QString(), at);
        }
        if (!found.isEmpty())
            return found;
        const QRegularExpression binding(
            QStringLiteral(R"(for\s*\(\s*(?:const\s+)?auto\s*&?\s*\[([^\]]*)\]\s*:\s*(\w+)\s*\))"));
        for (auto it = binding.globalMatch(src.text); it.hasNext();) {
            const auto m = it.next();
            // Loops are met in text order, so the scan stops at the first one after the use. In
            // "for (auto [id, text] : rows)", text reads column 1.
            if (m.capturedStart(0) > at)
                break;
            const QStringList names = splitTop(m.captured(1));
            const int pos = int(names.indexOf(name));
            if (pos < 0)
                continue;
            if (const auto t = findTable(both(), m.captured(2)))
                found = columnOf(t->content, pos);
        }
        if (!found.isEmpty())
            return found;
        // Assignments since the name's last declaration before the use.
        const QRegularExpression declared(QStringLiteral(R"(\b(?:int|int32_t|int16_t|auto)\s+%1\s*[=;])").arg(name));
        int from = 0;
        for (auto it = declared.globalMatch(src.text); it.hasNext();) {
            const auto m = it.next();
            if (m.capturedStart(0) < at)
                from = int(m.capturedStart(0));
        }
        const QRegularExpression assigned(QStringLiteral(R"(\b%1\s*=(?!=)\s*([^;{}]+);)").arg(name));
        for (auto it = assigned.globalMatch(src.text, from); it.hasNext();) {
            const auto m = it.next();
            if (from > 0 && m.capturedStart(0) > at)
                break;
            found << values(m.captured(1), int(m.capturedStart(0)));
        }
        if (!found.isEmpty())
            return found;
        // The last resort is to treat the name as a helper's parameter.
        return parameter(name, at);
    }

    QList<int> parameter(const QString& name, int at)
    {
        // Lambdas ("colon = [](int n) {") and functions ("label(int text) {").
        static const QRegularExpression lambda(QStringLiteral(R"(\b(\w+)\s*=\s*\[[^\]]*\]\s*\(([^()]*)\)[^{;]*\{)"));
        static const QRegularExpression function(
            QStringLiteral(R"(\b(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:->\s*[\w:]+\s*)?\{)"));
        // Control statements such as "if (x) {" fit the function pattern, so they are excluded.
        static const QSet<QString> keywords {"if", "for", "while", "switch", "catch", "return"};
        QString helper;
        int index = -1;
        int innermost = -1;
        for (const QRegularExpression* re : {&lambda, &function}) {
            for (auto it = re->globalMatch(src.text); it.hasNext();) {
                const auto m = it.next();
                if (keywords.contains(m.captured(1)))
                    continue;
                int end = 0;
                enclosed(src.text, int(m.capturedEnd(0)) - 1, &end);
                // The function's body must enclose the use. Starts earlier than the current best
                // are skipped, so the innermost enclosing function wins, across lambdas and
                // functions alike.
                if (m.capturedStart(0) > at || end < at || m.capturedStart(0) < innermost)
                    continue;
                const QStringList params = splitTop(m.captured(2));
                for (int k = 0; k < params.size(); ++k) {
                    // The parameter must end with the name, as in "int text".
                    if (QRegularExpression(QStringLiteral(R"(\b%1$)").arg(name)).match(params[k]).hasMatch()) {
                        helper = m.captured(1);
                        index = k;
                        innermost = int(m.capturedStart(0));
                    }
                }
            }
        }
        if (helper.isEmpty() || depth >= 3)
            return {};
        // The caller's arguments at that index are resolved where each call stands.
        QList<int> found = callArguments(src, helper, index);
        if (found.isEmpty()) {
            // A helper of a form called from the form's other files.
            const QString folder = QFileInfo(src.path).path();
            for (const Source& other : all)
                if (&other != &src && QFileInfo(other.path).path() == folder)
                    found << callArguments(other, helper, index);
        }
        return found;
    }

    QList<int> callArguments(const Source& where, const QString& helper, int index)
    {
        QList<int> found;
        Resolver there {where, all, depth + 1};
        // The lookbehind rejects member calls, qualified calls and longer names ending in the
        // helper's name.
        const QRegularExpression call(QStringLiteral(R"((?<![\w.>:])%1\s*\()").arg(helper));
        for (auto it = call.globalMatch(where.text); it.hasNext();) {
            const auto m = it.next();
            const QStringList args = splitTop(enclosed(where.text, int(m.capturedEnd(0)) - 1));
            if (index < args.size())
                found << there.values(args[index], int(m.capturedStart(0)));
        }
        return found;
    }

    // Literal, then branches, then a qualified constant, then a name or a table or member read.
    QList<int> resolve(const QString& argument, int at)
    {
        if (const auto n = literal(argument))
            return {*n};
        if (const QList<int> b = branches(argument); !b.isEmpty())
            return b;
        if (argument.contains(QLatin1String("::")))
            return values(argument, at); // a named constant of another module
        static const QRegularExpression shape(
            QStringLiteral(R"(^\s*(\w+)\s*(\[[^\]]*\])?\s*(?:(?:\.|->)\s*(\w+))?\s*$)"));
        const auto m = shape.match(argument);
        if (!m.hasMatch())
            return {};
        const QString base = m.captured(1);
        const bool indexed = !m.captured(2).isEmpty();
        const QString field = m.captured(3);
        // An indexed read with no field must be a flat table. With a field, the table column is
        // tried before any other member lookup.
        if (indexed) {
            const QList<int> found = tableColumn(base, field, at);
            if (!found.isEmpty() || field.isEmpty())
                return found;
            return member(base, field, at);
        }
        if (!field.isEmpty())
            return member(base, field, at);
        return name(base, at);
    }
};

} // namespace

Uses scanKeelbook(const QString& root)
{
    // Only these folders are scanned, each one recursively.
    const QStringList folders = {"common",  "logdb",   "shell",  "dive",   "devicelink", "decoders", "dcsettings",
                                 "profile", "queries", "people", "places", "printing",   "import",   "export"};
    std::vector<Source> sources;
    for (const QString& folder : folders) {
        QDirIterator it(root + "/" + folder, {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            Source s {path.mid(root.size() + 1), blankComments(QString::fromUtf8(f.readAll())), QString()};
            // chopped(4) drops ".cpp" to name the header.
            QFile h(path.chopped(4) + ".h");
            if (h.open(QIODevice::ReadOnly))
                s.header = blankComments(QString::fromUtf8(h.readAll()));
            sources.push_back(std::move(s));
        }
        // Headers with code of their own (inline helpers).
        QDirIterator hs(root + "/" + folder, {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (hs.hasNext()) {
            const QString path = hs.next();
            // A header with a .cpp beside it was already read as that file's header.
            if (QFile::exists(path.chopped(2) + ".cpp"))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            sources.push_back({path.mid(root.size() + 1), blankComments(QString::fromUtf8(f.readAll())), QString()});
        }
    }
    Uses uses;
    static const QRegularExpression call(QStringLiteral(R"(\bGetText\s*\()"));
    static const QRegularExpression declaration(QStringLiteral(R"(QString\s+(?:\w+::)*GetText\s*\()"));
    for (const Source& s : sources) {
        Resolver r {s, sources, 0};
        for (auto it = call.globalMatch(s.text); it.hasNext();) {
            const auto m = it.next();
            const int start = int(m.capturedStart(0));
            // GetText's own declaration is skipped by checking up to 40 characters before the
            // name.
            if (declaration.match(s.text.mid(qMax(0, start - 40), m.capturedEnd(0) - qMax(0, start - 40))).hasMatch())
                continue;
            // simplified() folds a multi-line argument onto one line so the resolver's patterns
            // can match it.
            const QString argument = enclosed(s.text, int(m.capturedEnd(0)) - 1).simplified();
            const QString place = QStringLiteral("%1:%2").arg(s.path).arg(lineOf(s.text, start));
            const QList<int> numbers = r.resolve(argument, start);
            // Arguments that resolve to no number are recorded with their place.
            if (numbers.isEmpty())
                uses.unresolved << place + QStringLiteral(": ") + argument;
            // 0 stands for "no text" in the tables; the code never asks for it.
            for (int n : numbers)
                if (n != 0 && !uses.places[n].contains(place))
                    uses.places[n] << place;
        }
    }
    return uses;
}

} // namespace textuses
