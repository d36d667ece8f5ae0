#pragma once
// The pick-a-row dialog "数据选择窗口" over a query its caller fills: the caller sets the query's
// database name and SQL, opens it, sets column labels, shows the dialog and reads the current
// row after OK.

#include "components/ZQNDBGridUnit.h"
#include "platform/dbui/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TSelectForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSelectForm(QWidget *owner = nullptr);
    ~TSelectForm() override;

    db::Query *Query_Select;
    dbui::DataSource *Source_Select;
    TZQNDBGrid *DBGrid;
    ui::Button *Button1;      // "确认[F3]" (default)
    ui::Button *Button2;      // "关闭[F12]" (cancel)

    void FormShow(QObject *sender);
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void DBGridDblClick();

    // The display widths spread to a total of 102 characters.
    static QList<int> SpreadWidths(const QList<int> &widths);
};
