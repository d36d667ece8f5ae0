// TArchiveForm: the record commands: the record dialog, the four lists of the current record,
// review, delete with its cascade, the batch command and the move to another archive type.
#include "archive/ArchiveFormUnit.h"

#include "archive/ArchiveHooks.h"
#include "archive/ArchiveRulesUnit.h"
#include "archive/EditArchivesFormUnit.h"
#include "archive/ReviewStatusUnit.h"
#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"

namespace {

const QString kReviewed = QStringLiteral("已审核");

// Runs f when the scope ends, by return or by exception. f must not throw, because an exception
// leaving the destructor ends the program.
template <class F> struct Finally {
    F f;
    ~Finally() { f(); }
};
template <class F> Finally(F) -> Finally<F>;

[[noreturn]] void abortSilently() { throw core::Abort(); }

bool editingState(const db::Query &q)
{
    return q.state() == db::dsEdit || q.state() == db::dsInsert;
}

} // namespace

TSelectArchivesTypeForm *TArchiveForm::typeChooser()
{
    // The chooser is created at first use and kept, so the record dialog and both move commands
    // share one instance. AllTypes is set from Rights[1] at creation; later changes to the rights
    // do not reach it.
    if (!TypeChooser) {
        TypeChooser = ui::createForm<TSelectArchivesTypeForm>(nullptr);
        TypeChooser->AllTypes = Rights[1] == 1;
    }
    return TypeChooser;
}

// ---- the record dialog ----------------------------------------------------------------------

void TArchiveForm::openRecordDialog(bool add, bool edit)
{
    // A record is filed under a category, so an empty tree is refused first, then a missing
    // selection. Adding needs no existing record, which is why the empty-list test applies to
    // editing alone.
    QTreeWidgetItem *root = ZQTreeView->RootNode();
    if (!root || ZQTreeView->topLevelItemCount() == 0) {
        MessageWarn(QStringLiteral("必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料"));
        return;
    }
    if (!SelectedNode) {
        MessageWarn(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    if (edit && (!Query->active() || Query->isEmpty())) {
        MessageWarn(QStringLiteral("没有档案资料"));
        return;
    }
    auto *dialog = ui::createForm<TEditArchivesForm>(nullptr);
    Finally freed{[dialog] { dialog->free(); }};
    dialog->TypeChooser = typeChooser();
    dialog->EditDataSet = Query;
    dialog->Rights = Rights;
    dialog->CheckRules = CheckRules;
    dialog->InsertRules = InsertRules;
    dialog->TypeId = TypeId;
    dialog->TypeName = TypeName;
    dialog->FieldQuery = QyFieldName;
    dialog->AutoNumbered = AutoNumbered;
    dialog->FileServerClient = FileServerClient;
    // A double-click passes false for both, which opens the dialog without starting an add or an
    // edit.
    dialog->StartInAdd = add;
    dialog->StartInEdit = edit;
    ForceFocus(dialog);
    dialog->showModal();
}

void TArchiveForm::button_addClick(QObject *)
{
    openRecordDialog(true, false);
}

void TArchiveForm::button_editClick(QObject *)
{
    openRecordDialog(false, true);
}

void TArchiveForm::DBGrid1DblClick(QObject *)
{
    openRecordDialog(false, false);
}

// ---- the lists of the current record --------------------------------------------------------

bool TArchiveForm::openList(ui::SpeedButton *button, const QString &emptyMessage,
                            const std::function<void(const TArchiveListHandOver &)> &hook, bool documents,
                            const QString &uploadCaption)
{
    // Shared by the four list buttons: refuses an empty list, then passes the form's query, rights
    // and services to the hook in one object. True means that the hook was called and has
    // returned.
    if (!Query->active() || Query->isEmpty()) {
        MessageWarn(emptyMessage);
        return false;
    }
    // Calling an empty std::function would throw, so a hook that was not set ends the command
    // quietly.
    if (!hook)
        return false;
    button->setEnabled(false);
    Finally enabled{[button] { button->setEnabled(true); }};
    TArchiveListHandOver handOver;
    handOver.Opener = this;
    handOver.MasterPrintFields = Fields.MasterPrintFields;
    handOver.Rights = Rights;
    handOver.MasterQuery = Query;
    handOver.ProgressThread = ZQThread;
    handOver.OpenerButton = button;
    handOver.FileServerClient = FileServerClient;
    // ZQThread is shared with the batch commands, so bars, caption and kind left from an earlier
    // run are replaced before the hook starts.
    if (documents) {
        ZQThread->setProgressBar1(false);
        ZQThread->setProgressBar2(false);
        ZQThread->setProgressBar3(false);
        ZQThread->Caption = uploadCaption;
        ZQThread->Kind = crCopy;
    }
    hook(handOver);
    return true;
}

void TArchiveForm::SpeedButton1Click(QObject *)
{
    openList(SpeedButton1, QStringLiteral("没有档案记录不能有档案的") + DetailTitleName, ArchiveHooks().OpenDetailList,
             false, {});
}

void TArchiveForm::SpeedButton2Click(QObject *)
{
    openList(SpeedButton2, QStringLiteral("没有档案资料,不能有档案借阅记录"), ArchiveHooks().OpenLendList, false, {});
}

void TArchiveForm::SpeedButton3Click(QObject *)
{
    openList(SpeedButton3, QStringLiteral("没有档案资料,不能有档案电子文档"), ArchiveHooks().OpenFileList, true,
             QStringLiteral("正在上传文件....."));
}

void TArchiveForm::SpeedButton4Click(QObject *)
{
    openList(SpeedButton4, QStringLiteral("没有档案资料,不能有档案图片资料"), ArchiveHooks().OpenPictureList, true,
             QStringLiteral("正在上传图片....."));
}

// ---- review ---------------------------------------------------------------------------------

void TArchiveForm::button_checkClick(QObject *sender)
{
    TZQDForm::button_checkClick(sender);
    if (!Query->active() || Query->isEmpty())
        return;
    const QString current = Query->fieldByName(QStringLiteral("STATUS")).asString();
    QString chosen;
    // Cancelling and choosing the present status both end here, so an unchanged record gets no new
    // review stamp.
    if (!ChooseReviewStatus(current, chosen) || chosen == current)
        return;
    // The list may be older than the table, so the stored status is read again by record id. If
    // the list shows 未审核 but another user has stored 已审核, the command stops with a warning instead
    // of overwriting that decision.
    const QString stored = QueryValue(DossaroSQLDataBase,
        QStringLiteral("SELECT STATUS FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = :ID"),
        {{QStringLiteral("ID"), Query->fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString()}});
    if (stored != current) {
        MessageWarn(QStringLiteral("该档案的状态已经被其他用户审核成 ") + stored
                    + QStringLiteral("，请重新打开窗口刷新数据后再审核"));
        return;
    }
    Query->VerifyRecord(chosen);
}

// ---- delete ---------------------------------------------------------------------------------

void TArchiveForm::button_deleteClick(QObject *)
{
    if (!Query->active())
        abortSilently();
    DeleteRecordAndConfirm(*Query, QStringLiteral("ARCHIVE_RECORD_ID"), FileServerClient);
}

void TArchiveForm::QueryBeforeDelete(db::Query &query)
{
    // Removes what depends on the record while the record's own row still exists. Each refusal
    // shows its message and throws, so none of the steps after it run.
    const QString id = query.fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString();
    const QVariantMap key{{QStringLiteral("ID"), id}};
    auto refuse = [](const QString &message) {
        MessageWarn(message);
        abortSilently();
    };
    // Tested before the file server is asked, so a reviewed record is refused before its files are
    // queued.
    if (StatusForChange(id) == kReviewed)
        refuse(QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能删除档案"));
    // The first phase: the file server queues the stored files of the record and its details
    // while their rows still exist; it deletes them only when the deletion is confirmed.
    if (!FileServerClient || !FileServerDeleteMaster(*FileServerClient, QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), id))
        refuse(QStringLiteral("该档案的电子文档资料删除过程发生错误,请检查服务器上文件管理服务器是否启动"));
    // The order matters. The detail rows must go before the two NOT IN statements, which recognise
    // detail documents and pictures by their missing detail row; run earlier, they would pass over
    // those of this record.
    const std::pair<QString, QString> steps[] = {
        {QStringLiteral("DELETE FROM ZQ_MARCHIVE_MASTER_FILE_TABLE WHERE ARCHIVE_RECORD_ID = :ID"),
         QStringLiteral("该档案的电子文档记录删除过程发生错误")},
        {QStringLiteral("DELETE FROM ZQ_MARCHIVE_MASTER_PICTURE_TABLE WHERE ARCHIVE_RECORD_ID = :ID"),
         QStringLiteral("该档案的图片资料删除过程发生错误")},
        {QStringLiteral("DELETE FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = :ID"),
         QStringLiteral("该档案的") + DetailTitleName + QStringLiteral("删除过程发生错误")},
        // The documents and pictures of every detail record that is gone, this record's included.
        {QStringLiteral("DELETE FROM ZQ_DARCHIVE_MASTER_FILE_TABLE WHERE NOT(DETAIL_RECORD_ID IN( SELECT DETAIL_RECORD_ID "
                        "FROM ZQ_ARCHIVE_DETAIL_TABLE))"),
         QStringLiteral("该档案的") + DetailTitleName + QStringLiteral("的电子文档记录删除过程发生错误")},
        {QStringLiteral("DELETE FROM ZQ_DARCHIVE_MASTER_PICTURE_TABLE WHERE  NOT(DETAIL_RECORD_ID IN( SELECT "
                        "DETAIL_RECORD_ID FROM ZQ_ARCHIVE_DETAIL_TABLE))"),
         QStringLiteral("该档案的") + DetailTitleName + QStringLiteral("的图片资料删除过程发生错误")},
        {QStringLiteral("DELETE FROM ZQ_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = :ID"),
         QStringLiteral("该档案借阅记录删除过程发生错误")}};
    for (const auto &[sql, message] : steps)
        if (!ExecSql(DossaroSQLDataBase, sql, sql.contains(QLatin1String(":ID")) ? SqlParams(key) : SqlParams()))
            refuse(message);
}

// ---- the batch command ----------------------------------------------------------------------

void TArchiveForm::button_saveClick(QObject *sender)
{
    TZQAppForm::button_saveClick(sender);
    if (!Query->active() || Query->isEmpty()) {
        MessageWarn(QStringLiteral("没有档案记录"));
        return;
    }
    switch (ChooseQueryOption3(QStringLiteral("批量审核"), QStringLiteral("批量移动"), QStringLiteral("批量删除"),
                               QStringLiteral("操作选择"))) {
    case 1:
        BatchReview();
        break;
    case 2:
        BatchMove();
        break;
    case 3:
        BatchDelete();
        break;
    default:
        break;
    }
}

void TArchiveForm::BatchReview()
{
    if (Rights[5] != 1) {
        MessageWarn(QStringLiteral("有审核权限才能审核档案资料"));
        return;
    }
    const QString current = Query->fieldByName(QStringLiteral("STATUS")).asString();
    QString chosen;
    // Unlike the single review, this goes on when the chosen status equals the current one,
    // because the current row says nothing about the others in the list.
    if (!ChooseReviewStatus(current, chosen))
        return;
    Query->disableControls();
    Finally done{[this] {
        if (editingState(*Query))
            Query->CancelData();
        Query->enableControls();
    }};
    // The rows the list selects: its own composed condition (with its values bound again),
    // never a text cut out of the list's statement.
    QVariantMap params = TypeParams;
    // insert replaces a value of the same name, so the list's condition must not use STATUS, VDATE
    // or VNAME as parameter names of its own.
    params.insert(QStringLiteral("STATUS"), chosen);
    params.insert(QStringLiteral("VDATE"), CurrentDate);
    params.insert(QStringLiteral("VNAME"), CurrentUserName);
    // Rows already in the chosen status are left out and so keep their reviewer and review date.
    QString sql = QStringLiteral("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = :STATUS, VERIFY_DATE = :VDATE, "
                                 "VERIFY_NAME = :VNAME WHERE STATUS <> :STATUS");
    // The brackets hold an OR in the condition together: with A OR B unbracketed, rows matching B
    // would be updated without the status test.
    if (!m_composedCondition.isEmpty())
        sql += QStringLiteral(" AND (") + m_composedCondition + QStringLiteral(")");
    if (!ExecSql(DossaroSQLDataBase, sql, params))
        MessageWarn(QStringLiteral("档案资料批量审核过程发生错误"));
    // The statement changed the table directly, past the open query, so the list is read again;
    // this also happens after a failure.
    Query->CloseData();
    Query->OpenData();
}

bool TArchiveForm::moveCurrentRecord(const QString &typeId, const QString &typeName)
{
    // The number must stay unique in the numbering scope of the new type.
    const QString number = Query->fieldByName(QStringLiteral("ARCHIVE_ID")).asString();
    // Returns false, before an edit has begun, if the number is taken; a failed save arrives as
    // core::Abort instead. Callers have to deal with both.
    const QString record = Query->fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString();
    if (ArchiveNumberTaken(NumberingMode, number, typeId, record)) {
        MessageWarn(ArchiveIdCaption + QStringLiteral("重复"));
        return false;
    }
    Query->SilentEdit = true;
    Query->EditData();
    Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).setAsString(typeId);
    // The type name is written where the query has it as a data field; a field of another kind is
    // left alone.
    if (db::Field *name = Query->findField(QStringLiteral("ARCHIVE_TYPE_NAME")); name && name->fieldKind() == db::fkData)
        name->setAsString(typeName);
    // A category deleted by an administrator since it was chosen would hold the record in no
    // category: looked for in the save's transaction and kept from a deletion until its end.
    Query->LockedCheck.Holds = [typeId] { return CategoryPresentForChange(typeId); };
    // Both callbacks must be set before SaveData, which works with them. typeId is captured by
    // copy, so Holds does not depend on the caller's string.
    Query->LockedCheck.Refuse = [] { MessageWarn(QStringLiteral("错误的档案类别")); };
    Query->SaveData();
    return true;
}

void TArchiveForm::BatchMove()
{
    TSelectArchivesTypeForm *chooser = typeChooser();
    ForceFocus(chooser);
    if (chooser->showModal() != ui::mrOk)
        return;
    const int count = Query->recordCount();
    ZQThread->Caption = QStringLiteral("正在移动.....");
    ZQThread->Kind = crCopy;
    ZQThread->SetMax(count);
    ZQThread->SetPosition(0);
    ZQThread->setProgressBar1(true);
    ZQThread->Open();
    Query->first();
    Query->disableControls();
    // Also covers exceptions that the catch below does not take: the edit is cancelled, the
    // controls are enabled again and the progress display is closed.
    Finally done{[this] {
        if (editingState(*Query))
            Query->CancelData();
        Query->enableControls();
        ZQThread->Close();
    }};
    try {
        // A refusal or a failed save ends the run at that record: if the third of five has a taken
        // number, two are moved and three stay.
        for (int i = 1; i <= count; ++i) {
            ZQThread->SetPosition(i);
            if (!moveCurrentRecord(chooser->TypeId, chooser->TypeName))
                break;
            Query->next();
        }
    } catch (const core::Abort &) {
        // The save reported its failure; the records moved before stay moved.
    }
    // A failed save can leave the query in its edit state, which has to end before the list is
    // closed and read again under its condition.
    if (editingState(*Query))
        Query->CancelData();
    Query->CloseData();
    Query->OpenData();
}

void TArchiveForm::BatchDelete()
{
    if (!MessageAsk(QStringLiteral("档案删除时，档案的电子文件和借阅记录也同时被删除，是否开始删除")))
        return;
    const int count = Query->recordCount();
    ZQThread->Caption = QStringLiteral("正在删除.....");
    ZQThread->Kind = crDelete;
    ZQThread->SetMax(count);
    ZQThread->SetPosition(0);
    ZQThread->setProgressBar1(true);
    ZQThread->Open();
    Query->disableControls();
    Finally done{[this] {
        Query->enableControls();
        ZQThread->Close();
    }};
    int deleted = 0;
    for (int i = 1; i <= count; ++i) {
        ZQThread->SetPosition(i);
        // The list can run empty before the counted number is reached; the remaining passes then
        // just advance the progress.
        if (Query->isEmpty())
            continue;
        // A deleted row leaves the list, so the next record to delete is again the first; stepping
        // on with next would skip rows.
        Query->first();
        // The question at the start covers the whole batch, so the one for the single record is
        // switched off before each delete.
        Query->NoDeleteConfirm = true;
        if (!DeleteRecordAndConfirm(*Query, QStringLiteral("ARCHIVE_RECORD_ID"), FileServerClient)) {
            // Closed early so that the progress display is gone when the message appears. The
            // guard closes it again on return, so Close has to bear a second call. If the third of
            // five fails, deleted is 2 and the message gives that number.
            ZQThread->Close();
            MessageWarn(QStringLiteral("批量删除已停止：删除了 ") + QString::number(deleted)
                        + QStringLiteral(" 个档案，其余的档案没有删除"));
            return;
        }
        ++deleted;
    }
}

// ---- move -----------------------------------------------------------------------------------

void TArchiveForm::button_cancelClick(QObject *)
{
    // Moves the current record, in spite of the handler's name.
    if (!Query->active() || Query->isEmpty()) {
        MessageWarn(QStringLiteral("没有档案记录"));
        return;
    }
    TSelectArchivesTypeForm *chooser = typeChooser();
    ForceFocus(chooser);
    if (chooser->showModal() != ui::mrOk)
        return;
    // Needed when the save throws: the started edit is cancelled while the exception passes on.
    // The result of the move is not tested, as a refusal has already been shown to the user.
    Finally done{[this] {
        if (editingState(*Query))
            Query->CancelData();
    }};
    moveCurrentRecord(chooser->TypeId, chooser->TypeName);
}

void TArchiveForm::Button_MoveClick(QObject *)
{
    // Despite its name this closes the form; button_cancelClick does the moving.
    close();
}
