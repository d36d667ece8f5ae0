/*
 * Puts the staging rules around the record commands of TArchiveRecordDialog. Add and save do their
 * own checks before they call the base command, while edit calls the base first and then sets the
 * numbering scope. The category comes from TypeId or from the row's ARCHIVE_TYPE_ID and goes two
 * ways: through ApplyNumberingScope into the rule arrays, and through showTypePath into Label240.
 * A refused add or save leaves by core::Abort, so the base command does not run. FormShow relies
 * on the fields the creator sets, so these must be filled before the window is shown.
 */
#include "intake/EditIntoArchivesFormUnit.h"

#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQPanelUnit.h"
#include "components/ZQQueryUnit.h"
#include "intake/IntakeFieldsUnit.h"
#include "intake/IntoArchiveFormUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/DirOpenFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Controls.h"

#include <QResizeEvent>

namespace {

// Leaves the whole click chain by exception. A plain return would let the caller go on as if the
// command had been carried out.
[[noreturn]] void abortSilently() { throw core::Abort(); }

constexpr int kPathLeft = 99;
constexpr int kPathWidth = 846;

} // namespace

TEditIntoArchivesForm::TEditIntoArchivesForm(QWidget *owner)
    : TArchiveRecordDialog(owner, TFieldKind::Master, TNoteMove::BottomRun, 336, 232)
{
    setObjectName(QStringLiteral("EditIntoArchivesForm"));
    setCaption(QStringLiteral("临时档案资料录入编辑窗口"));
    Button_Copy->setVisible(false);
    button_Ok->setCaption(QStringLiteral("审核[F3]"));
    Button_Type = new ui::Button(Panel2, QStringLiteral("档案类别选择"));
    ui::setName(Button_Type, QStringLiteral("Button_Type"));

    // The path rows start hidden; FormShow shows them when ImportFilesEnabled is set.
    auto pathLabel = [this](const QString &name, const QString &caption) {
        auto *label = new ui::Label(Panel1, caption);
        ui::setName(label, name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setVisible(false);
        return label;
    };
    auto pathEditor = [this](const QString &name, const QString &column) {
        auto *e = new TZQDBComboEdit(Panel1);
        ui::setName(e, name);
        e->SetDataSource(DS);
        e->SetDataField(column);
        e->ColorOnFocus = ui::clAqua;
        e->SetGlyphKind(gkEllipsis);
        e->SetButtonWidth(19);
        e->SetButtonEnabled(true);
        e->setMaxLength(255);
        e->setVisible(false);
        return e;
    };
    Label30 = pathLabel(QStringLiteral("Label30"), QStringLiteral("文件路径"));
    ZQDBComboEdit_Picture = pathEditor(QStringLiteral("ZQDBComboEdit_Picture"), QStringLiteral("ARCHIVE_FILE_DIR"));
    Label31 = pathLabel(QStringLiteral("Label31"), QStringLiteral("图片路径"));
    ZQDBComboEdit_File = pathEditor(QStringLiteral("ZQDBComboEdit_File"), QStringLiteral("ARCHIVE_PICTURE_DIR"));

    Button_Type->OnClick = [this](QObject *s) { Button_TypeClick(s); };
    ZQDBComboEdit_Picture->OnButtonClick = [this](QObject *s) { ZQDBComboEdit_PictureButtonClick(s); };
    ZQDBComboEdit_File->OnButtonClick = [this](QObject *s) { ZQDBComboEdit_FileButtonClick(s); };
    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };
    // The root id means that no category is chosen yet: Button_addClick asks for one as long as
    // TypeId equals it.
    TypeId = ArchiveTypeRootId;
}

void TEditIntoArchivesForm::resizeEvent(QResizeEvent *e)
{
    // The base lays out its buttons first, so these two positions must be set after it. 368 + 107
    // = 475 puts button_Ok directly beside Button_Type.
    TArchiveRecordDialog::resizeEvent(e);
    Button_Type->setGeometry(368, 9, 107, 27);
    button_Ok->setGeometry(475, 9, 107, 27);
}

void TEditIntoArchivesForm::FormCreate(QObject *sender)
{
    TArchiveRecordDialog::FormCreate(sender);
    ZQChild->RestoreTop = 160;
}

void TEditIntoArchivesForm::PlacePathRows()
{
    // Everything hangs on the position of label 29, so the field layout must be loaded before.
    // With that label at y = 300 the editors cover 316 to 336 and 336 to 356, and their labels sit
    // 4 pixels lower, at 320 and 340.
    const int top = FieldPanel->Label(29)->y();
    Label30->setGeometry(0, top + 20, 97, 16);
    Label31->setGeometry(0, top + 40, 97, 16);
    ZQDBComboEdit_Picture->setGeometry(kPathLeft, top + 16, kPathWidth, 20);
    ZQDBComboEdit_File->setGeometry(kPathLeft, top + 36, kPathWidth, 20);
}

void TEditIntoArchivesForm::FormShow(QObject *sender)
{
    TArchiveRecordDialog::FormShow(sender);
    setTop(50);
    LoadFieldLayout();
    if (ImportFilesEnabled)
        PlacePathRows();
    showRowTypePath(true);
    for (QWidget *w : std::initializer_list<QWidget *>{Label30, Label31, ZQDBComboEdit_Picture, ZQDBComboEdit_File})
        w->setVisible(ImportFilesEnabled);
    // The command is passed as a pointer to a virtual member, so the override in this class runs
    // and the numbering scope is set here too.
    if (StartInEdit)
        runStartCommand(&TZQBasePopEditShowForm::button_editClick);
    // The state is asked for again because the start command may not have led to editing.
    Button_Type->setEnabled(editing());
    if (editing())
        ZQDBEdit41()->setFocus();
}

// An empty id clears the label. The label is stretched to the width of ZQPanel1 so that centring
// the text centres it on the panel.
void TEditIntoArchivesForm::showTypePath(const QString &typeId)
{
    Label240->SetCaption(typeId.isEmpty() ? QString() : ArchiveTypePath(typeId));
    Label240->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label240->setGeometry(0, Label240->y(), ZQPanel1->width(), Label240->height());
}

// With orTypeId a missing row or a row without category falls back to TypeId, which suits the
// first display. After a move the callers pass false, so such a row shows a blank path and not the
// category of an earlier choice.
void TEditIntoArchivesForm::showRowTypePath(bool orTypeId)
{
    QString rowType;
    if (EditDataSet && EditDataSet->active() && !EditDataSet->isEmpty())
        rowType = EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
    showTypePath(rowType.isEmpty() && orTypeId ? TypeId : rowType);
}

// Mode 3 leaves the rules untouched and succeeds. Mode 2 cannot work without a category and
// refuses an empty id before a rule is changed; the other modes accept an empty id and pass it on.
bool TEditIntoArchivesForm::ApplyNumberingScope(const QString &typeId, bool warnings)
{
    if (NumberingMode == 3)
        return true;
    if (NumberingMode == 2 && typeId.isEmpty()) {
        MessageWarn(QStringLiteral("错误的档案类别"));
        return false;
    }
    // The insert rules are handed over only under automatic numbering; otherwise the null pointer
    // keeps them out of the change.
    ApplyIntakeNumberingScope(CheckRules, AutoNumbered ? &InsertRules : nullptr, NumberingMode, typeId, warnings);
    return true;
}

void TEditIntoArchivesForm::Button_addClick(QObject *sender)
{
    if (TypeId == ArchiveTypeRootId) {
        if (TypeChooser) {
            ForceFocus(TypeChooser);
        }
        // A missing chooser counts as a cancelled choice. TypeId then still holds the root, so the
        // next attempt asks again.
        if (!TypeChooser || TypeChooser->showModal() != ui::mrOk) {
            MessageWarn(QStringLiteral("必须选择一个档案类别"));
            abortSilently();
        }
        TypeId = TypeChooser->TypeId;
        TypeName = TypeChooser->TypeName;
        showTypePath(TypeId);
    }
    // The scope is set before the base command so that a refusal comes before a new record is
    // begun.
    if (!ApplyNumberingScope(TypeId, false))
        abortSilently();
    TArchiveRecordDialog::Button_addClick(sender);
    // The category can be written only now, when the base command has put the query into insert
    // state.
    EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).setAsString(TypeId);
    aimFirstRule(false);
    ZQDBEdit41()->setFocus();
}

void TEditIntoArchivesForm::button_editClick(QObject *sender)
{
    TArchiveRecordDialog::button_editClick(sender);
    // The base command may end without edit state; the rules then stay as they are.
    if (!editing())
        return;
    // The scope follows the row's own category, because TypeId may still hold the choice made for
    // another record.
    if (!ApplyNumberingScope(EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString(), true))
        abortSilently();   // the record stays in edit state: a category can still be chosen
    ZQDBEdit41()->setFocus();
}

void TEditIntoArchivesForm::button_saveClick(QObject *sender)
{
    if (!requireNumber(ArchiveIdCaption))
        abortSilently();
    TZQDBEdit *name = FieldPanel->NameEditor();
    // A name of blanks counts as missing. The check comes before the base save, so the user's
    // input stays in the editors.
    if (name->text().trimmed().isEmpty()) {
        MessageWarn(QStringLiteral("必须输入") + ArchiveNameCaption);
        // The field layout can hide or disable the name editor, which then cannot take the focus.
        if (name->isVisible() && name->isEnabled())
            name->setFocus();
        abortSilently();
    }
    TArchiveRecordDialog::button_saveClick(sender);
}

void TEditIntoArchivesForm::Button_TypeClick(QObject *)
{
    if (!editing() || !TypeChooser)
        return;
    ForceFocus(TypeChooser);
    if (TypeChooser->showModal() != ui::mrOk)
        return;
    // The new category goes into the record being edited and is stored when that record is saved;
    // a cancelled choice leaves both the row and TypeId alone.
    EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).setAsString(TypeChooser->TypeId);
    TypeId = TypeChooser->TypeId;
    if (!ApplyNumberingScope(TypeId, true))
        return;
    showTypePath(TypeId);
}

void TEditIntoArchivesForm::button_OkClick(QObject *)
{
    // IntoQuery is a QPointer and turns null when its query is destroyed, so this test also covers
    // a query that has gone.
    if (!EditDataSet || !EditDataSet->active() || EditDataSet->isEmpty() || !IntoQuery || !IntakeWindow)
        return;
    IntakeWindow->VerifyStagedRecord({EditDataSet, TypeId, IntoQuery, CheckRules, ProgressThread});
    // Verification can change which row is current, so the path is read from the query again.
    showRowTypePath(false);
}

void TEditIntoArchivesForm::button1_firstClick(QObject *sender)
{
    // The base moves the query first; the path read afterwards belongs to the new row. The three
    // handlers below depend on the same order.
    TArchiveRecordDialog::button1_firstClick(sender);
    showRowTypePath(false);
}

void TEditIntoArchivesForm::button1_priorClick(QObject *sender)
{
    TArchiveRecordDialog::button1_priorClick(sender);
    showRowTypePath(false);
}

void TEditIntoArchivesForm::button1_nextClick(QObject *sender)
{
    TArchiveRecordDialog::button1_nextClick(sender);
    showRowTypePath(false);
}

void TEditIntoArchivesForm::button1_lastClick(QObject *sender)
{
    TArchiveRecordDialog::button1_lastClick(sender);
    showRowTypePath(false);
}

void TEditIntoArchivesForm::DSStateChange(QObject *)
{
    // Runs on a state change of the data source, so the category button also follows when editing
    // ends by a save or a cancel.
    Button_Type->setEnabled(editing());
    FieldPanel->UpdatePickButtons();
}

void TEditIntoArchivesForm::chooseFolder(TZQDBComboEdit *editor)
{
    TOpenDirDialog dialog;
    dialog.Owner = this;
    // The state is tested after the dialog closes: a folder picked while the record is merely
    // viewed is dropped, and the field is written only during editing.
    if (!dialog.Execute() || !editing())
        return;
    editor->Field()->setAsString(dialog.GetDirName());
}

void TEditIntoArchivesForm::ZQDBComboEdit_PictureButtonClick(QObject *)
{
    chooseFolder(ZQDBComboEdit_Picture);
}

void TEditIntoArchivesForm::ZQDBComboEdit_FileButtonClick(QObject *)
{
    chooseFolder(ZQDBComboEdit_File);
}
