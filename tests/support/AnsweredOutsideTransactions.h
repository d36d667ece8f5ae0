#pragma once
// A scripted responder that also notes each message box that came while the named database had
// a transaction open: its locks (on SQLite the whole database's) would keep the other desktops'
// saves waiting for the user's answer.

#include "platform/db/Database.h"
#include "tests/support/Responder.h"

#include <QStringList>
#include <utility>

namespace testsupport {

class AnsweredOutsideTransactions : public Responder {
public:
    explicit AnsweredOutsideTransactions(QString databaseName) : m_databaseName(std::move(databaseName)) {}
    int messageBox(const ui::MessageRequest &request) override
    {
        db::Database *database = db::Database::find(m_databaseName);
        if (database && database->inTransaction())
            inside << request.text;
        return Responder::messageBox(request);
    }
    // The texts of the message boxes that came inside a transaction.
    QStringList inside;

private:
    QString m_databaseName;
};

} // namespace testsupport
