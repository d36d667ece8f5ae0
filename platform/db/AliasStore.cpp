/*
 * Stores named connection definitions in one text file of sections. Nothing is cached between
 * calls: a lookup reads the whole file into a map keyed by the upper-cased name, and a change
 * writes the whole map back. Looking up a name the file lacks is also a change, since find() adds
 * it with the SQLite default.
 */
#include "platform/db/AliasStore.h"

#include "platform/settings/MachineSettings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace db {

AliasStore::AliasStore(QString filePath) : m_path(filePath.isEmpty() ? defaultPath() : filePath) {}

QString AliasStore::defaultPath() { return settings::settingsFolder() + QStringLiteral("/aliases.conf"); }

QString AliasStore::defaultDatabaseFolder() { return settings::dataFolder() + QStringLiteral("/databases"); }

AliasDefinition AliasStore::embeddedDefault(const QString &name)
{
    AliasDefinition a;
    a.name = name;
    a.backend = Backend::SQLite;
    a.setParam(QStringLiteral("PATH"), defaultDatabaseFolder());
    return a;
}

// A missing file gives an empty map, so the first find() on a new machine creates the file.
QMap<QString, AliasDefinition> AliasStore::load() const
{
    QMap<QString, AliasDefinition> all;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return all;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    QString current;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // The key is upper-cased while the name keeps its spelling; a section repeated in
            // another case continues the same entry.
            current = name.toUpper();
            all[current].name = name;
            continue;
        }
        if (current.isEmpty())
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Split at the first '=' alone: PASSWORD=a=b gives the key PASSWORD and the value a=b.
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("BACKEND"))
            all[current].backend = value.compare(QLatin1String("POSTGRESQL"), Qt::CaseInsensitive) == 0
                                           || value.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0
                                       ? Backend::PostgreSQL : Backend::SQLite;
        else
            all[current].params[key] = value;
    }
    return all;
}

bool AliasStore::write(const QMap<QString, AliasDefinition> &all) const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes beside the old file and commit() puts the new one in its place, so a failed
    // write leaves the old definitions whole.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    out.setEncoding(QStringConverter::Utf8);
    for (const AliasDefinition &a : all) {
        out << '[' << a.name << "]\n";
        out << "BACKEND=" << (a.backend == Backend::PostgreSQL ? "POSTGRESQL" : "SQLITE") << '\n';
        for (auto it = a.params.cbegin(); it != a.params.cend(); ++it)
            out << it.key() << '=' << it.value() << '\n';
        out << '\n';
    }
    // The stream buffers its text; without the flush the end could be missing when commit() runs.
    out.flush();
    if (!f.commit())
        return false;
    // The parameters may include a PASSWORD, so the file is readable by its owner only.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool AliasStore::exists(const QString &name) const { return load().contains(name.toUpper()); }

AliasDefinition AliasStore::find(const QString &name)
{
    auto all = load();
    auto it = all.find(name.toUpper());
    if (it != all.end())
        return *it;
    // The default is returned whether or not it could be saved.
    AliasDefinition a = embeddedDefault(name);
    all.insert(name.toUpper(), a);
    write(all);
    return a;
}

bool AliasStore::save(const AliasDefinition &alias)
{
    auto all = load();
    all.insert(alias.name.toUpper(), alias);
    return write(all);
}

bool AliasStore::remove(const QString &name)
{
    auto all = load();
    if (!all.remove(name.toUpper()))
        return false;
    return write(all);
}

QStringList AliasStore::names() const
{
    QStringList r;
    for (const AliasDefinition &a : load()) r << a.name;
    return r;
}

} // namespace db
