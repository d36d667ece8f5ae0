/*
 * Runs one of three deletions chosen in a radio group, using the functions of namespace outdated.
 * An OK click is dispatched to a handler that first gathers what it needs (a year, a condition or
 * a confirmation), then opens the progress display, deletes, and closes the display before it
 * reports the outcome. A failure is written to stderr with its cause, while the user gets the
 * fixed text of failed(). Rights are read when the window is shown and decide whether the radio
 * group can be used.
 */
#include "frame/admin/DeleteFormUnit.h"

#include "components/ZQEditUnit.h"
#include "frame/admin/DeleteArchivesFormUnit.h"
#include "frame/admin/OutdatedDataUnit.h"
#include "frame/admin/SelectYearFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/db/Database.h"

#include <cstdio>

TDeleteDataForm::TDeleteDataForm(QWidget *owner) : TZQBaseForm(owner)
{
    setObjectName(QStringLiteral("DeleteDataForm"));
    setCaption(QStringLiteral("数据删除选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(420, 190);
    RadioGroup1 = new ui::RadioGroup(this);
    ui::setName(RadioGroup1, QStringLiteral("RadioGroup1"));
    ui::setBounds(RadioGroup1, 12, 10, 396, 120);
    RadioGroup1->setItems({QStringLiteral("删除指定年份的档案借阅纪录和档案归还纪录"), QStringLiteral("删除指定条件的档案纪录"),
                           QStringLiteral("删除全部档案资料")});
    Button_ok = new ui::Button(this, QStringLiteral("确定"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    ui::setBounds(Button_ok, 110, 148, 80, 27);
    Button_ok->setCancel(true);   // Esc answers OK as well
    Button_Close = new ui::Button(this, QStringLiteral("关闭"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 230, 148, 80, 27);
    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
    ZQThread = new TZQThread(this);
    ZQThread->setObjectName(QStringLiteral("ZQThread"));
    ZQThread->Kind = crDelete;
    ZQThread->Caption = QStringLiteral("正在处理数据.....");
}

void TDeleteDataForm::FormCreate(QObject *sender)
{
    TZQBaseForm::FormCreate(sender);
    ComposeName = QStringLiteral("系统管理");
    ProgramName = QStringLiteral("过时数据删除");
}

void TDeleteDataForm::FormShow(QObject *sender)
{
    TZQBaseForm::FormShow(sender);
    // The lookup uses the two names that FormCreate assigned, so FormCreate has to run first, and
    // changing either text there changes which rights are asked for.
    ZQChild->GetRights(ComposeName, ProgramName, Rights, CurrentUserId);
    RadioGroup1->setEnabled(Rights[0] == 1);
    if (db::Database *d = db::Database::find(DossaroSQLDataBase))
        d->setKeepConnection(true);
}

void TDeleteDataForm::FormDestroy(QObject *sender)
{
    TZQBaseForm::FormDestroy(sender);
    // The year dialog was created without an owner, so this window has to free it. The pointer is
    // cleared because deleteLendings takes a non-null one as a usable dialog.
    if (YearForm) {
        YearForm->free();
        YearForm = nullptr;
    }
}

void TDeleteDataForm::Button_CloseClick(QObject *)
{
    if (inModalRun())
        setModalResult(ui::mrCancel);
    else
        close();
}

// Shared end of a failed deletion. The progress display goes first, then the message;
// toApplication selects the message call that takes a null parent. deleteLendings passes false,
// the other two handlers pass true.
void TDeleteDataForm::failed(bool toApplication)
{
    ZQThread->Close();
    if (toApplication)
        MessageErrorTo(nullptr, QStringLiteral("数据删除过程发生错误"));
    else
        MessageError(QStringLiteral("数据删除过程发生错误"));
}

void TDeleteDataForm::Button_okClick(QObject *)
{
    // A disabled group counts as no choice: without the right, item is -1 even if an entry is
    // marked, and the warning below ends the click.
    const int item = RadioGroup1->isEnabled() ? RadioGroup1->itemIndex() : -1;
    if (item < 0) {
        MessageWarn(QStringLiteral("必须选择删除选项"));
        return;
    }
    ZQThread->Caption = QStringLiteral("正在删除数据.....");
    switch (item) {
    case 0: deleteLendings(); break;
    case 1: deleteArchives(); break;
    case 2: deleteAll(); break;
    default: break;
    }
}

void TDeleteDataForm::deleteLendings()
{
    if (!YearForm)
        YearForm = ui::createForm<TYearForm>(nullptr);
    ForceFocus(YearForm);
    if (YearForm->showModal() != ui::mrOk)
        return;
    MessageWarnTo(nullptr, QStringLiteral("如果借出的档案未归还，该档案借阅纪录就不能删除"));
    ZQThread->Open();
    // The dialog is only hidden at this point, so its edit can still be read. It answers OK for
    // exactly four digits, so toInt gets text such as "2000" and yields 2000.
    const outdated::Result r = outdated::DeleteReturnedLendings(YearForm->YearEdit->text().trimmed().toInt());
    if (!r.ok) {
        std::fprintf(stderr, "deleting lendings: %s\n", qPrintable(r.error));
        failed(false);
        return;
    }
    ZQThread->Close();
    MessageWarn(QStringLiteral("数据成功删除"));
}

void TDeleteDataForm::deleteArchives()
{
    auto *selection = ui::createForm<TDeleteArchivesForm>(nullptr);
    const bool ok = selection->showModal() == ui::mrOk;
    // Copied before the dialog is freed, because the deletion below still needs the text.
    const QString condition = selection->DeleteCondition;
    selection->free();
    if (!ok)
        return;
    ZQThread->Open();
    const outdated::Result r = outdated::DeleteArchives(condition);
    if (!r.ok) {
        std::fprintf(stderr, "deleting archives: %s\n", qPrintable(r.error));
        failed(true);
        return;
    }
    ZQThread->Close();
    MessageWarnTo(nullptr, QStringLiteral("数据成功删除"));
}

void TDeleteDataForm::deleteAll()
{
    if (!MessageAsk(QStringLiteral("删除全部档案资料(包括档案电子文档资料、档案借阅资料)")))
        return;
    ZQThread->Open();
    const outdated::Result r = outdated::DeleteAllArchiveData();
    if (!r.ok) {
        std::fprintf(stderr, "deleting all archive data: %s\n", qPrintable(r.error));
        failed(true);
        return;
    }
    ZQThread->Close();
    MessageWarnTo(nullptr, QStringLiteral("数据成功删除"));
}
