// The field slot dialog: what it shows for a slot, and one table of confirmations with the row
// each leaves in the configuration table (or the refusal and the table exactly as it was), on
// both backends and both kinds.
#include "FieldconfigFixture.h"

#include "fieldconfig/SelectArchiveFieldFormUnit.h"
#include "tests/support/Keys.h"
#include "tests/support/Responder.h"

#include <QTest>

using fctest::Row;
using testsupport::Responder;

namespace {

// Opens the slot dialog with given slot values, plays a user's input into its controls, and
// compares the controls, the output fields and the stored rows with what is expected. open()
// builds the form for the master or detail kind and fills its Slot fields before showing it.
// Confirmations runs its cases against one shared database, so it derives the expected rows from a
// snapshot and restores the table after each case. The other tests look at the initial display, at
// how a chosen column steers the input mode, and at leaving by Esc or the close button.
const QString kMaster = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
const QString kDetail = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");

// What the opener hands to the dialog. open() copies the strings and the iteration into the form's
// Slot fields and sortKey into CheckBox1, so a case that leaves sortKey false stores 否 even where
// the old row had 是.
struct Opened {
    QString fieldName{}, displayName{}, fieldType{}, findType{}, slot{};
    // The value 1 ticks CheckBox2 on opening for ARCHIVE_NAME, a String column; for the Float
    // column NUMBER_FIELD6 the box is hidden and stays unticked.
    int iteration = 0;
    bool sortKey = false;
};

// Input played into the open dialog. The name and the warning have no "keep" value: they overwrite
// what the form shows in ZQEdit1 and CheckBox2.
struct Typed {
    QString name{};         // the display name typed
    QString choice{};       // the column-list text (picked or typed); "=" keeps what FormShow selected
    int mode = -1;          // input mode index; -1 keeps it
    bool duplicateWarning = false;
};

// One confirmation and its outcome. The last three fields are compared after a confirmation; after
// a refusal the form must still hold the field name and display name from opened.
struct Case {
    const char *title = "";
    TFieldKind kind = TFieldKind::Master;
    Opened opened{};
    Typed typed{};
    QString refusal{};      // the message of a refusal; empty: the dialog confirms
    // A row is written as field name, display name, type, two widths, find type, sort flag, slot
    // and warning, joined by bars; a minus sign stands for a value that is not set.
    QStringList added{};    // rows that the confirmation adds to the table
    QStringList removed{};  // rows that it removes
    // A cleared slot comes back as 未定义 with an empty field name and find type.
    QString displayOut{}, fieldOut{}, findOut{};
};

} // namespace

class SlotDialog : public fctest::FieldconfigTest {
protected:
    void SetUp() override
    {
        FieldconfigTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // inserts below would still run.
        if (IsSkipped())
            return;
        insertMasterDefaults();
        // The capital letter and the trailing blank of "Box " are needed by the case that types "
        // BOX" and expects a duplicate. The row also takes slot 9.
        insert(kMaster, {"NUMBER_FIELD2", "Box ", "Float", "T", 0, 10, 9, "否", 0});
        insertDetailDefaults();
        // Occupies DETAIL_TEXT_FIELD4, so that the detail case choosing 4字符字段 from slot 5 is
        // refused with the name 页数.
        insert(kDetail, {"DETAIL_TEXT_FIELD4", "页数", "String", "T", 50, 20, 4, "否", 1});
    }

    // Returns a form that is already shown and that the caller must free(). The slot values go in
    // before show(), because FormShow selects the column from them; pump() then lets pending
    // events run before the test looks at the controls.
    TSelectFieldSlotForm *open(TFieldKind kind, const Opened &o)
    {
        // The cast gives both branches of the conditional one pointer type; pointers to two
        // sibling classes have no common type and would not compile.
        TSelectFieldSlotForm *f = kind == TFieldKind::Master
                                      ? static_cast<TSelectFieldSlotForm *>(ui::createForm<TSelectArchiveFieldForm>())
                                      : ui::createForm<TSelectArchiveDetailFieldForm>();
        f->SlotFieldName = o.fieldName;
        f->SlotDisplayName = o.displayName;
        f->SlotFieldType = o.fieldType;
        f->SlotFindType = o.findType;
        f->SlotNumber = o.slot;
        f->SlotIteration = o.iteration;
        f->CheckBox1->setChecked(o.sortKey);
        f->show();
        fctest::pump();
        return f;
    }
};

// Nothing is confirmed here. The find type decides the mode text: DT and D show 选择输入, T and an
// empty value show 直接输入.
TEST_P(SlotDialog, ShowsTheSlot)
{
    struct Shown {
        TFieldKind kind = TFieldKind::Master;
        Opened opened{};
        // Both kinds share the same positions: text columns 1 and 18 are at 0 and 17, DATE_FIELD1
        // at 18, NUMBER_FIELD6 at 27, then ARCHIVE_ID, the name column and TEXT_NOTE at 28, 29 and
        // 30.
        int entry = -1;          // selected entry of the column list, -1 none
        bool listEnabled = true, modeEnabled = true;
        QString mode{};
        bool warningShown = false, warningTicked = false;
    };
    // The name column can be exchanged on the master side, but its list is locked on the detail
    // side, as it is for ARCHIVE_ID and TEXT_NOTE. NUMBER_FIELD6 opens with the mode still
    // enabled, although picking a data column later locks it.
    const Shown cases[] = {
        {TFieldKind::Master, {"ARCHIVE_ID", "档案编号", "String", "T", "1"}, 28, false, false, "直接输入", true, false},
        {TFieldKind::Master, {"ARCHIVE_NAME", "档案名称", "String", "T", "2", 1}, 29, true, false, "直接输入", true, true},
        {TFieldKind::Detail, {"DETAIL_ARCHIVE_NAME", "资料名称", "String", "T", "2"}, 29, false, false, "直接输入", true, false},
        {TFieldKind::Master, {"TEXT_NOTE", "档案备注", "String", "T", "29"}, 30, false, false, "直接输入", true, false},
        {TFieldKind::Master, {"TEXT_FIELD1", "保密等级", "String", "DT", "6"}, 0, true, true, "选择输入", true, false},
        {TFieldKind::Detail, {"DETAIL_TEXT_FIELD18", "盒号", "String", "T", "8"}, 17, true, true, "直接输入", true, false},
        {TFieldKind::Master, {"DATE_FIELD1", "档案日期", "Date", "D", "5"}, 18, true, false, "选择输入", false, false},
        {TFieldKind::Master, {"NUMBER_FIELD6", "页数", "Float", "T", "12", 1}, 27, true, true, "直接输入", false, false},
        // A master name on the detail side is none of its columns.
        {TFieldKind::Detail, {"TEXT_FIELD1", "保密等级", "String", "DT", "6"}, -1, true, true, "选择输入", true, false},
        {TFieldKind::Master, {"", "", "", "", "3"}, -1, true, true, "直接输入", false, false},
    };
    for (const Shown &c : cases) {
        SCOPED_TRACE(c.opened.fieldName.toStdString() + " slot " + c.opened.slot.toStdString());
        TSelectFieldSlotForm *f = open(c.kind, c.opened);
        EXPECT_EQ(f->caption(), QStringLiteral("字段选择窗口"));
        EXPECT_EQ(f->ZQEdit1->text(), c.opened.displayName);
        EXPECT_EQ(f->ZQComboBox1->itemIndex(), c.entry);
        // An index of -1 would also fit a list that holds free text, so a column without an entry
        // must leave the text empty too.
        if (c.entry < 0) {
            EXPECT_EQ(f->ZQComboBox1->text(), QString());
        }
        EXPECT_EQ(f->ZQComboBox1->isEnabled(), c.listEnabled);
        EXPECT_EQ(f->ZQComboBox2->isEnabled(), c.modeEnabled);
        EXPECT_EQ(f->ZQComboBox2->text(), c.mode);
        // isHidden() tells whether the box itself was hidden and does not depend on its parents
        // being visible.
        EXPECT_EQ(!f->CheckBox2->isHidden(), c.warningShown);
        EXPECT_EQ(f->CheckBox2->isChecked(), c.warningTicked);
        // focusWidget() gives the focus child within the form, so the check does not need the
        // window to be the active one.
        EXPECT_EQ(f->focusWidget(), f->ZQEdit1);
        f->free();
    }
}

// The slot opens with find type DT, so the steps below start from 选择输入.
TEST_P(SlotDialog, ColumnListLocksTheInputMode)
{
    TSelectFieldSlotForm *f = open(TFieldKind::Master, {"TEXT_FIELD3", "卷号", "String", "DT", "8"});
    struct Step {
        QString text;
        bool enabled;
        QString mode;
    };
    // The order matters: a text column or an unknown entry unlocks the mode but keeps the value
    // left by the step before. 1字符字段 still shows 选择输入 because the date column set it, while 5字符字段
    // shows 直接输入 after the data column.
    const Step steps[] = {{"2日期字段", false, "选择输入"}, {"1字符字段", true, "选择输入"},
                          {"4数据字段", false, "直接输入"}, {"5字符字段", true, "直接输入"},
                          {"名称字段", false, "直接输入"}, {"随便", true, "直接输入"}};
    for (const Step &s : steps) {
        f->ZQComboBox1->setText(s.text);
        EXPECT_EQ(f->ZQComboBox2->isEnabled(), s.enabled) << s.text.toStdString();
        EXPECT_EQ(f->ZQComboBox2->text(), s.mode) << s.text.toStdString();
    }
    // The display name takes at most 18 GBK bytes: nine Chinese characters.
    f->ZQEdit1->clear();
    f->ZQEdit1->setFocus();
    // The tenth character would need bytes 19 and 20, so it is dropped and the first nine stay.
    testsupport::typeText(f->ZQEdit1, QStringLiteral("一二三四五六七八九十"));
    EXPECT_EQ(f->ZQEdit1->text(), QStringLiteral("一二三四五六七八九"));
    f->free();
}

// The cases take the same path: open, fill in, click Button_ok, compare, undo. They rely on the
// rows from SetUp, so a new default row can turn a confirmation into a refusal.
TEST_P(SlotDialog, Confirmations)
{
    const QString yes = QStringLiteral("是"), no = QStringLiteral("否");
    // Names are compared without case and outer blanks. A used name is reported before an unknown
    // column: 19字符字段 gives 字段名称重复 under 档案日期 but 字段类别错误 under 卷号. Widths come from the chosen
    // column, not from the old row: re-saving ARCHIVE_ID turns 30 and 20 into 30 and 10. The
    // slot's own row does not count as a duplicate, so TEXT_FIELD5 can take over the name 保密等级
    // from TEXT_FIELD1.
    const Case cases[] = {
        {"empty name on a free slot deletes nothing", TFieldKind::Master, {"", "", "", "", "3"}, {"", "="}, "", {}, {},
         "未定义", "", ""},
        {"empty name clears the slot", TFieldKind::Master, {"TEXT_FIELD2", "存放位置", "String", "DT", "7"}, {"", "="}, "",
         {}, {"TEXT_FIELD2|存放位置|String|50|20|DT|是|7|-"}, "未定义", "", ""},
        {"the master name column can be cleared", TFieldKind::Master, {"ARCHIVE_NAME", "档案名称", "String", "T", "2"},
         {"  ", "="}, "", {}, {"ARCHIVE_NAME|档案名称|String|180|60|T|是|2|-"}, "未定义", "", ""},
        {"empty name on the number slot", TFieldKind::Master, {"ARCHIVE_ID", "档案编号", "String", "T", "1"}, {"", "="},
         "该字段是关键字段,必须输入字段名称"},
        {"empty name on the note slot", TFieldKind::Master, {"TEXT_NOTE", "档案备注", "String", "T", "29"}, {"", "="},
         "该字段是关键字段,必须输入字段名称"},
        {"empty name on the detail name slot", TFieldKind::Detail,
         {"DETAIL_ARCHIVE_NAME", "资料名称", "String", "T", "2"}, {"", "="}, "该字段是关键字段,必须输入字段名称"},
        {"no column chosen", TFieldKind::Master, {"", "", "", "", "3"}, {"卷号", " "}, "必须选择一个字段"},
        {"the number column outside slot 1", TFieldKind::Master, {"", "", "", "", "5"}, {"编号", "编号字段"},
         "第一个字段才能是\"编号字段\""},
        {"the note column outside slot 29", TFieldKind::Master, {"", "", "", "", "28"}, {"说明", "备注字段"},
         "最后一个字段才能是\"备注字段\""},
        {"a column held by another slot", TFieldKind::Master, {"", "", "", "", "8"}, {"密级", "1字符字段"},
         "该字段已被定义为：保密等级\r\n不能重复定义"},
        {"a refused change keeps the slot's old row", TFieldKind::Master,
         {"TEXT_FIELD1", "保密等级", "String", "DT", "6", 0, true}, {"保密等级", "2字符字段"},
         "该字段已被定义为：存放位置\r\n不能重复定义"},
        {"a name used by another column", TFieldKind::Master, {"TEXT_FIELD1", "保密等级", "String", "DT", "6"},
         {"存放位置", "3字符字段"}, "字段名称重复"},
        {"a duplicate name in another case and with trailing blanks", TFieldKind::Master, {"", "", "", "", "10"},
         {" BOX", "4字符字段"}, "字段名称重复"},
        {"an unknown typed entry", TFieldKind::Master, {"", "", "", "", "10"}, {"卷号", "19字符字段"}, "字段类别错误"},
        {"an unknown entry under a used name", TFieldKind::Master, {"", "", "", "", "10"}, {"档案日期", "19字符字段"},
         "字段名称重复"},
        {"a new column on a free slot, picked input", TFieldKind::Master, {"", "", "", "", "8"},
         {" 卷号 ", "3字符字段", 1, true}, "", {"TEXT_FIELD3|卷号|String|50|20|DT|否|8|0"}, {}, "卷号", "TEXT_FIELD3", "DT"},
        {"re-saving the same column resets type and widths", TFieldKind::Master,
         {"ARCHIVE_ID", "档案编号", "String", "T", "1", 0, true}, {"案卷号", "="}, "",
         {"ARCHIVE_ID|案卷号|String|30|10|T|是|1|0"}, {"ARCHIVE_ID|档案编号|String|30|20|T|是|1|-"}, "案卷号",
         "ARCHIVE_ID", "T"},
        {"the same column switched to typed input with the warning", TFieldKind::Master,
         {"TEXT_FIELD1", "保密等级", "String", "DT", "6"}, {"密级", "=", 0, true}, "",
         {"TEXT_FIELD1|密级|String|50|20|T|否|6|1"}, {"TEXT_FIELD1|保密等级|String|50|20|DT|是|6|-"}, "密级",
         "TEXT_FIELD1", "T"},
        {"another column under the same name replaces the old row", TFieldKind::Master,
         {"TEXT_FIELD1", "保密等级", "String", "DT", "6", 0, true}, {"保密等级", "5字符字段", 1}, "",
         {"TEXT_FIELD5|保密等级|String|50|20|DT|是|6|0"}, {"TEXT_FIELD1|保密等级|String|50|20|DT|是|6|-"}, "保密等级",
         "TEXT_FIELD5", "DT"},
        {"a number column stores typed input", TFieldKind::Master, {"", "", "", "", "11"}, {"页数", "3数据字段", 1}, "",
         {"NUMBER_FIELD3|页数|Float|0|10|T|否|11|0"}, {}, "页数", "NUMBER_FIELD3", "T"},
        {"a date column stores date input", TFieldKind::Master, {"", "", "", "", "12"}, {"归档日期", "2日期字段"}, "",
         {"DATE_FIELD2|归档日期|Date|0|10|D|否|12|0"}, {}, "归档日期", "DATE_FIELD2", "D"},
        {"the name column moves to another slot of the master", TFieldKind::Master, {"", "", "", "", "3"},
         {"题名", "名称字段"}, "该字段已被定义为：档案名称\r\n不能重复定义"},
        {"a detail column", TFieldKind::Detail, {"", "", "", "", "3"}, {"盒号", "18字符字段", 1}, "",
         {"DETAIL_TEXT_FIELD18|盒号|String|50|20|DT|否|3|0"}, {}, "盒号", "DETAIL_TEXT_FIELD18", "DT"},
        {"a detail column held by another slot", TFieldKind::Detail, {"", "", "", "", "5"}, {"页码", "4字符字段"},
         "该字段已被定义为：页数\r\n不能重复定义"},
        {"the detail name column keeps its row", TFieldKind::Detail,
         {"DETAIL_ARCHIVE_NAME", "资料名称", "String", "T", "2"}, {"文件题名", "="}, "",
         {"DETAIL_ARCHIVE_NAME|文件题名|String|180|60|T|否|2|0"}, {"DETAIL_ARCHIVE_NAME|资料名称|String|180|80|T|-|2|-"},
         "文件题名", "DETAIL_ARCHIVE_NAME", "T"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const QString table = c.kind == TFieldKind::Master ? kMaster : kDetail;
        // This snapshot is the base for the expected rows and also the state that the undo at the
        // end must reach again.
        const QStringList before = rows(table);
        TSelectFieldSlotForm *f = open(c.kind, c.opened);
        f->ZQEdit1->setText(c.typed.name);
        if (c.typed.choice != QLatin1String("="))
            f->ZQComboBox1->setText(c.typed.choice);
        // Set after the column, because choosing a column can change the mode itself. For 3数据字段
        // the index 1 set here is still stored as T, while 5字符字段 stores it as DT.
        if (c.typed.mode >= 0)
            f->ZQComboBox2->setItemIndex(c.typed.mode);
        f->CheckBox2->setChecked(c.typed.duplicateWarning);
        const Opened in = c.opened;
        {
            Responder r;
            // The answer is queued before the click, because the message box comes up inside
            // performClick().
            if (!c.refusal.isEmpty())
                r.message(ui::mrOk, c.refusal);
            f->Button_ok->performClick();
            EXPECT_TRUE(r.allAnswered());
        }
        QStringList expected = before;
        // removeOne() also proves that the row existed, so a mistyped row in a case fails here
        // under its own text.
        for (const QString &gone : c.removed)
            EXPECT_TRUE(expected.removeOne(gone)) << gone.toStdString();
        expected << c.added;
        // The added rows were appended at the end and must be brought into the order in which
        // rows() lists them.
        expected.sort();
        EXPECT_EQ(rows(table), expected);
        // A confirmation ends the dialog with mrOk and hands the result back through the Slot
        // fields, which the opener can read until the form is freed.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(f->modalResult(), ui::mrOk);
            EXPECT_EQ(f->SlotDisplayName, c.displayOut);
            EXPECT_EQ(f->SlotFieldName, c.fieldOut);
            EXPECT_EQ(f->SlotFindType, c.findOut);
        } else {
            // The opener's values stay as they came in.
            EXPECT_EQ(f->modalResult(), ui::mrNone);
            EXPECT_EQ(f->SlotFieldName, in.fieldName);
            EXPECT_EQ(f->SlotDisplayName, in.displayName);
        }
        f->free();
        // Undo the confirmation for the next case.
        for (const QString &line : c.added)
            fixture->database().execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE FIELD_NAME = :N"),
                                        {{QStringLiteral("N"), line.section(QLatin1Char('|'), 0, 0)}});
        // Runs after the delete loop: a re-saved column such as ARCHIVE_ID has the same FIELD_NAME
        // in its old and new row, so deleting last would remove the restored row as well.
        for (const QString &line : c.removed) {
            const QStringList p = line.split(QLatin1Char('|'));
            // insert() takes the find type before the two widths and the slot before the sort
            // flag, so the parts of the row text change places. A minus sign goes back in as a
            // null string or as -1.
            insert(table, {p[0], p[1], p[2], p[5], p[3].toInt(), p[4].toInt(), p[7].toInt(),
                           p[6] == QLatin1String("-") ? QString() : p[6], p[8] == QLatin1String("-") ? -1 : p[8].toInt()});
        }
        // An ASSERT, because the later cases start from this table and would report misleading
        // differences after a failed undo.
        ASSERT_EQ(rows(table), before);
    }
}

// Esc in the name edit counts as a confirmation and writes the row, whereas Button_Close cancels.
TEST_P(SlotDialog, EscConfirmsAndCloseWritesNothing)
{
    const QStringList before = rows(kMaster);
    TSelectFieldSlotForm *f = open(TFieldKind::Master, {"", "", "", "", "13"});
    f->ZQEdit1->setText(QStringLiteral("卷号"));
    // Both entries are made after open() has shown the form once; the row checked below proves
    // that they survive the following showModal().
    f->ZQComboBox1->setText(QStringLiteral("8字符字段"));
    Responder r;
    // Queued first, because showModal() blocks and the script has to act while the dialog is up.
    r.form([](QDialog *d) {
        auto *dialog = static_cast<TSelectFieldSlotForm *>(d);
        QTest::keyClick(dialog->ZQEdit1, Qt::Key_Escape);
        return dialog->modalResult();
    });
    EXPECT_EQ(f->showModal(), ui::mrOk);
    // T and 否 come from controls left alone: an empty find type opens as 直接输入, and CheckBox1 is
    // unticked.
    EXPECT_TRUE(rows(kMaster).contains(QStringLiteral("TEXT_FIELD8|卷号|String|50|20|T|否|13|0")));
    f->free();

    f = open(TFieldKind::Master, {"", "", "", "", "14"});
    f->ZQEdit1->setText(QStringLiteral("盒号"));
    f->ZQComboBox1->setText(QStringLiteral("9字符字段"));
    r.form([](QDialog *d) {
        auto *dialog = static_cast<TSelectFieldSlotForm *>(d);
        dialog->Button_Close->performClick();
        return dialog->modalResult();
    });
    EXPECT_EQ(f->showModal(), ui::mrCancel);
    // The name typed before closing must not reach the field that the opener reads.
    EXPECT_EQ(f->SlotDisplayName, QString());
    f->free();
    QStringList expected = before;
    // The snapshot was taken before both dialogs, so one added row for slot 13 also proves that
    // slot 14 was not written.
    expected << QStringLiteral("TEXT_FIELD8|卷号|String|50|20|T|否|13|0");
    expected.sort();
    EXPECT_EQ(rows(kMaster), expected);
}

// TEST_P bodies run for the parameters of an instantiation; without this line they would run on
// neither backend.
FC_BOTH_BACKENDS(SlotDialog);
