#pragma once
// The open sheet of the import windows: the first worksheet of a workbook as a table whose
// fields are the sheet's columns, shown in the import window's grid and read row by row by the
// import run.
//
// The grid's model holds only the rows the user scrolled to (fetched in steps as the grid
// asks); an import run reads the whole sheet through a reader of its own, one row at a time,
// so that its memory does not grow with the sheet.
//
// Column names are the headings with their surrounding blanks trimmed (an empty heading is
// "F" + its column number), so that a heading typed with a trailing blank is mapped and found by
// the name the user sees.

#include "platform/excel/WorkbookReader.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <memory>

class TSheetTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSheetTable(QObject *parent = nullptr);
    ~TSheetTable() override;

    // Opens the first sheet of the workbook (closing the one open before); false with the
    // reader's reason when the file cannot be read as a workbook or has no sheet with columns.
    bool Open(const QString &path, QString *reason = nullptr);
    void Close();
    bool Active() const { return bool(m_reader); }
    QString Path() const { return m_path; }
    QString SheetName() const { return m_sheetName; }

    // The fields of the sheet in column order, by their trimmed names.
    QStringList FieldNames() const { return m_fieldNames; }
    int FieldCount() const { return int(m_fieldNames.size()); }
    // The index of the first field with that name after trimming both; -1 when there is none.
    int FieldIndex(const QString &name) const;
    // The records below the heading row.
    qint64 RecordCount() const { return m_recordCount; }
    bool IsEmpty() const { return m_recordCount == 0; }

    // A reader of the same sheet standing before its first record, for a pass over every row;
    // null with a reason when the file cannot be read again (moved, changed to another layout).
    std::unique_ptr<excel::SheetReader> OpenReader(QString *reason = nullptr) const;

    // The rows shown are filled up to this many with empty rows (0: no filling).
    void SetFillRows(int rows);
    int LoadedRows() const { return int(m_rows.size()); }

    // ---- the grid's model
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The trimmed names of a heading row, as FieldNames gives them.
    static QStringList TrimmedNames(const QStringList &columns);

private:
    void fetch(int rows);

    QString m_path;
    QString m_sheetName;
    QStringList m_fieldNames;
    qint64 m_recordCount = 0;
    std::unique_ptr<excel::SheetReader> m_reader;   // the grid's reader, past the rows held
    QList<QStringList> m_rows;
    bool m_allLoaded = true;
    int m_fillRows = 0;
};

// The read-only grid over an open sheet: every column 15 characters wide.
class TSheetGrid : public QTableView {
    Q_OBJECT
public:
    explicit TSheetGrid(QWidget *parent = nullptr);
    void SetSheet(TSheetTable *sheet);
    void SetColor(int color);
    // Column widths after the sheet changed.
    void LayoutColumns();

private:
    TSheetTable *m_sheet = nullptr;
};
