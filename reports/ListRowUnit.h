#pragma once
// Keeps a list window's query on its current row while a report runs over it: the row is put
// back when the keeper goes, also when the report failed.

#include "components/ZQQueryUnit.h"

#include <QPointer>

class TListRowKeeper {
public:
    explicit TListRowKeeper(TZQQuery *list) : m_list(list)
    {
        if (m_list && m_list->active())
            m_mark = m_list->getBookmark();
    }
    ~TListRowKeeper()
    {
        if (m_list && m_list->active() && !m_mark.isNull() && m_list->bookmarkValid(m_mark))
            m_list->gotoBookmark(m_mark);
    }
    TListRowKeeper(const TListRowKeeper &) = delete;
    TListRowKeeper &operator=(const TListRowKeeper &) = delete;

private:
    QPointer<TZQQuery> m_list;
    db::Bookmark m_mark;
};
