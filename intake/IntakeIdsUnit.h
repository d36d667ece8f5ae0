#pragma once
// The ids of the rows the intake writes in runs: staged records, imported detail records, and
// the picture and document rows of verified records. Every one is 16 characters:
//
//   letter + workstation as two digits + server minute "yymmddhhnn" + three base-36 characters
//
// (S staged record, E imported detail record, N picture, M document). The minute is that of the
// server time the row's insert rule drew; the number is the next free one within that minute for
// that workstation, read once from the tables the id can live in when the minute changes, so a
// program started again in the same minute carries on. When the 46656 numbers of a minute run
// out the sequence moves on to the next minute. A staged id is looked for in the staging store
// and in the archive, where verification copies it. The ids of a single add (letter or none,
// workstation, 12 digits of time: at most 15 characters) never have this form.

#include <QList>
#include <QPair>
#include <QString>

class TIntakeIdSequence {
public:
    // tables: (table, id column) pairs whose ids the sequence must not repeat.
    TIntakeIdSequence(QString letter, QString computerId, QList<QPair<QString, QString>> tables);

    // The next id for a row whose insert rule drew singleId (its last 12 characters are the
    // server time); empty when singleId does not end with 12 digits.
    QString Next(const QString &singleId);

    static QString Format(const QString &letter, const QString &computerId, const QString &minute, int number);
    // The number of an id of that prefix (letter + two-digit workstation + minute); -1 otherwise.
    static int NumberOf(const QString &id, const QString &prefix);
    static QString NextMinute(const QString &minute);
    static QString TwoDigits(const QString &computerId);
    static constexpr int NumbersPerMinute = 36 * 36 * 36;

    // The sequences of the intake.
    static TIntakeIdSequence Staged(const QString &computerId);
    static TIntakeIdSequence Detail(const QString &computerId);
    static TIntakeIdSequence Picture(const QString &computerId);
    static TIntakeIdSequence Document(const QString &computerId);

private:
    int firstFreeNumber(const QString &minute) const;

    QString m_letter, m_computerId;
    QList<QPair<QString, QString>> m_tables;
    QString m_minute;
    int m_number = 0;
};
