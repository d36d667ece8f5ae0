// The rows of an import run: through the window's query, or in batches into one table.
#include "intake/ImportRowsUnit.h"

#include "components/ZQQueryUnit.h"
#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/text/Gbk.h"

#include <QScopeGuard>

namespace ImportReason {

// Both texts go into one arg call, which fills the two places in a single pass, so a "%2" inside a
// sheet heading is not taken for a placeholder.
QString NotADate(const QString &column, const QString &value)
{
    return QStringLiteral("\"%1\"列的\"%2\"不是日期").arg(column, value);
}

QString NotANumber(const QString &column, const QString &value)
{
    return QStringLiteral("\"%1\"列的\"%2\"不是数字").arg(column, value);
}

// The limit is shown twice because a Chinese character takes two bytes in GBK. A 50-byte column
// reads as 25 characters; an odd width such as 25 is rounded down to 12.
QString TooLong(const QString &column, int bytes)
{
    return QStringLiteral("\"%1\"列的内容太长,最多%2个字节(%3个汉字)").arg(column).arg(bytes).arg(bytes / 2);
}

QString NoSheetColumn(const QString &column)
{
    return QStringLiteral("Excel文件里没有\"%1\"列").arg(column);
}

QString NoTargetColumn(const QString &column)
{
    return QStringLiteral("没有字段%1").arg(column);
}

} // namespace ImportReason

// Runs while a refusal is being handled, so an error of the cancel itself is swallowed; otherwise
// it would replace the failure that is about to be reported. A null query, or one in neither
// state, is left alone.
void CancelPendingRow(TZQQuery *q)
{
    if (q && (q->state() == db::dsInsert || q->state() == db::dsEdit)) {
        try {
            q->CancelData();
        } catch (...) {
        }
    }
}

namespace {

// The text as the database keeps it: text values lose their trailing blanks.
qsizetype storedWidth(const QString &text)
{
    // Only plain spaces at the end are dropped before measuring. "档案" followed by three spaces
    // counts as 4 bytes, not 7, and so fits a column of width 4.
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text::gbkWidth(text.left(n));
}

bool isText(db::FieldType type)
{
    return type == db::ftString || type == db::ftMemo;
}

// Times count as dates here. convert gives every type that is neither text nor one of these the
// "not a number" message.
bool isDate(db::FieldType type)
{
    return type == db::ftDate || type == db::ftTime || type == db::ftDateTime;
}

// Why the database refused a row, where it says something the office can act on.
QString refusalOf(const core::Error &e, const QString &duplicateKeyText)
{
    // A taken key gets the caller's wording, since the database's own text would only name a
    // constraint or index.
    if (db::engineCode(e) == core::engine::KeyViolation)
        return duplicateKeyText;
    // The database's first line, without its severity word: the list keeps one line per reason.
    QString first = e.message().trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    // 6 is the length of "ERROR:", so "ERROR:  value too long" becomes "value too long".
    if (first.startsWith(QLatin1String("ERROR:")))
        first = first.mid(6).trimmed();
    return first;
}

} // namespace

// ---- shared ---------------------------------------------------------------------------------

void TImportRows::refuse(qint64 row, const QStringList &values, const QString &reason) const
{
    if (OnRefused)
        OnRefused(row, values, reason);
}

// Writes *reason only when it returns false and *value only when it returns true;
// TBatchImportRows::Add relies on the first to detect a refusal. Width matters for text alone, and
// 0 switches the length check off.
bool TImportRows::convert(const TImportColumn &column, db::FieldType type, int width, const QString &text,
                          QVariant *value, QString *reason)
{
    if (isText(type)) {
        if (width > 0 && storedWidth(text) > width) {
            *reason = ImportReason::TooLong(column.SheetName, width);
            return false;
        }
        *value = text;
        return true;
    }
    // An empty cell leaves a date or number column empty.
    if (text.isEmpty()) {
        *value = QVariant();
        return true;
    }
    // Only a failed conversion becomes a refusal; any other exception passes on to the caller.
    try {
        *value = db::coerceToFieldType(text, type, column.TargetColumn);
        return true;
    } catch (const core::ConvertError &) {
        *reason = isDate(type) ? ImportReason::NotADate(column.SheetName, text)
                               : ImportReason::NotANumber(column.SheetName, text);
        return false;
    }
}

// ---- through the window's query ---------------------------------------------------------------

TQueryImportRows::TQueryImportRows(TZQQuery &target, QList<TImportColumn> columns,
                                   std::function<void(TZQQuery &)> fillKeys, int batchRows)
    : m_target(target), m_columns(std::move(columns)), m_fillKeys(std::move(fillKeys)), m_batchRows(batchRows)
{
}

// Stops at the first column that fails, with the earlier ones already set in the pending row, so
// the caller has to cancel that row.
bool TQueryImportRows::fill(const QStringList &values, QString *reason)
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const TImportColumn &c = m_columns.at(i);
        db::Field *f = m_fields.at(i);
        if (c.ValueField < 0) {
            *reason = ImportReason::NoSheetColumn(c.TargetColumn);
            return false;
        }
        if (!f) {
            *reason = ImportReason::NoTargetColumn(c.TargetColumn);
            return false;
        }
        // A sheet row shorter than its heading yields an empty text here instead of an index
        // error, and is then handled like an empty cell.
        const QString text = values.value(c.ValueField);
        QVariant checked;
        if (!convert(c, f->dataType(), f->size(), text, &checked, reason))
            return false;
        // The converted value serves as a check only; the field receives the original text and
        // converts it itself.
        f->setAsString(text);
    }
    return true;
}

// Any failure stays with its row, apart from a failed open or append, which stops further
// attempts. Keys are filled before the mapped values, so a mapped column that names a key column
// overrides it.
void TQueryImportRows::Add(qint64 row, const QStringList &values)
{
    if (m_appendRefused) {
        // The target refused to take a row at all (a locked owner): every further row is refused
        // the same way, so it is listed without being tried again.
        refuse(row, values, {});
        return;
    }
    bool appended = false;
    QString reason;
    try {
        // The count is raised before the row is written. With m_batchRows at 100, row 101 closes
        // and reopens the query; that row leaves the count at 0, so the next reopening comes at
        // row 202.
        if (++m_batch > m_batchRows) {
            m_target.CloseData();
            m_batch = 0;
            // The field pointers belong to the fields of the query just closed and must not be
            // used after it reopens.
            m_fields.clear();
        }
        if (!m_target.GetActive()) {
            m_target.OpenData();
            m_fields.clear();
        }
        // The fields are made anew whenever the query opens.
        if (m_fields.isEmpty())
            for (const TImportColumn &c : m_columns)
                m_fields << m_target.findField(c.TargetColumn);
        m_target.AppendData();
        // Separates a target that takes no row at all from a failure of this row's values; the
        // handler below reads it.
        appended = true;
        m_fillKeys(m_target);
        if (!fill(values, &reason)) {
            // The row is cancelled before it is reported, so OnRefused meets a query without a
            // pending row.
            CancelPendingRow(&m_target);
            refuse(row, values, reason);
            return;
        }
        // The check that refuses the row names the reason; it is shown as the query shows it.
        m_target.CollectCheckMessages = true;
        m_target.CheckMessages.clear();
        // The guard switches collecting off on every way out, also when SaveData throws; otherwise
        // later checks outside the import would go on collecting.
        const auto collected = qScopeGuard([this] { m_target.CollectCheckMessages = false; });
        try {
            m_target.SaveData();
        } catch (...) {
            // The collected text becomes the row's reason. Without one the reason stays empty,
            // which the error list takes as "none given".
            if (!m_target.CheckMessages.isEmpty()) {
                reason = m_target.CheckMessages;
                MessageWarn(reason);
            }
            throw;
        }
    } catch (const std::exception &) {
        // A refusal (after its own message), a database error: this row only.
        m_appendRefused = !appended;
        CancelPendingRow(&m_target);
        refuse(row, values, reason);
    }
}

// ---- in batches ---------------------------------------------------------------------------------

TBatchImportRows::TBatchImportRows(db::Database &database, const TZQQuery &target, QList<TImportColumn> columns,
                                   QList<QPair<QString, QString>> fixed, QList<TGenerated> generated,
                                   QString duplicateKeyText)
    : m_database(database), m_table(target.GetTableName()), m_columns(std::move(columns)),
      m_duplicateKeyText(std::move(duplicateKeyText)),
      m_batchRows(database.backend() == db::Backend::PostgreSQL ? 500 : 20)
{
    // Slots are handed out for fixed, generated and mapped columns in turn, and a column named in
    // two groups shares one slot. A fixed column unknown to the target is dropped; one whose text
    // does not convert keeps its slot and is written as null.
    for (const auto &[column, text] : fixed) {
        const int slot = slotOf(target, column);
        QVariant v;
        QString unused;
        if (slot >= 0 && convert({}, m_slots.at(slot).Type, 0, text, &v, &unused))
            m_fixed.append({slot, v});
    }
    for (TGenerated &g : generated)
        if (const int slot = slotOf(target, g.Column); slot >= 0)
            m_generated.append({slot, std::move(g.Next)});
    // A missing target column is kept as -1 so that this list stays parallel to m_columns; Add
    // turns it into a refusal.
    for (const TImportColumn &c : m_columns)
        m_columnSlots << slotOf(target, c.TargetColumn);
    m_row.resize(m_slots.size());
    m_mapped.resize(m_columns.size());
}

// Slots are compared by the field's own name, not by the name asked for, so that no column can
// appear twice in the insert statement.
int TBatchImportRows::slotOf(const TZQQuery &target, const QString &column)
{
    const db::Field *f = target.findField(column);
    if (!f)
        return -1;
    const int at = int(m_names.indexOf(f->fieldName()));
    if (at >= 0)
        return at;
    m_names << f->fieldName();
    m_slots << TSlot{f->dataType(), f->size()};
    return int(m_slots.size() - 1);
}

void TBatchImportRows::Add(qint64 row, const QStringList &values)
{
    // The mapped values first: a row they refuse draws no generated value.
    QString reason;
    for (int i = 0; i < m_columns.size(); ++i) {
        const TImportColumn &c = m_columns.at(i);
        const int slot = m_columnSlots.at(i);
        if (c.ValueField < 0)
            reason = ImportReason::NoSheetColumn(c.TargetColumn);
        else if (slot < 0)
            reason = ImportReason::NoTargetColumn(c.TargetColumn);
        else   // the widths are the database's to check (see writeAlone)
            convert(c, m_slots.at(slot).Type, 0, values.value(c.ValueField), &m_mapped[i], &reason);
        // An empty reason means that the column was accepted, which is why the result of convert
        // is not looked at.
        if (!reason.isEmpty()) {
            refuse(row, values, reason);
            return;
        }
    }
    for (QVariant &v : m_row)
        v = QVariant();
    for (const auto &[slot, value] : m_fixed)
        m_row[slot] = value;
    // Each generator is called once per accepted row, even where a mapped value replaces its
    // result just below.
    for (const auto &[slot, next] : m_generated)
        m_row[slot] = next();
    for (int i = 0; i < m_columns.size(); ++i)
        m_row[m_columnSlots.at(i)] = m_mapped.at(i);
    // Appends the values themselves, not a nested list. With 12 slots, three pending rows make 36
    // values, and writeAlone cuts them apart by that width.
    m_batch.append(m_row);
    m_pending.append({row, values});
    if (m_pending.size() >= m_batchRows)
        Flush();
}

// Repeats the conversion with the real widths, which Add left out, and names the first column that
// is too long. An empty result makes writeAlone fall back on the database's message.
QString TBatchImportRows::tooLong(const QStringList &values) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const TImportColumn &c = m_columns.at(i);
        const int slot = m_columnSlots.at(i);
        QVariant unused;
        QString reason;
        if (c.ValueField >= 0 && slot >= 0
            && !convert(c, m_slots.at(slot).Type, m_slots.at(slot).Width, values.value(c.ValueField), &unused, &reason))
            return reason;
    }
    return {};
}

void TBatchImportRows::writeAlone(int index)
{
    const int width = int(m_slots.size());
    // With 12 slots, index 2 takes the values 24 to 35.
    QVariantList one = m_batch.mid(index * width, width);
    const TPending &pending = m_pending.at(index);
    for (int attempt = 0;; ++attempt) {
        try {
            m_database.insertRows(m_table, m_names, one);
            return;
        } catch (const core::Error &e) {
            const quint16 code = db::engineCode(e);
            // Only the first attempt may draw a new key, and only the key is replaced; the other
            // generated values stay. A second key violation is reported like any other refusal.
            if (attempt == 0 && code == core::engine::KeyViolation && !m_generated.isEmpty()) {
                one[m_generated.first().first] = m_generated.first().second();
                continue;
            }
            QString reason = code == core::engine::ValueTooLarge ? tooLong(pending.Values) : QString();
            if (reason.isEmpty())
                reason = refusalOf(e, m_duplicateKeyText);
            refuse(pending.Row, pending.Values, reason);
            return;
        }
    }
}

void TBatchImportRows::Flush()
{
    if (m_pending.isEmpty())
        return;
    // Both lists are emptied together on every way out, also when an exception leaves writeAlone;
    // left uneven, they would pair rows with the wrong values.
    const auto cleared = qScopeGuard([this] {
        m_pending.clear();
        m_batch.clear();
    });
    try {
        m_database.insertRows(m_table, m_names, m_batch);
        return;
    } catch (const core::Error &) {
        // The statement is undone as a whole; its rows one by one find those refused.
    }
    for (int i = 0; i < m_pending.size(); ++i)
        writeAlone(i);
}
