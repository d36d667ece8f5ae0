#pragma once
// TSelectPrintTableForm "打印报表选择窗口": the print entry of every list window that prints
// through report templates. The list window fills its public fields (through a TPrintRequest)
// and shows it modally; the user chooses one of the window's templates and prints or previews
// it, adds a template or edits the chosen one in the designer, deletes one from the catalogue,
// or exports the list to Excel. The choice "不满整页按整页打印" is one setting for everybody.

#include "frame/PrintEntryUnit.h"
#include "lib/OtherFunUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/Form.h"

#include <QPointer>

class QScrollArea;
class TReportRunTime;
class TVantorForm;
class TZQDataSource;
class TZQExcel;
class TZQQuery;
namespace db {
class UpdateSql;
}
namespace ui {
class Button;
class CheckBox;
class RadioGroup;
}

class TSelectPrintTableForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSelectPrintTableForm(QWidget *owner = nullptr);
    ~TSelectPrintTableForm() override;

    // ---- set by the opener
    QString PrintIndex;
    int PrintKind = 1;                      // 1: new templates are "M"; 2: "MD"
    TPrintFieldsArray SingleTableFields;
    TPrintFieldsArray MasterDetailFields;
    QString MasterDataSetSpec;
    QString DetailDataSetSpec;
    QString TemplateTable;
    QPointer<TZQQuery> ListQuery;
    TExcelFieldArray ExcelColumns;
    TExcelFieldArray ExcelHeadings;
    bool ExcelRowNumbers = false;
    // Takes the fields of a request (the Excel button, data set and report name included).
    void SetRequest(const TPrintRequest &request);

    // ---- kept by the window
    QString CurrentTemplateId;

    QScrollArea *ScrollBox1;
    ui::RadioGroup *RadioGroup;
    ui::Button *Button_Print, *Button_Pre, *button_Add, *button_Edit, *Button_Delete, *Button_Excel, *Button_Close;
    ui::CheckBox *CheckBox1;
    TReportRunTime *ReportRunTime1;
    TZQQuery *Query;
    TZQDataSource *DS;
    db::UpdateSql *UpdateSQL1;
    TZQExcel *ZQExcel;

    void ListTemplates();
    bool FindTemplateByName();
    bool LoadPrintTemplate();
    QString ChosenTitle() const;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void FormDestroy(QObject *sender);
    void Button_PrintClick(QObject *sender);
    void Button_PreClick(QObject *sender);
    void button_AddClick(QObject *sender);
    void button_EditClick(QObject *sender);
    void Button_DeleteClick(QObject *sender);
    void Button_ExcelClick(QObject *sender);
    void Button_CloseClick(QObject *sender);
    void CheckBox1Click(QObject *sender);

private:
    void printOrPreview(bool preview);
    bool catalogueEmpty() const;
    void reopen();
    // The designer with the inputs Add and Edit share.
    TVantorForm *makeDesigner(const TPrintFieldsArray &fields, const QString &printType);
    bool m_loadingSetting = false;
};

// Shows the print entry window for a request (the opener registered by the report windows).
void ShowPrintEntry(const TPrintRequest &request);
