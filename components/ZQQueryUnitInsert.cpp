// TZQQuery: the automatic values of a new row and the serial numbers.

#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"

#include <QDateTime>

// Applies the insert rules in their order, so a later rule can build on a field filled by an
// earlier one. Any false from ExecInsertData ends the run, an unknown kind included.
bool TZQQuery::RunInsertData()
{
    for (int i = 0; i < m_insertData.length(); ++i) {
        if (!ExecInsertData(i, imAllRules)) {
            MessageError(QStringLiteral("数据插入错误"));
            return false;
        }
    }
    return true;
}

// In single column mode kinds A, L and B refuse, which leaves the time stamp and the counter kinds
// to give a value. The field name must match in case.
bool TZQQuery::FillInsertField(const QString &fieldName)
{
    for (int i = 0; i < m_insertData.length(); ++i)
        if (m_insertData[i].FieldName == fieldName && ExecInsertData(i, imSingleColumn))
            return true;
    return false;
}

// Counter kinds read the maximum again and so move past a key saved meanwhile. A stamp counts
// whole seconds, so a second draw within the same second would repeat the taken id; StampIdAfter
// gets both ids to settle that.
bool TZQQuery::RedrawKeyField(const QString &fieldName, const QString &taken)
{
    for (int i = 0; i < m_insertData.length(); ++i) {
        const TInsertData rule = m_insertData[i];   // the draw may run window code
        if (rule.FieldName != fieldName || !ExecInsertData(i, imSingleColumn))
            continue;
        if (rule.InsertKind.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) {
            db::Field &f = fieldByName(fieldName);
            f.setAsString(zqquery::StampIdAfter(f.asString(), taken, rule.IdPrefix));
        }
        return true;
    }
    return false;
}

bool TZQQuery::ExecInsertData(int index, TInsertMode mode)
{
    if (index < 0 || index >= m_insertData.length())
        return false;
    // A copy: CancelData below may run window code that changes the array.
    const TInsertData rule = m_insertData[index];
    const QString kind = rule.InsertKind.toUpper();
    const bool allRules = mode == imAllRules;

    // Besides the warning this calls CancelData; the false it returns then stops RunInsertData.
    auto emptyValue = [&] {
        MessageWarn(rule.DisplayName + QStringLiteral("字段需插入的值是空的"));
        CancelData();
        return false;
    };

    if (kind == QLatin1String("A")) {
        if (!allRules)
            return false;
        if (rule.FillValue.isEmpty())
            return emptyValue();
        fieldByName(rule.FieldName).setAsString(rule.FillValue);
        return true;
    }
    if (kind == QLatin1String("T")) {
        QDateTime now = QDateTime::currentDateTime();
        // On SQL Server the time comes from the server, so workstations whose clocks differ still
        // draw from one clock. Other databases use the local time.
        if (SqlType == urSql_Server) {
            const QString text = QueryValue(databaseName(), QStringLiteral("SELECT getdate() As GDATE "));
            // "YYYY-MM-DD HH:MM:SS", possibly with a 'T' or fractions of a second.
            QString stamp = text.trimmed().left(19);
            stamp.replace(QLatin1Char('T'), QLatin1Char(' '));
            const QDateTime server = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // An unreadable server time raises an error; falling back to the local clock would mix
            // two clocks in one series.
            if (!server.isValid())
                throw core::ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
            now = server;
        }
        // Prefix "A" at 14:07:09 on 5 March 2024 gives "A240305140709".
        fieldByName(rule.FieldName).setAsString(rule.IdPrefix + now.toString(QStringLiteral("yyMMddHHmmss")));
        return true;
    }
    if (kind == QLatin1String("L")) {
        if (!allRules)
            return false;
        if (rule.FillValue.isEmpty())
            return emptyValue();
        // Only the exact text "是" sets True; other texts set False.
        fieldByName(rule.FieldName).setAsBoolean(rule.FillValue == QStringLiteral("是"));
        return true;
    }
    if (kind == QLatin1String("B")) {
        if (!allRules || !rule.SourceDataSet)
            return false;
        // For this kind FillValue is the name of a field in the source dataset, whose current row
        // supplies the value.
        fieldByName(rule.FieldName).setAsString(rule.SourceDataSet->fieldByName(rule.FillValue).asString());
        return true;
    }
    if (kind == QLatin1String("C") || kind == QLatin1String("Y") || kind == QLatin1String("M")
        || kind == QLatin1String("D")) {
        // A query that does not contain the column counts as done, so RunInsertData goes on with
        // the next rule.
        if (!HasField(rule.FieldName))
            return true;
        if (m_tableName.trimmed().isEmpty()) {
            MessageWarn(objectName() + QStringLiteral("必须有一个表名"));
            return false;
        }
        if (kind == QLatin1String("D") && DayText.trimmed().isEmpty()) {
            MessageWarn(QStringLiteral("没有Day值"));
            return false;
        }
        zqquery::CounterStatement s = zqquery::BuildCounterStatement(
            kind.at(0), SqlType, rule.FieldName, m_tableName, rule.IdPrefix, rule.CounterLength,
            YearMonthText, DayText, rule.CounterScope);
        s.params << rule.CounterParams;   // the scope is the statement's last condition
        const QString maxText = QueryValue(databaseName(), s.sql, s.params);
        QString value;
        // The plain maximum has no date part. Otherwise the parts are joined in order: prefix "A",
        // date part "2403" and number "0008" give "A24030008".
        if (s.plainMax) {
            value = rule.IdPrefix + zqquery::NextMaxNumber(maxText);
        } else {
            const QString number = zqquery::NextCounterNumber(maxText, s.digits);
            if (number.isEmpty())
                return emptyValue();
            value = rule.IdPrefix + s.datePart + number;
        }
        fieldByName(rule.FieldName).setAsString(value);
        return true;
    }
    return false;
}
