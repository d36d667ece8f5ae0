// Renaming the word for detail records: the two stored program names, the globals and the main
// window's texts; a missing program row or a failed rename changes nothing and says so; the
// detail designer's title button; on both backends.
#include "FieldconfigFixture.h"

#include "fieldconfig/SetArchiveDetailFieldFormUnit.h"
#include "fieldconfig/SetTitleNameFormUnit.h"
#include "frame/MainFormUnit.h"
#include "tests/support/Keys.h"
#include "tests/support/Responder.h"

#include <QTest>

using testsupport::Responder;

// Drives the title dialog and checks that one typed word reaches program rows 3 and 5, three
// global names and the open main window together, or none of the rows and globals checked when it
// is refused. SetUp stores the two rows and sets the globals to match. save() queues a script,
// shows the dialog modally and returns its result, while programName() reads back what was stored.
// The designer test reaches the same dialog through a button, with one scripted dialog inside
// another.
class TitleName : public fctest::FieldconfigTest {
protected:
    void SetUp() override
    {
        FieldconfigTest::SetUp();
        if (IsSkipped())
            return;
        for (const char *t : {"SYS_COMPOSE_TABLE", "SYS_PROGRAM_TABLE"})
            createTable(QString::fromLatin1(t));
        fixture->exec("INSERT INTO SYS_COMPOSE_TABLE (COMPOSE_ID, COMPOSE_NAME) VALUES (1, '档案管理')");
        fixture->exec("INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME) VALUES (1, 3, '档案明细资料查询管理')");
        fixture->exec("INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME) VALUES (1, 5, '档案明细电子文档查询')");
        // The globals outlive a single test, so they are set again here; otherwise a rename in one
        // test would show up in the next.
        DetailTitleName = QStringLiteral("档案明细资料");
        DetailQueryProgramName = QStringLiteral("档案明细资料查询管理");
        DetailFileProgramName = QStringLiteral("档案明细电子文档查询");
    }

    // Reads the stored name and not the global, so that the two can be checked apart. A missing
    // row gives an empty string, which RefusalsChangeNothing expects after deleting one.
    QString programName(int id)
    {
        return QueryValue(DossaroSQLDataBase, "SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND PROGRAM_ID = :P",
                          {{"P", id}});
    }

    // Runs the dialog: the script types the title and presses 保存 (or Esc); returns the result.
    int save(const QString &title, bool byEsc = false, const QString &message = {})
    {
        Responder r;
        // Queued before showModal(), which blocks until the script has closed the dialog.
        r.form([&](QDialog *d) {
            auto *f = static_cast<TSetTitleNameForm *>(d);
            // The dialog has to open with the current word. In Renames this also ties each case to
            // the word saved by the one before.
            EXPECT_EQ(f->ZQEdit1->text(), DetailTitleName);
            f->ZQEdit1->setText(title);
            if (byEsc)
                QTest::keyClick(f->ZQEdit1, Qt::Key_Escape);
            else
                f->Button_ok->performClick();
            return f->modalResult();
        });
        if (!message.isEmpty())
            r.message(ui::mrOk, message);
        auto *f = ui::createForm<TSetTitleNameForm>();
        const int result = f->showModal();
        f->free();
        EXPECT_TRUE(r.allAnswered());
        return result;
    }
};

// The cases run on one database without a reset, so each rename starts from the names left by the
// previous one.
TEST_P(TitleName, Renames)
{
    struct Case {
        QString typed;
        bool byEsc = false;
        QString word, queryProgram, fileProgram;
    };
    // Outer blanks are cut before saving. In GBK nine Chinese characters take 18 bytes; 电子文档查询
    // adds 12 to make 30, and 查询管理 adds 8 to make 26.
    const Case cases[] = {
        {"  卷内文件 ", false, "卷内文件", "卷内文件查询管理", "卷内文件电子文档查询"},
        // Nine Chinese characters: the longest file program name fills its 30 bytes.
        {"一二三四五六七八九", true, "一二三四五六七八九", "一二三四五六七八九查询管理", "一二三四五六七八九电子文档查询"},
        // Saved unchanged, (1,5) takes the full word.
        {"档案明细资料", false, "档案明细资料", "档案明细资料查询管理", "档案明细资料电子文档查询"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(save(c.typed, c.byEsc), ui::mrOk);
        // The rows and the globals are checked separately, since a rename that updated one side
        // alone would otherwise go unnoticed.
        EXPECT_EQ(programName(3), c.queryProgram);
        EXPECT_EQ(programName(5), c.fileProgram);
        EXPECT_EQ(DetailTitleName, c.word);
        EXPECT_EQ(DetailQueryProgramName, c.queryProgram);
        EXPECT_EQ(DetailFileProgramName, c.fileProgram);
    }
}

TEST_P(TitleName, TheEditTakesNineChineseCharacters)
{
    auto *f = ui::createForm<TSetTitleNameForm>();
    f->show();
    fctest::pump();
    // The edit opens with the current title. Its six characters already take 12 of the 18 bytes,
    // so without clearing there would be room for three more.
    f->ZQEdit1->clear();
    f->ZQEdit1->setFocus();
    testsupport::typeText(f->ZQEdit1, QStringLiteral("一二三四五六七八九十"));
    EXPECT_EQ(f->ZQEdit1->text(), QStringLiteral("一二三四五六七八九"));
    f->ZQEdit1->clear();
    // The limit counts bytes, not characters: "ab" takes 2 and eight Chinese characters take 16,
    // which makes 18, so the ninth is dropped.
    testsupport::typeText(f->ZQEdit1, QStringLiteral("ab一二三四五六七八九"));
    EXPECT_EQ(f->ZQEdit1->text(), QStringLiteral("ab一二三四五六七八"));
    f->free();
}

// Both program rows are checked after each refusal. With row 5 missing, row 3 must still have its
// old name, so no half of a rename may remain.
TEST_P(TitleName, RefusalsChangeNothing)
{
    struct Case {
        const char *title;
        const char *prepare;
        QString typed, message, queryProgram, fileProgram;
    };
    // An empty expected name stands for the deleted row. In the last case the stored name is 查询管理
    // alone, with no word in front of it, and the rename is refused.
    const Case cases[] = {
        {"an empty title", "", "   ", "必须输入标题", "档案明细资料查询管理", "档案明细电子文档查询"},
        {"without the query program", "DELETE FROM SYS_PROGRAM_TABLE WHERE PROGRAM_ID = 3", "卷内文件",
         "标题保存过程发生错误", "", "档案明细电子文档查询"},
        {"without the document program", "DELETE FROM SYS_PROGRAM_TABLE WHERE PROGRAM_ID = 5", "卷内文件",
         "标题保存过程发生错误", "档案明细资料查询管理", ""},
        {"with an empty program name", "UPDATE SYS_PROGRAM_TABLE SET PROGRAM_NAME = '查询管理' WHERE PROGRAM_ID = 3",
         "卷内文件", "标题保存过程发生错误", "查询管理", "档案明细电子文档查询"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        if (*c.prepare)
            fixture->exec(QString::fromUtf8(c.prepare));
        Responder r;
        r.form([&](QDialog *d) {
            auto *f = static_cast<TSetTitleNameForm *>(d);
            f->ZQEdit1->setText(c.typed);
            f->Button_ok->performClick();
            // The dialog stays open with what was typed.
            EXPECT_EQ(f->modalResult(), ui::mrNone);
            EXPECT_EQ(f->ZQEdit1->text(), c.typed);
            // A refusal leaves the dialog open, so it has to be closed here or showModal() would
            // not return.
            f->Button_Close->performClick();
            return f->modalResult();
        });
        // The box comes up while the script above clicks Button_ok, so its answer must be waiting
        // before showModal() starts.
        r.message(ui::mrOk, c.message);
        auto *f = ui::createForm<TSetTitleNameForm>();
        EXPECT_EQ(f->showModal(), ui::mrCancel);
        f->free();
        EXPECT_TRUE(r.allAnswered());
        EXPECT_EQ(programName(3), c.queryProgram);
        EXPECT_EQ(programName(5), c.fileProgram);
        EXPECT_EQ(DetailTitleName, QStringLiteral("档案明细资料"));
        EXPECT_EQ(DetailFileProgramName, QStringLiteral("档案明细电子文档查询"));
        // Back to both rows for the next case.
        fixture->exec("DELETE FROM SYS_PROGRAM_TABLE");
        // Both rows were deleted first because the cases leave different remains, a missing row or
        // a changed name; inserting alone would double the row that survived.
        fixture->exec("INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME) VALUES (1, 3, '档案明细资料查询管理')");
        fixture->exec("INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME) VALUES (1, 5, '档案明细电子文档查询')");
    }
}

TEST_P(TitleName, DesignerTitleButton)
{
    // The designer gets a bare pointer to this query, so the query is created outside the loop and
    // outlives both forms.
    auto rowsQuery = fieldQuery("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
    // The saving pass must come first: it stores 案卷, and the closing pass then expects that word
    // to be still there.
    for (bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "saved" : "closed");
        auto *d = ui::createForm<TSetArchiveDetailFieldForm>();
        d->FieldQuery = rowsQuery.get();
        Responder r;
        r.form([&](QDialog *designer) {
            auto *form = static_cast<TSetArchiveDetailFieldForm *>(designer);
            EXPECT_EQ(form->caption(), DetailTitleName + QStringLiteral("字段设置窗口"));
            // The title dialog opens while the designer's script is still running, so it gets a
            // responder of its own.
            Responder inner;
            inner.form([&](QDialog *title) {
                auto *t = static_cast<TSetTitleNameForm *>(title);
                EXPECT_FALSE(form->BitBtn1->isEnabled());
                t->ZQEdit1->setText(QStringLiteral("案卷"));
                (saving ? t->Button_ok : t->Button_Close)->performClick();
                return t->modalResult();
            });
            // Returns after the title dialog has closed. BitBtn1 is disabled in the meantime and
            // must be enabled again afterwards.
            form->BitBtn1->performClick();
            EXPECT_TRUE(inner.allAnswered());
            EXPECT_TRUE(form->BitBtn1->isEnabled());
            EXPECT_EQ(form->caption(), DetailTitleName + QStringLiteral("字段设置窗口"));
            return form->modalResult();
        });
        // The title button ends the designer, which reports no change of layout.
        EXPECT_EQ(d->showModal(), ui::mrCancel);
        EXPECT_FALSE(d->LayoutChanged);
        d->free();
        EXPECT_EQ(DetailTitleName, QStringLiteral("案卷"));
    }
}

TEST_P(TitleName, MainWindowTexts)
{
    // The main window needs the whole schema.
    fixture.reset();
    // The old database was released first; a plain assignment would create the new one while the
    // old one still existed.
    fixture = testsupport::TestDatabase::create(GetParam());
    ASSERT_TRUE(CreateSchema(fixture->database()));
    fixture->exec("INSERT INTO SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME) VALUES ('000001', '第一档案室')");
    testsupport::Responder guard;
    TMainForm *main = ui::createForm<TMainForm>(nullptr);
    ASSERT_TRUE(main->StartedOk());
    // The main window is already open, so the texts below prove that the rename reaches its
    // controls without a restart.
    EXPECT_EQ(save(QStringLiteral("卷内文件")), ui::mrOk);
    EXPECT_EQ(main->N1->caption(), QStringLiteral("卷内文件查询管理"));
    EXPECT_EQ(main->Label43->caption(), QStringLiteral("卷内文件查询管理"));
    EXPECT_EQ(main->ToolButton5->toolTip(), QStringLiteral("卷内文件查询管理"));
    EXPECT_EQ(main->N35->caption(), QStringLiteral("卷内文件电子文档查询"));
    // This label adds 管理 to the document program name, while the menu item N35 shows the name as
    // stored.
    EXPECT_EQ(main->Label2->caption(), QStringLiteral("卷内文件电子文档查询管理"));
    main->free();
}

FC_BOTH_BACKENDS(TitleName);
