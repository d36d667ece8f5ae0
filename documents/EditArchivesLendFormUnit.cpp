/*
 * Adds or edits one lending of an archive in the dataset its opener hands over. EditDataSet,
 * MasterRecordId, the start flags and AutoNumbered have to be set before the dialog is shown,
 * because FormShow acts on them at once and begins the add or the edit. The pickers write to the
 * row only while editing() holds. A save checks the required editors first, then runs the base
 * window's save under a check that the archive still exists, and draws an automatic lend number
 * again when the number is already taken.
 */
#include "documents/EditArchivesLendFormUnit.h"

#include "archive/ArchiveRulesUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "documents/DocumentsControls.h"
#include "fieldconfig/SelectEditFormUnit.h"
#include "lib/DateFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/TabOrder.h"

#include <QDate>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScopeGuard>

namespace {

// Another workstation saved a lending with this number since the check ran.
bool isDuplicateKey(const core::Error &e)
{
    // The cast gives null for an error that did not come from the database engine, which then
    // counts as no duplicate. One key violation among several entries is enough.
    if (const auto *engine = dynamic_cast<const core::EngineError *>(&e))
        for (const core::EngineErrorEntry &entry : engine->entries())
            if (entry.errorCode == core::engine::KeyViolation)
                return true;
    return false;
}

// A label draws its text with WindowText and a line edit with Text, so both roles are set and one
// function serves the caption and the editor.
void paintBlue(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    p.setColor(QPalette::Text, Qt::blue);
    w->setPalette(p);
}

} // namespace

TEditArchivesLendForm::TEditArchivesLendForm(QWidget *owner) : TZQBasePopEditShowForm(owner)
{
    setObjectName(QStringLiteral("EditArchivesLendForm"));
    setPosition(ui::Position::MainFormCenter);
    // The editors follow the state: read-only in browse, editable while a row is added or edited.
    DS->ActiveColor = true;
    // Hidden here and also moved out of sight by resizeEvent.
    Button_Print->setVisible(false);
    button_Ok->setVisible(false);
    auto label = [this](const QString &caption, const QString &name) {
        auto *l = new ui::Label(Panel1, caption);
        ui::setName(l, name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto edit = [this](const QString &name, const QString &field) {
        auto *e = new TZQDBEdit(Panel1);
        ui::setName(e, name);
        e->setDataSource(DS);
        e->setDataField(field);
        return e;
    };
    auto combo = [this](const QString &name, const QString &field) {
        auto *e = new TZQDBComboEdit(Panel1);
        ui::setName(e, name);
        e->SetGlyphKind(gkEllipsis);
        e->SetDataSource(DS);
        e->SetDataField(field);
        return e;
    };
    Label1 = label(QStringLiteral("借阅编号"), QStringLiteral("Label1"));
    ZQDBEditLendId = edit(QStringLiteral("ZQDBEditLendId"), QStringLiteral("LEND_ID"));
    Label2 = label(QStringLiteral("借阅日期"), QStringLiteral("Label2"));
    ZQDBComboEditLendDate = combo(QStringLiteral("ZQDBComboEditLendDate"), QStringLiteral("LEND_DATE"));
    Label3 = label(QStringLiteral("借阅人员"), QStringLiteral("Label3"));
    ZQDBComboEditLendName = combo(QStringLiteral("ZQDBComboEditLendName"), QStringLiteral("LEND_NAME"));
    Label4 = label(QStringLiteral("归还期限"), QStringLiteral("Label4"));
    ZQDBComboEditLimitDate = combo(QStringLiteral("ZQDBComboEditLimitDate"), QStringLiteral("RETURN_LIMIT_DATE"));
    Label5 = label(QStringLiteral("归还日期"), QStringLiteral("Label5"));
    ZQDBComboEditReturnDate = combo(QStringLiteral("ZQDBComboEditReturnDate"), QStringLiteral("RETURN_DATE"));
    Label6 = label(QStringLiteral("备注"), QStringLiteral("Label6"));
    ZQDBEditNote = edit(QStringLiteral("ZQDBEditNote"), QStringLiteral("NOTE"));

    ZQDBComboEditLendName->OnButtonClick = [this](QObject *) { PickLendName(); };
    // The focus moves on only when a date was stored; after a cancelled choice it stays where it
    // was.
    ZQDBComboEditLendDate->OnButtonClick = [this](QObject *) {
        if (PickDate(ZQDBComboEditLendDate, QStringLiteral("LEND_DATE")))
            ZQDBComboEditLendName->setFocus();
    };
    // From the limit the focus goes straight to the note and passes over the return date.
    ZQDBComboEditLimitDate->OnButtonClick = [this](QObject *) {
        if (PickDate(ZQDBComboEditLimitDate, QStringLiteral("RETURN_LIMIT_DATE")))
            ZQDBEditNote->setFocus();
    };
    ZQDBComboEditReturnDate->OnButtonClick = [this](QObject *) {
        PickDate(ZQDBComboEditReturnDate, QStringLiteral("RETURN_DATE"));
    };
    // Enter in a date edit picks the date; the focus stays when the picker was cancelled.
    ZQDBComboEditLendDate->OnSelect = [this](bool &stay) {
        stay = !PickDate(ZQDBComboEditLendDate, QStringLiteral("LEND_DATE"));
    };
    ZQDBComboEditLimitDate->OnSelect = [this](bool &stay) {
        stay = !PickDate(ZQDBComboEditLimitDate, QStringLiteral("RETURN_LIMIT_DATE"));
    };
    ZQDBComboEditReturnDate->OnSelect = [this](bool &stay) {
        stay = !PickDate(ZQDBComboEditReturnDate, QStringLiteral("RETURN_DATE"));
    };
    // Tab follows the reading order of the rows, numbered 1 for the lend number to 6 for the note.
    int order = 1;
    for (QWidget *w : {static_cast<QWidget *>(ZQDBEditLendId), static_cast<QWidget *>(ZQDBComboEditLendDate),
                       static_cast<QWidget *>(ZQDBComboEditLendName), static_cast<QWidget *>(ZQDBComboEditLimitDate),
                       static_cast<QWidget *>(ZQDBComboEditReturnDate), static_cast<QWidget *>(ZQDBEditNote)})
        ui::setTabOrder(w, order++);
    // Sized after every label and editor exists, since resizeEvent places them through their
    // pointers. The fixed size takes over the size just set, so the two calls cannot be swapped.
    setClientSize(807, 153);
    setFixedSize(size());
}

void TEditArchivesLendForm::resizeEvent(QResizeEvent *e)
{
    TZQBasePopEditShowForm::resizeEvent(e);
    const int w = width(), h = height();
    Panel2->setGeometry(0, h - 40, w, 40);
    Panel1->setGeometry(0, 0, w, h - 40);
    // Editors start 64 to the right of their label. At the width of 807 the third column ends at
    // 536 + 64 + 190 = 790, and the note, starting at 8 + 64 = 72 and 718 wide, ends at 790 too,
    // so a change to a column has to be carried over to the note's width.
    const int rowTop[] = {12, 40, 68};
    const int columnLeft[] = {8, 272, 536};
    auto place = [&](ui::Label *l, QWidget *editor, int row, int columnIndex, int width) {
        l->setGeometry(columnLeft[columnIndex], rowTop[row], 60, 21);
        editor->setGeometry(columnLeft[columnIndex] + 64, rowTop[row], width, 21);
    };
    place(Label1, ZQDBEditLendId, 0, 0, 190);
    place(Label2, ZQDBComboEditLendDate, 0, 1, 190);
    place(Label3, ZQDBComboEditLendName, 0, 2, 190);
    place(Label4, ZQDBComboEditLimitDate, 1, 0, 190);
    place(Label5, ZQDBComboEditReturnDate, 1, 1, 190);
    place(Label6, ZQDBEditNote, 2, 0, 718);
    const int bw = 76, pitch = 79;
    PlaceButtonRow({Button_add, button_edit, button_delete, button_save, button_cancel, button_close, button1_first,
                    button1_prior, button1_next, button1_last},
                   w, 8, bw, pitch);
    // Top 1000 lies far below the 40 high button band, so neither button could be seen there.
    Button_Print->setGeometry(0, 1000, bw, 25);
    button_Ok->setGeometry(0, 1000, bw, 25);
}

// True while a row is open for input. Without a dataset it is false, so callers need no null check
// of their own before they touch the row.
bool TEditArchivesLendForm::editing() const
{
    return EditDataSet && (EditDataSet->state() == db::dsInsert || EditDataSet->state() == db::dsEdit);
}

void TEditArchivesLendForm::FormCreate(QObject *sender)
{
    TZQBasePopEditShowForm::FormCreate(sender);
    setCaption(QStringLiteral("档案借阅录入编辑窗口"));
    ZQChild->RestoreTop = 160;
}

void TEditArchivesLendForm::LockAutoLendId()
{
    // With typed numbers the editor stays an ordinary one and keeps its place in the Tab order.
    if (!AutoNumbered)
        return;
    paintBlue(Label1);
    paintBlue(ZQDBEditLendId);
    // Read-only in every state and out of the Tab order.
    ui::setTag(ZQDBEditLendId, 3);
    ZQDBEditLendId->setFocusPolicy(Qt::ClickFocus);
}

void TEditArchivesLendForm::FormShow(QObject *sender)
{
    LockAutoLendId();
    TZQBasePopEditShowForm::FormShow(sender);
    setTop(50);
    // The add or edit may be refused with an abort. It is swallowed here so that the dialog still
    // opens, only without a row in input; the focus below is therefore set only if editing()
    // holds.
    try {
        if (StartInAdd)
            Button_addClick(this);
        else if (StartInEdit)
            button_editClick(this);
    } catch (const core::Abort &) {
    }
    if (editing())
        (AutoNumbered ? static_cast<QWidget *>(ZQDBComboEditLendName) : ZQDBEditLendId)->setFocus();
}

void TEditArchivesLendForm::Button_addClick(QObject *sender)
{
    TZQBasePopEditShowForm::Button_addClick(sender);
    // Ties the new lending to its archive. It has to follow the base call, which opens the new
    // row; if that call throws, no field is touched.
    EditDataSet->fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).setAsString(MasterRecordId);
}

void TEditArchivesLendForm::button_editClick(QObject *sender)
{
    TZQBasePopEditShowForm::button_editClick(sender);
    (AutoNumbered ? static_cast<QWidget *>(ZQDBComboEditLendName) : ZQDBEditLendId)->setFocus();
}

void TEditArchivesLendForm::button_saveClick(QObject *sender)
{
    // Without an open dataset there is nothing to save, and the abort stops the caller as well.
    if (!EditDataSet || !EditDataSet->active())
        throw core::Abort();
    const struct {
        const char *message;
        QLineEdit *editor;
    } required[] = {
        {"必须输入借阅编号", ZQDBEditLendId},
        {"必须选择借阅日期", ZQDBComboEditLendDate},
        {"必须输入借阅人员", ZQDBComboEditLendName},
    };
    // The editors' text is tested, not the fields, and blanks alone count as empty. The first gap
    // is reported and focused, and the row stays open because the base save is not reached. The
    // return limit, return date and note may stay empty.
    if (editing())
        for (const auto &r : required)
            if (r.editor->text().trimmed().isEmpty()) {
                MessageWarn(QString::fromUtf8(r.message));
                r.editor->setFocus();
                return;
            }
    // Remembered before the first try, because after a failed save the row may be reopened by
    // EditData and its state would no longer tell a new row from an edited one.
    const bool added = EditDataSet->state() == db::dsInsert;
    // A number that another workstation saved meanwhile: an automatic one is drawn again, a
    // typed one is refused; the row stays open in both cases until it is saved or cancelled.
    for (int attempt = 0;; ++attempt) {
        // The archive may have been deleted on another desktop since the list showed it (its
        // lendings with it): a lending saved then would belong to no archive. Looked at in the
        // save's transaction with the archive's row locked, as its deletion locks it.
        const QString record = MasterRecordId;
        // Runs inside the save, so it captures its own copy of the id. StatusForChange reports
        // through present whether the archive was found.
        EditDataSet->LockedCheck.Holds = [record] {
            bool present = false;
            StatusForChange(record, &present);
            return present;
        };
        EditDataSet->LockedCheck.Refuse = [] { MessageWarn(zqquery::RowGoneMessage); };
        // The check is meant for this one save. The guard clears it on every way out of the round,
        // exceptions included, so that no later save on the shared query runs it; the next round
        // sets it again.
        auto once = qScopeGuard([this] {
            if (EditDataSet)
                EditDataSet->LockedCheck = {};
        });
        try {
            TZQBasePopEditShowForm::button_saveClick(sender);
            return;
        } catch (const core::Abort &) {
            // An abort goes straight to the caller and is not looked at as a duplicate.
            throw;
        } catch (const core::Error &e) {
            if (!isDuplicateKey(e))
                throw;
            // The row must be in input again before a number can be redrawn or corrected.
            if (!editing())
                EditDataSet->EditData();
            // Attempts count from 0, so a new row with automatic numbers is saved at most ten
            // times: failures 0 to 8 each draw another number, and failure 9 is reported like a
            // typed duplicate.
            if (!added || !AutoNumbered || attempt >= 9) {
                MessageWarn(QStringLiteral("借阅编号重复"));
                ZQDBEditLendId->setFocus();
                return;
            }
            EditDataSet->FillInsertField(QStringLiteral("LEND_ID"));
        }
    }
}

void TEditArchivesLendForm::PickLendName()
{
    if (!editing())
        return;
    QString value = EditDataSet->fieldByName(QStringLiteral("LEND_NAME")).asString();
    if (!SelectFromPickList(QStringLiteral("LEND_NAME"), QStringLiteral("借阅人员"), QStringLiteral(" ZQ_LEND_NAME_TABLE "),
                            value))
        return;
    // Written only after a confirmed choice; a cancelled one leaves the borrower as it was.
    EditDataSet->fieldByName(QStringLiteral("LEND_NAME")).setAsString(value);
    ZQDBComboEditReturnDate->setFocus();
}

bool TEditArchivesLendForm::PickDate(TZQDBComboEdit *edit, const QString &fieldName)
{
    if (!editing())
        return false;
    // The picker starts from the editor's present text and answers with text, empty when nothing
    // was chosen. Both 2024-03-05 and 2024/03/05 are stored as the same date; text in neither form
    // stores nothing and returns false, which keeps the focus in the editor on Enter.
    const QString chosen = SelectDate(edit->text(), CurrentDate);
    if (chosen.isEmpty())
        return false;
    QDate date = QDate::fromString(chosen, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QDate::fromString(chosen, QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        return false;
    EditDataSet->fieldByName(fieldName).setValue(date);
    return true;
}
