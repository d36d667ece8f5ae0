#include "intake/IntakeIdsUnit.h"

#include "lib/ZQFun.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <algorithm>

namespace {

const char Digits36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

} // namespace

TIntakeIdSequence::TIntakeIdSequence(QString letter, QString computerId, QList<QPair<QString, QString>> tables)
    : m_letter(std::move(letter)), m_computerId(TwoDigits(computerId)), m_tables(std::move(tables))
{
}

TIntakeIdSequence TIntakeIdSequence::Staged(const QString &computerId)
{
    return TIntakeIdSequence(QStringLiteral("S"), computerId,
                             {{QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID")},
                              {QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID")}});
}

TIntakeIdSequence TIntakeIdSequence::Detail(const QString &computerId)
{
    return TIntakeIdSequence(QStringLiteral("E"), computerId,
                             {{QStringLiteral("ZQ_ARCHIVE_DETAIL_TABLE"), QStringLiteral("DETAIL_RECORD_ID")}});
}

TIntakeIdSequence TIntakeIdSequence::Picture(const QString &computerId)
{
    return TIntakeIdSequence(QStringLiteral("N"), computerId,
                             {{QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE_RECORD_ID")}});
}

TIntakeIdSequence TIntakeIdSequence::Document(const QString &computerId)
{
    return TIntakeIdSequence(QStringLiteral("M"), computerId,
                             {{QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("FILE_RECORD_ID")}});
}

QString TIntakeIdSequence::TwoDigits(const QString &computerId)
{
    const QString id = computerId.trimmed();
    return id.size() >= 2 ? id.right(2) : id.rightJustified(2, QLatin1Char('0'));
}

QString TIntakeIdSequence::Format(const QString &letter, const QString &computerId, const QString &minute, int number)
{
    QString tail(3, QLatin1Char('0'));
    for (int i = 2; i >= 0; --i) {
        tail[i] = QLatin1Char(Digits36[number % 36]);
        number /= 36;
    }
    return letter + TwoDigits(computerId) + minute + tail;
}

int TIntakeIdSequence::NumberOf(const QString &id, const QString &prefix)
{
    if (id.length() != prefix.length() + 3 || !id.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    int number = 0;
    for (QChar c : id.right(3)) {
        const int digit = int(QString::fromLatin1(Digits36).indexOf(c.toUpper()));
        if (digit < 0)
            return -1;
        number = number * 36 + digit;
    }
    return number;
}

QString TIntakeIdSequence::NextMinute(const QString &minute)
{
    const QDateTime t = QDateTime::fromString(QStringLiteral("20") + minute, QStringLiteral("yyyyMMddHHmm"));
    return t.addSecs(60).toString(QStringLiteral("yyyyMMddHHmm")).mid(2);
}

int TIntakeIdSequence::firstFreeNumber(const QString &minute) const
{
    const QString prefix = m_letter + m_computerId + minute;
    int next = 0;
    for (const auto &[table, column] : m_tables) {
        std::unique_ptr<db::Query> ids = OpenSql(DossaroSQLDataBase,
            QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + column
                + QStringLiteral(" LIKE :PREFIX"),
            {{QStringLiteral("PREFIX"), prefix + QLatin1Char('%')}});
        for (ids->first(); !ids->eof(); ids->next())
            next = std::max(next, NumberOf(ids->fieldList().at(0)->asString(), prefix) + 1);
    }
    return next;
}

QString TIntakeIdSequence::Next(const QString &singleId)
{
    const QString time = singleId.right(12);
    if (time.size() != 12 || !std::all_of(time.begin(), time.end(), [](QChar c) { return c.isDigit(); }))
        return {};
    QString minute = time.left(10);
    if (!m_minute.isEmpty() && minute <= m_minute)
        minute = m_minute;   // the clock went back or the numbers of a minute ran out: carry on
    if (minute != m_minute) {
        m_minute = minute;
        m_number = firstFreeNumber(m_minute);
    }
    while (m_number >= NumbersPerMinute) {
        m_minute = NextMinute(m_minute);
        m_number = firstFreeNumber(m_minute);
    }
    return Format(m_letter, m_computerId, m_minute, m_number++);
}
