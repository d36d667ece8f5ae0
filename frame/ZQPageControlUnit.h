#pragma once
// TZQPageControl: a page control that refuses to change page while one of its data sources is
// being edited, and refuses to leave the first page while its master query is empty.

#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"

#include <QPointer>

namespace dbui { class DataSource; }
namespace db { class Query; }

class TZQPageControl : public ui::PageControl {
    Q_OBJECT
public:
    explicit TZQPageControl(QWidget *parent = nullptr);

    QPointer<dbui::DataSource> DataSource1, DataSource2, DataSource3, DataSource4, DataSource5,
        DataSource6, DataSource7;
    QPointer<db::Query> QyMaster;
    ui::Color Color = ui::clBtnFace;

    void HookChanging();
    void CanChangePage(QObject *sender, bool &allow);

private:
    ui::AllowEvent m_formChanging;
};
