// The pick-list editor on real pick-list tables of both backends: configuration, picking, adding,
// editing and deleting values with their audit columns, the duplicate and empty-value refusals,
// a value deleted meanwhile by another connection, filtering, and the keys and closing rules.
#include "FieldconfigFixture.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "fieldconfig/SelectEditFormUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/UpdateSql.h"
#include "tests/support/Keys.h"
#include "tests/support/Responder.h"

#include <QApplication>
#include <QTest>

using testsupport::Responder;

class PickListEditor : public fctest::FieldconfigTest {
protected:
    void SetUp() override
    {
        FieldconfigTest::SetUp();
        if (IsSkipped())
            return;
        for (const char *t : {"ZQ_TEXT_FIELD1_TABLE", "ZQ_LEND_NAME_TABLE", "ZQ_DETAIL_TEXT_FIELD5_TABLE"})
            createTable(QString::fromLatin1(t));
        for (const char *v : {"机密", "秘密", "绝密", "O'Neil 公开"})
            fixture->database().execute(
                "INSERT INTO ZQ_TEXT_FIELD1_TABLE (TEXT_FIELD1, CREATE_NAME, CREATE_DATE) VALUES (:V, '李四', :D)",
                {{"V", QString::fromUtf8(v)}, {"D", QDate(2023, 1, 9)}});
    }

    // A configured, opened and shown editor (not modal).
    TSelectEditForm *open(const QString &column, const QString &caption, const QString &table)
    {
        auto *f = ui::createForm<TSelectEditForm>();
        f->SetLookupTable(column, caption, table);
        f->Query->OpenData();
        f->show();
        QApplication::setActiveWindow(f);
        (void)QTest::qWaitForWindowExposed(f);
        fctest::pump();
        return f;
    }

    QStringList values(TSelectEditForm *f)
    {
        QStringList out;
        db::Query &q = *f->Query;
        const db::Bookmark at = q.getBookmark();
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asString();
        if (!at.isNull())
            q.gotoBookmark(at);
        return out;
    }

    // "value|CREATE_NAME|CREATE_DATE|EDIT_NAME|EDIT_DATE" of one value in the table, or empty.
    QString stored(const QString &value)
    {
        auto q = OpenSql(DossaroSQLDataBase, "SELECT * FROM ZQ_TEXT_FIELD1_TABLE WHERE TEXT_FIELD1 = :V", {{"V", value}});
        if (q->isEmpty())
            return {};
        QStringList parts;
        for (const char *f : {"TEXT_FIELD1", "CREATE_NAME", "CREATE_DATE", "EDIT_NAME", "EDIT_DATE"}) {
            const db::Field &field = q->fieldByName(QString::fromLatin1(f));
            if (field.isNull())
                parts << QStringLiteral("-");
            else if (field.dataType() == db::ftString)
                parts << field.asString();
            else
                parts << field.asDateTime().date().toString(Qt::ISODate);
        }
        return parts.join('|');
    }

    void type(TSelectEditForm *f, const QString &text)
    {
        f->ZQDBEdit1->setFocus();
        f->ZQDBEdit1->selectAll();
        testsupport::typeText(f->ZQDBEdit1, text);
    }

    void enterFilter(TSelectEditForm *f, const QString &text)
    {
        f->ZQEdit1->setFocus();
        f->ZQEdit1->setText(text);
        QTest::keyClick(f->ZQEdit1, Qt::Key_Return);
    }
};

TEST_P(PickListEditor, ConfiguredForOneList)
{
    TSelectEditForm *f = open("TEXT_FIELD1", "保密等级", "ZQ_TEXT_FIELD1_TABLE ");
    EXPECT_EQ(f->caption(), QStringLiteral("保密等级数据选择编辑窗口"));
    EXPECT_EQ(f->Label1->caption(), QStringLiteral("按回车键进行查找"));
    EXPECT_EQ(f->LookupSql(), QStringLiteral("SELECT *  FROM ZQ_TEXT_FIELD1_TABLE  ORDER BY TEXT_FIELD1"));
    EXPECT_EQ(f->UpdateSQL1->deleteSql().lines(),
              QStringList({"DELETE FROM ZQ_TEXT_FIELD1_TABLE ", "WHERE", "  TEXT_FIELD1 = :OLD_TEXT_FIELD1"}));
    EXPECT_EQ(f->UpdateSQL1->modifySql().lines().last(), QStringLiteral("  TEXT_FIELD1 = :OLD_TEXT_FIELD1"));
    ASSERT_EQ(f->CheckData().length(), 1);
    EXPECT_EQ(f->CheckData()[0].SqlHead, QStringLiteral("SELECT TEXT_FIELD1 FROM ZQ_TEXT_FIELD1_TABLE  WHERE "));
    EXPECT_EQ(f->CheckData()[0].FailMessage, QStringLiteral("保密等级重复"));
    // The rows in value order; the grid titles the table's five columns.
    const QStringList listed = values(f);
    EXPECT_EQ(listed, (QStringList{"机密", "绝密", "秘密", "O'Neil 公开"}));   // pinyin, then Latin
    EXPECT_EQ(f->Query->field(0).displayLabel(), QStringLiteral("保密等级"));
    EXPECT_EQ(f->Query->fieldByName("EDIT_NAME").displayLabel(), QStringLiteral("修改人员"));
    EXPECT_EQ(f->Query->fieldByName("CREATE_DATE").displayLabel(), QStringLiteral("建档日期"));
    EXPECT_EQ(f->Query->field(0).displayWidth(), 60);
    EXPECT_EQ(f->ZQEdit1->text(), f->Query->field(0).asString());
    // Every user may maintain the list.
    EXPECT_TRUE(f->button_add->isEnabled());
    EXPECT_TRUE(f->button_edit->isEnabled());
    EXPECT_TRUE(f->button_delete->isEnabled());
    EXPECT_TRUE(f->button_Ok->isEnabled());
    EXPECT_FALSE(f->button_save->isEnabled());
    f->free();

    // The borrower list, its table name with blanks around it.
    f = open("LEND_NAME", "借阅人员", " ZQ_LEND_NAME_TABLE ");
    EXPECT_EQ(f->caption(), QStringLiteral("借阅人员数据选择编辑窗口"));
    EXPECT_TRUE(f->Query->active());
    EXPECT_TRUE(f->Query->isEmpty());
    f->button_add->performClick();
    EXPECT_EQ(f->Label1->caption(), QStringLiteral("借阅人员"));
    // The value edit takes the column's width: 20 GBK bytes for borrower names.
    type(f, QStringLiteral("一二三四五六七八九十一二"));
    EXPECT_EQ(f->ZQDBEdit1->text(), QStringLiteral("一二三四五六七八九十"));
    f->button_save->performClick();
    EXPECT_EQ(values(f), QStringList({"一二三四五六七八九十"}));
    f->free();

    // Only the pick lists: the names go into SQL text.
    auto *g = ui::createForm<TSelectEditForm>();
    EXPECT_THROW(g->SetLookupTable("TEXT_FIELD1", "x", "SYS_USER_TABLE"), core::InvalidOperation);
    EXPECT_THROW(g->SetLookupTable("USE_NAME", "x", "ZQ_TEXT_FIELD1_TABLE"), core::InvalidOperation);
    EXPECT_THROW(g->SetLookupTable("TEXT_FIELD1", "x", "ZQ_TEXT_FIELD1_TABLE; DROP TABLE X"), core::InvalidOperation);
    EXPECT_NO_THROW(g->SetLookupTable("DETAIL_TEXT_FIELD5", "页码", "ZQ_DETAIL_TEXT_FIELD5_TABLE"));
    g->free();
}

// Each of the 18 master and 18 detail pick lists is accepted with its own column, and only with
// it: the column of another list (the next one, or the other kind's of the same number) is
// refused on its table.
TEST_P(PickListEditor, EveryPickListTableWithItsOwnColumnOnly)
{
    struct Case {
        QString column, table, otherColumn;
    };
    QList<Case> cases;
    for (int n = 1; n <= 18; ++n) {
        const QString master = QStringLiteral("TEXT_FIELD%1").arg(n), detail = QStringLiteral("DETAIL_TEXT_FIELD%1").arg(n);
        const int next = n % 18 + 1;
        cases.append({master, QStringLiteral("ZQ_%1_TABLE").arg(master), QStringLiteral("TEXT_FIELD%1").arg(next)});
        cases.append({master, QStringLiteral("ZQ_%1_TABLE").arg(master), detail});
        cases.append({detail, QStringLiteral("ZQ_%1_TABLE").arg(detail), QStringLiteral("DETAIL_TEXT_FIELD%1").arg(next)});
        cases.append({detail, QStringLiteral("ZQ_%1_TABLE").arg(detail), master});
    }
    ASSERT_EQ(cases.size(), 72);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.toStdString() + " / " + c.otherColumn.toStdString());
        auto *f = ui::createForm<TSelectEditForm>();
        EXPECT_NO_THROW(f->SetLookupTable(c.column, QStringLiteral("字段"), c.table));
        EXPECT_EQ(f->LookupSql(), "SELECT *  FROM " + c.table + " ORDER BY " + c.column);
        ASSERT_EQ(f->CheckData().length(), 1);
        EXPECT_EQ(f->CheckData()[0].SqlHead, "SELECT " + c.column + " FROM " + c.table + " WHERE ");
        EXPECT_THROW(f->SetLookupTable(c.otherColumn, QStringLiteral("字段"), c.table), core::InvalidOperation);
        f->free();
    }
}

TEST_P(PickListEditor, AddEditDeleteWithAuditColumns)
{
    Responder r;
    TSelectEditForm *f = open("TEXT_FIELD1", "保密等级", "ZQ_TEXT_FIELD1_TABLE ");

    // Adding: the value edit in front, only save and cancel usable.
    f->button_add->performClick();
    EXPECT_EQ(f->Query->state(), db::dsInsert);
    EXPECT_EQ(f->Label1->caption(), QStringLiteral("保密等级"));
    EXPECT_EQ(f->Panel3->children().last(), f->ZQDBEdit1);
    EXPECT_FALSE(f->ZQDBEdit1->readOnly());
    EXPECT_TRUE(f->button_save->isEnabled());
    for (QWidget *b : {static_cast<QWidget *>(f->button_add), static_cast<QWidget *>(f->button_Ok),
                       static_cast<QWidget *>(f->button_close), static_cast<QWidget *>(f->button_All)})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(f->DBGrid->isEnabled());
    // An empty value, then one already in the list: refused, still adding.
    r.message(ui::mrOk, QStringLiteral("保密等级必须有一个值"));
    f->button_save->performClick();
    type(f, QStringLiteral("机密"));
    r.message(ui::mrOk, QStringLiteral("保密等级重复"));
    f->button_save->performClick();
    EXPECT_EQ(f->Query->state(), db::dsInsert);
    type(f, QStringLiteral("内部"));
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_EQ(f->Query->state(), db::dsBrowse);
    EXPECT_EQ(stored("内部"), QStringLiteral("内部|王小明|2024-03-15|-|-"));
    EXPECT_EQ(f->ZQEdit1->text(), QStringLiteral("内部"));
    EXPECT_EQ(f->Label1->caption(), QStringLiteral("按回车键进行查找"));
    EXPECT_EQ(f->Panel3->children().last(), f->ZQEdit1);

    // Editing without a change saves, stamps the editor and keeps the creator.
    ASSERT_TRUE(f->Query->locate("TEXT_FIELD1", QStringLiteral("秘密")));
    QTest::keyClick(f, Qt::Key_F6);
    EXPECT_EQ(f->Query->state(), db::dsEdit);
    f->button_save->performClick();
    EXPECT_EQ(stored("秘密"), QStringLiteral("秘密|李四|2023-01-09|王小明|2024-03-15"));
    // Changing it into another value of the list is refused; into a new one renames the row.
    f->button_edit->performClick();
    type(f, QStringLiteral("绝密"));
    r.message(ui::mrOk, QStringLiteral("保密等级重复"));
    f->button_save->performClick();
    EXPECT_EQ(f->Query->state(), db::dsEdit);
    type(f, QStringLiteral("秘密级"));
    f->button_save->performClick();
    EXPECT_EQ(stored("秘密"), QString());
    EXPECT_EQ(stored("秘密级"), QStringLiteral("秘密级|李四|2023-01-09|王小明|2024-03-15"));

    // Deleting asks first.
    ASSERT_TRUE(f->Query->locate("TEXT_FIELD1", QStringLiteral("绝密")));
    r.message(ui::mrNo, QStringLiteral("请确认是否删除 ?"));
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_FALSE(stored("绝密").isEmpty());
    r.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    f->button_delete->performClick();
    EXPECT_TRUE(stored("绝密").isEmpty());
    EXPECT_FALSE(values(f).contains(QStringLiteral("绝密")));
    EXPECT_TRUE(r.allAnswered());
    f->free();
}

TEST_P(PickListEditor, ValueDeletedByAnotherConnection)
{
    Responder r;
    TSelectEditForm *f = open("TEXT_FIELD1", "保密等级", "ZQ_TEXT_FIELD1_TABLE");
    ASSERT_TRUE(f->Query->locate("TEXT_FIELD1", QStringLiteral("机密")));
    f->button_edit->performClick();
    {
        auto other = fixture->connectAgain(QStringLiteral("OtherDesk"));
        other->execute(QStringLiteral("DELETE FROM ZQ_TEXT_FIELD1_TABLE WHERE TEXT_FIELD1 = :V"), {{"V", QStringLiteral("机密")}});
    }
    type(f, QStringLiteral("核心机密"));
    r.message(ui::mrOk, QStringLiteral("该记录已被其它用户删除或在其它窗口被删除"));
    f->button_save->performClick();
    EXPECT_TRUE(stored("核心机密").isEmpty());
    EXPECT_TRUE(r.allAnswered());
    if (f->Query->state() != db::dsBrowse)
        f->button_cancel->performClick();
    f->free();
}

TEST_P(PickListEditor, FilterAndPick)
{
    Responder r;
    TSelectEditForm *f = open("TEXT_FIELD1", "保密等级", "ZQ_TEXT_FIELD1_TABLE ");
    struct Filter {
        QString typed;
        QStringList listed;
    };
    const Filter filters[] = {{"密", {"机密", "秘密", "绝密"}},
                              {" 'Neil ", {"O'Neil 公开"}},
                              {"无此值", {}},
                              {"", {"O'Neil 公开", "机密", "秘密", "绝密"}}};
    for (const Filter &c : filters) {
        enterFilter(f, c.typed);
        QStringList got = values(f);
        QStringList want = c.listed;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.typed.toStdString();
        EXPECT_EQ(f->ZQEdit1->text(), f->Query->isEmpty() ? QString() : f->Query->field(0).asString());
        EXPECT_EQ(f->focusWidget(), f->ZQEdit1);
    }
    // OK on an empty list is refused.
    enterFilter(f, QStringLiteral("无此值"));
    r.message(ui::mrOk, QStringLiteral("必须选择一个记录"));
    QTest::keyClick(f, Qt::Key_F3);
    EXPECT_EQ(f->modalResult(), ui::mrNone);
    f->button_All->performClick();
    EXPECT_EQ(values(f).size(), 4);
    f->free();

    // The caller gets the value of the row that was current, also in a filtered list.
    r.form([this](QDialog *d) {
        auto *editor = static_cast<TSelectEditForm *>(d);
        enterFilter(editor, QStringLiteral("绝"));
        editor->DBGridDblClick(editor->DBGrid);
        return editor->modalResult();
    });
    QString value = QStringLiteral("旧值");
    EXPECT_TRUE(SelectFromPickList("TEXT_FIELD1", "保密等级", "ZQ_TEXT_FIELD1_TABLE ", value));
    EXPECT_EQ(value, QStringLiteral("绝密"));
    r.form([](QDialog *d) {
        QTest::keyClick(d, Qt::Key_F12);
        return static_cast<ui::Form *>(d)->modalResult();
    });
    EXPECT_FALSE(SelectFromPickList("TEXT_FIELD1", "保密等级", "ZQ_TEXT_FIELD1_TABLE ", value));
    EXPECT_EQ(value, QStringLiteral("绝密"));
    EXPECT_TRUE(r.allAnswered());
}

TEST_P(PickListEditor, WhileAddingTheWindowStays)
{
    Responder r;
    TSelectEditForm *f = open("TEXT_FIELD1", "保密等级", "ZQ_TEXT_FIELD1_TABLE");
    QTest::keyClick(f, Qt::Key_F5);
    type(f, QStringLiteral("普通"));
    // Enter in the filter edit does not reopen the list, which would drop the new row.
    f->ZQEdit1->setFocus();
    QTest::keyClick(f->ZQEdit1, Qt::Key_Return);
    EXPECT_EQ(f->Query->state(), db::dsInsert);
    EXPECT_EQ(f->ZQDBEdit1->text(), QStringLiteral("普通"));
    // F3 does nothing; closing is refused.
    QTest::keyClick(f, Qt::Key_F3);
    EXPECT_EQ(f->modalResult(), ui::mrNone);
    r.message(ui::mrOk, QStringLiteral("必须保存或取消新增、修改的数据"));
    f->close();
    fctest::pump();
    EXPECT_TRUE(f->isVisible());
    // Cancel drops the new row and goes back to the list.
    QTest::keyClick(f, Qt::Key_F9);
    EXPECT_EQ(f->Query->state(), db::dsBrowse);
    EXPECT_FALSE(values(f).contains(QStringLiteral("普通")));
    // The value edit takes 50 GBK bytes.
    f->button_add->performClick();
    type(f, QString(30, QChar(0x4E00)));
    EXPECT_EQ(f->ZQDBEdit1->text(), QString(25, QChar(0x4E00)));
    f->button_cancel->performClick();
    EXPECT_TRUE(r.allAnswered());
    f->free();
}

FC_BOTH_BACKENDS(PickListEditor);
