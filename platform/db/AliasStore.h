#pragma once
// Named connection definitions (aliases). An alias says which backend holds the databases and
// where: for SQLite the folder of the database files, for PostgreSQL the server. The store is one
// file, aliases.conf, next to the machine settings (settings::settingsFolder()); a missing alias
// is created with the embedded default (SQLite in DOSSARO_DATA_DIR/databases, else the user's
// data folder + /databases) and saved.
//
// File format (UTF-8, one section per alias, names case-insensitive):
//   [DossaroSQLLink]
//   BACKEND=SQLITE            (or POSTGRESQL)
//   PATH=/home/u/.local/share/dossaro/databases
//   SERVER NAME=127.0.0.1:5432
//   USER NAME=postgres

#include "platform/db/Types.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace db {

struct AliasDefinition {
    QString name;
    Backend backend = Backend::SQLite;
    // Every other line of the section: PATH, SERVER NAME, USER NAME, PASSWORD, ... (upper-case
    // names). A Database's own parameters override these.
    QMap<QString, QString> params;

    QString param(const QString &name) const { return params.value(name.toUpper()); }
    void setParam(const QString &name, const QString &value) { params[name.toUpper()] = value; }
};

class AliasStore {
public:
    // The store in `filePath`; empty = defaultPath().
    explicit AliasStore(QString filePath = {});

    static QString defaultPath();            // settingsFolder() + "/aliases.conf"
    static QString defaultDatabaseFolder();  // where the embedded default keeps its files
    static AliasDefinition embeddedDefault(const QString &name);

    QString filePath() const { return m_path; }
    bool exists(const QString &name) const;
    // The alias; when missing it is created with the embedded default and saved.
    AliasDefinition find(const QString &name);
    // Adds or replaces the alias and saves the file. False when the file cannot be written.
    bool save(const AliasDefinition &alias);
    bool remove(const QString &name);
    QStringList names() const;

private:
    QMap<QString, AliasDefinition> load() const;
    bool write(const QMap<QString, AliasDefinition> &all) const;
    QString m_path;
};

} // namespace db
