/*
 * Loads a worksheet into a Qt table model a step at a time and shows it in a read-only grid.
 * Opening a sheet starts a reader, publishes its trimmed column names in a model reset and fetches
 * the first step of rows; the view then asks for more through canFetchMore and fetchMore until the
 * reader gives out. The rows held and the end flag together decide the row count, so both change
 * only between the model's begin and end calls. OpenReader leaves that reader's position alone by
 * opening the file again. The grid sets its column widths anew after each model reset.
 */
#include "intake/SheetTableUnit.h"

#include "platform/ui/Colors.h"

#include <QHeaderView>
#include <QPalette>

namespace {

// Rows read for the grid at a time.
constexpr int kFetchStep = 200;
constexpr int kColumnCharacters = 15;

} // namespace

TSheetTable::TSheetTable(QObject *parent) : QAbstractTableModel(parent) {}

TSheetTable::~TSheetTable() = default;

QStringList TSheetTable::TrimmedNames(const QStringList &columns)
{
    QStringList names;
    names.reserve(columns.size());
    for (const QString &c : columns)
        names << c.trimmed();
    return names;
}

bool TSheetTable::Open(const QString &path, QString *reason)
{
    // The old sheet goes first, so a failed open leaves the model closed rather than on the
    // previous sheet.
    Close();
    QString error;
    std::unique_ptr<excel::SheetReader> reader = excel::SheetReader::open(path, &error);
    if (!reader) {
        if (reason)
            *reason = error;
        return false;
    }
    const qint64 count = reader->rowCount();
    if (count < 0) {
        if (reason)
            *reason = reader->error();
        return false;
    }
    beginResetModel();
    m_path = path;
    m_sheetName = reader->sheetName();
    m_fieldNames = TrimmedNames(reader->columns());
    m_recordCount = count;
    m_reader = std::move(reader);
    m_allLoaded = false;
    endResetModel();
    // Runs after the reset has ended, because fetch announces its own row insertions and does
    // nothing while m_allLoaded is true.
    fetch(kFetchStep);
    // A next() that returns false looks like the end of the sheet to fetch, so the reader's error
    // text is what tells a failed read from a short sheet.
    if (!m_reader->error().isEmpty()) {
        if (reason)
            *reason = m_reader->error();
        Close();
        return false;
    }
    return true;
}

void TSheetTable::Close()
{
    beginResetModel();
    m_reader.reset();
    m_rows.clear();
    m_fieldNames.clear();
    m_path.clear();
    m_sheetName.clear();
    m_recordCount = 0;
    // With no reader, true makes rowCount fall back on m_fillRows, so a closed sheet still shows
    // its empty rows.
    m_allLoaded = true;
    endResetModel();
}

int TSheetTable::FieldIndex(const QString &name) const
{
    return int(m_fieldNames.indexOf(name.trimmed()));
}

std::unique_ptr<excel::SheetReader> TSheetTable::OpenReader(QString *reason) const
{
    if (m_path.isEmpty())
        return nullptr;
    QString error;
    std::unique_ptr<excel::SheetReader> reader = excel::SheetReader::open(m_path, &error);
    // Callers use field positions from m_fieldNames, so a differing name, count or order of
    // columns rejects the new reader.
    if (reader && TrimmedNames(reader->columns()) != m_fieldNames) {
        reader.reset();
        error = QStringLiteral("工作表的字段已经改变");
    }
    if (!reader && reason)
        *reason = error;
    return reader;
}

void TSheetTable::SetFillRows(int rows)
{
    beginResetModel();
    m_fillRows = rows;
    endResetModel();
}

void TSheetTable::fetch(int rows)
{
    if (!m_reader || m_allLoaded)
        return;
    QList<QStringList> more;
    QStringList row;
    while (int(more.size()) < rows && m_reader->next(row))
        more << row;
    // A short step marks the end: 450 records arrive as 200, 200 and 50. With exactly 400, a third
    // fetch that brings nothing sets the flag.
    const bool atEnd = int(more.size()) < rows;
    if (!more.isEmpty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(more.size()) - 1);
        m_rows << more;
        endInsertRows();
    }
    if (!atEnd)
        return;
    // At the end of the sheet the empty rows that fill the grid join the view.
    const int before = int(m_rows.size());
    // With 5 rows held and m_fillRows at 20, rows 5 to 19 are announced as inserted; with 20 or
    // more held, none are.
    const int after = std::max(before, m_fillRows);
    if (after > before)
        beginInsertRows({}, before, after - 1);
    // Setting the flag is what makes rowCount jump to the filled count, so it must happen between
    // beginInsertRows and endInsertRows.
    m_allLoaded = true;
    if (after > before)
        endInsertRows();
}

int TSheetTable::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (!m_allLoaded)
        return int(m_rows.size());
    return std::max(int(m_rows.size()), m_fillRows);
}

int TSheetTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fieldNames.size());
}

QVariant TSheetTable::data(const QModelIndex &index, int role) const
{
    // Filler rows have an index but no entry in m_rows, so they must stop here.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const QStringList &row = m_rows.at(index.row());
    return index.column() < row.size() ? row.at(index.column()) : QString();
}

QVariant TSheetTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_fieldNames.size() ? m_fieldNames.at(section) : QVariant();
    // Filler rows get no number.
    return section < int(m_rows.size()) ? QVariant(section + 1) : QVariant();
}

bool TSheetTable::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_reader && !m_allLoaded;
}

void TSheetTable::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        fetch(kFetchStep);
}

// ---- the grid -------------------------------------------------------------------------------

TSheetGrid::TSheetGrid(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumWidth(36);
    setWordWrap(false);
}

void TSheetGrid::SetSheet(TSheetTable *sheet)
{
    if (m_sheet)
        disconnect(m_sheet, nullptr, this, nullptr);
    m_sheet = sheet;
    setModel(sheet);
    if (sheet)
        connect(sheet, &QAbstractItemModel::modelReset, this, &TSheetGrid::LayoutColumns);
    LayoutColumns();
}

void TSheetGrid::SetColor(int color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, ui::toQColor(color));
    setPalette(p);
}

void TSheetGrid::LayoutColumns()
{
    if (!m_sheet)
        return;
    const int width = fontMetrics().averageCharWidth() * kColumnCharacters + 8;
    for (int c = 0; c < m_sheet->columnCount(); ++c)
        setColumnWidth(c, width);
}
