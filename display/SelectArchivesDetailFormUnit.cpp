/*
 * Shows the detail rows of the archive that MasterDataSet stands on, with one query, Query, shared
 * by the grid, the record dialog, the import and the print. FormCreate reads the settings FormShow
 * needs; FormShow sets the rules, turns the configuration rows of QyFieldName into field, print
 * and sort arrays, and ends in OpenDetailQuery. Moving to another archive or changing the
 * configuration comes back to OpenDetailQuery, which hands the new archive's key to the number
 * rules and the list. Deleting a row passes through QueryBeforeDelete, and the file server's last
 * step follows after the row's delete has returned.
 */
#include "display/SelectArchivesDetailFormUnit.h"

#include "archive/ArchiveRulesUnit.h"
#include "archive/EditArchivesDetailFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "display/DetailFieldsUnit.h"
#include "display/DetailListSupport.h"
#include "display/DisplayHooks.h"
#include "fieldconfig/FieldconfigWindows.h"
#include "frame/PrintEntryUnit.h"
#include "lib/ExceptUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/UpdateSql.h"
#include "platform/net/Socket.h"
#include "platform/ui/Application.h"
#include "platform/ui/Services.h"

#include <QResizeEvent>

namespace {

const QString DetailTable = QStringLiteral("ZQ_ARCHIVE_DETAIL_TABLE");

// Every column written; modification and deletion find the row by its old keys.
void fillDetailUpdateSql(db::UpdateSql &u, const db::Query &q)
{
    // For two fields A and B the lists become "A, B", ":A, :B" and "A = :A, B = :B". They hold the
    // fields the query has at this moment, so a field added later would not be written.
    QStringList columns, values, sets;
    for (db::Field *f : q.fieldList()) {
        columns << f->fieldName();
        values << QLatin1Char(':') + f->fieldName();
        sets << f->fieldName() + QStringLiteral(" = :") + f->fieldName();
    }
    // The key columns can stand in the SET list too, so the new values would miss a row whose key
    // was changed. The leading blank lets the clause follow the statement directly.
    const QString where = QStringLiteral(" WHERE ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID "
                                         "AND DETAIL_RECORD_ID = :OLD_DETAIL_RECORD_ID");
    u.insertSql().setText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(DetailTable, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    u.modifySql().setText(QStringLiteral("UPDATE %1 SET %2").arg(DetailTable, sets.join(QStringLiteral(", "))) + where);
    u.deleteSql().setText(QStringLiteral("DELETE FROM %1").arg(DetailTable) + where);
}

// Reads one field of the archive row as text. A destroyed, closed or empty master query and an
// unknown field name all give an empty string, so callers need no checks of their own.
QString masterText(const QPointer<TZQQuery> &master, const char *field)
{
    if (!master || !master->active() || master->isEmpty())
        return {};
    db::Field *f = master->findField(QLatin1String(field));
    return f ? f->asString() : QString();
}

} // namespace

// Adds the detail buttons, the title label and the waiting panel to the base window, then prepares
// the two queries. Nothing is read from the database tables by statements here; the opener's
// fields are not set yet, so loading waits for FormShow.
TSelectArchivesDetailForm::TSelectArchivesDetailForm(QWidget *owner) : TZQAppPopForm(owner)
{
    setObjectName(QStringLiteral("SelectArchivesDetailForm"));
    button_find->setCaption(QStringLiteral("导入Excel"));
    button_Ok->setCaption(QStringLiteral("设置"));
    button_save->setVisible(false);
    button_cancel->setVisible(false);
    auto button = [this](const QString &caption, const QString &name) {
        auto *b = new ui::Button(Panel2, caption);
        ui::setName(b, name);
        return b;
    };
    Button_AllDelete = button(QStringLiteral("批量删除"), QStringLiteral("Button_AllDelete"));
    button_File = button(QStringLiteral("电子文档"), QStringLiteral("button_File"));
    button_Picture = button(QStringLiteral("图片资料"), QStringLiteral("button_Picture"));
    button1_first = button(QStringLiteral("首条"), QStringLiteral("button1_first"));
    button1_prior = button(QStringLiteral("前条"), QStringLiteral("button1_prior"));
    button1_next = button(QStringLiteral("下条"), QStringLiteral("button1_next"));
    button1_last = button(QStringLiteral("末条"), QStringLiteral("button1_last"));
    Button_AllDelete->OnClick = [this](QObject *s) { Button_AllDeleteClick(s); };
    button_File->OnClick = [this](QObject *s) { button_FileClick(s); };
    button_Picture->OnClick = [this](QObject *s) { button_PictureClick(s); };
    button1_first->OnClick = [this](QObject *s) { button1_firstClick(s); };
    button1_prior->OnClick = [this](QObject *s) { button1_priorClick(s); };
    button1_next->OnClick = [this](QObject *s) { button1_nextClick(s); };
    button1_last->OnClick = [this](QObject *s) { button1_lastClick(s); };
    Button_Print->OnClick = [this](QObject *s) { Button_PrintClick(s); };
    button_find->OnClick = [this](QObject *s) { button_findClick(s); };

    Label240 = new TZQ3DLabel(Panel3);
    ui::setName(Label240, QStringLiteral("Label240"));
    Label240->SetCaption(QStringLiteral("查找条件："));
    Label240->SetDrawType(dtLightInsert);
    Label240->SetLightColor(ui::clWhite);
    Label240->SetDarkColor(ui::clBlack);
    Label240->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label240->SetAutoSize(false);
    Label240->SetTransparent(true);
    PanelShow = new ui::Panel(Panel1);
    ui::setName(PanelShow, QStringLiteral("PanelShow"));
    PanelShow->setCaption(QStringLiteral("正在处理数据......"));
    PanelShow->hide();

    Query->setDatabaseName(DossaroSQLDataBase);
    Query->SetTableName(DetailTable, true);
    AddDetailFields(*Query, {QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("ARCHIVE_RECORD_ID"),
                             QStringLiteral("DETAIL_RECORD_ID")});
    // This must follow AddDetailFields, because the statements are put together from the query's
    // field list.
    fillDetailUpdateSql(*UpdateSQL1, *Query);
    Query->DBNGride = DBGrid;
    Query->ZQDS = DS;
    // The hook sits on the query and not on a button, so a delete started in the record dialog,
    // which works on the same query, passes through it as well.
    Query->BeforeDelete = [this](db::Query &q) { QueryBeforeDelete(q); };

    QyFieldName = new TZQQuery(this);
    QyFieldName->setObjectName(QStringLiteral("QyFieldName"));
    ui::setOwner(QyFieldName, this);
    QyFieldName->setDatabaseName(DossaroSQLDataBase);
    QyFieldName->setCachedUpdates(true);
    UPFieldName = new db::UpdateSql(this);
    UPFieldName->setObjectName(QStringLiteral("UPFieldName"));
    ui::setOwner(UPFieldName, this);
    FillFieldConfigUpdateSql(*UPFieldName, QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE"));
    // With cached updates on, changes to the configuration rows are written through the statements
    // of this update object.
    QyFieldName->setUpdateObject(UPFieldName);

    DS->ActiveColor = true;
    // The navigation slots of the data source get the settings, document and picture buttons. The
    // four real navigation buttons stay out of it, since they move the archive query and not this
    // list.
    DS->Button_First = button_Ok;
    DS->Button_Prior = button_File;
    DS->Button_Next = button_Picture;
    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };
    DBGrid->OnMouseDown = [this](dbui::DBGrid *, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        DBGridMouseDown(b);
    };
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { ui::guarded(this, [this] { DBGridDblClick(this); }); });
    setClientSize(760, 480);
}

// Defined here and not in the header, because the unique_ptr to TZQThread needs the complete type
// to delete it, and the header only declares that class.
TSelectArchivesDetailForm::~TSelectArchivesDetailForm() = default;

void TSelectArchivesDetailForm::resizeEvent(QResizeEvent *e)
{
    TZQAppPopForm::resizeEvent(e);
    const int w = width(), h = height();
    // The bottom 72 pixels belong to the buttons and the top 30 to the title, which leaves h - 102
    // for the grid; at a height of 480 that is 378. PanelShow takes the same area so that it can
    // cover the grid.
    Panel2->setGeometry(0, h - 72, w, 72);
    Panel1->setGeometry(0, 0, w, h - 72);
    Panel3->setGeometry(0, 0, w, 30);
    Panel1000->setGeometry(0, 30, w, h - 102);
    DBGrid->setGeometry(0, 0, w, h - 102);
    PanelShow->setGeometry(0, 30, w, h - 102);
    // The label keeps the left and width it already has; OpenDetailQuery stretches it to Panel3 at
    // each reload.
    Label240->setGeometry(Label240->x(), 4, Label240->width() > 0 ? Label240->width() : w, 22);
    placeButtons();
}

void TSelectArchivesDetailForm::placeButtons()
{
    const int width = 74, height = 25, pitch = 76;
    int x = 5;
    // Nine buttons with a pitch of 76 start at 5, so the last one begins at 613 and ends at 687,
    // inside the initial width of 760.
    for (ui::Button *b : {button_add, button_edit, button_delete, Button_AllDelete, button_find, Button_Print,
                          button_File, button_Picture, button_close}) {
        b->setGeometry(x, 8, width, height);
        x += pitch;
    }
    // A top of 1000 lies far below the 72 pixel panel, so these two would stay out of sight even
    // if something made them visible.
    button_save->setGeometry(0, 1000, width, height);
    button_cancel->setGeometry(0, 1000, width, height);
    // With "设置" the navigation moves one place to the right.
    const int first = m_adminPlacement ? 361 : 323;
    // Both forms of the second row are centred on 474: with this button it runs from 285 to 663,
    // without it from 323 to 625. A new width or pitch has to be worked into both starting values.
    button_Ok->setGeometry(285, 40, width, height);
    int n = 0;
    for (ui::Button *b : {button1_first, button1_prior, button1_next, button1_last})
        b->setGeometry(first + pitch * n++, 40, width, height);
}

QString TSelectArchivesDetailForm::MasterRecordId() const
{
    return masterText(MasterDataSet, "ARCHIVE_RECORD_ID");
}

// With the captions No and Name, the values A1 and Deeds give "No: A1  Name: Deeds". Without a
// caption for the name, the name itself is left out too and the line is "No: A1".
QString TSelectArchivesDetailForm::MasterCaptionLine(const QString &archiveId, const QString &archiveName)
{
    if (ArchiveNameCaption.isEmpty())
        return ArchiveIdCaption + QStringLiteral(": ") + archiveId;
    return ArchiveIdCaption + QStringLiteral(": ") + archiveId + QStringLiteral("  ") + ArchiveNameCaption
           + QStringLiteral(": ") + archiveName;
}

// Prefers the opener's client and otherwise creates one at the first call. The own client lives as
// long as this window, so the pointers handed to the record dialog and the attachment lists stay
// valid while the window exists.
TFileServerClient &TSelectArchivesDetailForm::fileServer()
{
    if (FileServerClient)
        return *FileServerClient;
    if (!m_ownClient)
        m_ownClient = std::make_unique<TFileServerClient>();
    return *m_ownClient;
}

void TSelectArchivesDetailForm::FormCreate(QObject *sender)
{
    TZQAppPopForm::FormCreate(sender);
    setCaption(DetailTitleName + QStringLiteral("显示窗口"));
    DBGrid->SetRowFill(true);
    DBGrid->KeepColumnOrder = true;
    DBGrid->LayoutFormName = QStringLiteral("SelectArchivesDetailForm");
    DBGrid->LayoutTableName = QStringLiteral("SYS_ARCHIVE_DETAIL_TABLE");
    DBGrid->LayoutDatabaseName = DossaroSQLDataBase;
    DBGrid->LayoutUserId = CurrentUserId;
    ReadFileServerSettings();
    // The picture rows go in the row's own transaction; a failure names them.
    Query->DetailTable = QStringLiteral("ZQ_DARCHIVE_MASTER_PICTURE_TABLE");
    Query->KeyValue = QStringLiteral("DETAIL_RECORD_ID");
    Query->DetailDError = QStringLiteral("该") + DetailTitleName + QStringLiteral("的图片资料");
    Query->SetFieldsData(FieldsData);
    DBGrid->SetFieldsData(FieldsData);
    SortCaptions.clear();
    SortFields.clear();
    // Read here because FormShow decides by it whether the number gets an insert rule.
    AutoNumbered = IsSettingOn(QStringLiteral("档案明细编号"));
}

void TSelectArchivesDetailForm::FormShow(QObject *sender)
{
    TZQAppPopForm::FormShow(sender);
    // Values filled on insert and stamped on every edit.
    InsertRules.clear();
    // CurrentUserName and CurrentDate are put into the rules now, so the rules carry the values
    // that held when the window was shown.
    InsertRules.append(TInsertData{QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("记录编号"), {}, 12, {}, nullptr,
                                   QStringLiteral("T"), ComputerId, {}});
    InsertRules.append(TInsertData{QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), {}, 0, CurrentUserName,
                                   nullptr, QStringLiteral("A"), {}, {}});
    InsertRules.append(TInsertData{QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), {}, 0, CurrentDate, nullptr,
                                   QStringLiteral("A"), {}, {}});
    // Without automatic numbering there is no rule for the number at all, and the rule list given
    // to the query has three entries instead of four.
    if (AutoNumbered)
        InsertRules.append(TInsertData{QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("资料编号"), {}, 4, {},
                                       nullptr, QStringLiteral("C"), {}, {}});
    Query->SetInsertData(InsertRules);
    EditRules.clear();
    EditRules.append(TEditData{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), CurrentUserName});
    EditRules.append(TEditData{QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), CurrentDate});
    Query->SetEditData(EditRules);

    CheckRules = BuildDetailCheckArray();
    Query->SetCheckData(CheckRules);

    // The order matters from here on: the configuration rows are opened, seeded and applied to the
    // query's fields before the arrays are built from them, and OpenDetailQuery needs the sort
    // lists that come out of that.
    QyFieldName->CloseData();
    QyFieldName->sql().setText(FieldConfigSql(QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE")));
    QyFieldName->OpenData();
    SeedDetailFieldRows(*QyFieldName);
    ApplyDetailFieldOrder(*Query, *QyFieldName, false);
    ReloadFieldArrays();

    // The opener may have hidden the button before showing the window. isHidden sees that even
    // though the window itself may not be visible yet, and the button then stays hidden for an
    // administrator too.
    m_adminPlacement = IsSystemAdmin && !button_Ok->isHidden();
    if (!m_adminPlacement)
        button_Ok->setVisible(false);
    // m_adminPlacement has just been decided, and the start of the navigation row depends on it.
    placeButtons();
    updateButtons();
    OpenDetailQuery();
}

void TSelectArchivesDetailForm::ReloadFieldArrays()
{
    BuildDetailFieldArrays(*QyFieldName, TDetailDescriptorKind::List, FieldsData, DetailPrintFields, SortCaptions,
                           SortFields);
    Query->SetFieldsData(FieldsData);
    DBGrid->SetFieldsData(FieldsData);
    // The first rule is the one for the detail number. Its message uses the configured caption, so
    // it has to be set again whenever the captions are rebuilt; an empty rule list is left alone.
    if (!CheckRules.isEmpty())
        CheckRules[0].FailMessage = DetailArchiveIdCaption + QStringLiteral("重复");
}

// Reloads everything that depends on the current archive: number rules, title line and rows.
// Without an archive the key is empty and the query is still opened with it, so the earlier
// archive's rows do not stay in the list.
void TSelectArchivesDetailForm::OpenDetailQuery()
{
    const QString masterId = MasterRecordId();
    // Both rule sets receive the archive's key before the rows are loaded, so that numbering and
    // the duplicate check do not go on working with the previous archive.
    ScopeDetailNumberRules(CheckRules, InsertRules, masterId);

    Label240->SetCaption(MasterCaptionLine(masterText(MasterDataSet, "ARCHIVE_ID"),
                                           masterText(MasterDataSet, "ARCHIVE_NAME")));
    Label240->setGeometry(0, 4, Panel3->width(), 22);
    Label240->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    ChooseSortClause(SortClause, SortCaptions, SortFields);
    // The sort clause is joined directly to the parameter name, so a clause that is not empty has
    // to begin with a blank. The key itself is bound as a parameter.
    ReopenList(*Query, *DBGrid,
               QStringLiteral("SELECT * FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = :ARCHIVE_RECORD_ID") + SortClause,
               {{QStringLiteral("ARCHIVE_RECORD_ID"), masterId}});
}

// ---- buttons

void TSelectArchivesDetailForm::updateButtons()
{
    // Every state other than insert and edit counts as browsing here, a closed query included.
    const bool browse = Query->state() != db::dsInsert && Query->state() != db::dsEdit;
    // During an insert or edit the two attachment buttons are not touched and keep the state they
    // had.
    if (browse) {
        button_File->setEnabled(Rights[6] == 1 && bool(DisplayHooks().OpenDetailFileList));
        button_Picture->setEnabled(Rights[6] == 1 && bool(DisplayHooks().OpenDetailPictureList));
    }
    // Import and delete-all have no right of their own here; they follow the add button, so its
    // state must be settled before this runs.
    button_find->setEnabled(button_add->isEnabled() && bool(DisplayHooks().OpenDetailExcelInto));
    Button_AllDelete->setEnabled(button_add->isEnabled());
    // Printing is only ever switched off here. When a print entry exists, the state set elsewhere
    // stands.
    if (!PrintEntryAvailable())
        Button_Print->setEnabled(false);
}

void TSelectArchivesDetailForm::DSStateChange(QObject *)
{
    updateButtons();
}

void TSelectArchivesDetailForm::DBGridMouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        DBGrid->RestoreDefaultLayout();
}

void TSelectArchivesDetailForm::button_OkClick(QObject *)
{
    // FormShow hides the button from other users; this check also covers a call that does not come
    // from a visible button.
    if (!IsSystemAdmin) {
        MessageWarn(QStringLiteral("只有系统管理员才能设置"));
        return;
    }
    // The captions below are renewed whatever the result, while the costly rebuild runs only after
    // a real change.
    const bool changed = RunFieldDesigner(TFieldKind::Detail, *QyFieldName);
    // The designer may have renamed the word for detail records.
    setCaption(DetailTitleName + QStringLiteral("显示窗口"));
    Query->DetailDError = QStringLiteral("该") + DetailTitleName + QStringLiteral("的图片资料");
    // A QPointer turns null when the opener's button is destroyed, so this test also covers a
    // button that has gone.
    if (OpenerButton)
        OpenerButton->setCaption(DetailTitleName);
    if (changed)
        rebuildFromConfiguration();
}

void TSelectArchivesDetailForm::rebuildFromConfiguration()
{
    // The new rules come first because ReloadFieldArrays, further down, writes the number's
    // message into the first of them.
    CheckRules = BuildDetailCheckArray();
    Query->SetCheckData(CheckRules);
    PanelShow->show();
    PanelShow->raise();
    // The destructor uncovers the grid on every way out, so an exception in one of the steps below
    // does not leave the waiting panel on top.
    struct Front {
        TSelectArchivesDetailForm *f;
        ~Front() { f->PanelShow->hide(); f->DBGrid->raise(); }
    } front{this};
    QyFieldName->CloseData();
    QyFieldName->OpenData();
    // The list is closed while its fields are reordered and the grid's layout is replaced;
    // OpenDetailQuery opens it again at the end.
    Query->CloseData();
    // Every user sees the new default columns.
    DBGrid->ClearLayoutForAllUsers();
    DBGrid->LayoutApplied = false;
    ApplyDetailFieldOrder(*Query, *QyFieldName, false);
    ReloadFieldArrays();
    DBGrid->ApplyLayout();
    OpenDetailQuery();
}

// ---- the record dialog

void TSelectArchivesDetailForm::openRecordDialog(bool startInAdd, bool startInEdit)
{
    auto *dialog = ui::createForm<TEditArchivesDetailForm>(nullptr);
    // The guard is set up before the dialog is filled, so the dialog is freed even if a later step
    // or the modal loop throws. The focus target is cleared afterwards because it would otherwise
    // point to a deleted editor.
    struct Done {
        TSelectArchivesDetailForm *list;
        TEditArchivesDetailForm *dialog;
        ~Done()
        {
            dialog->free();
            // The rule's focus target named an editor of the dialog.
            if (!list->CheckRules.isEmpty())
                list->CheckRules[0].FocusTarget = nullptr;
        }
    } done{this, dialog};
    // The dialog works on the list's own query and not on a copy, so it starts on the current row
    // and its changes reach the list without a reload.
    dialog->EditDataSet = Query;
    dialog->Rights = Rights;
    dialog->MasterDataSet = MasterDataSet.data();
    dialog->FieldQuery = QyFieldName;
    // The key is taken once, as the dialog opens; the dialog gets the archive query as well.
    dialog->MasterRecordId = MasterRecordId();
    dialog->CheckRules = CheckRules;
    dialog->AutoNumbered = AutoNumbered;
    dialog->FileServerClient = &fileServer();
    dialog->StartInAdd = startInAdd;
    dialog->StartInEdit = startInEdit;
    ForceFocus(dialog);
    dialog->showModal();
}

void TSelectArchivesDetailForm::button_addClick(QObject *)
{
    openRecordDialog(true, false);
}

void TSelectArchivesDetailForm::button_editClick(QObject *)
{
    if (!Query->GetActive() || Query->isEmpty()) {
        MessageWarn(QStringLiteral("没有") + DetailTitleName);
        return;
    }
    openRecordDialog(false, true);
}

void TSelectArchivesDetailForm::DBGridDblClick(QObject *)
{
    // With neither flag set the dialog opens for browsing.
    openRecordDialog(false, false);
}

// ---- deletion

// Runs inside the query's delete, in the transaction that also deletes the picture rows (the
// query's dependent table) and the row itself, after the question was answered; whoever deletes
// the row (this list or the record dialog) gets the same cascade.
void TSelectArchivesDetailForm::QueryBeforeDelete(db::Query &)
{
    const QString masterId = MasterRecordId();
    // The key has to be read now, while the row still exists.
    const QString detailId = Query->fieldByName(QStringLiteral("DETAIL_RECORD_ID")).asString();
    // The status is asked for again at the moment of deletion, since another user may have
    // approved the archive while this list was open. Abort stops the delete before anything has
    // been removed.
    if (StatusForChange(masterId) == QStringLiteral("已审核")) {
        MessageWarn(QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能删除档案"));
        throw core::Abort();
    }
    // The file server comes before the document rows: if it cannot be reached, the delete stops
    // while those rows are still there to name the files.
    if (!FileServerDeleteMaster(fileServer(), DetailTable, detailId)) {
        MessageWarn(QStringLiteral("该档案的电子文档资料删除过程发生错误,请检查服务器上文件管理服务器是否启动"));
        throw core::Abort();
    }
    // This removes only the document rows. The picture rows are left to the query, which knows
    // their table from FormCreate.
    if (!ExecSql(DossaroSQLDataBase, QStringLiteral("DELETE FROM ZQ_DARCHIVE_MASTER_FILE_TABLE WHERE DETAIL_RECORD_ID = :ID"),
                 {{QStringLiteral("ID"), detailId}})) {
        MessageWarn(QStringLiteral("该") + DetailTitleName + QStringLiteral("的电子文档记录删除过程发生错误"));
        throw core::Abort();
    }
}

bool TSelectArchivesDetailForm::deleteCurrentRow(bool ask)
{
    // Set at every call and not only for the batch, so a batch delete cannot leave the question
    // switched off for the next single one.
    Query->NoDeleteConfirm = !ask;
    // The qualified call reaches the base class's delete. A plain call would go to this class's
    // override, which calls deleteCurrentRow again without end.
    TZQAppPopForm::button_deleteClick(this);
    return true;
}

void TSelectArchivesDetailForm::button_deleteClick(QObject *)
{
    if (!Query->GetActive() || Query->isEmpty())
        return;
    // Kept beforehand, because after the delete the query stands on another row or on none.
    const QString detailId = Query->fieldByName(QStringLiteral("DETAIL_RECORD_ID")).asString();
    deleteCurrentRow(true);
    // This step comes after the delete has returned, so an exception from the delete skips it. A
    // failure here only gives a warning, as the row is no longer there to hold back.
    if (!FileServerDeleteCheck(fileServer(), detailId))
        MessageWarn(QStringLiteral("电子文件删除过程发生错误"));
}

void TSelectArchivesDetailForm::Button_AllDeleteClick(QObject *)
{
    // One question stands for the whole batch; the single deletes below run without asking.
    if (!MessageAsk(QStringLiteral("该档案的明细删除时，档案明细的电子文件也同时被删除，是否开始删除该档案的全部档案明细")))
        return;
    if (!Query->GetActive())
        return;
    Query->first();
    try {
        // The loop does not move the cursor itself. It relies on each delete either taking the
        // current row out of the query or throwing, so three rows mean three passes.
        while (Query->recordCount() > 0 && !Query->isEmpty()) {
            const QString detailId = Query->fieldByName(QStringLiteral("DETAIL_RECORD_ID")).asString();
            deleteCurrentRow(false);
            // A file server failure gives a warning for that row and the batch goes on with the
            // next one.
            if (!FileServerDeleteCheck(fileServer(), detailId))
                MessageWarn(QStringLiteral("电子文件删除过程发生错误"));
        }
    } catch (const core::Abort &) {
        // An Abort from QueryBeforeDelete has already shown its reason, so only the closing
        // message follows. Rows deleted in earlier passes are not brought back.
        MessageWarn(QStringLiteral("数据删除过程发生错误"));
        return;
    } catch (const std::exception &e) {
        // Other exceptions have not been reported yet, so their text is shown before the closing
        // message.
        AppException(this, e);
        MessageWarn(QStringLiteral("数据删除过程发生错误"));
        return;
    }
    MessageWarn(QStringLiteral("数据删除完成"));
}

// ---- navigation over the archives

void TSelectArchivesDetailForm::moveMaster(Move move)
{
    // Without an archive row there is nothing to step through, and the list stays as it is.
    if (!MasterDataSet || !MasterDataSet->active() || MasterDataSet->isEmpty())
        return;
    switch (move) {
    case Move::First: MasterDataSet->first(); break;
    case Move::Prior: MasterDataSet->prior(); break;
    case Move::Next: MasterDataSet->next(); break;
    case Move::Last: MasterDataSet->last(); break;
    }
    // The list is reloaded before the end messages, so it already matches the current archive
    // while a message is open.
    OpenDetailQuery();
    // Only single steps report an end; jumping to the first or last archive is expected to arrive
    // there.
    if (move == Move::Prior && MasterDataSet->bof())
        MessageWarn(QStringLiteral("已到第一个纪录"));
    if (move == Move::Next && MasterDataSet->eof())
        MessageWarn(QStringLiteral("已到最后一个纪录"));
}

void TSelectArchivesDetailForm::button1_firstClick(QObject *) { moveMaster(Move::First); }
void TSelectArchivesDetailForm::button1_priorClick(QObject *) { moveMaster(Move::Prior); }
void TSelectArchivesDetailForm::button1_nextClick(QObject *) { moveMaster(Move::Next); }
void TSelectArchivesDetailForm::button1_lastClick(QObject *) { moveMaster(Move::Last); }

// ---- print, attachments, import

void TSelectArchivesDetailForm::Button_PrintClick(QObject *)
{
    if (!PrintEntryAvailable())
        return;
    // The detail fields follow the archive window's own forty entries of its list (shared): what
    // an earlier print put behind them goes.
    MasterPrintFields.setLength(40);
    // With twelve detail fields the array has 52 entries after each print; without the cut to
    // forty the second print would already reach 64.
    for (const TPrintFields &f : DetailPrintFields)
        MasterPrintFields.append(f);

    TPrintRequest request;
    request.PrintIndex = QStringLiteral("SelectArchivesDetailForm");
    request.PrintKind = 2;
    request.MasterDetailFields = MasterPrintFields;
    request.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
    request.DetailDataSetSpec = QStringLiteral("D,SelectArchivesDetailForm.Query");
    request.TemplateTable = QStringLiteral("SYS_PRINT_ARCHIVE_DETAIL_TABLE");
    request.ExcelRowNumbers = true;
    request.ExcelEnabled = true;
    request.ExcelDataSet = Query;
    request.ExcelReportName = DetailTitleName;
    // Each heading pairs a value of the archive row with its caption; without an archive the
    // values are empty.
    request.ExcelHeadings.append(TExcelFieldName{masterText(MasterDataSet, "ARCHIVE_ID"), ArchiveIdCaption});
    request.ExcelHeadings.append(TExcelFieldName{masterText(MasterDataSet, "ARCHIVE_NAME"), ArchiveNameCaption});
    // The Excel columns come from the detail fields alone. The archive's own number and name go in
    // as headings, while the template print gets the combined array.
    request.ExcelColumns = ExcelColumnsOf(DetailPrintFields);
    OpenPrintEntryFor(*Query, request);
}

void TSelectArchivesDetailForm::openAttachmentList(bool pictures)
{
    const bool hasRow = Query->GetActive() && !Query->isEmpty();
    // Opened from the lending query the list has no progress window of its opener: it uses its own.
    TZQThread *progress = ProgressThread;
    // An own progress window is created only when there is a row to work on, and it is then kept
    // for later calls. Without a row and without the opener's window the pointer stays null, and
    // the settings below are skipped.
    if (hasRow && !progress) {
        if (!m_ownProgress)
            m_ownProgress = std::make_unique<TZQThread>();
        progress = m_ownProgress.get();
    }
    if (progress) {
        // The same progress object can serve documents and pictures in turn, so its bars, caption
        // and kind are set anew at each opening.
        progress->setProgressBar1(false);
        progress->setProgressBar2(false);
        progress->setProgressBar3(false);
        progress->Caption = pictures ? QStringLiteral("正在上传图片.....") : QStringLiteral("正在上传文件.....");
        progress->Kind = crCopy;
    }
    TDetailAttachmentHandOver handOver;
    handOver.OwnerDataSet = Query;
    handOver.MasterDataSet = MasterDataSet.data();
    handOver.ProgressThread = progress;
    // The right to add attachments is the first entry of the rights, while the buttons that lead
    // here are enabled by the seventh.
    handOver.AddRight = Rights[0] == 1;
    handOver.CachedUpdates = true;
    handOver.FixedHeight = 460;
    handOver.FileServerClient = &fileServer();
    OpenDetailAttachments(pictures, handOver, pictures ? button_Picture : button_File);
}

void TSelectArchivesDetailForm::button_FileClick(QObject *) { openAttachmentList(false); }
void TSelectArchivesDetailForm::button_PictureClick(QObject *) { openAttachmentList(true); }

void TSelectArchivesDetailForm::button_findClick(QObject *)
{
    const auto &hook = DisplayHooks().OpenDetailExcelInto;
    if (!hook)
        return;
    // A failing number rule during the import must not try to focus an editor of a record dialog.
    if (!CheckRules.isEmpty())
        CheckRules[0].FocusTarget = nullptr;
    TDetailExcelIntoHandOver handOver;
    handOver.MasterRecordId = MasterRecordId();
    handOver.ImportQuery = Query;
    // The import writes into the list's own query, so the grid is detached meanwhile. Each
    // disableControls needs its enableControls, which is why the catch restores the controls
    // before passing the exception on.
    Query->disableControls();
    try {
        hook(handOver);
    } catch (...) {
        Query->enableControls();
        throw;
    }
    Query->enableControls();
}
