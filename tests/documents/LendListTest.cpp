// The lend list of an archive and the lend dialog: automatic and typed lend numbers, a number
// taken by another workstation while this one saves, editing that keeps the number, the
// required values, the borrower pick list and the date pickers, the colours by state, the
// navigation over the archives and the print request.
#include "DocumentsFixture.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "documents/EditArchivesLendFormUnit.h"
#include "documents/LendStateUnit.h"
#include "documents/SelectArchivesLendFormUnit.h"
#include "fieldconfig/SelectEditFormUnit.h"
#include "frame/PrintEntryUnit.h"
#include "lib/DateFormUnit.h"
#include "platform/dbui/DBGrid.h"
#include "platform/ui/Colors.h"

using namespace documentstest;
using testsupport::Responder;

namespace {

// Holds two archives without lendings, the query over them that the list navigates, and the list
// itself. The list uses that query through a plain pointer, so TearDown frees the list before it
// resets the query, and both before the base closes down.
class LendList : public DocumentsTest {
public:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        archive("A1", "2024-001", "基建合同");
        archive("A2", "2024-002", "人事档案");
        masters = archiveQuery();
        grant(7);
        // The print entry is global. It is emptied before and after each test, because the print
        // test registers a lambda that refers to one of its local variables.
        RegisterPrintEntry({});
    }
    void TearDown() override
    {
        if (list)
            list->free();
        list = nullptr;
        RegisterPrintEntry({});
        masters.reset();
        DocumentsTest::TearDown();
    }
    // Deletes the setting before inserting it, so that a test can switch between automatic and
    // typed numbers, as the workstation test does in its loop.
    void automatic(bool on)
    {
        exec(QStringLiteral("DELETE FROM SYS_ID_TABLE WHERE NAME_ID = '档案借阅编号'"));
        exec(QStringLiteral("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('档案借阅编号', :V)"),
             {{"V", on ? QStringLiteral("是") : QStringLiteral("否")}});
    }
    // Writes the row directly, past the dialog and its checks, so a test can set up any number and
    // state. A limit or return date left out is passed as an invalid value and counts as not set.
    void lend(const QString &id, const QString &archive, const QVariant &limit = {}, const QVariant &returned = {},
              const QString &name = QStringLiteral("李华"))
    {
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, LEND_DATE, "
                            "RETURN_LIMIT_DATE, RETURN_DATE) VALUES (:I, :A, :N, :D, :L, :R)"),
             {{"I", id}, {"A", archive}, {"N", name}, {"D", QDate(2024, 4, 1)}, {"L", limit}, {"R", returned}});
    }
    // The list as the archive window opens it, with a hook into its query's posting.
    TSelectArchivesLendForm *open(std::function<void()> beforePost = {})
    {
        // The archives and the rights are set before show(), which already displays the lendings
        // of the current archive. The hook sits on the list's own query, since the dialog edits
        // that query and its save posts through it.
        list = ui::createForm<TSelectArchivesLendForm>(nullptr);
        list->MasterDataSet = masters.get();
        list->Rights = {1, 1, 1, 1, 1, 1, 1, 1};
        if (beforePost)
            list->Query->BeforePost = [beforePost](db::Query &) { beforePost(); };
        list->show();
        pump();
        return list;
    }
    // Runs the dialog (add or edit) with the script.
    void dialog(Responder &r, bool add, std::function<void(TEditArchivesLendForm &)> script)
    {
        // The answer is queued first, because the click below opens the dialog and returns only
        // when it has closed. The script runs inside it and has to press the save button itself;
        // the result given back is always a cancel.
        r.form([script](QDialog *d) {
            auto *f = qobject_cast<TEditArchivesLendForm *>(d);
            EXPECT_NE(f, nullptr);
            if (f)
                script(*f);
            return int(ui::mrCancel);
        });
        (add ? list->button_add : list->button_edit)->performClick();
    }
    QStringList lendIds(const QString &archive)
    {
        return column(QStringLiteral("SELECT LEND_ID FROM ZQ_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = :A ORDER BY LEND_ID"),
                      {{"A", archive}});
    }

    std::unique_ptr<TZQQuery> masters;
    TSelectArchivesLendForm *list = nullptr;
};

// Writes to the dataset field and not to the edit control, so the value is in the row without a
// change of focus.
void fill(TEditArchivesLendForm &f, const QString &name)
{
    f.EditDataSet->fieldByName(QStringLiteral("LEND_NAME")).setAsString(name);
}

} // namespace

TEST_P(LendList, AutomaticNumbersAreDrawnByYearAndCannotBeTyped)
{
    automatic(true);
    // Both older lendings belong to the other archive. The highest number of 2024 ends in 7, so
    // the new one is 202400000008: numbers run on over all archives, and the higher ending 99 of
    // 2023 does not count.
    lend(QStringLiteral("202400000007"), QStringLiteral("A2"));
    lend(QStringLiteral("202300000099"), QStringLiteral("A2"));
    Responder responder;
    open();
    EXPECT_EQ(list->caption(), QStringLiteral("档案借阅录入编辑窗口"));
    EXPECT_EQ(list->Label240->Caption(), QStringLiteral("档案编号: 2024-001  档案名称: 基建合同"));
    dialog(responder, true, [&](TEditArchivesLendForm &f) {
        EXPECT_EQ(f.EditDataSet->fieldByName(QStringLiteral("LEND_ID")).asString(), QStringLiteral("202400000008"));
        EXPECT_EQ(f.EditDataSet->fieldByName(QStringLiteral("LEND_DATE")).value().toDate(), QDate(2024, 5, 6));
        // An automatic number must not be changed by the user, so its field is read-only and left
        // out of the tab order.
        EXPECT_TRUE(f.ZQDBEditLendId->isReadOnly());
        EXPECT_FALSE(f.ZQDBEditLendId->focusPolicy() & Qt::TabFocus);
        EXPECT_EQ(f.Label1->palette().color(QPalette::WindowText), QColor(Qt::blue));
        fill(f, QStringLiteral("王芳"));
        f.button_save->performClick();
        // Edited again: the borrower takes the focus, and the number stays.
        f.button_edit->performClick();
        EXPECT_EQ(f.focusWidget(), f.ZQDBComboEditLendName);
        fill(f, QStringLiteral("王芳芳"));
        f.button_save->performClick();
        EXPECT_EQ(f.EditDataSet->state(), db::dsBrowse);
    });
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(lendIds(QStringLiteral("A1")), QStringList{QStringLiteral("202400000008")});
    EXPECT_EQ(value(QStringLiteral("SELECT LEND_NAME FROM ZQ_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'")).toString(),
              QStringLiteral("王芳芳"));
    EXPECT_EQ(value(QStringLiteral("SELECT CREATE_NAME FROM ZQ_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'")).toString(),
              QStringLiteral("张明"));

    // Editing an older lending from the list keeps its number too.
    list->button1_next->performClick();
    list->Query->first();
    dialog(responder, false, [&](TEditArchivesLendForm &f) {
        fill(f, QStringLiteral("周杰"));
        f.button_save->performClick();
    });
    EXPECT_EQ(lendIds(QStringLiteral("A2")), (QStringList{"202300000099", "202400000007"}));
}

TEST_P(LendList, TypedNumbersAreUniqueOverTheWholeTableAndRequiredValuesAreAskedFor)
{
    automatic(false);
    lend(QStringLiteral("L-0001"), QStringLiteral("A2"));
    Responder responder;
    open();
    dialog(responder, true, [&](TEditArchivesLendForm &f) {
        EXPECT_FALSE(f.ZQDBEditLendId->isReadOnly());
        EXPECT_EQ(f.focusWidget(), f.ZQDBEditLendId);
        struct Step {
            const char *id, *borrower;
            bool clearDate;
            const char *message;
        };
        // Each step has one fault. The last number differs from the stored L-0001 in case and by a
        // trailing blank, and that lending belongs to the other archive; it must still count as a
        // duplicate.
        const Step steps[] = {
            {"", "王芳", false, "必须输入借阅编号"},
            {"L-0002", "王芳", true, "必须选择借阅日期"},
            {"L-0002", "", false, "必须输入借阅人员"},
            {"l-0001 ", "王芳", false, "借阅编号重复"},
        };
        // A refused save leaves the row open with its values, so each step sets all three again.
        // Without this the date cleared in the second step would still be missing in the third,
        // and its message would come instead of the one about the borrower.
        for (const Step &s : steps) {
            f.EditDataSet->fieldByName(QStringLiteral("LEND_ID")).setAsString(QString::fromUtf8(s.id));
            fill(f, QString::fromUtf8(s.borrower));
            if (s.clearDate)
                f.EditDataSet->fieldByName(QStringLiteral("LEND_DATE")).clear();
            else
                f.EditDataSet->fieldByName(QStringLiteral("LEND_DATE")).setValue(QDate(2024, 5, 6));
            responder.message(ui::mrOk, QString::fromUtf8(s.message));
            f.button_save->performClick();
            EXPECT_TRUE(responder.allAnswered()) << s.message;
            EXPECT_EQ(f.EditDataSet->state(), db::dsInsert) << s.message;
        }
        // Only the number needs changing now; the borrower and the date of the last step are still
        // in the open row.
        f.EditDataSet->fieldByName(QStringLiteral("LEND_ID")).setAsString(QStringLiteral("L-0002"));
        f.button_save->performClick();
        EXPECT_EQ(f.EditDataSet->state(), db::dsBrowse);
    });
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(lendIds(QStringLiteral("A1")), QStringList{QStringLiteral("L-0002")});
}

TEST_P(LendList, ANumberSavedMeanwhileByAnotherWorkstation)
{
    for (bool automaticNumbers : {true, false}) {
        SCOPED_TRACE(automaticNumbers ? "automatic" : "typed");
        // Each pass starts with an empty table, so that the first automatic number is 202400000001
        // and the expected numbers do not depend on the pass before.
        exec(QStringLiteral("DELETE FROM ZQ_ARCHIVE_LEND_TABLE"));
        automatic(automaticNumbers);
        // Between this workstation's check and its write, the other one saves the same number
        // without the save's lock (the unique index stops it). On SQLite the save's write lock
        // keeps every writer out from its check to its write: there the other one saves the
        // number after it was drawn or typed, before the save begins.
        const bool whileWriting = GetParam() == db::Backend::PostgreSQL;
        bool raced = false;
        QString taken;
        Responder responder;
        // Takes the number now in the open row and saves it for the other archive over the second
        // connection. It acts once only: a repeated save posts again and calls the hook again, and
        // a second insert would take the next number away as well.
        auto race = [&] {
            if (raced)
                return;
            raced = true;
            taken = list->Query->fieldByName(QStringLiteral("LEND_ID")).asString();
            other->execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME) "
                                          "VALUES (:I, 'A2', '赵敏')"),
                           {{"I", taken}});
        };
        open([&] {
            if (whileWriting)
                race();
        });
        dialog(responder, true, [&](TEditArchivesLendForm &f) {
            if (!automaticNumbers) {
                // A typed number belongs to the user, so the clash is reported and he has to
                // choose another. An automatic one is replaced without a message, and therefore no
                // answer is queued for it.
                f.EditDataSet->fieldByName(QStringLiteral("LEND_ID")).setAsString(QStringLiteral("L-0009"));
                responder.message(ui::mrOk, QStringLiteral("借阅编号重复"));
            }
            fill(f, QStringLiteral("王芳"));
            if (!whileWriting)
                race();
            f.button_save->performClick();
            // A typed number: the row stays open with it for the user to change.
            EXPECT_EQ(f.EditDataSet->state() != db::dsBrowse, !automaticNumbers);
            if (!automaticNumbers) {
                // Another number then goes through.
                f.EditDataSet->fieldByName(QStringLiteral("LEND_ID")).setAsString(QStringLiteral("L-0010"));
                f.button_save->performClick();
                EXPECT_EQ(f.EditDataSet->state(), db::dsBrowse);
            }
        });
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_TRUE(raced);
        EXPECT_EQ(lendIds(QStringLiteral("A2")), QStringList{taken});
        // In the automatic pass the other workstation has 202400000001 and this one ends with
        // 202400000002; in the typed pass L-0009 is taken and L-0010 saved. Together that makes
        // the two rows counted below.
        EXPECT_EQ(lendIds(QStringLiteral("A1")),
                  QStringList{automaticNumbers ? QStringLiteral("202400000002") : QStringLiteral("L-0010")});
        EXPECT_EQ(count(QStringLiteral("ZQ_ARCHIVE_LEND_TABLE")), 2);
        // The list has to go before the pass ends, because its query's hook refers to variables
        // that live only within the pass.
        list->free();
        list = nullptr;
    }
}

// The archive deleted on another desktop (its lendings with it) while a lending of it is added: the
// save is refused as a record gone and the dialog keeps what was typed; no lending of no archive
// is stored.
TEST_P(LendList, ALendingOfAnArchiveDeletedMeanwhileIsRefusedAndKeepsTheValues)
{
    automatic(true);
    Responder responder;
    open();
    dialog(responder, true, [&](TEditArchivesLendForm &f) {
        fill(f, QStringLiteral("王芳"));
        // Deleted over the second connection after the dialog has opened, so the list's own
        // archive query still shows the row and only the save can notice that it is gone.
        other->execute(QStringLiteral("DELETE FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'"));
        responder.message(ui::mrOk, zqquery::RowGoneMessage);
        f.button_save->performClick();
        EXPECT_EQ(f.EditDataSet->state(), db::dsInsert);
        EXPECT_EQ(f.EditDataSet->fieldByName(QStringLiteral("LEND_NAME")).asString(), QStringLiteral("王芳"));
        // The refused row is still open for insert; cancelling drops it, so that nothing is left
        // to be posted when the dialog closes.
        f.button_cancel->performClick();
    });
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_LEND_TABLE")).toInt(), 0);
}

TEST_P(LendList, PickListsAndDatePickers)
{
    exec(QStringLiteral("INSERT INTO ZQ_LEND_NAME_TABLE (LEND_NAME) VALUES ('孙丽')"));
    exec(QStringLiteral("INSERT INTO ZQ_LEND_NAME_TABLE (LEND_NAME) VALUES ('钱进')"));
    automatic(true);
    Responder responder;
    open();
    dialog(responder, true, [&](TEditArchivesLendForm &f) {
        // Queued from inside the running script, because the picker opens on top of the dialog.
        // The answer presses the picker's own OK button and therefore returns no result of its
        // own.
        responder.form([](QDialog *d) {
            auto *picker = qobject_cast<TSelectEditForm *>(d);
            EXPECT_NE(picker, nullptr);
            picker->Query->first();
            picker->Query->next();   // ordered by name: 孙丽, 钱进 as the database sorts them
            picker->button_Ok->performClick();
            return int(ui::mrNone);
        });
        f.ZQDBComboEditLendName->DoButtonClick();
        // Only tested for not being empty, since which of the two names comes second depends on
        // the sort order of the database.
        EXPECT_FALSE(f.EditDataSet->fieldByName(QStringLiteral("LEND_NAME")).asString().isEmpty());
        EXPECT_EQ(f.focusWidget(), f.ZQDBComboEditReturnDate);

        // The limit from the calendar; a cancelled calendar changes nothing.
        responder.form([](QDialog *d) {
            auto *calendar = qobject_cast<TDateForm *>(d);
            calendar->setDate(QDate(2024, 6, 30));
            calendar->button_ok->performClick();
            return int(ui::mrNone);
        });
        f.ZQDBComboEditLimitDate->DoButtonClick();
        EXPECT_EQ(f.EditDataSet->fieldByName(QStringLiteral("RETURN_LIMIT_DATE")).value().toDate(), QDate(2024, 6, 30));
        EXPECT_EQ(f.focusWidget(), f.ZQDBEditNote);
        responder.form([](QDialog *) { return int(ui::mrCancel); });
        f.ZQDBComboEditLimitDate->DoButtonClick();
        EXPECT_EQ(f.EditDataSet->fieldByName(QStringLiteral("RETURN_LIMIT_DATE")).value().toDate(), QDate(2024, 6, 30));
        f.button_save->performClick();
        EXPECT_EQ(f.EditDataSet->state(), db::dsBrowse);
        // In browse state the buttons open nothing.
        f.ZQDBComboEditLendName->DoButtonClick();
        f.ZQDBComboEditLendDate->DoButtonClick();
    });
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(count(QStringLiteral("ZQ_ARCHIVE_LEND_TABLE"), QStringLiteral("RETURN_LIMIT_DATE IS NOT NULL")), 1);
}

TEST_P(LendList, RowsAreColouredByTheirState)
{
    // Working date 2024-05-06.
    struct Case {
        const char *id;
        QVariant limit, returned;
        TLendState state;
    };
    // The limit day itself is still in time: with the working date 2024-05-06 a limit of 05-05 is
    // overdue and one of 05-06 is not. A return date decides before the limit does, so L1,
    // returned a day late, counts as returned.
    const Case cases[] = {
        {"L1", QVariant(QDate(2024, 5, 1)), QVariant(QDate(2024, 5, 2)), TLendState::Returned},
        {"L2", QVariant(), QVariant(), TLendState::OutWithoutLimit},
        {"L3", QVariant(QDate(2024, 5, 5)), QVariant(), TLendState::Overdue},
        {"L4", QVariant(QDate(2024, 5, 6)), QVariant(), TLendState::OutInTime},
        {"L5", QVariant(QDate(2024, 5, 7)), QVariant(), TLendState::OutInTime},
    };
    for (const Case &c : cases)
        lend(QString::fromLatin1(c.id), QStringLiteral("A1"), c.limit, c.returned);
    Responder responder;
    open();
    // Stops the test on a wrong count, because the loop uses the row number as the index into the
    // cases.
    ASSERT_EQ(list->Query->recordCount(), 5);
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(cases[row].id);
        EXPECT_EQ(LendStateOfRow(*list->Query, row), cases[row].state);
        // An unselected cell shows its state by the background, a selected one by the font colour.
        // Lendings without a limit have a separate colour for each, overdue ones the same for
        // both. Returned and timely lendings leave both colours invalid, so the grid's own colours
        // stay.
        for (bool selected : {false, true}) {
            dbui::CellPaint cell;
            cell.row = row;
            cell.selected = selected;
            list->DBGridApplyCellAttr(list->DBGrid, cell);
            switch (cases[row].state) {
            case TLendState::OutWithoutLimit:
                EXPECT_EQ(selected ? cell.fontColor : cell.background, ui::toQColor(selected ? 0xFFACFF : 0xFFD2FF));
                break;
            case TLendState::Overdue:
                EXPECT_EQ(selected ? cell.fontColor : cell.background, ui::toQColor(0xCACAFF));
                break;
            default:
                EXPECT_FALSE(cell.background.isValid());
                EXPECT_FALSE(cell.fontColor.isValid());
            }
        }
    }
    // A return date stored as an empty text counts as not returned.
    EXPECT_EQ(LendStateOf(QStringLiteral(""), QVariant(), QDate(2024, 5, 6)), TLendState::OutWithoutLimit);
    EXPECT_EQ(LendStateOf(QStringLiteral("2024-05-01 00:00:00"), QVariant(), QDate(2024, 5, 6)), TLendState::Returned);
}

TEST_P(LendList, NavigationHeaderAndPrintRequest)
{
    lend(QStringLiteral("L1"), QStringLiteral("A2"));
    Responder responder;
    TPrintRequest seen;
    RegisterPrintEntry([&seen](const TPrintRequest &r) { seen = r; });
    open();
    EXPECT_TRUE(list->Button_Print->isEnabled());
    // Moves the archive query, and the list follows: the second archive has one lending, the first
    // none. At either end a further step shows a message and leaves the archive where it is.
    list->button1_last->performClick();
    EXPECT_EQ(list->Query->recordCount(), 1);
    responder.message(ui::mrOk, QStringLiteral("已到最后一个纪录"));
    list->button1_next->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(list->Label240->Caption(), QStringLiteral("档案编号: 2024-002  档案名称: 人事档案"));
    EXPECT_EQ(list->Query->recordCount(), 1);
    responder.message(ui::mrOk, QStringLiteral("已到第一个纪录"));
    list->button1_first->performClick();
    list->button1_prior->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(list->Query->recordCount(), 0);
    // The first archive has no lending to edit, so the button answers with a message instead of
    // opening the dialog.
    responder.message(ui::mrOk, QStringLiteral("没有档案资料"));
    list->button_edit->performClick();
    EXPECT_TRUE(responder.allAnswered());

    // The archive's print fields come first; printing twice does not add them twice.
    list->MasterPrintFields.append(TPrintFields{QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), QStringLiteral("M"),
                                                true, false});
    list->Button_Print->performClick();
    list->Button_Print->performClick();
    EXPECT_EQ(seen.PrintIndex, QStringLiteral("SelectArchivesLend"));
    EXPECT_EQ(seen.PrintKind, 2);
    EXPECT_EQ(seen.TemplateTable, QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE"));
    EXPECT_EQ(seen.MasterDataSetSpec, QStringLiteral("M,ArchiveForm.Query"));
    EXPECT_EQ(seen.DetailDataSetSpec, QStringLiteral("D,SelectArchivesLendForm.Query"));
    // One archive field was appended above and eleven belong to the lending, which makes 12. If
    // the first print had added its fields to the list for good, the second request would be
    // longer.
    EXPECT_EQ(seen.MasterDetailFields.length(), 12);
    EXPECT_EQ(seen.MasterDetailFields[0].FieldName, QStringLiteral("ARCHIVE_ID"));
    EXPECT_EQ(seen.MasterDetailFields[6].DisplayName, QStringLiteral("借阅备注"));
    EXPECT_EQ(seen.ExcelColumns.length(), 10);
    EXPECT_EQ(seen.ExcelReportName, QStringLiteral("档案借阅单"));
    // For this heading FieldName carries the archive's number itself, not the name of a column.
    EXPECT_EQ(seen.ExcelHeadings[0].FieldName, QStringLiteral("2024-001"));
    EXPECT_EQ(seen.ExcelDataSet, list->Query);
    EXPECT_FALSE(list->Query->controlsDisabled());

    // Without a name caption the header names the number only.
    ArchiveNameCaption.clear();
    // Called directly, because the header text is built only when the lendings are shown; clearing
    // the global caption does not change a header already on the screen.
    list->ShowArchiveLends();
    EXPECT_EQ(list->Label240->Caption(), QStringLiteral("档案编号: 2024-001"));
}

// Tests written with TEST_P run only once the suite is instantiated. The parameter is the backend,
// which the workstation test reads to choose the moment of its clash.
DOCUMENTS_BOTH_BACKENDS(LendList);
