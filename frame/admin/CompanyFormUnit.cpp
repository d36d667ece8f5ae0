/*
 * Binds five edit boxes to SYS_COMPANY_TABLE and hands TZQDForm's shared Query the rules it works
 * by. The constructor lays out the controls and sets the update statements, FormCreate sets the
 * field and check rules and opens the table, and FormShow sets the values filled in on insert and
 * edit. Adding is refused while the table holds a row, and a successful save copies the name into
 * CompanyName and the main window's caption.
 */
#include "frame/admin/CompanyFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/MainFormUnit.h"
#include "frame/admin/AdminCommon.h"
#include "lib/ZQFileUnit.h"

using namespace admin;

TCompanyForm::TCompanyForm(QWidget *owner) : TZQDForm(owner)
{
    setObjectName(QStringLiteral("CompanyForm"));
    setCaption(QStringLiteral("单位资料编辑窗口"));
    setClientSize(500, 300);
    setFixedSize(500, 300);
    // These buttons come from the base form and are only hidden here, so code that refers to them
    // still finds live objects.
    for (ui::ToolButton *b : {button_delete, button_find, button_print, Button_Other, button_check})
        b->setVisible(false);

    ZQDBEdit1 = LabelledEdit(Panel1, QStringLiteral("ZQDBEdit1"), QStringLiteral("单位名称"), 20, 40, 60, 380, DS,
                             QStringLiteral("COMPANY_NAME"));
    ZQDBEdit4 = LabelledEdit(Panel1, QStringLiteral("ZQDBEdit4"), QStringLiteral("邮编"), 20, 75, 60, 120, DS,
                             QStringLiteral("COMPANY_POSTCODE"));
    ZQDBEdit5 = LabelledEdit(Panel1, QStringLiteral("ZQDBEdit5"), QStringLiteral("电话"), 220, 75, 50, 170, DS,
                             QStringLiteral("COMPANY_PHONE"));
    ZQDBEdit3 = LabelledEdit(Panel1, QStringLiteral("ZQDBEdit3"), QStringLiteral("单位地址"), 20, 110, 60, 380, DS,
                             QStringLiteral("COMPANY_ADDRESS"));
    ZQDBEdit2 = LabelledEdit(Panel1, QStringLiteral("ZQDBEdit2"), QStringLiteral("备注"), 20, 145, 60, 380, DS,
                             QStringLiteral("NOTES"));
    // setTabOrder links one pair at a time, so the calls must form a chain. The order follows the
    // rows on the form, not the control numbers: 1, 4, 5, 3, 2.
    setTabOrder(ZQDBEdit1, ZQDBEdit4);
    setTabOrder(ZQDBEdit4, ZQDBEdit5);
    setTabOrder(ZQDBEdit5, ZQDBEdit3);
    setTabOrder(ZQDBEdit3, ZQDBEdit2);

    Query->SetTableName(QStringLiteral("SYS_COMPANY_TABLE"));
    Query->ActiveControl = QStringLiteral("ZQDBEdit1");
    Query->ZQDS = DS;
    // The columns are named by hand. A column added to the table would be read by the SELECT * in
    // FormCreate but would be missing from this list until it is added here.
    SetTableUpdateSql(*UpdateSQL1, QStringLiteral("SYS_COMPANY_TABLE"),
                      {QStringLiteral("COMPANY_ID"), QStringLiteral("COMPANY_NAME"), QStringLiteral("COMPANY_ADDRESS"),
                       QStringLiteral("COMPANY_POSTCODE"), QStringLiteral("COMPANY_PHONE"), QStringLiteral("NOTES"),
                       QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE"), QStringLiteral("EDIT_NAME"),
                       QStringLiteral("EDIT_DATE")},
                      {QStringLiteral("COMPANY_ID"), QStringLiteral("COMPANY_NAME")});
}

void TCompanyForm::FormCreate(QObject *sender)
{
    TZQDForm::FormCreate(sender);
    FieldsRules = {Column(QStringLiteral("COMPANY_ID"), QStringLiteral("单位编号"), QStringLiteral("C"), true, false),
                   Column(QStringLiteral("COMPANY_NAME"), QStringLiteral("单位名称"), QStringLiteral("C"), true, true,
                          QStringLiteral("T")),
                   Column(QStringLiteral("COMPANY_ADDRESS"), QStringLiteral("单位地址"), QStringLiteral("C"), false, true,
                          QStringLiteral("T")),
                   Column(QStringLiteral("COMPANY_POSTCODE"), QStringLiteral("邮编"), QStringLiteral("C"), false, true,
                          QStringLiteral("T")),
                   Column(QStringLiteral("COMPANY_PHONE"), QStringLiteral("电话"), QStringLiteral("C"), false, true,
                          QStringLiteral("T")),
                   Column(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), false, true),
                   Column(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D"), false, true),
                   Column(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C"), false, true),
                   Column(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"), false, true)};
    CheckRules = {UniqueRule(QStringLiteral("SELECT COMPANY_ID FROM SYS_COMPANY_TABLE WHERE "),
                             {QStringLiteral("COMPANY_ID")}, QStringLiteral("单位重复"))};
    // Both rule lists are given to the query before it is opened further down.
    Query->SetFieldsData(FieldsRules);
    Query->SetCheckData(CheckRules);
    ComposeName = QStringLiteral("档案管理");
    ProgramName = QStringLiteral("单位名称录入编辑");
    // There is no WHERE, so the result is empty exactly when the table is; button_addClick relies
    // on that to detect an existing unit.
    Query->sql().setText(QStringLiteral("SELECT  *  FROM  SYS_COMPANY_TABLE"));
    Query->OpenData();
    SelectHead = QStringLiteral("SELECT * FROM SYS_COMPANY_TABLE WHERE ");
}

void TCompanyForm::FormShow(QObject *sender)
{
    TZQDForm::FormShow(sender);
    // The list is assigned afresh on each show before the stamps are added, so showing the window
    // again does not build on the entries of the previous show.
    InsertRules = {Counter(QStringLiteral("COMPANY_ID"), 6)};
    AddCreateStamps(InsertRules);
    EditRules = EditStamps();
    Query->SetInsertData(InsertRules);
    Query->SetEditData(EditRules);
}

void TCompanyForm::button_addClick(QObject *sender)
{
    // Both tests are needed: a closed query says nothing about the table, so only an open one with
    // a row blocks the insert.
    if (Query->active() && !Query->isEmpty()) {
        MessageWarn(QStringLiteral("单位名称只能有一个"));
        return;
    }
    TZQDForm::button_addClick(sender);
}

void TCompanyForm::button_editClick(QObject *sender)
{
    TZQDForm::button_editClick(sender);
}

void TCompanyForm::button_saveClick(QObject *sender)
{
    TZQDForm::button_saveClick(sender);
    // The base handler returns no result, so the query's flag decides. After a failed save,
    // CompanyName and the caption keep their old text.
    if (!Query->LastOperationOk)
        return;
    CompanyName = Query->fieldByName(QStringLiteral("COMPANY_NAME")).asString().trimmed();
    // CompanyName is updated even when there is no main window; only the caption depends on one.
    if (MainForm)
        MainForm->setCaption(CompanyName + QStringLiteral("virizevid"));
}
