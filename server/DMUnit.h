#pragma once
// The file server's data module: the client's connection road without the date comparison,
// followed by the check of the file server's settings, which makes sure that a storage folder
// is set and writes the endpoint row that the clients read (ZQ_ARCHIVE_SERVER_TABLE).

#include "lib/DMUnit.h"

#include <QObject>
#include <QString>

namespace depot {

class TDM : public TDataModuleBase {
    Q_OBJECT
public:
    // Creates MainDatabase and runs DataModuleCreate.
    explicit TDM(QObject *owner = nullptr);
    ~TDM() override;

    void DataModuleCreate();
    bool CheckFileServerSettings();
    // The dotted address of ServerName's host, trimmed (empty when it does not resolve).
    QString GetDatabaseHostIp();
    // The machine's first local IPv4 address.
    QString LocalIp();
};

// The data module of the running file server.
extern TDM *DM;

// The first IPv4 address of a host name as "a.b.c.d"; false, address unchanged, when it does
// not resolve. Names longer than 255 bytes do not resolve.
bool HostNameToIp(const QString &name, QString &address);

// Writes the endpoint row: updates every row when one exists, else inserts "A001".
bool SaveFileServerSettings(const QString &port, const QString &localIp, const QString &databaseHostIp,
                            const QString &directory);

} // namespace depot
