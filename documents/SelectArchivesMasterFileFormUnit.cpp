/*
 * Lists and maintains the files or pictures attached to an archive or to one of its detail
 * records. One form class serves four kinds: the kind's Info supplies table, column and layout
 * names, its Words the texts, and the methods build their SQL and rules from these. The owner is
 * the current row of the opener's query, and ShowOwnerFiles must run after each move of it. A row
 * and its stored file belong together, so a normal deletion checks the review status, removes the
 * file from the file server and only then lets the row go.
 */
#include "documents/SelectArchivesMasterFileFormUnit.h"
#include "archive/ArchiveRulesUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "documents/AttachmentFilesUnit.h"
#include "documents/DocumentsControls.h"
#include "documents/EditArchivesFileFormUnit.h"
#include "documents/OwnerListUnit.h"
#include "frame/ZQAppUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/UpdateSql.h"
#include "platform/net/Socket.h"

#include <QResizeEvent>
#include <QScopeGuard>

namespace {

// Every column of an attachment table, in the order the list shows them.
QStringList attachmentColumns(const TAttachmentKindInfo &info)
{
    // The constructor's write setup and the SELECT in ShowOwnerFiles both use this list, so they
    // name the same columns.
    return {info.OwnerColumn, info.IdColumn, info.OrderColumn, info.TitleColumn,
            QStringLiteral("NOTE"), QStringLiteral("EDIT_NAME"), QStringLiteral("EDIT_DATE"),
            QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE")};
}

TFieldsData column(const QString &name, const QString &caption, const QString &type, bool visible,
                   bool required = false, int width = 0)
{
    TFieldsData f;
    f.FieldName = name;
    f.DisplayName = caption;
    f.TypeCode = type;
    f.IsVisible = visible;
    f.IsRequired = required;
    f.DisplayWidth = width;
    return f;
}

} // namespace

// Creates the list window without an owner. A value outside the four kinds falls through the
// switch and yields null.
TSelectAttachmentListForm *CreateAttachmentList(TAttachmentKind kind)
{
    switch (kind) {
    case TAttachmentKind::MasterFile: return ui::createForm<TSelectArchivesMasterFileForm>(nullptr);
    case TAttachmentKind::DetailFile: return ui::createForm<TSelectArchivesDetailFileForm>(nullptr);
    case TAttachmentKind::MasterPicture: return ui::createForm<TSelectArchiveMasterPictureForm>(nullptr);
    case TAttachmentKind::DetailPicture: return ui::createForm<TSelectArchiveDetailPictureForm>(nullptr);
    }
    return nullptr;
}

// The base window's buttons are given other work here: the save button becomes "批处理" and the find
// button opens the stored file. Print and Ok are not used and stay hidden.
TSelectAttachmentListForm::TSelectAttachmentListForm(TAttachmentKind kind, QWidget *owner)
    : TZQAppPopForm(owner), Kind(kind), Info(AttachmentKindInfo(kind)), Words(AttachmentWords(kind))
{
    setObjectName(Info.FormName);
    button_save->setCaption(QStringLiteral("批处理"));
    button_find->setCaption(Words.ViewButton);
    Button_Print->setVisible(false);
    button_Ok->setVisible(false);
    const auto moves = MakeOwnerMoveButtons(Panel2, [this](TOwnerMove m) {
        MoveOwner(OwnerDataSet, m, [this] { ShowOwnerFiles(); });
    });
    button1_first = moves[0];
    button1_prior = moves[1];
    button1_next = moves[2];
    button1_last = moves[3];
    button_find->OnClick = [this](QObject *s) { button_findClick(s); };

    ZQ3DLabel1 = MakeOwnerLabel(Panel3, QStringLiteral("ZQ3DLabel1"));

    // The rows are written by their id; the id never changes once the row is there.
    SetupOwnerListQuery(this, Info.Table, attachmentColumns(Info),
                        QStringLiteral(" WHERE ") + Info.IdColumn + QStringLiteral(" = :OLD_") + Info.IdColumn);
    Query->AfterInsert = [this](db::Query &q) { QueryAfterInsert(q); };
    Query->BeforeDelete = [this](db::Query &q) { QueryBeforeDelete(q); };
    // The owner's review status read before a row goes holds until it is gone.
    Query->DeleteInTransaction = true;

    // "批处理" follows the navigation buttons, not the save state.
    DS->Button_Save = nullptr;
    // Has to come before the state handler is of use: DSStateChange copies the enabled state of
    // the first navigation button.
    FollowOwnerMoves(DS, moves);
    DS->Button_Find = button_find;
    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };
    DBGrid->OnMouseDown = [this](dbui::DBGrid *, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        DBGridMouseDown(b);
    };
    setClientSize(830, 500);
    setFixedSize(830, 500);
}

TSelectAttachmentListForm::~TSelectAttachmentListForm() = default;

void TSelectAttachmentListForm::resizeEvent(QResizeEvent *e)
{
    TZQAppPopForm::resizeEvent(e);
    placeControls();
}

void TSelectAttachmentListForm::placeControls()
{
    PlaceOwnerList(this, ZQ3DLabel1);
    const int w = width(), bw = 100, pitch = 104;
    PlaceButtonRow({button_add, button_edit, button_delete, button_cancel, button_save, button_find, button_close}, w, 8,
                   bw, pitch);
    PlaceButtonRow({button1_first, button1_prior, button1_next, button1_last}, w, 40, bw, pitch);
    Button_Print->setGeometry(0, 1000, bw, 25);
    button_Ok->setGeometry(0, 1000, bw, 25);
}

// Prefers the client set by the opener. Otherwise the window creates its own on first use and
// keeps it, so later calls return the same one; the reference is good only while its holder lives.
TFileServerClient &TSelectAttachmentListForm::FileServer()
{
    if (FileServerClient)
        return *FileServerClient;
    if (!m_ownClient)
        m_ownClient = std::make_unique<TFileServerClient>();
    return *m_ownClient;
}

// Works like FileServer: the opener's thread object first, else one of the window's own, created
// when first asked for.
TZQThread &TSelectAttachmentListForm::Progress()
{
    if (ProgressThread)
        return *ProgressThread;
    if (!m_ownProgress)
        m_ownProgress = std::make_unique<TZQThread>();
    return *m_ownProgress;
}

void TSelectAttachmentListForm::FormCreate(QObject *sender)
{
    TZQAppPopForm::FormCreate(sender);
    Words = AttachmentWords(Kind);
    setCaption(Words.ListCaption);
    const bool documentTable = !Info.Picture;
    FieldsRules.clear();
    // The order column differs by kind. For pictures it is "N", visible, required and 4 wide; for
    // an archive's files it is "C", visible, optional and of width 0; for a detail record's files
    // it is the same but hidden.
    FieldsRules.append(column(Info.OrderColumn, QStringLiteral("序号"), Info.Picture ? QStringLiteral("N") : QStringLiteral("C"),
                              Info.Kind != TAttachmentKind::DetailFile, Info.Picture, Info.Picture ? 4 : 0));
    FieldsRules.append(column(Info.TitleColumn, QStringLiteral("文件名称"), QStringLiteral("C"), true, true));
    FieldsRules.append(column(QStringLiteral("NOTE"), QStringLiteral("备注"), QStringLiteral("C"), true));
    FieldsRules.append(column(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C"), true));
    FieldsRules.append(column(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"), true));
    FieldsRules.append(column(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), true));
    FieldsRules.append(column(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D"), true));
    // Owner and id are hidden; they are marked required for the file kinds but not for the picture
    // kinds.
    FieldsRules.append(column(Info.OwnerColumn, Info.OwnerColumn, QStringLiteral("C"), false, documentTable));
    FieldsRules.append(column(Info.IdColumn, Info.IdColumn, QStringLiteral("C"), false, documentTable));
    Query->SetFieldsData(FieldsRules);
    DBGrid->SetFieldsData(FieldsRules);

    CheckRules.clear();
    CheckRules.append(UniqueValueRule(Info.IdColumn, Info.Table, QStringLiteral("纪录编号重复")));
    Query->SetCheckData(CheckRules);

    SetupListGrid(DBGrid, Info.KeepColumnOrder, Info.LayoutFormKey, Info.LayoutTable);
}

void TSelectAttachmentListForm::FormShow(QObject *sender)
{
    // A list opened only for viewing has no cached updates (nothing is written through it).
    TZQAppPopForm::FormShow(sender);
    // The order of the appended rules matters: ShowOwnerFiles reaches the order rule by its index
    // 3, behind the create stamps and the id rule.
    InsertRules.clear();
    AppendCreateStamps(InsertRules);
    InsertRules.append(TInsertData{Info.IdColumn, QStringLiteral("记录编号"), {}, 0, {}, nullptr, QStringLiteral("T"),
                                   Info.IdLetter + ComputerId, {}});
    InsertRules.append(TInsertData{Info.OrderColumn, QStringLiteral("序号"), {}, 0, {}, nullptr, QStringLiteral("C"), {}, {}});
    Query->SetInsertData(InsertRules);
    SetEditStamps(EditRules);
    Query->SetEditData(EditRules);
    ShowOwnerFiles();
    DSStateChange(DS);
}

QString TSelectAttachmentListForm::OwnerRecordId() const
{
    return CurrentFieldText(OwnerDataSet, Info.OwnerColumn);
}

QString TSelectAttachmentListForm::OwnerLine() const
{
    const QString numberCaption = Info.Detail ? DetailArchiveIdCaption : ArchiveIdCaption;
    const QString nameCaption = Info.Detail ? DetailArchiveNameCaption : ArchiveNameCaption;
    return OwnerLineText(OwnerDataSet, numberCaption, Info.NumberColumn, nameCaption, Info.NameColumn);
}

// Detail records take their review status from the archive above them, hence MasterDataSet. This
// is the value of the loaded row; StatusOwnerNow asks for it anew by the record id.
QString TSelectAttachmentListForm::StatusOwnerStatus() const
{
    return CurrentFieldText(Info.Detail ? MasterDataSet : OwnerDataSet, QStringLiteral("STATUS"));
}

TSelectAttachmentListForm::OwnerNow TSelectAttachmentListForm::StatusOwnerNow() const
{
    // The archive is looked up first, and the detail record only if the archive is still there. If
    // either is missing the answer is Gone, whatever the status text says.
    const QString record = CurrentFieldText(Info.Detail ? MasterDataSet : OwnerDataSet, QStringLiteral("ARCHIVE_RECORD_ID"));
    bool present = false;
    const QString status = StatusForChange(record, &present);
    // a detail record's rows after its archive's, as its own deletion takes them
    if (present && Info.Detail)
        present = DetailPresentForChange(OwnerRecordId());
    if (!present)
        return OwnerNow::Gone;
    return status == QStringLiteral("已审核") ? OwnerNow::Reviewed : OwnerNow::Open;
}

void TSelectAttachmentListForm::ShowOwnerFiles()
{
    // An empty owner id is not treated apart here; it goes into the counter and the load like any
    // other.
    const QString owner = OwnerRecordId();
    // The order counts among this owner's rows only.
    if (InsertRules.length() > 3) {
        // Restricts the counter of the order rule to the current owner, whose id is passed as a
        // parameter and not written into the SQL. A rule put in before it in FormShow would shift
        // the index, and the wrong rule would get the scope. The length test covers a call made
        // before FormShow has filled the list.
        InsertRules[3].CounterScope = Info.OwnerColumn + QStringLiteral(" = ?");
        InsertRules[3].CounterParams = {owner};
    }
    ShowOwnerRows(this, ZQ3DLabel1, OwnerLine(),
                  QStringLiteral("SELECT ") + attachmentColumns(Info).join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                      + Info.Table + QStringLiteral(" WHERE ") + Info.OwnerColumn + QStringLiteral(" = :OWNER ORDER BY ")
                      + Info.OrderColumn,
                  QStringLiteral("OWNER"), owner);
}

// ---- buttons

void TSelectAttachmentListForm::DSStateChange(QObject *)
{
    // The batch button is usable just when the first navigation button is; the constructor took it
    // away from the data source's own save handling.
    button_save->setEnabled(button1_first->isEnabled());
}

void TSelectAttachmentListForm::DBGridMouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        DBGrid->RestoreDefaultLayout();
}

void TSelectAttachmentListForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    // F8 is not mapped: "批处理" has no key. F11 and F3 find their buttons hidden.
    const std::pair<int, QWidget *> keys[] = {
        {Qt::Key_F5, button_add}, {Qt::Key_F6, button_edit}, {Qt::Key_F7, button_delete}, {Qt::Key_F9, button_cancel},
        {Qt::Key_F10, button_find}, {Qt::Key_F12, button_close}, {Qt::Key_F11, Button_Print}, {Qt::Key_F3, button_Ok}};
    // The keys in the table are distinct, so one key press fires at most one button.
    for (const auto &[k, b] : keys)
        if (key == k)
            FireFunctionButton(b, this);
}

void TSelectAttachmentListForm::openEditDialog(bool add)
{
    // The cast gives both branches a common type, the base class of the two dialogs.
    TEditAttachmentForm *dialog = Info.Picture ? static_cast<TEditAttachmentForm *>(ui::createForm<TEditArchivePictureForm>(nullptr))
                                               : ui::createForm<TEditArchivesFileForm>(nullptr);
    RunOwnerRowDialog<TEditAttachmentForm>(dialog, this, add, [this](TEditAttachmentForm &d) {
        d.FileServerClient = &FileServer();
        // Passed on as the opener set it, without going through Progress(), so it may be unset;
        // the file client, in contrast, is always there.
        d.ProgressThread = ProgressThread;
        d.List = this;
    });
}

void TSelectAttachmentListForm::button_addClick(QObject *)
{
    openEditDialog(true);
}

void TSelectAttachmentListForm::button_editClick(QObject *)
{
    if (RequireCurrentRow(Query, Words.EmptyListEdit))
        openEditDialog(false);
}

void TSelectAttachmentListForm::button_findClick(QObject *)
{
    OpenStoredFile();
}

void TSelectAttachmentListForm::OpenStoredFile()
{
    // Without an open query or a row there is no id to fetch by, and the call ends without a
    // message.
    if (!Query->GetActive() || Query->isEmpty())
        return;
    ViewOrExportStoredFile(Info.Picture, FileServer(), CurrentFieldText(Query, Info.IdColumn), CurrentFieldText(Query, Info.TitleColumn),
                           {}, this);
}

// ---- deletion

void TSelectAttachmentListForm::QueryAfterInsert(db::Query &)
{
    // The list is selected by owner, so a new row must carry the current owner's id or the next
    // load would not show it.
    Query->fieldByName(Info.OwnerColumn).setAsString(OwnerRecordId());
}

// Runs before the row is removed. The review check comes first because a file deleted on the
// server does not come back when the database transaction is rolled back. Each failure warns and
// throws Abort, which stops the deletion, so the row is not lost while its file remains.
void TSelectAttachmentListForm::QueryBeforeDelete(db::Query &)
{
    // With the flag off only the row goes: neither the review status nor the file server is
    // consulted here.
    if (!m_serverDelete)
        return;
    if (StatusOwnerReviewedNow()) {
        MessageWarn(Words.ReviewedDelete);
        throw core::Abort();
    }
    if (!FileServerDeleteFile(FileServer(), CurrentFieldText(Query, Info.IdColumn))) {
        MessageWarn(Words.DeleteFileFailed);
        throw core::Abort();
    }
}

// Passes its choice to QueryBeforeDelete through m_serverDelete, since the event has no parameter
// for it. The guard sets the flag back to true even when Abort passes through, so a later deletion
// is a full one again. NoDeleteConfirm is the reverse of ask and is set on each call.
void TSelectAttachmentListForm::DeleteCurrentRow(bool ask, bool serverDelete)
{
    m_serverDelete = serverDelete;
    auto restore = qScopeGuard([this] { m_serverDelete = true; });
    Query->NoDeleteConfirm = !ask;
    Query->DeleteData();
}

void TSelectAttachmentListForm::button_deleteClick(QObject *)
{
    if (!Query->GetActive() || Query->isEmpty())
        return;
    // Taken before the deletion, because afterwards the current row is another one or none, and
    // the check below needs the id of the deleted one.
    const QString id = CurrentFieldText(Query, Info.IdColumn);
    DeleteCurrentRow(true, true);
    if (!FileServerDeleteCheck(FileServer(), id))
        MessageWarn(Words.DeleteCheckFailed);
}

