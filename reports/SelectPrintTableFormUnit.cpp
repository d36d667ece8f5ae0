/*
 * Lets the user choose one of a window's report templates and print, preview, design or delete it,
 * or export the list to Excel. ShowPrintEntry passes the request in before the form shows;
 * FormShow then prepares the run time and fills the radio group from the catalogue query. The
 * radio group holds titles only, so each action on a template first calls FindTemplateByName to
 * move the query to the chosen row and then reads that row's fields. Whatever may have changed the
 * catalogue ends by listing the titles again.
 */
#include "reports/SelectPrintTableFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQExcelUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/db/UpdateSql.h"
#include "platform/print/Printer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"
#include "reports/ListRowUnit.h"
#include "reports/PrintCatalogueUnit.h"
#include "reports/ReportControl.h"
#include "reports/ReportRunTimeUnit.h"
#include "reports/VantorFormUnit.h"

#include <QLayout>
#include <QScrollArea>

namespace {

// The name the check box's state is stored under. FormShow reads it and CheckBox1Click writes it,
// so changing the text loses choices already saved.
const QString kWholePages = QStringLiteral("整页打印");

// The most templates a window may have before Add refuses another.
constexpr int kTemplateLimit = 7;

} // namespace

TSelectPrintTableForm::TSelectPrintTableForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SelectPrintTableForm"));
    setCaption(QStringLiteral("打印报表选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setKeyPreview(true);
    setClientSize(393, 270);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::setBounds(ScrollBox1, 8, 6, 256, 226);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    RadioGroup = new ui::RadioGroup(nullptr, QStringLiteral("报表模版"));
    RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
    // The titles stand from the top; more than the box holds scroll.
    RadioGroup->layout()->setAlignment(Qt::AlignTop);
    ScrollBox1->setWidget(RadioGroup);

    // Stacks the buttons in one column with a step of 32: index 6 gives a top of 10 + 192 = 202.
    auto button = [this](const QString &caption, const QString &name, int i) {
        auto *b = new ui::Button(this, caption);
        ui::setName(b, name);
        ui::setBounds(b, 274, 10 + i * 32, 111, 26);
        return b;
    };
    Button_Print = button(QStringLiteral("打印[F11]"), QStringLiteral("Button_Print"), 0);
    Button_Pre = button(QStringLiteral("打印预览"), QStringLiteral("Button_Pre"), 1);
    button_Add = button(QStringLiteral("新增报表"), QStringLiteral("button_Add"), 2);
    button_Edit = button(QStringLiteral("修改报表"), QStringLiteral("button_Edit"), 3);
    Button_Delete = button(QStringLiteral("删除报表"), QStringLiteral("Button_Delete"), 4);
    Button_Excel = button(QStringLiteral("导到Excel"), QStringLiteral("Button_Excel"), 5);
    Button_Close = button(QStringLiteral("关闭[F12]"), QStringLiteral("Button_Close"), 6);
    // Stays off until SetRequest says that the calling window supports the export.
    Button_Excel->setEnabled(false);
    CheckBox1 = new ui::CheckBox(this, QStringLiteral("不满整页按整页打印"));
    ui::setName(CheckBox1, QStringLiteral("CheckBox1"));
    ui::setBounds(CheckBox1, 14, 242, 240, 20);

    ReportRunTime1 = new TReportRunTime(this);
    ReportRunTime1->setObjectName(QStringLiteral("ReportRunTime1"));
    ReportRunTime1->OwnerWindow = this;

    // Both template types are listed together here, since PRINT_TYPE is not a condition; the type
    // is read from the row when a template is used.
    Query = MakeCatalogueQuery(this,
                               QStringLiteral("SELECT * FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = :PRINT_INDEX "
                                              "ORDER BY PRINT_TYPE, PRINT_NAME"), &UpdateSQL1);

    DS = new TZQDataSource(this);
    DS->setObjectName(QStringLiteral("DS"));
    ui::setOwner(DS, this);
    DS->setDataSet(Query);
    DS->Button_Add = button_Add;
    DS->Button_Edit = button_Edit;
    DS->Button_Close = Button_Close;
    Query->ZQDS = DS;

    ZQExcel = new TZQExcel(this);
    ZQExcel->setObjectName(QStringLiteral("ZQExcel"));

    Button_Print->OnClick = [this](QObject *s) { Button_PrintClick(s); };
    Button_Pre->OnClick = [this](QObject *s) { Button_PreClick(s); };
    button_Add->OnClick = [this](QObject *s) { button_AddClick(s); };
    button_Edit->OnClick = [this](QObject *s) { button_EditClick(s); };
    Button_Delete->OnClick = [this](QObject *s) { Button_DeleteClick(s); };
    Button_Excel->OnClick = [this](QObject *s) { Button_ExcelClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
    CheckBox1->OnClick = [this](QObject *s) { CheckBox1Click(s); };

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
    OnDestroy = [this](QObject *s) { FormDestroy(s); };
}

TSelectPrintTableForm::~TSelectPrintTableForm() = default;

// Copies the request into the form. It has to run before showModal, because FormShow builds the
// data lines and opens the catalogue from these values.
void TSelectPrintTableForm::SetRequest(const TPrintRequest &r)
{
    PrintIndex = r.PrintIndex;
    PrintKind = r.PrintKind;
    SingleTableFields = r.SingleTableFields;
    MasterDetailFields = r.MasterDetailFields;
    MasterDataSetSpec = r.MasterDataSetSpec;
    DetailDataSetSpec = r.DetailDataSetSpec;
    TemplateTable = r.TemplateTable;
    ListQuery = r.ListQuery;
    ExcelColumns = r.ExcelColumns;
    ExcelHeadings = r.ExcelHeadings;
    ExcelRowNumbers = r.ExcelRowNumbers;
    Button_Excel->setEnabled(r.ExcelEnabled);
    ZQExcel->DataSet = r.ExcelDataSet;
    ZQExcel->ReportName = r.ExcelReportName;
}

void TSelectPrintTableForm::FormCreate(QObject *)
{
    Query->SetFieldsData(CatalogueFieldsData());
}

void TSelectPrintTableForm::FormShow(QObject *)
{
    Query->setDatabaseName(DossaroSQLDataBase);
    Query->SaveBySql = true;
    Query->SqlType = DefaultSqlType;
    SetControlsImeName(this, InputMethodName);

    // Cleared first, so that showing the form again does not add the same data lines twice.
    ReportRunTime1->ClearSetData();
    ReportRunTime1->DefaultDataSet = ListQuery.data();
    // A specification X becomes the line "SetDataSet(X);". An empty one adds no line, and the
    // master line always comes before the detail line.
    if (!MasterDataSetSpec.isEmpty())
        ReportRunTime1->AddSetDataLine(QStringLiteral("SetDataSet(") + MasterDataSetSpec + QStringLiteral(");"));
    if (!DetailDataSetSpec.isEmpty())
        ReportRunTime1->AddSetDataLine(QStringLiteral("SetDataSet(") + DetailDataSetSpec + QStringLiteral(");"));

    // Takes year and month by position and drops the separator between them: 2024-05-17 gives
    // 202405. The date text must therefore have a four-digit year, one separator and a two-digit
    // month.
    Query->YearMonthText = CurrentDate.mid(0, 4) + CurrentDate.mid(5, 2);
    Query->VerifyUserName = CurrentUserName;
    Query->VerifyDate = CurrentDate;
    Query->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    DS->HookStateChange();
    // Who may print here may maintain the window's templates.
    DS->RightAdd = true;
    DS->RightEdit = true;
    DS->RightDelete = true;
    DS->ApplyRights();
    DS->EditColor = ui::Color(DefaultEditColor);
    DS->BrowseColor = ui::Color(DefaultColor);
    DS->ColorOnFocus = ui::Color(DefaultColorOnFocus);

    // Without an index there is nothing to select by. The query stays closed, so printing and
    // editing later report that there are no templates.
    if (PrintIndex.isEmpty()) {
        MessageWarn(QStringLiteral("没有GPRINT_INDEX"));
        return;
    }
    reopen();
    // The flag keeps CheckBox1Click from writing the setting back when setChecked triggers it.
    m_loadingSetting = true;
    CheckBox1->setChecked(IsSettingOn(kWholePages));
    m_loadingSetting = false;
}

void TSelectPrintTableForm::FormDestroy(QObject *)
{
    Query->CloseData();
}

void TSelectPrintTableForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F11 && Button_Print->isEnabled()) {
        key = 0;
        Button_Print->performClick();
    } else if (key == Qt::Key_F12 && Button_Close->isEnabled()) {
        key = 0;
        Button_Close->performClick();
    }
}

// Runs the catalogue query again with the current index and rebuilds the titles. The radio choice
// goes back to the first template, even if another one was chosen before.
void TSelectPrintTableForm::reopen()
{
    Query->CloseData();
    Query->paramByName(QStringLiteral("PRINT_INDEX")).setAsString(PrintIndex);
    Query->OpenData();
    ListTemplates();
}

void TSelectPrintTableForm::ListTemplates()
{
    // Every template of the window is listed, so that every one can be chosen.
    QStringList titles;
    // Walking the rows moves the query's cursor, which is why it is set back to the first row at
    // the end, the row that belongs to radio item 0.
    if (Query->active())
        for (Query->first(); !Query->eof(); Query->next())
            titles << Query->fieldByName(QStringLiteral("PRINT_NAME")).asString();
    RadioGroup->setItems(titles);
    if (!titles.isEmpty())
        RadioGroup->setItemIndex(0);
    if (Query->active())
        Query->first();
}

// Gives an empty string when nothing is chosen. Callers test itemIndex beforehand, so that they
// can ask for a choice instead of searching for an empty title.
QString TSelectPrintTableForm::ChosenTitle() const
{
    const int i = RadioGroup->itemIndex();
    return i >= 0 ? RadioGroup->items().value(i) : QString();
}

// A query that was never opened counts as empty too, so callers need no separate test before they
// read rows.
bool TSelectPrintTableForm::catalogueEmpty() const
{
    return !Query->active() || Query->isEmpty();
}

// Clicking a radio button does not move the query; this call does. On true the chosen template is
// the current row, and only then may its PRINT_ID, PRINT_TYPE or PRINT_NAME be read. Upper and
// lower case are not told apart.
bool TSelectPrintTableForm::FindTemplateByName()
{
    if (!Query->active())
        return false;
    return Query->locate(QStringLiteral("PRINT_INDEX;PRINT_NAME"), QVariantList{PrintIndex, ChosenTitle()},
                         db::loCaseInsensitive);
}

// Expects FindTemplateByName to have placed the query on the template. The row's type picks the
// print fields, M the single-table list and MD the master-detail list, and then the body is read
// and loaded. On false the caller must not print; the first two failures show their message here.
bool TSelectPrintTableForm::LoadPrintTemplate()
{
    const QString type = Query->fieldByName(QStringLiteral("PRINT_TYPE")).asString();
    if (type == QLatin1String("M")) {
        ReportRunTime1->PrintFields = SingleTableFields;
    } else if (type == QLatin1String("MD")) {
        ReportRunTime1->PrintFields = MasterDetailFields;
    } else {
        MessageWarn(QStringLiteral("没有打印字段列表"));
        return false;
    }
    // Set before the body is read, so it names the template that was tried even when loading
    // fails.
    CurrentTemplateId = Query->fieldByName(QStringLiteral("PRINT_ID")).asString();
    const std::optional<QByteArray> body = ReadTemplateBody(DossaroSQLDataBase, TemplateTable, CurrentTemplateId);
    // No value means that no body was found under this id, although the catalogue has a row for
    // it.
    if (!body) {
        MessageWarn(QStringLiteral("数据库里没有找到报表模版文件"));
        return false;
    }
    if (!ReportRunTime1->LoadTemplateStream(*body))
        return false;
    ReportRunTime1->ReportName = Query->fieldByName(QStringLiteral("PRINT_NAME")).asString();
    return true;
}

// Shared path of both buttons; only the wording of the messages and the last call differ. The
// checks run in a fixed order: rows exist, one is chosen, it is found in the query, a printer is
// installed, the template loads. Each relies on the ones before it, for instance LoadPrintTemplate
// on the row that FindTemplateByName made current.
void TSelectPrintTableForm::printOrPreview(bool preview)
{
    const QString what = preview ? QStringLiteral("预览") : QStringLiteral("打印");
    if (catalogueEmpty()) {
        MessageWarn(QStringLiteral("没有报表模版记录,不能") + what + QStringLiteral("报表"));
        return;
    }
    if (RadioGroup->itemIndex() < 0) {
        MessageWarn(QStringLiteral("请选择要") + what + QStringLiteral("的报表模版"));
        return;
    }
    if (!FindTemplateByName()) {
        MessageWarn(QStringLiteral("没有找到报表模版,不能") + what + QStringLiteral("报表"));
        return;
    }
    // A preview needs an installed printer as well, so the test does not depend on the mode.
    if (!print::PrinterAvailable()) {
        ui::messageBox(this, QStringLiteral("未安装打印机"), QStringLiteral("提示信息"), ui::MessageIcon::Warning);
        return;
    }
    if (!LoadPrintTemplate())
        return;
    // The company name is given to the run time only after the template has loaded, and anew for
    // each run.
    ReportRunTime1->SetVarValue(QStringLiteral("单位名称"), CompanyName);
    ReportRunTime1->DefaultDataSet = ListQuery.data();
    // Read from the check box at this moment, so a change made since the window opened takes
    // effect.
    ReportRunTime1->SetAddSpace(CheckBox1->isChecked());
    // The list stays on the row it was on, also when printing fails, and so do the queries the
    // data lines bind.
    TReportRowsKeeper keep(ListQuery.data(), ReportRunTime1->SetDataSets());
    if (preview)
        ReportRunTime1->PreviewReport(true);
    else
        ReportRunTime1->PrintReport(true);
}

void TSelectPrintTableForm::Button_PrintClick(QObject *)
{
    printOrPreview(false);
}

void TSelectPrintTableForm::Button_PreClick(QObject *)
{
    printOrPreview(true);
}

// Creates a designer and fills in what adding and editing have in common. The caller shows it and
// must free it; only editing also sets the template's id and title.
TVantorForm *TSelectPrintTableForm::makeDesigner(const TPrintFieldsArray &fields, const QString &printType)
{
    auto *d = ui::createForm<TVantorForm>(this);
    d->DesignFields = fields;
    d->DatabaseName = DossaroSQLDataBase;
    d->WorkDate = CurrentDate;
    d->ImeName = InputMethodName;
    d->UserName = CurrentUserName;
    d->BrowseColor = ui::Color(DefaultColor);
    d->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    d->EditColor = ui::Color(DefaultEditColor);
    d->SqlType = DefaultSqlType;
    d->PrintType = printType;
    d->TemplateTable = TemplateTable;
    d->PrintIndex = PrintIndex;
    d->MasterDataSetSpec = MasterDataSetSpec;
    // Previews inside the designer show the detail rows and the list's data.
    d->DetailDataSetSpec = DetailDataSetSpec;
    d->ListQuery = ListQuery;
    d->CompanyValue = CompanyName;
    return d;
}

void TSelectPrintTableForm::button_AddClick(QObject *)
{
    if (Query->active() && Query->recordCount() >= kTemplateLimit) {
        MessageWarn(QStringLiteral("不能超过10个报表"));
        return;
    }
    // PrintKind 2 starts a master-detail template with the MD fields; any other value starts a
    // single-table one. Field list and type are chosen by the same test and have to agree, because
    // LoadPrintTemplate later picks the fields by the stored type.
    TVantorForm *d = makeDesigner(PrintKind == 2 ? MasterDetailFields : SingleTableFields,
                                  PrintKind == 2 ? QStringLiteral("MD") : QStringLiteral("M"));
    // Frees the designer on every way out of the function, also when showModal or the reopening
    // throws.
    struct Free {
        TVantorForm *f;
        ~Free() { f->free(); }
    } freeDesigner{d};
    d->showModal();
    // Reopened whatever the designer's result was, because templates can be stored, renamed or
    // deleted from within it. Without an index the query was never opened and is left closed.
    if (!PrintIndex.isEmpty())
        reopen();
}

void TSelectPrintTableForm::button_EditClick(QObject *)
{
    if (catalogueEmpty()) {
        MessageWarn(QStringLiteral("没有报表模版记录,不能修改报表模版"));
        return;
    }
    if (RadioGroup->itemIndex() < 0) {
        MessageWarn(QStringLiteral("请选择要修改的报表模版"));
        return;
    }
    if (!FindTemplateByName()) {
        MessageWarn(QStringLiteral("没有找到报表模版,不能修改报表模版"));
        return;
    }
    const QString type = Query->fieldByName(QStringLiteral("PRINT_TYPE")).asString();
    // Only the two known types have a field list to design with; for others no designer opens.
    if (type != QLatin1String("M") && type != QLatin1String("MD"))
        return;
    TVantorForm *d = makeDesigner(type == QLatin1String("M") ? SingleTableFields : MasterDetailFields, type);
    // Declared right after creation, so that the designer is freed even if loading the template
    // below throws.
    struct Free {
        TVantorForm *f;
        ~Free() { f->free(); }
    } freeDesigner{d};
    // LoadCatalogueTemplate takes no arguments, so the id and title, like the fields set in
    // makeDesigner, must be in place before it is called.
    d->TemplateId = Query->fieldByName(QStringLiteral("PRINT_ID")).asString();
    d->TemplateTitle = Query->fieldByName(QStringLiteral("PRINT_NAME")).asString();
    d->LoadCatalogueTemplate();
    d->showModal();
    // Needs no test for an empty index: getting this far took an open query with at least one row.
    reopen();
}

void TSelectPrintTableForm::Button_DeleteClick(QObject *)
{
    if (!Query->active())
        return;
    // A closed query returns silently above; an open one without rows gets a message.
    if (Query->isEmpty()) {
        MessageWarn(QStringLiteral("没有报表模版记录,不能删除报表模版"));
        return;
    }
    if (RadioGroup->itemIndex() < 0) {
        MessageWarn(QStringLiteral("请选择要删除的报表模版"));
        return;
    }
    if (!FindTemplateByName()) {
        MessageWarn(QStringLiteral("没有找到报表模版,不能删除报表模版"));
        return;
    }
    // The catalogue row only: the body stays in the template table.
    try {
        Query->DeleteData();
    } catch (...) {
        // The titles are rebuilt after a failure as well, so that list and query agree again
        // before the error goes on to the caller.
        ListTemplates();
        throw;
    }
    ListTemplates();
}

void TSelectPrintTableForm::Button_ExcelClick(QObject *)
{
    // Data set and report name were already given to the exporter in SetRequest; only the row
    // number option is passed on at this point.
    ZQExcel->ID = ExcelRowNumbers;
    ZQExcel->ExportToExcel(ExcelColumns, ExcelHeadings, {});
}

void TSelectPrintTableForm::Button_CloseClick(QObject *)
{
    setModalResult(ui::mrCancel);
}

void TSelectPrintTableForm::CheckBox1Click(QObject *)
{
    // Changes made by FormShow while it loads the setting are not the user's and are not saved. A
    // click by the user is stored at once, with no need to print or close first.
    if (m_loadingSetting)
        return;
    SaveSetting(kWholePages, CheckBox1->isChecked() ? QStringLiteral("是") : QStringLiteral("否"));
}

// Runs the whole window modally and returns once it is closed. The form has no owner, so the guard
// frees it, also when an exception leaves showModal.
void ShowPrintEntry(const TPrintRequest &request)
{
    auto *form = ui::createForm<TSelectPrintTableForm>(nullptr);
    struct Free {
        TSelectPrintTableForm *f;
        ~Free() { f->free(); }
    } freeForm{form};
    form->SetRequest(request);
    form->showModal();
}
