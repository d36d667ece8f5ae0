// Session globals and rule records.
#include "lib/OtherFunUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

// These tests need no database: they check the session globals, the sharing of rule arrays and the
// conversion of dates. The globals belong to the whole process, so the session test initialises
// them again at its end and the date test puts back the settings it saved. This PrintTo overload
// lets GoogleTest show a QString as quoted text when a comparison fails.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST(SessionGlobals, StartValuesAndClearing)
{
    InitSessionGlobals();
    EXPECT_EQ(CurrentUserName, QString());
    // The start id is "k", while clearing leaves an empty id, so the two states can be told apart.
    EXPECT_EQ(CurrentUserId, "k");
    EXPECT_FALSE(IsSystemAdmin);
    // The low byte is red: 0xF1FAFE means red 0xFE, green 0xFA and blue 0xF1.
    EXPECT_EQ(DefaultColor, 0xF1FAFEu);
    EXPECT_EQ(DefaultColorOnFocus, 0xF8F7C7u);
    EXPECT_EQ(DefaultEditColor, 0xFDFDEEu);
    EXPECT_EQ(DefaultLabelColor, 0xB7FDBEu);
    EXPECT_EQ(ColorOf(0x0000FF), QColor(255, 0, 0));   // 0x00BBGGRR
    EXPECT_EQ(LanguageCode, "GB");
    EXPECT_EQ(DefaultSqlType, urSql_Server);
    EXPECT_EQ(ChildShowMode, 90);
    EXPECT_EQ(NumberingMode, 0);
    EXPECT_EQ(DetailQueryProgramName, QStringLiteral("档案明细资料查询管理"));
    EXPECT_EQ(TextField1Caption, QString());

    // One caption global per text column, reachable by number.
    ASSERT_NE(TextFieldCaption(18), nullptr);
    *TextFieldCaption(7) = QStringLiteral("存放位置");
    // The function returns the address of the global itself, so writing through the pointer
    // changes what code using the name sees.
    EXPECT_EQ(TextField7Caption, QStringLiteral("存放位置"));
    *DetailTextFieldCaption(13) = QStringLiteral("盒号");
    EXPECT_EQ(DetailTextField13Caption, QStringLiteral("盒号"));
    // Numbers outside 1 to 18 give null, so a caller with an unchecked number has to test the
    // pointer first.
    EXPECT_EQ(TextFieldCaption(0), nullptr);
    EXPECT_EQ(DetailTextFieldCaption(19), nullptr);

    CurrentUserName = "张三";
    CurrentUserId = "0001";
    IsSystemAdmin = true;
    ReminderDays = 7;
    DetailTitleName = QStringLiteral("卷内");
    TextNoteCaption = QStringLiteral("档案备注");
    DetailTextField18Caption = "x";
    ClearSessionGlobals();
    EXPECT_EQ(CurrentUserName, QString());
    EXPECT_EQ(CurrentUserId, QString());
    EXPECT_EQ(DetailTitleName, QString());
    EXPECT_EQ(TextNoteCaption, QString());
    EXPECT_EQ(TextField7Caption, QString());
    EXPECT_EQ(DetailTextField18Caption, QString());
    // This text has a non-empty start value, but clearing empties it too. Only InitSessionGlobals
    // brings it back.
    EXPECT_EQ(DetailQueryProgramName, QString());
    EXPECT_TRUE(IsSystemAdmin);      // flags and numbers stay
    EXPECT_EQ(ReminderDays, 7);
    InitSessionGlobals();
}

TEST(RuleRecords, ArraysAreSharedWithTheComponent)
{
    TCheckDataArray windowRules;
    windowRules.setLength(1);
    windowRules[0].SqlHead = "SELECT ARCHIVE_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ";
    windowRules[0].KeyParts[0] = {"ARCHIVE_ID", "ARCHIVE_ID", "A-1", "", "C"};
    // Copying the array copies a handle to the same elements, so a change through either one shows
    // in both.
    TCheckDataArray kept = windowRules;   // what SetCheckData keeps
    EXPECT_TRUE(kept.sharesWith(windowRules));
    kept[0].KeyParts[0].OldValue.clear();  // the query clears old values in place
    EXPECT_EQ(windowRules[0].KeyParts[0].OldValue, QString());
    windowRules.append(TCheckData{});
    // Growth is shared as well: the append went through windowRules, yet kept also reports 2.
    EXPECT_EQ(kept.length(), 2);
    EXPECT_EQ(windowRules[0].KeyParts.size(), 11u);
    EXPECT_FALSE(windowRules[1].MustBeAbsent);

    TFieldsDataArray empty;
    EXPECT_TRUE(empty.isEmpty());
    TPrintFieldsArray print{{"ARCHIVE_ID", "档案编号", "M", true, false}};
    EXPECT_EQ(print[0].DataSetTag, "M");

    TQueryChildOpen child;
    EXPECT_FALSE(child.ChildActive);
    EXPECT_EQ(child.LinkFields.size(), 11u);
}

TEST(RuleRecords, TypeLettersAndRelations)
{
    // Integer and Float share N and Date has D; Memo and an empty type name both give C.
    struct Case { const char *type; const char *code; };
    const Case cases[] = {{"String", "C"}, {"Integer", "N"}, {"Float", "N"}, {"Date", "D"}, {"Memo", "C"}, {"", "C"}};
    for (const Case &c : cases)
        EXPECT_EQ(TypeCodeOfFieldType(c.type), QString::fromLatin1(c.code)) << c.type;

    const TFindConnectNamearray names = DefaultConnectNames();
    // A fatal check, because the loop below indexes five entries.
    ASSERT_EQ(names.length(), 5);
    const char *expected[5][2] = {{"Like", "相似"}, {"=", "等于"}, {"<>", "不等于"}, {"<=", "小于等于"}, {">=", "大于等于"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(names[i].SqlOperator, QString::fromUtf8(expected[i][0]));
        EXPECT_EQ(names[i].DisplayText, QString::fromUtf8(expected[i][1]));
    }
}

TEST(DateSettings, ReadAndWriteByTheShortFormat)
{
    const QString oldSep = DateSeparator, oldFormat = ShortDateFormat;
    const int oldWindow = TwoDigitYearCenturyWindow;
    DateSeparator = "-";
    ShortDateFormat = "yyyy-mm-dd";
    TwoDigitYearCenturyWindow = 70;
    struct Case { const char *text; QDate expected; };
    const int year = QDate::currentDate().year();
    // Blanks around the text and single digits are accepted, but the separator must match and the
    // day must exist: 29 February passes for 2008 and not for 2007. Without a year, the current
    // one is used.
    const Case cases[] = {
        {"2008-02-29", QDate(2008, 2, 29)}, {" 2003-1-5 ", QDate(2003, 1, 5)}, {"2008-13-45", QDate()},
        {"2007-02-29", QDate()}, {"2008/02/29", QDate()}, {"abc", QDate()}, {"", QDate()},
        {"12-25", QDate(year, 12, 25)},
    };
    for (const Case &c : cases) {
        QDate d;
        EXPECT_EQ(TryStrToDate(c.text, &d), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(d, c.expected) << c.text;
        }
    }
    // Two-digit years land in the hundred years beginning 70 years back.
    QDate d;
    // With a window of 70, in 2025 the range is 1955 to 2054: "56" gives 1956 and "54" gives 2054.
    // Both ends are computed from today's year, so the test does not age.
    ASSERT_TRUE(TryStrToDate(QString("%1-01-01").arg((year - 69) % 100, 2, 10, QChar('0')), &d));
    EXPECT_EQ(d.year(), year - 69);
    ASSERT_TRUE(TryStrToDate(QString("%1-01-01").arg((year + 29) % 100, 2, 10, QChar('0')), &d));
    EXPECT_EQ(d.year(), year + 29);
    // The try block is used instead of EXPECT_THROW because the message is checked too.
    try {
        StrToDate("2008-13-45");
        ADD_FAILURE();
    } catch (const core::ConvertError &e) {
        EXPECT_TRUE(e.message().contains("is not a valid date"));
    }
    EXPECT_EQ(DateToStr(QDate(2008, 2, 9)), "2008-02-09");
    ShortDateFormat = "yyyy/m/d";
    DateSeparator = ".";
    // A "/" in the format stands for DateSeparator, here ".", and single m and d are written
    // without a leading zero.
    EXPECT_EQ(DateToStr(QDate(2008, 2, 9)), "2008.2.9");
    DateSeparator = oldSep;
    ShortDateFormat = oldFormat;
    TwoDigitYearCenturyWindow = oldWindow;
}
