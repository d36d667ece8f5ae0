// Archive-category conditions, the category and lending-status pickers, the picture viewer call
// and the program names, on SQLite and PostgreSQL.
#include "lib/CategoryConditionUnit.h"

#include "lib/FindConditionUnit.h"
#include "platform/core/Exceptions.h"
#include "tests/lib/FindTestDatabase.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/support/Responder.h"

#include <QComboBox>
#include <QDialog>
#include <gtest/gtest.h>

namespace {

// Answers with a fixed id and name. The dialog is a member, so PickerDialog() hands out a pointer
// the picker still owns, valid only as long as the picker lives. The fields are public so that a
// test can change the answer between two calls.
class FakeTypePicker : public TArchiveTypePicker {
public:
    QDialog dialog;
    QString id = QStringLiteral("001002");
    QString name = QStringLiteral("合同");
    QDialog *PickerDialog() override { return &dialog; }
    QString ChosenTypeId() const override { return id; }
    QString ChosenTypeName() const override { return name; }
};

// A picker made of our own form, whose "确定" button closes it with OK.
class FormTypePicker : public TArchiveTypePicker {
public:
    // Must stay declared before `ok`: members are built in declaration order, and the button is
    // constructed with this form as its parent.
    ui::Form form;
    ui::Button *ok = new ui::Button(&form, QStringLiteral("确定"));
    FormTypePicker() { ok->setModalResult(ui::mrOk); }
    QDialog *PickerDialog() override { return &form; }
    QString ChosenTypeId() const override { return QStringLiteral("002"); }
    QString ChosenTypeName() const override { return QStringLiteral("会计"); }
};

// The combo is a child of the dialog, which lets choose() find it through findChild() and leaves
// its deletion to the dialog. Until a test chooses, the current text is the first item, "已归还".
class FakeStatusPicker : public TLendStatusPicker {
public:
    QDialog dialog;
    QComboBox *combo = new QComboBox(&dialog);
    FakeStatusPicker() { combo->addItems({QStringLiteral("已归还"), QStringLiteral("未归还")}); }
    QDialog *PickerDialog() override { return &dialog; }
    QString ChosenStatus() const override { return combo->currentText(); }
};

// Records what it was asked to show and reports success or failure as `loads` says, so no real
// picture file is needed.
class FakeViewer : public TPictureViewer {
public:
    QDialog dialog;
    bool loads = true;
    QString loadedPath, loadedTitle;
    QDialog *ViewerDialog() override { return &dialog; }
    bool ShowPicture(const QString &path, const QString &title) override
    {
        loadedPath = path;
        loadedTitle = title;
        return loads;
    }
};

// Chooses the status text in the fake picker's combo and answers with `result`.
std::function<int(QDialog *)> choose(const QString &status, int result)
{
    // Captures by value because the handler runs later, when the dialog is open and the arguments
    // of choose() may be gone. The combo is not editable, so setCurrentText() selects only a text
    // that is in its list; another text would leave the selection as it was. The dialog must
    // contain a combo, since the found pointer is used unchecked.
    return [status, result](QDialog *d) {
        d->findChild<QComboBox *>()->setCurrentText(status);
        return result;
    };
}

// Runs its tests once for each backend on two small tables, the category tree and the program
// names. The functions under test are given no database, and typesSelected() names
// DossaroSQLDataBase, so they work on the tables that SetUp() fills.
class CategoryDatabaseTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        database = std::make_unique<FindTestDatabase>(GetParam(), false);
        // A fatal failure here ends SetUp(), and gtest then does not run the test body, so no test
        // works on missing tables.
        ASSERT_TRUE(database->isOpen());
        database->exec(QStringLiteral(
            "CREATE TABLE ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID VARCHAR(16) NOT NULL, ARCHIVE_TYPE_NAME VARCHAR(20) "
            "NOT NULL, PRIOR_ID VARCHAR(16) NOT NULL, ORDER_ID INTEGER NULL, "
            "CONSTRAINT PK_ZQ_ARCHIVE_TYPE_TABLE PRIMARY KEY (ARCHIVE_TYPE_ID))"));
        // Each row is id, name, parent. Ordinary ids grow by three characters a level: 001,
        // 001002, 001002003. The top categories have the parent G001, which has no row itself. The
        // last rows are the awkward ones: 005001 names a parent that does not exist, 007 and
        // 007007 are each other's parent, and O'1 has a quote in its id.
        const QList<QStringList> types = {
            {"001", "文书", "G001"},     {"001002", "合同", "001"}, {"001002003", "采购", "001002"},
            {"001004", "人事", "001"},   {"002", "会计", "G001"},   {"005001", "孤儿", "005"},
            {"007", "甲", "007007"},     {"007007", "乙", "007"},   {"O'1", "引号", "G001"},
        };
        // Values are bound, so the id O'1 goes in as it is, without doubling its quote.
        for (const QStringList &t : types)
            database->exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, "
                                          "PRIOR_ID) VALUES (:ID, :NAME, :PRIOR)"),
                           {{QStringLiteral("ID"), t[0]}, {QStringLiteral("NAME"), t[1]}, {QStringLiteral("PRIOR"), t[2]}});
        database->exec(QStringLiteral(
            "CREATE TABLE SYS_PROGRAM_TABLE (COMPOSE_ID INT NOT NULL, PROGRAM_ID INT NOT NULL, "
            "PROGRAM_NAME VARCHAR(30) NOT NULL, CONSTRAINT PK_SYS_PROGRAM_TABLE PRIMARY KEY (COMPOSE_ID, PROGRAM_ID))"));
        // Group, program, name. The first two names end in a suffix that
        // ProgramNamesAreReadAndRenamed strips; the third does not end in the suffix it is read
        // with.
        const QList<std::tuple<int, int, QString>> programs = {
            {1, 3, QStringLiteral("档案明细资料查询管理")},
            {1, 5, QStringLiteral("档案明细电子文档查询")},
            {2, 1, QStringLiteral("数据备份管理")},
        };
        for (const auto &[group, program, name] : programs)
            database->exec(QStringLiteral("INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME) "
                                          "VALUES (:G, :P, :N)"),
                           {{QStringLiteral("G"), group}, {QStringLiteral("P"), program}, {QStringLiteral("N"), name}});
    }

    // Returns the ids that a condition selects, in id order so that lists can be compared. The
    // condition follows WHERE directly and must therefore bring its own leading space; an empty
    // one would leave the statement without a condition. The alias A serves conditions written
    // with "A." as well as those without an alias.
    QStringList typesSelected(const QString &condition)
    {
        db::Query q;
        q.setDatabaseName(DossaroSQLDataBase);
        // The condition carries its values as literals and nothing is bound here, so the text is
        // not to be searched for parameters.
        q.setParamCheck(false);
        q.sql().setText(QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_TYPE_TABLE A WHERE") + condition +
                        QStringLiteral(" ORDER BY ARCHIVE_TYPE_ID"));
        q.open();
        QStringList ids;
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
        return ids;
    }

    std::unique_ptr<FindTestDatabase> database;
};

} // namespace

// The compared length is a whole number of three-character levels, taken from the id's length: 6
// gives 6, 4 gives 3 and 5 gives 6. The id itself is neither cut nor padded to fit.
TEST(CategoryCondition, PrefixConditionTexts)
{
    EXPECT_EQ(TypeIdCondition(QStringLiteral("001002"), {}), QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID ,1,  6) = '001002'"));
    EXPECT_EQ(TypeIdCondition(QStringLiteral("001002"), QStringLiteral("A")),
              QStringLiteral(" SUBSTRING(A.ARCHIVE_TYPE_ID ,1,  6) = '001002'"));
    // Three characters are compared with a literal of four, so this condition can match no row.
    // ConditionsSelectTheSubtree confirms it on the tables.
    EXPECT_EQ(TypeIdCondition(QStringLiteral("G001"), {}), QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID ,1,  3) = 'G001'"));
    EXPECT_EQ(TypeIdCondition(QStringLiteral("00100"), {}), QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID ,1,  6) = '00100'"));
    EXPECT_EQ(TypeIdCondition(QStringLiteral("O'1"), QStringLiteral("B")),
              QStringLiteral(" SUBSTRING(B.ARCHIVE_TYPE_ID ,1,  3) = 'O''1'"));
    // The number is a count of levels: one level compares three characters, even though the id has
    // six.
    EXPECT_EQ(TypePrefixCondition(QStringLiteral("001002"), 1, {}), QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID ,1,  3) = '001002'"));
    // With no levels or no id the result is an empty text, not a condition that is always true, so
    // a caller must check before placing it after WHERE or AND.
    EXPECT_TRUE(TypePrefixCondition(QStringLiteral("001"), 0, QStringLiteral("A")).isEmpty());
    EXPECT_TRUE(TypeIdCondition(QString(), {}).isEmpty());
    EXPECT_EQ(ArchiveTypeRoot(QStringLiteral("001002003")), QStringLiteral("001"));
    EXPECT_EQ(ArchiveTypeRoot(QStringLiteral("01")), QStringLiteral("01"));
}

// A prefix comparison takes in the category itself and everything below it: 001002 selects 001002
// and 001002003 but not its sibling 001004.
TEST_P(CategoryDatabaseTest, ConditionsSelectTheSubtree)
{
    EXPECT_EQ(typesSelected(TypeIdCondition(QStringLiteral("001002"), QStringLiteral("A"))),
              QStringList({"001002", "001002003"}));
    EXPECT_EQ(typesSelected(TypeIdCondition(QStringLiteral("001"), {})),
              QStringList({"001", "001002", "001002003", "001004"}));
    EXPECT_TRUE(typesSelected(TypeIdCondition(QStringLiteral("G001"), {})).isEmpty());
    EXPECT_EQ(typesSelected(TypeIdCondition(QStringLiteral("O'1"), QStringLiteral("A"))), QStringList({"O'1"}));
    // Two levels compare six characters with a nine-character id, so nothing is equal. The leading
    // space of the condition also lets it follow "AND" directly.
    EXPECT_EQ(typesSelected(QStringLiteral(" 1 = 1 AND") + TypePrefixCondition(QStringLiteral("001002003"), 2, {})),
              QStringList());
}

// A path is the names from the top category down, joined by one space. The parent G001 adds
// neither a name nor a space.
TEST_P(CategoryDatabaseTest, PathsWalkUpTheTree)
{
    EXPECT_EQ(ArchiveTypePath(QStringLiteral("001")), QStringLiteral("文书"));
    EXPECT_EQ(ArchiveTypePath(QStringLiteral("001002")), QStringLiteral("文书 合同"));
    EXPECT_EQ(ArchiveTypePath(QStringLiteral("001002003")), QStringLiteral("文书 合同 采购"));
    // The missing parent 005 gives an empty name but still its separator, hence the leading space.
    // An id that has no row itself gives an empty path.
    EXPECT_EQ(ArchiveTypePath(QStringLiteral("005001")), QStringLiteral(" 孤儿"));
    EXPECT_EQ(ArchiveTypePath(QStringLiteral("009")), QString());
    EXPECT_EQ(ArchiveTypePath(QStringLiteral("O'1")), QStringLiteral("引号"));
    // A damaged tree whose parents point at each other still ends.
    EXPECT_TRUE(ArchiveTypePath(QStringLiteral("007")).endsWith(QStringLiteral("乙 甲")));
}

// Reading removes the given suffix from the stored name and renaming stores prefix plus suffix, so
// the two calls must use the same suffix to fit together. The steps build on each other: the last
// check expects the name stored by the first rename.
TEST_P(CategoryDatabaseTest, ProgramNamesAreReadAndRenamed)
{
    EXPECT_EQ(ReadProgramName(1, 3, QStringLiteral("查询管理")), QStringLiteral("档案明细资料"));
    EXPECT_EQ(ReadProgramName(1, 5, QStringLiteral("电子文档查询")), QStringLiteral("档案明细"));
    // The stored name does not end in this suffix and comes back whole; a program without a row
    // gives an empty text.
    EXPECT_EQ(ReadProgramName(2, 1, QStringLiteral("查询管理")), QStringLiteral("数据备份管理"));
    EXPECT_EQ(ReadProgramName(9, 9, QStringLiteral("查询管理")), QString());

    EXPECT_TRUE(RenameProgram(QStringLiteral("卷内文件"), 1, 3, QStringLiteral("查询管理")));
    // An empty suffix strips nothing and so shows the full stored name.
    EXPECT_EQ(ReadProgramName(1, 3, QString()), QStringLiteral("卷内文件查询管理"));
    EXPECT_EQ(ReadProgramName(1, 3, QStringLiteral("查询管理")), QStringLiteral("卷内文件"));
    // A prefix with a quote is a value, not SQL.
    EXPECT_TRUE(RenameProgram(QStringLiteral("O'x"), 1, 5, QStringLiteral("电子文档查询")));
    EXPECT_EQ(ReadProgramName(1, 5, {}), QStringLiteral("O'x电子文档查询"));
    EXPECT_FALSE(RenameProgram(QStringLiteral("无"), 9, 9, QStringLiteral("查询管理")));
    // Too wide for the column: refused, the old name stays.
    EXPECT_FALSE(RenameProgram(QStringLiteral("一二三四五六七八九十一二三四"), 1, 3, QStringLiteral("查询管理")));
    // The refused name has 14 characters plus 4 of suffix. Those 18 would fit VARCHAR(30) if each
    // counted as one, so the limit counts a Chinese character as more than one unit; at two units
    // each they make 36. The accepted name has 8 characters.
    EXPECT_EQ(ReadProgramName(1, 3, {}), QStringLiteral("卷内文件查询管理"));
}

INSTANTIATE_TEST_SUITE_P(Backends, CategoryDatabaseTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // and they must differ from each other.
                             return std::string(info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

TEST(CategoryCondition, CategoryPickerGivesNameAndCondition)
{
    testsupport::Responder responder;
    FakeTypePicker picker;
    QString name = QStringLiteral("旧"), condition = QStringLiteral("旧条件");
    // Answers are queued before the call that opens the dialog, because that call returns only
    // after the dialog has closed.
    responder.form([](QDialog *) { return int(ui::mrOk); });
    EXPECT_TRUE(SelectArchiveType(picker, name, condition, QStringLiteral("A")));
    EXPECT_EQ(name, QStringLiteral("合同"));
    EXPECT_EQ(condition, QStringLiteral(" SUBSTRING(A.ARCHIVE_TYPE_ID ,1,  6) = '001002'"));

    // The picker now offers another id, so a cancelled call that still took the choice would show
    // up as '002' in the condition.
    picker.id = QStringLiteral("002");
    responder.form([](QDialog *) { return int(ui::mrCancel); });
    EXPECT_FALSE(SelectArchiveType(picker, name, condition, QStringLiteral("A")));
    EXPECT_EQ(name, QStringLiteral("合同"));
    EXPECT_EQ(condition, QStringLiteral(" SUBSTRING(A.ARCHIVE_TYPE_ID ,1,  6) = '001002'"));
    EXPECT_TRUE(responder.allAnswered());
}

TEST(CategoryCondition, PickerFormClosedByItsOwnButton)
{
    testsupport::Responder responder;
    FormTypePicker picker;
    QString name, condition;
    responder.form([&picker](QDialog *) {
        picker.ok->performClick();
        // mrNone leaves the result to the form: OK must come from the button's own modal result,
        // not from the responder.
        return int(ui::mrNone);
    });
    EXPECT_TRUE(SelectArchiveType(picker, name, condition, {}));
    EXPECT_EQ(name, QStringLiteral("会计"));
    EXPECT_EQ(condition, QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID ,1,  3) = '002'"));
}

TEST(CategoryCondition, LendStatusGivesACompleteCondition)
{
    testsupport::Responder responder;
    struct Choice {
        QString status;
        QString alias;
        QString condition;
    };
    // Each condition is in parentheses, starts with a space and ends in "@". The alias only adds
    // its prefix to RETURN_DATE.
    const QList<Choice> choices = {
        {QStringLiteral("未归还"), QStringLiteral("A"), QStringLiteral(" (A.RETURN_DATE IS NULL)@")},
        {QStringLiteral("未归还"), {}, QStringLiteral(" (RETURN_DATE IS NULL)@")},
        {QStringLiteral("已归还"), QStringLiteral("A"), QStringLiteral(" (NOT(A.RETURN_DATE IS NULL))@")},
        {QStringLiteral("已归还"), {}, QStringLiteral(" (NOT(RETURN_DATE IS NULL))@")},
    };
    for (const Choice &c : choices) {
        FakeStatusPicker picker;
        QString status, condition;
        responder.form(choose(c.status, ui::mrOk));
        EXPECT_TRUE(SelectLendStatus(picker, status, condition, c.alias));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(condition, c.condition);
    }
    FakeStatusPicker picker;
    QString status = QStringLiteral("旧"), condition = QStringLiteral("旧条件");
    // The combo is moved to "未归还" before the cancel, so the old texts survive although a choice
    // was made.
    responder.form(choose(QStringLiteral("未归还"), ui::mrCancel));
    EXPECT_FALSE(SelectLendStatus(picker, status, condition, QStringLiteral("A")));
    EXPECT_EQ(status, QStringLiteral("旧"));
    EXPECT_EQ(condition, QStringLiteral("旧条件"));
}

TEST(CategoryCondition, LendStatusThroughTheRegisteredPicker)
{
    // The factory is shared by the whole program, so the test first empties it to see the
    // exception.
    SetLendStatusPickerFactory({});
    QString status, condition;
    EXPECT_THROW(SelectLendStatus(status, condition, QStringLiteral("A")), core::InvalidOperation);

    int made = 0;
    SetLendStatusPickerFactory([&made] {
        ++made;
        return std::make_unique<FakeStatusPicker>();
    });
    testsupport::Responder responder;
    responder.form(choose(QStringLiteral("未归还"), ui::mrOk));
    EXPECT_TRUE(SelectLendStatus(status, condition, QStringLiteral("A")));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(condition, QStringLiteral(" (A.RETURN_DATE IS NULL)@"));
    // Taken out again because the factory holds a reference to the local `made`, which ends with
    // this test.
    SetLendStatusPickerFactory({});

    // The lend query's builder takes it as a complete condition with the relation "等于".
    TFieldsData status_field;
    status_field.FieldName = QStringLiteral("STATUS");
    status_field.TypeCode = QStringLiteral("C");
    status_field.FindKind = QStringLiteral("BF");
    TFindConditionInput in;
    // Relation and operator are deliberately the opposite of "等于": the resulting piece must ignore
    // them, drop the closing "@" and report the relation as locked.
    in.Relation = QStringLiteral("不等于");
    in.SqlOperator = QStringLiteral("<>");
    in.Text = status;
    in.PickedId = condition;
    in.PickedValue = status;
    const TFindConditionResult r = BuildFindCondition(status_field, in, urSql_Server);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Piece, QStringLiteral(" (A.RETURN_DATE IS NULL)"));
    EXPECT_TRUE(r.RelationLocked);
}

TEST(CategoryCondition, PictureFileIsShownOrRefused)
{
    testsupport::Responder responder;
    FakeViewer viewer;
    QString caption;
    // The title is read while the window is open, which proves it was set before the window was
    // shown.
    responder.form([&caption](QDialog *d) {
        caption = d->windowTitle();
        return int(ui::mrCancel);
    });
    ShowPictureFile(viewer, QStringLiteral("图片显示窗口"), QStringLiteral("/tmp/x"), QStringLiteral("a.JPG"));
    EXPECT_EQ(caption, QStringLiteral("图片显示窗口"));
    EXPECT_EQ(viewer.loadedPath, QStringLiteral("/tmp/x"));
    EXPECT_EQ(viewer.loadedTitle, QStringLiteral("a.JPG"));

    viewer.loads = false;
    responder.message(ui::mrOk, QStringLiteral("图片文件打开错误"));
    ShowPictureFile(viewer, QStringLiteral("图片显示窗口"), QStringLiteral("/tmp/y"), QStringLiteral("b.bmp"));
    EXPECT_TRUE(responder.allAnswered());
    // Two entries in all, the viewer from the first call and the message from the second, so a
    // picture that cannot be loaded opens no viewer. Being fatal, the check also guards the at(1)
    // below.
    ASSERT_EQ(responder.shown().size(), 2);
    EXPECT_EQ(responder.shown().at(1).caption, QStringLiteral("提示信息"));

    SetPictureViewerFactory({});
    EXPECT_THROW(ShowPictureFile(QStringLiteral("c"), QStringLiteral("/tmp/z"), QStringLiteral("z.jpg")),
                 core::InvalidOperation);
}
