#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

using namespace text;

TEST(Gbk, RoundTripAndWidth)
{
    struct Case { const char *utf8; qsizetype width; };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"档案", 4},
        {"A档案01", 7},
        {"提示信息：", 10},
        {"ｆｕｌｌ", 8},     // full-width letters are double-byte in GBK
    };
    for (const Case &c : cases) {
        const QString s = QString::fromUtf8(c.utf8);
        EXPECT_EQ(gbkWidth(s), c.width) << c.utf8;
        bool ok = false;
        const QByteArray g = toGbk(s, &ok);
        EXPECT_TRUE(ok) << c.utf8;
        EXPECT_EQ(g.size(), c.width) << c.utf8;
        EXPECT_EQ(fromGbk(g), s) << c.utf8;
    }
    // Known bytes: 档 = B5 B5, 案 = B0 B8.
    EXPECT_EQ(toGbk(QString::fromUtf8("档案")), QByteArray("\xB5\xB5\xB0\xB8"));
}

// The width counts letters and the unified ideographs without the converter: it must say what the
// converter writes, at the edges of that range and beyond them.
TEST(Gbk, WidthAgreesWithTheConverter)
{
    QString all;
    for (char16_t u = 0x4E00; u <= 0x9FA5; ++u)
        all += QChar(u);
    bool ok = false;
    EXPECT_EQ(toGbk(all, &ok).size(), 2 * all.size());
    EXPECT_TRUE(ok);
    EXPECT_EQ(gbkWidth(all), 2 * all.size());
    for (const char *utf8 : {"a\u4DFF", "\u9FA6b", "\u9FA5\u3014x\u3015", "\xF0\x9F\x98\x80", "\u00E9t\u00E9"})
        EXPECT_EQ(gbkWidth(QString::fromUtf8(utf8)), toGbk(QString::fromUtf8(utf8)).size()) << utf8;
}

TEST(Gbk, CutNeverSplitsACharacter)
{
    struct Case { const char *utf8; qsizetype max; const char *expected; };
    const Case cases[] = {
        {"A档案01", 0, ""},
        {"A档案01", 1, "A"},
        {"A档案01", 2, "A"},        // 档 would straddle the limit
        {"A档案01", 3, "A档"},
        {"A档案01", 4, "A档"},
        {"A档案01", 5, "A档案"},
        {"A档案01", 7, "A档案01"},
        {"A档案01", 50, "A档案01"},
    };
    for (const Case &c : cases) {
        const QString s = QString::fromUtf8(c.utf8);
        EXPECT_EQ(cutToGbkBytes(s, c.max), QString::fromUtf8(c.expected)) << c.utf8 << " " << c.max;
    }
    // Raw bytes: cutting in the middle of a double-byte character drops it whole.
    const QByteArray g = toGbk(QString::fromUtf8("A档案"));
    EXPECT_EQ(cutGbkBytes(g, 2), QByteArray("A"));
    EXPECT_EQ(cutGbkBytes(g, 4), QByteArray("A\xB5\xB5"));
}

TEST(Gbk, UnmappableCharactersBecomeOneQuestionMark)
{
    const QString s = QString::fromUtf8("档😀案");
    bool ok = true;
    EXPECT_EQ(toGbk(s, &ok), QByteArray("\xB5\xB5?\xB0\xB8"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(isGbkEncodable(s));
    EXPECT_EQ(gbkWidth(s), 5);
    // The surrogate pair is never split by cutting.
    EXPECT_EQ(cutToGbkBytes(s, 2), QString::fromUtf8("档"));
    EXPECT_EQ(cutToGbkBytes(s, 3), QString::fromUtf8("档😀"));
}

TEST(Gbk, InvalidBytesDecodeToReplacement)
{
    bool ok = true;
    const QString s = fromGbk(QByteArray("A\xFF" "B"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s, QString::fromUtf8("A\xEF\xBF\xBD" "B"));
}

TEST(Gbk, ByteWiseUpperCaseTouchesTrailBytes)
{
    // A double-byte character whose trail byte is 0x61 ('a') is changed by byte-wise upper-casing.
    QByteArray in("\x81\x61x");
    EXPECT_EQ(upperAsciiBytes(in), QByteArray("\x81\x41X"));
}
