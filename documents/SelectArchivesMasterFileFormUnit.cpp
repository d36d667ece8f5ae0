#include "documents/SelectArchivesMasterFileFormUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "documents/AttachmentFilesUnit.h"
#include "documents/DocumentsControls.h"
#include "documents/EditArchivesFileFormUnit.h"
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
    return {info.OwnerColumn, info.IdColumn, info.OrderColumn, info.TitleColumn,
            QStringLiteral("NOTE"), QStringLiteral("EDIT_NAME"), QStringLiteral("EDIT_DATE"),
            QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE")};
}

// The rows are written by their id; the id never changes once the row is there.
void fillUpdateSql(db::UpdateSql &u, const TAttachmentKindInfo &info)
{
    QStringList values, sets;
    const QStringList columns = attachmentColumns(info);
    for (const QString &c : columns) {
        values << QLatin1Char(':') + c;
        sets << c + QStringLiteral(" = :") + c;
    }
    const QString where = QStringLiteral(" WHERE ") + info.IdColumn + QStringLiteral(" = :OLD_") + info.IdColumn;
    u.insertSql().setText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(info.Table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    u.modifySql().setText(QStringLiteral("UPDATE %1 SET %2").arg(info.Table, sets.join(QStringLiteral(", "))) + where);
    u.deleteSql().setText(QStringLiteral("DELETE FROM ") + info.Table + where);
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

QString fieldText(const db::Query *q, const QString &name)
{
    if (!q || !q->active() || q->isEmpty())
        return {};
    const db::Field *f = q->findField(name);
    return f ? f->asString() : QString();
}

} // namespace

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

    Query->setDatabaseName(DossaroSQLDataBase);
    Query->SetTableName(Info.Table, true);
    fillUpdateSql(*UpdateSQL1, Info);
    Query->DBNGride = DBGrid;
    Query->ZQDS = DS;
    Query->AfterInsert = [this](db::Query &q) { QueryAfterInsert(q); };
    Query->BeforeDelete = [this](db::Query &q) { QueryBeforeDelete(q); };

    // "批处理" follows the navigation buttons, not the save state.
    DS->Button_Save = nullptr;
    DS->Button_First = button1_first;
    DS->Button_Prior = button1_prior;
    DS->Button_Next = button1_next;
    DS->Button_Last = button1_last;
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
    const int w = width(), h = height(), band = 72;
    Panel2->setGeometry(0, h - band, w, band);
    Panel1->setGeometry(0, 0, w, h - band);
    Panel3->setGeometry(0, 0, w, 30);
    Panel1000->setGeometry(0, 30, w, h - band - 30);
    DBGrid->setGeometry(0, 0, w, h - band - 30);
    ZQ3DLabel1->setGeometry(0, 4, w, 22);
    const int bw = 100, pitch = 104;
    PlaceButtonRow({button_add, button_edit, button_delete, button_cancel, button_save, button_find, button_close}, w, 8,
                   bw, pitch);
    PlaceButtonRow({button1_first, button1_prior, button1_next, button1_last}, w, 40, bw, pitch);
    Button_Print->setGeometry(0, 1000, bw, 25);
    button_Ok->setGeometry(0, 1000, bw, 25);
}

TFileServerClient &TSelectAttachmentListForm::FileServer()
{
    if (FileServerClient)
        return *FileServerClient;
    if (!m_ownClient)
        m_ownClient = std::make_unique<TFileServerClient>();
    return *m_ownClient;
}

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
    FieldsRules.append(column(Info.OrderColumn, QStringLiteral("序号"), Info.Picture ? QStringLiteral("N") : QStringLiteral("C"),
                              Info.Kind != TAttachmentKind::DetailFile, Info.Picture, Info.Picture ? 4 : 0));
    FieldsRules.append(column(Info.TitleColumn, QStringLiteral("文件名称"), QStringLiteral("C"), true, true));
    FieldsRules.append(column(QStringLiteral("NOTE"), QStringLiteral("备注"), QStringLiteral("C"), true));
    FieldsRules.append(column(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C"), true));
    FieldsRules.append(column(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"), true));
    FieldsRules.append(column(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), true));
    FieldsRules.append(column(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D"), true));
    FieldsRules.append(column(Info.OwnerColumn, Info.OwnerColumn, QStringLiteral("C"), false, documentTable));
    FieldsRules.append(column(Info.IdColumn, Info.IdColumn, QStringLiteral("C"), false, documentTable));
    Query->SetFieldsData(FieldsRules);
    DBGrid->SetFieldsData(FieldsRules);

    TCheckData unique;
    unique.KeyParts[0].FieldName = Info.IdColumn;
    unique.KeyParts[0].SqlField = Info.IdColumn;
    unique.KeyParts[0].TypeCode = QStringLiteral("C");
    unique.SqlHead = QStringLiteral("SELECT ") + Info.IdColumn + QStringLiteral(" FROM ") + Info.Table + QStringLiteral(" WHERE ");
    unique.KeyField = Info.IdColumn;
    unique.FailMessage = QStringLiteral("纪录编号重复");
    unique.MustBeAbsent = true;
    CheckRules.clear();
    CheckRules.append(unique);
    Query->SetCheckData(CheckRules);

    DBGrid->SetRowFill(true);
    DBGrid->KeepColumnOrder = Info.KeepColumnOrder;
    DBGrid->LayoutFormName = Info.LayoutFormKey;
    DBGrid->LayoutTableName = Info.LayoutTable;
    DBGrid->LayoutDatabaseName = DossaroSQLDataBase;
    DBGrid->LayoutUserId = CurrentUserId;
}

void TSelectAttachmentListForm::FormShow(QObject *sender)
{
    // A list opened only for viewing has no cached updates (nothing is written through it).
    TZQAppPopForm::FormShow(sender);
    InsertRules.clear();
    InsertRules.append(TInsertData{QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), {}, 0, CurrentUserName,
                                   nullptr, QStringLiteral("A"), {}, {}});
    InsertRules.append(TInsertData{QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), {}, 0, CurrentDate, nullptr,
                                   QStringLiteral("A"), {}, {}});
    InsertRules.append(TInsertData{Info.IdColumn, QStringLiteral("记录编号"), {}, 0, {}, nullptr, QStringLiteral("T"),
                                   Info.IdLetter + ComputerId, {}});
    InsertRules.append(TInsertData{Info.OrderColumn, QStringLiteral("序号"), {}, 0, {}, nullptr, QStringLiteral("C"), {}, {}});
    Query->SetInsertData(InsertRules);
    EditRules.clear();
    EditRules.append(TEditData{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), CurrentUserName});
    EditRules.append(TEditData{QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), CurrentDate});
    Query->SetEditData(EditRules);
    ShowOwnerFiles();
    DSStateChange(DS);
}

QString TSelectAttachmentListForm::OwnerRecordId() const
{
    return fieldText(OwnerDataSet, Info.OwnerColumn);
}

QString TSelectAttachmentListForm::OwnerLine() const
{
    const QString numberCaption = Info.Detail ? DetailArchiveIdCaption : ArchiveIdCaption;
    const QString nameCaption = Info.Detail ? DetailArchiveNameCaption : ArchiveNameCaption;
    QString line = numberCaption + QStringLiteral(": ") + fieldText(OwnerDataSet, Info.NumberColumn);
    if (!nameCaption.isEmpty())
        line += QStringLiteral("  ") + nameCaption + QStringLiteral(": ") + fieldText(OwnerDataSet, Info.NameColumn);
    return line;
}

QString TSelectAttachmentListForm::StatusOwnerStatus() const
{
    return fieldText(Info.Detail ? MasterDataSet : OwnerDataSet, QStringLiteral("STATUS"));
}

void TSelectAttachmentListForm::ShowOwnerFiles()
{
    const QString owner = OwnerRecordId();
    // The order counts among this owner's rows only.
    if (InsertRules.length() > 3) {
        InsertRules[3].CounterScope = Info.OwnerColumn + QStringLiteral(" = ?");
        InsertRules[3].CounterParams = {owner};
    }
    ZQ3DLabel1->SetCaption(OwnerLine());
    ZQ3DLabel1->setGeometry(0, 4, Panel3->width(), 22);
    ZQ3DLabel1->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    Query->CloseData();
    SetSqlWithParams(*Query,
                     QStringLiteral("SELECT ") + attachmentColumns(Info).join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                         + Info.Table + QStringLiteral(" WHERE ") + Info.OwnerColumn + QStringLiteral(" = :OWNER ORDER BY ")
                         + Info.OrderColumn,
                     {{QStringLiteral("OWNER"), owner}});
    Query->OpenData();
}

// ---- buttons

void TSelectAttachmentListForm::DSStateChange(QObject *)
{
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
    for (const auto &[k, b] : keys)
        if (key == k)
            FireFunctionButton(b, this);
}

void TSelectAttachmentListForm::openEditDialog(bool add)
{
    TEditAttachmentForm *dialog = Info.Picture ? static_cast<TEditAttachmentForm *>(ui::createForm<TEditArchivePictureForm>(nullptr))
                                               : ui::createForm<TEditArchivesFileForm>(nullptr);
    auto freeDialog = qScopeGuard([dialog] { dialog->free(); });
    dialog->EditDataSet = Query;
    dialog->Rights = Rights;
    dialog->FileServerClient = &FileServer();
    dialog->ProgressThread = ProgressThread;
    dialog->List = this;
    dialog->StartInAdd = add;
    dialog->StartInEdit = !add;
    ForceFocus(dialog);
    dialog->showModal();
}

void TSelectAttachmentListForm::button_addClick(QObject *)
{
    openEditDialog(true);
}

void TSelectAttachmentListForm::button_editClick(QObject *)
{
    if (!Query->GetActive() || Query->isEmpty()) {
        MessageWarn(Words.EmptyListEdit);
        return;
    }
    openEditDialog(false);
}

void TSelectAttachmentListForm::button_findClick(QObject *)
{
    OpenStoredFile();
}

void TSelectAttachmentListForm::OpenStoredFile()
{
    if (!Query->GetActive() || Query->isEmpty())
        return;
    ViewOrExportStoredFile(Info.Picture, FileServer(), fieldText(Query, Info.IdColumn), fieldText(Query, Info.TitleColumn),
                           {}, this);
}

// ---- deletion

void TSelectAttachmentListForm::QueryAfterInsert(db::Query &)
{
    Query->fieldByName(Info.OwnerColumn).setAsString(OwnerRecordId());
}

void TSelectAttachmentListForm::QueryBeforeDelete(db::Query &)
{
    if (!m_serverDelete)
        return;
    if (!FileServerDeleteFile(FileServer(), fieldText(Query, Info.IdColumn))) {
        MessageWarn(Words.DeleteFileFailed);
        throw core::Abort();
    }
}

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
    const QString id = fieldText(Query, Info.IdColumn);
    DeleteCurrentRow(true, true);
    if (!FileServerDeleteCheck(FileServer(), id))
        MessageWarn(Words.DeleteCheckFailed);
}

