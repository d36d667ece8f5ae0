// The staging record dialog: its layout with the path rows under the note row, add, edit and
// category change with their numbering scopes (bound values, shared with the manager's rules),
// the required number and name, and the focus target that does not outlive the dialog.
#include "ManagerFixture.h"

#include "components/ZQEditUnit.h"
#include "intake/EditIntoArchivesFormUnit.h"
#include "tests/support/Keys.h"

using namespace intaketest;
using archivetest::answerFindAll;
using archivetest::answerType;
using testsupport::Responder;

namespace {

// Each test stages rows, opens the manager on a tree node with openOn, queues a script with
// withDialog and then calls the window action that opens the dialog. The script runs inside that
// call, so checks on the dialog's widgets and rules belong in the lambda, and checks on the table
// come after it. A script that never ran would pass silently, which is why allAnswered() is
// asserted after each opening.
class StagingDialog : public ManagerTest {
protected:
    // The responder here serves only the opening of the manager, so a test's own responder starts
    // with nothing queued.
    void openOn(const QString &typeId)
    {
        Responder responder;
        answerFindAll(responder);
        open(responder);
        select(typeId);
    }
    // The script is copied into the queued answer because it runs after this function has
    // returned. What it captures by reference must live until the dialog has closed. The result is
    // mrCancel whatever the script did, so a test that wants data stored has to press button_save
    // itself. The cast is unchecked: the next form shown must be the staging dialog.
    void withDialog(Responder &responder, const std::function<void(TEditIntoArchivesForm *)> &script)
    {
        responder.form([script](QDialog *d) {
            script(static_cast<TEditIntoArchivesForm *>(d));
            return int(ui::mrCancel);
        });
    }
    // Selecting the old text first makes the typed text replace it; typing " " therefore leaves a
    // field holding one blank.
    static void type(QWidget *editor, const QString &text)
    {
        editor->setFocus();
        static_cast<QLineEdit *>(editor)->selectAll();
        testsupport::typeText(editor, text);
    }
    // The column is joined into the SQL because an identifier cannot be bound, while the number
    // is. The row is looked up by its archive number, so after a renumbering it is found only
    // under the new one.
    QString stagedValue(const QString &column, const QString &archiveId)
    {
        return database->value("SELECT " + column + " FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = :A", {{"A", archiveId}})
            .toString();
    }
};

TEST_P(StagingDialog, LayoutWithThePathRows)
{
    addStaged("S1", "001001", "WS-1", "甲", {{"ARCHIVE_FILE_DIR", "文件"}, {"ARCHIVE_PICTURE_DIR", "图片/a.jpg"}});
    for (bool files : {true, false}) {
        SCOPED_TRACE(files);
        // Removed in both passes, so the second runs without the row that the first inserted.
        database->exec("DELETE FROM SYS_ID_TABLE WHERE NAME_ID = '导入电子文件'");
        if (files)
            database->exec("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('导入电子文件', '是')");
        // The manager of the previous pass goes first, so the next one is opened after the setting
        // has changed.
        if (window)
            window->free();
        openOn("001001");
        Responder responder;
        withDialog(responder, [&](TEditIntoArchivesForm *d) {
            EXPECT_EQ(d->caption(), QStringLiteral("临时档案资料录入编辑窗口"));
            EXPECT_EQ(d->Label240->Caption(), QStringLiteral("文书档案 行政类"));
            EXPECT_EQ(d->button_Ok->caption(), QStringLiteral("审核[F3]"));
            EXPECT_EQ(d->button_Ok->geometry(), QRect(475, 9, 107, 27));
            EXPECT_EQ(d->Button_Type->geometry(), QRect(368, 9, 107, 27));
            // A double click opens the record without starting an edit, and the category button
            // stays disabled. Opened through button_edit it is enabled, until the save.
            EXPECT_FALSE(d->Button_Type->isEnabled());
            EXPECT_FALSE(d->Button_Copy->isVisible());
            EXPECT_FALSE(d->Button_Print->isVisible());
            EXPECT_EQ(d->Label30->isVisible(), files);
            EXPECT_EQ(d->ZQDBComboEdit_File->isVisible(), files);
            // Six configured columns: the note row moved up over the empty rows; the path rows follow it.
            const int noteTop = d->FieldPanel->Label(29)->y();
            EXPECT_LT(noteTop, 150);
            if (files) {
                EXPECT_EQ(d->Label30->y(), noteTop + 20);
                EXPECT_EQ(d->Label31->y(), noteTop + 40);
                // Each editor sits 4 pixels above its label (20 - 4 = 16, 40 - 4 = 36). At 20
                // pixels high the first ends at 16 + 20 = 36, exactly where the second begins.
                EXPECT_EQ(d->ZQDBComboEdit_Picture->geometry(), QRect(99, noteTop + 16, 846, 20));
                EXPECT_EQ(d->ZQDBComboEdit_File->geometry(), QRect(99, noteTop + 36, 846, 20));
                // The values cross the editors' names: ZQDBComboEdit_Picture shows
                // ARCHIVE_FILE_DIR and ZQDBComboEdit_File shows ARCHIVE_PICTURE_DIR.
                EXPECT_EQ(d->ZQDBComboEdit_Picture->text(), QStringLiteral("文件"));
                EXPECT_EQ(d->ZQDBComboEdit_File->text(), QStringLiteral("图片/a.jpg"));
            }
        });
        window->DBGrid1DblClick(window->DBGrid1);
        EXPECT_TRUE(responder.allAnswered());
    }
}

TEST_P(StagingDialog, EditSaveRequiresNumberAndName)
{
    addStaged("S1", "001001", "WS-1", "甲");
    openOn("001001");
    Responder responder;
    withDialog(responder, [&](TEditIntoArchivesForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        EXPECT_TRUE(d->Button_Type->isEnabled());
        // A lone blank counts as no name.
        type(d->FieldPanel->NameEditor(), " ");
        Responder inner;
        inner.message(ui::mrOk, QStringLiteral("必须输入档案名称"));
        d->button_save->performClick();
        EXPECT_TRUE(inner.allAnswered());
        // A refused save leaves the record in edit state, so the corrections below continue the
        // same edit.
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        // The name is made valid before the number is blanked, so the next refusal can only come
        // from the number.
        type(d->FieldPanel->NameEditor(), QStringLiteral("改过的名称"));
        type(d->ZQDBEdit41(), " ");
        inner.message(ui::mrOk, QStringLiteral("必须输入档案编号"));
        d->button_save->performClick();
        EXPECT_TRUE(inner.allAnswered());
        type(d->ZQDBEdit41(), "WS-1A");
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
    });
    window->button_edit->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stagedValue("ARCHIVE_NAME", "WS-1A"), QStringLiteral("改过的名称"));
    EXPECT_EQ(stagedValue("EDIT_NAME", "WS-1A"), QStringLiteral("王建国"));
}

TEST_P(StagingDialog, AddUnderTheRootAsksForTheCategoryAndScopesTheNumber)
{
    // Mode 1 scopes numbers by the first three characters of the category.
    NumberingMode = 1;
    database->exec("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('档案编号', '是')");
    openOn("G001");
    ASSERT_TRUE(window->AutoNumbered);
    Responder responder;
    withDialog(responder, [&](TEditIntoArchivesForm *d) {
        // Cancelled: no row.
        Responder inner;
        inner.form([](QDialog *) { return int(ui::mrCancel); });
        inner.message(ui::mrOk, QStringLiteral("必须选择一个档案类别"));
        d->Button_add->performClick();
        EXPECT_TRUE(inner.allAnswered());
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
        answerType(inner, "002");
        d->Button_add->performClick();
        EXPECT_TRUE(inner.allAnswered());
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        EXPECT_EQ(d->TypeId, QStringLiteral("002"));
        EXPECT_EQ(d->Label240->Caption(), QStringLiteral("科技档案"));
        // The number's rule and counter are scoped to the first-level category 002, bound.
        EXPECT_EQ(d->CheckRules[0].ExtraCondition, QStringLiteral(" AND  SUBSTRING(ARCHIVE_TYPE_ID ,1,3) = ?"));
        EXPECT_EQ(d->CheckRules[0].ExtraParams, QVariantList{"002"});
        EXPECT_EQ(d->InsertRules[3].CounterScope, QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID ,1,3) = ?"));
        EXPECT_EQ(d->InsertRules[3].CounterParams, QVariantList{"002"});
        // The rule points at an editor owned by the dialog. Since the manager shares the rules and
        // outlives the dialog, a pointer left behind would dangle.
        EXPECT_EQ(d->CheckRules[0].FocusTarget, d->ZQDBEdit41());
        type(d->FieldPanel->NameEditor(), QStringLiteral("新的临时档案"));
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
        // A second add keeps the chosen category: no question.
        d->Button_add->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        // Cancelling drops the second insert, so the queries below find exactly one row.
        d->button_cancel->performClick();
    });
    window->DBGrid1DblClick(window->DBGrid1);
    EXPECT_TRUE(responder.allAnswered());
    // The year comes from the manager's own query, not the test's clock. With a year text of 2024,
    // the first number would be 2024000001.
    const QString year = window->Query->YearMonthText.left(4);
    EXPECT_EQ(column("SELECT ARCHIVE_TYPE_ID FROM ZQ_TARCHIVE_MASTER_TABLE"), QStringList{"002"});
    EXPECT_EQ(column("SELECT ARCHIVE_ID FROM ZQ_TARCHIVE_MASTER_TABLE"), QStringList{year + "000001"});
    const QString id = column("SELECT ARCHIVE_RECORD_ID FROM ZQ_TARCHIVE_MASTER_TABLE").value(0);
    EXPECT_TRUE(id.startsWith("K7")) << id.toStdString();
    // The scope stays in the shared rules; the focus target left with the dialog.
    EXPECT_TRUE(window->CheckRules[0].ExtraParams == QVariantList{"002"});
    EXPECT_EQ(window->CheckRules[0].FocusTarget, nullptr);
}

TEST_P(StagingDialog, EditAndCategoryChangeScopeByTheRecordsCategory)
{
    NumberingMode = 2;
    // Set before the manager opens, so that its rules include one for this column.
    database->exec("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ITERATION = 1 WHERE FIELD_NAME = 'TEXT_FIELD1'");
    addStaged("S1", "001001001", "WS-1", "甲");
    // The tree stands on 001 while the record lies deeper, in 001001001, so a scope taken from the
    // tree would be noticed.
    openOn("001");
    // Stops the test here if a rule is lacking, since indexes 0 to 2 are read below. The first two
    // are scoped by category, the third has no scope.
    ASSERT_EQ(window->CheckRules.length(), 3);
    Responder responder;
    withDialog(responder, [&](TEditIntoArchivesForm *d) {
        // The record's own category, not the tree's 001; the warning follows.
        for (int i : {0, 1}) {
            EXPECT_EQ(d->CheckRules[i].ExtraCondition, QStringLiteral(" AND ARCHIVE_TYPE_ID = ?"));
            EXPECT_EQ(d->CheckRules[i].ExtraParams, QVariantList{"001001001"});
        }
        EXPECT_TRUE(d->CheckRules[2].ExtraCondition.isEmpty());
        Responder inner;
        answerType(inner, "001002");
        d->Button_Type->performClick();
        EXPECT_TRUE(inner.allAnswered());
        EXPECT_EQ(d->EditDataSet->fieldByName("ARCHIVE_TYPE_ID").asString(), QStringLiteral("001002"));
        EXPECT_EQ(d->TypeId, QStringLiteral("001002"));
        EXPECT_EQ(d->Label240->Caption(), QStringLiteral("文书档案 人事类"));
        // The scope has to move before the save; otherwise duplicates would be sought in
        // 001001001, the category the record is leaving.
        EXPECT_EQ(d->CheckRules[1].ExtraParams, QVariantList{"001002"});
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
        EXPECT_FALSE(d->Button_Type->isEnabled());
    });
    window->button_edit->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stagedValue("ARCHIVE_TYPE_ID", "WS-1"), QStringLiteral("001002"));
    // Mode 3 leaves every scope as it was.
    NumberingMode = 3;
    // A marker that no scoping would produce, so a rewrite of the condition on opening would show.
    window->CheckRules[0].ExtraCondition = "unchanged";
    withDialog(responder, [&](TEditIntoArchivesForm *d) {
        EXPECT_EQ(d->CheckRules[0].ExtraCondition, QStringLiteral("unchanged"));
        d->button_cancel->performClick();
    });
    window->button_edit->performClick();
    EXPECT_TRUE(responder.allAnswered());
}

// Each TEST_P above runs once per backend, so the SQL in these tests has to be valid on both.
INSTANTIATE_TEST_SUITE_P(Backends, StagingDialog, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
