#pragma once
// The machine settings store: string values under a key path such as "SOFTWARE\ZURERIVIZO",
// in the place of the local machine's registry.
//
// On Linux the store is one file, settings.conf, in the settings folder (DOSSARO_CONFIG_DIR when
// set, else $XDG_CONFIG_HOME/dossaro). The file is written atomically and is readable and writable
// by its owner only, because it holds the scrambled database login. Values are byte strings (the
// system code page is GBK); readString/writeString convert, readBytes/writeBytes keep every byte.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace settings {

// The folder that holds the machine settings and the connection aliases.
QString settingsFolder();

// The folder of the program's data: the embedded databases (they hold the users' password
// hashes) and, unless another is chosen, the file server's storage folder. DOSSARO_DATA_DIR when
// set, else $XDG_DATA_HOME/dossaro.
QString dataFolder();

// Creates the folder (with its parents) when it is missing and makes it accessible to its owner
// only (mode 0700). False when it cannot be created.
bool makePrivateFolder(const QString &path);
// Makes the file readable and writable by its owner only (mode 0600), when it exists.
void makePrivateFile(const QString &path);

class RegistryKey {
public:
    RegistryKey() = default;

    // Opens the key, creating it when `create` is set and it is missing. False when the store
    // cannot be read or (with create) written; errorString() says why.
    bool open(const QString &keyPath, bool create = true);
    bool isOpen() const { return m_open; }
    void close();
    QString errorString() const { return m_error; }

    bool valueExists(const QString &name) const;
    QByteArray readBytes(const QString &name) const;      // missing -> empty
    QString readString(const QString &name) const;        // GBK decoded; missing -> empty
    bool writeBytes(const QString &name, const QByteArray &value);
    bool writeString(const QString &name, const QString &value);
    bool deleteValue(const QString &name);
    QStringList valueNames() const;

private:
    bool load();
    bool save();

    bool m_open = false;
    QString m_key;
    QString m_error;
    QMap<QString, QByteArray> m_values;   // of this key only; names compared case-insensitively
};

} // namespace settings
