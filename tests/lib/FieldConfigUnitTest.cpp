// The shared field configuration tables: column defaults, choice entries, default rows and the
// caption globals of both record kinds.
#include "lib/FieldConfigUnit.h"
#include "lib/ZQFileUnit.h"

#include <gtest/gtest.h>

// GoogleTest finds this overload because it lives in the same namespace as QString. Without it a
// failed comparison would print the string as a container of character codes instead of readable
// text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST(FieldConfig, ColumnDefaultsByKind)
{
    // One lookup with its expected answer. The last four strings matter only when known is true;
    // refused rows leave them empty.
    struct Case {
        TFieldKind kind;
        QString column;
        bool known;
        QString type, width, displayWidth, findType;
    };
    const Case cases[] = {
        {TFieldKind::Master, "TEXT_FIELD1", true, "String", "50", "20", "T"},
        {TFieldKind::Master, "TEXT_FIELD18", true, "String", "50", "20", "T"},
        {TFieldKind::Master, "DATE_FIELD4", true, "Date", "0", "10", "D"},
        {TFieldKind::Master, "NUMBER_FIELD6", true, "Float", "0", "10", "T"},
        {TFieldKind::Master, "ARCHIVE_ID", true, "String", "30", "10", "T"},
        {TFieldKind::Master, "ARCHIVE_NAME", true, "String", "180", "60", "T"},
        {TFieldKind::Master, "TEXT_NOTE", true, "String", "255", "80", "T"},
        {TFieldKind::Detail, "DETAIL_TEXT_FIELD3", true, "String", "50", "20", "T"},
        {TFieldKind::Detail, "DETAIL_ARCHIVE_ID", true, "String", "30", "10", "T"},
        // A name of the other kind, an unknown number and the empty name are refused.
        {TFieldKind::Detail, "TEXT_FIELD3", false, {}, {}, {}, {}},
        {TFieldKind::Master, "DETAIL_TEXT_FIELD3", false, {}, {}, {}, {}},
        {TFieldKind::Master, "TEXT_FIELD19", false, {}, {}, {}, {}},
        {TFieldKind::Master, "", false, {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        // The outputs start at "x", a value no column has, so a write by a refused lookup shows up
        // as a change. The empty expectations of such a row are skipped by the continue.
        QString type = "x", width = "x", displayWidth = "x", findType = "x";
        EXPECT_EQ(GetFieldDefaults(c.kind, c.column, type, width, displayWidth, findType), c.known) << c.column.toStdString();
        if (!c.known) {
            EXPECT_EQ(type, "x");   // untouched
            continue;
        }
        EXPECT_EQ(type, c.type) << c.column.toStdString();
        EXPECT_EQ(width, c.width) << c.column.toStdString();
        EXPECT_EQ(displayWidth, c.displayWidth) << c.column.toStdString();
        EXPECT_EQ(findType, c.findType) << c.column.toStdString();
    }
    // The total catches a column added to or dropped from the table that the sampled names above
    // would miss.
    EXPECT_EQ(FieldColumns().size(), 31);
}

TEST(FieldConfig, ChoiceEntries)
{
    // The number in front of the entry becomes the suffix of the column name, so "12字符字段" gives
    // TEXT_FIELD12, and the detail kind puts DETAIL_ before it.
    EXPECT_EQ(FieldChoiceToName(TFieldKind::Master, "12字符字段"), "TEXT_FIELD12");
    EXPECT_EQ(FieldChoiceToName(TFieldKind::Detail, "3字符字段"), "DETAIL_TEXT_FIELD3");
    EXPECT_EQ(FieldChoiceToName(TFieldKind::Master, "6数据字段"), "NUMBER_FIELD6");
    EXPECT_EQ(FieldChoiceToName(TFieldKind::Master, "编号字段"), "ARCHIVE_ID");
    EXPECT_EQ(FieldChoiceToName(TFieldKind::Detail, "备注字段"), "DETAIL_TEXT_NOTE");
    // A leading zero makes a different entry, so "012字符字段" must not be read as 12. The comparison
    // with QString() accepts a null as well as an empty result.
    EXPECT_EQ(FieldChoiceToName(TFieldKind::Master, "012字符字段"), QString());
    EXPECT_EQ(FieldChoiceToName(TFieldKind::Master, ""), QString());
}

TEST(FieldConfig, DefaultRows)
{
    const QList<TDefaultFieldRow> &master = DefaultFieldRows(TFieldKind::Master);
    // The size is asserted, not just expected, because the fixed indexes below would run past the
    // end of a shorter list.
    ASSERT_EQ(master.size(), 6);
    EXPECT_EQ(master[2].Name, "DATE_FIELD1");
    // Order is stored data and not the position in the list: the row at index 2 carries 5.
    EXPECT_EQ(master[2].Order, 5);
    EXPECT_EQ(master[5].DisplayWidth, 120);
    const QList<TDefaultFieldRow> &detail = DefaultFieldRows(TFieldKind::Detail);
    ASSERT_EQ(detail.size(), 3);
    EXPECT_EQ(detail[1].DisplayName, QStringLiteral("资料名称"));
    EXPECT_EQ(detail[1].DisplayWidth, 80);
    EXPECT_TRUE(detail[2].OrderType.isEmpty());
}

TEST(FieldConfig, CaptionGlobalsOfBothKinds)
{
    // The captions are globals that outlive a single test, so they are initialised before the
    // calls whose effect is checked.
    InitSessionGlobals();
    SetFieldCaptionGlobal(TFieldKind::Master, "TEXT_FIELD17", "盒号");
    SetFieldCaptionGlobal(TFieldKind::Master, "ARCHIVE_ID", "案卷号");
    SetFieldCaptionGlobal(TFieldKind::Detail, "DETAIL_NUMBER_FIELD2", "页数");
    SetFieldCaptionGlobal(TFieldKind::Detail, "DETAIL_TEXT_NOTE", "附注");
    // Names of the other kind or of no column change nothing.
    SetFieldCaptionGlobal(TFieldKind::Master, "DETAIL_ARCHIVE_ID", "x");
    // This name starts with the real column TEXT_FIELD1. A match by prefix, or a number parse that
    // stops at the X, would overwrite TextField1Caption, which is checked below.
    SetFieldCaptionGlobal(TFieldKind::Master, "TEXT_FIELD1X", "x");
    SetFieldCaptionGlobal(TFieldKind::Master, "STATUS", "x");
    EXPECT_EQ(TextField17Caption, QStringLiteral("盒号"));
    EXPECT_EQ(ArchiveIdCaption, QStringLiteral("案卷号"));
    EXPECT_EQ(DetailNumberField2Caption, QStringLiteral("页数"));
    EXPECT_EQ(DetailTextNoteCaption, QStringLiteral("附注"));
    EXPECT_NE(DetailArchiveIdCaption, "x");
    EXPECT_NE(TextField1Caption, "x");
    // The lookup returns the address of the global itself, so a caller can write through it. A
    // name that matches no column, here because of the leading zero, gives a null pointer.
    EXPECT_EQ(FieldCaptionGlobal(TFieldKind::Detail, "DETAIL_DATE_FIELD4"), &DetailDateField4Caption);
    EXPECT_EQ(FieldCaptionGlobal(TFieldKind::Master, "TEXT_FIELD01"), nullptr);
}
