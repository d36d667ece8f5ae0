/*
 * Ties an archive record's type, number and review status together while the record is added,
 * edited, saved or reviewed. A chosen type passes through ApplyNumberingScope, which rewrites the
 * check and insert rules, and then into the row through setRowType. Saving compares the row with
 * m_editStartType, which button_editClick must have set first, and hangs a one-time LockedCheck on
 * the query before the base class does the save. TypeId outlives a single record, so the next add
 * reuses the last type chosen. After a move, the type path and the status strip are read again
 * from the current row.
 */
#include "archive/EditArchivesFormUnit.h"

#include "archive/ArchiveRulesUnit.h"
#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQPanelUnit.h"
#include "components/ZQQueryUnit.h"
#include "archive/ReviewStatusUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"

#include <QResizeEvent>
#include <QScopeGuard>
#include <functional>
#include <memory>

namespace {

// These two texts are compared literally with the STATUS value of the row and of the database, so
// they must match the stored words exactly. Changing one would switch off the strip's colour or
// the refusal to save a reviewed record.
const QString kUnreviewed = QStringLiteral("未审核");
const QString kReviewed = QStringLiteral("已审核");
const QString kReviewedMeanwhile = QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能保存您修改后的数据");
const QString kCategoryGone = QStringLiteral("错误的档案类别");
constexpr ui::Color kUnreviewedStrip = 0xFFE8FF;
constexpr ui::Color kStrip = 0xFBFFFF;

// Leaves a click handler by exception, so the base-class step after the call is never reached.
// When no type is chosen for a new record, for instance, no insert is started.
[[noreturn]] void abortSilently() { throw core::Abort(); }

} // namespace

TEditArchivesForm::TEditArchivesForm(QWidget *owner)
    : TArchiveRecordDialog(owner, TFieldKind::Master, TNoteMove::BottomRun, 328, 224)
{
    setObjectName(QStringLiteral("EditArchivesForm"));
    setCaption(QStringLiteral("档案资料录入编辑窗口"));
    Panel3 = new ui::Panel(Panel1);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    Panel3->setBevelOuter(ui::Bevel::Lowered);
    ui::setWidgetColor(Panel3, kStrip);
    Button_Type = new ui::Button(Panel2, QStringLiteral("档案类别选择"));
    ui::setName(Button_Type, QStringLiteral("Button_Type"));
    Button_Copy->setCaption(QStringLiteral("档案资料复制"));
    button_Ok->setCaption(QStringLiteral("审核[F3]"));
    // The handlers capture the form itself, so a button or a data source that calls them must not
    // outlive it.
    Button_Type->OnClick = [this](QObject *s) { Button_TypeClick(s); };
    Button_Copy->OnClick = [this](QObject *s) { Button_CopyClick(s); };
    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };
    // The root id stands for "no type chosen yet". Button_addClick compares with it and asks for a
    // type; an opener that sets a real TypeId before showing the form spares the user that
    // question.
    TypeId = ArchiveTypeRootId;
}

void TEditArchivesForm::resizeEvent(QResizeEvent *e)
{
    // The base class handles the resize first, and Panel1's size is read afterwards. The strip
    // then sticks to the bottom edge: a panel 400 high puts it at 380, with a height of 20.
    TArchiveRecordDialog::resizeEvent(e);
    Panel3->setGeometry(0, Panel1->height() - 20, Panel1->width(), 20);
    Button_Type->setGeometry(315, 9, 107, 27);
}

void TEditArchivesForm::FormCreate(QObject *sender)
{
    TArchiveRecordDialog::FormCreate(sender);
    ZQChild->RestoreTop = 160;
}

// Order matters here: the fields are laid out and the type path shown before a start command runs,
// and the buttons and the focus are set last because they depend on whether that command began an
// insert or an edit.
void TEditArchivesForm::FormShow(QObject *sender)
{
    TArchiveRecordDialog::FormShow(sender);
    setTop(50);
    LoadFieldLayout();
    QString rowType;
    if (EditDataSet && EditDataSet->active() && !EditDataSet->isEmpty())
        rowType = EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
    // A row without a type, or no row at all, falls back to the type that new records would get.
    // Later moves go through showRowTypePath, which has no such fallback and shows an empty path
    // instead.
    showTypePath(rowType.isEmpty() ? TypeId : rowType);
    ShowStatusPanel();
    if (StartInAdd)
        runStartCommand(&TZQBasePopEditShowForm::Button_addClick);
    if (StartInEdit)
        runStartCommand(&TZQBasePopEditShowForm::button_editClick);
    Button_Type->setEnabled(editing());
    Button_Copy->setEnabled(Button_add->isEnabled());
    if (editing())
        ZQDBEdit41()->setFocus();
}

void TEditArchivesForm::showTypePath(const QString &typeId)
{
    // An empty id clears the label without looking up a path. The label is then stretched over the
    // full width of ZQPanel1, so that the text is centred on the panel and not on its own length.
    Label240->SetCaption(typeId.isEmpty() ? QString() : ArchiveTypePath(typeId));
    Label240->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label240->setGeometry(0, Label240->y(), ZQPanel1->width(), Label240->height());
}

void TEditArchivesForm::showRowTypePath()
{
    QString rowType;
    if (EditDataSet && EditDataSet->active() && !EditDataSet->isEmpty())
        rowType = EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
    showTypePath(rowType);
}

void TEditArchivesForm::ShowStatusPanel()
{
    QString status;
    if (EditDataSet && EditDataSet->active() && !EditDataSet->isEmpty())
        status = EditDataSet->fieldByName(QStringLiteral("STATUS")).asString();
    Panel3->setCaption(status);
    // Only the exact unreviewed text gets the warning colour. Any other status, an empty one, or
    // the lack of a row gets the plain strip.
    ui::setWidgetColor(Panel3, status == kUnreviewed ? kUnreviewedStrip : kStrip);
}

void TEditArchivesForm::SetCheckScope(const QString &condition, const QVariantList &params)
{
    const int n = CheckRules.length();
    // The last rule is always left out, and the first one too unless the mode is 3. With five
    // rules in mode 1, indexes 1 to 3 receive the condition; with two rules or fewer in that mode,
    // none does.
    const int first = NumberingMode == 3 ? 0 : 1;
    for (int i = first; i < n - 1; ++i) {
        CheckRules[i].ExtraCondition = condition;
        CheckRules[i].ExtraParams = params;
    }
}

bool TEditArchivesForm::ApplyNumberingScope(const QString &typeId)
{
    // Mode 3 has no scope to set: the rules stay as they were handed over, and the caller may go
    // on even without a type.
    if (NumberingMode == 3)
        return true;
    if (NumberingMode == 2 && typeId.isEmpty()) {
        MessageWarn(QStringLiteral("错误的档案类别"));
        return false;
    }
    const TNumberingScope scope = NumberingCheckScope(NumberingMode, typeId);
    // The rule at index 0 is taken to be the number's, so the order of the list matters. It gets
    // its scope here because SetCheckScope skips it in the modes that reach this point.
    if (!CheckRules.isEmpty()) {
        CheckRules[0].ExtraCondition = scope.Condition;
        CheckRules[0].ExtraParams = scope.Params;
    }
    // The counter rule is found by its position, index 4, so a list of four entries or fewer is
    // left alone. It gets a scope of its own, worked out separately from the one used for the
    // uniqueness check.
    if (AutoNumbered && InsertRules.length() > 4) {
        const TNumberingScope counter = NumberingCounterScope(NumberingMode, typeId);
        InsertRules[4].CounterScope = counter.Condition;
        InsertRules[4].CounterParams = counter.Params;
    }
    SetCheckScope(scope.Condition, scope.Params);
    return true;
}

// TypeId and TypeName change only when the chooser closes with OK. A cancelled choice keeps the
// previous type, and a missing chooser counts as a cancelled one.
bool TEditArchivesForm::chooseType()
{
    if (!TypeChooser)
        return false;
    ForceFocus(TypeChooser);
    if (TypeChooser->showModal() != ui::mrOk)
        return false;
    TypeId = TypeChooser->TypeId;
    TypeName = TypeChooser->TypeName;
    return true;
}

void TEditArchivesForm::setRowType(const QString &id, const QString &name)
{
    EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).setAsString(id);
    // The type's name is the list's look-up column: it follows the id by itself.
    db::Field *nameField = EditDataSet->findField(QStringLiteral("ARCHIVE_TYPE_NAME"));
    // The name is written only where it is a stored column of the query; a query without that
    // column is accepted and just gets the id.
    if (nameField && nameField->fieldKind() == db::fkData)
        nameField->setAsString(name);
}

void TEditArchivesForm::Button_addClick(QObject *sender)
{
    // The type is settled before the base class starts the insert, so a cancelled choice leaves no
    // half-made record behind. The id and name go into the row only after the insert, when there
    // is a new row to take them.
    if (TypeId == ArchiveTypeRootId) {
        if (!chooseType()) {
            MessageWarn(QStringLiteral("必须选择一个档案类别"));
            abortSilently();
        }
        showTypePath(TypeId);
    }
    if (!ApplyNumberingScope(TypeId))
        abortSilently();
    TArchiveRecordDialog::Button_addClick(sender);
    setRowType(TypeId, TypeName);
    aimFirstRule(AutoNumbered);
    ZQDBEdit41()->setFocus();
}

void TEditArchivesForm::button_editClick(QObject *sender)
{
    TArchiveRecordDialog::button_editClick(sender);
    // The base class may decline to start editing; without this test the type and the rules would
    // be taken from a record that is not being changed.
    if (!editing())
        return;
    // Kept as the starting point for the save, which treats the record as moved when its type
    // differs from this one.
    m_editStartType = EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
    if (!ApplyNumberingScope(m_editStartType))
        abortSilently();   // the record stays in edit state: a type can still be chosen
    if (!CheckRules.isEmpty())
        CheckRules[0].IsEditing = true;
    ZQDBEdit41()->setFocus();
}

QString TEditArchivesForm::databaseStatus() const
{
    // Asks the table itself and not the open query, whose row may be older than what another user
    // has stored. Both the save and the review rely on that difference.
    return QueryValue(DossaroSQLDataBase,
                      QStringLiteral("SELECT STATUS FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = :ID"),
                      {{QStringLiteral("ID"), EditDataSet->fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString()}});
}

void TEditArchivesForm::button_saveClick(QObject *sender)
{
    if (!requireNumber(ArchiveIdCaption))
        abortSilently();
    if (EditDataSet && EditDataSet->state() == db::dsEdit) {
        // A review stored already is told at once; one saved meanwhile on another desktop is
        // seen in the save's transaction below.
        if (databaseStatus() == kReviewed) {
            MessageWarn(kReviewedMeanwhile);
            abortSilently();
        }
        const QString record = EditDataSet->fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString();
        // A record given another type keeps its number: the number must be free in the new
        // scope, which the rule (run only for a changed number) does not look at. It is looked
        // for under the lock of that scope, as the rule's of another desktop's add is.
        std::function<bool()> numberFree;
        const QString type = EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
        db::Field &number = EditDataSet->fieldByName(QStringLiteral("ARCHIVE_ID"));
        // Example: a record numbered 7 goes from type A to type B and stays 7. The number is
        // unchanged and the type is not, so a search for 7 in B is prepared, leaving out the
        // record itself. If the number had changed too, the ordinary rule would cover it.
        if (type != m_editStartType && number.asString() == number.oldValue().toString()) {
            const QString id = number.asString();
            if (!CheckRules.isEmpty() && CheckRules[0].KeyField == QLatin1String("ARCHIVE_ID"))
                EditDataSet->LockedCheck.Scopes = {EditDataSet->NumberingScope(CheckRules[0])};
            numberFree = [id, type, record] { return !ArchiveNumberTaken(NumberingMode, id, type, record); };
        }
        // Both hold in the save's transaction: the status is read with the record's row locked,
        // so that a review being saved is waited for and refuses the save; a new type must still
        // be there.
        auto reviewed = std::make_shared<bool>(false);
        auto typeGone = std::make_shared<bool>(false);
        const bool newType = type != m_editStartType;
        // The tests run in order and stop at the first failure: review status, then the new type,
        // then the number. Refuse asks in the same order, so if neither flag is set the number
        // must have been the cause.
        EditDataSet->LockedCheck.Holds = [record, type, newType, numberFree, reviewed, typeGone] {
            *reviewed = StatusForChange(record) == kReviewed;
            *typeGone = !*reviewed && newType && !CategoryPresentForChange(type);
            return !*reviewed && !*typeGone && (!numberFree || numberFree());
        };
        EditDataSet->LockedCheck.Refuse = [this, reviewed, typeGone] {
            if (*reviewed) {
                MessageWarn(kReviewedMeanwhile);
                return;
            }
            if (*typeGone) {
                MessageWarn(kCategoryGone);
                return;
            }
            MessageWarn(ArchiveIdCaption + QStringLiteral("重复"));
            ZQDBEdit41()->setFocus();
        };
    } else if (EditDataSet && EditDataSet->state() == db::dsInsert) {
        // The category may have been deleted by an administrator since the window showed it: a
        // record saved into it then would stand in no category, shown by no list. It is looked
        // for in the save's transaction and kept from a deletion until the save has ended.
        const QString type = EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
        EditDataSet->LockedCheck.Holds = [type] { return CategoryPresentForChange(type); };
        EditDataSet->LockedCheck.Refuse = [] { MessageWarn(kCategoryGone); };
    }
    // Clears the check however the save ends, by exception too. Left in place, it would judge the
    // next save by the values captured for this record.
    auto once = qScopeGuard([this] {
        if (EditDataSet)
            EditDataSet->LockedCheck = {};
    });
    TArchiveRecordDialog::button_saveClick(sender);
}

void TEditArchivesForm::button_deleteClick(QObject *)
{
    deleteAndConfirm(QStringLiteral("ARCHIVE_RECORD_ID"));
    ShowStatusPanel();
}

void TEditArchivesForm::button_cancelClick(QObject *sender)
{
    TArchiveRecordDialog::button_cancelClick(sender);
    ShowStatusPanel();
}

void TEditArchivesForm::button_OkClick(QObject *)
{
    if (!EditDataSet || !EditDataSet->active() || EditDataSet->isEmpty())
        return;
    const QString current = EditDataSet->fieldByName(QStringLiteral("STATUS")).asString();
    QString chosen;
    if (!ChooseReviewStatus(current, chosen)) {
        ShowStatusPanel();
        return;
    }
    // Choosing the status the record already has writes nothing and needs no query.
    if (chosen == current)
        return;
    const QString stored = databaseStatus();
    // The review goes ahead only if the database still holds the status the user was looking at.
    // If the window shows 未审核 while another user has stored 已审核, the user is told to reopen the
    // window and nothing is written.
    if (stored != current) {
        MessageWarn(QStringLiteral("该档案的状态已经被其他用户审核成 ") + stored
                    + QStringLiteral("，请重新打开窗口刷新数据后再审核"));
        return;
    }
    EditDataSet->VerifyRecord(chosen);
    ShowStatusPanel();
}

// Must follow the base class's move, because both calls read the row that is current at that
// moment.
void TEditArchivesForm::afterMove()
{
    showRowTypePath();
    ShowStatusPanel();
}

void TEditArchivesForm::button1_firstClick(QObject *sender)
{
    TArchiveRecordDialog::button1_firstClick(sender);
    afterMove();
}

void TEditArchivesForm::button1_priorClick(QObject *sender)
{
    TArchiveRecordDialog::button1_priorClick(sender);
    afterMove();
}

void TEditArchivesForm::button1_nextClick(QObject *sender)
{
    TArchiveRecordDialog::button1_nextClick(sender);
    afterMove();
}

void TEditArchivesForm::button1_lastClick(QObject *sender)
{
    TArchiveRecordDialog::button1_lastClick(sender);
    afterMove();
}

void TEditArchivesForm::Button_TypeClick(QObject *)
{
    // The type can change only during an insert or edit, since it is written straight into the
    // row. The numbering scope then follows the new type, so that the save checks the number among
    // the right records.
    if (!editing() || !chooseType())
        return;
    setRowType(TypeId, TypeName);
    ApplyNumberingScope(TypeId);
    showTypePath(TypeId);
}

void TEditArchivesForm::Button_CopyClick(QObject *)
{
    // The copy has its own id and is not reviewed; it carries the source's creation and edit
    // stamps with everything else.
    copyCurrentRow({QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("STATUS"), QStringLiteral("VERIFY_NAME"),
                    QStringLiteral("VERIFY_DATE")},
                   QStringLiteral("ARCHIVE_ID"));
}

void TEditArchivesForm::DSStateChange(QObject *)
{
    // The review button is only ever switched off here, never on, so whatever the base class
    // decided stands when a choice is available. The type and copy buttons follow the data
    // source's state in both directions.
    if (!ReviewStatusChoiceAvailable())
        button_Ok->setEnabled(false);
    Button_Type->setEnabled(editing());
    Button_Copy->setEnabled(Button_add->isEnabled());
    FieldPanel->UpdatePickButtons();
    ShowStatusPanel();
}
