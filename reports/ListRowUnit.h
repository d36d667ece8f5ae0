#pragma once
// Keeps a list window's query on its current row while a report runs over it: the row is put
// back when the keeper goes, also when the report failed.

#include "components/ZQQueryUnit.h"

#include <QPointer>
#include <memory>
#include <vector>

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

// The same for the list a report runs over and every query its data lines bind (a window that
// hands over its query through an alias alone, as the intake manager does through "M"): a
// report walks them all to their last row, and the window's next command must act on the
// record the user chose.
class TReportRowsKeeper {
public:
    TReportRowsKeeper(TZQQuery *list, const QList<db::Query *> &bound)
    {
        m_keepers.push_back(std::make_unique<TListRowKeeper>(list));
        for (db::Query *ds : bound)
            if (auto *q = dynamic_cast<TZQQuery *>(ds); q && q != list)
                m_keepers.push_back(std::make_unique<TListRowKeeper>(q));
    }

private:
    std::vector<std::unique_ptr<TListRowKeeper>> m_keepers;
};
