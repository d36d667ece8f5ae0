// TZQQuery: the checks of a row before it is saved (required values, number and date texts,
// uniqueness and existence in the database).

#include "components/ZQDataSourceUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "lib/ExceptUnit.h"

#include "platform/db/Database.h"

#include <QDate>
#include <QRegularExpression>
#include <QWidget>

namespace {

// A part takes part in a check when it names both a dataset field and a SQL column. The condition,
// the remembered values and the numbering scope all apply this test, so they pass over the same
// parts.
bool isUsedPart(const TCheckFieldsData &part)
{
    return !part.FieldName.isEmpty() && !part.SqlField.isEmpty();
}

} // namespace

// Runs the column checks first and then the rules of m_checkData in their order, stopping with
// false at the first failure that blocks the save. The row itself may change on the way: date
// texts are rewritten, taken keys are drawn again and fields are filled from a found row.
bool TZQQuery::CheckData()
{
    // Column checks.
    for (const TFieldsData &entry : m_fieldsData) {
        db::Field *f = entry.FieldName.isEmpty() ? nullptr : findField(entry.FieldName);
        if (!f)
            continue;
        bool failed = false;
        const QString text = f->asString();
        const QString type = entry.TypeCode.trimmed().toUpper();
        // A required column counts as missing when its field is empty and its edit control, if it
        // has one, is empty too. Text that stands in the control but has not reached the field yet
        // is enough to pass.
        if (entry.IsRequired && text.isEmpty()
            && (!entry.EditControl || ControlText(entry.EditControl).isEmpty())) {
            MessageWarn(entry.DisplayName + QStringLiteral("必须有一个值"));
            failed = true;
        } else if (type == QLatin1String("N") && !text.trimmed().isEmpty()) {
            bool ok = false;
            text.trimmed().toDouble(&ok);
            if (!ok) {
                MessageWarn(entry.DisplayName + QStringLiteral("是错误的数据"));
                failed = true;
            }
        } else if (type == QLatin1String("D") && !text.trimmed().isEmpty()) {
            QDate d;
            // A date that can be read is written back in one form, for example 2024-03-05. A date
            // and time field is left alone, because a date without its time would overwrite the
            // time of day.
            if (zqquery::ValueDate(f, text, &d)) {
                if (f->dataType() != db::ftDateTime)
                    f->setAsString(d.toString(QStringLiteral("yyyy-MM-dd")));
            } else {
                MessageWarn(entry.DisplayName + QStringLiteral("是错误的数据"));
                failed = true;
            }
        }
        if (failed) {
            if (entry.EditControl)
                entry.EditControl->setFocus(Qt::OtherFocusReason);
            else
                FocusFieldEditor(entry.FieldName);
            return false;
        }
    }

    if (m_checkData.isEmpty())
        return true;

    // Runs a statement; nullopt after the database error message.
    auto run = [this](const QString &sql, const QVariantList &params) -> std::optional<QVariantList> {
        try {
            std::unique_ptr<db::Query> q = OpenSql(databaseName(), sql, params);
            QVariantList row;
            // An empty list tells the caller that no row was found, which differs from nullopt for
            // a failed statement.
            if (!q->isEmpty()) {
                for (int i = 0; i < q->fieldCount(); ++i)
                    row << q->field(i).asString();
                // A found row without columns would look like no row at all, so a null value
                // stands in for it.
                if (row.isEmpty())
                    row << QVariant();
            }
            return row;
        } catch (const std::exception &e) {
            MessageWarn(DatabaseFailureText(e, QStringLiteral("数据库操作过程发生错误")));
            return std::nullopt;
        }
    };
    // The key joins the statement and its bound values with a separator character, so the values
    // "a", "b" and "ab", "" stay distinct. A yes therefore holds for exactly these values, and a
    // changed value brings the question back.
    auto conditionKey = [](const QString &sql, const QVariantList &params) {
        QString key = sql;
        for (const QVariant &v : params)
            key += QLatin1Char('\x1f') + v.toString();
        return key;
    };

    for (int i = 0; i < m_checkData.length(); ++i) {
        TCheckData &rule = m_checkData[i];
        // A rule without a statement, or whose key field the query does not contain, is passed
        // over and does not count as failed.
        if (rule.SqlHead.trimmed().isEmpty() || !HasField(rule.KeyField))
            continue;
        QVariantList params;
        bool changed = false;
        QString sql = BuildUniqueWhere(rule, params, changed);
        if (sql.isEmpty())
            continue;
        // When no compared value has changed, the stored row would find itself and look like a
        // duplicate, so the uniqueness query is left out. Existence rules run even for unchanged
        // values.
        if (rule.MustBeAbsent && !changed)
            continue;
        std::optional<QVariantList> found = run(sql, params);
        if (!found)
            return false;
        // A uniqueness rule fails on a found row, an existence rule on a missing one.
        bool fails = rule.MustBeAbsent ? !found->isEmpty() : found->isEmpty();

        if (fails && rule.MustBeAbsent && !rule.IsEditing) {
            // A key drawn at append time was taken meanwhile: draw it again until it is free.
            for (int draw = 0; fails && draw < zqquery::KeyRedraws; ++draw) {
                // False means that no insert rule could draw a value for this field. The loop then
                // ends with the clash still standing, and it is handled below like any other
                // failure.
                if (!RedrawKeyField(rule.KeyField, fieldByName(rule.KeyField).asString()))
                    break;
                // The redraw changed the field, so the bound values must be collected again; the
                // old list would test the taken key once more.
                sql = BuildUniqueWhere(rule, params, changed);
                found = run(sql, params);
                if (!found)
                    return false;
                fails = !found->isEmpty();
            }
            if (!fails)
                continue;
        }

        if (fails && !rule.AskOnly) {
            ReportFailedRule(rule);
            return false;
        }
        if (fails && rule.AskOnly) {
            const QString key = conditionKey(sql, params);
            // A question the user said yes to is not asked again for the row being edited (its
            // save runs the checks again under its locks).
            if (!m_answeredChecks.contains(key)) {
                if (!MessageAsk(rule.FailMessage)) {
                    // A no also forgets the earlier yes answers, so the next save attempt asks all
                    // its questions afresh.
                    m_answeredChecks.clear();
                    FocusRuleEditor(rule);
                    return false;
                }
                m_answeredChecks.insert(key);
            }
            continue;
        }
        if (!rule.MustBeAbsent && !rule.FillFields.isEmpty() && !found->isEmpty()) {
            // Columns of the found row go to the named fields by position. With FillFields "A, B"
            // the first selected column fills A and the second fills B. Surplus names or columns
            // are ignored, and so are names without a field.
            const QStringList names = rule.FillFields.split(QLatin1Char(','));
            for (int n = 0; n < names.size() && n < found->size(); ++n)
                if (db::Field *f = findField(names[n].trimmed()))
                    f->setAsString(found->at(n).toString());
        }
    }
    return true;
}

// Joins SqlHead, one "column = ?" for each compared part and ExtraCondition, and puts the bound
// values into params in the same order. Two parts on columns A and B give "A = ? and B = ?". An
// empty result means the rule does not apply to this row, and params must not be used then.
QString TZQQuery::BuildUniqueWhere(const TCheckData &rule, QVariantList &params, bool &changed) const
{
    params.clear();
    changed = false;
    if (!HasField(rule.KeyField))
        return {};
    QString comparisons;
    bool first = true;
    for (const TCheckFieldsData &part : rule.KeyParts) {
        if (!isUsedPart(part))
            continue;
        db::Field *f = findField(part.FieldName);
        if (!f)
            continue;
        const QString value = f->asString();
        // A row being inserted counts as changed whatever its values are, since no stored row of
        // its own could be found by the query.
        if (value != part.OldValue || state() == db::dsInsert)
            changed = true;
        // One empty part drops the whole rule, not just its own comparison.
        if (value.isEmpty() && rule.SkipIfEmpty)
            return {};
        // FixedValue replaces the value in the comparison alone; the tests for change and
        // emptiness above still look at the field.
        const QString compared = part.FixedValue.isEmpty() ? value : part.FixedValue;
        const QString type = part.TypeCode.trimmed().toUpper();
        QVariant bound;
        if (type == QLatin1String("N")) {
            bool ok = false;
            const double n = compared.trimmed().toDouble(&ok);
            // Text that the plain conversion refuses, including an empty text, goes through
            // StrToMoney, so a number is bound in either case.
            bound = ok ? n : StrToMoney(compared);
        } else if (type == QLatin1String("C")) {
            bound = compared;
        } else if (type == QLatin1String("D")) {
            // A fixed value is text; the field's own value may be a date field's.
            QDate d;
            const bool isDate = zqquery::ValueDate(part.FixedValue.isEmpty() ? f : nullptr, compared, &d);
            // Text that is no date is bound as it stands; this method reports no errors.
            bound = isDate ? QVariant(d) : QVariant(compared);
        } else {
            continue;   // no comparison for another type code
        }
        if (!first)
            comparisons += QStringLiteral(" and ");
        // Cleared here and not at the top of the loop, so that skipped parts leave no stray " and
        // " in front of the first comparison.
        first = false;
        comparisons += part.SqlField + QStringLiteral(" = ?");
        params << bound;
    }
    params << rule.ExtraParams;   // the extra condition comes last, so its values do too
    return rule.SqlHead + comparisons + rule.ExtraCondition;
}

// With the remembered values cleared, BuildUniqueWhere sees each value that is not empty as
// changed. An empty value still equals the cleared one, unless the row is being inserted.
void TZQQuery::ClearCheckValues()
{
    for (TCheckData &rule : m_checkData)
        for (TCheckFieldsData &part : rule.KeyParts)
            part.OldValue.clear();
}

// Takes the row's present values as the base for the change test in BuildUniqueWhere. It has to
// run while the fields still hold the stored values: called after an edit, it would make the edit
// look unchanged and the uniqueness query would be skipped.
void TZQQuery::RememberCheckValues()
{
    for (TCheckData &rule : m_checkData) {
        if (rule.SqlHead.trimmed().isEmpty() || !HasField(rule.KeyField))
            continue;
        for (TCheckFieldsData &part : rule.KeyParts)
            if (isUsedPart(part))
                if (db::Field *f = findField(part.FieldName))
                    part.OldValue = f->asString();
    }
}

// While CollectCheckMessages is set, the text is added to CheckMessages, unless it is already
// there, and no message box appears. CheckData stops at its first blocking rule, so several texts
// can gather only over several calls. A rule without a message just moves the focus.
void TZQQuery::ReportFailedRule(const TCheckData &rule)
{
    if (!rule.FailMessage.isEmpty()) {
        if (CollectCheckMessages) {
            if (!CheckMessages.contains(rule.FailMessage))
                CheckMessages += (CheckMessages.isEmpty() ? QString() : QStringLiteral("\n\r")) + rule.FailMessage;
        } else {
            MessageWarn(rule.FailMessage);
        }
    }
    FocusRuleEditor(rule);
}

void TZQQuery::FocusRuleEditor(const TCheckData &rule)
{
    if (rule.FocusTarget)
        rule.FocusTarget->setFocus(Qt::OtherFocusReason);
    else
        FocusFieldEditor(rule.KeyField);
}

// Picks the rules that matter for a concurrent save: blocking uniqueness rules that apply to this
// row and whose values have changed. SaveScopes and RecheckUnderLock share this test, so a rule
// that is rechecked is also one that can supply a scope.
bool TZQQuery::RuleGuardsTheSave(const TCheckData &rule) const
{
    if (!rule.MustBeAbsent || rule.AskOnly || rule.SqlHead.trimmed().isEmpty() || !HasField(rule.KeyField))
        return false;
    QVariantList params;
    bool changed = false;
    return !BuildUniqueWhere(rule, params, changed).isEmpty() && changed;
}

// With SqlHead "select Id from Orders where ", one part on column Id, the condition " and Kind =
// ?" and the value 3, the scope is "ORDERS|ID|ANDKIND=?|3". Two windows get the same text only if
// their parts come in the same order.
QString TZQQuery::NumberingScope(const TCheckData &rule) const
{
    // Written alike by every window that checks the same numbers: the table, the compared
    // columns and the condition without its spacing, then the bound values of the condition.
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+(\\S+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch table = from.match(rule.SqlHead);
    // A statement in which no FROM is found contributes its whole text in place of the table name.
    QString scope = (table.hasMatch() ? table.captured(1) : rule.SqlHead).toUpper();
    for (const TCheckFieldsData &part : rule.KeyParts)
        if (isUsedPart(part))
            scope += QLatin1Char('|') + part.SqlField.trimmed().toUpper();
    QString condition = rule.ExtraCondition.toUpper();
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    condition.remove(blanks);
    scope += QLatin1Char('|') + condition;
    for (const QVariant &v : rule.ExtraParams)
        scope += QLatin1Char('|') + v.toString();
    // A time stamp id carries its prefix: ids of other prefixes never meet it.
    if (const TInsertData *stamp = StampRule(rule.KeyField))
        scope += QStringLiteral("|T|") + stamp->IdPrefix;
    return scope;
}

// The returned pointer leads into m_insertData and is good only until that list changes.
const TInsertData *TZQQuery::StampRule(const QString &fieldName) const
{
    for (const TInsertData &insert : m_insertData)
        if (insert.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0
            && insert.InsertKind.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
            return &insert;
    return nullptr;
}

// Gives one scope for each guarding rule. Without withStampIds the rules on time stamp keys are
// left out, and a silent edit yields no scopes at all.
QStringList TZQQuery::SaveScopes(bool withStampIds) const
{
    QStringList scopes;
    if (SilentEdit)
        return scopes;
    for (const TCheckData &rule : m_checkData)
        if (RuleGuardsTheSave(rule) && (withStampIds || !StampRule(rule.KeyField)))
            scopes << NumberingScope(rule);
    return scopes;
}

// Repeats the guarding uniqueness checks and returns the index of the first rule that still
// clashes, or -1. Unlike CheckData it shows no message of its own, and a database error leaves it
// as an exception.
int TZQQuery::RecheckUnderLock()
{
    auto taken = [this](const QString &sql, const QVariantList &params) {
        std::unique_ptr<db::Query> q = OpenSql(databaseName(), sql, params);
        return !q->isEmpty();
    };
    for (int i = 0; i < m_checkData.length(); ++i) {
        TCheckData &rule = m_checkData[i];
        if (!RuleGuardsTheSave(rule))
            continue;
        QVariantList params;
        bool changed = false;
        // The lambda takes params by reference, so it sees the values that BuildUniqueWhere fills
        // in, whichever argument is evaluated first.
        bool fails = taken(BuildUniqueWhere(rule, params, changed), params);
        for (int draw = 0; fails && !rule.IsEditing && draw < zqquery::KeyRedraws; ++draw) {
            if (!RedrawKeyField(rule.KeyField, fieldByName(rule.KeyField).asString()))
                break;
            fails = taken(BuildUniqueWhere(rule, params, changed), params);
        }
        if (fails)
            return i;
    }
    return -1;
}

// Compares the stored row with the values read earlier. False also covers the cases where no
// comparison is possible: no database, an empty key, or a number of read values that does not
// match the fields.
bool TZQQuery::StoredRowChanged(const TRowKey &key)
{
    db::Database *database = findDatabase();
    if (!database || key.isEmpty() || m_readValues.size() != fieldCount())
        return false;
    db::Query stored;
    stored.setDatabaseName(databaseName());
    stored.setParamCheck(true);
    // The row stays locked until the save's transaction ends (SQLite: the whole file already is).
    stored.sql().setText(QStringLiteral("SELECT * FROM ") + m_tableName + QStringLiteral(" WHERE ") + RowKeyCondition(key)
                         + (database->backend() == db::Backend::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString()));
    BindRowKey(stored, key);
    stored.open();
    stored.recordCount();   // read to its end: a result given up early gives its row lock back too
    // A row that is gone is left to the write, which reports it.
    if (stored.isEmpty())
        return false;
    return DiffersFromStored(stored, [this](int i) { return m_readValues.at(i); }, m_insertedHere.contains(RowKeyText(key)));
}

// Fields are matched by name. Calculated and lookup fields, blobs and columns the stored row lacks
// are left out, so a change in one of those is not noticed.
bool TZQQuery::DiffersFromStored(const db::Query &stored, const std::function<QVariant(int)> &readValue, bool newHere)
{
    for (int i = 0; i < fieldCount(); ++i) {
        db::Field &f = field(i);
        if (f.fieldKind() != db::fkData || f.isBlob())
            continue;
        const db::Field *now = stored.findField(f.fieldName());
        if (!now || now->isBlob())
            continue;
        const QVariant read = readValue(i);
        // In a row inserted here the database may have filled a column that was left empty, with a
        // default for example, so this difference does not count as someone else's change.
        if (newHere && zqquery::SameStoredValue(read, QVariant()))
            continue;
        if (!zqquery::SameStoredValue(read, now->value()))
            return true;
    }
    return false;
}

// The parts Id = 7 and Kind = A give "Id=7" and "Kind=A", each closed by a separator character.
// m_insertedHere is searched with this text, so its entries must be built in the same form.
QString TZQQuery::RowKeyText(const TRowKey &key)
{
    QString text;
    for (const TRowKeyPart &part : key)
        text += part.Column + QLatin1Char('=') + part.Value.toString() + QLatin1Char('\x1f');
    return text;
}
