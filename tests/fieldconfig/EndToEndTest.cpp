// From the archive window's settings command through the master designer and the slot dialog
// back to the archive window: after the window is opened again the new column is in its list,
// its record dialog (with the pick list offered on the field) and its find dialog; on both
// backends.
#include "tests/archive/ArchiveWindowFixture.h"

#include "archive/EditArchivesFormUnit.h"
#include "archive/FieldPanelUnit.h"
#include "components/ZQEditUnit.h"
#include "fieldconfig/FieldconfigWindows.h"
#include "fieldconfig/SelectArchiveFieldFormUnit.h"
#include "fieldconfig/SelectEditFormUnit.h"
#include "fieldconfig/SetArchiveFieldFormUnit.h"
#include "lib/FindFormUnit.h"
#include "components/SelectFormUnit.h"
#include "lib/PickListUnit.h"

#include <QTableWidget>
#include "platform/dbui/DBGrid.h"

using namespace archivetest;
using testsupport::Responder;

namespace {

class EndToEnd : public ArchiveWindowTest {
protected:
    void SetUp() override
    {
        ArchiveWindowTest::SetUp();
        if (IsSkipped())
            return;
        RegisterFieldconfigWindows();
        // The settings command also offers the reminder settings of another part of the client.
        ArchiveHooks().OpenDatePrompt = [](const QStringList &, QString &, QString &) { return true; };
        database->addArchive("1240101000001", "001001", "WS-2023-001", "行政会议纪要");
        database->exec("INSERT INTO ZQ_TEXT_FIELD3_TABLE (TEXT_FIELD3, CREATE_NAME) VALUES ('第12卷', '李四')");
        database->exec("INSERT INTO ZQ_TEXT_FIELD3_TABLE (TEXT_FIELD3, CREATE_NAME) VALUES ('第13卷', '李四')");
    }

    void openWindow()
    {
        Responder r;
        answerFindAll(r);
        answerChoice(r, 1);
        open(r);
        select("001001");
    }
};

TEST_P(EndToEnd, DesignedColumnReachesListRecordDialogAndFind)
{
    openWindow();
    ASSERT_TRUE(window->Button_Other->isEnabled());
    {
        // Settings, "设置档案字段", slot 8: "卷号" on text column 3, picked from its list.
        Responder r;
        answerChoice(r, 1);
        r.form([&r](QDialog *d) {
            auto *designer = qobject_cast<TSetArchiveFieldForm *>(d);
            EXPECT_NE(designer, nullptr);
            if (!designer)
                return int(ui::mrCancel);
            EXPECT_EQ(designer->SpeedButton(6)->caption(), QStringLiteral("保密等级"));
            r.form([](QDialog *slot) {
                auto *f = static_cast<TSelectFieldSlotForm *>(slot);
                EXPECT_EQ(f->SlotNumber, QStringLiteral("8"));
                f->ZQEdit1->setText(QStringLiteral("卷号"));
                f->ZQComboBox1->setText(QStringLiteral("3字符字段"));
                f->ZQComboBox2->setItemIndex(1);
                f->CheckBox1->setChecked(true);
                f->Button_ok->performClick();
                return f->modalResult();
            });
            designer->SpeedButton(8)->click();
            EXPECT_EQ(designer->SpeedButton(8)->caption(), QStringLiteral("卷号"));
            EXPECT_EQ(designer->ComboEditor(QStringLiteral("TEXT_FIELD3"))->pos(), QPoint(812, 30));
            designer->Button_Close->performClick();
            return designer->modalResult();
        });
        window->Button_Other->click();
        EXPECT_TRUE(r.allAnswered());
    }
    // The window rebuilt itself at once.
    EXPECT_EQ(window->Query->fieldByName("TEXT_FIELD3").displayLabel(), QStringLiteral("卷号"));
    EXPECT_EQ(TextField3Caption, QStringLiteral("卷号"));
    window->free();
    window = nullptr;

    // Opened again.
    openWindow();
    db::Field &column = window->Query->fieldByName("TEXT_FIELD3");
    EXPECT_EQ(column.displayLabel(), QStringLiteral("卷号"));
    EXPECT_TRUE(column.visible());
    QStringList titles;
    for (dbui::Column *c : window->DBGrid1->columns())
        titles << c->title;
    EXPECT_TRUE(titles.contains(QStringLiteral("卷号"))) << titles.join(',').toStdString();

    // The record dialog lays the column out in slot 8 with its pick-list editor, and the pick
    // list fills the field.
    ASSERT_TRUE(locate("WS-2023-001"));
    {
        Responder r;
        r.form([&r](QDialog *d) {
            auto *dialog = static_cast<TEditArchivesForm *>(d);
            TFieldPanel *panel = dialog->FieldPanel;
            EXPECT_EQ(dialog->EditDataSet->state(), db::dsEdit);
            EXPECT_EQ(panel->Label(8)->caption(), QStringLiteral("卷号"));
            EXPECT_EQ(panel->SlotControl(8), panel->PickEditor(3));
            EXPECT_EQ(panel->PickEditor(3)->pos(), QPoint(TFieldPanel::SlotLeft(8), TFieldPanel::SlotTop(8)));
            r.form([](QDialog *e) {
                auto *editor = static_cast<TSelectEditForm *>(e);
                EXPECT_EQ(editor->caption(), QStringLiteral("卷号数据选择编辑窗口"));
                EXPECT_TRUE(editor->Query->locate("TEXT_FIELD3", QStringLiteral("第13卷")));
                editor->button_Ok->performClick();
                return editor->modalResult();
            });
            panel->PickEditor(3)->DoButtonClick();
            EXPECT_EQ(dialog->EditDataSet->fieldByName("TEXT_FIELD3").asString(), QStringLiteral("第13卷"));
            dialog->button_save->performClick();
            return int(ui::mrCancel);
        });
        window->button_edit->performClick();
        EXPECT_TRUE(r.allAnswered());
    }
    EXPECT_EQ(database->value("SELECT TEXT_FIELD3 FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'WS-2023-001'").toString(),
              QStringLiteral("第13卷"));

    // The find dialog offers the column and finds by it.
    {
        Responder r;
        QStringList offered;
        r.form([&offered](QDialog *d) {
            auto *f = static_cast<TZQFindForm *>(d);
            for (int i = 0; i < f->ComboBox1->count(); ++i)
                offered << f->ComboBox1->itemText(i);
            return int(ui::mrCancel);
        });
        window->button_find->performClick();
        EXPECT_TRUE(offered.contains(QStringLiteral("卷号"))) << offered.join(',').toStdString();
        // A picked column's value comes from its pick list (the look-up dialog of the list).
        r.form([](QDialog *d) {
            auto *f = static_cast<TZQFindForm *>(d);
            f->ComboBox1->setCurrentIndex(f->ComboBox1->findText(QStringLiteral("卷号")));
            f->FieldChange();
            f->ComboBox2->setCurrentIndex(f->ComboBox2->findText(QStringLiteral("等于")));
            f->OnDateButtonClick(f->DateEdit);
            EXPECT_EQ(f->DateEdit->text(), QStringLiteral("第13卷"));
            f->DownButtonClick();
            f->SureButtonClick();
            return f->modalResult();
        });
        r.form([](QDialog *pick) {
            auto *list = qobject_cast<TSelectForm *>(pick);
            EXPECT_NE(list, nullptr);
            if (!list)
                return int(ui::mrCancel);
            EXPECT_EQ(list->Query_Select->recordCount(), 2);
            list->DBGrid->setCurrentIndex(list->DBGrid->model()->index(1, 0));
            list->DBGridDblClick();
            return list->modalResult();
        });
        // A sort key too.
        QStringList sortItems;
        answerChoice(r, 1, &sortItems);
        window->button_find->performClick();
        EXPECT_TRUE(sortItems.contains(QStringLiteral("按卷号排序"))) << sortItems.join(',').toStdString();
        EXPECT_EQ(listedNumbers(), QStringList({"WS-2023-001"}));
        EXPECT_TRUE(r.allAnswered());
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, EndToEnd, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         archivetest::backendName);
