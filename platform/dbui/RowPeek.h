#pragma once
// Reading rows other than the current one without the dataset noticing.
//
// db::Query is a cursor: to read another row it must move. While a RowPeek lives, the dataset's
// scroll events are detached, its controls disabled and the data source ignores what the
// dataset reports; at the end the cursor is back on the row it was on. Only in browse state
// (moving while editing would post the row) and not while the dataset's controls are disabled
// (someone is walking it): ok() is false otherwise and nothing may be read. The Bof and Eof
// flags are given back as they were.

#include "platform/db/Query.h"

#include <QPointer>

namespace dbui {

class DataSource;

class RowPeek {
public:
    RowPeek(db::Query *query, DataSource *source);
    ~RowPeek();
    RowPeek(const RowPeek &) = delete;
    RowPeek &operator=(const RowPeek &) = delete;

    bool ok() const { return m_ok; }
    db::Query *query() const { return m_query; }
    // Moves to a 0-based row; false when there is no such row (eof).
    bool moveTo(int row);
    int savedRecNo() const { return m_savedRecNo; }

    // True while any RowPeek moves this query: every data source of it ignores its notices then,
    // so that two grids on one query never set each other off.
    static bool peeking(const db::Query *query);

private:
    QPointer<db::Query> m_query;
    const db::Query *m_key = nullptr;
    QPointer<DataSource> m_source;
    db::DataSetNotifyEvent m_beforeScroll, m_afterScroll;
    int m_savedRecNo = 0;
    bool m_savedBof = false, m_savedEof = false;
    bool m_ok = false;
};

} // namespace dbui
