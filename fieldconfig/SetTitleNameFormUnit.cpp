/*
 * Changes the word used for detail records and carries it through to the stored program names, the
 * globals and the main window. The dialog shows the current word; saving hands it with each suffix
 * to RenameProgram and calls ApplyDetailTitleName only once both renames have succeeded. That
 * function does not need the dialog and touches memory and captions only, so storing the word is
 * left to its caller.
 */
#include "fieldconfig/SetTitleNameFormUnit.h"

#include "frame/MainFormUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Database.h"

namespace {

// With the word "文件" the two suffixes give "文件查询管理" and "文件电子文档查询". The save and the globals use
// the same constants, which keeps the stored names and those in memory alike.
const QString kQuerySuffix = QStringLiteral("查询管理");
const QString kFileSuffix = QStringLiteral("电子文档查询");

} // namespace

void ApplyDetailTitleName(const QString &title)
{
    DetailTitleName = title;
    DetailQueryProgramName = title + kQuerySuffix;
    DetailFileProgramName = title + kFileSuffix;
    // The globals are set before this test, so a call made while there is no main window still
    // updates them.
    if (!MainForm)
        return;
    MainForm->N1->setCaption(title + kQuerySuffix);
    MainForm->Label43->setCaption(title + kQuerySuffix);
    MainForm->ToolButton5->setToolTip(title + kQuerySuffix);
    MainForm->N35->setCaption(title + kFileSuffix);
    // This label has a longer ending than the program name, so kFileSuffix cannot take its place
    // here.
    MainForm->Label2->setCaption(title + QStringLiteral("电子文档查询管理"));
}

TSetTitleNameForm::TSetTitleNameForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SetTitleNameForm"));
    setCaption(QStringLiteral("标题编辑修改窗口"));
    setBorderStyle(ui::BorderStyle::Single);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(301, 153);

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 0, 301, 153);
    Panel4 = new ui::Panel(Panel1);
    ui::setName(Panel4, QStringLiteral("Panel4"));
    ui::setBounds(Panel4, 0, 0, 301, 104);
    Panel2 = new ui::Panel(Panel4);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    Panel2->setBevelOuter(ui::Bevel::Lowered);
    ui::setBounds(Panel2, 24, 30, 253, 44);
    ZQEdit1 = new TZQEdit(Panel2);
    ui::setName(ZQEdit1, QStringLiteral("ZQEdit1"));
    ui::setBounds(ZQEdit1, 12, 11, 229, 22);
    ZQEdit1->EditType = etString;
    // Nine Chinese characters: with "电子文档查询" behind it the longest program name just
    // fills its 30 bytes.
    ZQEdit1->setMaxBytes(18);
    Panel3 = new ui::Panel(Panel1);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    ui::setBounds(Panel3, 0, 104, 301, 49);
    Button_ok = new ui::Button(Panel3, QStringLiteral("保存"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    ui::setBounds(Button_ok, 60, 12, 75, 25);
    Button_ok->setCancel(true);
    Button_Close = new ui::Button(Panel3, QStringLiteral("关闭"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 166, 12, 75, 25);
    Button_Close->setModalResult(ui::mrCancel);

    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
}

void TSetTitleNameForm::FormCreate(QObject *)
{
    ZQEdit1->ColorOnFocus = ui::Color(DefaultEditColor);
    ZQEdit1->setColor(ui::Color(DefaultEditColor));
}

void TSetTitleNameForm::FormShow(QObject *)
{
    ZQEdit1->setText(DetailTitleName);
    ForceFocus(this);
    ZQEdit1->setFocus();
}

void TSetTitleNameForm::Button_okClick(QObject *)
{
    // Blanks alone count as no title, and it is the trimmed word that gets stored and shown.
    const QString title = ZQEdit1->text().trimmed();
    if (title.isEmpty()) {
        MessageWarn(QStringLiteral("必须输入标题"));
        ZQEdit1->setFocus();
        return;
    }
    // Both stored names change together or not at all, so that the word in memory, on the
    // main window and in the rights look-ups stays the one stored.
    db::Database *database = db::Database::find(DossaroSQLDataBase);
    // A transaction that is already open belongs to the caller: it is neither committed nor rolled
    // back here, and the caller decides what becomes of the renames.
    const bool ownTransaction = database && !database->inTransaction();
    if (ownTransaction)
        database->startTransaction();
    bool renamed = false;
    try {
        // The second rename is tried only when the first returned true.
        renamed = RenameProgram(title, 1, 3, kQuerySuffix) && RenameProgram(title, 1, 5, kFileSuffix);
    } catch (...) {
        if (ownTransaction)
            database->rollback();
        throw;
    }
    if (!renamed) {
        if (ownTransaction)
            database->rollback();
        MessageWarn(QStringLiteral("标题保存过程发生错误"));
        ZQEdit1->setFocus();
        return;
    }
    if (ownTransaction)
        database->commit();
    // This comes after the commit, so a commit that throws leaves the globals and the main window
    // with the old word.
    ApplyDetailTitleName(title);
    setModalResult(ui::mrOk);
    if (!inModalRun())
        close();
}

void TSetTitleNameForm::Button_CloseClick(QObject *)
{
    // In a modal run the button's mrCancel ends the dialog; only a window shown without one has to
    // be closed here.
    if (!inModalRun())
        close();
}
