// TIntoArchiveForm: the record commands: import, the staging record dialog, move, verify, the
// batch verification and the batch delete.
#include "intake/IntoArchiveFormUnit.h"

#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "components/ZQTreeViewUnit.h"
#include "intake/EditIntoArchivesFormUnit.h"
#include "intake/ErrorMsgFormUnit.h"
#include "intake/SelectExcelIntoFormUnit.h"
#include "intake/SheetTableUnit.h"
#include "intake/VerifyStagedUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQRegUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Services.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QScopeGuard>
#include <algorithm>

namespace {

bool editing(const db::Query &q)
{
    return q.state() == db::dsEdit || q.state() == db::dsInsert;
}

// One of the two paths is enough, and a path of blanks alone counts as none.
bool namesFiles(const QString &pictures, const QString &files)
{
    return !pictures.trimmed().isEmpty() || !files.trimmed().isEmpty();
}

// An empty list shows no window, so callers pass their refusals on without testing them first.
void showErrors(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    auto *errors = ui::createForm<TErrorMsgForm>(nullptr);
    auto freed = qScopeGuard([errors] { errors->free(); });
    for (const QString &line : lines)
        errors->AddLine(line);
    errors->showModal();
}

} // namespace

// Created at the first request and then reused by the import window, the record dialog and the
// move command, so AllTypes has to be set only once.
TSelectArchivesTypeForm *TIntoArchiveForm::typeChooser()
{
    if (!TypeChooser) {
        TypeChooser = ui::createForm<TSelectArchivesTypeForm>(nullptr);
        TypeChooser->AllTypes = true;
    }
    return TypeChooser;
}

// The verifier is created in FormCreate, so this must not be called earlier. The file server
// client is handed over again at each call, so a client assigned to the form later still reaches
// the verifier.
TStagedVerifier &TIntoArchiveForm::Verifier()
{
    m_verifier->FileServerClient = FileServerClient;
    return *m_verifier;
}

// ---- import ---------------------------------------------------------------------------------

void TIntoArchiveForm::button_addClick(QObject *)
{
    if (treeIsEmpty()) {
        MessageWarn(QStringLiteral("1 您没有看任何类别档案的权限,请与系统管理员联系给您授权!\r\n2 "
                                   "必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料"));
        return;
    }
    // The root stands for no single category, so an import cannot start from it; the edit command
    // asks only that some node is selected.
    if (!SelectedNode || SelectedNode == ZQTreeView->RootNode()) {
        MessageWarn(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    auto *window = ui::createForm<TSelectExcelIntoForm>(nullptr);
    auto freed = qScopeGuard([window] { window->free(); });
    window->TypeId = TypeId;
    window->TypeName = TypeName;
    window->TypeChooser = typeChooser();
    ForceFocus(window);
    // Any other answer leaves the list, the search and the remembered folder as they were.
    if (window->showModal() != ui::mrOk)
        return;
    // The files of the staged records are looked for beside the workbook first.
    if (!window->SheetTable->Path().isEmpty()) {
        BaseFolder = QFileInfo(window->SheetTable->Path()).absolutePath();
        WriteRegValue(QStringLiteral("ExcelIntoFolder"), BaseFolder);
    }
    // The old search is dropped, otherwise it could hide the rows just imported. QueryCurrent
    // marks the list as stale before OpenStagingQuery, which returns early for a list that is
    // still current.
    Query->CloseData();
    FindCaption = QStringLiteral("查找条件：");
    FindWhere.clear();
    QueryCurrent = false;
    OpenStagingQuery();
}

// ---- the staging record dialog --------------------------------------------------------------

void TIntoArchiveForm::openRecordDialog(bool startInEdit)
{
    // Shared by the edit button and the double click, which differ only in startInEdit. The dialog
    // gets the list's own Query and the archive query QyInto, not queries of its own, so it works
    // with the same data sets as this window.
    auto *dialog = ui::createForm<TEditIntoArchivesForm>(nullptr);
    auto freed = qScopeGuard([dialog] { dialog->free(); });
    dialog->TypeChooser = typeChooser();
    dialog->CheckRules = CheckRules;
    dialog->InsertRules = InsertRules;
    dialog->IntoQuery = QyInto;
    dialog->EditDataSet = Query;
    dialog->Rights = Rights;
    dialog->TypeId = TypeId;
    dialog->TypeName = TypeName;
    dialog->AutoNumbered = AutoNumbered;
    dialog->FieldQuery = QyFieldName;
    dialog->ProgressThread = ZQThread;
    dialog->FileServerClient = FileServerClient;
    dialog->StartInEdit = startInEdit;
    dialog->ArchiveIdCaption = Captions.ArchiveId;
    dialog->ArchiveNameCaption = Captions.ArchiveName;
    ForceFocus(dialog);
    dialog->showModal();
}

void TIntoArchiveForm::button_editClick(QObject *)
{
    if (treeIsEmpty()) {
        MessageWarn(QStringLiteral("必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料"));
        return;
    }
    if (!SelectedNode) {
        MessageWarn(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    if (!Query->active() || Query->isEmpty()) {
        MessageWarn(QStringLiteral("没有档案资料"));
        return;
    }
    openRecordDialog(true);
}

// Wraps the inherited delete for the case that the row was changed or removed elsewhere in the
// meantime. One exception can carry several entries, so all are searched for RecordChanged;
// without a match the error goes on unchanged.
void TIntoArchiveForm::button_deleteClick(QObject *sender)
{
    try {
        TCategoryListForm::button_deleteClick(sender);
    } catch (const core::EngineError &e) {
        const auto &entries = e.entries();
        if (std::none_of(entries.begin(), entries.end(),
                         [](const core::EngineErrorEntry &x) { return x.errorCode == core::engine::RecordChanged; }))
            throw;
        // The refresh takes the lost row out of the list; if it fails too, the user still gets the
        // message about the row.
        try {
            Query->refresh();
        } catch (const std::exception &) {
        }
        MessageWarn(zqquery::RowGoneMessage);
    }
}

void TIntoArchiveForm::DBGrid1DblClick(QObject *)
{
    if (treeIsEmpty()) {
        MessageWarn(QStringLiteral("必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料"));
        return;
    }
    if (!SelectedNode) {
        MessageWarn(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    openRecordDialog(false);
}

// ---- move and close -------------------------------------------------------------------------

void TIntoArchiveForm::button_closeClick(QObject *)
{
    // This handler moves the current record to another category by rewriting its ARCHIVE_TYPE_ID;
    // buildComponents gives the button the caption 移动. Closing the window is the work of
    // Button_MoveClick.
    if (!Query->active() || Query->isEmpty()) {
        MessageWarn(QStringLiteral("没有档案记录"));
        return;
    }
    TSelectArchivesTypeForm *chooser = typeChooser();
    ForceFocus(chooser);
    if (chooser->showModal() != ui::mrOk)
        return;
    // Runs on each way out from here on: if the save throws or leaves the query in edit or insert
    // state, the change is cancelled and the list does not stay half edited.
    auto done = qScopeGuard([this] {
        if (editing(*Query))
            Query->CancelData();
    });
    Query->SilentEdit = true;
    Query->EditData();
    Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).setAsString(chooser->TypeId);
    Query->SilentEdit = true;
    Query->SaveData();
}

// Closes the window, whatever the name says; the category change is in button_closeClick.
void TIntoArchiveForm::Button_MoveClick(QObject *)
{
    close();
}

// ---- verification ---------------------------------------------------------------------------

bool TIntoArchiveForm::ChooseBaseFolder()
{
    ui::FileRequest request;
    request.kind = ui::FileRequest::Folder;
    request.owner = this;
    request.caption = QStringLiteral("选择电子文件和图片所在的目录");
    // The dialog starts at the last folder used, which may come from the registry or from the last
    // imported workbook, and at the home directory when there is none.
    request.directory = BaseFolder.isEmpty() ? QDir::homePath() : BaseFolder;
    const ui::FileAnswer answer = ui::interaction().fileDialog(request);
    // A cancelled or blank answer keeps the previous BaseFolder, and callers take false as the
    // wish to stop.
    if (!answer.accepted || answer.file().trimmed().isEmpty())
        return false;
    BaseFolder = QDir::cleanPath(answer.file().trimmed());
    return true;
}

// Verifies the current staged record of the given bindings. False covers missing or empty data, a
// cancelled folder choice and every result but Verified, so a caller cannot tell these apart.
bool TIntoArchiveForm::VerifyStagedRecord(const TVerifyBindings &b, bool askFolder)
{
    if (!b.Staged || !b.Target || !b.Staged->active() || b.Staged->isEmpty())
        return false;
    // The folder is asked for only if the caller wants it, the import of files is on and this
    // record names a picture or document path.
    if (askFolder && ImportFilesEnabled
        && namesFiles(b.Staged->fieldByName(QStringLiteral("ARCHIVE_PICTURE_DIR")).asString(),
                      b.Staged->fieldByName(QStringLiteral("ARCHIVE_FILE_DIR")).asString())
        && !ChooseBaseFolder())
        return false;
    // The bindings are constant and Verify takes the rules by modifiable reference, so it works on
    // a copy; what it changes for this record does not carry over to the next one.
    TCheckDataArray rules = b.Rules;
    QStringList refused;
    const TStagedVerifier::Result result =
        Verifier().Verify(*b.Staged, *b.Target, rules, b.TypeId, BaseFolder, b.Progress, false, refused);
    showErrors(refused);
    return result == TStagedVerifier::Result::Verified;
}

void TIntoArchiveForm::button_checkClick(QObject *sender)
{
    TZQDForm::button_checkClick(sender);
    if (!Query->active() || Query->isEmpty())
        return;
    // A single record offers no stop button; the batch command turns it on again, because its loop
    // asks for Stopped.
    ZQThread->ShowStopButton = false;
    VerifyStagedRecord({Query, TypeId, QyInto, CheckRules, ZQThread});
}

void TIntoArchiveForm::Button_OtherClick(QObject *)
{
    if (!Query->active() || Query->isEmpty())
        return;
    ZQThread->ShowStopButton = true;
    ZQThread->Caption = QStringLiteral("正在处理......");
    // An answer other than 1 or 2 does nothing.
    switch (ChooseQueryOption2(QStringLiteral("批量导入审核"), QStringLiteral("批量删除"), QStringLiteral("操作选择"))) {
    case 1:
        BatchVerify();
        break;
    case 2:
        BatchDelete();
        break;
    default:
        break;
    }
}

// Verifies the records of the list one after another in passes. A row that is verified or gone
// leaves the list, a refused one stays and is remembered by id. Refusals and check messages are
// gathered and shown at the end, so that the run does not halt at each of them.
void TIntoArchiveForm::BatchVerify()
{
    if (ImportFilesEnabled) {
        // The folder is asked once, when some record of the list names files.
        bool files = false;
        Query->recordCount();
        db::Field &pictures = Query->fieldByName(QStringLiteral("ARCHIVE_PICTURE_DIR"));
        db::Field &documents = Query->fieldByName(QStringLiteral("ARCHIVE_FILE_DIR"));
        // Rows are read by index, so the search for file paths does not move the current row, and
        // it stops at the first record that names a file.
        for (int row = 0; row < Query->loadedRecordCount() && !files; ++row)
            files = namesFiles(Query->rowValue(row, pictures).toString(), Query->rowValue(row, documents).toString());
        if (files && !ChooseBaseFolder())
            return;
    }
    // Numbering mode 2 cannot run without a category, so it is refused before the progress window
    // opens.
    if (NumberingMode == 2 && TypeId.isEmpty()) {
        MessageWarn(QStringLiteral("错误的档案类别"));
        return;
    }
    ZQThread->Kind = crCopy;
    ZQThread->setProgressBar1(true);
    ZQThread->setProgressBar2(false);
    ZQThread->setProgressBar3(false);
    // Positions count from zero: with 5 rows the maximum is 4, and the fifth record shows position
    // 4 when the four before it were verified. The lower bound keeps an empty list from giving -1.
    ZQThread->SetMax(std::max(0, Query->recordCount() - 1));
    // While the flag is set, the reasons gather in CheckMessages, which is emptied first so that
    // nothing from an earlier run shows up in the final message. The guard resets the flag on
    // every exit, otherwise later single saves would go on collecting.
    QyInto->CollectCheckMessages = true;
    QyInto->CheckMessages.clear();
    auto collected = qScopeGuard([this] {
        QyInto->CollectCheckMessages = false;
        ZQThread->Close();
    });
    QStringList refused;
    QSet<QString> failed;   // staged records that stay: not tried again after a refresh
    int verified = 0, sinceRefresh = 0;
    TStagedVerifier &verifier = Verifier();
    // Each turn is one pass from the first row. Another pass follows only when the list was
    // reopened during this one; a pass that ends without that ends the run.
    for (;;) {
        ZQThread->Caption = QStringLiteral("正在处理......");
        Query->first();
        ZQThread->Open();
        const int rows = Query->recordCount();
        bool refreshed = false;
        // The count is taken once at the start of the pass, while the list shrinks under the loop.
        // With rows A, B, C and B refused: A leaves and B becomes current, B is stepped over, C is
        // verified, and the three turns are used up.
        for (int i = 0; i < rows && !Query->eof() && !Query->isEmpty(); ++i) {
            if (ZQThread->Stopped()) {
                ZQThread->Close();
                return;
            }
            ZQThread->SetPosition(verified);
            // Read before Verify, because afterwards the current row may already be another
            // record.
            const QString id = Query->fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString();
            // After a reopening the pass starts at the top again, where the refused records still
            // stand; without this test they would be tried and reported a second time.
            if (failed.contains(id)) {
                Query->next();
                continue;
            }
            TCheckDataArray rules = CheckRules;
            const TStagedVerifier::Result result =
                verifier.Verify(*Query, *QyInto, rules, TypeId, BaseFolder, ZQThread, true, refused);
            // A failed upload ends the whole run instead of counting against this record alone.
            // The refusals gathered so far are shown, but not the completion message.
            if (result == TStagedVerifier::Result::UploadFailed) {
                ZQThread->Close();
                showErrors(refused);
                return;
            }
            if (result == TStagedVerifier::Result::Verified) {
                ++verified;
                ++sinceRefresh;
            } else if (result == TStagedVerifier::Result::Gone) {
                // Put in or deleted by another desktop: it left the list, the next row is current.
            } else {
                // Only a refused row needs the step forward. Calling next after a verified or gone
                // row would skip the record that has just moved into its place.
                failed.insert(id);
                Query->next();
            }
            // The 301st verification since the last reopening triggers a new one. The counter
            // starts again at zero, but the failed set is kept for the next pass.
            if (sinceRefresh > 300) {
                reopenList();
                sinceRefresh = 0;
                refreshed = true;
                break;
            }
        }
        if (!refreshed)
            break;
    }
    // The progress window goes before the modal lists appear.
    ZQThread->Close();
    showErrors(refused);
    const QString reasons = QyInto->CheckMessages;
    MessageWarn(reasons.isEmpty() ? QStringLiteral("数据导入审核完成")
                                  : QStringLiteral("数据导入审核完成,没导入的资料是下面的原因造成的\n\r") + reasons);
    reopenList();
}

void TIntoArchiveForm::BatchDelete()
{
    // The batch delete bypasses button_deleteClick, so it checks the delete right, the third entry
    // of Rights, itself.
    if (Rights[2] != 1) {
        MessageWarn(QStringLiteral("您没有删除权限,不能批量删除"));
        return;
    }
    const int rows = Query->recordCount();
    if (!MessageAsk(QStringLiteral("批量删除: 列表中的%1个临时档案记录将被删除,是否开始删除").arg(rows)))
        return;
    ZQThread->Kind = crDelete;
    ZQThread->setProgressBar1(false);
    ZQThread->Caption = QStringLiteral("正在删除......");
    ZQThread->Open();
    Query->first();
    // The grids stay detached while the rows are deleted; the guard attaches them again and closes
    // the progress window even if a step throws.
    Query->disableControls();
    auto done = qScopeGuard([this] {
        Query->enableControls();
        ZQThread->Close();
    });
    // Exactly the rows the list shows: its own condition with its values bound again.
    const QString condition = ListCondition();
    // Without a category ListCondition returns the condition that matches no row, which has no
    // placeholder, so no values may be bound to it. Otherwise TypeParams belong to the
    // placeholders of TypeCondition.
    const SqlParams params = TypeCondition.isEmpty() ? SqlParams() : SqlParams(TypeParams);
    const bool deleted =
        ExecSql(DossaroSQLDataBase, QStringLiteral("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ") + condition, params);
    // The list is reopened after a failed statement too, so that it shows what the table really
    // holds before the message appears.
    reopenList();
    ZQThread->Close();
    MessageWarn(deleted ? QStringLiteral("数据删除完成") : QStringLiteral("数据删除过程发生错误"));
}
