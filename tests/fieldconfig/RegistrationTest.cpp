// The folder's registration: the archive folder's hooks open the master designer and the
// pick-list editor and report what they did.
#include "FieldconfigFixture.h"

#include "archive/ArchiveHooks.h"
#include "components/ZQQueryUnit.h"
#include "fieldconfig/FieldconfigWindows.h"
#include "fieldconfig/SelectArchiveFieldFormUnit.h"
#include "fieldconfig/SelectEditFormUnit.h"
#include "fieldconfig/SetArchiveFieldFormUnit.h"
#include "tests/support/Responder.h"

using testsupport::Responder;

// The hooks outlive a single test, so this suite has to undo its registration after each backend's
// run.
class Registration : public fctest::FieldconfigTest {
protected:
    void TearDown() override
    {
        // Empties the hooks again; otherwise the second backend's run would fail at its opening
        // check that no designer is registered.
        ArchiveHooks() = TArchiveHooks();
        FieldconfigTest::TearDown();
    }
};

TEST_P(Registration, HooksOpenTheDesignerAndTheEditor)
{
    ASSERT_FALSE(ArchiveHooks().OpenFieldDesigner);
    RegisterFieldconfigWindows();
    ASSERT_TRUE(ArchiveHooks().OpenFieldDesigner);
    ASSERT_TRUE(ArchiveHooks().OpenSelectEdit);
    insertMasterDefaults();

    TZQQuery fieldQuery;
    fieldQuery.setDatabaseName(DossaroSQLDataBase);
    fieldQuery.sql().setText("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE ORDER BY FIELD_ORDER");
    fieldQuery.open();
    Responder r;
    // Answers are queued before the call that opens the window, because that call returns only
    // once the window has closed.
    r.form([](QDialog *d) {
        auto *designer = qobject_cast<TSetArchiveFieldForm *>(d);
        EXPECT_NE(designer, nullptr);
        // Slot 6 shows the display name of the default row with order 6, TEXT_FIELD1.
        EXPECT_EQ(designer->SpeedButton(6)->caption(), QStringLiteral("保密等级"));
        designer->Button_Close->performClick();
        return designer->modalResult();
    });
    // False because the designer was closed without a change.
    EXPECT_FALSE(ArchiveHooks().OpenFieldDesigner(fieldQuery));
    r.form([&r](QDialog *d) {
        auto *designer = static_cast<TSetArchiveFieldForm *>(d);
        // The slot dialog opens from inside the designer's handler, so its answer must be queued
        // before the click on slot 8.
        r.form([](QDialog *slot) {
            auto *f = static_cast<TSelectFieldSlotForm *>(slot);
            f->ZQEdit1->setText(QStringLiteral("卷号"));
            f->ZQComboBox1->setText(QStringLiteral("3字符字段"));
            f->Button_ok->performClick();
            return f->modalResult();
        });
        designer->SpeedButton(8)->click();
        designer->Button_Close->performClick();
        return designer->modalResult();
    });
    // True this time, since a slot was saved; the caller's query must still be open afterwards.
    EXPECT_TRUE(ArchiveHooks().OpenFieldDesigner(fieldQuery));
    EXPECT_TRUE(fieldQuery.active());
    // Choosing 3字符字段 in slot 8 stores column TEXT_FIELD3 with order 8, widths 50 and 20, find type
    // T, order type 否 and iteration 0.
    EXPECT_TRUE(rows("SYS_ARCHIVE_FIELD_TABLE").contains(QStringLiteral("TEXT_FIELD3|卷号|String|50|20|T|否|8|0")));

    createTable("ZQ_TEXT_FIELD1_TABLE");
    // With a single value in the list, that row is the current one when OK is pressed, so the hook
    // must hand back 机密.
    fixture->exec("INSERT INTO ZQ_TEXT_FIELD1_TABLE (TEXT_FIELD1) VALUES ('机密')");
    r.form([](QDialog *d) {
        auto *editor = static_cast<TSelectEditForm *>(d);
        editor->button_Ok->performClick();
        return editor->modalResult();
    });
    QString value;
    EXPECT_TRUE(ArchiveHooks().OpenSelectEdit("TEXT_FIELD1", "保密等级", "ZQ_TEXT_FIELD1_TABLE ", value));
    EXPECT_EQ(value, QStringLiteral("机密"));
    // Catches a window that never opened, whose queued answer would be left over.
    EXPECT_TRUE(r.allAnswered());
}

FC_BOTH_BACKENDS(Registration);
