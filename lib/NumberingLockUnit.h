#pragma once
// Numbers that several desktops draw and check at the same time. A save that checks a number
// for duplicates and writes it holds a lock on the number's scope for its transaction, so that
// the check and the insert of two desktops never interleave: on PostgreSQL a transaction-level
// advisory lock keyed by the scope (other scopes go on at once), on SQLite the write lock that
// every transaction takes when it begins (BEGIN IMMEDIATE), which holds the whole file.
//
//   TNumberingTransaction t(database, {QStringLiteral("ZQ_COMPUTER_ID_TABLE")});
//   ... check, draw, insert ...
//   t.commit();            // leaving the scope without commit() rolls back

#include <QString>
#include <QStringList>

namespace db {
class Database;
}

// The advisory lock key of a scope: the same text gives the same key in every program.
qint64 NumberingLockKey(const QString &scope);

// Takes the locks of the scopes inside the open transaction, each once and in the order of
// their keys (two saves that need two scopes never wait for each other in a circle); they are
// given back by the commit or rollback. A lock another transaction holds is waited for as long as
// SQLite waits for its write lock (15 seconds), then the database's error is raised.
void LockNumberingScopes(db::Database &database, const QStringList &scopes);
// The longest wait for a lock, in milliseconds (15000).
void SetNumberingLockWait(int milliseconds);

// A transaction of one numbering step: begun here unless the caller's transaction is open
// (then the locks join it and its end gives them back), the scopes locked.
class TNumberingTransaction {
public:
    TNumberingTransaction(db::Database &database, const QStringList &scopes);
    ~TNumberingTransaction();   // rolls back a transaction of its own that was not committed
    TNumberingTransaction(const TNumberingTransaction &) = delete;
    TNumberingTransaction &operator=(const TNumberingTransaction &) = delete;

    // True when the transaction was begun here (the caller's is left to the caller).
    bool Own() const { return m_own; }
    void Commit();
    // Errors of the rollback itself are swallowed: the connection gives the locks back anyway.
    void Rollback();

private:
    db::Database &m_database;
    bool m_own = false;
    bool m_open = false;
};

// The workstation number of a computer: the one stored for its name, else the next one (the
// largest + 1; a table that would reach 100 starts again from 1), drawn under the lock of the
// number table and stored. A failed try (another desktop's name raced this one) is made again.
QString DrawWorkstationNumber(const QString &databaseName, const QString &computerName);
