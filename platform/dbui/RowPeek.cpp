/*
 * Borrows a query's cursor for the lifetime of an object: the constructor saves position, flags
 * and scroll handlers, moveTo walks, and the destructor puts them back. Counters per query and per
 * data source stay raised throughout, which is how DataSource knows to ignore the movement.
 */
#include "platform/dbui/RowPeek.h"

#include "platform/dbui/DataSource.h"

#include <QHash>

namespace dbui {
namespace {
QHash<const db::Query *, int> &peeks()
{
    static QHash<const db::Query *, int> map;
    return map;
}
} // namespace

bool RowPeek::peeking(const db::Query *query) { return query && peeks().value(query) > 0; }

RowPeek::RowPeek(db::Query *query, DataSource *source) : m_query(query), m_source(source)
{
    if (!m_query || m_query->state() != db::dsBrowse || m_query->controlsDisabled())
        return;
    m_ok = true;
    // Kept apart from m_query, which turns null if the query is destroyed during the peek; the
    // destructor still needs the address to lower the count.
    m_key = m_query.data();
    ++peeks()[m_key];
    if (m_source)
        ++m_source->m_peeking;
    m_beforeScroll = std::move(m_query->BeforeScroll);
    m_afterScroll = std::move(m_query->AfterScroll);
    m_query->BeforeScroll = nullptr;
    m_query->AfterScroll = nullptr;
    m_savedRecNo = m_query->recNo();
    m_savedBof = m_query->bof();
    m_savedEof = m_query->eof();
    m_query->disableControls();
}

RowPeek::~RowPeek()
{
    if (!m_ok)
        return;
    if (m_query) {
        // An exception must not leave a destructor, nor keep the handlers and controls below from
        // being restored.
        try {
            if (m_savedRecNo > 0 && m_query->recNo() != m_savedRecNo)
                m_query->setRecNo(m_savedRecNo);
            else if (m_savedRecNo <= 0)
                m_query->first();
            if (m_savedEof && !m_query->eof())
                m_query->next();    // on the last row: sets Eof and stays
            else if (m_savedBof && !m_query->bof())
                m_query->prior();   // on the first row: sets Bof and stays
            if (!m_savedEof && m_query->eof() && !m_query->isEmpty()) {
                // The peek read past the last row while the dataset stood on it: a walk that
                // reads Eof next must still see that row.
                if (m_savedRecNo <= 1) {
                    m_query->first();
                } else {
                    // With saved record 5, this goes to 4 and next() lands on 5 with Eof clear.
                    m_query->setRecNo(m_savedRecNo - 1);
                    m_query->next();
                }
            }
        } catch (...) {
        }
        m_query->BeforeScroll = std::move(m_beforeScroll);
        m_query->AfterScroll = std::move(m_afterScroll);
        m_query->enableControls();
    }
    // Lowered only after enableControls(), so notices it sets off are still ignored.
    if (--peeks()[m_key] <= 0)
        peeks().remove(m_key);
    if (m_source)
        --m_source->m_peeking;
}

bool RowPeek::moveTo(int row)
{
    if (!m_ok || !m_query || row < 0)
        return false;
    // recNo() counts from 1 and rows from 0, so record 8 is row 7.
    const int current = m_query->recNo() - 1;
    if (current == row)
        return !m_query->isEmpty();
    // The following row is reached with next(). From the last of 10 rows, asking for row 10 sets
    // Eof and gives false.
    if (current >= 0 && row == current + 1) {
        m_query->next();
        return !m_query->eof() && m_query->recNo() - 1 == row;
    }
    m_query->setRecNo(row + 1);
    return m_query->recNo() - 1 == row;
}

} // namespace dbui
