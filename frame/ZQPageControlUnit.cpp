/*
 * Guards the page changes of a page control. HookChanging puts CanChangePage in front of the
 * OnChanging handler set at that moment and keeps that handler in m_formChanging; CanChangePage
 * makes its own tests first and asks the kept handler when none of them has settled the matter.
 */
#include "frame/ZQPageControlUnit.h"

#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/dbui/DataSource.h"

TZQPageControl::TZQPageControl(QWidget *parent) : ui::PageControl(parent)
{
}

void TZQPageControl::HookChanging()
{
    // Call this once, after the form has set its own OnChanging: a second call would store the
    // wrapper itself here, and CanChangePage would then fire itself without end.
    m_formChanging = OnChanging;
    OnChanging = [this](QObject *s, bool &allow) { CanChangePage(s, allow); };
    setCursor(Qt::PointingHandCursor);
}

void TZQPageControl::CanChangePage(QObject *sender, bool &allow)
{
    for (dbui::DataSource *ds : {DataSource1.data(), DataSource2.data(), DataSource3.data(), DataSource4.data(),
                                 DataSource5.data(), DataSource6.data(), DataSource7.data()}) {
        if (!ds || !ds->dataSet())
            continue;
        const auto state = ds->dataSet()->state();
        if (state == db::dsEdit || state == db::dsInsert) {
            MessageWarn(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
            allow = false;
            return;
        }
    }
    // An empty master ends the test on the other pages too: leaving page 2, say, is allowed, but
    // the form's kept handler is not asked.
    if (QyMaster && QyMaster->isEmpty()) {
        if (activePageIndex() == 0) {
            MessageWarn(QStringLiteral("没有主档数据记录，不能改变页面"));
            allow = false;
        }
        return;
    }
    ui::fire(m_formChanging, sender, allow);
}
