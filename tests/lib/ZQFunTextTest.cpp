// Text, number, money and date helpers.
#include "lib/ZQFun.h"
#include "tests/support/Responder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::Responder;

// Runs the helpers over tables of inputs and expected results, so a new case is usually one more
// row. Amounts are covered from typed text through rounding to capital characters, and the digit,
// four-digit and cent steps of the capital form are also called directly. Helpers that report
// through a message box need a Responder created and given its reply before the call; what it
// recorded is inspected afterwards. Table files are created and deleted inside a temporary folder.
TEST(StrToMoney, ReadsTypedAmounts)
{
    struct Case { QString text; double expected; };
    // Blanks, thousands commas and the currency sign are ignored, and text in front of the sign is
    // skipped. What remains must be a number as a whole: "12ab" gives 0, not 12.
    const Case cases[] = {
        {QStringLiteral("  1,234.5 "), 1234.5},
        {QStringLiteral("￥1,234.50"), 1234.5},
        {QStringLiteral("合计：￥ 12.25"), 12.25},
        {QStringLiteral("1,234,567"), 1234567},
        {QStringLiteral("-3.5"), -3.5},
        {QStringLiteral("\t7\n"), 7},
        {QStringLiteral("abc"), 0},
        {QStringLiteral("12ab"), 0},
        {QString(), 0},
        {QStringLiteral(" , "), 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(StrToMoney(c.text), c.expected) << c.text.toStdString();
}

TEST(FormatRounded, RoundsTheDecimalValueByMode)
{
    struct Case { int decimals; const char *mode; double value; const char *expected; };
    // The mode names the digit at which rounding goes up. The rows agree with shifting the value
    // before rounding half away from zero: 1.124 under 三舍四入 acts like 1.125 and gives 1.13, while
    // 1.123 acts like 1.124 and gives 1.12. The last row shows that an unknown mode name still
    // gives two decimals.
    const Case cases[] = {
        {2, "", 1.125, "1.13"},            // half away from zero, not binary ties-to-even
        {2, "", 1.005, "1.01"},            // the decimal 1.005, not its binary neighbour
        {2, "", -1.125, "-1.13"},
        {2, "", 2.675, "2.68"},
        {2, "", 0.004, "0.00"},
        {0, "", 2.5, "3"},
        {0, "", 0.4, "0"},
        {2, "五舍六入", 1.125, "1.12"},
        {2, "五舍六入", 1.126, "1.13"},
        {2, "三舍四入", 1.124, "1.13"},
        {2, "三舍四入", 1.123, "1.12"},
        {2, "二舍三入", 1.123, "1.13"},
        {2, "二舍三入", 1.122, "1.12"},
        {2, "一舍二入", 1.122, "1.13"},
        {2, "一舍二入", 1.121, "1.12"},
        {0, "一舍二入", 2.2, "3"},
        {12, "", 2.5, "3"},                // decimals outside 1..9 behave as 0
        {-1, "", 1.4, "1"},
        {7, "三舍四入", 0.12345674, "0.1234568"},
        {7, "三舍四入", 0.12345673, "0.1234567"},
        {1, "五舍六入", -1.25, "-1.3"},    // the units are added to the negative value as it is
        {1, "三舍四入", -1.24, "-1.2"},
        {2, "五舍六入", 0.005, "0.00"},
        {3, "", 1234567.0005, "1234567.001"},
        {2, "", 100, "100.00"},
        {2, "其它", 3.14159, "3.14"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatRounded(c.decimals, QString::fromUtf8(c.mode), c.value),
                  QString::fromUtf8(c.expected))
            << c.decimals << " " << c.mode << " " << c.value;
}

TEST(AmountToCapital, WritesEveryDigitPositionAndZeroRun)
{
    struct Case { const char *amount; const char *expected; };
    // Digits are taken in groups of four from the right, so 123456789012 reads as 1234 亿, 5678 万,
    // 9012. An empty 万 group after 亿 still writes 万. 整 closes an amount without 分, and a zero
    // amount gives empty text. 0.995 rounds to 1.00, carrying into the 元 part.
    const Case cases[] = {
        {"12345678.90", "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角整"},
        {"10001", "壹万零壹元整"},
        {"100000000", "壹亿万元整"},
        {"0.50", "伍角整"},
        {"0.05", "零伍分"},
        {"-12.50", "负壹拾贰元伍角整"},
        {"0", ""},
        {"", ""},
        {"-0", ""},
        {"1", "壹元整"},
        {"10", "壹拾元整"},
        {"15", "壹拾伍元整"},
        {"100", "壹佰元整"},
        {"101", "壹佰零壹元整"},
        {"110", "壹佰壹拾元整"},
        {"1000", "壹仟元整"},
        {"1001", "壹仟零壹元整"},
        {"1010", "壹仟零壹拾元整"},
        {"1100", "壹仟壹佰元整"},
        {"1234.56", "壹仟贰佰叁拾肆元伍角陆分"},
        {"20304", "贰万叁佰零肆元整"},        // 0 H 0 O after 万 has no leading 零
        {"20034", "贰万零叁拾肆元整"},
        {"21234", "贰万壹仟贰佰叁拾肆元整"},
        {"100010", "壹拾万零壹拾元整"},
        {"1002003004", "壹拾亿贰佰万叁仟零肆元整"},
        {"123456789012", "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元整"},
        {"￥1,234.05", "壹仟贰佰叁拾肆元零伍分"},
        {"3.456", "叁元肆角陆分"},           // rounded to the cent, half away from zero
        {"0.995", "壹元整"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AmountToCapital(QString::fromUtf8(c.amount)), QString::fromUtf8(c.expected)) << c.amount;
}

TEST(AmountToCapital, PartsAndOutOfRange)
{
    // Both ends of the range 0 to 9 are tested together with their outside neighbours, which give
    // empty text.
    EXPECT_EQ(DigitCapital(0), QStringLiteral("零"));
    EXPECT_EQ(DigitCapital(9), QStringLiteral("玖"));
    EXPECT_EQ(DigitCapital(10), QString());
    EXPECT_EQ(DigitCapital(-1), QString());

    struct Case { const char *digits; const char *expected; };
    // A run of zeros inside a group becomes one 零, and zeros at the end of a four-digit group are
    // dropped. A zero before a hundreds digit is written only if tens and units are both non-zero:
    // 0457 has it, 0450 and 0407 do not. 0000 is empty, yet 00 and 000 give 零.
    const Case four[] = {
        {"0", ""}, {"7", "柒"}, {"00", "零"}, {"30", "叁拾"}, {"05", "零伍"},
        {"000", "零"}, {"050", "零伍拾"}, {"007", "零柒"}, {"057", "零伍拾柒"},
        {"0457", "零肆佰伍拾柒"}, {"0450", "肆佰伍拾"}, {"0407", "肆佰零柒"},
        {"0400", "肆佰"}, {"0057", "零伍拾柒"}, {"0050", "零伍拾"}, {"0007", "零柒"},
        {"0000", ""}, {"9000", "玖仟"}, {"9007", "玖仟零柒"}, {"12345", ""},
    };
    for (const Case &c : four)
        EXPECT_EQ(FourDigitsToCapital(QString::fromLatin1(c.digits)), QString::fromUtf8(c.expected)) << c.digits;

    // The argument starts with the decimal point. No 整 is added at this step, so .70 ends at 角.
    EXPECT_EQ(CentsToCapital(QStringLiteral(".00")), QString());
    EXPECT_EQ(CentsToCapital(QStringLiteral(".07")), QStringLiteral("零柒分"));
    EXPECT_EQ(CentsToCapital(QStringLiteral(".70")), QStringLiteral("柒角"));
    EXPECT_EQ(CentsToCapital(QStringLiteral(".78")), QStringLiteral("柒角捌分"));

    Responder responder;
    // Thirteen digits, one more than the longest amount converted above; the box appears and the
    // result is empty.
    responder.message(ui::mrOk, QStringLiteral("所处理数据超出范围!"));
    EXPECT_EQ(IntegerToCapital(QStringLiteral("1234567890123")), QString());
    responder.message(ui::mrOk, QStringLiteral("数据出错"));
    // Here the box does not stop the conversion: the first two digits are still used and the 3 is
    // ignored.
    EXPECT_EQ(CentsToCapital(QStringLiteral(".123")), QStringLiteral("壹角贰分"));
    // ASSERT stops the test here, because indexing an empty list below would be invalid.
    ASSERT_EQ(responder.shown().size(), 2);
    EXPECT_EQ(responder.shown()[0].caption, QStringLiteral("提示信息"));
    EXPECT_EQ(responder.shown()[0].icon, ui::MessageIcon::Warning);
    EXPECT_TRUE(responder.allAnswered());
}

TEST(SplitItemAndPad, TableOfCases)
{
    struct Split { const char *text; int n; const char *expected; };
    // n counts separators: the result is the piece after the nth one, so 0 gives empty text and
    // not "a". -1 asks for the last piece, which is the whole text when it holds no separator.
    const Split splits[] = {
        {"a;b;c", 1, "b"}, {"a;b;c", 2, "c"}, {"a;b;c", -1, "c"}, {"a;b;c", 3, ""},
        {"a;b;c", 0, ""}, {"abc", -1, "abc"}, {"abc", 1, ""}, {"a;;c", 1, ""}, {";x", 1, "x"},
    };
    for (const Split &s : splits)
        EXPECT_EQ(SplitItem(QString::fromLatin1(s.text), QStringLiteral(";"), s.n),
                  QString::fromLatin1(s.expected)) << s.text << " " << s.n;
    EXPECT_EQ(SplitItem(QStringLiteral("x||y||z"), QStringLiteral("||"), 2), QStringLiteral("z"));

    // Text longer than the width loses its leading characters and keeps the rightmost ones.
    EXPECT_EQ(PadLeftZeros(QStringLiteral("12345"), 3), QStringLiteral("345"));
    EXPECT_EQ(PadLeftZeros(QStringLiteral("7"), 4), QStringLiteral("0007"));
    EXPECT_EQ(PadLeftZeros(QStringLiteral("7"), 12), QStringLiteral("0000000007"));   // at most nine zeros
    EXPECT_EQ(PadLeftZeros(QString(), 2), QStringLiteral("00"));
}

TEST(PathHelpers, FoldersAndTableFiles)
{
    // Either kind of slash separates folders, and the result has none at its end. A bare file name
    // comes back whole.
    EXPECT_EQ(ExtractDirPart(QStringLiteral("C:\\data\\back.bak")), QStringLiteral("C:\\data"));
    EXPECT_EQ(ExtractDirPart(QStringLiteral("/tmp/x/back.bak")), QStringLiteral("/tmp/x"));
    EXPECT_EQ(ExtractDirPart(QStringLiteral("back.bak")), QStringLiteral("back.bak"));
    EXPECT_TRUE(GetTempDirectory().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(IsDirectory(GetTempDirectory()));
    EXPECT_FALSE(IsDirectory(QString()));
    EXPECT_EQ(IntMax(3, -4), 3);
    EXPECT_EQ(IntMin(3, -4), -4);

    QTemporaryDir dir;
    // Extensions match in any case but must match whole, so .dbx and .db2 files stay.
    // SYS_BACK_TABLE.DB is kept despite its matching extension.
    const QStringList names = {"A.DB", "b.db", "c.MB", "SYS_BACK_TABLE.DB", "sys_back_table.db2", "keep.txt", "d.dbx"};
    for (const QString &n : names) {
        QFile f(dir.filePath(n));
        // A file that was never created would look like a deleted one. Each is closed at the end
        // of its loop pass, before the deletion.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    DeleteTableFiles(dir.path());
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    // Plain string order puts capitals before small letters, which the expected list relies on.
    left.sort();
    EXPECT_EQ(left, (QStringList{"SYS_BACK_TABLE.DB", "d.dbx", "keep.txt", "sys_back_table.db2"}));
    DeleteTableFiles(dir.filePath("missing"));   // nothing happens
    DeleteTableFiles(QString());
}

TEST(HostToIp, ResolvesWithOneTrailingBlank)
{
    EXPECT_EQ(HostToIp(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1 "));
    const QString local = HostToIp(QStringLiteral("localhost"));
    // Whether localhost resolves to an address depends on the machine, so an empty result is
    // accepted too.
    EXPECT_TRUE(local.isEmpty() || local.endsWith(QLatin1Char(' ')));
    // The .invalid ending is reserved and never names a real host.
    EXPECT_EQ(HostToIp(QStringLiteral("no-such-host.invalid")), QString());
    EXPECT_EQ(HostToIp(QString()), QString());
}

TEST(CheckScreenResolution, WarnsOfAScreenNarrowerThan1024Pixels)
{
    const QString warning = QStringLiteral(
        "系统需要1024 × 768的屏幕分辨率才能正常显示,系统要调整分辨率到1024 × 768，"
        "您以后在运行本软件前请将屏幕分辨率设定为：1024 × 768,此时屏幕会闪一下出现黑屏");
    struct Case { int width; bool warned; };
    // 1023 and 1024 stand on the two sides of the limit.
    const Case cases[] = {{640, true}, {800, true}, {1023, true}, {1024, false}, {1280, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        // A new Responder for each width keeps replies and records from passing to the next case.
        testsupport::Responder responder;
        if (c.warned)
            responder.message(ui::mrOk, warning);
        EXPECT_EQ(NarrowScreenWarning(c.width), c.warned);
        EXPECT_TRUE(responder.allAnswered());
    }
    // The test screen is 1024 pixels wide: measured, nothing said.
    testsupport::Responder quiet;
    EXPECT_EQ(CheckScreenResolution(), 1024);
}
