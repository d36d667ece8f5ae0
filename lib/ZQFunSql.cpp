// The one-statement SQL helpers of ZQFun, the combo filling, the menu lock and the opening of a
// query behind the progress window.
#include "lib/ZQFun.h"

#include "lib/ZQThreadUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/ui/Component.h"
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>

namespace {

// The statement with every "?" outside quotes replaced by ":P<n>"; count receives n.
QString numberQuestionMarks(const QString &sql, int *count)
{
    // The walk keeps one piece of state: quote holds the character that will end the current
    // quoted stretch and is null outside one. For "A = ? AND B = '?'" the result is "A = :P1 AND B
    // = '?'" and count becomes 1.
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            // A doubled quote inside a literal needs no case of its own: the first one ends the
            // stretch and the second starts a new one at once, so a "?" after it still counts as
            // quoted.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('[')) {
            // A bracketed name ends with a different character than it starts with, so the closing
            // one is remembered. Brackets inside a quoted literal never get here.
            quote = QLatin1Char(']');
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QStringLiteral(":P%1").arg(++n);
        } else {
            out += c;
        }
    }
    *count = n;
    return out;
}

} // namespace

SqlParams::SqlParams(std::initializer_list<std::pair<QString, QVariant>> named)
{
    for (const auto &p : named)
        m_named.insert(p.first, p.second);
}

// Puts the text and the values into q without running it. Positional values go to the question
// marks if the text has some, else to the names found by db::parameterNames, in that order. Named
// values are set last, so they win where a name is filled both ways.
void SetSqlWithParams(db::Query &q, const QString &sql, const SqlParams &params)
{
    // Set before the text is assigned, so that the setting already holds when the text arrives.
    q.setParamCheck(!params.isEmpty());
    if (params.positional().isEmpty()) {
        q.sql().setText(sql);
    } else {
        int marks = 0;
        const QString numbered = numberQuestionMarks(sql, &marks);
        q.sql().setText(marks > 0 ? numbered : sql);
        // The names are looked up only when there are no question marks. In a text that mixes
        // both, the positional list must match the marks alone, and the other parameters need
        // named values.
        const QStringList names = marks > 0 ? QStringList() : db::parameterNames(sql);
        const QVariantList &values = params.positional();
        const int count = marks > 0 ? marks : int(names.size());
        // Too few and too many values are both errors. The text is already in the query by now,
        // but no value has been set.
        if (values.size() != count)
            throw core::DatabaseError(QStringLiteral("%1 values given for %2 parameters")
                                          .arg(values.size()).arg(count));
        // The marks are numbered from 1 and the list from 0: values.at(0) goes to P1.
        for (int i = 0; i < count; ++i)
            q.paramByName(marks > 0 ? QStringLiteral("P%1").arg(i + 1) : names.at(i)).setValue(values.at(i));
    }
    for (auto it = params.named().constBegin(); it != params.named().constEnd(); ++it)
        q.paramByName(it.key()).setValue(it.value());
}

namespace {

void prepareStatement(db::Query &q, const QString &sql, const SqlParams &params)
{
    SetSqlWithParams(q, sql, params);
}

std::unique_ptr<db::Query> newQuery(const QString &databaseName)
{
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(databaseName);
    return q;
}

// The query is given the address of the connection, not a copy, so the connection must outlive the
// query returned here.
std::unique_ptr<db::Query> newQuery(db::Database &connection)
{
    auto q = std::make_unique<db::Query>();
    q->setDatabase(&connection);
    return q;
}

// When the open fails, the query is closed before the same exception goes on, so a caller's own
// data set is not left half open. An error while the text and values are set passes straight
// through.
void openPrepared(db::Query &q, const QString &sql, const SqlParams &params)
{
    prepareStatement(q, sql, params);
    try {
        q.open();
    } catch (...) {
        q.close();
        throw;
    }
}

// No row and an empty first field give the same empty text; callers that must tell them apart need
// another way, such as the present flag of ReadRowForChange.
QString firstText(db::Query &q)
{
    q.first();
    return q.eof() || q.fieldCount() == 0 ? QString() : q.field(0).asString();
}

// The shape of the result depends on the field count: an invalid QVariant without a row, the bare
// value for one field, a list for several. Adding a column to a one-column statement therefore
// changes what its caller receives.
QVariant firstRow(db::Query &q)
{
    q.first();
    if (q.eof() || q.fieldCount() == 0)
        return QVariant();
    if (q.fieldCount() == 1)
        return q.field(0).value();
    QVariantList row;
    for (int i = 0; i < q.fieldCount(); ++i)
        row.append(q.field(i).value());
    return row;
}

// Unassigned without a row; the value for one row of one field; else [row][field].
QVariant allRows(db::Query &q)
{
    q.first();
    if (q.eof() || q.fieldCount() == 0)
        return QVariant();
    QVariantList rows;
    for (; !q.eof(); q.next()) {
        QVariantList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.append(q.field(i).value());
        // The wrapping in QVariant matters: appending the bare list would join its fields to rows
        // one by one and lose the row level.
        rows.append(QVariant(row));
    }
    // Only one row of one field is unwrapped. Two rows of one field stay [[a], [b]], and one row
    // of three fields stays [[a, b, c]].
    if (rows.size() == 1 && q.fieldCount() == 1)
        return rows.first().toList().first();
    return rows;
}

// The result is the number 0 without a row but text otherwise, even for a numeric column, so
// callers have to convert it.
QVariant firstTextOrZero(db::Query &q)
{
    q.first();
    if (q.eof() || q.fieldCount() == 0)
        return 0;
    return q.field(0).asString();
}

} // namespace

// ---- over the database name

bool ExecSql(const QString &databaseName, const QString &sql, const SqlParams &params)
{
    // Every failure, a wrong number of values included, ends as false; the reason is lost. Callers
    // that need the error must use a helper that throws.
    try {
        auto q = newQuery(databaseName);
        prepareStatement(*q, sql, params);
        q->execSql();
        return true;
    } catch (...) {
        return false;
    }
}

// Tries an update first and inserts only when no row matched. The row must hold every key column,
// since one that is absent simply drops out of the WHERE, and at least one other column, or SET
// would be empty. Table and column names go into the text as they stand; only the values are
// bound.
void WriteKeyedRow(const QString &databaseName, const QString &table, const QStringList &keyColumns,
                   const QVariantMap &row)
{
    QStringList sets, where, columns, markers;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        // Each column is its own parameter name, so the same map fills both statements. With key
        // ID and the columns ID and NAME the update reads "SET NAME = :NAME WHERE ID = :ID".
        const QString pair = it.key() + QStringLiteral(" = :") + it.key();
        (keyColumns.contains(it.key()) ? where : sets) << pair;
        columns << it.key();
        markers << QLatin1Char(':') + it.key();
    }
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                               .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    // Run up to twice, each time with a fresh query. An exception from the first run leaves the
    // function at once, without trying the insert.
    auto updated = [&] {
        auto q = newQuery(databaseName);
        prepareStatement(*q, update, row);
        q->execSql();
        return q->rowsAffected() > 0;
    };
    if (updated())
        return;
    try {
        auto q = newQuery(databaseName);
        prepareStatement(*q, insert, row);
        q->execSql();
        return;
    } catch (const std::exception &) {
        // Written meanwhile by another workstation: the update below finds it. A row that
        // cannot be written at all gives the insert's error.
        if (updated())
            return;
        throw;
    }
}

// The form of WriteKeyedRow that answers with a bool. Only exceptions derived from std::exception
// become false; others still reach the caller.
bool SaveKeyedRow(const QString &databaseName, const QString &table, const QStringList &keyColumns,
                  const QVariantMap &row)
{
    try {
        WriteKeyedRow(databaseName, table, keyColumns, row);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The caller owns the open query. Unlike ExecSql, errors are thrown, so a returned query is always
// an opened one.
std::unique_ptr<db::Query> OpenSql(const QString &databaseName, const QString &sql,
                                   const SqlParams &params)
{
    auto q = newQuery(databaseName);
    openPrepared(*q, sql, params);
    return q;
}

QString ReadRowForChange(const QString &databaseName, const QString &table, const QString &column,
                         const QString &keyColumn, const QString &id, bool *present, const QString &lockClause)
{
    db::Database *database = db::Database::find(databaseName);
    // A row lock lasts until the end of its transaction, so the clause is used only inside one. An
    // unknown database name or another backend gives a plain read without any lock.
    const bool lock = database && database->inTransaction() && database->backend() == db::Backend::PostgreSQL;
    // The clause is appended directly after ":ID", so it must begin with a blank, or its first
    // word would become part of the parameter name.
    auto q = OpenSql(databaseName,
                     QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ")
                         + keyColumn + QStringLiteral(" = :ID") + (lock ? lockClause : QString()),
                     {{QStringLiteral("ID"), id}});
    q->recordCount();   // read to its end: a result given up early gives its row lock back too
    q->first();
    // The returned text is empty both for a missing row and for an empty field; present tells the
    // two apart. It may be null when the caller does not care.
    if (present)
        *present = !q->eof();
    return q->eof() ? QString() : q->field(0).asString();
}

QString QueryValue(const QString &databaseName, const QString &sql, const SqlParams &params)
{
    auto q = OpenSql(databaseName, sql, params);
    return firstText(*q);
}

// The field is read as text and converted by StrToMoney, so "1,234.50" gives 1234.5. Text that is
// not a number gives 0, the same as no row.
double QueryNumber(const QString &databaseName, const QString &sql, const SqlParams &params)
{
    auto q = OpenSql(databaseName, sql, params);
    q->first();
    if (q->eof() || q->fieldCount() == 0)
        return 0;
    return StrToMoney(q->field(0).asString());
}

QVariant QueryRow(const QString &databaseName, const QString &sql, const SqlParams &params)
{
    auto q = OpenSql(databaseName, sql, params);
    return firstRow(*q);
}

// ---- over a connection

bool ExecAdoSql(db::Database &connection, const QString &sql, const SqlParams &params)
{
    // Here a failure is an exception and the result is never false, unlike ExecSql.
    auto q = newQuery(connection);
    prepareStatement(*q, sql, params);
    q->execSql();
    return true;
}

std::unique_ptr<db::Query> OpenAdoSql(db::Database &connection, const QString &sql,
                                      const SqlParams &params)
{
    auto q = newQuery(connection);
    openPrepared(*q, sql, params);
    return q;
}

QString QueryAdoValue(db::Database &connection, const QString &sql, const SqlParams &params)
{
    auto q = OpenAdoSql(connection, sql, params);
    return firstText(*q);
}

QVariant QueryAdoNumber(db::Database &connection, const QString &sql, const SqlParams &params)
{
    auto q = OpenAdoSql(connection, sql, params);
    return firstTextOrZero(*q);
}

QVariant QueryAdoRows(db::Database &connection, const QString &sql, const SqlParams &params)
{
    auto q = OpenAdoSql(connection, sql, params);
    return allRows(*q);
}

// ---- over a data set of the caller

bool ExecClientSql(db::Query &dataSet, const QString &sql, const SqlParams &params)
{
    try {
        // The data set belongs to the caller and may still show an earlier result, so it is closed
        // before its text changes. That earlier result is gone even if the new statement fails.
        dataSet.close();
        prepareStatement(dataSet, sql, params);
        dataSet.execSql();
        return true;
    } catch (...) {
        return false;
    }
}

db::Query &OpenClientSql(db::Query &dataSet, const QString &sql, const SqlParams &params)
{
    dataSet.close();
    openPrepared(dataSet, sql, params);
    return dataSet;
}

QString QueryClientValue(db::Query &dataSet, const QString &sql, const SqlParams &params)
{
    OpenClientSql(dataSet, sql, params);
    // Copied out before the close, which ends the result it is read from.
    const QString v = firstText(dataSet);
    dataSet.close();
    return v;
}

// Errors are hidden here: a failed statement gives 0, just as no row does. The other client
// queries throw.
QVariant QueryClientNumber(db::Query &dataSet, const QString &sql, const SqlParams &params)
{
    QVariant v = 0;
    try {
        OpenClientSql(dataSet, sql, params);
        v = firstTextOrZero(dataSet);
        dataSet.close();
    } catch (...) {
        // The close after a failure has its own try, because it can fail as well and nothing may
        // leave this function. If only the first close failed, v keeps the value already read.
        try {
            dataSet.close();
        } catch (...) {
        }
    }
    return v;
}

QVariant QueryClientRows(db::Query &dataSet, const QString &sql, const SqlParams &params)
{
    // The data set stays open for the caller, standing after its last row, whereas
    // QueryClientValue closes it.
    OpenClientSql(dataSet, sql, params);
    return allRows(dataSet);
}

// ---- format wrappers

QString FormatToBound(const QString &format, const QVariantList &args, SqlParams *params)
{
    // Turns a format into a statement with bound values: "ID = %d AND NAME = %s" becomes "ID =
    // :FMT1 AND NAME = :FMT2". Width and precision are matched but dropped, so "%.2f" binds its
    // argument unrounded.
    static const QRegularExpression spec(QStringLiteral("%(%|[-0-9.*:]*[dusefgnmpxDUSEFGNMPX])"));
    QString out;
    int k = 0;
    qsizetype last = 0;
    auto it = spec.globalMatch(format);
    while (it.hasNext()) {
        const auto m = it.next();
        out += format.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // "%%" stands for one percent sign and uses up no argument.
        if (m.captured(1) == QLatin1String("%")) {
            out += QLatin1Char('%');
            continue;
        }
        // Too few arguments throw; surplus ones are ignored.
        if (k >= args.size())
            throw core::ConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument")
                                         .arg(format));
        const QString name = QStringLiteral("FMT%1").arg(++k);
        out += QLatin1Char(':') + name;
        if (params)
            params->insert(name, args.at(k - 1));
    }
    out += format.mid(last);
    return out;
}

bool ExecSqlFmt(const QString &databaseName, const QString &format, const QVariantList &args)
{
    SqlParams p;
    // This conversion lies outside the try of ExecSql, so a missing argument throws here although
    // a failing statement only returns false.
    const QString sql = FormatToBound(format, args, &p);
    return ExecSql(databaseName, sql, p);
}

QString QueryValueFmt(const QString &databaseName, const QString &format, const QVariantList &args)
{
    SqlParams p;
    const QString sql = FormatToBound(format, args, &p);
    return QueryValue(databaseName, sql, p);
}

QVariant QueryRowFmt(const QString &databaseName, const QString &format, const QVariantList &args)
{
    SqlParams p;
    const QString sql = FormatToBound(format, args, &p);
    return QueryRow(databaseName, sql, p);
}

bool ExecAdoSqlFmt(db::Database &connection, const QString &format, const QVariantList &args)
{
    SqlParams p;
    const QString sql = FormatToBound(format, args, &p);
    return ExecAdoSql(connection, sql, p);
}

QString QueryAdoValueFmt(db::Database &connection, const QString &format, const QVariantList &args)
{
    SqlParams p;
    const QString sql = FormatToBound(format, args, &p);
    return QueryAdoValue(connection, sql, p);
}

QVariant QueryAdoRowsFmt(db::Database &connection, const QString &format, const QVariantList &args)
{
    SqlParams p;
    const QString sql = FormatToBound(format, args, &p);
    return QueryAdoRows(connection, sql, p);
}

bool ExecClientSqlFmt(db::Query &dataSet, const QString &format, const QVariantList &args)
{
    SqlParams p;
    QString sql;
    // Unlike ExecSqlFmt, a missing argument is also reported as false, so this call does not throw
    // for either cause.
    try {
        sql = FormatToBound(format, args, &p);
    } catch (...) {
        return false;
    }
    return ExecClientSql(dataSet, sql, p);
}

QString QueryClientValueFmt(db::Query &dataSet, const QString &format, const QVariantList &args)
{
    SqlParams p;
    const QString sql = FormatToBound(format, args, &p);
    return QueryClientValue(dataSet, sql, p);
}

QVariant QueryClientRowsFmt(db::Query &dataSet, const QString &format, const QVariantList &args)
{
    SqlParams p;
    const QString sql = FormatToBound(format, args, &p);
    return QueryClientRows(dataSet, sql, p);
}

// ---- combo, menu lock, progress

void FillComboFromQuery(QComboBox *combo, db::Query &query, const QString &fieldName)
{
    // The texts are collected first and the combo is touched only afterwards: if reading fails, it
    // keeps its old items.
    QStringList items;
    // Controls bound to the query would otherwise follow each step of the loop. Both ways out
    // switch them on again; the query is left after its last row.
    query.disableControls();
    try {
        for (query.first(); !query.eof(); query.next())
            items.append(query.fieldByName(fieldName).asString());
    } catch (...) {
        query.enableControls();
        throw;
    }
    query.enableControls();
    if (combo) {
        combo->clear();
        combo->addItems(items);
    }
}

namespace {

// Returns the direct children of the top entries; the top entries themselves and deeper levels are
// left out. An object that is neither kind of menu gives an empty list.
QList<QAction *> secondLevelItems(QObject *menu)
{
    QList<ui::MenuItem *> top;
    if (auto *m = dynamic_cast<ui::MainMenu *>(menu))
        top = m->items();
    else if (auto *p = dynamic_cast<ui::PopupMenu *>(menu))
        top = p->items();
    QList<QAction *> out;
    for (ui::MenuItem *item : top)
        for (ui::MenuItem *sub : item->items())
            out.append(sub);
    return out;
}

void lockGroup(ui::ToolBar *toolBar, QObject *menu, bool enable, int &counter,
               const QList<int> &menuTags, const QList<int> &buttonTags)
{
    // Returns before the counter changes, so a lock and its unlock must both be called with a
    // menu, or the count goes out of step.
    if (!menu)
        return;
    // The counter holds the number of open locks. From 0, two disables switch the items off once
    // and count to 2; the first enable goes to 1 and changes nothing, the second reaches 0 and
    // switches them on. This needs the decrement before the test and the increment after it.
    if (enable)
        --counter;
    if (counter == 0) {
        for (QAction *item : secondLevelItems(menu))
            if (menuTags.contains(ui::tag(item)))
                item->setEnabled(enable);
        if (toolBar)
            for (ui::ToolButton *b : toolBar->buttons())
                if (buttonTags.contains(ui::tag(b)))
                    b->setEnabled(enable);
    }
    if (!enable)
        ++counter;
}

} // namespace

void SetMenuItemsEnabled(ui::ToolBar *toolBar, QObject *menu, bool enable, int &counterA,
                         int &counterB, bool useB)
{
    // The two groups count their locks separately. Tag 300 is in both menu lists, so such an item
    // follows whichever group last acted at a count of 0.
    if (useB)
        lockGroup(toolBar, menu, enable, counterB, {200, 300}, {200});
    else
        lockGroup(toolBar, menu, enable, counterA, {100, 300}, {100, 300});
}

void SetPopupItemsEnabled(ui::ToolBar *toolBar, QObject *menu, bool enable, int &counterA,
                          int &counterB, bool useB)
{
    if (useB)
        lockGroup(toolBar, menu, enable, counterB, {20, 300}, {20, 300});
    else
        lockGroup(toolBar, menu, enable, counterA, {10, 300}, {10, 300});
}

void OpenWithProgressSteps(db::Query &query, const QString &sql,
                           const std::function<void()> &closeData,
                           const std::function<void()> &openData)
{
    // Override cursors form a stack in Qt, so this one must be taken off again on every way out,
    // errors included.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    TZQThread progress;
    auto restore = [&] {
        progress.Close();   // also restores the normal cursor
    };
    try {
        progress.Caption = QStringLiteral("正在读取数据，请稍候.....");
        progress.Kind = crFind;
        progress.Open();
        // An empty function means the default step on the query itself. The new text is set
        // between the two steps, so openData already finds it in place.
        if (closeData)
            closeData();
        else
            query.close();
        query.sql().setText(sql);
        if (openData)
            openData();
        else
            query.open();
        // Closed before the result is announced, so the progress window is gone while the message
        // box waits. The restore at the end calls Close once more, so Close must bear being
        // repeated.
        progress.Close();
        if (!query.isEmpty()) {
            query.next();
            query.prior();
            MessageWarnTo(nullptr, QStringLiteral("共找到 %1 个符合条件的纪录").arg(query.recordCount()));
        } else {
            MessageWarnTo(nullptr, QStringLiteral("没有找到符合条件的纪录"));
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
