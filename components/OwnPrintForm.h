#pragma once
// TPrevForm: the preview window "打印预览窗口" of the fixed list printouts (band reports). It
// pages through the report, zooms (2 to 2000 %, or the whole page), prints it (on a machine
// without a printer: into a PDF file the user names) and, when its opener shows "导到Excel",
// exports the report's dataset through its TZQExcel with the opener's column list.
//
// An opener prepares the report, then in the report's preview handler:
//   TPrevForm *f = ui::createForm<TPrevForm>(listWindow);
//   f->ExcelRowNumbers = true;
//   f->Button_Excel->setVisible(true);
//   f->ZQExcel->DataSet = query; f->ZQExcel->ReportName = report.Title;
//   f->ExcelColumns = {{"USE_ID", "用户编号"}, ...};
//   f->Attach(report);   // shows page 1
//   f->show();           // not modal; the window frees itself when closed
// OpenGridPreview does exactly that.

#include "lib/ZQFun.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QPointer>
#include <memory>

class TZQExcel;
namespace db { class Query; }
namespace report { class Report; class Preview; }

class TPrevForm : public ui::Form {
    Q_OBJECT
public:
    explicit TPrevForm(QWidget *owner = nullptr);
    ~TPrevForm() override;

    ui::Panel *CoolBar1;
    ui::ToolBar *ToolBar1;
    ui::ToolButton *sbtn100, *sbtnAll, *sbtnFirst, *sbtnPre, *sbtnNext, *sbtnEnd, *PrintSB, *Button_Excel, *CloseSB;
    report::Preview *OwnQRPre;
    ui::StatusBar *sbarPrint;
    ui::PopupMenu *PopupMenu1;
    ui::MenuItem *N1, *N5, *N6;
    TZQExcel *ZQExcel;

    TExcelFieldArray ExcelColumns;
    TExcelFieldArray ExcelHeadings;
    TExcelFieldArray ExcelSummary;
    bool ExcelRowNumbers = false;

    // Binds the preview to a prepared report (page 1, the page-available step).
    void Attach(std::shared_ptr<report::Report> report);
    QString StatusText() const;

    void FormCreate(QObject *sender);
    void FormActivate(QObject *sender);
    void FormClose(QObject *sender, ui::CloseAction &action);
    void sbtnWidClick(QObject *sender);
    void sbtnFirstClick(QObject *sender);
    void sbtnPreClick(QObject *sender);
    void PrintSBClick(QObject *sender);
    void Button_ExcelClick(QObject *sender);
    void CloseSBClick(QObject *sender);
    void N5Click(QObject *sender);
    void N6Click(QObject *sender);
    void sbtnPrinterClick(QObject *sender);
    void OwnQRPrePageAvailable(int pageCount);

    void keyDown(int &key, Qt::KeyboardModifiers shift) override;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void pageButton(QObject *sender);
};

// The last preview window made (empty once it is gone).
extern QPointer<TPrevForm> PrevForm;

// Opens the preview window owned by `owner` for a prepared report, with the Excel export of
// `exportData` by `columns` (and the row-number column when asked); shown without waiting.
TPrevForm *OpenGridPreview(QWidget *owner, std::shared_ptr<report::Report> report, db::Query *exportData,
                           const TExcelFieldArray &columns, bool rowNumbers);
