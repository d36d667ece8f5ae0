/*
 * Edits the detail rows of one archive record, adding to the shared record dialog what depends on
 * that parent record. FormShow lays out the editors, writes the header line and then starts the
 * add or edit the opener asked for. New rows receive MasterRecordId, and the first check rule is
 * narrowed to the same record. Saving goes through the base, with a check hung on EditDataSet for
 * that one save that refuses it if the archive record has been reviewed or deleted. Most commands
 * run the shared step first and rewrite the header line after it.
 */
#include "archive/EditArchivesDetailFormUnit.h"
#include "archive/ArchiveRulesUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQPanelUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Sql.h"
#include "platform/ui/Controls.h"

TEditArchivesDetailForm::TEditArchivesDetailForm(QWidget *owner)
    : TArchiveRecordDialog(owner, TFieldKind::Detail, TNoteMove::PerRow, 304, 200)
{
    setObjectName(QStringLiteral("EditArchivesDetailForm"));
    setCaption(QStringLiteral("档案明细资料录入编辑窗口"));
    Button_Copy->setCaption(QStringLiteral("档案明细复制"));
    button_Ok->setCaption(QStringLiteral("审核[F3]"));
    // Detail rows have no review status of their own, so the review button is kept out of sight.
    button_Ok->setVisible(false);
    Button_Copy->OnClick = [this](QObject *s) { Button_CopyClick(s); };
    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };
}

void TEditArchivesDetailForm::FormCreate(QObject *sender)
{
    TArchiveRecordDialog::FormCreate(sender);
    ZQChild->RestoreTop = 160;
}

void TEditArchivesDetailForm::FormShow(QObject *sender)
{
    TArchiveRecordDialog::FormShow(sender);
    setTop(50);
    // The layout has to come before the start commands below, because add and edit put the focus
    // into an editor.
    LoadFieldLayout();
    ShowMasterCaption();
    if (StartInAdd)
        runStartCommand(&TZQBasePopEditShowForm::Button_addClick);
    if (StartInEdit)
        runStartCommand(&TZQBasePopEditShowForm::button_editClick);
    Button_Copy->setEnabled(Button_add->isEnabled());
    if (editing())
        ZQDBEdit41()->setFocus();
}

void TEditArchivesDetailForm::ShowMasterCaption()
{
    // Gives an empty text when the master query has been destroyed, is closed or lacks the field,
    // so the header can be written at any moment. With captions No and Name, a record 15 called
    // Plans reads "No: 15 Name: Plans".
    auto masterText = [this](const QString &field) {
        if (!MasterDataSet || !MasterDataSet->active())
            return QString();
        db::Field *f = MasterDataSet->findField(field);
        return f ? f->asString() : QString();
    };
    QString text = ArchiveIdCaption + QStringLiteral(": ") + masterText(QStringLiteral("ARCHIVE_ID"));
    if (!ArchiveNameCaption.isEmpty())
        text += QStringLiteral(" ") + ArchiveNameCaption + QStringLiteral(": ") + masterText(QStringLiteral("ARCHIVE_NAME"));
    Label240->SetCaption(text);
    Label240->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Stretched over the whole panel so that the centred alignment refers to the panel and not to
    // the label's former width.
    Label240->setGeometry(0, Label240->y(), ZQPanel1->width(), Label240->height());
}

void TEditArchivesDetailForm::prepareFirstRule()
{
    // A number used twice in the archive record is refused with a message of its own.
    if (!CheckRules.isEmpty() && CheckRules[0].FailMessage.isEmpty())
        CheckRules[0].FailMessage = DetailArchiveIdCaption + QStringLiteral("重复");
}

void TEditArchivesDetailForm::Button_addClick(QObject *sender)
{
    TArchiveRecordDialog::Button_addClick(sender);
    // The base has to start the new row first; only then is there a row that can take the link to
    // its archive record.
    EditDataSet->fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).setAsString(MasterRecordId);
    if (!CheckRules.isEmpty()) {
        // Limits the duplicate test to this archive record, so the same detail number may occur
        // under another one. The single question mark takes the single value in ExtraParams; the
        // two have to be changed together.
        CheckRules[0].ExtraCondition = QStringLiteral(" AND ARCHIVE_RECORD_ID = ?");
        CheckRules[0].ExtraParams = {MasterRecordId};
    }
    prepareFirstRule();
    aimFirstRule(AutoNumbered);
    ZQDBEdit41()->setFocus();
}

void TEditArchivesDetailForm::button_editClick(QObject *sender)
{
    TArchiveRecordDialog::button_editClick(sender);
    // The base may not have entered edit mode; the rule and the focus are then left alone.
    if (!editing())
        return;
    prepareFirstRule();
    if (!CheckRules.isEmpty())
        CheckRules[0].IsEditing = true;
    ZQDBEdit41()->setFocus();
}

void TEditArchivesDetailForm::button_saveClick(QObject *sender)
{
    // Thrown rather than returned, so that a caller that goes on after saving is stopped as well.
    if (!requireNumber(DetailArchiveIdCaption))
        throw core::Abort();
    // The archive record may have been reviewed by another user since the dialog opened: its
    // details are locked with it; or deleted, with its details: a detail saved then would belong
    // to no archive. The status is read in the save's transaction with the record's row locked,
    // so that a review or deletion saved meanwhile is waited for and seen.
    bool archiveGone = false;
    if (editing() && EditDataSet) {
        const QString record = MasterRecordId;
        // Runs inside the base's save. The record id is copied, while archiveGone is shared by
        // reference so that Refuse, called after this, can tell a deleted record from a reviewed
        // one.
        EditDataSet->LockedCheck.Holds = [record, &archiveGone] {
            bool present = false;
            const QString status = StatusForChange(record, &present);
            archiveGone = !present;
            // A missing record fails as well: its empty status would otherwise pass as not
            // reviewed.
            return present && status != QStringLiteral("已审核");
        };
        EditDataSet->LockedCheck.Refuse = [&archiveGone] {
            MessageWarn(archiveGone ? zqquery::RowGoneMessage
                                    : QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能保存您修改后的数据"));
        };
    }
    // Takes the check off again however the save ends. The guard is declared after archiveGone and
    // so is destroyed before it, which means no callback is left holding a reference to a variable
    // that is gone.
    auto once = qScopeGuard([this] {
        if (EditDataSet)
            EditDataSet->LockedCheck = {};
    });
    TArchiveRecordDialog::button_saveClick(sender);
}

void TEditArchivesDetailForm::button_deleteClick(QObject *)
{
    // The key column is named because deletion here uses the shared helper directly and not the
    // base's click handler.
    deleteAndConfirm(QStringLiteral("DETAIL_RECORD_ID"));
    ShowMasterCaption();
}

void TEditArchivesDetailForm::button_cancelClick(QObject *sender)
{
    TArchiveRecordDialog::button_cancelClick(sender);
    ShowMasterCaption();
}

void TEditArchivesDetailForm::button1_firstClick(QObject *sender)
{
    TArchiveRecordDialog::button1_firstClick(sender);
    ShowMasterCaption();
}

void TEditArchivesDetailForm::button1_priorClick(QObject *sender)
{
    TArchiveRecordDialog::button1_priorClick(sender);
    ShowMasterCaption();
}

void TEditArchivesDetailForm::button1_nextClick(QObject *sender)
{
    TArchiveRecordDialog::button1_nextClick(sender);
    ShowMasterCaption();
}

void TEditArchivesDetailForm::button1_lastClick(QObject *sender)
{
    TArchiveRecordDialog::button1_lastClick(sender);
    ShowMasterCaption();
}

void TEditArchivesDetailForm::Button_CopyClick(QObject *)
{
    // Its own id; the archive, the creation and edit stamps and everything else from the source.
    copyCurrentRow({QStringLiteral("DETAIL_RECORD_ID")}, QStringLiteral("DETAIL_ARCHIVE_ID"));
}

void TEditArchivesDetailForm::DSStateChange(QObject *)
{
    // Copying creates a row just as adding does, so it is allowed exactly when adding is. FormShow
    // sets the same for the state in which the dialog opens.
    Button_Copy->setEnabled(Button_add->isEnabled());
    FieldPanel->UpdatePickButtons();
    ShowMasterCaption();
}
