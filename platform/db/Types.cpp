/*
 * Edits the line list and calls changed() after the edit is in place, so the owner's hook reads
 * the new text. Out-of-range calls to setLine() and removeAt() change nothing and notify nobody.
 */
#include "platform/db/Types.h"

namespace db {

const char *backendName(Backend b) { return b == Backend::SQLite ? "QSQLITE" : "QPSQL"; }

void Lines::add(const QString &line) { m_lines.append(line); changed(); }
void Lines::clear() { if (m_lines.isEmpty()) return; m_lines.clear(); changed(); }

void Lines::setText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
    // A closing line break adds no line: "a\r\nb\r\n" gives "a" and "b", while "\n" alone gives
    // one blank line.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    changed();
}

QString Lines::text() const { return m_lines.join(QLatin1Char('\n')); }
void Lines::setLines(const QStringList &lines) { m_lines = lines; changed(); }
void Lines::setLine(int i, const QString &line)
{
    if (i >= 0 && i < m_lines.size()) { m_lines[i] = line; changed(); }
}
void Lines::insert(int i, const QString &line) { m_lines.insert(qBound(0, i, int(m_lines.size())), line); changed(); }
void Lines::removeAt(int i)
{
    if (i >= 0 && i < m_lines.size()) { m_lines.removeAt(i); changed(); }
}

} // namespace db
