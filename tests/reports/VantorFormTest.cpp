// The template designer: where "保存" writes after each way of opening and saving a template
// (new table, file, catalogue, save-as to a file and to the database, closing), the question
// on closing with changes, and every table and cell command checked on the template it saves.

#include "ReportWindowsFixture.h"

#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "platform/print/LogFont.h"
#include "platform/ui/Controls.h"
#include "reports/DesignerDialogsUnit.h"
#include "reports/MarginkFormUnit.h"
#include "reports/PreviewFormUnit.h"
#include "reports/SavePrintTableEditFormUnit.h"
#include "reports/SavePrintTableFormUnit.h"
#include "reports/SetPrintPaperFormUnit.h"
#include "reports/VantorFormUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace reportwintest;

namespace {

const QString kMaster = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");

// Two fields for both lists, one for detail alone, and an empty entry at the end. The designer's
// lists are expected to show two and three names, so the empty entry must not appear in either.
TPrintFieldsArray archiveFields()
{
    TPrintFieldsArray a;
    a.append({QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), QStringLiteral("M"), true, true});
    a.append({QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"), QStringLiteral("M"), true, true});
    a.append({QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("资料编号"), QStringLiteral("D"), false, true});
    a.append({});
    return a;
}

// A file that cannot be opened gives the same empty result as an empty file, so a test that relies
// on the contents has to rule that out first.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds one designer at a time and calls its commands directly. The dialogs a command will open
// are answered in advance through guard, so those answers have to be queued before the command is
// called.
class Designer : public ReportWindowsTest {
protected:
    void TearDown() override
    {
        if (d) {
            // Marks the design as saved so that freeing a changed window does not stop at the
            // question about saving.
            d->Saved = true;
            d->free();
        }
    }
    TVantorForm *open()
    {
        d = ui::createForm<TVantorForm>(nullptr);
        // The fields and the target are set before show(), as the print window would do for its
        // designer. No mode is set, so the tests start from a designer without a place to save.
        d->DesignFields = archiveFields();
        d->DatabaseName = DossaroSQLDataBase;
        d->PrintIndex = QStringLiteral("ArchiveForm");
        d->PrintType = QStringLiteral("M");
        d->TemplateTable = kMaster;
        d->WorkDate = CurrentDate;
        d->UserName = CurrentUserName;
        d->CompanyValue = CompanyName;
        d->show();
        pump();
        return d;
    }
    // The new-table dialog answered with columns and rows.
    void answerNewTable(int columns, int rows)
    {
        // The numbers are captured by value because the handler runs later, when the dialog opens
        // and this call has long returned.
        guard.form([columns, rows](QDialog *dialog) {
            auto *f = dynamic_cast<TfrmNewTable *>(dialog);
            EXPECT_NE(f, nullptr);
            if (!f)
                return int(ui::mrCancel);
            // The proposed size of 10 rows and 6 columns is checked on every use, before it is
            // replaced. This also shows that an earlier table's size is not carried over.
            EXPECT_EQ(f->RowsEdit->text(), QStringLiteral("10"));
            EXPECT_EQ(f->ColumnsEdit->text(), QStringLiteral("6"));
            f->RowsEdit->setText(QString::number(rows));
            f->ColumnsEdit->setText(QString::number(columns));
            return int(ui::mrOk);
        });
    }
    void newTable(int columns, int rows)
    {
        // The answer comes first: NewTableClick does not return until its dialog has been closed.
        answerNewTable(columns, rows);
        d->NewTableClick();
    }
    TReportCell *cell(int line, int index) { return d->ReportControl1->Line(line)->Cell(index); }
    // Starts from an empty selection, so the next command works on the listed cells alone. The
    // numbers are line first, then cell within the line, both from zero.
    void select(std::initializer_list<std::pair<int, int>> cells)
    {
        d->ReportControl1->ClearSelection();
        for (auto [l, c] : cells)
            d->ReportControl1->AddToSelection(cell(l, c));
    }
    // The template as "保存" writes it, read back.
    std::unique_ptr<TReportTable> saved()
    {
        // Writes the table to its stored form and reads it into a separate object. Checks made on
        // the result cover what a saved template holds, and miss nothing that exists just in the
        // window.
        auto t = std::make_unique<TReportTable>();
        EXPECT_EQ(ReadReportTable(d->ReportControl1->TemplateBytes(), 0, *t), TStreamResult::Ok);
        return t;
    }
    // The state that decides what "保存" does, gathered so that one comparison covers all four
    // values and a failure cannot hide in the one a test forgot.
    struct Modes {
        bool file, catalogue, saved;
        QString fileName;
        bool operator==(const Modes &) const = default;
    };
    Modes modes() const { return {d->FileMode, d->CatalogueMode, d->Saved, d->FileName}; }

    QTemporaryDir dir;
    TVantorForm *d = nullptr;
};

TEST_P(Designer, WhereSaveWritesAfterEachWayOfOpening)
{
    open();
    EXPECT_EQ(d->caption(), QStringLiteral("[无报表]"));
    EXPECT_EQ(modes(), (Modes{false, false, true, {}}));
    // With no mode "保存" stores nothing and asks nothing.
    EXPECT_TRUE(d->SaveTemplate());
    // The answer queue is still empty and no dialog came, so the save with no mode was silent.
    EXPECT_TRUE(guard.allAnswered());

    // A new table: file mode without a file, so "保存" asks for one.
    newTable(3, 2);
    // An untouched new table counts as saved: closing it right away must not raise the question.
    EXPECT_EQ(modes(), (Modes{true, false, true, {}}));
    ASSERT_EQ(d->ReportControl1->LineCount(), 2);
    const QString first = dir.filePath("目录.Rep");
    guard.file(first);
    d->SaveClick();
    EXPECT_EQ(modes(), (Modes{true, false, true, first}));
    EXPECT_EQ(d->caption(), first);
    // The file has to hold exactly the bytes the control produces, with nothing added by the save.
    EXPECT_EQ(fileBytes(first), d->ReportControl1->TemplateBytes());

    // A second new table is refused while one is there; nothing changes.
    answerNewTable(2, 2);
    guard.message(ui::mrOk, QStringLiteral("关闭正在编辑的报表后，才能建立新表格。"));
    d->NewTableClick();
    EXPECT_EQ(d->ReportControl1->Line(0)->CellCount(), 3);
    EXPECT_EQ(modes(), (Modes{true, false, true, first}));

    // Save-as to another file switches "保存" to it.
    select({{0, 0}});
    // Merging a selection of one cell is already enough to mark the design as changed, which gives
    // the save-as something to store.
    d->MergeClick();
    EXPECT_FALSE(d->Saved);
    // Given without an extension to show that save-as adds ".Rep" itself. The mode must then hold
    // the completed name, or the next save would go to another file.
    const QString second = dir.filePath("另一个");
    answerChoice(guard, 2, {QStringLiteral("将报表模板保存到数据库里"), QStringLiteral("将报表模板保存到其它地方")});
    guard.file(second);
    d->SaveAsClick();
    EXPECT_EQ(modes(), (Modes{true, false, true, second + ".Rep"}));
    cell(0, 0)->SetCellText(QStringLiteral("改"));
    d->SaveClick();
    EXPECT_EQ(fileBytes(second + ".Rep"), d->ReportControl1->TemplateBytes());
    // The first file still has the table from before the change, which proves that the save no
    // longer goes there.
    EXPECT_NE(fileBytes(first), d->ReportControl1->TemplateBytes());

    // "关闭": file mode without a name; "保存" then asks for a file again.
    guard.message(ui::mrCancel, QStringLiteral("确实要关闭报表吗？"));
    // Cancelling the question keeps both lines. The same command with mrOk below empties the table
    // and forgets the file name.
    d->CloseClick();
    EXPECT_EQ(d->ReportControl1->LineCount(), 2);
    guard.message(ui::mrOk, QStringLiteral("确实要关闭报表吗？"));
    d->CloseClick();
    EXPECT_EQ(d->ReportControl1->LineCount(), 0);
    EXPECT_EQ(d->caption(), QStringLiteral("[无报表]"));
    EXPECT_EQ(modes(), (Modes{true, false, true, {}}));
    // With no file name the save has to ask, and a cancelled file dialog makes it return false, so
    // a caller that wants to close knows nothing was stored.
    guard.cancelFile();
    EXPECT_FALSE(d->SaveTemplate());

    // Opening a file: its name without folder and extension is the title, whatever the case.
    QFile::copy(first, dir.filePath("年度目录.REP"));
    answerChoice(guard, 2);
    guard.file(dir.filePath("年度目录.REP"));
    d->OpenClick();
    // Folder and extension are removed from 年度目录.REP although the extension is in capitals and
    // differs from the ".Rep" the designer writes.
    EXPECT_EQ(d->TemplateTitle, QStringLiteral("年度目录"));
    EXPECT_EQ(modes(), (Modes{true, false, true, dir.filePath("年度目录.REP")}));
    EXPECT_EQ(d->ReportControl1->Zoom(), 100);

    // A file that is no template leaves the table and where "保存" writes as they were.
    QFile junk(dir.filePath("junk.Rep"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a template");
    junk.close();
    answerChoice(guard, 2);
    guard.file(junk.fileName());
    // What is reported for a broken file is not fixed by this test, so unqueued dialogs are
    // tolerated for this one command and then refused again.
    guard.setLenient(true);
    d->OpenClick();
    guard.setLenient(false);
    EXPECT_EQ(d->FileName, dir.filePath("年度目录.REP"));
    // The broken file is unchanged, so the failed opening did not turn it into the target of a
    // save.
    EXPECT_EQ(fileBytes(junk.fileName()), QByteArray("not a template"));
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

TEST_P(Designer, CatalogueTemplatesAreOpenedSavedAndSavedAsNewOnes)
{
    const QByteArray original = templateOf({{"档案资料", "<Date>"}, {"[档案编号]", "[档案名称]"}});
    addTemplate("ArchiveForm", "档案资料", "M", "200700000007", kMaster, original);
    // Listed in the catalogue with no body behind it, for the case further down where the chosen
    // template cannot be read.
    addTemplate("ArchiveForm", "无模板", "M", "200700000099", kMaster, std::nullopt);
    open();

    // From the database: the catalogue editor of this window and type.
    answerChoice(guard, 1, {QStringLiteral("打开保存在数据库里的报表模板"), QStringLiteral("打开保存在其它地方的报表模板")});
    guard.form([](QDialog *dialog) {
        auto *e = dynamic_cast<TSavePrintTableEditForm *>(dialog);
        EXPECT_NE(e, nullptr);
        if (!e)
            return int(ui::mrCancel);
        EXPECT_EQ(e->PrintIndex, QStringLiteral("ArchiveForm"));
        EXPECT_EQ(e->PrintType, QStringLiteral("M"));
        // The dialog takes the row its query stands on, so locate stands in for the user's click
        // and has to come before the OK handler.
        EXPECT_TRUE(e->Query->locate("PRINT_NAME", QStringLiteral("档案资料")));
        e->Button_OkClick(e);
        return e->modalResult();
    });
    d->OpenClick();
    EXPECT_EQ(d->TemplateId, QStringLiteral("200700000007"));
    EXPECT_EQ(d->TemplateTitle, QStringLiteral("档案资料"));
    // Opening from the database switches to catalogue mode and leaves the file name empty. The two
    // targets exclude each other.
    EXPECT_EQ(modes(), (Modes{false, true, true, {}}));
    EXPECT_EQ(cellTexts(d->ReportControl1->TemplateBytes()), cellTexts(original));

    // "保存" rewrites the body of that template.
    select({{0, 0}});
    d->ReportControl1->SetSelectionText(QStringLiteral("档案资料目录"));
    d->SaveClick();
    // The body is read from the database again, so this shows what was stored and not just what
    // the window displays.
    EXPECT_EQ(cellTexts(*body(kMaster, "200700000007")).first(), QStringLiteral("档案资料目录|<Date>"));
    // and again after its own save; a body another desktop saved since is not written over: the
    // design stays in the window, unsaved
    d->ReportControl1->SetSelectionText(QStringLiteral("第二次"));
    // Works only because a successful save renews the body the designer compares with. If it kept
    // the one read at opening, its own first save would look like another desktop's change.
    d->SaveClick();
    EXPECT_EQ(cellTexts(*body(kMaster, "200700000007")).first(), QStringLiteral("第二次|<Date>"));
    const QByteArray others = templateOf({{"别人的", "<Date>"}});
    // Changes the stored body behind the designer's back. What it last read or wrote is now out of
    // date, and its next save must be refused.
    database->exec("UPDATE " + kMaster + " SET PRINT_TABLE = :B WHERE PRINT_ID = '200700000007'", {{"B", others}});
    d->ReportControl1->SetSelectionText(QStringLiteral("档案资料目录"));
    guard.message(ui::mrOk, QStringLiteral("数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据"));
    d->SaveClick();
    EXPECT_EQ(*body(kMaster, "200700000007"), others);
    EXPECT_EQ(cellTexts(d->ReportControl1->TemplateBytes()).first(), QStringLiteral("档案资料目录|<Date>"));
    bool canClose = true;
    // The refused save left the design marked as changed, so closing asks. Cancel has to come back
    // as false through canClose, which started as true.
    guard.message(ui::mrCancel, QStringLiteral("保存报表按“是”，不保存报表按“否”，取消本次操作按“取消”"));
    d->FormCloseQuery(nullptr, canClose);
    EXPECT_FALSE(canClose);

    // A template whose body is missing: the table stays as it was.
    answerChoice(guard, 1);
    guard.form([](QDialog *dialog) {
        auto *e = static_cast<TSavePrintTableEditForm *>(dialog);
        e->Query->locate("PRINT_NAME", QStringLiteral("无模板"));
        e->Button_OkClick(e);
        return e->modalResult();
    });
    guard.message(ui::mrOk, QStringLiteral("数据库里没有找到报表模版文件"));
    d->OpenClick();
    EXPECT_EQ(cellTexts(d->ReportControl1->TemplateBytes()).first(), QStringLiteral("档案资料目录|<Date>"));
    EXPECT_EQ(d->TemplateId, QStringLiteral("200700000099"));

    // Save-as into the database makes a new template each time, of this window and type.
    auto saveAs = [&](const QString &title) {
        // Choice 1 is the database. The title dialog follows, and its handler keeps its own copy
        // of the title because it runs when that dialog opens.
        answerChoice(guard, 1);
        guard.form([title](QDialog *dialog) {
            auto *t = dynamic_cast<TSavePrintTableForm *>(dialog);
            EXPECT_NE(t, nullptr);
            if (!t)
                return int(ui::mrCancel);
            t->ZQEdit1->setText(title);
            t->Button_OkClick(t);
            return t->modalResult();
        });
        d->SaveAsClick();
    };
    saveAs(QStringLiteral("副本一"));
    const QString copy1 = d->TemplateId;
    // A template made here gets a generated id that begins with BX, so it cannot be the
    // 200700000007 opened at the start.
    EXPECT_TRUE(copy1.startsWith("BX"));
    EXPECT_EQ(d->TemplateTitle, QStringLiteral("副本一"));
    EXPECT_EQ(modes(), (Modes{false, true, true, {}}));
    saveAs(QStringLiteral("副本二"));
    // The second copy must not reuse the first one's id, or it would replace the first copy's
    // body.
    EXPECT_NE(d->TemplateId, copy1);
    EXPECT_EQ(catalogue("ArchiveForm"),
              QStringList({"档案资料/M", "副本二/M", "副本一/M", "无模板/M"}));   // by pinyin
    EXPECT_EQ(cellTexts(*body(kMaster, d->TemplateId)), cellTexts(d->ReportControl1->TemplateBytes()));
    // Later saves go to the newest copy.
    d->ReportControl1->SetSelectionText(QStringLiteral("第二份"));
    // The cell is still selected from before, so the new text reaches the current design. The save
    // belongs to 副本二, while 副本一 keeps the text it was made with.
    d->SaveClick();
    EXPECT_EQ(cellTexts(*body(kMaster, d->TemplateId)).first(), QStringLiteral("第二份|<Date>"));
    EXPECT_EQ(cellTexts(*body(kMaster, copy1)).first(), QStringLiteral("档案资料目录|<Date>"));

    // A title the window has already: nothing is stored, the designer keeps its template.
    const QString before = d->TemplateId;
    answerChoice(guard, 1);
    guard.form([](QDialog *dialog) {
        auto *t = static_cast<TSavePrintTableForm *>(dialog);
        // This title is already taken by the first copy. The check is made per window, and the
        // message comes after the dialog has been confirmed.
        t->ZQEdit1->setText(QStringLiteral("副本一"));
        t->Button_OkClick(t);
        return t->modalResult();
    });
    guard.message(ui::mrOk, QStringLiteral("报表模板标题保存过程发生错误"));
    d->SaveAsClick();
    // The designer still points at 副本二, so the next ordinary save would go there and not to a
    // half-made entry.
    EXPECT_EQ(d->TemplateId, before);
    // Two templates were added at the start and two by save-as, so four rows show that the refused
    // title left none behind.
    EXPECT_EQ(count("SYS_PRINT_NAME_TABLE", "PRINT_INDEX = 'ArchiveForm'"), 4);
    EXPECT_EQ(count(kMaster), 3);   // the two copies and the template opened first

    // The title dialog closed.
    answerChoice(guard, 1);
    guard.form([](QDialog *) { return int(ui::mrCancel); });
    guard.message(ui::mrOk, QStringLiteral("报表模板没有保存到数据库里"));
    d->SaveAsClick();
    EXPECT_EQ(count("SYS_PRINT_NAME_TABLE"), 4);
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

TEST_P(Designer, SavesWithoutTargetOrTableAreRefused)
{
    open();
    struct Case {
        QString id, table, message;
    };
    // A catalogue save needs both an id and a table. Each case leaves out one of them and expects
    // its own message.
    const Case cases[] = {{QString(), kMaster, QStringLiteral("没有报表模板记录编号,报表模板不能保存")},
                          {QStringLiteral("200700000007"), QString(), QStringLiteral("没有保存模板文件的路经或数据表,不能保存报表模板文件")}};
    for (const Case &c : cases) {
        d->CatalogueMode = true;
        d->TemplateId = c.id;
        d->TemplateTable = c.table;
        // Set so that the check after the refusal has a meaning: a save that gave up must not mark
        // the design as saved.
        d->Saved = false;
        guard.message(ui::mrOk, c.message);
        EXPECT_FALSE(d->SaveTemplate());
        EXPECT_FALSE(d->Saved);
    }
    // Opening from the database without a template table.
    answerChoice(guard, 1);
    // The last case of the loop left TemplateTable empty, and that is what makes this opening fail
    // before any catalogue dialog is shown.
    guard.message(ui::mrOk, QStringLiteral("没有保存模板的文件或数据表,不能打开报表模板文件"));
    d->OpenClick();
    // A body that cannot be written: the window stays when it is being closed.
    d->TemplateTable = kMaster;
    d->TemplateId = QStringLiteral("200700000007");
    // With the table gone the write fails in the database itself, after the checks on id and table
    // have passed.
    database->exec("DROP TABLE " + kMaster);
    // Two messages in order: yes to saving, then the report that it failed. A failed save has to
    // count as a refusal to close, since closing would lose the design.
    guard.message(ui::mrYes, QStringLiteral("保存报表按“是”，不保存报表按“否”，取消本次操作按“取消”"));
    guard.message(ui::mrOk, QStringLiteral("报表模板保存过程发生错误"));
    d->close();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->Saved);
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

TEST_P(Designer, ClosingWithChangesAsksWhetherToSave)
{
    struct Case {
        int answer;
        bool closes;
        bool written;
    };
    // Cancel keeps the window and writes nothing, No closes without writing, and Yes writes and
    // then closes.
    for (const Case &c : {Case{ui::mrCancel, false, false}, Case{ui::mrNo, true, false}, Case{ui::mrYes, true, true}}) {
        SCOPED_TRACE(c.answer);
        open();
        newTable(2, 2);
        // The answer's number is part of the name, so a file written in one round cannot satisfy
        // the check of another.
        const QString file = dir.filePath(QStringLiteral("t%1.Rep").arg(c.answer));
        // Set directly so that the Yes round has a target and saves without opening a file dialog.
        d->FileName = file;
        d->InsertLineClick();
        EXPECT_FALSE(d->Saved);
        guard.message(c.answer, QStringLiteral("保存报表按“是”，不保存报表按“否”，取消本次操作按“取消”"));
        d->close();
        EXPECT_EQ(!d->isVisible(), c.closes);
        EXPECT_EQ(QFileInfo::exists(file), c.written);
        // After Cancel and No the design is still unsaved, so the flag is set before the window is
        // freed and no second question comes.
        d->Saved = true;
        d->free();
        d = nullptr;
    }
    // Without changes nothing is asked.
    open();
    newTable(2, 2);
    d->close();
    // No message was queued for this close, so the window had to go without asking.
    EXPECT_FALSE(d->isVisible());
    d->free();
    d = nullptr;
    // Text typed into a cell is a change too.
    open();
    newTable(2, 2);
    d->ReportControl1->AddToSelection(cell(0, 0));
    // Here no table command is involved, so the change must be noticed from the text alone.
    d->ReportControl1->SetSelectionText(QStringLiteral("档案目录"));
    guard.message(ui::mrCancel, QStringLiteral("保存报表按“是”，不保存报表按“否”，取消本次操作按“取消”"));
    d->close();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(guard.allAnswered());
}

TEST_P(Designer, CellCommandsReachTheSavedTemplate)
{
    open();
    newTable(4, 3);
    // Commands that need a current cell say so first and change nothing.
    d->ReportControl1->LastSelectedCell = nullptr;
    // Both pointers are cleared because the designer may treat a cell as current even when nothing
    // is selected. These commands look for a current cell.
    d->ReportControl1->SelectionMark = nullptr;
    // The border, font and colour commands use this wording, the picture and field commands the
    // longer one below. Each text is queued just before its own command.
    guard.message(ui::mrOk, QStringLiteral("请选择单元格!!!"));
    d->BorderClick();
    guard.message(ui::mrOk, QStringLiteral("请选择单元格!!!"));
    d->FontClick();
    guard.message(ui::mrOk, QStringLiteral("请选择单元格!!!"));
    d->ColorClick();
    guard.message(ui::mrOk, QStringLiteral("请先选择单元格!!!"));
    d->PictureClick();
    guard.message(ui::mrOk, QStringLiteral("请先选择单元格!!!"));
    d->MasterFieldClick();
    d->DiagonalClick();   // nothing at all
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();

    // Merge two cells of line 0; split cell (1, 3) into three columns.
    select({{0, 0}, {0, 1}});
    d->MergeClick();
    select({{1, 3}});
    guard.form([](QDialog *dialog) {
        auto *f = dynamic_cast<TVSplitForm *>(dialog);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(ui::mrCancel);
        // Starts at two parts, the smallest split that changes anything, and allows at most 50.
        EXPECT_EQ(f->PartsEdit->value(), 2);
        EXPECT_EQ(f->PartsEdit->maximum(), 50);
        f->PartsEdit->setValue(3);
        return int(ui::mrOk);
    });
    d->VSplitClick();
    // Borders of (2, 0): only the bottom edge, 2 wide; the dialog starts from the cell's edges.
    select({{2, 0}});
    guard.form([](QDialog *dialog) {
        auto *f = static_cast<TBorderForm *>(dialog);
        EXPECT_TRUE(f->LeftCheck->isChecked());
        // Clears all four edges at once, so the bottom edge set next is the only one left. The
        // check in between shows that the button acts on the boxes immediately.
        f->NoneButton->performClick();
        EXPECT_FALSE(f->TopCheck->isChecked());
        f->BottomCheck->setChecked(true);
        f->BottomWidth->setValue(2);
        return int(ui::mrOk);
    });
    d->BorderClick();
    // Diagonals of (2, 1): 左斜线1 and 右斜线3.
    select({{2, 1}});
    guard.form([](QDialog *dialog) {
        auto *f = static_cast<TDiagonalForm *>(dialog);
        // The boxes start from the cell's own diagonals, and a new cell has none.
        for (ui::CheckBox *c : f->Checks)
            EXPECT_FALSE(c->isChecked());
        // Positions 0 and 5 stand for LeftDiagonal1 and RightDiagonal3, which the saved cell must
        // hold joined as bits.
        f->Checks[0]->setChecked(true);
        f->Checks[5]->setChecked(true);
        return int(ui::mrOk);
    });
    d->DiagonalClick();
    // Font of (2, 2) from the font dialog: DejaVu Sans 14 underlined.
    select({{2, 2}});
    guard.form([](QDialog *dialog) {
        auto *f = dynamic_cast<QFontDialog *>(dialog);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(QDialog::Rejected);
        EXPECT_EQ(f->currentFont().pointSize(), 12);   // the cell's font: 宋体 12
        // The dialog's styles carry their translated names: bold is taken from the tool bar.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(14);
        font.setUnderline(true);
        f->setCurrentFont(font);
        return int(QDialog::Accepted);
    });
    d->FontClick();
    // Colours of (2, 3): red text on a yellow ground.
    select({{2, 3}});
    guard.form([&](QDialog *dialog) {
        auto *f = static_cast<TColorForm *>(dialog);
        // The colour answers are queued one at a time from inside the handler, because each button
        // opens its own colour dialog while this one is still open.
        guard.color(QColor(255, 0, 0));
        f->TextButton->performClick();
        guard.color(QColor(255, 255, 0));
        f->BackButton->performClick();
        guard.color(std::nullopt);
        f->BackButton->performClick();   // a cancelled colour dialog keeps the colour
        return int(ui::mrOk);
    });
    d->ColorClick();
    // Alignment: right and bottom on (1, 0); then only left pressed on (1, 1): vertical code 3.
    select({{1, 0}});
    d->right1->performClick();
    d->bottom1->performClick();
    // Display format on (1, 1): a typed text that is no format is not applied.
    select({{1, 1}});
    // Typed into the box without choosing an entry. Since it is not one of the listed formats, the
    // cell keeps its format until the entry at index 3 is chosen.
    d->CellDispFormt->setText(QStringLiteral("#.#"));
    d->DisplayFormatChange();
    d->CellDispFormt->setItemIndex(3);
    d->DisplayFormatChange();
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();

    // All the commands are checked together on the stored form, so a later command that undid an
    // earlier one would show here as well.
    const auto t = saved();
    TReportLine *l0 = t->lines[0], *l1 = t->lines[1], *l2 = t->lines[2];
    EXPECT_EQ(l0->CellCount(), 3);                               // merged
    EXPECT_EQ(l1->CellCount(), 6);                               // split into three
    const TReportCell *border = l2->FCells[0];
    EXPECT_FALSE(border->FLeftEdge.visible || border->FTopEdge.visible || border->FRightEdge.visible);
    EXPECT_TRUE(border->FBottomEdge.visible);
    EXPECT_EQ(border->FBottomEdge.width, 2);
    EXPECT_EQ(l2->FCells[1]->FDiagonal, quint32(LeftDiagonal1 | RightDiagonal3));
    EXPECT_EQ(l2->FCells[2]->FLogFont.faceName(), QStringLiteral("DejaVu Sans"));
    // The height is in pixels and negative, as is usual for a Windows LOGFONT: 14 points at 96
    // dots per inch are 14 * 96 / 72 = 18.67, rounded to 19.
    EXPECT_EQ(l2->FCells[2]->FLogFont.height, -19);
    EXPECT_EQ(l2->FCells[2]->FLogFont.underline, 1);
    // A colour reference keeps red in the lowest byte, so red is 0x0000FF. Yellow is red and green
    // together, hence 0x00FFFF on the next line.
    EXPECT_EQ(l2->FCells[3]->FTextColor, TColorRef(0x0000FF));
    EXPECT_EQ(l2->FCells[3]->FBackColor, TColorRef(0x00FFFF));
    EXPECT_EQ(l1->FCells[0]->FHorzAlign, 2);
    EXPECT_EQ(l1->FCells[0]->FVertAlign, 2);
    // This is the entry at index 3. Had the typed "#.#" been applied or had it blocked the later
    // choice, another text would stand here.
    EXPECT_EQ(l1->FCells[1]->FCellDispformat, QStringLiteral("0,.00"));
}

TEST_P(Designer, FieldsFunctionsAndPicturesGoIntoTheSelectedCells)
{
    open();
    // The detail-only field 资料编号 is missing from the master list and present in the detail list,
    // while fields with both flags appear in each.
    EXPECT_EQ(d->MasterListBox->items(), QStringList({"档案编号", "档案名称"}));
    EXPECT_EQ(d->DetailListBox->items(), QStringList({"档案编号", "档案名称", "资料编号"}));
    newTable(4, 2);
    EXPECT_EQ(d->fontbox->text(), QStringLiteral("宋体"));
    EXPECT_EQ(d->fontsize->text(), QStringLiteral("9"));

    // No field chosen; then the current cell no longer selected.
    select({{0, 0}, {0, 1}, {0, 2}});
    guard.message(ui::mrOk, QStringLiteral("没有选择数据字段"));
    d->MasterFieldClick();
    d->MasterListBox->setCurrentRow(1);
    // Kept in a local because taking the cell out of the selection may also clear
    // LastSelectedCell. The two lines that follow make a state in which a current cell exists but
    // is not selected.
    TReportCell *current = d->ReportControl1->LastSelectedCell;
    d->ReportControl1->RemoveFromSelection(current);
    d->ReportControl1->LastSelectedCell = current;
    // A current cell alone is not enough: the marker goes into selected cells, so this state has a
    // message of its own.
    guard.message(ui::mrOk, QStringLiteral("请先选择单元格"));
    d->MasterFieldClick();

    // Three selected cells get the marker and the toolbar's font (黑体 11 bold italic).
    select({{0, 0}, {0, 1}, {0, 2}});
    // The toolbar is set before the field is inserted, because inserting also gives the cells the
    // font that the toolbar shows at that moment.
    d->fontbox->setItemIndex(d->fontbox->findText(QStringLiteral("黑体")));
    d->fontsize->setText(QStringLiteral("11"));
    d->italic->setChecked(true);
    d->bold->setChecked(true);
    d->MasterFieldClick();
    // A detail field, then a function.
    select({{1, 0}});
    d->DetailListBox->setCurrentRow(2);
    d->DetailFieldClick();
    select({{1, 1}});
    // The list holds the name without its opening bracket. The cell receives "<PageNum/>", so the
    // brackets are added on insertion.
    d->Lsum->setItemIndex(d->Lsum->findText(QStringLiteral("PageNum/")));
    d->LsumChange();
    // A size that is no number gives 9 points.
    select({{1, 2}});
    d->fontsize->setText(QStringLiteral("大"));
    d->FontChange();

    // A picture into (1, 3), a file that is no picture, then cleared from (1, 2).
    const QString bmp = dir.filePath("logo.bmp");
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        ASSERT_TRUE(image.save(bmp, "BMP"));
    }
    select({{1, 2}});
    // Cell (1, 2) gets a picture first so that there is something to clear at the end.
    guard.file(bmp);
    d->PictureClick();
    select({{1, 3}});
    guard.file(bmp);
    d->PictureClick();
    // No file of this name was created, so loading fails. The cell must keep the picture it was
    // given just before.
    guard.file(dir.filePath("nothing.jpg"));
    d->PictureClick();   // swallowed: the picture stays
    select({{1, 2}});
    d->ClearPictureClick();
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();

    const auto t = saved();
    for (int i = 0; i < 3; ++i) {
        const TReportCell *c = t->lines[0]->FCells[i];
        // A master field is written in braces and a detail field in square brackets, which is how
        // the saved template tells the two kinds apart.
        EXPECT_EQ(c->FCellText, QStringLiteral("{档案名称}")) << i;
        EXPECT_EQ(c->FLogFont.faceName(), QStringLiteral("黑体"));
        // 11 points at 96 dots per inch are 11 * 96 / 72 = 14.67 pixels, rounded to 15. Weight 700
        // is the usual value for bold.
        EXPECT_EQ(c->FLogFont.height, -15);
        EXPECT_EQ(c->FLogFont.italic, 1);
        EXPECT_EQ(c->FLogFont.weight, 700);
    }
    // The fourth cell was not selected, so neither the marker nor anything else may have reached
    // it.
    EXPECT_EQ(t->lines[0]->FCells[3]->FCellText, QString());
    EXPECT_EQ(t->lines[1]->FCells[0]->FCellText, QStringLiteral("[资料编号]"));
    EXPECT_EQ(t->lines[1]->FCells[1]->FCellText, QStringLiteral("<PageNum/>"));
    // A size that cannot be read falls back to 9 points, and 9 * 96 / 72 is exactly 12 pixels.
    EXPECT_EQ(t->lines[1]->FCells[2]->FLogFont.height, -12);
    // The flag is off in the cleared cell and still on in its neighbour, so clearing touched the
    // selected cell alone.
    EXPECT_FALSE(t->lines[1]->FCells[2]->FbmpYn);
    EXPECT_TRUE(t->lines[1]->FCells[3]->FbmpYn);
    EXPECT_FALSE(t->lines[1]->FCells[3]->FBmp.isEmpty());
}

TEST_P(Designer, ThePageSetUpSetsMarginsAndPaperOrPutsThePaperBack)
{
    open();
    newTable(2, 2);
    // Taken before the dialog, so the restored width is compared with what was really there and
    // not with a fixed number.
    const int width = d->ReportControl1->PageWidth();
    // A custom paper of 150 x 100 mm, then cancelled: the paper and page size come back.
    guard.form([&](QDialog *dialog) {
        auto *m = dynamic_cast<TMarginkForm *>(dialog);
        EXPECT_NE(m, nullptr);
        if (!m)
            return int(ui::mrCancel);
        EXPECT_EQ(m->LeftEdit->value(), 20);
        // The answers for the inner dialogs are queued from inside this handler, right before the
        // button that opens them. The first chooses the custom size and the second fills it in.
        answerChoice(guard, 1, {QStringLiteral("设置自定义纸张大小"), QStringLiteral("设置标准纸张大小")});
        guard.form([](QDialog *p) {
            auto *f = static_cast<TSetPrintPaperForm *>(p);
            f->WidthEdit->setText("150");
            f->HeightEdit->setText("100");
            return int(ui::mrOk);
        });
        m->SetupButton->performClick();
        // The new paper takes effect while the dialog is still open. Cancelling therefore has to
        // put back the old paper, not merely skip applying the new one.
        EXPECT_EQ(d->ReportControl1->PageWidth(), 541);
        // 256 marks the custom paper here; after the cancel the control must no longer have it.
        EXPECT_EQ(d->ReportControl1->PaperSize, 256);
        m->CancelButton->performClick();
        return m->modalResult();
    });
    d->PageSetupClick();
    EXPECT_EQ(d->ReportControl1->PageWidth(), width);
    EXPECT_NE(d->ReportControl1->PaperSize, 256);
    // Setting a paper and putting it back leaves no change, so the design still counts as saved.
    // Confirmed margins below do mark it as changed.
    EXPECT_TRUE(d->Saved);

    // New margins confirmed.
    guard.form([](QDialog *dialog) {
        auto *m = static_cast<TMarginkForm *>(dialog);
        m->LeftEdit->setValue(25);
        m->BottomEdit->setValue(5);
        m->OkButton->performClick();
        return m->modalResult();
    });
    d->PageSetupClick();
    EXPECT_FALSE(d->Saved);
    const auto t = saved();
    EXPECT_EQ(t->settings.leftMarginMm, 25);
    EXPECT_EQ(t->settings.bottomMarginMm, 5);
    // Margins are kept both in millimetres and in pixels. 25 mm comes out as 90 pixels, so
    // confirming the dialog has to update the two together.
    EXPECT_EQ(t->settings.leftMarginPx, 90);
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

// Whatever the designer makes, the template it saves opens again and is the same table: merged
// blocks, every line style, pictures, long Chinese texts, the largest fonts, papers and margins.
TEST_P(Designer, EveryTemplateItSavesReopensUnchanged)
{
    const QString longText = QString(1500, QChar(0x6863));   // 档 x 1500: 3000 GBK bytes
    // Enters text as a user would, through the cell's own editor, so that whatever the editor does
    // to the text is part of the test. It needs a visible cell, as it works by a double-click.
    auto typeInto = [&](int line, int index, const QString &text) {
        TReportControl *rc = d->ReportControl1;
        // A fixed zoom of 100 comes before the position is worked out, since the point to click
        // depends on the zoom.
        rc->SetZoom(100);
        const TRect r = cell(line, index)->FCellRect;
        // ToControl turns the cell's rectangle into control coordinates. The offset moves the
        // click off the corner and into the cell, away from the borders.
        QTest::mouseDClick(rc, Qt::LeftButton, {}, rc->ToControl(r).topLeft() + QPoint(15, 8));
        // A failing assertion leaves this lambda alone, and the test goes on with the remaining
        // steps.
        ASSERT_TRUE(rc->CellEditorVisible()) << line << "," << index;
        rc->CellEditor()->setPlainText(text);
        rc->CloseCellEditor();   // the cell took the text as it was typed
    };
    // The bits stand for left 1, top 2, right 4 and bottom 8. The value 5 therefore sets the left
    // and right edges and clears the other two.
    auto borders = [&](std::initializer_list<std::pair<int, int>> cells, int bits, int width) {
        select(cells);
        guard.form([bits, width](QDialog *dialog) {
            auto *f = static_cast<TBorderForm *>(dialog);
            f->LeftCheck->setChecked(bits & 1);
            f->TopCheck->setChecked(bits & 2);
            f->RightCheck->setChecked(bits & 4);
            f->BottomCheck->setChecked(bits & 8);
            for (QSpinBox *w : {f->LeftWidth, f->TopWidth, f->RightWidth, f->BottomWidth})
                w->setValue(width);
            return int(ui::mrOk);
        });
        d->BorderClick();
    };
    auto picture = [&](int line, int index, const QString &file) {
        select({{line, index}});
        guard.file(file);
        d->PictureClick();
    };
    auto font = [&](std::initializer_list<std::pair<int, int>> cells, const QString &points) {
        select(cells);
        d->fontsize->setText(points);
        d->FontChange();
    };
    const QString bmp = dir.filePath("章.bmp"), png = dir.filePath("照片.png");
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(30, 90, 160));
        ASSERT_TRUE(image.save(bmp, "BMP"));
        QImage photo(1200, 900, QImage::Format_ARGB32);
        // Half transparent, so the test also covers a picture with an alpha channel beside the
        // plain one.
        photo.fill(QColor(200, 120, 40, 128));
        ASSERT_TRUE(photo.save(png, "PNG"));
    }

    struct Case {
        const char *name;
        // A function and not a finished table, because each design needs the designer that the
        // loop below opens for it.
        std::function<void()> design;
    } cases[] = {
        {"merged blocks, every line style and pictures",
         [&] {
             select({{0, 0}, {0, 1}});
             d->MergeClick();                                   // across
             select({{1, 0}, {2, 0}, {3, 0}});
             d->MergeClick();                                   // down, three lines
             select({{1, 2}, {1, 3}, {2, 2}, {2, 3}});
             d->MergeClick();                                   // a block of two by two
             int k = 0;
             for (int line = 4; line < 8; ++line)
                 for (int index = 0; index < 4; ++index, ++k)
                     borders({{line, index}}, k, 1 + k % 2);   // the 16 edge patterns, 1 and 2 wide
             select({{3, 1}});
             guard.form([](QDialog *dialog) {
                 for (ui::CheckBox *c : static_cast<TDiagonalForm *>(dialog)->Checks)
                     c->setChecked(true);
                 return int(ui::mrOk);
             });
             d->DiagonalClick();
             // This cell lies just below the block of two by two, and the next picture goes
             // between the two merged blocks, so pictures and merged cells lie side by side.
             picture(3, 2, bmp);
             picture(1, 1, png);
             // Typed into the cell merged over three lines, with a line break inside the text.
             typeInto(1, 0, QStringLiteral("档案编号\n(合并)"));
         }},
        {"long Chinese texts in the largest fonts",
         [&] {
             typeInto(5, 3, longText);
             typeInto(3, 2, QStringLiteral("杭州市档案馆\n") + QString(700, QChar(0x9986)));
             typeInto(2, 1, longText);
             typeInto(1, 0, longText);
             typeInto(0, 0, longText);
             // Both cells already hold the full 1500 characters, so the merged cell has to take
             // and save twice the text of any single cell.
             select({{0, 0}, {1, 0}});
             d->MergeClick();                                   // two full texts joined
             // The fonts are set after all the typing, so the double-clicks still meet cells laid
             // out in the ordinary size.
             font({{0, 0}, {2, 1}}, QStringLiteral("2000"));
             font({{3, 2}}, QStringLiteral("99999999"));
             font({{5, 3}}, QStringLiteral("1500"));
         }},
        {"the largest custom paper and margins",
         [&] {
             guard.form([&](QDialog *dialog) {
                 auto *m = static_cast<TMarginkForm *>(dialog);
                 answerChoice(guard, 1, {QStringLiteral("设置自定义纸张大小"), QStringLiteral("设置标准纸张大小")});
                 guard.form([](QDialog *p) {
                     auto *f = static_cast<TSetPrintPaperForm *>(p);
                     // Far larger than any real sheet. Whatever size the designer makes of it has
                     // to be one that its own template can store and read back.
                     f->WidthEdit->setText(QStringLiteral("9999999"));
                     f->HeightEdit->setText(QStringLiteral("9999999"));
                     return int(ui::mrOk);
                 });
                 m->SetupButton->performClick();
                 // The limits are taken from the boxes themselves, so the test stays at the edge
                 // if a range is changed: left and top as large as they go, right and bottom as
                 // small.
                 m->LeftEdit->setValue(m->LeftEdit->maximum());
                 m->TopEdit->setValue(m->TopEdit->maximum());
                 m->RightEdit->setValue(m->RightEdit->minimum());
                 m->BottomEdit->setValue(m->BottomEdit->minimum());
                 m->OkButton->performClick();
                 return m->modalResult();
             });
             d->PageSetupClick();
             // Typing comes after the page set-up, so the last cell is laid out on the new paper
             // and its long text is saved along with it.
             typeInto(7, 3, longText);
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each design starts in a new designer. The last one is left to TearDown.
        if (d) {
            d->Saved = true;
            d->free();
            d = nullptr;
        }
        open();
        // Four columns and eight rows, so the cells used by the designs, up to (7, 3), all exist.
        newTable(4, 8);
        c.design();
        const QString file = dir.filePath(QStringLiteral("模板%1.Rep").arg(++n));
        guard.file(file);
        d->SaveClick();
        EXPECT_TRUE(guard.allAnswered()) << c.name << ": " << guard.messageTexts().join('|').toStdString();
        const QByteArray saved = fileBytes(file);
        // An unreadable file also gives empty bytes, so this has to hold before the comparisons
        // that follow can prove anything.
        ASSERT_FALSE(saved.isEmpty()) << c.name;
        EXPECT_EQ(d->ReportControl1->TemplateBytes(), saved) << c.name;
        // A control of its own with no designer around it, so nothing left over from the editing
        // can help the template to load.
        TReportControl reopened;
        ASSERT_TRUE(reopened.LoadTemplateFile(file)) << c.name;
        // Saving what was just loaded must give the same bytes again. A value that was cut,
        // rounded or dropped on reading would show up as a difference.
        EXPECT_EQ(reopened.TemplateBytes(), saved) << c.name;
        EXPECT_TRUE(guard.allAnswered()) << c.name << ": " << guard.messageTexts().join('|').toStdString();
    }
}

// Needs no database and no designer, so it stands outside the parameterised suite and runs once.
TEST(DesignerDialogs, NewTableCountsAreNumbers)
{
    testsupport::Responder guard;
    auto *f = ui::createForm<TfrmNewTable>(nullptr);
    EXPECT_EQ(f->Rows(), 10);
    EXPECT_EQ(f->Columns(), 6);
    // An empty box is not read as zero or as the default of 10; asking for the number throws, and
    // the caller has to deal with that.
    f->RowsEdit->setText(QString());
    EXPECT_THROW(f->Rows(), core::ConvertError);
    f->free();
}

// Runs the designer tests on both databases, as templates are stored as binary bodies in the
// catalogue's tables on each.
INSTANTIATE_TEST_SUITE_P(Backends, Designer, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
