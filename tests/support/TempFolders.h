#pragma once
// A fresh settings folder (and data folder) for one test, restored when it goes out of scope.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempSettingsFolder {
public:
    TempSettingsFolder();
    ~TempSettingsFolder();
    QString configPath() const { return m_dir.path() + QStringLiteral("/config"); }
    QString dataPath() const { return m_dir.path() + QStringLiteral("/data"); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
};

} // namespace testsupport
