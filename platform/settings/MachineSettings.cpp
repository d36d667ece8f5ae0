/*
 * Keeps a two-level map of key paths and named byte values in a text file, and resolves the
 * folders around it. A RegistryKey holds a copy of one key's values, taken by open(), and answers
 * reads from that copy without touching the disk. A change reloads the copy, edits it, then merges
 * it into a fresh read of the file and replaces the file as a whole. Escaping keeps line breaks
 * out of names and values, so the reader can split on raw bytes. Before a successful open(), reads
 * come back empty and writes return false.
 */
#include "platform/settings/MachineSettings.h"

#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace settings {
namespace {

QString storePath() { return settingsFolder() + QStringLiteral("/settings.conf"); }

// Bytes outside printable ASCII, and '%', are written as %XX so that any byte round-trips.
QByteArray escape(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size());
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : raw) {
        // '=' passes through here, which does no harm in a value because the reader splits at the
        // first '='; writeStore replaces it in names. A line feed becomes %0A, so a value always
        // stays on one line.
        if (c >= 0x20 && c < 0x7F && c != '%') {
            out.append(char(c));
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
    return out;
}

QByteArray unescape(const QByteArray &s)
{
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the string: for "%41" at i = 0 the test is 2 < 3, and the
        // result is 'A'. A '%' that is cut short or not followed by a hex number is kept
        // literally.
        if (s.at(i) == '%' && i + 2 < s.size()) {
            bool ok = false;
            int v = s.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 2;
                continue;
            }
        }
        out.append(s.at(i));
    }
    return out;
}

using Store = QMap<QString, QMap<QString, QByteArray>>;   // key path (upper) -> values

bool readStore(Store &store, QString &error)
{
    QFile f(storePath());
    // A missing file counts as an empty store, so the first open() with create can go on to write
    // one.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    QString section;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &rawLine : lines) {
        QByteArray line = rawLine;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = QString::fromUtf8(unescape(line.mid(1, line.size() - 2))).toUpper();
            // Indexing registers the section even when no values follow, so a key that was created
            // empty is found again by open().
            store[section];
            continue;
        }
        qsizetype eq = line.indexOf('=');
        // Skips lines without '=', with an empty name or ahead of the first section. When a name
        // occurs twice, the later value wins.
        if (eq <= 0 || section.isEmpty())
            continue;
        store[section][QString::fromUtf8(unescape(line.left(eq)))] = unescape(line.mid(eq + 1));
    }
    return true;
}

bool writeStore(const Store &store, QString &error)
{
    makePrivateFolder(settingsFolder());
    QSaveFile f(storePath());
    if (!f.open(QIODevice::WriteOnly)) {
        error = f.errorString();
        return false;
    }
    // Access is narrowed before any content is written. QSaveFile fills a temporary file that
    // takes the old one's place only in commit(), which also reports an earlier write error.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QByteArray out;
    for (auto it = store.cbegin(); it != store.cend(); ++it) {
        out += '[' + escape(it.key().toUtf8()) + "]\n";
        for (auto v = it.value().cbegin(); v != it.value().cend(); ++v) {
            QByteArray name = escape(v.key().toUtf8());
            name.replace('=', "%3D");
            out += name + '=' + escape(v.value()) + '\n';
        }
        out += '\n';
    }
    f.write(out);
    if (!f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}

// Returns the spelling under which the name is stored, or an empty string when nothing matches.
// The map's own lookup is case-sensitive, so callers translate the name here first.
QString findName(const QMap<QString, QByteArray> &values, const QString &name)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return {};
}

} // namespace

QString settingsFolder()
{
    const QByteArray env = qgetenv("DOSSARO_CONFIG_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/dossaro");
}

QString dataFolder()
{
    const QByteArray env = qgetenv("DOSSARO_DATA_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/dossaro");
}

bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

void makePrivateFile(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

bool RegistryKey::open(const QString &keyPath, bool create)
{
    // Matches the upper-casing of section names in readStore; together they make key paths
    // case-insensitive.
    m_key = keyPath.toUpper();
    m_error.clear();
    m_values.clear();
    Store store;
    if (!readStore(store, m_error)) {
        m_open = false;
        return false;
    }
    if (!store.contains(m_key)) {
        if (!create) {
            m_error = QStringLiteral("key not found");
            m_open = false;
            return false;
        }
        store[m_key];
        if (!writeStore(store, m_error)) {
            m_open = false;
            return false;
        }
    }
    m_values = store.value(m_key);
    m_open = true;
    return true;
}

void RegistryKey::close()
{
    m_open = false;
    m_values.clear();
}

bool RegistryKey::load()
{
    Store store;
    if (!readStore(store, m_error))
        return false;
    m_values = store.value(m_key);
    return true;
}

bool RegistryKey::save()
{
    // Read again first so that values written meanwhile by the other program survive.
    Store store;
    if (!readStore(store, m_error))
        return false;
    // Replaces this key's whole value map and leaves the other keys as just read. Callers must
    // therefore reload m_values before changing it, or values added to this key on disk since then
    // would be dropped.
    store[m_key] = m_values;
    return writeStore(store, m_error);
}

bool RegistryKey::valueExists(const QString &name) const
{
    return m_open && !findName(m_values, name).isEmpty();
}

QByteArray RegistryKey::readBytes(const QString &name) const
{
    if (!m_open)
        return {};
    const QString key = findName(m_values, name);
    return key.isEmpty() ? QByteArray() : m_values.value(key);
}

QString RegistryKey::readString(const QString &name) const
{
    return text::fromGbk(readBytes(name));
}

bool RegistryKey::writeBytes(const QString &name, const QByteArray &value)
{
    if (!m_open)
        return false;
    Store store;
    if (!readStore(store, m_error))
        return false;
    m_values = store.value(m_key);
    const QString existing = findName(m_values, name);
    // Reusing the stored spelling keeps a single entry per name: writing "path" when "Path" exists
    // updates "Path".
    m_values.insert(existing.isEmpty() ? name : existing, value);
    return save();
}

bool RegistryKey::writeString(const QString &name, const QString &value)
{
    return writeBytes(name, text::toGbk(value));
}

bool RegistryKey::deleteValue(const QString &name)
{
    if (!m_open)
        return false;
    if (!load())
        return false;
    const QString existing = findName(m_values, name);
    // A value that is already missing counts as deleted, and the file is not rewritten.
    if (existing.isEmpty())
        return true;
    m_values.remove(existing);
    return save();
}

QStringList RegistryKey::valueNames() const
{
    return m_values.keys();
}

} // namespace settings
