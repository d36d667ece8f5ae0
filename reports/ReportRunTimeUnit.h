#pragma once
// The report run time: turns a report template into filled pages and shows or prints them.
//
// Every print goes through one instance: the caller loads a template (LoadTemplateStream from a
// catalogue body or the designer's control, or ReportFile), binds its datasets (the SetData
// script "SetDataSet(M,ArchiveForm.Query);", AddDataSetAlias, DefaultDataSet), sets variables
// (SetVarValue("单位名称", ...)), the print fields through which the cell markers {name},
// [name] and <name> are translated, AddSpace, and calls PreviewReport or PrintReport.
//
// Pages are built in two passes (counting, then writing); each page is a stream of the template
// format. Pagination never drops a row: a row taller than a page is printed on a page of its
// own, clipped.

#include "lib/OtherFunUnit.h"
#include "reports/ReportCellUnit.h"
#include "reports/ReportStreamUnit.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>

class QPainter;
class QWidget;
class TPreviewForm;
class TREPmessform;

namespace db {
class Query;
class Field;
}

struct TDatasetItem {
    db::Query *DataSet = nullptr;
    QString Alias;              // upper-cased
};

struct TVarTableItem {
    QString Name;               // upper-cased (letters a to z)
    QString Value;
};

constexpr int SumSlots = 41;

class TReportRunTime : public QObject {
    Q_OBJECT
public:
    explicit TReportRunTime(QObject *owner = nullptr);
    ~TReportRunTime() override;

    // -- Properties ----------------------------------------------------------------------------
    QString ReportFile() const { return m_reportFile; }
    // Assigning a name loads the template at once (a file that cannot be opened raises).
    void SetReportFile(const QString &fileName);
    QStringList SetData() const { return m_setData; }
    // Assigning the script runs every line at once.
    void SetSetData(const QStringList &lines);
    void ClearSetData() { m_setData.clear(); }
    void AddSetDataLine(const QString &line) { m_setData.append(line); }
    bool AddSpace() const { return m_addSpace; }
    void SetAddSpace(bool on) { m_addSpace = on; }

    // -- Fields the callers set ----------------------------------------------------------------
    bool OnePageMode = false;
    QString ReportName;
    db::Query *DefaultDataSet = nullptr;
    TPrintFieldsArray PrintFields;
    // The window that owns the preview and the message boxes (may be null).
    QPointer<QWidget> OwnerWindow;

    // -- Template ------------------------------------------------------------------------------
    bool LoadReportFile();
    // Reads a catalogue template; false (after its message) leaves the previous one loaded.
    bool LoadTemplateStream(const QByteArray &stream, qint64 position = 0);
    const QList<TReportLine *> &TemplateLines() const { return m_templateLines; }
    const TReportPageSettings &Settings() const { return m_settings; }
    int ViewWidth() const { return m_viewWidth; }
    int ViewHeight() const { return m_viewHeight; }
    void SetPageExtent(int width, int height);
    void UpdateTemplateLines();
    void UpdatePageLines();

    // -- Binding -------------------------------------------------------------------------------
    void AddDataSetAlias(const QString &alias, db::Query *dataSet);
    const QList<TDatasetItem> &DataSets() const { return m_dataSets; }
    void FreeRegistrations();
    void SetVarValue(const QString &name, const QString &value);
    const QList<TVarTableItem> &Variables() const { return m_variables; }
    void ParseSetDataLine(const QString &line, bool disableControls, bool bind);
    // The datasets the SetDataSet lines of SetData() name (those that exist now).
    QList<db::Query *> SetDataSets() const;
    static QObject *FindDataSetComponent(QObject *owner, const QString &spec);

    db::Query *DataSetByAlias(const QString &alias) const;
    db::Query *DataSetOfRef(const QString &ref) const;
    static QString RefAliasPart(const QString &ref);
    static QString RefFieldPart(const QString &ref);
    // Raises core::DatabaseError for a field that does not exist.
    db::Field *FieldOfRef(const QString &ref) const;

    QString TranslateCellMarker(const QString &text) const;
    void FillCell(bool blank, TReportCell *pageCell, db::Query *detail, TReportCell *templateCell);
    QString GetVarValue(const QString &text) const;
    QString EvalSumAll(const QString &format, const QString &text) const;
    QString EvalSumPage(const QString &format, const QString &text) const;
    const std::array<double, SumSlots> &PageSums() const { return m_pageSums; }
    const std::array<double, SumSlots> &TotalSums() const { return m_totalSums; }

    // -- Pages ---------------------------------------------------------------------------------
    // Counting pass (write off): the number of pages. Writing pass: the pages into PageStreams;
    // the index of the detail line (0 without one or after an error).
    int BuildPages(bool write, int pageCount);
    void ClearPages() { m_pageStreams.clear(); }
    const QList<QByteArray> &PageStreams() const { return m_pageStreams; }
    void AddPage(int pageNo, int pageCount);
    QByteArray WritePage(int pageNo, int pageCount);
    bool LoadPage(int n);
    bool ReadPage(const QByteArray &stream, qint64 position = 0);
    const QList<TReportLine *> &PageLines() const { return m_pageLines; }
    int HeadLineCount() const { return m_headLineCount; }

    // -- Printing and preview -----------------------------------------------------------------
    void PrintReport(bool direct);
    // Draws PageLines onto a device page of `devicePage` pixels, then frees the page lines.
    void DrawPageToPrinter(QPainter &painter, const QSize &devicePage);
    bool AbortPrinting();
    void PreviewReport(bool paperLook);
    bool PageSetupAndRebuild();
    bool ShowMarginDialog(const QString &fileName);
    TPreviewForm *PreviewFormOf() const;
    bool Previewing() const { return m_previewing; }
    TREPmessform *NoticeForm() const;

private:
    enum class Kind { File, Stream };
    bool loadTemplate(const QByteArray &bytes, qint64 position, Kind kind);
    void applyPaperToPrinter();
    // Runs the script when nothing is bound; false (after its message) without a printer.
    bool bindAndCheckPrinter();
    bool buildAll(bool notice);
    TReportLine *makePageLine(TReportLine *templateLine, db::Query *detail, bool blank);
    void freePageLine(TReportLine *line);
    QString pageText(const TReportCell &cell, int pageNo, int pageCount) const;
    QString evalSum(const QString &format, const QString &text, bool all) const;
    void generalError();

    QString m_reportFile;
    QStringList m_setData;
    bool m_addSpace = false;
    QPointer<TPreviewForm> m_previewForm;
    QList<QByteArray> m_pageStreams;
    // The notice is a window of OwnerWindow, which may free it first.
    QPointer<TREPmessform> m_notice;
    std::array<double, SumSlots> m_pageSums{};
    std::array<double, SumSlots> m_totalSums{};
    QList<TVarTableItem> m_variables;
    QList<TReportLine *> m_templateLines;
    QList<TReportLine *> m_pageLines;
    QHash<TReportCell *, TReportCell *> m_cellTable;   // template cell -> its latest page cell
    QList<TDatasetItem> m_dataSets;
    TReportPageSettings m_settings;
    int m_viewWidth = 0, m_viewHeight = 0;
    int m_pageNo = 0;
    int m_headLineCount = 0;
    int m_rowNo = 1;
    bool m_previewing = false;
    bool m_printing = false;
    QByteArray m_templateBytes;          // the loaded template as a stream (the page set-up edits it)
    int m_currentRowPosition = 0;
};
