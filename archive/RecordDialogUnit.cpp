/*
 * Wires the field panel, the button rows and the opener's query into one record dialog. The
 * constructor makes the controls and resizeEvent places them; the opener has to set EditDataSet,
 * CheckRules and FieldQuery before the steps that use them, which otherwise return without doing
 * anything. Copy and delete act on the current row of the opener's own query. A focus target set
 * by aimFirstRule outlives a single step, so both FormDestroy and the destructor take it back.
 */
#include "archive/RecordDialogUnit.h"

#include "archive/ArchiveRulesUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQPanelUnit.h"
#include "components/ZQQueryUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Controls.h"

#include <QResizeEvent>

namespace {

constexpr int kDialogWidth = 951;
constexpr int kButtonPanelHeight = 72;

} // namespace

TArchiveRecordDialog::TArchiveRecordDialog(QWidget *owner, TFieldKind kind, TNoteMove noteMove, int clientHeight,
                                           int panelHeight)
    : TZQBasePopEditShowForm(owner), m_panelHeight(panelHeight)
{
    Panel4 = new ui::Panel(this);
    ui::setName(Panel4, QStringLiteral("Panel4"));
    ZQPanel1 = new TZQPanel(Panel4);
    ui::setName(ZQPanel1, QStringLiteral("ZQPanel1"));
    Label240 = new TZQ3DLabel(ZQPanel1);
    ui::setName(Label240, QStringLiteral("Label240"));
    Label240->SetAutoSize(false);
    Label240->SetDrawType(dtNone);
    Label240->SetCaption(QStringLiteral("查找条件："));
    Button_Copy = new ui::Button(Panel2);
    ui::setName(Button_Copy, QStringLiteral("Button_Copy"));
    FieldPanel = new TFieldPanel(this, Panel1, kind, noteMove);
    Button_Print->setVisible(false);
    // The data source follows the state of the opener's query for this dialog's controls.
    DS->ActiveColor = true;
    DS->Button_Check = button_Ok;
    // Sized last: resizeEvent uses the controls made above, so they must exist before a resize can
    // arrive.
    setClientSize(kDialogWidth, clientHeight);
}

TArchiveRecordDialog::~TArchiveRecordDialog()
{
    clearFocusTargets();
}

void TArchiveRecordDialog::resizeEvent(QResizeEvent *e)
{
    // The base handler goes first, so the positions set below are the ones that stay.
    TZQBasePopEditShowForm::resizeEvent(e);
    const int w = width(), h = height();
    Panel4->setGeometry(0, 0, w, 32);
    ZQPanel1->setGeometry(0, 0, w, 32);
    Label240->setGeometry(0, (ZQPanel1->height() - 16) / 2, ZQPanel1->width(), 16);
    Panel1->setGeometry(0, 32, w, m_panelHeight);
    Panel2->setGeometry(0, h - kButtonPanelHeight, w, kButtonPanelHeight);
    // Ten buttons of 76 pixels start at 95, so the last one spans 779 to 855, inside the 951 pixel
    // width.
    int left = 95;
    for (ui::Button *b : {Button_add, button_edit, button_delete, button_save, button_cancel, button1_first,
                          button1_prior, button1_next, button1_last, button_close}) {
        b->setGeometry(left, 36, 76, 27);
        left += 76;
    }
    Button_Copy->setGeometry(422, 9, 107, 27);
    button_Ok->setGeometry(529, 9, 107, 27);
    Button_Print->setGeometry(-200, 9, 76, 27);
}

bool TArchiveRecordDialog::editing() const
{
    return EditDataSet && (EditDataSet->state() == db::dsInsert || EditDataSet->state() == db::dsEdit);
}

void TArchiveRecordDialog::LoadFieldLayout()
{
    if (FieldQuery)
        FieldPanel->LoadFieldLayout(*FieldQuery, DS);
}

void TArchiveRecordDialog::runStartCommand(void (TZQBasePopEditShowForm::*command)(QObject *))
{
    // Only core::Abort is swallowed; any other exception still reaches the caller.
    try {
        (this->*command)(this);
    } catch (const core::Abort &) {
        // Refused after its own message: the dialog opens in browse state.
    }
}

bool TArchiveRecordDialog::requireNumber(const QString &caption)
{
    // The text is trimmed for the test only, so "  " is refused while the editor's content stays
    // as typed.
    TZQDBEdit *id = ZQDBEdit41();
    if (!id->text().trimmed().isEmpty())
        return true;
    MessageWarn(QStringLiteral("必须输入") + caption);
    if (id->isVisible() && id->isEnabled())
        id->setFocus();
    return false;
}

void TArchiveRecordDialog::copyCurrentRow(const QStringList &keepNew, const QString &numberField)
{
    // Does nothing while a record is being added or edited, or when there is no row to copy.
    if (!EditDataSet || editing() || !EditDataSet->active() || EditDataSet->isEmpty())
        return;
    TZQQuery &q = *EditDataSet;
    // The texts are taken before AppendData, because afterwards the fields belong to the new row.
    QStringList texts;
    for (int i = 0; i < q.fieldCount(); ++i)
        texts << q.field(i).asString();
    q.AppendData();
    // Read before the loop, which overwrites the number unless keepNew names it.
    const QString newNumber = q.fieldByName(numberField).asString();
    for (int i = 0; i < q.fieldCount() && i < texts.size(); ++i) {
        db::Field &f = q.field(i);
        // Fields that are not stored data are skipped; names in keepNew match in any letter case.
        if (f.fieldKind() != db::fkData || keepNew.contains(f.fieldName(), Qt::CaseInsensitive))
            continue;
        f.setAsString(texts[i]);
    }
    if (AutoNumbered)
        q.fieldByName(numberField).setAsString(newNumber);
}

bool TArchiveRecordDialog::deleteAndConfirm(const QString &keyField)
{
    if (!EditDataSet || !EditDataSet->active() || EditDataSet->isEmpty())
        return false;
    return DeleteRecordAndConfirm(*EditDataSet, keyField, FileServerClient);
}

void TArchiveRecordDialog::aimFirstRule(bool renumberOnClash)
{
    // The rule list may be empty, and indexing it then would be invalid.
    if (CheckRules.isEmpty())
        return;
    CheckRules[0].FocusTarget = ZQDBEdit41();
    // Passing false leaves IsEditing as it was; it does not set it to true.
    if (renumberOnClash)
        CheckRules[0].IsEditing = false;
}

// Targets on other forms are left alone, and a second call finds nothing more to clear.
void TArchiveRecordDialog::clearFocusTargets()
{
    // The opener's query keeps the rules: none may point at an editor of this dialog.
    for (TCheckData &rule : CheckRules)
        if (rule.FocusTarget && ui::parentForm(rule.FocusTarget) == this)
            rule.FocusTarget = nullptr;
}

void TArchiveRecordDialog::FormDestroy(QObject *sender)
{
    clearFocusTargets();
    TZQBasePopEditShowForm::FormDestroy(sender);
}
