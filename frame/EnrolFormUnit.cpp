/*
 * Carries out the first-run set-up: it takes the organisation's name and the first administrator's
 * number, name and password, and writes them with his rights in one transaction. Up to the commit
 * a refusal leaves the dialog open for another try. After it the administrator is entered in the
 * session globals, the numbering is chosen, the user is confirmed and the default report templates
 * are stored. Those later steps rely on the committed user, and none of them takes him back.
 */
#include "frame/EnrolFormUnit.h"

#include "components/ZQEditUnit.h"
#include "frame/FramePictures.h"
#include "lib/ColumnLimitUnit.h"
#include "lib/NumberingLockUnit.h"
#include "lib/PasswordHashUnit.h"
#include "lib/SetAutoIDFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Services.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A bare name is looked up in the working directory, whereas the templates are read from
// TemplateFolder.
const QString kHelpFile = QStringLiteral("Zeqo电子档案管理系统网络版帮助.chm");

// The administrator gets one rights row per program, all rights granted.
const std::pair<int, int> kAdminPrograms[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6},
                                              {1, 7}, {1, 8}, {1, 9}, {2, 1}, {2, 2}, {2, 3}};

} // namespace

// The list is built on the first call and kept until the program ends, so the returned reference
// stays valid. Its five entries match the maximum LoadTemplates gives the progress window; whoever
// adds an entry has to raise that number too.
const QList<TDefaultTemplate> &DefaultTemplates()
{
    static const QList<TDefaultTemplate> list{
        {QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE"), QStringLiteral("200700000007"), QStringLiteral("ArchiveForm"),
         QStringLiteral("档案资料"), QStringLiteral("M"), QStringLiteral("档案资料报表.Rep")},
        {QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE"), QStringLiteral("200700000008"),
         QStringLiteral("QueryArchiveDetailForm"), QStringLiteral("档案明细资料查询报表"), QStringLiteral("M"),
         QStringLiteral("档案明细资料查询报表.Rep")},
        {QStringLiteral("SYS_PRINT_ARCHIVE_DETAIL_TABLE"), QStringLiteral("200700000009"),
         QStringLiteral("SelectArchivesDetailForm"), QStringLiteral("档案明细资料报表"), QStringLiteral("MD"),
         QStringLiteral("档案明细资料报表.Rep")},
        {QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE"), QStringLiteral("200700000010"), QStringLiteral("SelectArchivesLend"),
         QStringLiteral("档案借阅单"), QStringLiteral("MD"), QStringLiteral("档案借阅单.Rep")},
        {QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE"), QStringLiteral("200700000011"),
         QStringLiteral("QueryArchiveLendForm"), QStringLiteral("档案借阅资料查询报表"), QStringLiteral("M"),
         QStringLiteral("档案借阅资料查询报表.Rep")},
    };
    return list;
}

TEnrolForm::TEnrolForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("EnrolForm"));
    setCaption(QStringLiteral("注册窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    // The form sees keys before the focused control does, which lets F3 and F4 work while the user
    // is typing in an edit box.
    setKeyPreview(true);
    setClientSize(487, 248);
    // LoadTemplates reads this field only when it runs, so another folder set before then is the
    // one used.
    TemplateFolder = QCoreApplication::applicationDirPath();

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 0, 130, 248);
    Panel1->setBevelOuter(ui::Bevel::Lowered);
    Image1 = new ui::Image(Panel1);
    ui::setName(Image1, QStringLiteral("Image1"));
    ui::setBounds(Image1, 17, 70, 96, 96);
    Image1->setPicture(FramePicture(QStringLiteral("user"), 96));

    Panel2 = new ui::Panel(this);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    ui::setBounds(Panel2, 130, 0, 357, 200);
    Panel3 = new ui::Panel(this);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    ui::setBounds(Panel3, 130, 200, 357, 48);

    // Label and edit box of a row are given the same top, and the label is set 3 lower to centre
    // its height of 18 in the box's 24: row 36 puts the label at 39 and the box at 36. Visible
    // rows are 32 apart, from 36 to 164.
    auto label = [this](const QString &caption, const QString &name, int top) {
        auto *l = new ui::Label(Panel2, caption);
        ui::setName(l, name);
        ui::setBounds(l, 16, top + 3, 70, 18);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto edit = [this](const QString &name, int top) {
        auto *e = new TZQEdit(Panel2);
        ui::setName(e, name);
        ui::setBounds(e, 96, top, 230, 24);
        e->EditType = etString;
        // The edit boxes and the combo box share this one key handler, so Enter moves on from each
        // of them in the same way.
        e->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { ZQEdit1KeyDown(s, k, m); };
        return e;
    };
    LabelHint = new ui::Label(Panel2, QStringLiteral("自己输入:单位名称、 用户编号、用户姓名、口令等！"));
    ui::setName(LabelHint, QStringLiteral("LabelHint"));
    ui::setBounds(LabelHint, 16, 8, 330, 20);
    Label1 = label(QStringLiteral("单位名称"), QStringLiteral("Label1"), 36);
    ZQEdit1 = edit(QStringLiteral("ZQEdit1"), 36);
    LimitToColumn(ZQEdit1, QStringLiteral("SYS_COMPANY_TABLE"), QStringLiteral("COMPANY_NAME"));
    // The input-method box sits outside the visible area; its text is stored as the choice.
    Label2 = label(QStringLiteral("输入法"), QStringLiteral("Label2"), 1000);
    ZQComboBox1 = new TZQComboBox(Panel2);
    ui::setName(ZQComboBox1, QStringLiteral("ZQComboBox1"));
    ui::setBounds(ZQComboBox1, 96, 1000, 230, 24);
    ZQComboBox1->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { ZQEdit1KeyDown(s, k, m); };
    Label3 = label(QStringLiteral("用户编号"), QStringLiteral("Label3"), 68);
    ZQEdit4 = edit(QStringLiteral("ZQEdit4"), 68);
    LimitToColumn(ZQEdit4, QStringLiteral("SYS_USER_TABLE"), QStringLiteral("USE_ID"));
    Label4 = label(QStringLiteral("用户姓名"), QStringLiteral("Label4"), 100);
    ZQEdit5 = edit(QStringLiteral("ZQEdit5"), 100);
    LimitToColumn(ZQEdit5, QStringLiteral("SYS_USER_TABLE"), QStringLiteral("USE_NAME"));
    Label5 = label(QStringLiteral("口令"), QStringLiteral("Label5"), 132);
    ZQEdit2 = edit(QStringLiteral("ZQEdit2"), 132);
    SetPasswordBox(ZQEdit2);
    Label6 = label(QStringLiteral("口令确认"), QStringLiteral("Label6"), 164);
    ZQEdit3 = edit(QStringLiteral("ZQEdit3"), 164);
    SetPasswordBox(ZQEdit3);
    // The numbers in the names do not follow the order on screen: ZQEdit4 is the user number,
    // ZQEdit5 the user name, ZQEdit2 the password and ZQEdit3 its confirmation. The tab order is
    // therefore spelled out pair by pair.
    setTabOrder(ZQEdit1, ZQComboBox1);
    setTabOrder(ZQComboBox1, ZQEdit4);
    setTabOrder(ZQEdit4, ZQEdit5);
    setTabOrder(ZQEdit5, ZQEdit2);
    setTabOrder(ZQEdit2, ZQEdit3);

    Button_Ok = new ui::Button(Panel3, QStringLiteral("确认F3"));
    ui::setName(Button_Ok, QStringLiteral("Button_Ok"));
    ui::setBounds(Button_Ok, 150, 11, 86, 27);
    Button_Ok->OnClick = [this](QObject *s) { Button_OkClick(s); };
    Button_Close = new ui::Button(Panel3, QStringLiteral("关闭F4"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 250, 11, 86, 27);
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };

    ZQThread = new TZQThread(this);
    ZQThread->Caption = QStringLiteral("正在建立报表数据......");

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
}

void TEnrolForm::FormCreate(QObject *)
{
    for (TZQEdit *e : {ZQEdit1, ZQEdit4, ZQEdit5, ZQEdit2, ZQEdit3}) {
        // The present colour and the colour without focus are set alike, so a box looks the same
        // before it is first entered and after it has been left.
        e->setColor(ui::Color(DefaultEditColor));
        e->ColorNotOnFocus = ui::Color(DefaultEditColor);
        e->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    }
    ZQComboBox1->setColor(ui::Color(DefaultEditColor));
    ZQComboBox1->ColorNotOnFocus = ui::Color(DefaultEditColor);
    ZQComboBox1->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    ZQComboBox1->setItems(ui::installedInputMethods() + QStringList{QString(), QString()});
    // The box starts empty, so an untouched one hands an empty input method to LogOnAdministrator.
    ZQComboBox1->setText(QString());
}

void TEnrolForm::FormShow(QObject *)
{
    ZQEdit1->setFocus();
}

void TEnrolForm::ZQEdit1KeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Setting the key to 0 marks it as used, so that Enter is not handled a second time once
        // the focus has moved.
        key = 0;
        selectNext(true);
    }
}

void TEnrolForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3) {
        key = 0;
        // The keys press the buttons instead of calling the handlers, so keyboard and mouse take
        // the same path.
        Button_Ok->performClick();
    } else if (key == Qt::Key_F4) {
        key = 0;
        Button_Close->performClick();
    }
}

void TEnrolForm::Button_CloseClick(QObject *)
{
    // StartDossaro goes on only after mrOk, so closing this dialog ends the program.
    setModalResult(ui::mrCancel);
}

void TEnrolForm::Button_OkClick(QObject *)
{
    // The values are read and trimmed once, and checking, writing and logging on all work with
    // this copy. A password typed as " ab " is hashed as "ab", so a later check has to compare the
    // trimmed form.
    const TEnrolValues values{ZQEdit1->text().trimmed(), ZQEdit4->text().trimmed(), ZQEdit5->text().trimmed(),
                              ZQEdit2->text().trimmed(), ZQEdit3->text().trimmed()};
    // Nothing is written unless the checks pass, and after a refusal the entries stay in the boxes
    // for the next try.
    if (!CheckValues(values) || !WriteAdministrator(values))
        return;
    // The session globals are filled first, so the numbering dialog already opens in the
    // administrator's session.
    LogOnAdministrator(values);
    ChooseNumbering();
    ConfirmUser();
    // From here on the set-up ends with OK, even when a template fails.
    LoadTemplates();
    setModalResult(ui::mrOk);
    if (!inModalRun())
        close();
    // The help file is optional: when it is absent the set-up ends without a message.
    if (QFileInfo::exists(kHelpFile))
        ui::shellOpen(kHelpFile);
}

bool TEnrolForm::CheckValues(const TEnrolValues &v)
{
    // The order of the table is the order of the checks: the first empty value is reported and its
    // box gets the focus. With unit and password both empty, only the unit is named. The tuples
    // hold references into v, which outlives them.
    const std::tuple<const QString &, TZQEdit *, const char *> required[] = {
        {v.Unit, ZQEdit1, "必须输入单位名称"}, {v.UserId, ZQEdit4, "必须输入用户编号"},
        {v.UserName, ZQEdit5, "必须输入用户姓名"}, {v.Password, ZQEdit2, "必须输入用户口令"},
        {v.Confirm, ZQEdit3, "必须确认用户口令"}};
    for (const auto &[value, box, message] : required) {
        if (value.isEmpty()) {
            MessageWarn(QString::fromUtf8(message));
            box->setFocus();
            return false;
        }
    }
    if (v.Password != v.Confirm) {
        MessageWarn(QStringLiteral("口令确认错误"));
        // Either of the two entries may be the mistyped one, so the user is sent back to the first
        // of them.
        ZQEdit2->setFocus();
        return false;
    }
    return true;
}

bool TEnrolForm::WriteAdministrator(const TEnrolValues &v)
{
    // The organisation, the administrator and his rights are written together or not at all, so
    // that a refused value leaves the database as it was for the next try.
    db::Database *database = db::Database::find(DossaroSQLDataBase);
    if (!database)
        return false;
    database->startTransaction();
    // The rollback comes before the message. The other way round, the transaction and its locks
    // would stay open for as long as the user leaves the message box standing, and other desktops
    // could be kept waiting.
    auto refuse = [database](const QString &message) {
        database->rollback();
        MessageWarn(message);
        return false;
    };
    // Desktops set up at once register one after the other: each finds the organisation the one
    // before it wrote (and renames it) instead of adding it a second time.
    bool company = false;
    try {
        // The lock has to come before the count in WriteCompany. Without it two desktops could
        // both count 0 and both insert organisation "000001". A core::Error from either call
        // leaves company false and is treated as a refusal.
        LockNumberingScopes(*database, {QStringLiteral("SYS_COMPANY_TABLE")});
        company = WriteCompany(v.Unit);
    } catch (const core::Error &) {
    }
    if (!company)
        return refuse(QStringLiteral("单位名称注册错误"));
    if (!WriteUser(v))
        return refuse(QStringLiteral("用户注册错误"));
    WriteRights(v.UserId);
    // The commit itself can fail, and this is reported like a refused user. LogOnAdministrator has
    // not run by then, so the session globals still hold their former values.
    try {
        database->commit();
    } catch (const core::Error &) {
        return refuse(QStringLiteral("用户注册错误"));
    }
    return true;
}

bool TEnrolForm::WriteCompany(const QString &unit)
{
    // The table is treated as holding a single organisation. A count of 0 inserts it as "000001";
    // a count of 1 renames it, and since the update has no WHERE clause it would rename every row
    // if there were more.
    const bool hasCompany = QueryNumber(DossaroSQLDataBase, QStringLiteral("SELECT COUNT(COMPANY_ID) FROM SYS_COMPANY_TABLE")) > 0;
    return hasCompany
        ? ExecSql(DossaroSQLDataBase, QStringLiteral("UPDATE SYS_COMPANY_TABLE SET COMPANY_NAME = :NAME"),
                  {{QStringLiteral("NAME"), unit}})
        : ExecSql(DossaroSQLDataBase,
                  QStringLiteral("INSERT INTO SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME) VALUES (:ID, :NAME)"),
                  {{QStringLiteral("ID"), QStringLiteral("000001")}, {QStringLiteral("NAME"), unit}});
}

bool TEnrolForm::WriteUser(const TEnrolValues &v)
{
    // A user of that number is replaced: his rights rows go first, since they refer to his user row.
    ExecSql(DossaroSQLDataBase, QStringLiteral("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = :ID"),
            {{QStringLiteral("ID"), v.UserId}});
    ExecSql(DossaroSQLDataBase, QStringLiteral("DELETE FROM SYS_USER_TABLE WHERE USE_ID = :ID"),
            {{QStringLiteral("ID"), v.UserId}});
    // The result of this insert alone decides whether the user counts as written. The "是" in
    // SYS_USER is what StartDossaro counts, so once this row is committed the next launch opens
    // the logon dialog instead of the set-up. The password goes in only as the result of
    // HashPassword.
    return ExecSql(DossaroSQLDataBase,
        QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_PASSWORD, USE_ID, USE_NAME, SYS_USER, STOP_RIGHT, CREATE_NAME, "
                       "CREATE_DATE) VALUES (:PW, :ID, :NAME, :SYS, :STOP, :CREATOR, :CREATED)"),
        {{QStringLiteral("PW"), HashPassword(v.Password)}, {QStringLiteral("ID"), v.UserId},
         {QStringLiteral("NAME"), v.UserName}, {QStringLiteral("SYS"), QStringLiteral("是")},
         {QStringLiteral("STOP"), QStringLiteral("有效")},
         // The creator column is narrower than the name.
         {QStringLiteral("CREATOR"), text::cutToGbkBytes(v.UserName, ColumnWidth(QStringLiteral("SYS_USER_TABLE"),
                                                                                 QStringLiteral("CREATE_NAME")))},
         {QStringLiteral("CREATED"), QDate::fromString(CurrentDate, QStringLiteral("yyyy-MM-dd"))}});
}

// WriteUser has just deleted the same rows in the same transaction, so the delete here normally
// finds none. If it fails, no rights are written at all, and WriteAdministrator still goes on to
// commit the user.
void TEnrolForm::WriteRights(const QString &userId)
{
    // Only the administrator's own rows are replaced; other users keep theirs. A row that cannot
    // be written leaves that program without rights, as an administrator can mend later.
    if (!ExecSql(DossaroSQLDataBase, QStringLiteral("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = :ID"),
                 {{QStringLiteral("ID"), userId}}))
        return;
    const QString yes = QStringLiteral("是");
    // One row is inserted for each pair, nine for group 1 and three for group 2, twelve in all. A
    // program without a pair in the table gives the new administrator no rights row.
    for (const auto &[group, program] : kAdminPrograms)
        ExecSql(DossaroSQLDataBase,
                QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                               "DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
                               "VALUES (:ID, :G, :P, :R0, :R1, :R2, :R3, :R4, :R5, :R6)"),
                {{QStringLiteral("ID"), userId}, {QStringLiteral("G"), group}, {QStringLiteral("P"), program},
                 {QStringLiteral("R0"), yes}, {QStringLiteral("R1"), yes}, {QStringLiteral("R2"), yes},
                 {QStringLiteral("R3"), yes}, {QStringLiteral("R4"), yes}, {QStringLiteral("R5"), yes},
                 {QStringLiteral("R6"), yes}});
}

// Does for this session what the logon dialog would otherwise have to do, since StartDossaro shows
// only one of the two. It must run after the commit, so that the globals never name a user who was
// not stored. CompanyName is also what the About box shows.
void TEnrolForm::LogOnAdministrator(const TEnrolValues &v)
{
    IsSystemAdmin = true;
    CurrentUserName = v.UserName;
    CurrentUserId = v.UserId;
    InputMethodName = ZQComboBox1->text();
    WriteRegValue(QStringLiteral("ZQArchivesImes"), InputMethodName);
    CompanyName = v.Unit;
}

void TEnrolForm::ChooseNumbering()
{
    // The set-up window makes way for the numbering dialog and is not shown again by the steps
    // that follow. The result of that dialog is not read, so the set-up goes on however it was
    // closed.
    hide();
    auto *numbering = ui::createForm<TSetAutoIDForm>(nullptr);
    numbering->showModal();
    numbering->free();
}

void TEnrolForm::ConfirmUser()
{
    // The password is not repeated.
    ui::messageBox(nullptr,
                   QStringLiteral("您的用户名称是：") + ZQEdit5->text() + QStringLiteral("\n\r") + QStringLiteral("用户编号是：")
                       + ZQEdit4->text(),
                   QStringLiteral("提示信息"), ui::MessageIcon::Warning, ui::mbOK);
}

// Each template has a transaction of its own, so a failure ends the loop but keeps those already
// stored. If the third file is missing, the first two stay and the last three are not added. The
// result only tells whether the loop reached its end; Button_OkClick finishes with OK either way.
bool TEnrolForm::LoadTemplates()
{
    ZQThread->SetMax(5);
    ZQThread->setProgressBar1(true);
    ZQThread->SetPosition(0);
    ZQThread->Open();
    int step = 0;
    try {
        for (const TDefaultTemplate &t : DefaultTemplates()) {
            // The position is raised before the work, so the window shows the template in hand: 1
            // during the first, 5 during the last.
            ZQThread->SetPosition(++step);
            // The file is read before anything is written, so a missing file leaves no
            // catalogue row without its template.
            QFile file(QDir(TemplateFolder).filePath(t.File));
            // This throw and the one for a missing database come before startTransaction, so they
            // bypass the inner handler and its rollback. Their texts are not shown; the outer
            // handler gives its own general message.
            if (!file.open(QIODevice::ReadOnly))
                throw core::Error(QStringLiteral("missing template file ") + t.File);
            const QByteArray bytes = file.readAll();
            db::Database *database = db::Database::find(DossaroSQLDataBase);
            if (!database)
                throw core::Error(QStringLiteral("no database"));
            database->startTransaction();
            try {
                // A template that another desktop's set-up stored meanwhile is kept as it is.
                LockNumberingScopes(*database, {QStringLiteral("SYS_PRINT_NAME_TABLE")});
                // The count is taken under the lock, so no other set-up that takes the same lock
                // can add the row between this test and the insert.
                if (QueryNumber(DossaroSQLDataBase, QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = :ID"),
                                {{QStringLiteral("ID"), t.PrintId}}) > 0) {
                    // Nothing was written, but the transaction still has to be ended here: it
                    // would otherwise be open when the next template starts its own.
                    database->commit();
                    continue;
                }
                db::Query catalogue;
                catalogue.setDatabaseName(DossaroSQLDataBase);
                SetSqlWithParams(catalogue,
                    QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_ID) "
                                   "VALUES (:IDX, :NAME, :TYPE, :ID)"),
                    {{QStringLiteral("IDX"), t.PrintIndex}, {QStringLiteral("NAME"), t.PrintName},
                     {QStringLiteral("TYPE"), t.PrintType}, {QStringLiteral("ID"), t.PrintId}});
                catalogue.execSql();
                // The catalogue row and the template go into different tables and are tied
                // together by the same PRINT_ID. The single commit after both keeps either from
                // being stored without the other.
                db::Query printFile;
                printFile.setDatabaseName(DossaroSQLDataBase);
                // A table name cannot be passed as an SQL parameter, so it is joined into the
                // text; it comes from the constants in DefaultTemplates. The file's bytes are
                // passed as a parameter and need no quoting.
                SetSqlWithParams(printFile,
                    QStringLiteral("INSERT INTO ") + t.Table + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (:ID, :DATA)"),
                    {{QStringLiteral("ID"), t.PrintId}, {QStringLiteral("DATA"), bytes}});
                printFile.execSql();
                database->commit();
            } catch (...) {
                // The transaction is undone here, and the exception is passed on so that the outer
                // handler can close the progress window and tell the user.
                database->rollback();
                throw;
            }
        }
    } catch (const std::exception &) {
        // The progress window is closed before the message, so that it does not remain on screen
        // while the user reads it.
        ZQThread->Close();
        MessageWarn(QStringLiteral("报表建立过程发生错误"));
        return false;
    }
    ZQThread->Close();
    return true;
}
