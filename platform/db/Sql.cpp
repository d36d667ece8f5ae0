/*
 * Turns SQL written in a T-SQL flavour into text that SQLite or PostgreSQL accepts, and answers
 * questions about statements, such as their parameters and tables. Text is cut into flat tokens,
 * parentheses are folded into nested groups, and Translator walks that tree, calling itself for
 * each group and argument and building the result as a string. DDL and backup statements are
 * picked out by their leading words before the general walk. The parameter and ORDER BY helpers
 * stay on flat tokens, because they give back text close to the input. Nothing is kept between
 * calls except constant tables and compiled patterns.
 */
#include "platform/db/Sql.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Collation.h"

#include <QRegularExpression>

namespace db {

namespace {

// ---------------------------------------------------------------- tokens

struct Tok {
    // The tokenizer does not produce Group; group() makes it out of the parenthesis operators, so
    // code on flat tokens has to count parentheses itself.
    enum Type { Word, QIdent, String, Number, Param, Op, Space, Comment, Group };
    Type type = Op;
    QString text;          // Word/Number/Op: as written; String: the value (unquoted);
                           // QIdent: the name inside the quotes; Param: the name
    QList<Tok> children;   // Group: the tokens between the parentheses
    // withoutOrderBy cuts the source text at this position. Tokens built later, such as a Group,
    // keep 0 here, so it is meaningful on the tokenizer's own list.
    int at = 0;            // where it starts in the text (flat tokens)
    bool significant() const { return type != Space && type != Comment; }
    // The type test matters: [ORDER] in brackets is a QIdent and so is not mistaken for the
    // keyword ORDER.
    bool isWord(const char *w) const { return type == Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
    bool isOp(const char *o) const { return type == Op && text == QLatin1String(o); }
};
using Seq = QList<Tok>;

// '#' and '@' may start a word because T-SQL uses them for temporary tables and variables. Digits
// and '$' are accepted from the second character on.
bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@'); }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@') || c == QLatin1Char('$'); }

// Flat tokens; parentheses are Op tokens here.
Seq tokenize(const QString &s)
{
    // The order of the branches below is part of the grammar: comments are tried before operators,
    // N'...' before words, and '::' before a parameter. Each branch moves i forward by at least
    // one character, which ends the loop, and an unclosed comment, string or quoted name runs to
    // the end of the text.
    Seq out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        Tok t;
        t.at = i;
        if (c.isSpace()) {
            int j = i;
            while (j < n && s[j].isSpace()) ++j;
            t.type = Tok::Space; t.text = s.mid(i, j - i); i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // The newline is left out of the comment and starts the next Space token, so the
            // comment still ends in the right place when the tokens are written out again.
            int j = s.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = n;
            t.type = Tok::Comment; t.text = s.mid(i, j - i); i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            int j = s.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            t.type = Tok::Comment; t.text = s.mid(i, j - i); i = j;
        } else if (c == QLatin1Char('\'') || ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && s[i + 1] == QLatin1Char('\'')
                                                 && (i == 0 || !identChar(s[i - 1])))) {
            // The N prefix is skipped and not recorded, so N'abc' and 'abc' give the same token.
            int j = c == QLatin1Char('\'') ? i + 1 : i + 2;
            QString v;
            while (j < n) {
                if (s[j] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote in the value: 'it''s' is stored as
                    // it's. quoted() doubles it again on the way out.
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) { v += QLatin1Char('\''); j += 2; continue; }
                    ++j;
                    break;
                }
                v += s[j++];
            }
            t.type = Tok::String; t.text = v; i = j;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // Brackets, double quotes and backticks share one branch. The closing character
            // doubled stands for itself, so [a]]b] gives the name a]b.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = i + 1;
            QString v;
            while (j < n) {
                if (s[j] == close) {
                    if (j + 1 < n && s[j + 1] == close) { v += close; j += 2; continue; }
                    ++j;
                    break;
                }
                v += s[j++];
            }
            t.type = Tok::QIdent; t.text = v; i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && s[i + 1] == QLatin1Char(':')) {
            // A PostgreSQL cast such as a::text has to be taken whole here, or its second colon
            // would begin a parameter called text.
            t.type = Tok::Op; t.text = QStringLiteral("::"); i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && (identChar(s[i + 1]) || s[i + 1] == QLatin1Char('"'))) {
            // Both :name and :"name" are read, and the quotes are not kept. The first character
            // may be a digit, so :1 is a parameter too.
            int j = i + 1;
            QString name;
            if (s[j] == QLatin1Char('"')) {
                ++j;
                while (j < n && s[j] != QLatin1Char('"')) name += s[j++];
                if (j < n) ++j;
            } else {
                while (j < n && identChar(s[j])) name += s[j++];
            }
            t.type = Tok::Param; t.text = name; i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.'))) ++j;
            // The exponent is taken when a digit really follows, with or without a sign: 1e-3 is
            // one number, while 1e gives the number 1 and then the word e.
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E')) && j + 1 < n
                && (s[j + 1].isDigit() || ((s[j + 1] == QLatin1Char('+') || s[j + 1] == QLatin1Char('-')) && j + 2 < n && s[j + 2].isDigit()))) {
                j += 2;
                while (j < n && s[j].isDigit()) ++j;
            }
            t.type = Tok::Number; t.text = s.mid(i, j - i); i = j;
        } else if (identStart(c)) {
            int j = i;
            while (j < n && identChar(s[j])) ++j;
            t.type = Tok::Word; t.text = s.mid(i, j - i); i = j;
        } else {
            // Two-character operators must stay whole, because isComparison looks at a single
            // token; "<" and "=" apart would hide the comparison from a literal's neighbour test.
            static const char *two[] = {"<=", ">=", "<>", "!=", "||", "!<", "!>"};
            t.type = Tok::Op;
            t.text = c;
            for (const char *op : two)
                if (s.mid(i, 2) == QLatin1String(op)) { t.text = QLatin1String(op); break; }
            i += int(t.text.size());
        }
        out.append(t);
    }
    return out;
}

// Parentheses become Group tokens (an unmatched ')' stays an operator).
Seq group(const Seq &flat)
{
    // The last list on the stack belongs to the innermost open parenthesis and the first one is
    // the top level. For f(a,(b)) the result is the word f and one Group holding a, a comma and a
    // second Group with b.
    QList<Seq> stack;
    stack.append(Seq());
    for (const Tok &t : flat) {
        if (t.isOp("(")) {
            stack.append(Seq());
        } else if (t.isOp(")") && stack.size() > 1) {
            Tok g;
            g.type = Tok::Group;
            g.children = stack.takeLast();
            stack.last().append(g);
        } else {
            stack.last().append(t);
        }
    }
    while (stack.size() > 1) {   // unclosed: keep the text as it was
        // The innermost list is unwound first and poured into the one around it, so "(a(b" comes
        // back as the same tokens in the same order.
        Seq open = stack.takeLast();
        Tok p; p.type = Tok::Op; p.text = QStringLiteral("(");
        stack.last().append(p);
        stack.last().append(open);
    }
    return stack.first();
}

QString quoted(const QString &v)
{
    QString q = v;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Letters outside ASCII fail this test although the tokenizer takes them as words, so a bracketed
// name holding them is written in double quotes.
bool plainIdentifier(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#@]*$"));
    return re.match(s).hasMatch();
}

// Declared ahead because the two overloads call each other for nested groups.
QString raw(const Seq &seq);
QString raw(const Tok &t)
{
    // Writes a token back without translating it. The spelling can still change: bracketed and
    // backticked names come out bare or in double quotes, and the quotes around a parameter name
    // are gone.
    switch (t.type) {
    case Tok::String: return quoted(t.text);
    case Tok::QIdent: return plainIdentifier(t.text) ? t.text : QLatin1Char('"') + QString(t.text).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    case Tok::Param: return QLatin1Char(':') + t.text;
    case Tok::Group: return QLatin1Char('(') + raw(t.children) + QLatin1Char(')');
    default: return t.text;
    }
}
QString raw(const Seq &seq)
{
    QString s;
    for (const Tok &t : seq) s += raw(t);
    return s;
}

// Indexes of the significant tokens.
QList<int> sig(const Seq &seq)
{
    // Callers juggle two kinds of index: p is a place in this list, and si[p] is the place in the
    // sequence. Neighbour tests go through this list so that blanks and comments do not get in the
    // way.
    QList<int> r;
    for (int i = 0; i < seq.size(); ++i)
        if (seq[i].significant()) r.append(i);
    return r;
}

QList<Seq> splitArgs(const Seq &seq)
{
    // Commas in nested calls sit inside Group tokens and do not split here. No tokens give no
    // arguments, a lone blank gives one, and "a," gives two with the second empty.
    QList<Seq> args;
    Seq cur;
    for (const Tok &t : seq) {
        if (t.isOp(",")) { args.append(cur); cur.clear(); }
        else cur.append(t);
    }
    if (!cur.isEmpty() || !args.isEmpty()) args.append(cur);
    return args;
}

Seq trimmed(const Seq &seq)
{
    // Blanks and comments between significant tokens stay, so a result of size 1 means exactly one
    // significant token and nothing else.
    int a = 0, b = int(seq.size());
    while (a < b && !seq[a].significant()) ++a;
    while (b > a && !seq[b - 1].significant()) --b;
    return seq.mid(a, b - a);
}

// Reads from `min` to `max` ASCII digits of `s` at `i` (as many as there are, up to `max`), moving
// `i` past them; false when fewer than `min` are there.
bool digitsAt(QStringView s, qsizetype &i, int min, int max, int *value)
{
    int n = 0, v = 0;
    while (n < max && i + n < s.size() && s[i + n] >= u'0' && s[i + n] <= u'9') {
        v = v * 10 + (s[i + n].unicode() - u'0');
        ++n;
    }
    // On failure neither the position nor the value is touched, so a caller may test another form
    // from the same place.
    if (n < min) return false;
    i += n;
    *value = v;
    return true;
}

bool charAt(QStringView s, qsizetype &i, char16_t c)
{
    // Moves on only when the character matches, which lets the date readers chain these calls with
    // && and stop at the first mismatch.
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
}

// A literal that the system writes as a date: 'MM/DD/YYYY' (optionally with a time "H:MM" or
// "H:MM:SS"), or an ISO date-time at midnight ("YYYY-MM-DD 00:00", seconds and zero fractions
// optional). Returns the stored form, or an empty string. Read by hand: every string literal of
// every statement comes here.
QString normalizeDateLiteral(const QString &v)
{
    const QStringView s(v);
    const qsizetype n = s.size();
    qsizetype i = 0;
    int month, day, year;
    // The month comes first: '3/7/2024' is read as month 3, day 7 and becomes 2024-03-07.
    if (digitsAt(s, i, 1, 2, &month) && charAt(s, i, u'/') && digitsAt(s, i, 1, 2, &day) && charAt(s, i, u'/')
        && digitsAt(s, i, 4, 4, &year)) {
        int hour = 0, minute = 0, second = 0;
        bool timed = false, ok = i == n;
        // With a time, '3/7/2024 9:05' leaves hour 9, minute 5 and second 0, and gives 2024-03-07
        // 09:05:00. Text left over after the minutes or seconds keeps ok false.
        if (!ok && charAt(s, i, u' ') && digitsAt(s, i, 1, 2, &hour) && charAt(s, i, u':') && digitsAt(s, i, 2, 2, &minute)) {
            timed = true;
            ok = i == n || (charAt(s, i, u':') && digitsAt(s, i, 2, 2, &second) && i == n);
        }
        if (ok) {
            const QDate d(year, month, day);
            // '13/45/2024' has the right shape but is no date; the empty result makes the callers
            // treat it as ordinary text.
            if (!d.isValid()) return {};
            const QTime t = timed ? QTime(hour, minute, second) : QTime(0, 0);
            return dateTimeText(QDateTime(d, t));
        }
    }
    // The failed first attempt may have moved i, so the ISO form has to start again from the
    // beginning.
    i = 0;
    // Only midnight is rewritten, since its stored form has no time: '2024-03-07 00:00:00.000'
    // becomes 2024-03-07. An ISO text with another time of day returns empty and stays as written.
    if (digitsAt(s, i, 4, 4, &year) && charAt(s, i, u'-') && digitsAt(s, i, 2, 2, &month) && charAt(s, i, u'-')
        && digitsAt(s, i, 2, 2, &day) && i < n && (s[i] == u' ' || s[i] == u'T') && s.mid(i + 1, 5) == u"00:00") {
        i += 6;
        if (i + 3 <= n && s.mid(i, 3) == u":00") {
            i += 3;
            if (i < n && s[i] == u'.') {
                const qsizetype zeros = ++i;
                while (i < n && s[i] == u'0') ++i;
                // A dot must be followed by at least one zero; a fraction with another digit, such
                // as .001, stops the zero loop early and is refused by the length test below.
                if (i == zeros) return {};
            }
        }
        if (i != n) return {};
        const QDate d(year, month, day);
        return d.isValid() ? dateTimeText(QDateTime(d, QTime(0, 0))) : QString();
    }
    return {};
}

// LIKE counts as a comparison, so its pattern literal is treated like the right side of '='. Value
// lists after IN are handled through the literalContext flag instead.
bool isComparison(const Tok &t)
{
    if (t.type == Tok::Op)
        return t.text == QLatin1String("=") || t.text == QLatin1String("<") || t.text == QLatin1String(">")
               || t.text == QLatin1String("<=") || t.text == QLatin1String(">=") || t.text == QLatin1String("<>")
               || t.text == QLatin1String("!=") || t.text == QLatin1String("!<") || t.text == QLatin1String("!>");
    return t.isWord("LIKE");
}

// The list serves three decisions: whether '+' joins text, whether a compared literal keeps its
// date spelling, and whether a name may be a call with a blank before its parenthesis. Entries are
// upper case, so callers convert the name before looking it up.
const QStringList &textFunctions()
{
    static const QStringList f = {"SUBSTRING", "SUBSTR", "MID", "LEFT", "RIGHT", "LTRIM", "RTRIM", "TRIM",
                                  "UPPER", "LOWER", "CHAR", "CONVERT", "REPLACE", "ISNULL", "STR"};
    return f;
}

// ---------------------------------------------------------------- translator

class Translator {
public:
    explicit Translator(Backend b) : m_b(b) {}
    bool sqlite() const { return m_b == Backend::SQLite; }

    // literalContext says that the strings directly in this sequence are compared or stored
    // values, to be brought into stored form even without a comparison beside them.
    QString seq(const Seq &s, bool literalContext = false);
    QString columnDefinitions(const Seq &children);
    QString columnDefinition(const Seq &def);
    // Besides the mapped type this reports whether it is a text type and its length; a width of 0
    // means that no limit applies.
    QString typeName(const QString &name, const Seq *args, bool *isText, int *width);

private:
    QString call(const QString &name, const Tok &group);
    QString convertCall(const QList<Seq> &args);
    QString castCall(const Seq &children);
    // Takes the translated expression and also its source tokens, because a date literal can be
    // recognised from the tokens and settled during translation.
    QString toDateTime(const QString &expr, const Seq &arg);
    QString datePart(const QString &part, const QString &expr);
    // A function result in SQLite does not carry the collation of the column inside it and would
    // be compared byte by byte, so the collation is attached again. For PostgreSQL the cast to
    // citext also keeps comparisons blind to case.
    QString textResult(const QString &expr) const
    {
        return sqlite() ? expr + QStringLiteral(" COLLATE ") + QLatin1String(SqliteTextCollation)
                        : QStringLiteral("CAST(") + expr + QStringLiteral(" AS citext) COLLATE ") + QLatin1String(PostgresTextCollation);
    }
    QString string(const Tok &t, bool trim) const;
    bool textOperand(const Seq &s, int sigIndexPos, const QList<int> &si, bool before) const;
    QString withTop(const Seq &s, bool literalContext);

    Backend m_b;
};

QString Translator::string(const Tok &t, bool trim) const
{
    // Without trim the value is just quoted again. With it, '3/7/2024' becomes '2024-03-07' and
    // 'abc  ' becomes 'abc', since T-SQL ignores trailing blanks in comparisons.
    if (!trim) return quoted(t.text);
    QString v = t.text;
    const QString date = normalizeDateLiteral(v);
    if (!date.isEmpty()) return quoted(date);
    while (v.endsWith(QLatin1Char(' '))) v.chop(1);
    return quoted(v);
}

// Is the operand next to a '+' at significant position p text? (a string literal or a call of a
// text function)
bool Translator::textOperand(const Seq &s, int p, const QList<int> &si, bool before) const
{
    // Left of '+', the neighbour of a call is its Group and the function name lies one step
    // further left. Right of '+', the name is the neighbour and the Group follows it.
    const int q = before ? p - 1 : p + 1;
    if (q < 0 || q >= si.size()) return false;
    const Tok &t = s[si[q]];
    if (t.type == Tok::String) return true;
    if (t.type == Tok::Group) {
        if (before && q - 1 >= 0) {
            const Tok &f = s[si[q - 1]];
            if (f.type == Tok::Word && textFunctions().contains(f.text.toUpper())) {
                // These two return text or something else depending on their arguments. CONVERT is
                // judged by a target type whose name contains CHAR, ISNULL by a string literal as
                // its fallback.
                if (f.text.toUpper() == QLatin1String("CONVERT") || f.text.toUpper() == QLatin1String("ISNULL")) {
                    const Seq a = trimmed(splitArgs(t.children).value(f.text.toUpper() == QLatin1String("ISNULL") ? 1 : 0));
                    if (f.text.toUpper() == QLatin1String("ISNULL")) return !a.isEmpty() && a.first().type == Tok::String;
                    return !a.isEmpty() && a.first().type == Tok::Word && a.first().text.toUpper().contains(QLatin1String("CHAR"));
                }
                return true;
            }
        }
        return false;
    }
    if (!before && t.type == Tok::Word && textFunctions().contains(t.text.toUpper()) && q + 1 < si.size()
        && s[si[q + 1]].type == Tok::Group)
        return t.text.toUpper() != QLatin1String("CONVERT") && t.text.toUpper() != QLatin1String("ISNULL");
    return false;
}

// SELECT [DISTINCT] TOP n ... -> ... LIMIT n
QString Translator::withTop(const Seq &s, bool literalContext)
{
    // An empty result means that there is no TOP and tells seq to go on by itself. Subqueries need
    // no extra handling, because seq comes here again for the contents of each Group.
    const QList<int> si = sig(s);
    if (si.size() >= 3 && s[si[0]].isWord("SELECT")) {
        int k = 1;
        if (s[si[k]].isWord("DISTINCT") || s[si[k]].isWord("ALL")) ++k;
        if (k + 1 < si.size() && s[si[k]].isWord("TOP")) {
            const Tok &n = s[si[k + 1]];
            // In TOP (n) the contents of the parentheses may be an expression, so they are
            // translated and written after LIMIT without the parentheses.
            QString limit = n.type == Tok::Group ? seq(n.children) : n.text;
            Seq rest = s;
            int removeTo = si[k + 1];
            // Neither backend limits by a share of the rows: refuse instead of returning n rows.
            if (k + 2 < si.size() && s[si[k + 2]].isWord("PERCENT"))
                throw core::DatabaseError(QStringLiteral("TOP %1 PERCENT is not supported").arg(limit));
            // Removes everything from TOP through its count. The remaining statement has no TOP at
            // this place, so the call of seq on it does not come back into this branch for the
            // same one.
            rest.remove(si[k], removeTo - si[k] + 1);
            // a trailing ';' stays last
            QList<int> rsi = sig(rest);
            QString tail;
            if (!rsi.isEmpty() && rest[rsi.last()].isOp(";")) {
                // For "SELECT TOP 5 a FROM t;" the semicolon is held back here, and the statement
                // ends in "LIMIT 5;".
                tail = QStringLiteral(";");
                rest.remove(rsi.last(), rest.size() - rsi.last());
            }
            while (!rest.isEmpty() && !rest.last().significant()) rest.removeLast();
            // Trailing blanks and comments had to go first: after a closing "--" comment without a
            // newline, LIMIT would become part of that comment.
            return seq(rest, literalContext) + QStringLiteral(" LIMIT ") + limit + tail;
        }
    }
    return {};
}

// The central walk: blanks and comments are copied, and each significant token is written
// according to the significant tokens on either side of it. Groups and call arguments come back
// here, so the same rules hold at every depth.
QString Translator::seq(const Seq &s, bool literalContext)
{
    {
        const QString top = withTop(s, literalContext);
        if (!top.isEmpty()) return top;
    }
    const QList<int> si = sig(s);
    QString out;
    // i and p must move together. A branch that also consumes the next significant token sets i to
    // its place and adds one to p; otherwise prev and next would describe the wrong neighbours.
    int p = -1;   // position in si of the current significant token
    for (int i = 0; i < s.size(); ++i) {
        const Tok &t = s[i];
        if (!t.significant()) { out += t.text; continue; }
        ++p;
        const Tok *prev = p > 0 ? &s[si[p - 1]] : nullptr;
        const Tok *next = p + 1 < si.size() ? &s[si[p + 1]] : nullptr;
        switch (t.type) {
        case Tok::String: {
            // The literal may stand on either side, so both a = 'x' and 'x' = a bring it into
            // stored form.
            bool cmp = literalContext || (prev && isComparison(*prev)) || (next && isComparison(*next));
            // Left operands that produce formatted text compare as text: leave their literals alone.
            if (cmp && prev && isComparison(*prev) && p >= 2 && s[si[p - 2]].type == Tok::Group && p >= 3
                && s[si[p - 3]].type == Tok::Word && textFunctions().contains(s[si[p - 3]].text.toUpper())) {
                // In CONVERT(varchar(10), d, 101) = '03/07/2024' the left side yields text with
                // slashes, so rewriting the literal as an ISO date would stop the two from
                // matching. Trailing blanks are still cut.
                QString v = t.text;
                while (v.endsWith(QLatin1Char(' '))) v.chop(1);
                out += quoted(v);
                break;
            }
            out += string(t, cmp);
            break;
        }
        case Tok::QIdent:
        case Tok::Word: {
            const QString name = t.type == Tok::QIdent ? t.text : t.text;
            // dbo.X and db.dbo.X -> X
            if (name.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 && next && next->isOp(".")) {
                // By now "db." has already been written. For mydb.dbo.T the loop walks back over
                // the letters of mydb and the output is cut there, which leaves T to be added
                // next.
                if (out.endsWith(QLatin1Char('.'))) {   // db.dbo. : drop the database part as well
                    int k = int(out.size()) - 1;
                    int j = k - 1;
                    while (j >= 0 && (out[j].isLetterOrNumber() || out[j] == QLatin1Char('_') || out[j] == QLatin1Char('"'))) --j;
                    out.truncate(j + 1);
                }
                // Jumps over the dot as well, so the table name is the next token to be written.
                i = si[p + 1];
                ++p;
                break;
            }
            // The parenthesis must follow the name at once for this branch. A quoted name is not a
            // Word and is therefore not treated as a function.
            if (t.type == Tok::Word && next && next->type == Tok::Group && si[p + 1] == i + 1) {
                out += call(name, *next);
                i = si[p + 1];
                ++p;
                break;
            }
            if (t.type == Tok::Word && next && next->type == Tok::Group && si[p + 1] != i + 1
                && textFunctions().contains(name.toUpper())) {   // "SubString (" with a blank
                // The function list is what separates this from "INSERT INTO t (a, b)", where a
                // name with a blank before the parenthesis is a table and not a call.
                out += call(name, *next);
                i = si[p + 1];
                ++p;
                break;
            }
            out += raw(t);
            break;
        }
        case Tok::Group: {
            // Values listed after these words are compared or stored: VALUES ('3/7/2024') is
            // written as VALUES ('2024-03-07').
            const bool lit = prev && (prev->isWord("IN") || prev->isWord("VALUES"));
            out += QLatin1Char('(') + seq(t.children, lit) + QLatin1Char(')');
            break;
        }
        case Tok::Op:
            // Both backends join text with ||. In a + ',' + b each '+' has the literal beside it,
            // so both are changed; between two plain columns the types are not known here and '+'
            // stays.
            if (t.text == QLatin1String("+") && (textOperand(s, p, si, true) || textOperand(s, p, si, false))) {
                out += QStringLiteral("||");
                break;
            }
            out += t.text;
            break;
        default:
            out += raw(t);
        }
    }
    return out;
}

QString Translator::datePart(const QString &partIn, const QString &expr)
{
    const QString part = partIn.toLower();
    QString sqliteFmt, pgField;
    if (part == "yy" || part == "yyyy" || part == "year") { sqliteFmt = "%Y"; pgField = "YEAR"; }
    else if (part == "mm" || part == "m" || part == "month") { sqliteFmt = "%m"; pgField = "MONTH"; }
    else if (part == "dd" || part == "d" || part == "day") { sqliteFmt = "%d"; pgField = "DAY"; }
    else if (part == "hh" || part == "hour") { sqliteFmt = "%H"; pgField = "HOUR"; }
    else if (part == "mi" || part == "n" || part == "minute") { sqliteFmt = "%M"; pgField = "MINUTE"; }
    else if (part == "ss" || part == "s" || part == "second") { sqliteFmt = "%S"; pgField = "SECOND"; }
    else if (part == "dw" || part == "weekday") { sqliteFmt = "%w"; pgField = "DOW"; }
    else if (part == "dy" || part == "dayofyear" || part == "y") { sqliteFmt = "%j"; pgField = "DOY"; }
    else { sqliteFmt = "%Y"; pgField = partIn.toUpper(); }
    // Weekdays count from 0 for Sunday in both backends, while T-SQL by default starts at 1, hence
    // the added 1. Both values are passed to arg() in one call, because chained calls could also
    // replace a place marker inside the expression.
    if (sqlite())
        return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(sqliteFmt, expr)
               + (pgField == QLatin1String("DOW") ? QStringLiteral(" + 1") : QString());
    // EXTRACT needs a date type, so a text operand is cast to timestamp first, and the outer cast
    // makes the result an integer.
    return QStringLiteral("CAST(EXTRACT(%1 FROM CAST(%2 AS timestamp)) AS integer)").arg(pgField, expr)
           + (pgField == QLatin1String("DOW") ? QStringLiteral(" + 1") : QString());
}

QString Translator::toDateTime(const QString &expr, const Seq &arg)
{
    // A single string literal is turned into its stored form right here; everything else becomes
    // an expression that the database works out for each row.
    const Seq a = trimmed(arg);
    if (a.size() == 1 && a.first().type == Tok::String) {
        const QString v = a.first().text.trimmed();
        QString norm = normalizeDateLiteral(v);
        if (norm.isEmpty()) {
            // Accepts year-first dates that normalizeDateLiteral leaves alone, with '/', '.' or
            // '-' and an optional time: '2024/3/7 9:05' becomes 2024-03-07 09:05:00.
            static const QRegularExpression ymd(QStringLiteral("^(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
            const auto m = ymd.match(v);
            if (m.hasMatch()) {
                QTime t(0, 0);
                // Seconds that are not there give an empty capture, which toInt() reads as 0.
                if (!m.captured(4).isEmpty()) t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
                norm = dateTimeText(QDateTime(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()), t));
            }
        }
        // An impossible date such as 2024/2/30 leaves norm empty and falls through to the run-time
        // expression.
        if (!norm.isEmpty())
            return sqlite() ? quoted(norm) : QStringLiteral("CAST(%1 AS timestamp)").arg(quoted(norm));
    }
    if (sqlite()) {
        // SQLite's date functions do not read slashes. The CASE then drops a midnight time, so the
        // result has the same form as dateTimeText gives and can be compared with stored values as
        // text.
        const QString n = QStringLiteral("replace(%1, '/', '-')").arg(expr);
        return QStringLiteral("(CASE WHEN time(%1) = '00:00:00' THEN date(%1) ELSE datetime(%1) END)").arg(n);
    }
    return QStringLiteral("CAST(%1 AS timestamp)").arg(expr);
}

// Expects the type first, then the expression and an optional style number. castCall puts its
// parts into this order to share the code.
QString Translator::convertCall(const QList<Seq> &args)
{
    const Seq type = trimmed(args.value(0));
    const QString x = seq(args.value(1));
    const QList<int> ts = sig(type);
    if (ts.isEmpty()) return QStringLiteral("CONVERT()");
    const QString tname = type[ts[0]].text.toLower();
    int len = -1;
    // The length of varchar(10) is 10. For varchar(max) toInt() gives 0, and without parentheses
    // the value stays -1; neither shortens the result.
    if (ts.size() > 1 && type[ts[1]].type == Tok::Group) len = raw(type[ts[1]].children).trimmed().toInt();
    if (tname == "datetime" || tname == "smalldatetime" || tname == "date" || tname == "datetime2")
        return toDateTime(x, args.value(1));
    if (tname.contains(QLatin1String("char")) || tname == "text") {
        QString body;
        if (args.size() >= 3) {
            const int style = raw(trimmed(args[2])).toInt();
            // sf is the pattern for SQLite's strftime and pf the one for PostgreSQL's to_char.
            // Each case must describe the same layout in both, or the two backends would return
            // different text.
            QString sf, pf;
            switch (style) {
            case 111: sf = "%Y/%m/%d"; pf = "YYYY/MM/DD"; break;
            case 20: case 120: sf = "%Y-%m-%d %H:%M:%S"; pf = "YYYY-MM-DD HH24:MI:SS"; break;
            case 21: case 121: sf = "%Y-%m-%d %H:%M:%f"; pf = "YYYY-MM-DD HH24:MI:SS.MS"; break;
            case 23: sf = "%Y-%m-%d"; pf = "YYYY-MM-DD"; break;
            case 112: sf = "%Y%m%d"; pf = "YYYYMMDD"; break;
            case 101: sf = "%m/%d/%Y"; pf = "MM/DD/YYYY"; break;
            case 102: sf = "%Y.%m.%d"; pf = "YYYY.MM.DD"; break;
            case 103: sf = "%d/%m/%Y"; pf = "DD/MM/YYYY"; break;
            case 108: case 8: sf = "%H:%M:%S"; pf = "HH24:MI:SS"; break;
            // Styles that are not listed, and style arguments that are not numbers, get the same
            // layout as style 120.
            default: sf = "%Y-%m-%d %H:%M:%S"; pf = "YYYY-MM-DD HH24:MI:SS"; break;
            }
            body = sqlite() ? QStringLiteral("strftime('%1', %2)").arg(sf, x)
                            : QStringLiteral("to_char(CAST(%1 AS timestamp), '%2')").arg(x, pf);
        } else {
            body = sqlite() ? QStringLiteral("CAST(%1 AS TEXT)").arg(x) : QStringLiteral("CAST(%1 AS text)").arg(x);
        }
        // The length is often used to cut the time off: CONVERT(varchar(10), d, 120) formats
        // 2024-03-07 09:05:00 and keeps the first ten characters, 2024-03-07.
        if (len > 0) body = QStringLiteral("substr(%1, 1, %2)").arg(body).arg(len);
        return textResult(body);
    }
    bool isText = false;
    int width = 0;
    const Seq *targs = ts.size() > 1 && type[ts[1]].type == Tok::Group ? &type[ts[1]].children : nullptr;
    const QString mapped = typeName(tname, targs, &isText, &width);
    // Under SQLite's NUMERIC an integer 5 would stay an integer, and 5 / 2 would give 2; as REAL
    // it gives 2.5.
    if (sqlite() && (tname == "money" || tname == "numeric" || tname == "decimal" || tname == "float" || tname == "real"))
        return QStringLiteral("CAST(%1 AS REAL)").arg(x);
    return QStringLiteral("CAST(%1 AS %2)").arg(x, mapped);
}

QString Translator::castCall(const Seq &children)
{
    const QList<int> si = sig(children);
    int as = -1;
    // Searches from the end for the AS that introduces the type. The AS of a nested CAST lies
    // inside its own Group and is not seen here.
    for (int k = si.size() - 1; k >= 0; --k)
        if (children[si[k]].isWord("AS")) { as = si[k]; break; }
    if (as < 0) return QStringLiteral("CAST(") + seq(children) + QLatin1Char(')');
    const Seq expr = children.mid(0, as);
    const Seq type = trimmed(children.mid(as + 1));
    const QList<int> ts = sig(type);
    if (ts.isEmpty()) return QStringLiteral("CAST(") + seq(children) + QLatin1Char(')');
    QList<Seq> args;
    // There is no third argument, so a cast to a character type takes the plain path without a
    // date style.
    args << type << expr;
    return convertCall(args);
}

QString Translator::call(const QString &nameIn, const Tok &group)
{
    // The upper-case name is for matching; nameIn keeps the spelling for functions that are passed
    // through.
    const QString name = nameIn.toUpper();
    const QList<Seq> args = splitArgs(group.children);
    // value() yields an empty sequence for an argument that is not there, so the result is empty
    // text and not an access past the end.
    auto arg = [&](int k) { return seq(args.value(k)); };
    // The test uses the trimmed tokens because "GETDATE( )" has one argument made of a blank. Both
    // replacements give local time in whole seconds.
    if (name == "GETDATE" && trimmed(group.children).isEmpty())
        return sqlite() ? QStringLiteral("datetime('now', 'localtime')") : QStringLiteral("LOCALTIMESTAMP(0)");
    if (name == "CONVERT" && args.size() >= 2) return convertCall(args);
    if (name == "CAST") return castCall(group.children);
    if ((name == "ISNULL" || name == "IFNULL") && args.size() == 2) {
        const Seq b = trimmed(args[1]);
        if (sqlite()) return QStringLiteral("IFNULL(%1,%2)").arg(arg(0), arg(1));
        // PostgreSQL wants one common type in COALESCE, so an integer column with '' as its
        // fallback would fail. The cast to citext makes both sides text; SQLite needs no such
        // step.
        if (b.size() == 1 && b.first().type == Tok::String)
            return QStringLiteral("COALESCE(CAST(%1 AS citext),%2)").arg(arg(0), arg(1));
        return QStringLiteral("COALESCE(%1,%2)").arg(arg(0), arg(1));
    }
    if (name == "DATEPART" && args.size() == 2) return datePart(raw(trimmed(args[0])), arg(1));
    if ((name == "YEAR" || name == "MONTH" || name == "DAY") && args.size() == 1) return datePart(name, arg(0));
    // In EXTRACT(YEAR FROM d) the part and FROM are the first two significant tokens, and the rest
    // is the expression. Other shapes continue to the general case below.
    if (name == "EXTRACT") {
        const QList<int> si = sig(group.children);
        if (si.size() >= 3 && group.children[si[1]].isWord("FROM"))
            return datePart(group.children[si[0]].text, seq(group.children.mid(si[1] + 1)));
    }
    if (name == "SUBSTRING" || name == "MID" || name == "SUBSTR") {
        // Handles both SUBSTRING(x FROM a FOR b) and the comma form. FROM and FOR inside nested
        // calls are in Groups and do not disturb the search.
        const QList<int> si = sig(group.children);
        int from = -1, forAt = -1;
        for (int k : si) {
            if (group.children[k].isWord("FROM") && from < 0) from = k;
            else if (group.children[k].isWord("FOR") && from >= 0) forAt = k;
        }
        QString x, a, b;
        if (from >= 0) {
            x = seq(group.children.mid(0, from));
            // With FROM at index 2 and FOR at index 6 this takes three tokens, 3 to 5. Without
            // FOR, the length -1 means up to the end.
            a = seq(group.children.mid(from + 1, forAt < 0 ? -1 : forAt - from - 1));
            if (forAt >= 0) b = seq(group.children.mid(forAt + 1));
        } else {
            x = arg(0); a = arg(1);
            if (args.size() > 2) b = arg(2);
        }
        const QString body = b.isEmpty() ? QStringLiteral("substr(%1,%2)").arg(x, a)
                                         : QStringLiteral("substr(%1,%2,%3)").arg(x, a, b);
        return textResult(body);
    }
    if (name == "LEFT" && args.size() == 2) return textResult(QStringLiteral("substr(%1,1,%2)").arg(arg(0), arg(1)));
    // In SQLite a negative start counts from the end: substr('abcdef',-(2)) is 'ef'. The
    // parentheses keep the minus sign applied to a whole expression.
    if (name == "RIGHT" && args.size() == 2)
        return textResult(sqlite() ? QStringLiteral("substr(%1,-(%2))").arg(arg(0), arg(1))
                                   : QStringLiteral("right(%1,%2)").arg(arg(0), arg(1)));
    // T-SQL's LEN does not count trailing blanks, so they are removed before measuring.
    if ((name == "LEN" || name == "LENGTH") && args.size() == 1) return QStringLiteral("length(rtrim(%1))").arg(arg(0));
    // The arguments change places: CHARINDEX('b', x) becomes instr(x,'b'). The positions count
    // from 1 and 0 means not found, as in T-SQL.
    if (name == "CHARINDEX" && args.size() == 2)
        return sqlite() ? QStringLiteral("instr(%1,%2)").arg(arg(1), arg(0)) : QStringLiteral("strpos(%1,%2)").arg(arg(1), arg(0));
    if ((name == "LTRIM" || name == "RTRIM" || name == "UPPER" || name == "LOWER") && args.size() == 1 && !sqlite())
        return textResult(nameIn + QLatin1Char('(') + arg(0) + QLatin1Char(')'));
    // any other function: its name as written, arguments translated
    QString out = nameIn + QLatin1Char('(');
    for (int k = 0; k < args.size(); ++k) {
        if (k) out += QLatin1Char(',');
        out += arg(k);
    }
    return out + QLatin1Char(')');
}

// Shared by column definitions and casts. Names that are not recognised pass through as written,
// together with their arguments.
QString Translator::typeName(const QString &nameIn, const Seq *args, bool *isText, int *width)
{
    const QString name = nameIn.toLower();
    *isText = false;
    *width = 0;
    const QString a = args ? raw(*args).trimmed() : QString();
    if (name == "varchar" || name == "nvarchar" || name == "char" || name == "nchar" || name == "varchar2") {
        *isText = true;
        *width = a.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ? 0 : a.toInt();
        // A character type without a length has length 1 in a T-SQL column definition.
        if (!args) *width = 1;
        if (sqlite()) return *width > 0 ? QStringLiteral("VARCHAR(%1)").arg(*width) : QStringLiteral("TEXT");
        // The citext type takes no length, so the limit goes back through width and
        // columnDefinition turns it into a CHECK.
        return QStringLiteral("citext");
    }
    if (name == "text" || name == "ntext") { *isText = true; return sqlite() ? QStringLiteral("TEXT") : QStringLiteral("citext"); }
    if (name == "datetime" || name == "smalldatetime" || name == "date" || name == "datetime2")
        return sqlite() ? QStringLiteral("DATETIME") : QStringLiteral("timestamp(3)");
    // Four decimal places and 19 digits cover the range of the T-SQL money type.
    if (name == "money" || name == "smallmoney") return sqlite() ? QStringLiteral("MONEY") : QStringLiteral("numeric(19,4)");
    if (name == "numeric" || name == "decimal")
        return (sqlite() ? QStringLiteral("NUMERIC") : QStringLiteral("numeric")) + (a.isEmpty() ? QString() : QLatin1Char('(') + a + QLatin1Char(')'));
    if (name == "float" || name == "real" || name == "double") return sqlite() ? QStringLiteral("FLOAT") : QStringLiteral("double precision");
    // The full word matters in SQLite: a primary key column numbers its rows by itself when its
    // type is spelled INTEGER, and INT would not do.
    if (name == "int" || name == "integer") return QStringLiteral("INTEGER");
    if (name == "smallint" || name == "tinyint") return QStringLiteral("SMALLINT");
    if (name == "bigint") return QStringLiteral("BIGINT");
    // PostgreSQL does not compare a boolean with 1, so a small integer keeps conditions such as
    // flag = 1 working.
    if (name == "bit") return sqlite() ? QStringLiteral("BIT") : QStringLiteral("smallint");
    if (name == "image" || name == "varbinary" || name == "binary" || name == "blob") return sqlite() ? QStringLiteral("BLOB") : QStringLiteral("bytea");
    return nameIn + (a.isEmpty() ? QString() : QLatin1Char('(') + a + QLatin1Char(')'));
}

QString Translator::columnDefinition(const Seq &defIn)
{
    const Seq def = trimmed(defIn);
    const QList<int> si = sig(def);
    if (si.isEmpty()) return QString();
    const Tok &first = def[si[0]];
    // CLUSTERED and NONCLUSTERED describe storage and are not understood by either backend.
    auto dropStorageWords = [&](const Seq &s) {
        Seq r;
        const QList<int> ssi = sig(s);
        for (int k = 0; k < s.size(); ++k) {
            const Tok &t = s[k];
            if (t.isWord("CLUSTERED") || t.isWord("NONCLUSTERED")) continue;
            r.append(t);
        }
        Q_UNUSED(ssi);
        return r;
    };
    // These words open a constraint on the whole table. It has no name and type pair to map, so it
    // goes through the general translation.
    if (first.isWord("CONSTRAINT") || first.isWord("PRIMARY") || first.isWord("FOREIGN") || first.isWord("UNIQUE")
        || first.isWord("CHECK"))
        return seq(dropStorageWords(def));
    // column: name type [(args)] rest
    const QString column = raw(first);
    if (si.size() < 2) return column;
    const Tok &type = def[si[1]];
    // Marks where the part after the type begins. When a length or precision follows, its Group
    // belongs to the type and is stepped over.
    int restFrom = si[1] + 1;
    const Seq *args = nullptr;
    if (si.size() > 2 && def[si[2]].type == Tok::Group) { args = &def[si[2]].children; restFrom = si[2] + 1; }
    bool isText = false;
    int width = 0;
    QString out = column + QLatin1Char(' ') + typeName(type.text, args, &isText, &width);
    if (isText) out += QStringLiteral(" COLLATE ") + QLatin1String(sqlite() ? SqliteTextCollation : PostgresTextCollation);
    // the rest: drop IDENTITY / COLLATE x / ROWGUIDCOL, wrap SQLite defaults in parentheses
    Seq rest = dropStorageWords(def.mid(restFrom));
    const QList<int> rs = sig(rest);
    QString tail;
    for (int k = 0; k < rs.size(); ++k) {
        const Tok &t = rest[rs[k]];
        if (t.isWord("IDENTITY")) {
            // Seed and step, as in IDENTITY(1,1), are skipped with the keyword. SQLite gets no
            // replacement, since an INTEGER PRIMARY KEY numbers its rows without one.
            if (k + 1 < rs.size() && rest[rs[k + 1]].type == Tok::Group) ++k;
            if (!sqlite()) tail += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
            continue;
        }
        // Skips the collation name too; text columns have already received the collation of the
        // backend above.
        if (t.isWord("COLLATE")) { ++k; continue; }
        if (t.isWord("ROWGUIDCOL")) continue;
        if (t.isWord("DEFAULT") && k + 1 < rs.size()) {
            // the default expression runs to the next constraint word
            int e = k + 1;
            // A default is taken as one token, or as two when a function name is followed by its
            // arguments, as in GETDATE().
            if (rest[rs[e]].type == Tok::Word && e + 1 < rs.size() && rest[rs[e + 1]].type == Tok::Group) ++e;
            Seq expr = rest.mid(rs[k + 1], rs[e] - rs[k + 1] + 1);
            QString x = seq(expr);
            const bool simple = expr.size() == 1 && (expr.first().type == Tok::String || expr.first().type == Tok::Number
                                                     || expr.first().type == Tok::Group);
            // SQLite accepts a bare literal after DEFAULT but wants parentheses around an
            // expression, so GETDATE() becomes (datetime('now', 'localtime')). A default already
            // written in parentheses is a Group and gets no second pair.
            if (sqlite() && !simple) x = QLatin1Char('(') + x + QLatin1Char(')');
            tail += QStringLiteral(" DEFAULT ") + x;
            k = e;
            continue;
        }
        // Tokens are translated one at a time, so in REFERENCES T(Id) the name and its Group are
        // not taken for a function call.
        tail += QLatin1Char(' ') + (t.type == Tok::Group ? QLatin1Char('(') + seq(t.children) + QLatin1Char(')') : seq(Seq{t}));
    }
    out += tail;
    if (isText && width > 0) {
        const QString name = first.type == Tok::QIdent ? first.text : first.text;
        // Here the declared length is a limit in GBK bytes, and a Chinese character takes two of
        // them: varchar(20) holds ten. gbk_width is not built into SQLite, so the connection has
        // to register it before such a table is used.
        const QString check = sqlite() ? QStringLiteral("gbk_width(%1) <= %2").arg(column).arg(width)
                                       : QStringLiteral("octet_length(convert_to(%1, 'GBK')) <= %2").arg(column).arg(width);
        out += QStringLiteral(" CONSTRAINT %1_gbk_width CHECK (%2)").arg(name, check);
    }
    return out;
}

QString Translator::columnDefinitions(const Seq &children)
{
    QStringList defs;
    for (const Seq &d : splitArgs(children)) defs << columnDefinition(d);
    return defs.join(QStringLiteral(", "));
}

// Drops "ON [PRIMARY]", "TEXTIMAGE_ON [PRIMARY]" and "WITH FILLFACTOR = n" after DDL groups.
Seq dropStorageClauses(const Seq &s, int from)
{
    // Tokens before from are copied untouched, which keeps positions in that part valid for the
    // caller.
    Seq out = s.mid(0, from);
    const Seq tail = s.mid(from);
    const QList<int> si = sig(tail);
    int k = 0;
    QSet<int> skip;
    while (k < si.size()) {
        const Tok &t = tail[si[k]];
        // ON and a name are dropped when the statement ends there or another storage clause
        // follows. The name PRIMARY may be quoted or bare.
        if ((t.isWord("ON") || t.isWord("TEXTIMAGE_ON")) && k + 1 < si.size()
            && (tail[si[k + 1]].type == Tok::QIdent || tail[si[k + 1]].type == Tok::Word)
            && (k + 2 >= si.size() || tail[si[k + 2]].isWord("TEXTIMAGE_ON") || tail[si[k + 2]].isOp(";") || tail[si[k + 2]].isWord("ON"))) {
            skip << si[k] << si[k + 1];
            k += 2;
            continue;
        }
        if (t.isWord("WITH") && k + 1 < si.size()) {
            int e = k + 1;
            if (tail[si[e]].type == Tok::Group) { skip << si[k] << si[e]; k = e + 1; continue; }
            // WITH FILLFACTOR = 90 is four significant tokens, and they go together; the form with
            // parentheses is handled just before.
            if (tail[si[e]].isWord("FILLFACTOR") && e + 2 < si.size()) { skip << si[k] << si[e] << si[e + 1] << si[e + 2]; k = e + 3; continue; }
        }
        ++k;
    }
    // The blanks around a dropped clause remain, which is why the callers trim their results.
    for (int i = 0; i < tail.size(); ++i)
        if (!skip.contains(i)) out.append(tail[i]);
    return out;
}

} // namespace

Translation translate(const QString &sqlIn, Backend backend)
{
    // Sorts statements by their first words. Those with a structure of their own are rebuilt piece
    // by piece, and the others go through Translator::seq as a whole.
    Translation tr;
    Translator t(backend);
    const Seq s = group(tokenize(sqlIn));
    const QList<int> si = sig(s);
    auto word = [&](int k, const char *w) { return k < si.size() && s[si[k]].isWord(w); };
    // Returns an empty string when there is no such token or it is not a name, so CREATE DATABASE
    // without a name does not match below.
    auto name = [&](int k) { return k < si.size() ? (s[si[k]].type == Tok::QIdent || s[si[k]].type == Tok::Word ? s[si[k]].text : QString()) : QString(); };

    if ((word(0, "CREATE") || word(0, "DROP")) && word(1, "DATABASE") && !name(2).isEmpty()) {
        tr.kind = word(0, "CREATE") ? Translation::CreateDatabase : Translation::DropDatabase;
        tr.databaseName = name(2);
        tr.sql = (tr.kind == Translation::CreateDatabase ? QStringLiteral("CREATE DATABASE ") : QStringLiteral("DROP DATABASE "))
                 + (plainIdentifier(tr.databaseName) ? tr.databaseName : QLatin1Char('"') + tr.databaseName + QLatin1Char('"'));
        return tr;
    }
    if ((word(0, "BACKUP") || word(0, "RESTORE")) && word(1, "DATABASE") && !name(2).isEmpty()) {
        tr.kind = word(0, "BACKUP") ? Translation::BackupDatabase : Translation::RestoreDatabase;
        tr.databaseName = name(2);
        // Looks for DISK = value after the database name. A parameter gets its colon back, so the
        // caller can tell :file from a literal path.
        for (int k = 3; k + 1 < si.size(); ++k) {
            if (s[si[k]].isWord("DISK") && s[si[k + 1]].isOp("=") && k + 2 < si.size()) {
                const Tok &v = s[si[k + 2]];
                tr.target = v.type == Tok::Param ? QLatin1Char(':') + v.text : v.text;
                break;
            }
        }
        // The statement is passed on unchanged; the kind, the database name and the target carry
        // what was read from it.
        tr.sql = sqlIn;
        return tr;
    }
    if (word(0, "CREATE") && word(1, "TABLE") && si.size() >= 4) {
        // CREATE TABLE name (defs) [storage]
        int g = 2;
        while (g < si.size() && s[si[g]].type != Tok::Group) ++g;
        if (g < si.size()) {
            QString head;
            for (int k = 0; k < si[g]; ++k) head += s[k].significant() ? QString() : QString();
            // The head goes through seq so that the owner is removed: "CREATE TABLE dbo.T (Id int)
            // ON [PRIMARY]" ends up as "CREATE TABLE T (Id INTEGER)".
            const Seq headSeq = s.mid(0, si[g]);
            head = t.seq(headSeq);
            // dropStorageClauses leaves the first part as it was, so the same index still marks
            // the end of the column list in its result.
            Seq after = dropStorageClauses(s, si[g] + 1).mid(si[g] + 1);
            tr.sql = head.trimmed() + QStringLiteral(" (") + t.columnDefinitions(s[si[g]].children) + QLatin1Char(')')
                     + t.seq(after).trimmed().prepend(after.isEmpty() ? QString() : QStringLiteral(" "));
            tr.sql = tr.sql.trimmed();
            return tr;
        }
    }
    // Table constraints are excluded because they are not column definitions; they take the
    // general path at the end.
    if (word(0, "ALTER") && word(1, "TABLE") && si.size() >= 5 && word(3, "ADD") && !word(4, "CONSTRAINT")
        && !word(4, "PRIMARY") && !word(4, "FOREIGN") && !word(4, "UNIQUE") && !word(4, "CHECK")) {
        int from = si[4];
        if (word(4, "COLUMN")) from = si[5];
        QStringList defs;
        for (const Seq &d : splitArgs(s.mid(from))) defs << t.columnDefinition(d);
        QStringList parts;
        // SQLite adds one column per ALTER TABLE, so "ADD a int, b int" gives two statements
        // separated by a semicolon, and the caller must be able to run both.
        for (const QString &d : defs) parts << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.seq(Seq{s[si[2]]}), d);
        tr.sql = parts.join(backend == Backend::SQLite ? QStringLiteral("; ") : QStringLiteral(", ").prepend(QString()));
        // PostgreSQL takes several additions in one statement: ALTER TABLE T ADD COLUMN a INTEGER,
        // ADD COLUMN b INTEGER.
        if (backend == Backend::PostgreSQL) {
            QStringList adds;
            for (const QString &d : defs) adds << QStringLiteral("ADD COLUMN ") + d;
            tr.sql = QStringLiteral("ALTER TABLE %1 %2").arg(t.seq(Seq{s[si[2]]}), adds.join(QStringLiteral(", ")));
        } else if (defs.size() == 1) {
            tr.sql = parts.first();
        }
        return tr;
    }
    // INDEX can be the second, third or fourth word, as in CREATE UNIQUE CLUSTERED INDEX.
    if (word(0, "CREATE") && (word(1, "INDEX") || word(2, "INDEX") || word(3, "INDEX"))) {
        Seq cleaned;
        for (const Tok &tok : s)
            if (!tok.isWord("CLUSTERED") && !tok.isWord("NONCLUSTERED")) cleaned.append(tok);
        const QList<int> csi = sig(cleaned);
        int g = 0;
        while (g < csi.size() && cleaned[csi[g]].type != Tok::Group) ++g;
        // Storage clauses are removed after the column list, which leaves the ON that names the
        // table, standing before the list, untouched.
        if (g < csi.size()) cleaned = dropStorageClauses(cleaned, csi[g] + 1);
        tr.sql = t.seq(cleaned).trimmed();
        return tr;
    }
    tr.sql = t.seq(s);
    return tr;
}

QString translateSql(const QString &sql, Backend backend) { return translate(sql, backend).sql; }

QString quoteLiteral(const QString &value) { return quoted(value); }

QString dateTimeText(const QDateTime &dt)
{
    // An invalid value gives an empty string, which the date readers above take as "not a date".
    if (!dt.isValid()) return QString();
    const QTime t = dt.time();
    // The stored form is as short as the value allows: a date alone at midnight, then seconds,
    // then milliseconds. Texts written this way sort in time order, with 2024-03-07 before
    // 2024-03-07 09:05:00.
    if (t == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (t.msec() != 0) return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dateLiteral(const QDate &date) { return quoted(dateTimeText(QDateTime(date, QTime(0, 0)))); }
QString dateTimeLiteral(const QDateTime &dt) { return quoted(dateTimeText(dt)); }

namespace {
void collectParams(const Seq &flat, QStringList *names, QString *positional, QStringList *order)
{
    // Each of the three outputs may be null and is then skipped.
    for (const Tok &t : flat) {
        if (t.type == Tok::Param) {
            if (names) {
                bool seen = false;
                // Names are compared without case and the first spelling is kept, whereas order
                // receives an entry for every occurrence.
                for (const QString &n : *names) if (n.compare(t.text, Qt::CaseInsensitive) == 0) { seen = true; break; }
                if (!seen) names->append(t.text);
            }
            if (positional) *positional += QLatin1Char('?');
            if (order) order->append(t.text);
        } else if (positional) {
            *positional += raw(t);
        }
    }
}
} // namespace

QStringList parameterNames(const QString &sql)
{
    QStringList names;
    // Strings and comments are single tokens, so a colon inside them does not count as a
    // parameter.
    collectParams(tokenize(sql), &names, nullptr, nullptr);
    return names;
}

QString positionalParameters(const QString &sql, QStringList *order, const QStringList &only)
{
    QString out;
    if (order) order->clear();
    for (const Tok &t : tokenize(sql)) {
        // Parameters outside the list keep their names in the text and are not added to order.
        if (t.type == Tok::Param && only.contains(t.text, Qt::CaseInsensitive)) {
            out += QLatin1Char('?');
            if (order) order->append(t.text);
        } else if (t.type == Tok::String) out += quoted(t.text);
        else if (t.type == Tok::QIdent || t.type == Tok::Param) out += raw(t);
        else out += t.text;
    }
    return out;
}

QString positionalParameters(const QString &sql, QStringList *order)
{
    QString out;
    if (order) order->clear();
    // keep the text as it was outside parameters: work on the flat tokens
    const Seq flat = tokenize(sql);
    for (const Tok &t : flat) {
        // order receives one entry for each '?', repeats included: "a = :x OR b = :x" gives x
        // twice, so values can be bound by position.
        if (t.type == Tok::Param) { out += QLatin1Char('?'); if (order) order->append(t.text); }
        else if (t.type == Tok::String) out += quoted(t.text);
        else if (t.type == Tok::QIdent) out += raw(t);
        else out += t.text;
    }
    return out;
}

} // namespace db

namespace db {

QStringList identifiers(const QString &sql)
{
    // Keywords are words too and are in the result, as are repeated names; quoted names come
    // without their quotes.
    QStringList r;
    for (const auto &t : tokenize(sql))
        if (t.type == Tok::Word || t.type == Tok::QIdent) r << t.text;
    return r;
}

QString singleTable(const QString &sql)
{
    // Subqueries are folded into Groups, so the search below sees the outer statement alone. An
    // empty result means that the FROM part did not have the simple form of one table with an
    // optional alias.
    const Seq s = group(tokenize(sql));
    const QList<int> si = sig(s);
    if (si.isEmpty() || !s[si[0]].isWord("SELECT")) return {};
    int from = -1;
    for (int k = 0; k < si.size(); ++k)
        if (s[si[k]].isWord("FROM")) { from = k; break; }
    if (from < 0 || from + 1 >= si.size()) return {};
    int k = from + 1;
    auto isName = [&](int i) { return i < si.size() && (s[si[i]].type == Tok::Word || s[si[i]].type == Tok::QIdent); };
    // FROM followed by a subquery has a Group here and not a name, so there is no table to report.
    if (!isName(k)) return {};
    QString table = s[si[k]].text;
    // dbo.T / db.dbo.T
    while (k + 2 < si.size() && s[si[k + 1]].isOp(".") && isName(k + 2)) { k += 2; table = s[si[k]].text; }
    ++k;
    static const char *ends[] = {"WHERE", "ORDER", "GROUP", "HAVING", "UNION", "FOR"};
    auto isEnd = [&](int i) {
        if (i >= si.size()) return true;
        if (s[si[i]].isOp(";")) return true;
        for (const char *e : ends) if (s[si[i]].isWord(e)) return true;
        return false;
    };
    // Reached without an alias; the table must be followed by the end of the text, a semicolon or
    // a word that opens the next clause.
    if (isEnd(k)) return table;
    if (s[si[k]].isWord("AS")) ++k;
    // An alias is accepted when the FROM part ends right after it. In "FROM T a, U" a comma
    // follows, so the result is empty.
    if (isName(k) && !s[si[k]].isWord("JOIN") && !s[si[k]].isWord("INNER") && !s[si[k]].isWord("LEFT")
        && !s[si[k]].isWord("RIGHT") && !s[si[k]].isWord("CROSS") && !s[si[k]].isWord("FULL") && isEnd(k + 1))
        return table;
    return {};
}

QString withoutOrderBy(const QString &sql)
{
    // Flat tokens are used because their positions point into the source text. That is also why
    // the depth is counted here: an ORDER BY inside parentheses belongs to a subquery or a window
    // and must stay.
    const Seq flat = tokenize(sql);
    int depth = 0, orderAt = -1;
    for (int i = 0; i < flat.size(); ++i) {
        const Tok &t = flat[i];
        if (t.isOp("(")) {
            ++depth;
        } else if (t.isOp(")")) {
            --depth;
        } else if (depth == 0 && t.isWord("DISTINCT")) {
            int j = i + 1;
            while (j < flat.size() && !flat[j].significant()) ++j;
            if (j < flat.size() && flat[j].isWord("ON")) return sql;   // the order picks the rows
        } else if (depth == 0 && orderAt < 0 && t.isWord("ORDER")) {
            int j = i + 1;
            while (j < flat.size() && !flat[j].significant()) ++j;
            // ORDER counts when BY is the next significant token, whatever blanks or comments
            // stand between them.
            if (j < flat.size() && flat[j].isWord("BY")) orderAt = i;
        } else if (depth == 0 && orderAt >= 0
                   && (t.isWord("LIMIT") || t.isWord("OFFSET") || t.isWord("FETCH") || t.isWord("FOR")
                       || t.isWord("ORDER") || t.isWord("UNION"))) {
            return sql;   // the order decides which rows there are
        }
    }
    // Cutting the source text, and not rebuilding it from tokens, leaves the rest exactly as it
    // was written. A semicolon after the ORDER BY goes with it.
    return orderAt < 0 ? sql : sql.left(flat[orderAt].at).trimmed();
}

} // namespace db

namespace db {

namespace {
void collectTables(const Seq &s, QStringList *out)
{
    const QList<int> si = sig(s);
    auto isName = [&](int i) { return i < si.size() && (s[si[i]].type == Tok::Word || s[si[i]].type == Tok::QIdent); };
    // Words that end a table list. Without them, "FROM t WHERE" would take WHERE for the alias of
    // t.
    static const char *stops[] = {"WHERE", "ORDER", "GROUP", "HAVING", "UNION", "ON", "INNER", "LEFT", "RIGHT", "JOIN",
                                  "CROSS", "FULL", "OUTER", "SET", "VALUES", "SELECT"};
    auto isStop = [&](int i) {
        for (const char *w : stops) if (s[si[i]].isWord(w)) return true;
        return false;
    };
    for (int k = 0; k < si.size(); ++k) {
        const Tok &t = s[si[k]];
        // Goes into subqueries and other parentheses, so tables used there are found as well.
        if (t.type == Tok::Group) { collectTables(t.children, out); continue; }
        if (!(t.isWord("FROM") || t.isWord("JOIN") || t.isWord("UPDATE") || t.isWord("INTO"))) continue;
        int i = k + 1;
        // Walks a comma list: for "FROM a x, b" it stores a, steps over the alias x and the comma,
        // then stores b. The outer loop later passes the same tokens again without harm, since
        // they are not among its starting words.
        for (;;) {
            // isName must be asked first, because it checks the index and isStop does not.
            if (!isName(i) || isStop(i)) break;
            QString name = s[si[i]].text;
            // Of a qualified name such as db.dbo.T the last part is kept.
            while (i + 2 < si.size() && s[si[i + 1]].isOp(".") && isName(i + 2)) { i += 2; name = s[si[i]].text; }
            out->append(name);
            ++i;
            if (i < si.size() && s[si[i]].isWord("AS")) ++i;
            if (isName(i) && !isStop(i)) ++i;   // alias
            if (i < si.size() && s[si[i]].isOp(",")) { ++i; continue; }
            break;
        }
    }
}
} // namespace

QStringList tablesOf(const QString &sql)
{
    QStringList out;
    collectTables(group(tokenize(sql)), &out);
    // The first occurrence stays in its place. The comparison is case-sensitive, so T and t are
    // both kept.
    out.removeDuplicates();
    return out;
}

} // namespace db
