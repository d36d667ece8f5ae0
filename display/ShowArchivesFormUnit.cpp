/*
 * Shows one archive master record at a time, with its category path in the title line and its
 * review status in a strip at the bottom. FormShow ties DS to QyMaster, gives FieldQuery its
 * statement and lays out the fields, then ShowStatusPanel reads the record by the id in the
 * opener's current row. The step buttons run the base handler and then afterStep, which refreshes
 * path, record and status. Documents and pictures are opened through ArchiveHooks, which receive
 * this window's own query.
 */
#include "display/ShowArchivesFormUnit.h"

#include "archive/ArchiveHooks.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQPanelUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"

#include <QResizeEvent>

namespace {

// The persistent fields of the record shown, in their order.
void addMasterFields(db::Query &q)
{
    auto text = [&q](const QString &name, int size) { q.addField(name, db::ftString, size); };
    text(QStringLiteral("STATUS"), 8);
    text(QStringLiteral("ARCHIVE_RECORD_ID"), 16);
    text(QStringLiteral("ARCHIVE_TYPE_ID"), 16);
    text(QStringLiteral("ARCHIVE_ID"), 30);
    text(QStringLiteral("ARCHIVE_NAME"), 180);
    for (int n = 1; n <= 4; ++n)
        q.addField(QStringLiteral("DATE_FIELD%1").arg(n), db::ftDateTime);
    // The last two texts are the long ones: n = 16 still gets 50, n = 17 and n = 18 get 160.
    for (int n = 1; n <= 18; ++n)
        text(QStringLiteral("TEXT_FIELD%1").arg(n), n <= 16 ? 50 : 160);
    for (int n = 1; n <= 6; ++n)
        q.addField(QStringLiteral("NUMBER_FIELD%1").arg(n), db::ftFloat);
    text(QStringLiteral("TEXT_NOTE"), 255);
    text(QStringLiteral("VERIFY_NAME"), 20);
    q.addField(QStringLiteral("VERIFY_DATE"), db::ftDateTime);
    text(QStringLiteral("EDIT_NAME"), 20);
    q.addField(QStringLiteral("EDIT_DATE"), db::ftDateTime);
    text(QStringLiteral("CREATE_NAME"), 20);
    q.addField(QStringLiteral("CREATE_DATE"), db::ftDateTime);
}

QString currentText(const QPointer<TZQQuery> &q, const char *field)
{
    if (!q || !q->active() || q->isEmpty())
        return {};
    db::Field *f = q->findField(QLatin1String(field));
    return f ? f->asString() : QString();
}

} // namespace

TShowArchivesForm::TShowArchivesForm(QWidget *owner) : TRecordDisplayForm(owner, TFieldKind::Master, 328, 224)
{
    setObjectName(QStringLiteral("ShowArchivesForm"));
    setCaption(QStringLiteral("档案资料显示窗口"));
    Panel3 = new ui::Panel(Panel1);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    Panel3->setBevelOuter(ui::Bevel::Lowered);
    addMasterFields(*QyMaster);
    // The buttons keep the state the window gives them: the data source links none.
    for (QPointer<QWidget> *link : {&DS->Button_Add, &DS->Button_Edit, &DS->Button_Delete, &DS->Button_Print,
                                    &DS->Button_Save, &DS->Button_Cancel, &DS->Button_Close, &DS->Button_Prior,
                                    &DS->Button_Next, &DS->Button_First, &DS->Button_Last, &DS->Button_Find})
        *link = nullptr;
    // The inherited add and edit buttons serve as openers for documents and pictures here;
    // Button_addClick and button_editClick are overridden to match.
    Button_add->setCaption(QStringLiteral("电子文档"));
    button_edit->setCaption(QStringLiteral("图片资料"));
    setButtonRow(23, {{button1_first, 210}, {button1_prior, 286}, {button1_next, 362}, {button1_last, 438},
                      {Button_add, 514}, {button_edit, 590}, {button_close, 666}});
}

void TShowArchivesForm::resizeEvent(QResizeEvent *e)
{
    TRecordDisplayForm::resizeEvent(e);
    // The strip covers the bottom 20 pixels of Panel1: a height of 300 puts its top at 280. The
    // base class goes first so that its own layout is done before Panel1 is measured.
    Panel3->setGeometry(0, Panel1->height() - 20, Panel1->width(), 20);
}

void TShowArchivesForm::FormCreate(QObject *sender)
{
    TZQBaseForm::FormCreate(sender);
    ZQChild->RestoreTop = 160;
    // DS stays without a dataset until FormShow ties it to QyMaster.
    DS->setDataSet(nullptr);
}

void TShowArchivesForm::FormShow(QObject *)
{
    DS->setDataSet(QyMaster);
    SetupDataSource(DS);
    DS->ApplyStateColors();
    // Without a FieldQuery no layout is loaded, but the path and the status are still shown. The
    // query is closed before its statement changes and stays open afterwards.
    if (FieldQuery) {
        FieldQuery->CloseData();
        FieldQuery->sql().setText(QStringLiteral("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE  ORDER BY FIELD_ORDER"));
        FieldQuery->OpenData();
        FieldPanel->LoadFieldLayout(*FieldQuery, DS);
    }
    // The first path comes from the TypeId the opener set; after a step afterStep takes it from
    // the row, and TypeId itself keeps its value.
    ShowTypePath(TypeId);
    // Each button needs both the documents right and a hook that is set, so a program part that
    // installs no hook leaves its button grey.
    Button_add->setEnabled(Rights[6] == 1 && bool(ArchiveHooks().OpenFileList));
    button_edit->setEnabled(Rights[6] == 1 && bool(ArchiveHooks().OpenPictureList));
    ShowStatusPanel();
}

void TShowArchivesForm::ShowTypePath(const QString &typeId)
{
    ShowTitleLine(typeId.isEmpty() ? QString() : ArchiveTypePath(typeId));
}

void TShowArchivesForm::OpenMasterRecord()
{
    QyMaster->CloseData();
    SetSqlWithParams(*QyMaster, QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = :ID"),
                     {{QStringLiteral("ID"), currentText(EditDataSet, "ARCHIVE_RECORD_ID")}});
    QyMaster->OpenData();
}

void TShowArchivesForm::ShowStatusPanel()
{
    try {
        OpenMasterRecord();
    } catch (...) {
        // The line never goes on naming the record shown before.
        Panel3->setCaption(QString());
        throw;
    }
    // No row gives an empty status. Only an exact "未审核" takes the first colour; an empty or
    // different status takes the second.
    const QString status = QyMaster->isEmpty() ? QString() : QyMaster->fieldByName(QStringLiteral("STATUS")).asString();
    Panel3->setCaption(status);
    Panel3->setColor(status == QStringLiteral("未审核") ? ui::Color(0xFFE8FF) : ui::Color(0xFBFFFF));
}

// Must follow the base class's step, since both the category id and the record id are read from
// the row the opener's dataset then stands on.
void TShowArchivesForm::afterStep()
{
    ShowTypePath(currentText(EditDataSet, "ARCHIVE_TYPE_ID"));
    ShowStatusPanel();
}

void TShowArchivesForm::button1_firstClick(QObject *sender)
{
    TRecordDisplayForm::button1_firstClick(sender);
    afterStep();
}

void TShowArchivesForm::button1_priorClick(QObject *sender)
{
    TRecordDisplayForm::button1_priorClick(sender);
    afterStep();
}

void TShowArchivesForm::button1_nextClick(QObject *sender)
{
    TRecordDisplayForm::button1_nextClick(sender);
    afterStep();
}

void TShowArchivesForm::button1_lastClick(QObject *sender)
{
    TRecordDisplayForm::button1_lastClick(sender);
    afterStep();
}

void TShowArchivesForm::openAttachments(bool pictures)
{
    if (!QyMaster->GetActive() || QyMaster->isEmpty()) {
        MessageWarn(pictures ? QStringLiteral("没有档案资料,不能有档案图片资料")
                             : QStringLiteral("没有档案资料,不能有档案电子文档"));
        return;
    }
    // The hook is tested before the button is switched off, so leaving here has no button state to
    // restore.
    const auto &hook = pictures ? ArchiveHooks().OpenPictureList : ArchiveHooks().OpenFileList;
    if (!hook)
        return;
    // For viewing and export only: no add, edit or delete right, and no progress window.
    TArchiveListHandOver handOver;
    handOver.Opener = this;
    // The list window gets the live query standing on the record shown, so the record must stay
    // open while the hook runs.
    handOver.MasterQuery = QyMaster;
    handOver.FileServerClient = FileServerClient;
    ui::Button *pressed = pictures ? button_edit : Button_add;
    // The button is off while the hook runs, so a second press cannot start it again; both ways
    // out switch it on, and an exception still reaches the caller.
    pressed->setEnabled(false);
    try {
        hook(handOver);
    } catch (...) {
        pressed->setEnabled(true);
        throw;
    }
    pressed->setEnabled(true);
}

void TShowArchivesForm::Button_addClick(QObject *) { openAttachments(false); }
void TShowArchivesForm::button_editClick(QObject *) { openAttachments(true); }
