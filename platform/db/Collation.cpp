#include "platform/db/Collation.h"

#include "platform/db/Database.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>
#include <algorithm>
#include <numeric>
#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>
#include <vector>

namespace db {

namespace {

// Characters compared by their rank alone: the ASCII ones and the unified ideographs.
constexpr char32_t HanFirst = 0x4E00, HanLast = 0x9FFF;

// ICU's collator for Chinese at the secondary strength (case ignored), and the order it gives
// the ASCII characters and the ideographs one by one. For texts of only such characters ICU
// compares the characters' weights one after the other, skipping the ignorable ones (rank 0),
// so that the list sorts of names, numbers, codes and dates need not ask ICU; any other
// character sends the two texts to ICU whole, and so do the ideographs of the collator's
// contractions (words weighed as one, such as 重庆 read "chong"), which are Unranked.
struct Template {
    UCollator *collator = nullptr;
    std::vector<quint16> ascii = std::vector<quint16>(128);
    std::vector<quint16> han = std::vector<quint16>(HanLast - HanFirst + 1);
    int context = 0;   // characters before a difference that a contraction reaching it may begin at
};
constexpr quint16 Unranked = 0xFFFF;

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

int icuCompare(const UCollator *collator, const char *a, int an, const char *b, int bn)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator, a, an, b, bn, &status);
    return U_FAILURE(status) || r == UCOL_EQUAL ? 0 : (r == UCOL_LESS ? -1 : 1);
}

Template build()
{
    Template t;
    {
        UErrorCode status = U_ZERO_ERROR;
        t.collator = ucol_open("zh", &status);
        if (U_FAILURE(status) || !t.collator) {
            status = U_ZERO_ERROR;
            t.collator = ucol_open("", &status);
        }
        ucol_setStrength(t.collator, UCOL_SECONDARY);
        std::vector<char32_t> chars(128 + t.han.size());
        std::iota(chars.begin(), chars.begin() + 128, char32_t(0));
        std::iota(chars.begin() + 128, chars.end(), HanFirst);
        std::vector<QByteArray> texts(chars.size());
        for (size_t i = 0; i < chars.size(); ++i)
            appendUtf8(texts[i], chars[i]);
        std::vector<size_t> order(chars.size());
        std::iota(order.begin(), order.end(), size_t(0));
        auto compare = [&](size_t x, size_t y) {
            return icuCompare(t.collator, texts[x].constData(), int(texts[x].size()), texts[y].constData(),
                              int(texts[y].size()));
        };
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return compare(x, y) < 0; });
        auto rank = [&](size_t x) -> quint16 & {
            return chars[x] < 128 ? t.ascii[chars[x]] : t.han[chars[x] - HanFirst];
        };
        quint16 next = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t x = order[k];
            if (icuCompare(t.collator, texts[x].constData(), int(texts[x].size()), "", 0) == 0) {
                rank(x) = 0;   // ignorable
                continue;
            }
            if (k == 0 || rank(order[k - 1]) == 0 || compare(order[k - 1], x) != 0)
                ++next;
            rank(x) = next;
        }
        // the contractions' characters (and the context of their prefix rules)
        USet *contractions = uset_openEmpty();
        status = U_ZERO_ERROR;
        ucol_getContractionsAndExpansions(t.collator, contractions, nullptr, true, &status);
        std::vector<UChar> text(64);
        for (int k = 0; U_SUCCESS(status) && k < uset_getItemCount(contractions); ++k) {
            UChar32 from = 0, to = 0;
            UErrorCode itemStatus = U_ZERO_ERROR;
            const int n = uset_getItem(contractions, k, &from, &to, text.data(), int(text.size()), &itemStatus);
            if (n <= 0 || U_FAILURE(itemStatus))
                continue;
            int length = 0;
            for (int i = 0; i < n; ++length) {
                UChar32 u = 0;
                U16_NEXT(text.data(), i, n, u);
                if (u >= UChar32(HanFirst) && u <= UChar32(HanLast))
                    t.han[u - HanFirst] = Unranked;
            }
            t.context = std::max(t.context, length - 1);
        }
        uset_close(contractions);
    }
    return t;
}

// Built once, on the first comparison (a static, not call_once: this runs for every comparison).
const Template &shared()
{
    static const Template t = build();
    return t;
}

// The character at p[i] (advancing i) and its rank; -1 for a character ranked by ICU alone.
int nextRank(const Template &t, const unsigned char *p, int n, int &i)
{
    const unsigned char c = p[i];
    if (c < 0x80) {
        ++i;
        return t.ascii[c];
    }
    if ((c & 0xF0) == 0xE0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
        const char32_t u = (char32_t(c & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | char32_t(p[i + 2] & 0x3F);
        if (u >= HanFirst && u <= HanLast && t.han[u - HanFirst] != Unranked) {
            i += 3;
            return t.han[u - HanFirst];
        }
    }
    return -1;
}

unsigned char folded(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// SQLite's NOCASE: the bytes with ASCII letters folded, then the length.
int nocase(const unsigned char *a, int an, const unsigned char *b, int bn)
{
    const int n = std::min(an, bn);
    for (int i = 0; i < n; ++i)
        if (folded(a[i]) != folded(b[i]))
            return folded(a[i]) < folded(b[i]) ? -1 : 1;
    return an == bn ? 0 : (an < bn ? -1 : 1);
}

// The ranks' comparison of the texts from their first difference on: < 0, 0, > 0, or 2 when
// ICU must compare them.
int rankCompare(const Template &t, const unsigned char *a, int an, const unsigned char *b, int bn)
{
    // The same bytes are the same characters; start at the character the first difference is in.
    const int common = std::min(an, bn);
    int i = 0;
    while (i < common && a[i] == b[i])
        ++i;
    while (i > 0 && ((i < an && (a[i] & 0xC0) == 0x80) || (i < bn && (b[i] & 0xC0) == 0x80)))
        --i;
    // and as many characters before it as a contraction that reaches it may begin at
    for (int k = 0; k < t.context && i > 0; ++k)
        do
            --i;
        while (i > 0 && (a[i] & 0xC0) == 0x80);
    int j = i;
    for (;;) {
        int ra = 0, rb = 0, ia = i, jb = j;
        while (i < an && (ra = nextRank(t, a, an, ia = i)) == 0)
            i = ia;
        while (j < bn && (rb = nextRank(t, b, bn, jb = j)) == 0)
            j = jb;
        if (i == an || j == bn)
            break;
        if (ra < 0 || rb < 0)
            return 2;
        if (ra != rb)
            return ra < rb ? -1 : 1;
        i = ia;
        j = jb;
    }
    if (i == an && j == bn)
        return 0;
    // One text ended: the other comes after it, if what it has left is ranked here.
    const unsigned char *rest = i < an ? a : b;
    const int n = i < an ? an : bn;
    for (int k = i < an ? i : j; k < n;)
        if (nextRank(t, rest, n, k) < 0)
            return 2;
    return i < an ? 1 : -1;
}

// A collator of the calling thread's own: SQLite's sort helpers compare on threads of their own
// beside the connection's.
const UCollator *threadCollator()
{
    struct Own {
        UCollator *collator = nullptr;
        ~Own() { ucol_close(collator); }
    };
    thread_local Own own;
    if (!own.collator) {
        UErrorCode status = U_ZERO_ERROR;
        own.collator = ucol_clone(shared().collator, &status);
        if (U_FAILURE(status)) own.collator = nullptr;
    }
    return own.collator ? own.collator : shared().collator;
}

int compare(const void *av, int an, const void *bv, int bn)
{
    const auto *a = static_cast<const unsigned char *>(av);
    const auto *b = static_cast<const unsigned char *>(bv);
    int r = rankCompare(shared(), a, an, b, bn);
    if (r == 2)
        r = icuCompare(threadCollator(), static_cast<const char *>(av), an, static_cast<const char *>(bv), bn);
    // The same to the collator: equal only when equal but for the case of ASCII letters.
    return r != 0 ? r : nocase(a, an, b, bn);
}

int sqliteCompare(void *, int an, const void *a, int bn, const void *b)
{
    return compare(a, an, b, bn);
}

} // namespace

void registerSqliteCollation(sqlite3 *handle)
{
    if (handle)
        sqlite3_create_collation_v2(handle, SqliteTextCollation, SQLITE_UTF8, nullptr, sqliteCompare, nullptr);
}

void preparePostgresCollation(const QSqlDatabase &connection)
{
    QSqlQuery q(connection);
    const QString ours = QStringLiteral(
        "SELECT collprovider::text, collcollate FROM pg_collation WHERE collname = 'zh-x-icu' AND "
        "collencoding IN (-1, pg_char_to_encoding(getdatabaseencoding())) ORDER BY collprovider = 'i' DESC LIMIT 1");
    if (!q.exec(ours) || (q.next() && q.value(0).toString() == QLatin1String("i")))
        return;
    QString locale = q.isValid() ? q.value(1).toString() : QString();
    if (!q.isValid()) {
        // Without ICU: the Chinese order of the C library if the server has it, else the database's own.
        const auto quoted = [](QString text, QChar quote) {
            return quote + text.replace(quote, QString(2, quote)) + quote;
        };
        QString create;
        if (q.exec(QStringLiteral("SELECT collname, collcollate FROM pg_collation WHERE collprovider = 'c' AND "
                                  "lower(collname) IN ('zh_cn.utf8', 'zh_cn.utf-8') AND "
                                  "collencoding IN (-1, pg_char_to_encoding(getdatabaseencoding())) ORDER BY collname LIMIT 1"))
            && q.next()) {
            create = QStringLiteral("FROM pg_catalog.") + quoted(q.value(0).toString(), QLatin1Char('"'));
            locale = q.value(1).toString();
        } else if (q.exec(QStringLiteral("SELECT datcollate FROM pg_database WHERE datname = current_database()")) && q.next()) {
            locale = q.value(0).toString();
            create = QStringLiteral("(LC_COLLATE = %1, LC_CTYPE = %1)").arg(quoted(locale, QLatin1Char('\'')));
        }
        if (create.isEmpty() || !q.exec(QStringLiteral("CREATE COLLATION IF NOT EXISTS public.\"zh-x-icu\" ") + create)) {
            Database::logConnectionEvent(QStringLiteral("数据库服务器没有ICU的中文排序规则zh-x-icu，也不能建立代替它的排序规则：")
                                         + q.lastError().text());
            return;
        }
    }
    Database::logConnectionEvent(
        QStringLiteral("数据库服务器没有ICU的中文排序规则zh-x-icu：列表的文字按服务器的排序规则%1排序").arg(locale));
}

} // namespace db
