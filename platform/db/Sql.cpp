#include "platform/db/Sql.h"

namespace db {

Translation translate(const QString &sql, Backend) { Translation t; t.sql = sql; return t; }
QString translateSql(const QString &sql, Backend backend) { return translate(sql, backend).sql; }
QString quoteLiteral(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}
QString dateTimeText(const QDateTime &dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString dateLiteral(const QDate &date) { return quoteLiteral(dateTimeText(QDateTime(date, QTime(0, 0)))); }
QString dateTimeLiteral(const QDateTime &dt) { return quoteLiteral(dateTimeText(dt)); }
QStringList parameterNames(const QString &) { return {}; }
QString positionalParameters(const QString &sql, QStringList *order) { if (order) order->clear(); return sql; }

} // namespace db
