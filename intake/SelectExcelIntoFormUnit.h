#pragma once
// The two import windows. Each opens a workbook, shows its first sheet, lets the user confirm
// the column mapping and writes one record per non-blank row; the rows that could not be
// written are listed in the error list window.
//
// TSelectExcelIntoForm "档案资料从Excel文件导入临时中转库窗口" (opened by the intake manager's
// "导入F5") replaces the staged records of the chosen category's first-level category by the
// sheet's rows. TSelectArchivesDetailExcelIntoForm (DetailTitleName + "从Excel文件导入窗口",
// opened by the detail list's "导入Excel") adds detail records of one archive through the detail
// list's own query.
//
// A run is one transaction, which holds the numbering locks of its target (numberingScopes: the
// master import those of the staging store, so that the runs of several desktops follow each
// other; a run that cannot get them in time is refused). Rows that fail (a cell that is no date
// or number, a check of the target query, a value the column cannot hold) are skipped and listed
// with the column and the reason, the others are written together; when the run itself fails
// (the workbook cannot be read to its end, the database fails) nothing of it stays and the
// staging store or the archive is as it was. The master import writes its rows in batches (TBatchImportRows), the detail
// import through the list's query (TQueryImportRows).

#include "components/ZQQueryUnit.h"
#include "frame/ZQBaseFormUnit.h"
#include "intake/ImportRowsUnit.h"
#include "intake/IntakeIdsUnit.h"
#include "lib/ZQFun.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QProgressBar;
class TErrorMsgForm;
class TExcelFieldMappingForm;
class TSelectArchivesTypeForm;
class TSheetGrid;
class TSheetTable;
class TZQComboEdit;
class TZQDataSource;
class TZQNDBGrid;
class TZQQuery;

// The mapped columns of a run from the mapping rows (sheet column name, target column) in
// their order: for each sheet field, the first row whose trimmed sheet name equals the field's.
QList<TImportColumn> ImportColumns(const QStringList &sheetFields, const QList<QPair<QString, QString>> &mapping);

// True when every value of the row, trimmed, is empty.
bool IsBlankRow(const QStringList &values);

class TExcelIntoForm : public TZQBaseForm {
    Q_OBJECT
public:
    enum class Kind { Master, Detail };
    TExcelIntoForm(Kind kind, QWidget *owner);
    ~TExcelIntoForm() override;

    ui::Panel *Panel1, *Panel2, *Panel3;
    ui::Label *Label1;              // the file label
    TZQComboEdit *ZQComboEdit1;     // the workbook file
    TSheetTable *SheetTable;        // the open sheet
    TSheetGrid *DBGrid1;            // the sheet
    TZQQuery *QyIntoFieldName;      // the mapping table
    TZQQuery *QyFieldName;          // the configured columns
    TZQQuery *QyShow;               // the empty placeholder
    TZQDataSource *DSShow;
    TZQNDBGrid *DBGridShow;
    QProgressBar *ProgressBar1;
    ui::Button *Button_ok;          // "开始导入"
    ui::Button *Button_Close;       // "关闭"
    int ProgressCounter = 0;

    // The blank rows that end a run.
    static constexpr int BlankRowLimit = 100;
    // Rows appended before the target query is closed and opened again.
    static constexpr int BatchRows = 50;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormDestroy(QObject *sender) override;
    void ZQComboEdit1ButtonClick(QObject *sender);
    void Button_okClick(QObject *sender);
    void Button_CloseClick(QObject *sender);

    // Opens the workbook as the window's sheet (the file dialog's step after a choice); false
    // after the open-failure message.
    bool OpenWorkbook(const QString &path);

protected:
    void resizeEvent(QResizeEvent *e) override;

    // What the two windows do differently.
    virtual bool checkBeforeRun() = 0;
    virtual TExcelFieldMappingForm *createMappingForm() = 0;
    // The confirmation and the preparation inside the run's transaction; false ends the run
    // with nothing written (after its message).
    virtual bool confirmRun() = 0;
    virtual bool prepareTarget() = 0;
    virtual TZQQuery *targetQuery() = 0;
    // Fills the keys of a row just appended to the target query.
    virtual void fillKeys(TZQQuery &target) = 0;
    // What writes the rows of a run (after prepareTarget): through the target query by default.
    virtual std::unique_ptr<TImportRows> createRows(const QList<TImportColumn> &columns);
    // The numbering scopes the run holds for its transaction, taken before anything is counted
    // or deleted (lib/NumberingLockUnit): none by default (the target query's saves lock theirs).
    virtual QStringList numberingScopes() const { return {}; }
    virtual QString errorHead() const = 0;       // "档案记录:" ...
    virtual QString errorText() const = 0;       // "该档案资料导入过程发生错误，没能导入到临时库中" ...
    virtual QString failedRunText() const = 0;   // the run failed as a whole
    virtual QString doneText() const = 0;        // "档案资料导入完成" ...

    void refuse(const QString &message, QWidget *focus);
    void showPlaceholder();
    Kind m_kind;

private:
    void runImport();
    // The row loop of a run inside its transaction; false when the run failed as a whole.
    bool importRows(TErrorMsgForm &errors, QString *reason);
    void addRowError(TErrorMsgForm &errors, const QStringList &values, const QString &reason);
    QList<QPair<QString, QString>> readMapping();
};

class TSelectExcelIntoForm : public TExcelIntoForm {
    Q_OBJECT
public:
    explicit TSelectExcelIntoForm(QWidget *owner = nullptr);

    ui::Label *Label2;                           // "档案类别选择"
    TZQComboEdit *ZQComboEdit2;                  // the category
    TZQQuery *QyInto;                            // the staging store, opened on no row

    // Set by the manager before the window is shown.
    QString TypeId;
    QString TypeName;
    TSelectArchivesTypeForm *TypeChooser = nullptr;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void ZQComboEdit2ButtonClick(QObject *sender);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool checkBeforeRun() override;
    TExcelFieldMappingForm *createMappingForm() override;
    bool confirmRun() override;
    bool prepareTarget() override;
    TZQQuery *targetQuery() override { return QyInto; }
    void fillKeys(TZQQuery &target) override;
    std::unique_ptr<TImportRows> createRows(const QList<TImportColumn> &columns) override;
    QStringList numberingScopes() const override { return StagingNumberScopes(); }
    QString errorHead() const override;
    QString errorText() const override;
    QString failedRunText() const override;
    QString doneText() const override;

private:
    void showTypePath();
    bool m_numbered = false;   // the sheet gives the archive numbers
    std::unique_ptr<TBatchIdSequence> m_ids;
};

class TSelectArchivesDetailExcelIntoForm : public TExcelIntoForm {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailExcelIntoForm(QWidget *owner = nullptr);

    // Set by the detail list before the window is shown.
    QString MasterRecordId;
    QPointer<TZQQuery> ImportQuery;

    void FormCreate(QObject *sender) override;

protected:
    bool checkBeforeRun() override;
    TExcelFieldMappingForm *createMappingForm() override;
    bool confirmRun() override;
    bool prepareTarget() override;
    TZQQuery *targetQuery() override { return ImportQuery; }
    void fillKeys(TZQQuery &target) override;
    QString errorHead() const override;
    QString errorText() const override;
    QString failedRunText() const override;
    QString doneText() const override;

private:
    std::unique_ptr<TBatchIdSequence> m_ids;
};
